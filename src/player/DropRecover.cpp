/*
 * Keeps a map from drop id to a scene node and its record, and carries entries from arrival to
 * removal. Adding a drop builds an animated node; from then on two timers work on the map, one
 * letting drops fall or removing those with no ground below, the other ageing them out. A released
 * movement key sends requests for nearby drops but leaves the map alone; entries go when a collect
 * or remove call comes in. Removal erases the entry first and releases the node afterwards, so
 * loops must fetch the next iterator beforehand.
 */
#include "player/DropRecover.h"

#include "base/Platform.h"
#include "base/WorldBounds.h"
#include "base/oCube.h"
#include "core/EngineBlock.h"
#include "core/config/ConfigLoader.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_EventReceiver.h"
#include "engine/sound/I_Sound.h"
#include "engine/xEvent.h"

#include <boost/property_tree/ptree.hpp>
#include <irrlicht.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace irr;
using boost::property_tree::wptree;

namespace {

constexpr int kSettleMs = 1000;
constexpr int kExpiryMs = 5000;
constexpr int kLifeMs = 25000;
constexpr int kPickupRange = 300;
constexpr int kRestSlack = 132; // a drop this close above solid ground stays
constexpr int kPickupSound = 4;
constexpr int kEyeHeight = 175; // the camera (the player's eyes) above its feet

// Tries the attribute, then the child element, then gives an empty string, so a missing key does
// not throw.
std::wstring field(const wptree& row, const wchar_t* key)
{
    if (auto a = row.get_optional<std::wstring>(std::wstring(L"<xmlattr>.") + key))
        return *a;
    return row.get<std::wstring>(key, L"");
}

bool fileOpens(const std::wstring& path)
{
    FILE* f = std::fopen(wideToUtf8(path).c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

core::vector3df at(const pos_t<int>& p) { return core::vector3df(float(p.x), float(p.y), float(p.z)); }

} // namespace

DropMeshTable readDropMeshes(const wptree& table, const std::wstring& root,
                             const std::function<bool(const std::wstring&)>& exists)
{
    DropMeshTable out;
    const auto tools = table.get_child_optional(L"Tools");
    if (!tools)
        return out;
    for (const auto& child : *tools) {
        // Boost's XML tree stores attributes and comments as pseudo-children, which are not rows.
        if (child.first == L"<xmlattr>" || child.first == L"<xmlcomment>")
            continue;
        const wptree& row = child.second;
        DropMeshInfo info;
        // std::stoi throws on empty or non-numeric text and on overflow; the row is then noted and
        // the loop goes on.
        try {
            info.itemId = std::stoi(field(row, L"ID"));
        } catch (const std::exception&) {
            out.skipped.push_back(L"no usable ID: " + field(row, L"ID"));
            continue;
        }
        info.meshPath = root + field(row, L"MeshPath");
        info.texturePath = root + field(row, L"TextPath");
        // One missing picture costs only its own entry; the ones after it still load.
        if (!exists(info.texturePath)) {
            out.skipped.push_back(L"缺少资源; " + info.texturePath);
            continue;
        }
        // A repeated ID overwrites the earlier row. The mesh path is not checked here;
        // makeDropNode falls back to a cube if the mesh does not load.
        out.meshes[info.itemId] = info;
    }
    return out;
}

DropRecover::DropRecover(IrrlichtDevice* device) : device_(device) {}

DropRecover::~DropRecover()
{
    // Expires the weak pointer held by the key handler, so a key arriving later returns false
    // without touching this object. The timer callbacks capture a bare this, so the timers are
    // stopped as well.
    life_.reset();
    if (settleTimer_)
        settleTimer_->stop();
    if (expiryTimer_)
        expiryTimer_->stop();
    for (auto& d : drops_)
        if (d.second.node) {
            d.second.node->remove();
            d.second.node->drop();
        }
}

void DropRecover::init()
{
    loadItemMeshes();
    std::weak_ptr<int> alive = life_;
    EngineBlock* block = Plug::context() ? Plug::context()->engineBlock : nullptr;
    if (block && block->eventReceiver)
        block->eventReceiver->regKeyEvent(
            [this, alive](const xEvent::xKeyInput& k) { return alive.expired() ? false : onKey(k); });
    auto* factory = Plug::find(svc::TimerFactory);
    // Without a factory, drops neither settle nor expire by themselves.
    if (!factory)
        return;
    settleTimer_ = factory->createTimer();
    expiryTimer_ = factory->createTimer();
    if (settleTimer_) {
        settleTimer_->setInterval(kSettleMs);
        settleTimer_->setCallback([this] { settleDrops(); }, "");
        settleTimer_->start();
    }
    if (expiryTimer_) {
        expiryTimer_->setInterval(kExpiryMs);
        expiryTimer_->setCallback([this] { expireDrops(); }, "");
        expiryTimer_->start();
    }
}

void DropRecover::loadItemMeshes()
{
    const std::wstring root = utf8ToWide(platform::resourceRoot());
    const std::wstring path = root + L"config/Tools/Tools.jml";
    DropMeshTable t = readDropMeshes(loadConfigFile(path.c_str()), root, fileOpens);
    meshes_ = std::move(t.meshes);
    if (log)
        for (const std::wstring& line : t.skipped)
            log(L"Tools.jml: " + line);
}

void DropRecover::addDrop(DropItem record)
{
    // A place off the world holds no drop (and its bobbing offsets would overflow).
    if (!worldbounds::unitsInWorld(record.x, record.y, record.z))
        return;
    // The server may announce a drop id again: the old node must not stay behind.
    if (auto old = drops_.find(record.dropId); old != drops_.end())
        forget(old, 0);
    DropEntry e;
    e.itemId = record.itemId;
    e.count = record.count;
    e.record = record;
    e.pos = {record.x, record.y, record.z};
    e.node = makeDropNode(record.itemId, record.x, record.y, record.z);
    // Without a node nothing is stored, so checkPickup will not ask for this drop.
    if (!e.node)
        return;
    // The scene manager holds its own reference; this second one keeps the pointer valid until
    // forget() drops it.
    e.node->grab();
    drops_[record.dropId] = e;
}

scene::ISceneNode* DropRecover::makeDropNode(int itemId, int x, int y, int z)
{
    if (!device_)
        return nullptr;
    scene::ISceneManager* smgr = device_->getSceneManager();
    video::IVideoDriver* driver = device_->getVideoDriver();
    scene::ISceneNode* node = nullptr;
    if (auto m = meshes_.find(itemId); m != meshes_.end()) {
        scene::IAnimatedMesh* mesh = smgr->getMesh(wideToUtf8(m->second.meshPath).c_str());
        if (mesh) {
            scene::IAnimatedMeshSceneNode* n = smgr->addAnimatedMeshSceneNode(mesh, nullptr, -1);
            if (n) {
                n->setLoopMode(false);
                n->setScale(core::vector3df(1.5f, 1.5f, 1.5f));
                n->setMaterialTexture(0, driver->getTexture(wideToUtf8(m->second.texturePath).c_str()));
                node = n;
            }
        }
    }
    if (!node) {
        SItem def;
        if (!getItemDef || !getItemDef(itemId, def))
            return nullptr;
        // Edge from 20.0 to 29.9 units: a remainder of 57 gives 5.7 + 20 = 25.7.
        const float edge = float(std::rand() % 100) / 10.f + 20.f;
        node = smgr->addCubeSceneNode(edge, nullptr, -1);
        if (!node)
            return nullptr;
        node->setMaterialTexture(0, driver->getTexture(wideToUtf8(def.iconPath).c_str()));
    }
    node->setPosition(core::vector3df(float(x), float(y), float(z)));
    // Irrlicht applies this rotation per 10 ms, so 0.3 is 30 degrees a second, a full turn in 12
    // seconds. addAnimator takes its own reference, hence the drop() after it.
    scene::ISceneNodeAnimator* spin = smgr->createRotationAnimator(core::vector3df(0, 0.3f, 0));
    node->addAnimator(spin);
    spin->drop();
    // Swings between 10 units above and 10 below the place, 2 seconds each way.
    scene::ISceneNodeAnimator* bob =
        smgr->createFlyStraightAnimator(core::vector3df(float(x), float(y + 10), float(z)),
                                        core::vector3df(float(x), float(y - 10), float(z)), 2000, true, true);
    node->addAnimator(bob);
    bob->drop();
    return node;
}

// The node pointer is copied out before the erase destroys the entry, and the iterator is invalid
// from then on. With a delay, the scene keeps the node until the delete animator removes it, so
// the reference held here can go at once.
void DropRecover::forget(std::map<int, DropEntry>::iterator it, int deleteAfterMs)
{
    scene::ISceneNode* node = it->second.node;
    drops_.erase(it);
    if (!node)
        return;
    if (deleteAfterMs <= 0 || !device_) {
        node->remove();
    } else {
        scene::ISceneNodeAnimator* del = device_->getSceneManager()->createDeleteAnimator(u32(deleteAfterMs));
        node->addAnimator(del);
        del->drop();
    }
    node->drop();
}

void DropRecover::removeDrop(int dropId)
{
    if (auto it = drops_.find(dropId); it != drops_.end())
        forget(it, 100);
}

bool DropRecover::getDrop(int dropId, DropItem& out) const
{
    auto it = drops_.find(dropId);
    if (it == drops_.end())
        return false;
    // The record stays as announced: settleDrops moves the entry's pos, not the coordinates given
    // out here.
    out = it->second.record;
    return true;
}

int DropRecover::getDropItemId(int dropId) const
{
    auto it = drops_.find(dropId);
    return it == drops_.end() ? -1 : it->second.itemId;
}

void DropRecover::collectDrop(int dropId)
{
    auto it = drops_.find(dropId);
    if (it == drops_.end())
        return;
    if (auto* sound = Plug::find(svc::Sound))
        sound->playById(kPickupSound);
    // The flight must be added before forget() erases the entry. It takes 100 ms and the node is
    // deleted after 110, so it can finish first.
    if (it->second.node && device_ && getPlayerPos) {
        const pos_t<int> p = getPlayerPos();
        scene::ISceneNodeAnimator* fly = device_->getSceneManager()->createFlyStraightAnimator(
            at(it->second.pos), core::vector3df(float(p.x), float(p.y - 30), float(p.z)), 100, false);
        it->second.node->addAnimator(fly);
        fly->drop();
    }
    forget(it, 110);
}

bool DropRecover::onKey(const xEvent::xKeyInput& key)
{
    const bool move = key.Key == 'W' || key.Key == 'A' || key.Key == 'S' || key.Key == 'D';
    if (move && !key.PressedDown)
        checkPickup();
    return false;
}

// Asking does not remove a drop, so it is asked for again at the next key release while it is
// still in the map and in reach.
void DropRecover::checkPickup()
{
    if (!getPlayerPos || !sendPickup)
        return;
    // Copies: the sender may change the drops (a server that answers at once).
    std::vector<std::pair<int, int>> asks;
    for (const auto& d : drops_) {
        const pos_t<int> p = getPlayerPos();
        // Measured to the player's body, from its feet up to its eyes (the
        // camera): a drop in a hole dug two cubes ahead lies more than the
        // reach from the eyes, though at the player's feet.
        const double feet = double(p.y) - kEyeHeight;
        // Clamps the drop's height into the body's span. Eyes at y 1000 put the feet at 825; a
        // drop at y 700, 200 units off sideways, is about 236 units from the feet and in reach,
        // though about 361 from the eyes.
        const double bodyY = std::min(std::max(double(d.second.pos.y), feet), double(p.y));
        const double dx = d.second.pos.x - p.x, dy = d.second.pos.y - bodyY, dz = d.second.pos.z - p.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) <= kPickupRange)
            asks.emplace_back(d.first, d.second.count);
    }
    for (const auto& a : asks)
        sendPickup(a.first, a.second);
}

