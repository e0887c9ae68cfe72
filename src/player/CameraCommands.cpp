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
    if (cam)
        cam->refreshCollision();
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

CameraEx::WaitEnd CameraEx::waitForArea(int x, int z, int pauseMs)
{
    // Every frame run here may re-enter any handler, this controller's own
    // included: one may free the controller (checked through `life`) or start
    // a newer wait (checked through the generation), and then this one stops
    // without touching anything. What the caller needs afterwards it keeps in
    // locals.
    const std::weak_ptr<char> life = life_;
    const int generation = ++waitGeneration_;
    const auto over = [&]() -> bool { return life.expired() || waitGeneration_ != generation; };
    const auto ending = [&]() { return life.expired() ? WaitEnd::Gone : WaitEnd::Superseded; };
    EngineBlock* block = block_;
    I_gEngine* engine = engine_;

    for (int pass = 0; pass < kMaxWaitPasses; ++pass) {
        const bool running = engine ? engine->drawFrame() : true;
        if (over())
            return ending();
        if (engine)
            engine->postUserEvent(userevent::FrameDrawn, 0);
        if (over())
            return ending();
        if (pauseBetweenPasses)
            pauseBetweenPasses(pauseMs);
        if (block && block->runTasks)
            block->runTasks();
        if (over())
            return ending();
        if (!running)
            return WaitEnd::GaveUp; // the window has closed: nothing more will load
        if (!map_)
            return WaitEnd::GaveUp;
        const bool ready = map_->isAreaReady(x, z);
        if (over())
            return ending();
        if (ready)
            return WaitEnd::Ready;
    }
    return WaitEnd::GaveUp;
}

void CameraEx::LeapNewMap(pos_t<int> target)
{
    if (leapInProgress_)
        return; // the first target wins while the old map is being cleared
    leapInProgress_ = true;
    leapTarget_ = target;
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
    setMoveMode(restoreMode_);
    const pos_t<int> target = leapTarget_;
    const WaitEnd end = waitForArea(target.x, target.z, 1);
    if (end == WaitEnd::Gone || end == WaitEnd::Superseded)
        return;

    const int layer = groundLayer(target.x / 100, target.z / 100);
    if (layer >= 0) {
        Vec p = eye();
        p.y = static_cast<float>(layer * 100 + 600);
        setEye(p);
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
    const float cx = x * 100.f + 50.f, cz = z * 100.f + 50.f;
    setEye({cx, y * 100.f, cz});

    // The map layer's completion call for this load is ours to ignore.
    skipNextLeapDone_ = true;
    if (map_)
        map_->leapToPos(x * 100, z * 100);
    if (startUI_)
        startUI_->showWelcome(true);
    const WaitEnd end = waitForArea(x * 100, z * 100, 10);
    if (end == WaitEnd::Gone || end == WaitEnd::Superseded)
        return;

    const int layer = groundLayer(x, z);
    if (layer >= 0)
        setEye({cx, layer * 100.f + 600.f, cz});
    if (startUI_)
        startUI_->showWelcome(false);
    I_Camera* cam = camera();
    if (cam)
        cam->clearMoveDir();
    setMoveMode(restoreMode_);
    if (cam)
        cam->refreshCollision();
}
