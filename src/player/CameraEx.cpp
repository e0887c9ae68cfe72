#include "player/CameraEx.h"

#include "base/CubeTypes.h"
#include "core/EngineBlock.h"
#include "core/config/I_Config.h"
#include "core/data/I_DataCenter.h"
#include "core/plug/Plug.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_EventReceiver.h"
#include "engine/I_gEngine.h"
#include "engine/UserEvents.h"
#include "engine/camera/I_Camera.h"
#include "engine/input/I_KeyState.h"
#include "engine/sound/I_Sound.h"
#include "engine/sound/I_StepSound.h"
#include "net/I_NetClient.h"
#include "net/I_StartUI.h"
#include "base/oCube.h"
#include "contracts/I_UI.h"
#include "world/I_MapLayer.h"

#include <cstring>

PLUG_REGISTER_MODULE(CameraEx, I_CameraEx)

namespace {

// Half the body's width: the single-precision number next above 30.
constexpr float kHalfWidth = 30.000002f;
constexpr float kJumpSpeed = 22.f;

enum Key : int { KeyShift = 16, KeyCtrl = 17, KeySpace = 32, KeyW = 87 };

struct ModeTable {
    float gravity;
    float speed;
    bool resetPosition;
};

// Gravity (y), move speed and whether entering the mode sets the position again.
constexpr ModeTable kModes[5] = {
    {-100.f, 0.4f, false}, // walk
    {0.f, 0.8f, true},     // fly
    {-100.f, 0.6f, true},  // run
    {-0.3f, 0.2f, true},   // swim
    {0.f, 0.4f, true},     // climb
};

int trunc100(float v) { return static_cast<int>(v / 100.f); }

std::int32_t recordInt(const MapInitInfor& record, int offset)
{
    std::int32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&record) + offset, sizeof v);
    return v;
}

} // namespace

CameraEx::CameraEx() = default;

CameraEx::~CameraEx()
{
    onLeapDone = nullptr;
    onToggleFly = nullptr;
    riseTimer_.reset();
    contactTimer_.reset();
    moveTestTimer_.reset();
}

std::function<void()> CameraEx::guarded(void (CameraEx::*fn)())
{
    std::weak_ptr<char> life = life_;
    return [this, life, fn] {
        if (!life.expired())
            (this->*fn)();
    };
}

void CameraEx::start()
{
    PlugContext* ctx = Plug::context();
    block_ = ctx ? ctx->engineBlock : nullptr;
    engine_ = block_ && block_->engine ? block_->engine : Plug::find(svc::gEngine);
    map_ = Plug::find(svc::MapLayer);
    ui_ = Plug::find(svc::UI);
    startUI_ = Plug::find(svc::StartUI);
    net_ = Plug::find(svc::NetClient);
    data_ = Plug::find(svc::DataCenter);
    timers_ = Plug::find(svc::TimerFactory);
    keys_ = Plug::find(svc::KeyState);
    if (!steps_)
        if (auto* sound = Plug::find(svc::Sound))
            sound->initStepSound(&steps_);

    // Hidden, the camera node is not animated: the player neither walks nor
    // falls before the first map load is done.
    camera_ = engine_ ? engine_->createCamera() : nullptr;
    if (camera_)
        camera_->setVisible(false);

    if (block_ && block_->eventReceiver) {
        std::weak_ptr<char> life = life_;
        block_->eventReceiver->regUserEvent(
            [this, life](int id, int value) { return life.expired() ? false : eventUser(id, value); });
    }
    registerKeyCombos();
    // Teleports and walking through walls are for developers only.
    auto* config = Plug::find(svc::Config);
    RegisterKeyCommand(config && config->getConf() && config->getConf()->develop);

    if (timers_ && !riseTimer_) {
        riseTimer_ = timers_->createTimer();
        riseTimer_->setInterval(10);
        riseTimer_->setCallback(guarded(&CameraEx::swimUpStep), "");
    }
    moves_.gotoLoadOwed = false;
}

bool CameraEx::eventUser(int id, int)
{
    if (id == userevent::MapFirstLoadDone)
        startCamera();
    else if (id == userevent::TimeElapsed)
        tick();
    else if (id == userevent::FrameDrawn)
        arrivalPass();
    return true;
}

