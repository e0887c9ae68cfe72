// The camera controller's text commands and its moves to another map or place.
#include "player/CameraEx.h"

#include "core/EngineBlock.h"
#include "core/data/I_DataCenter.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "engine/UserEvents.h"
#include "engine/camera/I_Camera.h"
#include "engine/input/I_KeyState.h"
#include "net/I_NetClient.h"
#include "net/I_StartUI.h"
#include "net/NetSubInterfaces.h"
#include "base/oCube.h"
#include "contracts/I_UI.h"
#include "world/I_MapLayer.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

constexpr int kCopyMapRecordSize = 80;
constexpr int kTopLayer = 159;
constexpr int kLowestLayer = 3;
constexpr int kMoveTestLegSteps = 1000;

// A decimal integer with an optional sign, nothing else.
bool parseInt(const std::wstring& s, long long& out)
{
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == L'-' || s[i] == L'+'))
        negative = s[i++] == L'-';
    if (i == s.size() || s.size() - i > 12)
        return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < L'0' || s[i] > L'9')
            return false;
        v = v * 10 + (s[i] - L'0');
    }
    out = negative ? -v : v;
    return true;
}

} // namespace

bool parseGotoText(const wchar_t* text, int& x, int& y, int& z)
{
    if (!text)
        return false;
    std::wstring s;
    for (const wchar_t* c = text; *c; ++c)
        if (*c != L' ')
            s += *c;
    const size_t first = s.find(L'|');
    if (first == std::wstring::npos)
        return false;
    const std::wstring rest = s.substr(first + 1);
    const size_t second = rest.find(L'|');
    if (second == std::wstring::npos)
        return false;
    long long v[3];
    if (!parseInt(s.substr(0, first), v[0]) || !parseInt(rest.substr(0, second), v[1]) ||
        !parseInt(rest.substr(second + 1), v[2]))
        return false;
    // The world position (cube * 100 + 50) must fit an int.
    constexpr long long kLimit = (INT_MAX - 50) / 100;
    for (long long c : v)
        if (c > kLimit || c < -kLimit)
            return false;
    x = static_cast<int>(v[0]);
    y = static_cast<int>(v[1]);
    z = static_cast<int>(v[2]);
    return true;
}

void CameraEx::RegisterKeyCommand(bool developer)
{
    if (!keys_)
        return;
    std::weak_ptr<char> life = life_;
    const auto reg = [&](const wchar_t* name, std::function<void(const wchar_t*)> fn) {
        keys_->regKeyCmd(name, [life, fn](const wchar_t* text) {
            if (!life.expired())
                fn(text ? text : L"");
        });
    };
    const auto nothing = [](const wchar_t*) {};

    // Chat passes command texts here, so what only a developer may do is not
    // registered at all for players.
    if (developer)
        reg(L"穿墙", [this](const wchar_t*) { cmdNoClip(); });
    reg(L"tip", [this](const wchar_t*) { tip(L"tip", 3000); });
    if (developer)
        reg(L"imovetest", [this](const wchar_t*) { cmdMoveTest(); });
    reg(L"加光源", nothing);
    reg(L"加方块", nothing);
    reg(L"重生", [this](const wchar_t*) {
        if (net_)
            net_->sendCmd(L"重生", nullptr);
    });
    reg(L"feixing", nothing);
    // The options' return to the start point and a revive elsewhere move the
    // player through goto.
    reg(L"goto", [this](const wchar_t* text) { cmdGoto(text); });
    reg(L"newcopy", [this](const wchar_t*) { cmdCopyMap(26, false); });
    reg(L"gotocopy", [this](const wchar_t*) { cmdCopyMap(27, true); });
    reg(L"backmainmap", [this](const wchar_t*) { cmdCopyMap(27, true); });
}

void CameraEx::cmdNoClip()
{
    if (I_Camera* cam = camera())
        cam->disableCollision();
    bodyOff_ = true;
    holding_ = false; // the body is off for good, until goto or the movement test puts it back
}

void CameraEx::cmdCopyMap(int message, bool leaving)
{
    // The copy-map request leaves every byte zero; with message 27 an all-zero
    // record means back to the main map.
    const unsigned char record[kCopyMapRecordSize] = {};
    if (leaving && block_)
        block_->mapReady = false;
    I_SCENE* scene = net_ ? net_->getScene() : nullptr;
    if (!scene)
        return;
    if (message == 26)
        scene->createCopyMap(record);
    else
        scene->enterCopyMap(record);
}

