// Sign texts: the texts the server sends for the signs of an area, the text
// the player writes for a sign it placed or tapped, and the once-a-second
// pass that shows only the texts the player can read (near enough and, for a
// standing sign, seen from the front).
#include "player/LocPlayer.h"

#include "base/CubeTypes.h"
#include "base/oCube.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "engine/input/I_TxtFrame.h"
#include "engine/input/I_TxtInput.h"
#include "base/WorldBounds.h"
#include "engine/node/I_TextSec.h"
#include "net/I_NetClient.h"
#include "net/NetRecords.h"
#include "net/NetSubInterfaces.h"
#include "world/I_MapLayer.h"

#include <irrlicht.h>

#include <cmath>

namespace {

// Counted in wide characters and applied to the player's own text only; a text from the server is
// shown at full length.
constexpr int kSignMaxChars = 20;
// Engine units, with 100 to a cube, so a text can be read from up to ten cubes away.
constexpr double kReadableUnits = 1000;
constexpr int kPassMs = 1000;

// The quarter of the compass the camera looks toward, as sign directions count.
int facingSector(float yaw)
{
    if (yaw > 45 && yaw <= 135)
        return 2;
    if (yaw > 135 && yaw <= 225)
        return 1;
    if (yaw > 225 && yaw <= 315)
        return 3;
    return 0;
}

} // namespace

bool LocPlayer::showSignText(pos_t<int> c, const wchar_t* s)
{
    // The server's position is checked before it is scaled to engine units.
    if (!s || !*s || !worldbounds::cubeInWorld(c))
        return false;
    // A cube has at most one text object, so a repeated text changes the words and leaves place
    // and visibility alone.
    if (auto it = signs_.find(c); it != signs_.end()) {
        it->second->setText(s);
        return true;
    }
    I_TextSec* t = engine_ ? engine_->createTextSec(s) : nullptr;
    if (!t)
        return false;
    // Half a cube above the cube's base: cube (2, 3, 4) gives (200, 350, 400).
    t->setPosition(float(c.x * 100), float(c.y * 100 + 50), float(c.z * 100));
    t->setTextColor(255, 0, 0, 0);
    t->setVisible(false); // the next pass places and shows it
    signs_[c] = t;
    return true;
}

// Uses up the position that openSignEditor left in signPos_. False means that no sign was waiting;
// an empty or null text still returns true and ends the wait, but changes and sends nothing.
bool LocPlayer::setSignText(const wchar_t* s)
{
    if (signPos_.x < 0 || signPos_.y < 0 || signPos_.z < 0)
        return false;
    const std::wstring text = std::wstring(s ? s : L"").substr(0, kSignMaxChars);
    if (!text.empty()) {
        // The result is ignored on purpose of order only: the text goes to the server even if it
        // could not be shown here.
        showSignText(signPos_, text.c_str());
        auto* net = Plug::find(svc::NetClient);
        if (net && net->getScene())
            net->getScene()->sendBillBoardContent(signPos_, text.c_str());
    }
    // A negative coordinate marks "no sign waiting", so a second text for the same sign is turned
    // away at the top.
    signPos_ = {-1, -1, -1};
    return true;
}

void LocPlayer::onSignText(const BillBoardContent* b)
{
    if (!b || b->length <= 0)
        return;
    // The length counts bytes of GBK, not characters, so the text is cut out by length before it
    // is converted.
    const std::wstring text = gbkToWide(std::string(b->text(), std::size_t(b->length)));
    showSignText(b->cube, text.c_str());
}

void LocPlayer::initBillBoardTimer()
{
    signTimer_ = makeTimer(kPassMs, guarded([this] { signPass(); }));
    if (signTimer_)
        signTimer_->start();
    signPos_ = {-1, -1, -1};
}

void LocPlayer::signPass()
{
    if (signs_.empty())
        return;
    if (!signCamera_ && engine_)
        signCamera_ = engine_->getCamera();
    if (!signCamera_)
        return;
    const irr::core::vector3df e = signCamera_->getPosition();
    const int facing = facingSector(signCamera_->getRotation().Y);
    for (auto& [c, t] : signs_) {
        // A text whose cube is no longer a sign, or cannot be looked up, is hidden but kept, and
        // can show again in a later pass.
        const oCube* q = mapLayer_ ? mapLayer_->getCube(c.x, c.y, c.z) : nullptr;
        if (!q || q->type() != cubetype::Sign) {
            t->setVisible(false);
            continue;
        }
        // Measured from the cube's corner, not its centre. A sign 6 cubes away in x and 8 in z is
        // at exactly 1000 and still shows.
        const double dx = e.X - c.x * 100.0, dy = e.Y - c.y * 100.0, dz = e.Z - c.z * 100.0;
        const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
        const bool wall = q->subId() == 1;
        const int direction = q->direction();
        // A wall sign skips the facing test; a standing sign of direction 2 needs a camera yaw
        // above 45 and up to 135.
        const bool shown = dist <= kReadableUnits && (wall || direction == facing);
        // Placed only when it turns from hidden to shown; a text already in view is not moved.
        if (shown && !t->isVisible()) {
            // In front of the sign's face, by the way it was set.
            float ox = 0, oz = 0;
            // A standing sign of direction 0 at cube x 2, z 4 puts its text at x 250, z 490; on a
            // wall it would be x 250, z 450.
            switch (direction) {
            case 0:
                ox = 50;
                oz = wall ? 50 : 90;
                break;
            case 1:
                ox = 50;
                oz = wall ? 50 : 10;
                break;
            case 2:
                ox = wall ? 50 : 90;
                oz = 50;
                break;
            case 3:
                ox = wall ? 50 : 10;
                oz = 50;
                break;
            default:
                break;
            }
            t->setPosition(c.x * 100 + ox, c.y * 100 + 50.f, c.z * 100 + oz);
        }
        t->setVisible(shown);
    }
}

void LocPlayer::openSignEditor(pos_t<int> c)
{
    signPos_ = c;
    // The frame is built once and reused. Its callback reads signPos_ when the text is done, so it
    // serves whichever sign was opened last.
    if (!signFrame_) {
        signFrame_ = Plug::createPrivate(mod::TxtFrame);
        if (!signFrame_)
            return;
        signFrame_->onTxtDone = guarded([this](const wchar_t* text) {
            setSignText(text);
            if (signFrame_)
                signFrame_->setVisible(false);
        });
        // Used when there is no device to ask; the frame then starts at (320, 180) and measures
        // 640 by 360.
        irr::core::dimension2du screen(1280, 720);
        if (block_ && block_->device)
            screen = block_->device->getVideoDriver()->getScreenSize();
        RECT_IOS r;
        r.x = int(screen.Width / 4);
        r.y = int(screen.Height / 4);
        r.width = int(screen.Width / 2);
        r.height = int(screen.Height / 2);
        signFrame_->init(r);
        signFrame_->creatTextFrame();
    }
    signFrame_->setVisible(true);
    signFrame_->setFontSize(12);
    signFrame_->setPreText(L"");
}

void LocPlayer::awaitTypedSignText()
{
    auto* input = Plug::find(svc::TxtInput);
    if (!input)
        return;
    input->setOnInput(guarded([this](const wchar_t* text) {
        // With no sign waiting the input was not meant for one, so its flag is left as it is.
        if (!setSignText(text))
            return;
        if (auto* in = Plug::find(svc::TxtInput))
            in->clearInputFlag();
    }));
}