void CameraEx::startCamera()
{
    I_Camera* cam = camera();
    if (!cam)
        return;
    cam->setTarget(0, 0, 0);
    cam->setFarValue(38000);
    cam->setNearValue(10);
    cam->setVisible(true);
    cam->enableCollision();
    if (holding())
        cam->disableCollision(); // still waiting for the ground: no fall yet
    started_ = true;
    setMoveMode(moveMode_);
}

I_Camera* CameraEx::camera()
{
    I_Camera* current = engine_ ? engine_->getCamera() : nullptr;
    return current ? current : camera_;
}

CameraEx::Vec CameraEx::eye()
{
    I_Camera* cam = camera();
    if (!cam)
        return {};
    const auto p = cam->getPosition();
    return {p.X, p.Y, p.Z};
}

void CameraEx::setEye(const Vec& p)
{
    if (I_Camera* cam = camera())
        cam->setPosition(p.x, p.y, p.z);
}

int CameraEx::cubeType(int x, int y, int z)
{
    const oCube* c = map_ ? map_->getCube(x, y, z) : nullptr;
    return c ? c->type() : 0;
}

bool CameraEx::solid(int x, int y, int z) { return map_ && map_->getCubeCollision(cubeType(x, y, z)) == 1; }

// The body stands when it rests on what it collides with: a cube, or the
// mesh of a shaped cube (a door, a fence post, a sign), at whatever height
// that mesh ends. A unit cube whose collision triangles are not made yet
// holds it up too: its ground cube (as the tick reads it) is solid under its
// middle or an edge of it.
bool CameraEx::standing()
{
    I_Camera* cam = camera();
    if (cam && cam->onGround())
        return true;
    const Vec p = eye();
    const int y = trunc100(p.y - 25) - 2;
    for (float dx : {-30.f, 0.f, 30.f})
        for (float dz : {-30.f, 0.f, 30.f})
            if (solid(trunc100(p.x + dx), y, trunc100(p.z + dz)))
                return true;
    return false;
}

bool CameraEx::dead() { return ui_ && ui_->isDead(); }

CameraEx::MapBox CameraEx::mapBox()
{
    if (!data_)
        return {};
    const MapInitInfor record = data_->getMapInitInfo();
    return {recordInt(record, 8), recordInt(record, 16), recordInt(record, 20), recordInt(record, 28)};
}

void CameraEx::tip(const wchar_t* text, int ms)
{
    if (ui_)
        ui_->showTip(text, ms, nullptr);
}

void CameraEx::setMoveMode(int mode)
{
    moveMode_ = mode;
    if (mode < MoveWalk || mode > MoveClimb)
        return;
    I_Camera* cam = camera();
    if (!cam)
        return;
    const Vec p = eye();
    const ModeTable& m = kModes[mode];
    cam->setPlayerGravity(0, m.gravity, 0);
    if (m.resetPosition)
        setEye(p);
    cam->setMoveSpeed(m.speed);
}

void CameraEx::tick()
{
    if (!started_ || dead())
        return;
    // A move waiting for its area keeps the player where it put it.
    if (arriving())
        return;
    I_Camera* cam = camera();
    if (!cam)
        return;
    if (moveMode_ == MoveFly)
        cam->clearMoveDir();

    Vec p = eye();
    if (savedPos_ == Vec{})
        savedPos_ = p;
    if (pushOutOfCubes())
        p = eye();

    const int cx = trunc100(p.x), cz = trunc100(p.z), f = trunc100(p.y - 25);
    const pos_t<int> ground{cx, f - 2, cz};
    const pos_t<int> feet{cx, f - 1, cz};
    const int groundType = cubeType(ground.x, ground.y, ground.z);
    const bool ready = block_ && block_->mapReady;
    // Until the map is ready nothing is shown, and nothing needs to be waited for.
    const bool shown = !ready || !map_ ||
                       map_->isChunkShown({static_cast<int>(p.x) / 100, static_cast<int>(p.y) / 100,
                                           static_cast<int>(p.z) / 100});
    const MapBox box = mapBox();
    const Vec s = savedPos_;

    if (!tickMoves(s.x != 0 && s.y != 0 && s.z != 0 && !shown))
        return;
    if (box.minX < s.x && s.x < box.maxX && box.minZ < s.z && s.z < box.maxZ && shown) {
        if (p == s)
            return; // standing still
        if (groundType != 0 && steps_)
            steps_->playStep(groundType); // the step sound keeps its own pace
        if (!ready)
            return;
        if (specialCubes(ground, groundType, feet))
            return;
        savedPos_ = p;
        return;
    }

    // Beyond the map's border: back inside along the first bound crossed.
    if (s.x < box.minX)
        savedPos_.x += 110;
    else if (s.x > box.maxX)
        savedPos_.x -= 110;
    else if (s.z < box.minZ)
        savedPos_.z += 110;
    else if (s.z > box.maxZ)
        savedPos_.z -= 110;
    if (ready) {
        setEye(savedPos_);
        tip(L"地图边界无法通行！", 1000);
    }
}

