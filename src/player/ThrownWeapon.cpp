/*
 * Carries a shot from the press to the landing. useWeaponPress picks the bow and starts the aim
 * timer, whose ticks narrow the spread; useWeaponUp then calls attack, which computes the whole
 * path and its hit at once, before the arrow is seen to move. fly puts local and remote arrows
 * alike into flying_, and checkArrows, run by a 100 ms timer, retires them. current_ is the bow
 * last drawn or shown, while ready_ and drawing_ decide which presses and releases count. init has
 * to run first, since it creates the timers and loads the bows.
 */
#include "player/ThrownWeapon.h"

#include "base/CubeTypes.h"
#include "base/Platform.h"
#include "base/WorldBounds.h"
#include "base/oCube.h"
#include "core/config/ConfigLoader.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "contracts/I_Knapsack.h"
#include "net/I_NetClient.h"
#include "player/FightScene.h"
#include "player/I_PickTargets.h"
#include "player/ParabolicAnimator.h"
#include "contracts/I_UI.h"
#include "world/I_MapLayer.h"

#include <boost/property_tree/ptree.hpp>
#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace irr;

namespace {

constexpr int kPathChars = 255;
// Points of another player's arrow at most: a bow's range is a few thousand
// units, a step per 1000 of them.
constexpr unsigned kMaxRemoteSteps = 64;
// A landing point lies a little off the range's end (the shooter's landing offsets).
constexpr double kLandingSlack = 500;

std::wstring bounded(std::wstring s)
{
    if (s.size() > kPathChars)
        s.resize(kPathChars);
    return s;
}

// Cube types an arrow flies through.
bool passesArrows(int type)
{
    using namespace cubetype;
    return type == Empty || type == Leaves || type == TallGrass || type == Torch ||
           (type >= FirstArrowPassable && type <= LastArrowPassable) || type == PlantedSeed ||
           type == PlantedSeed2;
}

std::string rootPath(const std::wstring& relative) { return platform::resourceRoot() + wideToUtf8(relative); }

} // namespace

ThrownWeapon::~ThrownWeapon()
{
    // The timer callbacks hold a bare this, so both timers stop before the members they use go
    // away.
    for (auto* t : {checkTimer_.get(), aimTimer_.get()})
        if (t)
            t->stop();
    // An arrow with a node leaves its animator to that node; the reference to a node-less arrow's
    // animator is held here and must be dropped here.
    for (FlyingArrow& a : flying_)
        if (!a.node && a.animator)
            a.animator->drop();
}

ThrownWeaponConfig* ThrownWeapon::config(int id)
{
    // The result points into configs_, which owns it: it holds until the same id is loaded again
    // or the weapon goes. An id that is no bow gives null, which is how the press and release
    // handlers tell other items apart.
    auto it = configs_.find(id);
    return it == configs_.end() ? nullptr : it->second.get();
}

std::shared_ptr<I_Timer> ThrownWeapon::makeTimer(int ms, std::function<void()> tick)
{
    auto* factory = Plug::find(svc::TimerFactory);
    // The timer is handed back without being started, and is null without a timer factory, so
    // callers test it before use.
    std::shared_ptr<I_Timer> t = factory ? factory->createTimer() : nullptr;
    if (!t)
        return nullptr;
    t->setInterval(ms);
    t->setCallback(std::move(tick), "");
    return t;
}

void ThrownWeapon::init()
{
    drawing_ = false;
    soundPending_ = false;
    checkTimer_ = makeTimer(100, [this] { checkArrows(); });
    if (checkTimer_)
        checkTimer_->start();
    // Only created here: a successful press starts it and stopAiming stops it.
    aimTimer_ = makeTimer(1, [this] { updateAim(); });
    ready_ = true;
    loadConfig(utf8ToWide(platform::resourceRoot()) + L"config/Tools/ThrownWeapon.jml");
}

