// The camera controller's text commands.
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
constexpr int kMoveTestLegSteps = 1000;

// A decimal integer with an optional sign, nothing else.
bool parseInt(const std::wstring& s, long long& out)
{
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == L'-' || s[i] == L'+'))
        negative = s[i++] == L'-';
    // At most 12 digits get through, so v cannot overflow a long long. An empty text or a sign
    // alone is refused here too, and out is written only on success.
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

// Drops the spaces and cuts at the first two bars, so "12 | -3 | 40" gives 12, -3 and 40. A third
// bar stays in the last piece, where parseInt refuses it. x, y and z keep their old values unless
// all three numbers pass.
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
    // With a 32-bit int kLimit is 21474835: times 100 plus 50 that is 2147483550, which fits,
    // while one cube more would not.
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
        // The handler turns a null text into an empty one for the command, and does nothing once
        // life_ is gone, so the captured this is not used after that.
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
    takeBodyOff();
}

void CameraEx::cmdCopyMap(int message, bool leaving)
{
    // The copy-map request leaves every byte zero; with message 27 an all-zero
    // record means back to the main map.
    const unsigned char record[kCopyMapRecordSize] = {};
    // Only leaving clears mapReady, and it does so before the request goes out; a request for a
    // new copy leaves the flag alone.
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

// Works as a switch: the first call takes collision and body away, lifts the eye 500 units and
// starts the timer; the next call brings the body back and stops it. The timer is made once, and
// it and the leg counters are kept, so a later test goes on with the leg the last one left.
void CameraEx::cmdMoveTest()
{
    I_Camera* cam = camera();
    if (!moveTesting_) {
        moveTesting_ = true;
        if (cam)
            cam->disableCollision();
        takeBodyOff();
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
    moves_.noClip = false;
    moveTesting_ = false;
    if (moveTestTimer_)
        moveTestTimer_->stop();
}

void CameraEx::moveTestStep()
{
    // A leg is 1000 steps of 10 units, 10000 units or 100 cubes. The four directions add up to
    // zero, so the path closes into a square.
    static const int kLegs[4][2] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}};
    Vec p = eye();
    p.x += kLegs[moveTestLeg_][0];
    p.z += kLegs[moveTestLeg_][1];
    setEye(p);
    // The first 999 steps of a leg end here; the thousandth resets the count and turns to the next
    // leg, with leg 3 going back to 0.
    if (++moveTestSteps_ < kMoveTestLegSteps)
        return;
    moveTestSteps_ = 0;
    moveTestLeg_ = (moveTestLeg_ + 1) % 4;
    if (ui_)
        ui_->changeHunger(50); // a tester walking for minutes must not starve
}

void CameraEx::cmdGoto(const wchar_t* text)
{
    int x = 0, y = 0, z = 0;
    // A text that does not parse moves nobody, and the log is optional. The numbers are cubes, not
    // world units, and go to gotoCube as they are.
    if (!parseGotoText(text, x, y, z)) {
        if (block_ && block_->log)
            block_->log(L"goto: x|y|z in cubes");
        return;
    }
    gotoCube({x, y, z});
}
