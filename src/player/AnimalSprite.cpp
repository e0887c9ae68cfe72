/*
 * Drives a creature as a pair of models that move, animate and are lit together while one of them
 * is shown. init loads them and fills the table of reactions; move and update then choose actions
 * through playAction, which sets the frame range, runs the action's reaction if there is one and
 * lets it decide about looping. update also steers the head through jointHeadRot, where idle_ says
 * whether it may look about and headBusy_ keeps a new turn from starting over a running one.
 * Delayed work that touches the creature goes through guarded, so it does nothing after
 * destruction.
 */
#include "player/AnimalSprite.h"

#include "base/WorldBounds.h"
#include "engine/spirit/I_Spirit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

struct TypeRow {
    const wchar_t* name;
    int headHeight;
    int idleCall;
    int hurtCry;
    int attackSound;
    float neutral[3];
};

const TypeRow kTypes[] = {
    {L"黄鸡", 50, 6, 12, 1, {0, -90, 0}}, {L"狼", 100, 5, 11, 17, {0, 20, 0}},
    {L"猪", 80, 8, 14, 1, {0, 20, 0}},    {L"羊", 100, 7, 13, 1, {0, 20, 0}},
    {L"牛", 100, 9, 15, 1, {0, 20, 0}},   {L"野人", 120, 10, 16, 18, {90, 0, 90}},
};
const TypeRow kOther = {L"动物", 0, 1, 1, 1, {0, 20, 0}};

const TypeRow& row(int type) { return type >= 1 && type <= 6 ? kTypes[type - 1] : kOther; }

constexpr int LightingFlag = 8;      // the engine's lighting material flag
constexpr int DetailMapMaterial = 9; // the hit tint: a second texture over the first
constexpr int AlphaRefMaterial = 14; // the creatures' own material
constexpr int HeadRange = 600;

// The move length: the bit-level inverse square root guess, three Newton
// steps and one division. The steps run in double: in float the length of a
// whole number of units comes out just below it and truncates one short.
float fastLength(float dx, float dy, float dz)
{
    const float x = dx * dx + dy * dy + dz * dz;
    std::uint32_t bits;
    float guess = x;
    std::memcpy(&bits, &guess, sizeof bits);
    bits = 0x5F3759DFu - (bits >> 1);
    std::memcpy(&guess, &bits, sizeof guess);
    // For 3, 4, 0 the sum is 25 and y settles just under 0.2, so 1 / y errs upward and rounds to
    // 5, which move can floor without losing a unit. A zero sum does not divide by zero: the steps
    // only enlarge the guess, and the tiny result floors to 0.
    double y = guess;
    for (int i = 0; i < 3; ++i)
        y = y * (1.5 - 0.5 * double(x) * y * y);
    return float(1.0 / y);
}

float clampf(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }

// Folds an angle beyond a right angle back to the front: 120 becomes 60 and -120 becomes -60.
float mirror(float d)
{
    if (d > 90)
        return 180 - d;
    if (d < -90)
        return -(d + 180);
    return d;
}

} // namespace

AnimalSprite::AnimalSprite(FigureEnv env) : env_(std::move(env)) {}

AnimalSprite::~AnimalSprite()
{
    life_.reset(); // pending delayed calls and turn ends find nothing
    if (pickHandle_)
        pick::release(pickHandle_);
    // The models leave the scene with the creature (their handles end too).
    for (I_Spirit* model : {full_, reduced_})
        if (model)
            model->remove();
}

// Moves and animation go to both models, so that setHighModel can swap them without a jump in
// place or pose. A model that could not be made is null and is skipped.
template <class F>
void AnimalSprite::both(F f)
{
    for (I_Spirit* model : {full_, reduced_})
        if (model)
            f(model);
}

template <class F>
std::function<void()> AnimalSprite::guarded(F f)
{
    std::weak_ptr<int> life = life_;
    return [life, f] {
        if (!life.expired())
            f();
    };
}

std::wstring AnimalSprite::getTypeName(int type) { return row(type).name; }

int AnimalSprite::forEachType(const std::function<void(int, const wchar_t*)>& fn)
{
    if (fn)
        for (int t = 1; t <= 6; ++t)
            fn(t, kTypes[t - 1].name);
    return 6;
}