void ThrownWeapon::loadConfig(const std::wstring& path)
{
    const boost::property_tree::wptree table = loadConfigFile(path.c_str());
    const auto root = table.get_child_optional(L"ThrownWeapon");
    if (!root)
        return;
    for (const auto& entry : *root) {
        // Attributes and comments appear as children of the root beside the bows and would
        // otherwise become entries with id 0.
        if (entry.first == L"<xmlattr>" || entry.first == L"<xmlcomment>")
            continue;
        const auto& e = entry.second;
        auto c = std::make_unique<ThrownWeaponConfig>();
        c->id = e.get<int>(L"id", 0);
        c->delay = e.get<int>(L"delay", 0);
        c->range = e.get<int>(L"range", 0);
        c->maxoffset = e.get<float>(L"maxoffset", 0.f);
        c->minoffset = e.get<float>(L"minoffset", 0.f);
        c->secondoffset = e.get<float>(L"secondoffset", 0.f);
        c->radian = e.get<float>(L"radian", 0.f);
        c->currentOffset = c->maxoffset;
        const int count = e.get<int>(L"ammo_num", 0);
        // Keys count from 1: with ammo_num 2 the reads are ammo_type1 and ammo_type2 with their
        // paths. A type listed twice stays twice in ammoTypes, while the map keeps the later
        // paths.
        for (int i = 1; i <= count; ++i) {
            const std::wstring k = std::to_wstring(i);
            const int type = e.get<int>(L"ammo_type" + k, 0);
            c->ammoTypes.push_back(type);
            c->ammo[type] = {bounded(e.get<std::wstring>(L"ammo_meshPath" + k, L"")),
                             bounded(e.get<std::wstring>(L"ammo_texturePath" + k, L""))};
        }
        // std::move is only a cast, so c->id is still readable here. A second entry with the same
        // id replaces the first.
        configs_[c->id] = std::move(c);
    }
}

// ---- draw and release

bool ThrownWeapon::useWeaponPress(int itemId)
{
    ThrownWeaponConfig* c = config(itemId);
    if (!c)
        return false;
    // During a drag, or while the bow waits out its delay, nothing starts, but true still claims
    // the press; false is kept for items that are no bow.
    if (dragging() || !ready_)
        return true;
    auto* bag = Plug::find(svc::Knapsack);
    // A bow without arrow types counts as having no arrow, and the bag is not asked. selectedAmmo,
    // whose address goes along, later chooses the mesh in attack and the type in lastShot.
    const bool found = bag && !c->ammoTypes.empty() &&
                       bag->findItem(c->ammoTypes.data(), int(c->ammoTypes.size()), &c->selectedAmmo);
    if (found) {
        current_ = c;
        // Each draw opens at the widest spread; a second press before the release starts the
        // shrinking afresh.
        c->currentOffset = c->maxoffset;
        if (aimTimer_)
            aimTimer_->start();
        drawing_ = true;
        setState(5);
    } else if (auto* ui = Plug::find(svc::UI)) {
        auto* lang = Plug::find(svc::MultiLanguage);
        const wchar_t* tip = lang ? lang->getText(L"set.没有找到箭矢") : nullptr;
        const std::wstring text = tip ? tip : L"set.没有找到箭矢";
        ui->showTip(text.c_str(), 3000, nullptr);
    }
    return true;
}

void ThrownWeapon::updateAim()
{
    if (!current_)
        return;
    // Each tick takes secondoffset off, down to minoffset. With maxoffset 1, secondoffset 0.01 and
    // minoffset 0.25 at screen scale 1, the side falls from 400 to 100 in about 75 ticks.
    current_->currentOffset -= current_->secondoffset;
    if (current_->currentOffset < current_->minoffset)
        current_->currentOffset = current_->minoffset;
    const float scale = scene_->screenScale();
    const float side = scale * (kAimSize * current_->currentOffset);
    const float half = side / 2;
    int x = 0, y = 0;
    if (getTouchPoint)
        getTouchPoint(x, y);
    // The square's centre lies up and to the left of the finger. computeAimPoint uses the same
    // centre, and the two must agree or arrows would leave the square. A touch at (500, 400),
    // scale 1 and side 100 give the centre (350, 250) and a square from (300, 200) to (400, 300).
    const float left = x - half + scale * kAimOffset, top = y - half + scale * kAimOffset;
    Rect2D r{int(left), int(top), int(left + side), int(top + side)};
    if (auto* ui = Plug::find(svc::UI))
        ui->showAim(true, r, int(x + scale * kAimOffset), int(y + scale * kAimOffset), x, y);
}

