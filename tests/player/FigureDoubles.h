// Recording stand-ins for the engine's animated models and name plates, and a
// FigureEnv that makes them, so creatures and avatars are checked without a
// scene. Every double stays alive (owned here) after its remove(), which only
// marks it, so a test can see what was removed.
#pragma once

#include "engine/node/I_TextSec.h"
#include "engine/spirit/I_Spirit.h"
#include "player/FigureEnv.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace figuretest {

using irr::core::vector3df;

// What both doubles remember about a node. Once removed is set, no double clears it, and the other
// fields keep their last values for a test to read.
struct NodeState {
    vector3df pos, rot, scale{1, 1, 1};
    bool visible = true;
    bool removed = false;
    std::wstring name;
    I_BaseNode* parent = nullptr;
};

// The node methods that FakeSpirit and FakeText have in common. A class using the macro must
// declare a NodeState member named st; it may come after the macro, because member function bodies
// are compiled once the class is complete. A null name is stored as an empty one.
#define FIGURE_BASE_NODE                                                                \
    void setName(const wchar_t* n) override { st.name = n ? n : L""; }                  \
    const wchar_t* getName() override { return st.name.c_str(); }                       \
    void setPosition(float x, float y, float z) override { st.pos = {x, y, z}; }        \
    vector3df getPosition() override { return st.pos; }                                 \
    void setRotation(float x, float y, float z) override { st.rot = {x, y, z}; }        \
    vector3df getRotation() override { return st.rot; }                                 \
    void setScale(float x, float y, float z) override { st.scale = {x, y, z}; }         \
    vector3df getScale() override { return st.scale; }                                  \
    void setVisible(bool v) override { st.visible = v; }                                \
    void setParent(I_BaseNode* p) override { st.parent = p; }                           \
    irr::scene::ISceneNode* getNode() override { return nullptr; }                      \
    bool isVisible() override { return st.visible; }                                    \
    vector3df getSize() override { return {}; }                                         \
    void remove() override { st.removed = true; }                                       \
    irr::scene::ITriangleSelector* getTriangleSelector() override { return nullptr; }   \
    void addCollision(const vector3df&, const vector3df&, const vector3df&) override {} \
    void addDeleteAnimator(int) override {}                                             \
    void setGravity(float, float, float) override {}                                    \
    void flyStraight(int, float, float, float, float, float, float) override {}

// A turn that was asked for but not carried out. The double never calls done, so a test ends the
// turn by calling it.
struct Turn {
    int ms;
    vector3df from, to;
    std::function<void()> done;
};

// Nothing here moves with time. A walk or glide stays open until arrive() or removeAnimators(),
// and a test decides when that happens.
class FakeSpirit : public I_Spirit {
public:
    FIGURE_BASE_NODE
    NodeState st;
    std::wstring mesh;
    std::map<int, std::wstring> textures;
    // The value -1 means that the setter has not been called yet.
    int first = -1, last = -1, fps = -1, frame = -1, materialType = -1, transition = -1;
    bool loop = true, lighting = true, selector = false;
    float brightness = -1;
    // No method lowers this count, so after addAnimation() a test must reset it before
    // isMoveFinished() can answer true.
    int busy = 0;                   // addAnimation calls
    bool moving = false;            // a walk or glide not yet finished
    std::vector<std::string> moves; // "walk ms" / "glide ms" / "snap"
    vector3df moveTo_;
    std::vector<Turn> bodyTurns, headTurns;
    std::map<std::string, std::vector<std::wstring>> joints; // joint -> meshes attached ("" clears)
    std::map<std::string, std::wstring> jointTexture;
    std::map<std::string, vector3df> jointPos, jointRot;
    float calc[2] = {0, 0}; // pitch, yaw that calcRotation answers
    int animated = 0;

