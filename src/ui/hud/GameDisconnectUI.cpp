/*
 * Runs the notice that covers the game while the server link is down. start makes the message, the
 * quit button and three timers once; show places them, blocks camera input and starts the timers,
 * whose ticks then supply the dots, the board picture and the next frame of the loading bar. hide
 * stops the timers before it drops the pictures, so that no tick brings them back. Message and
 * button are kept between displays, while board and bar are made anew. start has to come first,
 * since show just skips what it finds null.
 */
#include "ui/hud/GameDisconnectUI.h"

#include "base/Platform.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "platform/App.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>
#include <string>

namespace {

// Drives the dots for the whole program: a later display goes on where the last one stopped.
int g_dotCounter = 0;

const wchar_t* const kDots[] = {L".", L"..", L"...", L"....", L".....", L"......"};

// The board in design pixels (times the smaller screen scale), the message's
// band near its top and the quit button near its bottom, both inside it.
constexpr int kBoardX1 = 340, kBoardY1 = 130, kBoardX2 = 940, kBoardY2 = 510;
constexpr int kMargin = 24, kMessageH = 100, kButtonW = 220, kButtonH = 90;

void cameraInput(bool enabled)
{
    if (I_gEngine* eng = widgets::engine())
        if (I_Camera* camera = eng->getCamera())
            camera->setInputEnabled(enabled);
}

} // namespace

GameDisconnectUI::GameDisconnectUI() = default;

// Lets go of the timers first, as their steps use the elements removed below. Those are removed by
// hand only while the engine is there, because the pointers are dead once the GUI has gone.
GameDisconnectUI::~GameDisconnectUI()
{
    *alive_ = false;
    dotsTimer_.reset();
    backgroundTimer_.reset();
    frameTimer_.reset();
    if (!widgets::engine())
        return; // the GUI went with the engine
    dropImages();
    if (message_)
        message_->remove();
    if (quit_)
        quit_->remove();
}

Rect2D GameDisconnectUI::boardRect() const
{
    return {static_cast<int>(kBoardX1 * scale_), static_cast<int>(kBoardY1 * scale_),
            static_cast<int>(kBoardX2 * scale_), static_cast<int>(kBoardY2 * scale_)};
}

// Works from the current screen scale, so it must run again after a size change, which show sees
// to. At scale 1 the message spans (364, 154) to (916, 254) and the button (530, 396) to (750,
// 486). Without an engine the last scale is kept.
void GameDisconnectUI::place()
{
    if (I_gEngine* eng = widgets::engine()) {
        eng->getScreenScale(scaleX_, scaleY_);
        scale_ = std::min(scaleX_, scaleY_);
    }
    const Rect2D board = boardRect();
    const int m = static_cast<int>(kMargin * scale_);
    if (message_)
        message_->setRect({board.x1 + m, board.y1 + m, board.x2 - m, board.y1 + m + static_cast<int>(kMessageH * scale_)});
    if (quit_) {
        const int w = static_cast<int>(kButtonW * scale_), h = static_cast<int>(kButtonH * scale_);
        const int x = (board.x1 + board.x2 - w) / 2;
        quit_->setRect({x, board.y2 - m - h, x + w, board.y2 - m});
    }
}

bool GameDisconnectUI::eventTouch(bool down, float x, float y)
{
    if (!shown_)
        return false;
    if (quit_)
        quit_->eventTouch(down, x, y);
    return true; // the notice lies over the game: nothing under it takes the touch
}

void GameDisconnectUI::start()
{
    I_gEngine* eng = widgets::engine();
    if (!eng || message_)
        return;
    int w = 1280, h = 720;
    eng->getScreenSize(w, h);
    message_ = eng->createText(L"", {0, h / 4 + 30, w, h / 4 + 90}, nullptr);
    // Opaque red: a fully transparent colour would leave the notice unreadable
    // with a font that honours the alpha.
    message_->setOverrideColor(255, 255, 0, 0);
    message_->setTextAlignment(2, 2);
    message_->setFontSize(24);
    message_->setWordWrap(true);
    message_->setVisible(false);
    // The way out while the server stays away: the exit dialog's quit.
    quit_ = std::make_unique<UIButton>();
    const std::wstring dir = widgets::uiMediaPath();
    quit_->loadFile(dir + L"exit/退出游戏BJ.png", dir + L"exit/退出游戏.png", nullptr);
    quit_->setScaleImage(true);
    quit_->showPressed(false);
    quit_->setVisible(false);
    quit_->click = [](bool) { platform::requestExit(0); };
    place();
    I_TimerFactory* timers = widgets::timers();
    if (!timers)
        return;
    std::weak_ptr<bool> life = alive_;
    auto make = [&](int ms, void (GameDisconnectUI::*step)()) {
        auto timer = timers->createTimer();
        timer->setInterval(ms);
        timer->setCallback(
            [this, life, step] {
                // Should a tick come after the panel is destroyed, the expired life keeps the step
                // off the dead object.
                if (!life.expired())
                    (this->*step)();
            },
            "");
        return timer;
    };
    backgroundTimer_ = make(500, &GameDisconnectUI::showBackground);
    frameTimer_ = make(80, &GameDisconnectUI::nextFrame);
    dotsTimer_ = make(1000, &GameDisconnectUI::refreshDots);
}