void ThrownWeapon::stopAiming()
{
    if (aimTimer_)
        aimTimer_->stop();
    if (auto* ui = Plug::find(svc::UI))
        ui->showAim(false, Rect2D{}, 0, 0, 0, 0);
}

bool ThrownWeapon::useWeaponUp(int itemId)
{
    ThrownWeaponConfig* c = config(itemId);
    if (!c)
        return false;
    // True here means a release with no draw to end; a release that ends a draw returns false,
    // whether it fired or not.
    if (!ready_ || !drawing_)
        return true;
    drawing_ = false;
    stopAiming();
    auto* ui = Plug::find(svc::UI);
    const wchar_t* action = L"Wave";
    // Lifting the finger over the UI calls the shot off: the draw ends, but no arrow flies and the
    // bow stays ready.
    if (!(ui && ui->isTouchOnUI())) {
        // Zero vectors make attack take the camera's position and rotation. It must come before
        // sendShot and playSound, which read the shot fields and soundPending_ that it sets.
        attack(1, posge(), posge(), posge());
        sendShot();
        playSound();
        later(current_ ? current_->delay : 0, [this] { ready_ = true; });
        ready_ = false;
        action = L"Eat";
    }
    handAction(action);
    setState(4);
    return false;
}

void ThrownWeapon::playSound()
{
    if (soundPending_)
        playSoundId(0);
}

void ThrownWeapon::sendShot()
{
    shootArrowInfo s = lastShot();
    if (auto* net = Plug::find(svc::NetClient))
        net->sendShot(&s);
}

const shootArrowInfo ThrownWeapon::lastShot() const
{
    shootArrowInfo s;
    // Coordinates go out as whole units, cut towards zero: 12.9 becomes 12 and -12.9 becomes -12.
    auto put = [](std::int32_t* out, const posge& p) {
        out[0] = std::int32_t(p.X);
        out[1] = std::int32_t(p.Y);
        out[2] = std::int32_t(p.Z);
    };
    put(s.start, shotStart_);
    put(s.end, shotEnd_);
    put(s.rotation, shotRotation_);
    s.flightLength = flightLength_;
    s.ammoType = current_ ? current_->selectedAmmo : 0;
    return s;
}

// ---- the local shot

posge ThrownWeapon::computeAimPoint(const posge& start)
{
    // r is the radius of the spread before screen scaling, about a third of the aim square's side:
    // currentOffset 0.25 gives 100 / 6 = 16, so r is 32 for a side of 100.
    const int r = 2 * (int(kAimSize * (current_ ? current_->currentOffset : 0.f)) / 6);
    int ox = 0, oy = 0;
    // A spread of 0 has no offset to draw: the arrow goes to the aim centre.
    if (r > 0) {
        unsigned seed = randomSeed ? randomSeed() : std::random_device{}();
        // minstd_rand works modulo 2147483647, so the seed is brought into that range, with 1 in
        // place of 0, a state the generator could not leave.
        seed %= 2147483647u;
        std::minstd_rand gen(seed == 0 ? 1 : seed);
        std::uniform_int_distribution<int> spread(0, r), sign(0, 100);
        // Draws are repeated until the offset lies strictly inside the circle of radius r. With r
        // = 32, (30, 20) has length 36.1 and is refused, while (20, 20) with 28.3 is kept.
        do {
            const int a = spread(gen), b = spread(gen);
            const int sa = sign(gen), sb = sign(gen);
            ox = sa > 50 ? -a : a;
            oy = sb > 50 ? -b : b;
        } while (!(std::sqrt(double(ox) * ox + double(oy) * oy) < r));
    }
    const float scale = scene_->screenScale();
    int x = 0, y = 0;
    if (getTouchPoint)
        getTouchPoint(x, y);
    const int px = int(ox * scale + int(x + kAimOffset * scale));
    const int py = int(oy * scale + int(y + kAimOffset * scale));
    const posge far = scene_->screenToWorld(px, py);
    posge point;
    std::string name;
    // A ray that meets nothing yields its far point, so attack still gets a direction.
    return scene_->castRay(start, far, point, name) ? point : far;
}

