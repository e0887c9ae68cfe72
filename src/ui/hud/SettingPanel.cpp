/*
 * Builds the touch buttons at the screen's edges and turns touches on them into key events or
 * camera moves. start creates every button hidden; owned_ holds them, and the other pointers and
 * lists only refer to them by group. setVisible, setFlyState and the return-button setters work
 * out what is seen from shared flags such as shown_, flying_ and returnWanted_. A touch goes to
 * the bar first and, if not taken there, to jump and fly. The fly buttons start timers that
 * initButtonVisible must have made, and whatever hides those buttons also stops the timers.
 */
#include "ui/hud/SettingPanel.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "engine/input/PostInput.h"
#include "contracts/I_CameraEx.h"
#include "widgets/ORButton.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetSupport.h"

#include <IrrlichtDevice.h>

#include <algorithm>
#include <string>

namespace {

// Gives about 20 camera moves a second while a fly button is held.
constexpr int kFlyRepeatMs = 50;
constexpr int kJumpThrottleMs = 300;

I_CameraEx* camera() { return Plug::find(svc::CameraEx); }

} // namespace

SettingPanel::SettingPanel() = default;

SettingPanel::~SettingPanel()
{
    *alive_ = false;
    flyUpTimer_.reset();
    flyDownTimer_.reset();
    // Without the engine the GUI has already gone with it.
    if (!widgets::engine())
        return;
    for (auto& button : owned_)
        button->remove();
}

// The smallest rectangle around the bar's buttons, hidden ones included; jump and fly lie
// elsewhere and are left out. For a 1280x720 layout it is (528, 10) to (1270, 166). Without
// buttons it is all zeros.
Rect2D SettingPanel::menuArea() const
{
    Rect2D area{};
    bool any = false;
    for (const auto& button : owned_) {
        UIButton* b = button.get();
        if (b == jumpButton_ || b == flyUpButton_ || b == flyDownButton_)
            continue;
        const Rect2D r = b->getRect();
        // The first rectangle is taken as it is: joined with the zero rectangle it would stretch
        // the area to the screen's corner.
        area = any ? Rect2D{std::min(area.x1, r.x1), std::min(area.y1, r.y1), std::max(area.x2, r.x2),
                            std::max(area.y2, r.y2)}
                   : r;
        any = true;
    }
    return area;
}

