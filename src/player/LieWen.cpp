#include "player/LieWen.h"

#include "base/oCube.h"
#include "world/I_MapLayer.h"

#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <climits>

pos_t<int> LieWen::finishedCube;

namespace {

constexpr int kDefaultHardness = 400;
constexpr int kBarePower = 100;
constexpr int kLastStage = 10;

int attrInt(const boost::property_tree::wptree& node, const wchar_t* key)
{
    return node.get<int>(std::wstring(L"<xmlattr>.") + key, 0);
}

pos_t<int> cubeOf(pos_t<int> units) { return {units.x / 100, units.y / 100, units.z / 100}; }

} // namespace

LieWen::LieWen(irr::scene::ISceneManager* smgr, I_MapLayer* map,
               std::function<void(std::function<void()>)> postTask)
    : ISceneNode(nullptr, smgr, -1), map_(map), postTask_(std::move(postTask))
{
    setVisible(false);
}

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
    if (map_)
        map_->renderChunk(units.x / 1600, units.y / 16000, units.z / 1600);
}

void LieWen::advance()
{
    if (crack_.x == 0 && crack_.y == 0 && crack_.z == 0) {
        applyStage(stage_++);
        return;
    }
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
    applyStage(stage_++);
}

void LieWen::applyStage(int s)
{
    if (s > kLastStage || stopped_)
        return;
    const pos_t<int> c = cubeOf(crack_);
    const oCube* q = map_ ? map_->getCube(c.x, c.y, c.z) : nullptr;
    SItem item;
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
        map_->showCrack(c, face, s, [icon](int) { return icon.c_str(); });
    }
    if (s == kLastStage) {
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
    if (!stopped_ && stage_ <= kLastStage) {
        const int n = stageTime_ > 0 ? int(timeMs / irr::u32(stageTime_)) : 0;
        if (n > lastStep) {
            lastStep = n;
            advance();
        }
    }
    ISceneNode::OnAnimate(timeMs);
}

void LieWen::stopCrack()
{
    finished = false;
    if (stopped_)
        return;
    detach();
    stage_ = 0;
    lastStep = 0;
    stopped_ = true;
    const pos_t<int> c = cubeOf(crack_);
    const oCube* q = map_ ? map_->getCube(c.x, c.y, c.z) : nullptr;
    if (q && q->present())
        renderChunkOf(crack_);
}

void LieWen::reset()
{
    stage_ = 0;
    lastStep = 0;
    stopped_ = true;
    detach();
}
