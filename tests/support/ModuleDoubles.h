// Null stand-ins for the modules tests publish in place of the real ones: the
// UI, the map layer, the sound, the bag and the texts. Each does nothing and
// refuses what it is asked, so a test double overrides only what the module
// under test reaches.
#pragma once

#include "base/oCube.h"
#include "core/lang/I_MultiLanguage.h"
#include "engine/sound/I_Sound.h"
#include "contracts/I_Knapsack.h"
#include "contracts/I_UI.h"
#include "world/I_MapLayer.h"

#include <functional>
#include <string>

namespace testsupport {

class NullUI : public I_UI {
public:
    void start() override {}
    void showBillboard(std::wstring, std::function<void()>) override {}
    void showTip(const wchar_t*, int, const std::uint32_t*) override {}
    bool isDead() override { return false; }
    void setHudVisible(bool) override {}
    void onTaskEvent(int, int, int, const wchar_t*) override {}
    void showHomePraise(int) override {}
    void showFamilyPraise(int) override {}
    void changeHunger(int) override {}
    void showDigProgress(int, int, int, bool) override {}
    void permissionDialog(int) override {}
    void onMapInit(const MapInitInfor*) override {}
    void changeOxygen(int) override {}
    void changeThirst(int) override {}
    void showFlyTime(int, int) override {}
    void setFlyState(bool, bool) override {}
    int getShortcutIndex() override { return 0; }
    void setHunger(int) override {}
    void setDeathText(const wchar_t*) override {}
    void onRevive() override {}
    void showHurt() override {}
    bool cancelEatBar() override { return false; }
};

// An empty map: every cube is air, every chunk shown and every area ready;
// edits are refused and a clear is done at once.
class NullMapLayer : public I_MapLayer {
public:
    void init() override {}
    void FirstLeapToPos(pos_t<int>, int) override {}
    void clearMap(std::function<void()> done) override
    {
        if (done)
            done();
    }
    bool digCube(pos_t<int>, bool) override { return false; }
    bool insertCube(const ins_cube*, bool, bool) override { return false; }
    void renderChunk(int, int, int) override {}
    bool digCubes(const pos_t<int>*, int) override { return false; }
    bool insertCubes(const ins_cube*, int) override { return false; }
    const oCube* getCube(int, int, int) override
    {
        air_ = oCube{};
        return &air_;
    }
    bool modifyCube(pos_t<int>, int, std::uint8_t, int) override { return false; }
    void leapToPos(int, int) override {}
    void emptyHook(int) override {}
    int getCubeCollision(int) override { return 0; }
    bool isChunkShown(pos_t<int>) override { return true; }
    void updateCollision() override {}
    bool isAreaReady(int, int) override { return true; }
    void setLight(int, bool, int, int, int) override {}
    int getLight() override { return 0; }
    bool getCubeBox(pos_t<int>, float*, float*) override { return false; }
    void showCrack(pos_t<int>, int, int, std::function<const wchar_t*(int)>) override {}

protected:
    // What getCube hands out for a cube the double does not hold; reset on each call.
    oCube air_{};
};

class NullSound : public I_Sound {
public:
    int start() override { return 0; }
    void init() override {}
    int initStepSound(I_StepSound**) override { return 0; }
    int playDig(int) override { return 0; }
    int playDigWood() override { return 0; }
    void playById(int) override {}
    void playFile(const wchar_t*) override {}
    void playBgm() override {}
    void setSoundVolume(int) override {}
    void setMusicVolume(int) override {}
    void playHit() override {}
};

// An empty, closed bag.
class NullBag : public I_Knapsack {
public:
    void start() override {}
    bool openContainer(pos_t<int>, int) override { return false; }
    bool addContainer(pos_t<int>, int) override { return false; }
    void removeContainer(pos_t<int>, int) override {}
    bool isOpen() override { return false; }
    bool isBagFull() override { return false; }
    int getHunger(int) override { return 0; }
    bool consumeSelectedItem() override { return false; }
    bool isBagFullFor(int, int) override { return false; }
    void updateProperty(const wchar_t*, const wchar_t*) override {}
    int getItemCount(int) override { return 0; }
    bool findItem(const int*, int, int*) override { return false; }
    void RegisterEvent() override {}
    bool isPasswordBox(int) override { return false; }
};

// Texts are their keys without "set.", so checks see which key a text came from.
class KeyTexts : public I_MultiLanguage {
public:
    int init() override { return 1; }
    const wchar_t* getText(const wchar_t* key) override
    {
        text_ = key ? key : L"";
        if (text_.compare(0, 4, L"set.") == 0)
            text_.erase(0, 4);
        return text_.c_str();
    }

private:
    std::wstring text_;
};

} // namespace testsupport