bool CameraEx::pushOutOfCubes()
{
    Vec p = eye();
    const int layer = trunc100(p.y) * 100;
    const int head = (layer + 1) / 100; // the eye's layer
    const int body = (layer - 1) / 100; // and the one below it
    const auto blocked = [&](int x, int z) { return solid(x, head, z) || solid(x, body, z); };

    if (blocked(trunc100(p.x - kHalfWidth), trunc100(p.z)))
        p.x += 3;
    else if (blocked(trunc100(p.x + kHalfWidth), trunc100(p.z)))
        p.x -= 3;
    else if (blocked(trunc100(p.x), trunc100(p.z + kHalfWidth)))
        p.z -= 3;
    else if (blocked(trunc100(p.x), trunc100(p.z - kHalfWidth)))
        p.z += 3;
    else if (solid(trunc100(p.x), trunc100(p.y + 5), trunc100(p.z)))
        p.y -= 3;
    else if (solid(trunc100(p.x), trunc100(p.y - 175), trunc100(p.z)))
        p.y += 3;
    else
        return false;
    setEye(p);
    return true;
}

bool CameraEx::specialCubes(pos_t<int> ground, int groundType, pos_t<int> feet)
{
    if (groundType == cubetype::BreaksUnderFoot) {
        if (map_)
            map_->digCube(ground, true);
        return true;
    }
    if (cubeType(feet.x, feet.y, feet.z) == cubetype::Contact) {
        // Reported at most once per 500 ms while the player stays in it.
        if (!contactReported_) {
            if (net_)
                net_->operateCube(feet);
            contactReported_ = true;
            if (!contactTimer_ && timers_) {
                contactTimer_ = timers_->createTimer();
                contactTimer_->setInterval(500);
                std::weak_ptr<char> life = life_;
                contactTimer_->setCallback(
                    [this, life] {
                        if (life.expired())
                            return;
                        contactReported_ = false;
                        contactTimer_->stop();
                    },
                    "");
            }
            if (contactTimer_)
                contactTimer_->start();
        }
        return true;
    }
    if (groundType == cubetype::CopyEntrance || groundType == cubetype::Trigger30s ||
        groundType == cubetype::Trigger10s) {
        if (triggerArmed_) {
            if (net_)
                net_->operateCube(ground);
            triggerArmed_ = false;
            if (timers_) {
                std::weak_ptr<char> life = life_;
                timers_->addDelayCall(
                    [this, life] {
                        if (!life.expired())
                            triggerArmed_ = true;
                    },
                    groundType == cubetype::Trigger10s ? 10000 : 30000);
            }
        }
        return true;
    }
    return false;
}

void CameraEx::jump()
{
    if ((block_ && block_->textInputActive) || dead())
        return;
    I_Camera* cam = camera();
    if (!cam)
        return;
    Vec p = eye();
    switch (moveMode_) {
    case MoveWalk:
    case MoveRun:
        if (standing())
            cam->jump(kJumpSpeed); // from the ground only: no jump starts in the air
        break;
    case MoveSwim:
        if (cubeType(trunc100(p.x), trunc100(p.y) - 1, trunc100(p.z)) != 0) {
            // Under water: one stroke up; a stroke already running goes on.
            if (!rising_ && riseTimer_) {
                riseTimer_->start();
                riseTarget_ = static_cast<int>(p.y + riseHeight_);
                rising_ = true;
            }
        } else {
            hopOutOfWater(cam, trunc100(p.x), trunc100(p.y), trunc100(p.z));
            p.y += 10;
        }
        setEye(p);
        break;
    default:
        break;
    }
}