std::wstring AnimalSprite::getActionName(SpriteMoveRequest& r)
{
    static const wchar_t* const names[] = {L"站住", L"走", L"跑", L"飞", L"游", L"死亡"};
    if (r.state < 0 || r.state > 5)
        r.state = 5;
    return names[r.state];
}

bool AnimalSprite::init(int id, int type, pos_t<int> pos)
{
    type_ = type;
    id_ = id;
    load(getTypeName(type));
    setPos(pos);
    // A reaction returns whether its action loops, which overrides loopingActions_. This one
    // clears alive_, so later calls of playAction and update return at once, while the present
    // playAction still finishes and lets the death frames play once.
    reactions_[L"死亡"] = [this] {
        both([](I_Spirit* m) {
            m->setTransitionTime(0);
            m->setNodeName(L"死亡精灵"); // no longer a hit target
        });
        alive_ = false;
        return false;
    };
    reactions_[L"被打"] = [this] {
        const std::wstring tint = env_.root + L"media/icon/true_life/3.png";
        both([&](I_Spirit* m) {
            m->setTextureLayer(1, tint.c_str());
            m->setMaterialType(DetailMapMaterial);
            if (env_.delayCall)
                env_.delayCall(guarded([m] {
                                   m->setTextureLayer(1, nullptr);
                                   m->setMaterialType(AlphaRefMaterial);
                               }),
                               800);
        });
        if (env_.playHit)
            env_.playHit();
        const int cry = row(type_).hurtCry;
        if (env_.delayCall && env_.playSound) {
            auto play = env_.playSound;
            env_.delayCall(guarded([play, cry] { play(cry); }), 400);
        }
        both([](I_Spirit* m) { m->addAnimation(500); });
        return false;
    };
    reactions_[L"攻击"] = [this] {
        if (current_ && cameraPos) {
            const posge from = current_->getPosition();
            const posge cam = cameraPos();
            both([&](I_Spirit* m) {
                // A callback of its own, so the turn is not followed by a move.
                std::function<void()> done = [] {};
                m->turnTo(500, done, from.X, from.Y, from.Z, cam.X, cam.Y, cam.Z);
            });
        }
        if (env_.playSound)
            env_.playSound(row(type_).attackSound);
        return false;
    };
    loopingActions_ = {L"走", L"跑", L"站"};
    alive_ = OnInit ? OnInit(this) : false;
    return alive_;
}

I_Spirit* AnimalSprite::makeModel(const std::wstring& mesh, const std::wstring& texture,
                                  const std::wstring& nodeName)
{
    I_Spirit* m = env_.createSpirit ? env_.createSpirit() : nullptr;
    if (!m)
        return nullptr;
    m->load(mesh.c_str());
    m->setTextureLayer(0, texture.c_str());
    m->setMaterialFlag(LightingFlag, false);
    if (env_.rootNode)
        m->setParent(env_.rootNode());
    m->setAnimationSpeed(12);
    m->setFrameLoop(12, 17);
    m->setLoopMode(false);
    m->setCurrentFrame(0);
    m->setScale(1, 1, 1);
    m->setBrightness(1.0f);
    m->setNodeName(nodeName.c_str());
    m->createTriangleSelector();
    m->setVisible(false);
    return m;
}

void AnimalSprite::load(const std::wstring& name)
{
    const std::wstring folder = env_.root + L"media/obj/" + name + L"/";
    // One handle serves both models through their common node name, so a hit on either leads to
    // this creature; a repeated load keeps the handle.
    if (!pickHandle_)
        pickHandle_ = pick::add(pick::KindCreature, this);
    const std::wstring nodeName = pick::CreaturePrefix + std::to_wstring(pickHandle_);
    const std::wstring texture = folder + name + L".png";
    full_ = makeModel(folder + name + L".X", texture, nodeName);
    reduced_ = makeModel(folder + name + L"2.X", texture, nodeName);
    current_ = reduced_;
}

void AnimalSprite::setPos(pos_t<int> p)
{
    const float up = desc ? float(desc->offsetUp) : 0.f;
    both([&](I_Spirit* m) { m->setPosition(float(p.x), float(p.y) + up, float(p.z)); });
}

