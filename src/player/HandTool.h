// The item in the player's hand, in the first-person view: an animated model
// hung under the camera, chosen by the held item's id from the tool table
// "config/Tools/Tools.jml", with the hand actions "Wave", "Eat" and "Error"
// and the two-second eating sequence. It is a scene node of our own so that
// the engine calls it every frame (the action loop ends on the engine clock);
// it draws nothing itself. Main thread only.
#pragma once

#include "base/ItemIds.h"

#include <ISceneNode.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class I_gEngine;
class I_Spirit;
class I_Timer;

// One named hand animation: played from its current frame within its range.
struct HandAction {
    std::wstring name;
    int currentFrame = 0;
    int startFrame = 0;
    int endFrame = 0;
};

// One element of the tool table: how an item looks and moves in the hand.
struct ToolDef {
    int id = 0;
    int type = 0;
    std::wstring meshPath;    // under the resource root
    std::wstring texturePath; // under the resource root
    float pos[3] = {0, 0, 0};
    float scale[3] = {0, 0, 0};
    float rot[3] = {0, 0, 0};                   // degrees
    std::map<std::wstring, HandAction> actions; // "Wave", "Eat" and "Error" always present
    int currentFrame = 0;
    int startFrame = 0;
    int endFrame = 0;
    int animationSpeed = 0; // frames per second
};

// Three numbers separated by ","; the first part that is missing or no
// number and every later part read as 0.
void parseTriple(const std::wstring& text, float out[3]);

// The tool table: entries by id, in file order; an element whose texture
// file does not open is left out and named in `skipped`.
struct HandToolTable {
    std::map<int, ToolDef> tools;
    std::vector<std::wstring> skipped; // one line per entry left out
};
HandToolTable readHandTools(const boost::property_tree::wptree& table, const std::wstring& root,
                            const std::function<bool(const std::wstring&)>& fileOpens);

// A cube's sheet of its sides (media/icon/cube_sides/, beside the icon of
// media/icon/true_life/): front, side, top and bottom in the four quarters;
// empty for an icon elsewhere. Its mesh is CubeSides.X beside the cube's.
std::wstring cubeSidesPicture(const std::wstring& icon);
std::wstring cubeSidesMesh(const std::wstring& cubeMesh);

class HandTool : public irr::scene::ISceneNode {
public:
    // Tool shown for the bare hand (ids 0 and below) and for any other item
    // without an entry of its own (textured with the held item's icon).
    static constexpr int kHand = itemid::BareHand;
    static constexpr int kGeneric = itemid::CubeInHand;

    // Reads the tool table and shows the bare hand.
    HandTool(irr::scene::ISceneManager* smgr, I_gEngine* engine);
    ~HandTool() override;

    void setItem(int itemId);
    // Plays a named action once; a name the shown entry lacks does nothing.
    void playAction(const std::wstring& name);
    // Starts the eating sequence (2 s of the looping "Eat" action).
    void eatState();
    void stopEat();
    // Renews the current action as a loop; the loop ends about 100 ms after
    // the last renewal.
    void loopAction();
    I_Spirit* getSpirit() { return model_; }

    void OnAnimate(irr::u32 timeMs) override;
    void render() override {}
    const irr::core::aabbox3df& getBoundingBox() const override { return box_; }

    int shownId() const { return shownId_; }
    bool eating() const { return eating_; }
    const std::map<int, ToolDef>& tools() const { return tools_; }
    // Where the held item's icon comes from (the generic tool's texture).
    std::function<const wchar_t*()> iconSource;
    // Problems met while loading, for the log.
    std::vector<std::wstring> loadNotes;

private:
    void loadTools();
    void eatTick();
    const ToolDef* entryShown() const;
    // Keeps the model's own glow at the sky's light level.
    void followDaylight();
    // Whether the picture at `path` has pixels one sees through (each picture
    // read once, then remembered).
    bool hasClearPixels(const wchar_t* path) const;

    irr::core::aabbox3df box_;
    I_gEngine* engine_;
    I_Spirit* model_ = nullptr;
    irr::u32 loopStart_ = 0;
    int shownId_ = 0;
    std::map<int, ToolDef> tools_;
    HandAction current_;
    std::shared_ptr<I_Timer> eatTimer_;
    bool eating_ = false;
    int eatTicks_ = 0;
    int glowLevel_ = -1; // sky light level the glow was set for; -1 = not yet
    mutable std::map<std::wstring, bool> clearPictures_;
};