void CameraEx::cmdMoveTest()
{
    I_Camera* cam = camera();
    if (!moveTesting_) {
        moveTesting_ = true;
        if (cam)
            cam->disableCollision();
        bodyOff_ = true;
        holding_ = false;
        Vec p = eye();
        p.y += 500;
        setEye(p);
        if (!moveTestTimer_ && timers_) {
            moveTestTimer_ = timers_->createTimer();
            moveTestTimer_->setInterval(10);
            moveTestTimer_->setCallback(guarded(&CameraEx::moveTestStep), "");
        }
        if (moveTestTimer_)
            moveTestTimer_->start();
        return;
    }
    newBody(cam);
    bodyOff_ = false;
    moveTesting_ = false;
    if (moveTestTimer_)
        moveTestTimer_->stop();
}

void CameraEx::moveTestStep()
{
    static const int kLegs[4][2] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}};
    Vec p = eye();
    p.x += kLegs[moveTestLeg_][0];
    p.z += kLegs[moveTestLeg_][1];
    setEye(p);
    if (++moveTestSteps_ < kMoveTestLegSteps)
        return;
    moveTestSteps_ = 0;
    moveTestLeg_ = (moveTestLeg_ + 1) % 4;
    if (ui_)
        ui_->changeHunger(50); // a tester walking for minutes must not starve
}

int CameraEx::groundLayer(int cx, int cz)
{
    if (!map_)
        return -1;
    for (int layer = kTopLayer; layer >= kLowestLayer; --layer) {
        const oCube* c = map_->getCube(cx, layer, cz);
        if (c && c->present())
            return layer;
    }
    return -1;
}

void CameraEx::arrivalPass()
{
    if (!arrival_)
        return;
    const int passes = ++arrival_->passes;
    const pos_t<int> area = arrival_->area;
    if (map_ && !map_->isAreaReady(area.x, area.z) && passes < kMaxWaitPasses)
        return;
    arrive();
}

void CameraEx::arrive()
{
    const Arrival a = *arrival_;
    arrival_.reset();
    if (a.viaGoto) {
        const float cx = a.gotoCube.x * 100.f + 50.f, cz = a.gotoCube.z * 100.f + 50.f;
        const int layer = groundLayer(a.gotoCube.x, a.gotoCube.z);
        if (layer >= 0)
            setEye({cx, layer * 100.f + 600.f, cz});
        if (!a.leap && startUI_)
            startUI_->showWelcome(false);
        endGoto();
    }
    // Where the move ended is the place to wait at should its ground go.
    savedPos_ = eye();
    if (a.leap)
        finishLeap(a.viaGoto);
}

void CameraEx::endGoto()
{
    I_Camera* cam = camera();
    if (cam)
        cam->clearMoveDir();
    setMoveMode(restoreMode_);
    newBody(cam);
    bodyOff_ = false;
}

void CameraEx::LeapNewMap(pos_t<int> target)
{
    if (leapInProgress_)
        return; // the first target wins while the old map is being cleared
    leapInProgress_ = true;
    leapTarget_ = target;
    // The leap takes the place of a move still waiting: its body comes back
    // (the leap hangs in flight without gravity), and the map layer's next
    // completion is the leap's own.
    if (arrival_) {
        const bool viaGoto = arrival_->viaGoto;
        arrival_.reset();
        if (viaGoto) {
            newBody(camera());
            bodyOff_ = false;
        }
    }
    skipNextLeapDone_ = false;
    releaseHold();
    if (startUI_)
        startUI_->showWelcome(true);
    if (net_)
        net_->changeProperty(L"isloding", L"0");
    restoreMode_ = MoveWalk;
    setMoveMode(MoveFly); // no gravity while the new map loads

    std::weak_ptr<char> life = life_;
    auto cleared = [this, life, target] {
        if (life.expired())
            return;
        setEye({static_cast<float>(target.x), 15000.f, static_cast<float>(target.z)});
        if (map_)
            map_->leapToPos(target.x, target.z);
        savedPos_ = Vec{};
        leapInProgress_ = false;
    };
    if (map_)
        map_->clearMap(cleared);
    else
        cleared();
    if (life.expired())
        return;
    if (I_Camera* cam = camera())
        cam->clearMoveDir();
}