void DropRecover::settleDrops()
{
    EngineBlock* block = Plug::context() ? Plug::context()->engineBlock : nullptr;
    scene::ITriangleSelector* world = block ? block->worldSelector : nullptr;
    for (auto it = drops_.begin(); it != drops_.end();) {
        DropEntry& d = it->second;
        // Taken now because erase and forget() invalidate the current iterator.
        auto next = std::next(it);
        if (!d.node) {
            drops_.erase(it);
            it = next;
            continue;
        }
        core::vector3df hit;
        bool found = false;
        // With no selector or device, found stays false and groundBelow alone decides.
        if (world && device_) {
            const core::line3df ray(at(d.pos), at(d.pos) - core::vector3df(0, 2000000.f, 0));
            core::triangle3df tri;
            scene::ISceneNode* hitNode = nullptr;
            found = device_->getSceneManager()->getSceneCollisionManager()->getCollisionPoint(ray, world, hit, tri,
                                                                                              hitNode);
        }
        if (!found) {
            // The collision data may lack the ground for a while (a chunk
            // built again after a dig, or out of the data's range around the
            // camera): a drop over ground the map holds stays where it is.
            if (!groundBelow(d.pos)) {
                forget(it, 100);
            }
            it = next;
            continue;
        }
        const pos_t<int> h{int(hit.X), int(hit.Y), int(hit.Z)};
        const oCube* below = getCubeAt ? getCubeAt(h.x / 100, h.y / 100, h.z / 100) : nullptr;
        // A drop at y 500 over a solid hit at 400 is 100 away and rests; over one at 300 it is 200
        // away and falls.
        const bool rests = below && below->type() != 0 && std::abs(int(float(d.pos.y) - hit.Y)) <= kRestSlack;
        // Equal integer positions mean the drop is already at the hit, so no new fall starts.
        if (!rests && !(h.x == d.pos.x && h.y == d.pos.y && h.z == d.pos.z)) {
            // Animators run in the order they were added, so this one overrides the bobbing.
            scene::ISceneNodeAnimator* fall = device_->getSceneManager()->createFlyStraightAnimator(
                core::vector3df(float(d.pos.x), float(d.pos.y + 10), float(d.pos.z)),
                core::vector3df(hit.X, hit.Y + 10, hit.Z), 800, false);
            d.node->addAnimator(fall);
            fall->drop();
            // Changed at once, so even during the 800 ms fall pickup is measured to the landing
            // place.
            d.pos = h;
        }
        it = next;
    }
}

// Without the cube lookup the answer is false, and settleDrops then removes a drop its ray finds
// no ground for.
bool DropRecover::groundBelow(const pos_t<int>& pos) const
{
    if (!getCubeAt || pos.y < 0)
        return false;
    // Works in cube indices: y 730 starts at 7, while y 40000 gives 400 and is cut to 255.
    for (int y = std::min(pos.y / 100, 255); y >= 0; --y) // no cube stands higher
        if (const oCube* c = getCubeAt(pos.x / 100, y, pos.z / 100); c && c->type() != 0)
            return true;
    return false;
}

void DropRecover::expireDrops()
{
    for (auto it = drops_.begin(); it != drops_.end();) {
        auto next = std::next(it);
        // Age grows in whole timer steps, so the fifth pass removes a drop. One added just before
        // a pass is charged 5000 ms almost at once and goes after about 20 seconds; one added just
        // after a pass lasts nearly 25.
        it->second.age += kExpiryMs;
        if (it->second.age >= kLifeMs)
            forget(it, 100);
        it = next;
    }
}