bool ThrownWeapon::isBlockingCube(const posge& p)
{
    auto* map = Plug::find(svc::MapLayer);
    if (!map)
        return false;
    // Cubes are 100 units wide: (250, 120, 990) lies in cube (2, 1, 9). A place without a cube
    // stops nothing.
    const oCube* c = map->getCube(int(p.X) / 100, int(p.Y) / 100, int(p.Z) / 100);
    return c && (c->b[0] & 3) == 3 && !passesArrows(c->type());
}

void ThrownWeapon::CollisionPlaySound(const posge& p)
{
    const posge cam = scene_->cameraPosition();
    // The difference loses its fraction before the test, so a point counts as near when it is less
    // than 800 units from the camera on each axis.
    const auto near = [](float a, float b) { return std::abs(int(a - b)) <= 799; };
    if (near(p.X, cam.X) && near(p.Y, cam.Y) && near(p.Z, cam.Z))
        later(250, [this] { playSoundId(3); });
}

std::vector<posge> ThrownWeapon::buildPath(const posge& start, const posge& target, unsigned n)
{
    // A range under 1000 units still flies one step.
    const unsigned steps = std::max(1u, n / 200);
    // n is the length over 5, so a step spans about 1000 units: n = 700 gives 3 steps. The drop
    // grows with the square of the step number: radian 1.5 makes g 15, and points 1 to 3 sink by
    // 15, 60 and 135.
    const float g = (current_ ? current_->radian : 0.f) * 10.f;
    const posge d = target - start;
    std::vector<posge> points{start};
    trajectoryHit_ = false;
    for (unsigned i = 1; i <= steps; ++i) {
        // Every point is worked out from start, so meeting a leaf cube on the way does not shift
        // the rest of the curve.
        posge p = start + d * (float(i) / float(steps));
        p.Y -= g * float(i) * float(i);
        posge point;
        std::string name;
        bool blocked = false;
        // The ray starts at the last kept point, so the segments join without gaps and things
        // between two steps are still met.
        if (scene_->castRay(points.back(), p, point, name)) {
            p = point;
            long long creature = 0;
            // hitTest also reports the hit to the server, so it belongs to the local shot alone;
            // buildRemotePath casts no rays.
            if (hitTest(name, Column::Bow, value_, &creature)) {
                trajectoryHit_ = true;
                if (creature)
                    hitCreature_ = creature;
                points.push_back(point);
                return points; // the landing point stays the aim point
            }
            // Leaves and other passable cubes are met by the ray too; they add a point to the
            // path, and the arrow flies on.
            blocked = isBlockingCube(point);
        }
        CollisionPlaySound(p);
        points.push_back(p);
        if (blocked)
            break;
    }
    // The landing point is moved off the last point according to the signs of the straight
    // direction d. For d = (100, -20, -300) the shift is (-50, 50, 150).
    float lx = 0, lz = 0;
    if (d.X >= 0) {
        lx = -50;
        lz = d.Z < 0 ? 150 : 0;
    } else if (d.Z < 0) {
        lx = 150;
    } else {
        lz = -50;
    }
    landing_ = points.back() + posge(lx, d.Y >= 0 ? -50.f : 50.f, lz);
    return points;
}

std::vector<posge> ThrownWeapon::buildRemotePath(const posge& start, const posge& end) const
{
    const unsigned n = unsigned((end - start).getLength() / 5);
    // The step length matches buildPath, but the count is held between 2 and 64 because the end
    // points come from the server. A distance of 4500 units gives n = 900 and 4 steps, so 5
    // points.
    const unsigned steps = std::clamp(n / 200, 2u, kMaxRemoteSteps);
    const float g = radianNow_ * 10.f;
    std::vector<posge> points;
    for (unsigned i = 0; i <= steps; ++i) {
        posge p = start + (end - start) * (float(i) / float(steps));
        p.Y -= g * float(i) * float(i);
        points.push_back(p);
    }
    return points;
}