void GameDisconnectUI::show()
{
    place();
    if (message_)
        message_->setVisible(true);
    if (quit_) {
        quit_->setVisible(true);
        quit_->showPressed(false);
    }
    cameraInput(false);
    shown_ = true;
    // The pointers stay null when start found no timer factory; the quit button and the touch
    // block work without them.
    for (auto* timer : {dotsTimer_.get(), backgroundTimer_.get(), frameTimer_.get()})
        if (timer)
            timer->start();
}

void GameDisconnectUI::hide()
{
    if (message_)
        message_->setVisible(false);
    if (quit_)
        quit_->setVisible(false);
    cameraInput(true);
    shown_ = false;
    for (auto* timer : {dotsTimer_.get(), backgroundTimer_.get(), frameTimer_.get()})
        if (timer)
            timer->stop();
    // Removed, not only hidden: every display makes new ones, and hidden
    // leftovers would pile up in the GUI tree.
    dropImages();
}

void GameDisconnectUI::dropImages()
{
    // Goes through the addresses of the members, so each is nulled with its removal;
    // showBackground relies on that null to build a new board.
    for (I_GUIImage** image : {&frameImage_, &background_})
        if (*image) {
            (*image)->remove();
            *image = nullptr;
        }
}

void GameDisconnectUI::refreshDots()
{
    if (!message_)
        return;
    ++g_dotCounter;
    std::wstring text;
    if (auto* lang = Plug::find(svc::MultiLanguage))
        if (const wchar_t* t = lang->getText(L"set.对不起与服务器的连接断开正在重连"))
            text = t;
    // The counter is raised first, so the program's first tick shows two dots; a count of 6 gives
    // index 0, one dot. Without a translation the dots stand alone.
    text += kDots[g_dotCounter % 6];
    message_->setText(text.c_str());
    message_->bringToFront();
}

void GameDisconnectUI::showBackground()
{
    // The timer goes on ticking every 500 ms: a board that exists is left alone, and one that
    // failed to load is tried again at the next tick.
    if (background_)
        return;
    const std::wstring path = utf8ToWide(platform::resourceRoot()) + L"media/Billboard/background.png";
    background_ = widgets::makeImage(path, nullptr);
    if (!background_)
        return;
    background_->setRect(boardRect());
    background_->setScaleImage(true);
    background_->setVisible(true);
    // The board is newer than the message and the button and would cover them.
    if (message_)
        message_->bringToFront();
    if (quit_ && quit_->getImage())
        quit_->getImage()->bringToFront();
}

void GameDisconnectUI::nextFrame()
{
    // Pictures 1 to 11 are used in turn: after 11 the counter stands at 12, and the next tick
    // starts again at 1.
    if (frame_ == 12)
        frame_ = 1;
    if (frameImage_) {
        frameImage_->remove();
        frameImage_ = nullptr;
    }
    I_gEngine* eng = widgets::engine();
    if (!eng)
        return;
    eng->getScreenScale(scaleX_, scaleY_);
    scale_ = std::min(scaleX_, scaleY_);
    int w = 1280, h = 720;
    eng->getScreenSize(w, h);
    frameImage_ =
        widgets::makeImage(widgets::uiMediaPath() + L"加载条/" + std::to_wstring(frame_) + L".png", nullptr);
    if (frameImage_) {
        // On a 1280x720 screen at scale 1 the bar covers (600, 320) to (680, 400).
        const int side = static_cast<int>(80 * scale_);
        const int x = (w - side) / 2, y = (h - side) / 2;
        frameImage_->setRect({x, y, x + side, y + side});
        frameImage_->setScaleImage(true);
        frameImage_->setVisible(true);
    }
    ++frame_;
}