void SettingPanel::start()
{
    // Built once; a later call keeps the buttons and the positions worked out for the first screen
    // size.
    if (!owned_.empty())
        return;
    int w = 1280, h = 720;
    if (I_gEngine* eng = widgets::engine())
        eng->getScreenSize(w, h);
    // One factor for both axes: the buttons keep their shape (a round jump
    // button) in windows of other proportions; they hang from the right edge
    // and from the top or the bottom.
    scaleX_ = scaleY_ = std::min(static_cast<float>(w) / 1280.0f, static_cast<float>(h) / 720.0f);
    // The factor is 1.5 at 1920x1080 and 1.0 at 1280x1024, where the width limits it.
    const int bw = static_cast<int>(84 * scaleX_);
    const int bh = static_cast<int>(73 * scaleY_);
    // Columns count from the right edge, rows from the top. At 1280x720 cell(1, 0) is (1186, 10)
    // to (1270, 83), and cell(2, 1) is (1092, 93) to (1176, 166).
    auto cell = [&](int row, int column) {
        const int x2 = w - 10 - column * (bw + 10);
        const int y1 = row == 1 ? 10 : bh + 20;
        return Rect2D{x2 - bw, y1, x2, y1 + bh};
    };
    const std::wstring dir = widgets::uiMediaPath() + L"phoneUI/settingButton/";
    std::weak_ptr<bool> life = alive_;
    auto keyClick = [this, life](int key) {
        return [this, life, key](bool down) {
            if (!life.expired())
                postKey(key, down);
        };
    };
    auto place = [](UIButton* button, Rect2D rect) {
        button->setRect(rect);
        button->setScaleImage(true);
        button->showPressed(false);
        button->setVisible(false);
    };
    auto make = [&](const wchar_t* normal, const wchar_t* pressed, Rect2D rect,
                    std::function<void(bool)> click) -> UIButton* {
        owned_.push_back(std::make_unique<UIButton>());
        UIButton* b = owned_.back().get();
        b->loadFile(dir + normal, dir + pressed, nullptr);
        place(b, rect);
        b->click = std::move(click);
        return b;
    };
    auto makeBlink = [&](const std::wstring& stem, Rect2D rect, int key) -> ORBlinkButton* {
        auto button = std::make_unique<ORBlinkButton>();
        ORBlinkButton* b = button.get();
        owned_.push_back(std::move(button));
        b->loadFile(dir + stem + L"1.png", dir + stem + L"2.png", dir + stem + L"3.png", nullptr);
        place(b, rect);
        b->click = keyClick(key);
        return b;
    };
    // left, top and bottom are design-pixel distances from the right and bottom edges; the right
    // margin is 30 for each of these buttons. At 1280x720 jump thus covers (1068, 508) to (1250,
    // 690). The action gets the pressed state, so it can tell a hold from a lift.
    auto makeHold = [&](const std::wstring& normal, const std::wstring& pressed, float left, float top,
                        float bottom, void (SettingPanel::*action)(bool)) -> JumpButton* {
        auto button = std::make_unique<JumpButton>();
        JumpButton* b = button.get();
        owned_.push_back(std::move(button));
        const std::wstring menu = widgets::uiMediaPath() + L"phoneUI/菜单栏/";
        b->loadFile(menu + normal, menu + pressed, nullptr);
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        place(b, Rect2D{static_cast<int>(fw - left * scaleX_), static_cast<int>(fh - top * scaleY_),
                        static_cast<int>(fw - 30 * scaleX_), static_cast<int>(fh - bottom * scaleY_)});
        b->click = [this, life, action](bool down) {
            if (!life.expired())
                (this->*action)(down);
        };
        return b;
    };

    // This button and hideButton_ share one cell. Each one's click shows the other and hides
    // itself, so just one of them is seen on a shown bar.
    showButton_ = make(L"显示.png", L"显示.png", cell(1, 0), [this, life](bool) {
        if (life.expired())
            return;
        setMoreVisible(true);
        showButton_->setVisible(false);
    });
    hideButton_ = make(L"隐藏.png", L"隐藏.png", cell(1, 0), [this, life](bool) {
        if (life.expired())
            return;
        setMoreVisible(false);
        showButton_->setVisible(true);
    });
    topButtons_.push_back(make(L"chatBJ.png", L"chatOver.png", cell(1, 1), [this, life](bool) {
        if (!life.expired() && onChat)
            onChat();
    }));
    topButtons_.push_back(make(L"bagBJ.png", L"bagOver.png", cell(1, 2), keyClick(KeyBag)));
    topButtons_.push_back(make(L"shopBJ.png", L"shopover.png", cell(1, 3), keyClick(KeyShop)));
    // The lists decide what is shown together: topButtons_ follow the bar, moreButtons_ the
    // unfolded second row. The cell, not the order of creation, sets a button's place.
    moreButtons_.push_back(make(L"排行榜1.png", L"排行榜2.png", cell(2, 0), keyClick(KeyRanking)));
    moreButtons_.push_back(make(L"家族1.png", L"家族2.png", cell(2, 1), keyClick(KeyFamily)));
    moreButtons_.push_back(make(L"setting.png", L"settingOver.png", cell(2, 6), keyClick(KeySettings)));
    moreButtons_.push_back(make(L"家园.png", L"家园2.png", cell(2, 2), keyClick(KeyHome)));
    moreButtons_.push_back(make(L"组队.png", L"组队2.png", cell(2, 4), keyClick(KeyTeam)));
    moreButtons_.push_back(make(L"副本1.png", L"副本2.png", cell(2, 5), keyClick(KeyDungeon)));
    jumpButton_ = makeHold(L"jump.png", L"jump2.png", 212, 212, 30, &SettingPanel::onJump);
    flyUpButton_ = makeHold(L"飞行/上飞1.png", L"飞行/上飞2.png", 158, 498, 370, &SettingPanel::onFlyUp);
    flyDownButton_ = makeHold(L"飞行/下降1.png", L"飞行/下降2.png", 158, 358, 230, &SettingPanel::onFlyDown);
    topButtons_.push_back(make(L"活动.png", L"活动2.png", cell(1, 6), keyClick(KeyActivity)));
    returnButton_ = make(L"返回世界.png", L"返回世界2.png", cell(1, 7), keyClick(KeyReturn));
    onlineRewardButton_ = makeBlink(L"在线奖励", cell(1, 4), KeyReward);
    signInButton_ = makeBlink(L"每日签到", cell(1, 5), KeySignIn);
    moreButtons_.push_back(make(L"好友1.png", L"好友2.png", cell(2, 3), keyClick(KeyFriends)));
}