    bool load(const wchar_t* path) override
    {
        mesh = path;
        return true;
    }
    bool setTexture(I_Texture*) override { return true; }
    // Flag 8 is kept as lighting; the other flags leave no trace.
    void setMaterialFlag(int flag, bool on) override
    {
        if (flag == 8)
            lighting = on;
    }
    void setAnimationSpeed(int f) override { fps = f; }
    bool setFrameLoop(int a, int b) override
    {
        first = a;
        last = b;
        return true;
    }
    void setLoopMode(bool l) override { loop = l; }
    void setCurrentFrame(int f) override { frame = f; }
    irr::scene::IAnimatedMesh* getMesh() override { return nullptr; }
    void createTriangleSelector() override { selector = true; }
    // This writes the same field as setName(), so both getters see the latest name. Unlike
    // setName() it has no check for null, so n must point to a text.
    void setNodeName(const wchar_t* n) override { st.name = n; }
    const wchar_t* getNodeName() override { return st.name.c_str(); }
    // A null path is stored as an empty text, which keeps a cleared layer apart from one that was
    // never set and has no entry.
    void setTextureLayer(int layer, const wchar_t* path) override { textures[layer] = path ? path : L""; }
    void removeNode() override { st.removed = true; }
    float getFrameNr() override { return float(frame); }
    void removeAfter(int) override {}
    void addAnimation(int) override { ++busy; }
    // The node is put at the start at once and the goal waits in moveTo_. After a glide from x = 0
    // to x = 5 in 300 ms, the log holds "glide 300" and x stays 0 until arrive() makes it 5.
    void moveTo(posge from, posge to, int ms, bool) override
    {
        moves.push_back("glide " + std::to_string(ms));
        st.pos = from;
        moveTo_ = to;
        moving = true;
    }
    void removeAnimators() override
    {
        // The position is left at the start of the dropped move, and a later arrive() does nothing
        // because moving is false.
        moves.push_back("drop");
        moving = false;
    }
    void jump(float) override {}
    void setMaterialType(int t) override { materialType = t; }
    // Works as moveTo() does but is logged as "walk". Note the argument order: here the time comes
    // first.
    void walkTo(int ms, posge from, posge to) override
    {
        moves.push_back("walk " + std::to_string(ms));
        st.pos = from;
        moveTo_ = to;
        moving = true;
    }
    bool isMoveFinished() override { return !moving && busy == 0; }
    // Meshes pile up per joint as a history, while texture, position and rotation keep just the
    // latest values. A null mesh adds an empty entry, and the last three numbers are not recorded.
    void attachToJoint(const char* joint, const wchar_t* meshPath, const wchar_t* texturePath, float px, float py,
                       float pz, float rx, float ry, float rz, float, float, float) override
    {
        joints[joint].push_back(meshPath ? meshPath : L"");
        jointTexture[joint] = texturePath ? texturePath : L"";
        jointPos[joint] = {px, py, pz};
        jointRot[joint] = {rx, ry, rz};
    }
    void setBrightness(float b) override { brightness = b; }
    void setJointRotation(const char*, float, float, float) override {}
    vector3df getJointRotation(const char*) override { return {}; }
    void setJointMode(int) override {}
    void animateJoints(bool) override { ++animated; }
    void setTransitionTime(int ms) override { transition = ms; }
    // The coordinates are ignored; a test sets calc beforehand to choose the answer.
    void calcRotation(float out[2], float, float, float, float, float, float) override
    {
        out[0] = calc[0];
        out[1] = calc[1];
    }
    void turnTo(int ms, std::function<void()>& done, float fx, float fy, float fz, float tx, float ty,
                float tz) override
    {
        // The callback is copied, so it can still be called after the caller's own function object
        // is gone.
        bodyTurns.push_back({ms, {fx, fy, fz}, {tx, ty, tz}, done});
    }
    void turnJointTo(int ms, std::function<void()>& done, float sx, float sy, float sz, float ex, float ey,
                     float ez) override
    {
        headTurns.push_back({ms, {sx, sy, sz}, {ex, ey, ez}, done});
    }
    // The walk ends where it was going.
    void arrive()
    {
        // The check keeps an old goal in moveTo_ from being applied when no move is open. Counted
        // animations in busy are not touched, so the spirit may still report itself unfinished.
        if (moving)
            st.pos = moveTo_;
        moving = false;
    }
    std::wstring lastJoint(const std::string& joint) const
    {
        // A joint that was never touched gives "-", one cleared last gives an empty text, and
        // otherwise the latest mesh is returned. Using find() avoids adding an entry for the
        // joint.
        auto it = joints.find(joint);
        return it == joints.end() || it->second.empty() ? L"-" : it->second.back();
    }
};

class FakeText : public I_TextSec {
public:
    FIGURE_BASE_NODE
    NodeState st;
    std::wstring text;
    int colour[4] = {0, 0, 0, 0};
    void setText(const wchar_t* t) override { text = t; }
    void setTextColor(int a, int r, int g, int b) override
    {
        colour[0] = a, colour[1] = r, colour[2] = g, colour[3] = b;
    }
};
#undef FIGURE_BASE_NODE

// Makes the doubles and records sounds and delayed calls.
struct FigureWorld {
    // Held through pointers, so the raw pointers handed out by env() stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<FakeSpirit>> spirits;
    std::vector<std::unique_ptr<FakeText>> texts;
    std::vector<int> sounds; // numbered sounds; -1 for a hit sound
    std::vector<std::pair<std::function<void()>, int>> delayed;
    FakeText root;
    posge camera{0, 0, 0};
    // The values from camera to mapReady are read at each call of the environment's functions, so
    // a test may change them after env() and the figures see the new ones.
    int sky = 100;
    int idleRoll = 0;
    int dice = 1;
    bool mapReady = true;

    // The functions capture this world by address, so it must outlive the environment and must not
    // be moved. Environments made by several calls share the same lists.
    FigureEnv env(const std::wstring& rootDir = L"/res/")
    {
        FigureEnv e;
        e.createSpirit = [this]() -> I_Spirit* {
            spirits.push_back(std::make_unique<FakeSpirit>());
            return spirits.back().get();
        };
        e.createText = [this](const wchar_t* t) -> I_TextSec* {
            texts.push_back(std::make_unique<FakeText>());
            texts.back()->text = t;
            return texts.back().get();
        };
        e.rootNode = [this]() -> I_BaseNode* { return &root; };
        e.skyLight = [this] { return sky; };
        e.cameraPos = [this] { return camera; };
        e.playSound = [this](int id) { sounds.push_back(id); };
        e.playHit = [this] { sounds.push_back(-1); };
        // Nothing runs here; the call waits until runDelayed() is given a time that covers it.
        e.delayCall = [this](std::function<void()> fn, int ms) { delayed.push_back({std::move(fn), ms}); };
        e.idleRoll = [this] { return idleRoll; };
        e.random = [this] { return dice; };
        e.mapReady = [this] { return mapReady; };
        e.root = rootDir;
        return e;
    }
    // Runs the delayed calls that were due within `ms`, in order.
    void runDelayed(int ms)
    {
        // The list is set aside first because a call may delay another one, which would change the
        // vector during the loop. Such new calls wait for the next runDelayed(), even with a delay
        // of 0.
        auto due = std::move(delayed);
        delayed.clear();
        for (auto& d : due) {
            if (d.second <= ms)
                d.first();
            else
                delayed.push_back(std::move(d));
        }
    }
};

} // namespace figuretest