bool ThrownWeapon::attack(int value, posge start, posge end, posge rotation)
{
    // Cleared first because buildPath writes it only when a creature is hit; otherwise this arrow
    // would carry the previous shot's creature.
    hitCreature_ = 0;
    soundPending_ = true;
    value_ = value;
    if (isZero(start))
        start = scene_->cameraPosition();
    const posge camRotation = scene_->cameraRotation();
    const posge working = isZero(rotation) ? camRotation : rotation;

    // The aim is taken from the unshifted start. Only then does the arrow's start move 30 units at
    // 45 degrees to the view and 10 down: at yaw 0, X and Z each gain 21.2.
    const posge aim = computeAimPoint(start);
    const double w = (working.Y + 45) * 3.1415927 / 180;
    start.X += float(30 * std::sin(w));
    start.Y -= 10;
    start.Z += float(30 * std::cos(w));

    posge dir = aim - start;
    dir.normalize(); // a zero vector stays zero
    // The aim gives only the direction: the path runs the bow's full range, past a nearer aim
    // point if nothing stops it.
    const posge target = start + dir * float(current_ ? current_->range : 0);
    const posge first = arrowRotation(target - start);
    const unsigned n = unsigned((target - start).getLength() / 5);

    const AmmoInfo* ammo = nullptr;
    if (current_) {
        auto it = current_->ammo.find(current_->selectedAmmo);
        ammo = it == current_->ammo.end() ? nullptr : &it->second;
    }
    irr::scene::ISceneNode* node = makeArrowNode(ammo, first);
    // Set before buildPath, which replaces it after a flight without a target but leaves it alone
    // on a counted hit.
    landing_ = aim;
    radianNow_ = current_ ? current_->radian : 0.f;
    std::vector<posge> points = buildPath(start, target, n);
    fly(node, std::move(points), hitCreature_);

    // lastShot reads these four fields. start is the shifted one by now, and landing_ is final
    // only after buildPath.
    shotStart_ = start;
    shotEnd_ = landing_;
    shotRotation_ = camRotation;
    flightLength_ = int(unsigned((landing_ - start).getLength() / 5));
    return trajectoryHit_;
}

// ---- arrows in the air

void ThrownWeapon::showShot(int ammoType, posge start, posge end, posge rotation)
{
    ThrownWeaponConfig* chosen = nullptr;
    // Bows are tried in rising id, so the lowest one that knows the arrow type lends its mesh,
    // range and drop.
    for (auto& [id, c] : configs_)
        if (c->ammo.count(ammoType)) {
            chosen = c.get();
            break;
        }
    // An arrow no bow of ours knows has nothing to be drawn with.
    if (!chosen)
        return;
    // The server's points are checked before any arithmetic: a shot off the
    // world is dropped, and one longer than the bow shoots ends at its range.
    if (!worldbounds::unitsInWorld(start.X, start.Y, start.Z) || !worldbounds::unitsInWorld(end.X, end.Y, end.Z))
        return;
    if (chosen->range > 0) {
        const posge d = end - start;
        const double length = d.getLength();
        // With range 3000 the limit is 3500: a shot of 7000 units is scaled by 0.5 and keeps its
        // direction.
        const double limit = double(chosen->range) + kLandingSlack;
        if (length > limit)
            end = start + d * float(limit / length);
    }
    current_ = chosen;
    // buildRemotePath takes its drop from radianNow_, so this comes before that call.
    radianNow_ = chosen->radian;
    irr::scene::ISceneNode* node = makeArrowNode(&chosen->ammo[ammoType], rotation);
    fly(node, buildRemotePath(start, end), 0);
}

