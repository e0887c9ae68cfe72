/*
 * Runs the cracking of one cube while it is dug, from stage 0 to stage 10, and throws debris along
 * the way. startCrack fixes the cube and the time per stage; after that the engine's per-frame
 * call advances the stages, and stage 10 finishes the cube, through the task queue when there is
 * one. stopped_ is the state that all steps obey: it is false only during a run, and each way of
 * ending a run sets it again. The node also owns the hand model, moves it along with its own
 * parent and keeps it swinging during a run.
 */
#include "player/LieWen.h"

#include "base/oCube.h"
#include "engine/I_gEngine.h"
#include "engine/node/EnginePath.h"
#include "player/HandTool.h"
#include "world/I_MapLayer.h"

#include <irrlicht.h>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <climits>
#include <cstdlib>

pos_t<int> LieWen::finishedCube;

namespace {

constexpr int kDefaultHardness = 400;
constexpr int kBarePower = 100;
constexpr int kLastStage = 10;

int attrInt(const boost::property_tree::wptree& node, const wchar_t* key)
{
    return node.get<int>(std::wstring(L"<xmlattr>.") + key, 0);
}

// Engine units to cube indices, 100 units to a cube: x 250 lies in cube 2.
pos_t<int> cubeOf(pos_t<int> units) { return {units.x / 100, units.y / 100, units.z / 100}; }

} // namespace

LieWen::LieWen(irr::scene::ISceneManager* smgr, I_MapLayer* map,
               std::function<void(std::function<void()>)> postTask, I_gEngine* engine)
    : ISceneNode(nullptr, smgr, -1), engine_(engine), map_(map), postTask_(std::move(postTask))
{
    setVisible(false);
    hand_ = new HandTool(smgr, engine);
    if (smgr)
        hand_->setParent(smgr->getRootSceneNode());
}

LieWen::~LieWen()
{
    // remove takes the hand out of its parent, which gives up the parent's reference; drop then
    // releases the one held since new.
    hand_->remove();
    hand_->drop();
}

void LieWen::setParent(irr::scene::ISceneNode* parent)
{
    hand_->setParent(parent);
    ISceneNode::setParent(parent);
}

void LieWen::setHandItem(int itemId) { hand_->setItem(itemId); }

// Replaces both tables. A hardness of 0 is not stored, so such a cube digs with the default of
// 400. A row counts as a digging tool only with Type 5 and a bonus element, whose children add
// power against single cube kinds. The smallest positive power is remembered for tools that have
// none.
void LieWen::loadTerrain(const boost::property_tree::wptree& table)
{
    hardness_.clear();
    tools_.clear();
    int slowest = INT_MAX;
    const auto terrain = table.get_child_optional(L"terrain");
    if (terrain) {
        for (const auto& [name, row] : *terrain) {
            if (name == L"<xmlattr>" || name == L"<xmlcomment>")
                continue;
            const int id = attrInt(row, L"id"); // absent or not a number: 0
            if (id == 0)
                continue;
            if (const int h = attrInt(row, L"硬度"); h != 0)
                hardness_[id] = h;
            const auto bonus = row.get_child_optional(L"破坏加成");
            if (attrInt(row, L"Type") != 5 || !bonus)
                continue;
            ToolPower t;
            t.power = attrInt(row, L"破坏力");
            for (const auto& [childName, child] : *bonus)
                if (childName != L"<xmlattr>" && childName != L"<xmlcomment>")
                    t.bonus[attrInt(child, L"id")] = attrInt(child, L"力度");
            if (t.power > 0)
                slowest = std::min(slowest, t.power);
            tools_[id] = std::move(t);
        }
    }
    slowestPower_ = slowest == INT_MAX ? kBarePower : slowest;
}