pos_t<int> AnimalSprite::getPos()
{
    if (!current_)
        return {};
    const posge p = current_->getPosition();
    // The casts cut toward zero, and y still contains the description's offset: placed at 100 with
    // offsetUp 20, it reads 120.
    return {int(p.X), int(p.Y), int(p.Z)};
}

void AnimalSprite::move(SpriteMoveRequest& r)
{
    // Both ends inside the world before any arithmetic on them.
    if (r.speed <= 0 || !worldbounds::unitsInWorld(r.start[0], r.start[1], r.start[2]) ||
        !worldbounds::unitsInWorld(r.target[0], r.target[1], r.target[2]))
        return;
    // Taken from the request's own two ends, before start is replaced and the offset added, so
    // neither can turn a level move into a jump.
    const int dy = int(r.target[1] - r.start[1]);
    // The walk begins where the shown model stands, so a differing start does not make it snap.
    // This changes the caller's request, as does the offset added to its target below; passing the
    // same request twice would add that offset twice.
    if (current_) {
        const posge p = current_->getPosition();
        r.start[0] = p.X;
        r.start[1] = p.Y;
        r.start[2] = p.Z;
    }
    const bool jump = std::abs(dy) >= 51;
    playAction(jump ? std::wstring(L"跳") : getActionName(r));
    r.target[1] += desc ? float(desc->offsetUp) : 0.f;
    // Across the whole world at the slowest speed the time passes an int: capped.
    const double d = fastLength(r.target[0] - r.start[0], r.target[1] - r.start[1], r.target[2] - r.start[2]);
    // The integer division gives whole milliseconds per unit: 1000 units at speed 300 take 1000 *
    // 3 = 3000 ms, or 300 ms as a jump. Above speed 1000 it gives 0, and the move takes no time.
    const double walk = std::min(std::floor(d) * (1000 / r.speed) / (jump ? 10 : 1), double(std::numeric_limits<int>::max()));
    const int ms = walk >= 0 ? int(walk) : 0;
    const posge from(r.start[0], r.start[1], r.start[2]), to(r.target[0], r.target[1], r.target[2]);
    both([&](I_Spirit* m) { m->walkTo(ms, from, to); });
}

void AnimalSprite::playAction(const std::wstring& name)
{
    bool looping = loopingActions_.count(name) > 0;
    if (!alive_)
        return;
    // update asks for the standing action on each idle frame; without this return its loop would
    // be set up anew every time. Actions that play once, such as a hit, may restart.
    if (looping && !name.empty() && name == action_)
        return;
    if (!desc)
        return;
    // An action without frames in the description stops here, before its reaction: with no range
    // for death, alive_ stays set.
    auto range = desc->anims.find(name);
    if (range == desc->anims.end())
        return;
    both([&](I_Spirit* m) {
        m->setFrameLoop(range->second.start, range->second.end);
        m->setAnimationSpeed(range->second.fps);
    });
    auto reaction = reactions_.find(name);
    if (reaction != reactions_.end())
        looping = reaction->second();
    both([&](I_Spirit* m) { m->setLoopMode(looping); });
    action_ = name;
}

void AnimalSprite::update()
{
    if (!current_ || !alive_)
        return;
    idle_ = current_->isMoveFinished();
    if (idle_)
        playAction(std::wstring(L"站"));
    jointHeadRot();
    both([](I_Spirit* m) { m->animateJoints(true); });
}

bool AnimalSprite::playIdleSound()
{
    // Two of the twenty remainders call, one roll in ten if the rolls are even; with no idleRoll r
    // is 0 and the creature stays silent. True means a call was due, even when there is no
    // playSound.
    const int r = env_.idleRoll ? env_.idleRoll() : 0;
    if (r % 20 == 10 || r % 20 == 17) {
        if (env_.playSound)
            env_.playSound(row(type_).idleCall);
        return true;
    }
    return false;
}

void AnimalSprite::setLight(int level)
{
    // Level 0 gives 0.3 and level 45 gives 0.45 / 1.8 + 0.3 = 0.55; from 90 up it is a fixed 1.2,
    // a step up from about 0.79 at 89.
    const float b = level >= 90 ? 1.2f : float(level) / 100.f / 1.8f + 0.3f;
    both([&](I_Spirit* m) {
        m->setMaterialFlag(LightingFlag, false);
        m->setBrightness(b);
    });
}

