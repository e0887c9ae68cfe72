// The crack of the cube being dug: splits the dig into stages 0 to 10 whose
// length follows from the cube's hardness and the digging tool's power,
// shows each stage on the cube (the map layer's crack overlay) and reports it
// to the local player (the dig-progress picture), and marks the crack
// finished after the last stage. It is a scene node of our own so that the
// engine calls it every frame while it hangs in the scene; it draws nothing.
// It owns the held item in the first-person view and keeps its hand action
// looping while a crack runs. Main thread only.
#pragma once

#include "base/Pos.h"
#include "base/SItem.h"

#include <ISceneNode.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <functional>
#include <map>

class HandTool;
class I_MapLayer;
class I_gEngine;

class LieWen : public irr::scene::ISceneNode {
public:
    // Power of a digging tool, with extra power against some cube types.
    struct ToolPower {
        int power = 0;
        std::map<int, int> bonus;
    };

    // The hand tool is made here, showing the bare hand, and hangs under the
    // scene's root until the crack is re-parented.
    LieWen(irr::scene::ISceneManager* smgr, I_MapLayer* map, std::function<void(std::function<void()>)> postTask,
           I_gEngine* engine = nullptr);
    ~LieWen() override;

    // Hardness of each cube type and the tools' powers, from "terrain.jml".
    void loadTerrain(const boost::property_tree::wptree& terrain);

    // Set by the local player.
    std::function<void(int stage)> onStage;
    std::function<bool(int id, SItem& out)> itemLookup;
    std::function<bool(pos_t<int>& cube, int& face)> pickQuery;
    // The id of the item the digging is done with.
    std::function<int()> heldItemId;

    // Begins cracking the cube at that world position; nothing while a crack runs.
    void startCrack(float x, float y, float z);
    void stopCrack();
    void reset();
    // Milliseconds per stage for the cube at a world position with the held item.
    int stageTimeFor(pos_t<int> units);

    void OnAnimate(irr::u32 timeMs) override;
    // The hand tool moves under the new parent too.
    void setParent(irr::scene::ISceneNode* parent) override;
    void setHandItem(int itemId);
    HandTool* handTool() { return hand_; }
    void render() override {}
    const irr::core::aabbox3df& getBoundingBox() const override { return box_; }

    bool running() const { return !stopped_; }
    int stage() const { return stage_; }
    int stageTime() const { return stageTime_; }

    // The cube currently picked (world units); written by the local player.
    pos_t<int> target;
    // The last crack reached stage 10; read and cleared by the dig step.
    bool finished = false;
    int lastStep = 0;
    // Where the last finished crack was, in cube coordinates.
    static pos_t<int> finishedCube;

private:
    void advance();
    // Three small pieces thrown off the picked face of a solid cube.
    void throwDebris();
    int groundBelow(int cx, int fromCy, int cz) const;
    void applyStage(int s);
    void detach();
    void renderChunkOf(pos_t<int> units);

    irr::core::aabbox3df box_;
    HandTool* hand_ = nullptr;
    I_gEngine* engine_;
    irr::u32 now_ = 0; // engine time of the last animate call
    I_MapLayer* map_;
    std::function<void(std::function<void()>)> postTask_;
    int stage_ = 0;
    int stageTime_ = 0;
    bool stopped_ = true;
    pos_t<int> crack_;
    std::map<int, int> hardness_;
    std::map<int, ToolPower> tools_;
    int slowestPower_ = 100;
    bool animating_ = false;
    // Lets a finish posted to the task queue know whether this crack is still alive.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