// Milliseconds per stage. Hardness 400 dug with power 100 gives 400 / 100 / 10 * 1000 = 400 ms; a
// tool of power 150 with a bonus of 50 for this cube halves that to 200. The held item is read
// once, at the start of a run, so changing it later does not alter the pace.
int LieWen::stageTimeFor(pos_t<int> units)
{
    const pos_t<int> c = cubeOf(units);
    const oCube* q = map_ ? map_->getCube(c.x, c.y, c.z) : nullptr;
    const int type = q ? q->type() : 0;
    auto h = hardness_.find(type);
    const double hardness = h != hardness_.end() ? h->second : kDefaultHardness;
    double power = kBarePower;
    auto tool = tools_.find(heldItemId ? heldItemId() : 0);
    if (tool != tools_.end()) {
        power = tool->second.power;
        auto b = tool->second.bonus.find(type);
        if (b != tool->second.bonus.end())
            power += b->second;
        // A tool without any power would crack forever: it digs as the
        // slowest real tool instead.
        if (power <= 0)
            power = slowestPower_;
    }
    return int(hardness / power / 10 * 1000);
}

// Ignored while a run is going on. stopped_ must be cleared before advance, because applyStage
// does nothing while it is set.
void LieWen::startCrack(float x, float y, float z)
{
    if (!stopped_)
        return;
    stopped_ = false;
    stage_ = 0;
    crack_ = {int(x), int(y), int(z)};
    stageTime_ = stageTimeFor(crack_);
    setVisible(true);
    if (stageTime_ <= 4)
        return;
    advance();
}

void LieWen::detach()
{
    // Inside the scene's animation pass the parent is walking its children:
    // the node only hides then and leaves the scene at a later detach.
    if (Parent && !animating_)
        Parent->removeChild(this); // our own reference keeps the node
    setVisible(false);
}

void LieWen::renderChunkOf(pos_t<int> units)
{
    // A chunk is 16 cubes wide and 160 high, hence 1600 and 16000 units: x 3250 lies in chunk 2.
    if (map_)
        map_->renderChunk(units.x / 1600, units.y / 16000, units.z / 1600);
}

void LieWen::advance()
{
    if (crack_.x == 0 && crack_.y == 0 && crack_.z == 0) {
        applyStage(stage_++);
        return;
    }
    // The aim has moved to another cube, which ends this run: the old cube goes back to stage 0
    // and its chunk is redrawn. applyStage(0) has to come before stopped_ is set, or it would
    // return at once. The new target is only noted; cracking it takes another startCrack. target
    // is compared in engine units, not cube indices.
    if (crack_ != target) {
        applyStage(0);
        renderChunkOf(crack_);
        crack_ = target;
        stage_ = 1;
        lastStep = 0;
        stopped_ = true;
        detach();
        return;
    }
    throwDebris();
    // The increment happens before the call, so when applyStage ends the run and sets stage_ to 0,
    // that 0 stands.
    applyStage(stage_++);
}

// A cube the map does not have counts as empty, and a column without ground gives fromCy + 1. The
// caller must have checked map_.
int LieWen::groundBelow(int cx, int fromCy, int cz) const
{
    // Empty cubes walked down the column from fromCy.
    int k = 0;
    for (int cy = fromCy; cy >= 0; --cy, ++k) {
        const oCube* q = map_->getCube(cx, cy, cz);
        if (q && q->present())
            break;
    }
    return k;
}

