// The new player's registration screen: sex (check boxes and portraits), a
// typed or random name, and the request to the game server. The server asks
// for it with "新玩家请注册"; "新玩家注册" carries the 80-byte player record;
// "注册结果" closes the screen and opens the control-method choice, or lets
// the player choose another name. The UI owns one. Main thread only.
#pragma once

#include "contracts/I_HudPanel.h"
#include "ui/options/NameRules.h"
#include "widgets/TextField.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class I_GUIImage;
class I_SaveOption;
class I_Text;
class LightButton;
class UIButton;

class PlayerSex : public I_HudPanel {
public:
    enum State {
        NoState = namerules::NoState,
        NoName = namerules::NoName,
        NameTaken = namerules::NameTaken,
        TooLong = namerules::TooLong,
        Registered = namerules::Accepted,
        Sending = namerules::Sending,
        Ready = namerules::Ready,
    };
    static constexpr int kNameTableSize = 2006;
    static constexpr int kRecordSize = 80;
    static constexpr int kNameFieldSize = 72;

    PlayerSex();
    ~PlayerSex() override;
    PlayerSex(const PlayerSex&) = delete;
    PlayerSex& operator=(const PlayerSex&) = delete;

    // Hooks installed by the owner; each is called only when set.
    std::function<void(const wchar_t* text, int ms, void* colour)> showTip;
    std::function<void(bool)> onShown;
    std::function<void(bool)> onHudVisible;
    // The server's choice of control method, and the one after registering.
    std::function<void()> openControlMethod;
    // Makes the name field (empty: a private "TxtFrame").
    TextField::Maker makeTextField;
    // Picks an index below n for the random name (default: seeded by the clock).
    std::function<std::size_t(std::size_t n)> pick;

    // Registers the server messages and tells the server they are in place.
    void start();
    void createSetRole();
    void setShown(bool shown);
    void destroy();
    // The player id from the "id" property, as decimal text.
    void setIdText(const wchar_t* id);
    // An entry of "config/name.xml" (empty when missing).
    std::wstring lookupName(const std::wstring& key);

    // I_HudPanel
    bool eventTouch(bool down, float x, float y) override;
    bool isOpen() override { return shown_; }

    // The steps the controls take (public for the owner and the tests).
    void onNameInput(const wchar_t* text);
    void onRandom();
    void onConfirm();
    void onRegisterResult(const void* data, int length);
    std::wstring welcomeText() const;
    // The 80-byte record "新玩家注册" sends: id, GBK name (terminated), sex.
    std::array<unsigned char, kRecordSize> record() const;

    // State, for the owner's checks and the tests.
    int state() const { return state_; }
    int sex() const { return sex_; }
    const std::wstring& name() const { return name_; }
    const std::wstring& idText() const { return idText_; }
    bool idKnown() const { return idKnown_; }
    I_GUIImage* background() const { return background_; }
    const std::vector<std::unique_ptr<LightButton>>& lightButtons() const { return lightButtons_; }
    const std::vector<std::unique_ptr<UIButton>>& buttons() const { return buttons_; }
    const std::vector<std::wstring>& names() const { return names_; }
    I_TxtFrame* nameField() const { return nameField_.frame(); }
    const std::vector<I_Text*>& texts() const { return texts_; }

private:
    void showMessage();

    I_GUIImage* background_ = nullptr;
    std::vector<std::unique_ptr<LightButton>> lightButtons_; // box m, box f, portrait m, portrait f
    std::vector<std::unique_ptr<UIButton>> buttons_;         // confirm, random
    std::vector<std::unique_ptr<UIButton>> dead_;            // removed, freed at the next touch
    std::wstring name_;
    std::vector<I_Text*> texts_;
    std::vector<std::wstring> names_;
    std::wstring idText_;
    std::int32_t id_ = 0;
    bool idKnown_ = false;
    int sex_ = 1;
    int state_ = NoState;
    float scaleX_ = 1.0f, scaleY_ = 1.0f, scale_ = 1.0f;
    bool shown_ = false;
    TextField nameField_;
    std::shared_ptr<I_SaveOption> nameTable_;
    bool nameTableLoaded_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