// Can be called again: running repeats are stopped and both timers replaced by new, stopped ones.
// Without a timer factory they stay null and the fly buttons move nothing.
void SettingPanel::initButtonVisible()
{
    if (jumpButton_)
        jumpButton_->setVisible(true);
    stopFlyUp();
    stopFlyDown();
    flyDownTimer_.reset();
    flyUpTimer_.reset();
    I_TimerFactory* timers = widgets::timers();
    if (!timers)
        return;
    auto repeat = [](void (I_CameraEx::*move)()) {
        // Captures only the move and looks the camera up at each tick, so the repeat needs no life
        // check and copes with a camera that is not there.
        return [move] {
            if (I_CameraEx* cam = camera())
                (cam->*move)();
        };
    };
    flyDownTimer_ = timers->createTimer();
    flyDownTimer_->setInterval(kFlyRepeatMs);
    flyDownTimer_->setCallback(repeat(&I_CameraEx::flyDown), "");
    flyUpTimer_ = timers->createTimer();
    flyUpTimer_->setInterval(kFlyRepeatMs);
    flyUpTimer_->setCallback(repeat(&I_CameraEx::flyUp), "");
}

void SettingPanel::setVisible(bool visible)
{
    for (UIButton* b : topButtons_)
        b->setVisible(visible);
    for (UIButton* b : {static_cast<UIButton*>(jumpButton_), static_cast<UIButton*>(onlineRewardButton_),
                        static_cast<UIButton*>(signInButton_), showButton_})
        if (b)
            b->setVisible(visible);
    if (returnButton_) {
        if (!visible) {
            returnButton_->setVisible(false);
        } else {
            // Until this first showing the return setters only note what is wanted; here the noted
            // pictures and visibility are applied.
            firstShowPending_ = false;
            if (returnLoadedWorld_ != returnToWorld_)
                loadReturnImages();
            returnButton_->setVisible(returnWanted_);
        }
    }
    shown_ = visible;
    if (!visible) {
        // A hidden button gets no lift: the repeat would run on for ever, and
        // a pressed picture would stay on screen.
        stopFlyUp();
        stopFlyDown();
        for (auto& b : owned_)
            b->showPressed(false);
    }
    // Must follow the change of shown_, which it reads. The second row is folded right after, so
    // open has to unfold it once this method has returned.
    updateFlyButtons();
    setMoreVisible(false);
}

void SettingPanel::setMoreVisible(bool visible)
{
    for (UIButton* b : moreButtons_)
        b->setVisible(visible);
    if (hideButton_)
        hideButton_->setVisible(visible);
}

void SettingPanel::open()
{
    setVisible(true);
    setMoreVisible(true);
    if (showButton_)
        showButton_->setVisible(false);
}

void SettingPanel::setFlyState(bool flying)
{
    flying_ = flying;
    if (!flying) {
        // The buttons are about to vanish and would get no lift to end a repeat.
        stopFlyUp();
        stopFlyDown();
    }
    updateFlyButtons();
}

void SettingPanel::updateFlyButtons()
{
    const bool on = flying_ && shown_;
    if (flyUpButton_)
        flyUpButton_->setVisible(on);
    if (flyDownButton_)
        flyDownButton_->setVisible(on);
}

// Chooses between two picture pairs and asks for the button to be seen. Before the bar's first
// showing it just stores both wishes, and setVisible(true) later acts on them.
void SettingPanel::setReturnButton(bool toWorld)
{
    returnToWorld_ = toWorld;
    returnWanted_ = true;
    if (firstShowPending_ || !returnButton_)
        return;
    if (returnLoadedWorld_ != returnToWorld_)
        loadReturnImages();
    // Only on a shown bar: a hidden HUD must not show a lone return button.
    returnButton_->setVisible(shown_);
}

void SettingPanel::setReturnVisible(bool visible)
{
    // Kept even while the bar is hidden, because setVisible(true) reads it again.
    returnWanted_ = visible;
    if (firstShowPending_ || !returnButton_)
        return;
    returnButton_->setVisible(visible && shown_);
}

void SettingPanel::loadReturnImages()
{
    // Rectangle and visibility are read before remove and set again on the reloaded button.
    const Rect2D rect = returnButton_->getRect();
    const bool wasVisible = returnButton_->isVisible();
    returnButton_->remove();
    const std::wstring dir = widgets::uiMediaPath() + L"phoneUI/settingButton/";
    const std::wstring stem = returnToWorld_ ? L"返回世界" : L"退出副本";
    returnButton_->loadFile(dir + stem + L".png", dir + stem + L"2.png", nullptr);
    returnButton_->setRect(rect);
    returnButton_->setScaleImage(true);
    returnButton_->showPressed(false);
    returnButton_->setVisible(wasVisible);
    // Callers compare this with returnToWorld_, so the files are loaded again only when the kind
    // changes.
    returnLoadedWorld_ = returnToWorld_;
}