// Throws three small textured cubes from the face being dug and lets them fall to the ground in
// front of it. The face sets the starting point, the push direction and the ground height. For a
// side face at y 500 with the next solid cube at height 3, groundBelow gives 2 and the ground is
// 500 - 200 + 100 = 400, the top of that cube.
void LieWen::throwDebris()
{
    const pos_t<int> c = cubeOf(crack_);
    const oCube* q = map_ ? map_->getCube(c.x, c.y, c.z) : nullptr;
    SItem item;
    if (!SceneManager || !q || !q->present() || !itemLookup || !itemLookup(q->type(), item))
        return;
    pos_t<int> picked;
    int face = 4;
    if (pickQuery)
        pickQuery(picked, face);
    const int x = crack_.x, y = crack_.y, z = crack_.z;
    float ox = x + 50.f, oy = y + 70.f, oz = z + 50.f;
    int code = 0, ground = y;
    switch (face) {
    case 0:
        oz = float(z);
        code = 3;
        ground = y - 100 * groundBelow(c.x, c.y, c.z - 1) + 100;
        break;
    case 1:
        oz = z + 100.f;
        code = 2;
        ground = y - 100 * groundBelow(c.x, c.y, c.z + 1) + 100;
        break;
    case 2:
        ox = float(x);
        code = 4;
        ground = y - 100 * groundBelow(c.x - 1, c.y, c.z) + 100;
        break;
    case 3:
        ox = x + 100.f;
        code = 1;
        ground = y - 100 * groundBelow(c.x + 1, c.y, c.z) + 100;
        break;
    case 4:
        oy = y + 130.f;
        ground = y + 100;
        break;
    default: // 5, from below
        ground = y - 100 * groundBelow(c.x, c.y - 1, c.z);
        break;
    }
    irr::video::IVideoDriver* driver = SceneManager->getVideoDriver();
    const std::string icon = engine::toEnginePath(item.iconPath);
    irr::video::ITexture* texture = driver && !icon.empty() ? driver->getTexture(icon.c_str()) : nullptr;
    // Sky light 90 gives 0.9 / 1.8 + 0.3 = 0.8, so the vertices below become grey 160 or 120.
    // Lighting is switched off for the pieces, so these colours alone carry the daylight.
    const double light = (engine_ ? engine_->getSkyLight() : 90) / 100.0 / 1.8 + 0.3;
    for (int i = 0; i < 3; ++i) {
        int dx = (std::rand() % 700) / 10 - 35;
        int dz = (std::rand() % 700) / 10 - 35;
        int dy = (std::rand() % 500) / 10 - 25;
        const int size = (std::rand() % 100) / 10 + 5;
        // Pieces from a side face fly only away from it, by at most 17 units; from the top or
        // below they scatter both ways and their height hardly varies.
        switch (code) {
        case 0:
            dy /= 10;
            break;
        case 1:
            dx = std::abs(dx) / 2;
            break;
        case 2:
            dz = std::abs(dz) / 2;
            break;
        case 3:
            dz = -std::abs(dz) / 2;
            break;
        case 4:
            dx = -std::abs(dx) / 2;
            break;
        }
        irr::scene::IMeshSceneNode* piece = SceneManager->addCubeSceneNode(float(size));
        if (!piece)
            continue;
        if (irr::scene::IMesh* mesh = piece->getMesh(); mesh && mesh->getMeshBufferCount() > 0) {
            irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(0);
            if (buffer->getVertexType() == irr::video::EVT_STANDARD) {
                auto* v = static_cast<irr::video::S3DVertex*>(buffer->getVertices());
                for (irr::u32 k = 0; k < buffer->getVertexCount(); ++k) {
                    const int grey = std::min(255, int(light * (k % 3 == 0 ? 200 : 150)));
                    v[k].Color.set(v[k].Color.getAlpha(), grey, grey, grey);
                }
            }
        }
        piece->setMaterialTexture(0, texture);
        piece->setMaterialFlag(irr::video::EMF_LIGHTING, false);
        piece->setMaterialType(irr::video::EMT_SOLID);
        const irr::core::vector3df p0(ox + dx - size / 2.f, oy - size / 2.f + dy + (std::rand() % 15) / 10.f,
                                      oz + dz - size / 2.f);
        piece->setPosition(p0);
        // Fall height in cubes plus one; it slows the path and lengthens the piece's life. A drop
        // of 200 units gives 3: about 1.17 path points per second and removal after some 1485 ms.
        // Values of 0 or less become 1, since f divides the speed.
        float f = (p0.Y - float(ground)) / 100.f + 1.f;
        if (f <= 0)
            f = 1;
        irr::core::array<irr::core::vector3df> path;
        path.push_back(p0);
        path.push_back({p0.X + dx / 4.f, float(ground), p0.Z + dz / 4.f});
        path.push_back({p0.X + 3.f * dx / 8.f, float(ground), p0.Z + 3.f * dz / 8.f});
        if (auto* fall = SceneManager->createFollowSplineAnimator(irr::s32(now_), path, 3.5f / f, 0.5f, false)) {
            piece->addAnimator(fall);
            fall->drop();
        }
        if (auto* gone = SceneManager->createDeleteAnimator(irr::u32((f / 3.5f + 1.f) * 800.f))) {
            piece->addAnimator(gone);
            gone->drop();
        }
    }
}

