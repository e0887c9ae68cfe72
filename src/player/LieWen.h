// The crack of the cube being dug: splits the dig into stages 0 to 10 whose
// length follows from the cube's hardness and the digging tool's power,
// shows each stage on the cube (the map layer's crack overlay) and reports it
// to the local player (the dig-progress picture), and marks the crack
// finished after the last stage. It is a scene node of our own so that the
// engine calls it every frame while it hangs in the scene; it draws nothing.
// Main thread only.
#pragma once

#include "base/Pos.h"
#include "base/SItem.h"

#include <ISceneNode.h>
#include <boost/property_tree/ptree_fwd.hpp>

#include <functional>
#include <map>

class I_MapLayer;

class LieWen : public irr::scene::ISceneNode {
public:
    // Power of a digging tool, with extra power against some cube types.
    struct ToolPower {
        int power = 0;
        std::map<int, int> bonus;
    };

    LieWen(irr::scene::ISceneManager* smgr, I_MapLayer* map, std::function<void(std::function<void()>)> postTask);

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
    void applyStage(int s);
    void detach();
    void renderChunkOf(pos_t<int> units);

    irr::core::aabbox3df box_;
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