void CameraEx::onLeapMapDone()
{
    if (skipNextLeapDone_) {
        skipNextLeapDone_ = false; // the completion of goto's own load
        return;
    }
    // The rest waits for the area around the target in the frames to come;
    // a goto still waiting keeps its own target and drop.
    if (arrival_) {
        arrival_->leap = true;
    } else {
        Arrival a;
        a.area = leapTarget_;
        a.leap = true;
        arrival_ = a;
    }
    arrivalPass();
}

void CameraEx::finishLeap(bool dropped)
{
    // The player hangs in flight until the ground is there; only then does
    // the walking mode (and its gravity) come back.
    setMoveMode(restoreMode_);
    if (!dropped) {
        const int layer = groundLayer(leapTarget_.x / 100, leapTarget_.z / 100);
        if (layer >= 0) {
            Vec p = eye();
            p.y = static_cast<float>(layer * 100 + 600);
            setEye(p);
            savedPos_ = p;
        }
    }
    if (startUI_) {
        startUI_->showWelcome(false);
        startUI_->finishStart(false);
    }
    if (ui_)
        ui_->setHudVisible(true);
    if (block_) {
        block_->mapReady = true;
        block_->threadedRender = true; // as at the game start: the arrival is done
    }
    if (net_)
        net_->changeProperty(L"isloding", L"1");

    std::weak_ptr<char> life = life_;
    if (onLeapDone) {
        auto hook = onLeapDone; // the hook may replace itself, or end us
        hook();
        if (life.expired())
            return;
    }
    if (timers_)
        timers_->addDelayCall(
            [this, life] {
                if (!life.expired() && ui_)
                    ui_->onTaskEvent(5, -1, 0, nullptr); // entered a map
            },
            5000);

    if (!data_)
        return;
    const MapInitInfor record = data_->getMapInitInfo();
    int id = 0;
    if (record.mapType == 1 && ui_) {
        std::memcpy(&id, reinterpret_cast<const unsigned char*>(&record) + 4, sizeof id);
        ui_->showHomePraise(id);
    } else if (record.mapType == 3 && ui_) {
        std::memcpy(&id, reinterpret_cast<const unsigned char*>(&record) + 100, sizeof id);
        ui_->showFamilyPraise(id);
    }
}

void CameraEx::cmdGoto(const wchar_t* text)
{
    int x = 0, y = 0, z = 0;
    if (!parseGotoText(text, x, y, z)) {
        if (block_ && block_->log)
            block_->log(L"goto: x|y|z in cubes");
        return;
    }
    restoreMode_ = MoveWalk;
    setMoveMode(MoveFly);
    if (I_Camera* cam = camera())
        cam->disableCollision();
    holding_ = false; // the body is off for the move; its end puts it back
    const float cx = x * 100.f + 50.f, cz = z * 100.f + 50.f;
    setEye({cx, y * 100.f, cz});

    // The map layer's completion call for this load is ours to ignore.
    skipNextLeapDone_ = true;
    if (map_)
        map_->leapToPos(x * 100, z * 100);
    if (startUI_)
        startUI_->showWelcome(true);

    // Nothing waits here: the frames of the game loop end the move once the
    // area is there. A goto that comes while an earlier move waits (the
    // server may revive the player again and again) takes its place; the end
    // of a leap still waiting stays due.
    Arrival a;
    a.area = {x * 100, y * 100, z * 100};
    a.viaGoto = true;
    a.gotoCube = {x, y, z};
    a.leap = arrival_ && arrival_->leap;
    arrival_ = a;
    arrivalPass();
}

void CameraEx::placeAt(pos_t<int> pos)
{
    const Vec at{static_cast<float>(pos.x), static_cast<float>(pos.y), static_cast<float>(pos.z)};
    if (arrival_ && arrival_->viaGoto) {
        // A goto still waiting gives way to the server's later place.
        arrival_->viaGoto = false;
        if (!arrival_->leap) {
            arrival_.reset();
            if (startUI_)
                startUI_->showWelcome(false);
        }
        endGoto();
    }
    if (arrival_)
        arrival_->area = pos; // the end of a leap now waits for the placed area
    setEye(at);
    savedPos_ = at;
    if (arrival_ || !started_)
        return;
    if (block_ && block_->mapReady && map_ && !map_->isChunkShown({pos.x / 100, pos.y / 100, pos.z / 100})) {
        hold();
        return;
    }
    // A placement is no walk: the body starts afresh at the new place instead
    // of being swept there from the last one, where any ground in between
    // would stop it short.
    if (!holding_ && !bodyOff_)
        if (I_Camera* cam = camera()) {
            cam->disableCollision();
            newBody(cam);
        }
}