void LieWen::applyStage(int s)
{
    if (s > kLastStage || stopped_)
        return;
    const pos_t<int> c = cubeOf(crack_);
    const oCube* q = map_ ? map_->getCube(c.x, c.y, c.z) : nullptr;
    SItem item;
    // The cube is gone or has no definition, so the run ends here without being marked finished.
    if (!q || !itemLookup || !itemLookup(q->type(), item)) {
        stage_ = 0;
        lastStep = 0;
        stopped_ = true;
        detach();
        return;
    }
    if (onStage)
        onStage(s);
    if (map_ && s >= 1) {
        pos_t<int> picked;
        int face = 4;
        if (pickQuery)
            pickQuery(picked, face);
        const std::wstring icon = item.iconPath;
        // The lambda owns its copy of the path, so the pointer it returns stays valid for as long
        // as the map keeps the lambda.
        map_->showCrack(c, face, s, [icon](int) { return icon.c_str(); });
    }
    if (s == kLastStage) {
        // A posted task may run after this node is destroyed; the weak pointer lets it notice that
        // before touching any member. Until it runs, stage_ is 11 and stopped_ is false, so
        // OnAnimate takes no further step and startCrack is ignored.
        std::weak_ptr<int> alive = life_;
        auto finish = [this, alive] {
            if (alive.expired())
                return;
            finished = true;
            lastStep = 0;
            detach();
            stage_ = 0;
            stopped_ = true;
            finishedCube = cubeOf(crack_);
        };
        if (postTask_)
            postTask_(finish);
        else
            finish();
    }
}

void LieWen::OnAnimate(irr::u32 timeMs)
{
    struct Animating {
        bool& flag;
        explicit Animating(bool& f) : flag(f) { flag = true; }
        ~Animating() { flag = false; }
    } pass(animating_);
    now_ = timeMs;
    if (!stopped_ && stage_ <= kLastStage) {
        // Steps follow multiples of the stage time on the engine clock, not the start of the run.
        // With 400 ms, time 10000 gives 25 and the next step comes at 10400. As lastStep starts
        // from 0, the first frame of a run usually steps at once, and a slow frame that skips
        // several multiples still advances one stage.
        const int n = stageTime_ > 0 ? int(timeMs / irr::u32(stageTime_)) : 0;
        if (n > lastStep) {
            lastStep = n;
            advance();
        }
        hand_->loopAction(); // the hand keeps swinging while the crack runs
    }
    ISceneNode::OnAnimate(timeMs);
}

void LieWen::stopCrack()
{
    // Cleared even when no run is active, so an earlier finish does not linger.
    finished = false;
    if (stopped_)
        return;
    detach();
    stage_ = 0;
    lastStep = 0;
    stopped_ = true;
    const pos_t<int> c = cubeOf(crack_);
    const oCube* q = map_ ? map_->getCube(c.x, c.y, c.z) : nullptr;
    // Redrawn only while the cube still stands.
    if (q && q->present())
        renderChunkOf(crack_);
}

// Unlike stopCrack, this leaves finished as it is and redraws no chunk.
void LieWen::reset()
{
    stage_ = 0;
    lastStep = 0;
    stopped_ = true;
    detach();
}