irr::scene::ISceneNode* ThrownWeapon::makeArrowNode(const AmmoInfo* ammo, const posge& rotation)
{
    scene::ISceneManager* smgr = scene_->sceneManager();
    if (!smgr)
        return nullptr;
    scene::ISceneNode* node = nullptr;
    scene::IAnimatedMesh* mesh =
        ammo && !ammo->meshPath.empty() ? smgr->getMesh(rootPath(ammo->meshPath).c_str()) : nullptr;
    if (mesh) {
        // The scene holds the new node and the caller gets no reference of its own, so nobody here
        // may drop it.
        node = smgr->addAnimatedMeshSceneNode(mesh, nullptr, -1);
        if (node && !ammo->texturePath.empty())
            node->setMaterialTexture(0, smgr->getVideoDriver()->getTexture(rootPath(ammo->texturePath).c_str()));
    } else {
        // Without its model the arrow still flies, unseen, so that its landing is kept.
        node = smgr->addEmptySceneNode(nullptr, -1);
    }
    if (!node)
        return nullptr;
    node->setVisible(false);
    node->setMaterialFlag(video::EMF_LIGHTING, false);
    node->setScale(posge(10, 10, 10));
    node->setRotation(rotation);
    node->setVisible(true);
    return node;
}

void ThrownWeapon::addTrail(scene::ISceneNode* arrow)
{
    scene::ISceneManager* smgr = scene_->sceneManager();
    if (!smgr || !arrow)
        return;
    // The trail is a child of the arrow. With at most 100 particles a second living up to 1.1
    // seconds, one arrow carries about 110 at once.
    scene::IParticleSystemSceneNode* ps = smgr->addParticleSystemSceneNode(false, arrow, -1);
    scene::IParticleEmitter* em = ps->createBoxEmitter(
        core::aabbox3df(-2, 0, -2, 2, 1, 2), posge(0, 0.03f, 0), 80, 100, video::SColor(0, 255, 255, 255),
        video::SColor(0, 255, 255, 255), 400, 1100, 0, core::dimension2df(30, 40), core::dimension2df(30, 40));
    ps->setEmitter(em);
    // The create call hands over one reference and setEmitter takes its own, so ours is dropped;
    // the same goes for the affector below.
    em->drop();
    scene::IParticleAffector* fade = ps->createFadeOutParticleAffector(video::SColor(0, 0, 0, 0), 1000);
    ps->addAffector(fade);
    fade->drop();
    ps->setPosition(arrow->getPosition() + posge(0, 0, -5));
    ps->setMaterialFlag(video::EMF_LIGHTING, false);
    // Without depth writes the blended particles do not hide one another.
    ps->setMaterialFlag(video::EMF_ZWRITE_ENABLE, false);
    ps->setMaterialTexture(
        0, smgr->getVideoDriver()->getTexture(
               (platform::resourceRoot() + std::string("media/icon/particle/particlered.png")).c_str()));
    ps->setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
    ps->setName("particle");
}

void ThrownWeapon::fly(scene::ISceneNode* node, std::vector<posge> points, long long creature)
{
    addTrail(node);
    // new gives one reference. With a node it passes to that node; without one it stays with the
    // entry in flying_ until checkArrows or the destructor drops it.
    auto* animator = new ParabolicAnimator(scene_->nowMs(), std::move(points), kSpeed);
    if (node) {
        node->addAnimator(animator);
        animator->drop(); // the node holds it
    }
    flying_.push_back({node, animator, creature});
}

void ThrownWeapon::checkArrows()
{
    for (auto it = flying_.begin(); it != flying_.end();) {
        // No scene node drives this animator, so it is advanced by hand on each check; otherwise
        // it would never finish and the entry would stay.
        if (!it->node)
            it->animator->animateNode(nullptr, scene_->nowMs());
        if (!it->animator->hasFinished()) {
            ++it;
            continue;
        }
        if (it->node) {
            // A hidden node runs no animators, so a delete animator on it
            // would never fire: the landed arrow and its trail leave the
            // scene at the next draw instead.
            it->node->setVisible(false);
            if (scene::ISceneManager* smgr = scene_->sceneManager())
                smgr->addToDeletionQueue(it->node);
        } else {
            it->animator->drop();
        }
        // The creature may have gone while the arrow flew.
        PickEntry entry;
        // The creature reacts only now that the arrow has landed, although the server was told of
        // the hit at the release.
        if (it->creature && pick::find(it->creature, entry) && entry.target)
            entry.target->playAction(L"被打");
        it = flying_.erase(it);
    }
}