void SettingPanel::setOnlineRewardBlink(bool blink)
{
    if (!onlineRewardButton_)
        return;
    blink ? onlineRewardButton_->startBlink() : onlineRewardButton_->stopBlink();
}

void SettingPanel::setSignInBlink(bool blink)
{
    if (!signInButton_)
        return;
    blink ? signInButton_->startBlink() : signInButton_->stopBlink();
}

bool SettingPanel::eventTouch(bool down, float x, float y)
{
    return eventTouchBar(down, x, y) || eventTouchHold(down, x, y);
}

bool SettingPanel::eventTouchBar(bool down, float x, float y)
{
    auto offer = [&](UIButton* b) { return b && b->isVisible() && b->eventTouch(down, x, y); };
    for (UIButton* b : topButtons_) {
        // These buttons are shown and hidden together, so one hidden button means that the rest
        // are hidden too.
        if (!b->isVisible())
            break;
        if (b->eventTouch(down, x, y))
            return true;
    }
    // The first taker ends the search. A click on showButton_ makes hideButton_ visible in the
    // same cell, and asking both would let one touch undo itself.
    if (offer(showButton_) || offer(hideButton_))
        return true;
    for (UIButton* b : moreButtons_) {
        if (!b->isVisible())
            break;
        if (b->eventTouch(down, x, y))
            return true;
    }
    return offer(returnButton_) || offer(onlineRewardButton_) || offer(signInButton_);
}

bool SettingPanel::eventTouchHold(bool down, float x, float y)
{
    bool used = false;
    // At most one button takes the touch, but the checks below run whether or not one did.
    for (JumpButton* b : {jumpButton_, flyUpButton_, flyDownButton_})
        if (!used && b && b->isVisible() && b->eventTouch(down, x, y))
            used = true;
    // A repeat runs only while the finger stays on its button: a lift anywhere
    // or a slide off the button ends it.
    if (!down) {
        stopFlyUp();
        stopFlyDown();
    } else {
        auto on = [x, y](JumpButton* b) { return b && widgets::inside(Rect2D{}, b->getRect(), x, y); };
        if (flyUpRunning_ && !on(flyUpButton_))
            stopFlyUp();
        if (flyDownRunning_ && !on(flyDownButton_))
            stopFlyDown();
    }
    return used;
}

void SettingPanel::postKey(int key, bool pressed)
{
    PlugContext* ctx = Plug::context();
    engine::postKeyEvent(ctx ? ctx->engineBlock : nullptr, key, pressed);
}

// Acts on the lift. The descent ends even when the throttle then drops the jump. Lifts at 0, 200
// and 350 ms give jumps at 0 and 350.
void SettingPanel::onJump(bool pressed)
{
    if (pressed)
        return;
    stopFlyDown();
    if (jumpThrottled_)
        return;
    jumpThrottled_ = true;
    if (I_CameraEx* cam = camera())
        cam->jump();
    std::weak_ptr<bool> life = alive_;
    if (I_TimerFactory* timers = widgets::timers())
        timers->addDelayCall(
            [this, life] {
                if (!life.expired())
                    jumpThrottled_ = false;
            },
            kJumpThrottleMs);
    else
        jumpThrottled_ = false;
}

void SettingPanel::onFlyUp(bool pressed)
{
    if (!pressed) {
        stopFlyUp();
        return;
    }
    // A press reported again while the button is held finds the flag set and does not restart the
    // timer.
    if (flyUpRunning_ || !flyUpTimer_)
        return;
    flyUpRunning_ = true;
    flyUpTimer_->start();
}

void SettingPanel::onFlyDown(bool pressed)
{
    if (!pressed) {
        stopFlyDown();
        return;
    }
    if (flyDownRunning_ || !flyDownTimer_)
        return;
    flyDownRunning_ = true;
    flyDownTimer_->start();
}

void SettingPanel::stopFlyUp()
{
    // Clearing the flag lets the next press start the timer again. The timer is null before
    // initButtonVisible has run, and when there is no timer factory.
    flyUpRunning_ = false;
    if (flyUpTimer_)
        flyUpTimer_->stop();
}

void SettingPanel::stopFlyDown()
{
    flyDownRunning_ = false;
    if (flyDownTimer_)
        flyDownTimer_->stop();
}