// A hop at the surface (the cube below the eye's is empty) is a jump out of
// the water. Unless the eye's own cube is water the body is out, and it
// walks from the hop on: under the water's faint pull the jump would keep its
// whole speed until the next look at the water (up to a tick later, many
// frames at a fast pace) and throw the swimmer several cubes up, not a jump's
// height. That look lets it swim again once it falls back in.
void CameraEx::hopOutOfWater(I_Camera* cam, int x, int y, int z)
{
    if (cubeType(x, y, z) != cubetype::Water)
        setMoveMode(MoveWalk);
    cam->jump(kJumpSpeed);
}

void CameraEx::swimUpStep()
{
    Vec p = eye();
    p.y += 20;
    setEye(p);
    if (p.y >= riseTarget_ || moveMode_ != MoveSwim) {
        if (riseTimer_)
            riseTimer_->stop();
        rising_ = false;
    }
}

void CameraEx::flyUp()
{
    if ((block_ && block_->textInputActive) || dead())
        return;
    if (moveMode_ == MoveFly) {
        Vec p = eye();
        p.y += 10;
        setEye(p);
    }
}

void CameraEx::flyDown()
{
    Vec p = eye();
    if (moveMode_ == MoveFly || moveMode_ == MoveSwim)
        p.y -= 10;
    else if (moveMode_ == MoveClimb)
        p.y -= 5;
    else
        return;
    setEye(p);
}

int CameraEx::toggleFly()
{
    if (!onToggleFly)
        return 0;
    auto hook = onToggleFly; // the hook may replace itself
    return hook();
}

void CameraEx::registerKeyCombos()
{
    if (!keys_)
        return;
    std::weak_ptr<char> life = life_;
    keys_->regKeyCombo(guarded(&CameraEx::flyDown), true, KeyShift, true, KeyCtrl, false, 0, false, 0, false, 0);
    keys_->regKeyCombo(
        [this, life] {
            if (life.expired() || (block_ && block_->textInputActive) || dead())
                return;
            if (moveMode_ == MoveWalk || moveMode_ == MoveRun)
                if (I_Camera* cam = camera(); cam && standing())
                    cam->jump(kJumpSpeed); // from the ground only
        },
        true, KeySpace, true, KeyCtrl, false, 0, false, 0, false, 0.5);
    keys_->regKeyCombo(guarded(&CameraEx::riseForKey), true, KeySpace, true, KeyCtrl, false, 0, false, 0, false,
                       0);
    keys_->regKeyCombo(
        [this, life] {
            if (!life.expired() && moveMode_ == MoveWalk)
                setMoveMode(MoveRun);
        },
        true, KeyShift, true, KeyW, true, 0, false, 0, false, 1.0);
}

void CameraEx::riseForKey()
{
    if (dead())
        return;
    I_Camera* cam = camera();
    if (!cam)
        return;
    Vec p = eye();
    const int x = trunc100(p.x), y = trunc100(p.y), z = trunc100(p.z);
    if (moveMode_ == MoveFly) {
        p.y += 10;
    } else if (moveMode_ == MoveSwim) {
        // A swimmer who strokes up sinks no more: the fall it took into the
        // water (a hop out at the surface falls back in) and the sinking
        // since would go on under the rise and pull it back under, where it
        // drowns at the surface it keeps reaching. At the surface the hop is
        // a fresh one each time.
        cam->stopFall();
        if (cubeType(x, y - 1, z) == 0)
            hopOutOfWater(cam, x, y, z);
        p.y += 10;
    } else if (moveMode_ == MoveClimb) {
        p.y += cubeType(x, y, z) == cubetype::Empty && cubeType(x, y - 1, z) == cubetype::Ladder ? 20 : 5;
    } else {
        return;
    }
    setEye(p);
}