void AnimalSprite::setHighModel(bool full)
{
    I_Spirit* wanted = full ? full_ : reduced_;
    if (wanted == current_)
        return;
    if (current_)
        current_->setVisible(false);
    current_ = wanted;
    if (current_)
        current_->setVisible(true);
}

void AnimalSprite::resetHead()
{
    const float* neutral = row(type_).neutral;
    // The exact comparison works because headRot_ receives a plain copy of these numbers below. It
    // holds the angles last aimed at, not those the joint has in the middle of a turn.
    if (headRot_[0] != neutral[0] || headRot_[1] != neutral[1] || headRot_[2] != neutral[2]) {
        both([&](I_Spirit* m) {
            std::function<void()> done = guarded([this, m] {
                headBusy_ = false;
                m->setTransitionTime(0);
            });
            m->turnJointTo(200, done, headRot_[0], headRot_[1], headRot_[2], neutral[0], neutral[1], neutral[2]);
            m->setTransitionTime(10);
        });
        std::copy(neutral, neutral + 3, headRot_);
    } else {
        headBusy_ = false;
        both([](I_Spirit* m) { m->setTransitionTime(0); });
    }
}

void AnimalSprite::jointHeadRot()
{
    if (!current_)
        return;
    if (!idle_) {
        headBusy_ = false;
        resetHead();
        return;
    }
    if (headBusy_)
        return;
    headBusy_ = true;
    if (!cameraPos) {
        headBusy_ = false;
        both([](I_Spirit* m) { m->setTransitionTime(0); });
        return;
    }
    const posge cam = cameraPos();
    const posge pos = current_->getPosition();
    const double dx = double(cam.X) - pos.X, dy = double(cam.Y) - pos.Y, dz = double(cam.Z) - pos.Z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > HeadRange) {
        resetHead();
        return;
    }
    float angles[2] = {0, 0};
    current_->calcRotation(angles, pos.X, pos.Y + float(row(type_).headHeight), pos.Z, cam.X, cam.Y, cam.Z);
    float pitch = angles[0];
    const float yaw = angles[1];
    float bodyYaw = current_->getRotation().Y;
    if (bodyYaw > 180)
        bodyYaw -= 360;
    // Both angles wrap: yaw 170 against a body at 200, folded to -160, gives 330 and then -30, the
    // short way round.
    float d = yaw - bodyYaw;
    if (d > 180)
        d -= 360;
    else if (d < -180)
        d += 360;
    if (d > 100 || d < -100) {
        resetHead(); // the camera is behind it
        return;
    }
    const float yawC = clampf(mirror(d), -45, 45);
    if (pitch < -180)
        pitch += 360;
    // The result stays within -25 to 80. A level look gives 20, and for type 1 that becomes 20 -
    // 110 = -90 below, the same middle angles as in the neutral poses of types 1 to 5.
    const float p = clampf(mirror(pitch), -45, 60) + 20;

    // The order of the head's angles depends on the type: the sideways turn comes third, but for
    // type 6 it comes second, negated and held to 30 degrees.
    float next[3];
    if (type_ == 1) {
        next[0] = 0, next[1] = p - 110, next[2] = yawC;
    } else if (type_ == 6) {
        next[0] = 90, next[1] = -clampf(yawC, -30, 30), next[2] = p + 90;
    } else {
        next[0] = 0, next[1] = p, next[2] = yawC;
    }
    both([&](I_Spirit* m) {
        std::function<void()> done = guarded([this] {
            headBusy_ = false;
            // The head turn took time, so the state is checked afresh. With no random source r is
            // 1 and the body does not follow.
            if (!current_ || !cameraPos || !idle_)
                return;
            const int r = env_.random ? env_.random() : 1;
            if (r % 3 != 0)
                return;
            // One time in three the whole body follows the head.
            const posge from = current_->getPosition();
            const posge cam = cameraPos();
            both([&](I_Spirit* model) {
                std::function<void()> none = [] {};
                model->turnTo(1000, none, from.X, from.Y, from.Z, cam.X, cam.Y, cam.Z);
            });
        });
        m->turnJointTo(300, done, headRot_[0], headRot_[1], headRot_[2], next[0], next[1], next[2]);
        m->setTransitionTime(10);
    });
    // Stored only after both models were given the old angles to start from.
    std::copy(next, next + 3, headRot_);
}
