#include "ui/hud/GameExitContinue.h"

#include "engine/I_gEngine.h"
#include "engine/gui/I_Text.h"
#include "platform/App.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetSupport.h"

namespace {

// The buttons keep their picture's size on every screen.
constexpr int kButtonW = 315, kButtonH = 129;

} // namespace

GameExitContinue::GameExitContinue() = default;

GameExitContinue::~GameExitContinue()
{
    *alive_ = false;
    if (widgets::engine())
        close();
}

void GameExitContinue::create()
{
    close();
    int w = 1280, h = 720;
    I_gEngine* eng = widgets::engine();
    if (eng)
        eng->getScreenSize(w, h);
    if (dimNext_ && eng) {
        // Made before the buttons: drawn over what lies under, under them.
        dim_ = eng->createText(L"", {0, 0, w, h}, nullptr);
        if (dim_) {
            dim_->setBackgroundColor(150, 0, 0, 0);
            dim_->setVisible(true);
        }
    }
    std::weak_ptr<bool> life = alive_;
    addButton(L"exit/继续游戏BJ.png", L"exit/继续游戏.png", 0, 0, [this, life](bool) {
        if (life.expired())
            return;
        closeRequested_ = true; // closed once this touch has been offered to every button
        if (shownHook)
            shownHook(false);
    });
    // Quit ends the main loop; the program then shuts its modules down in order
    // (options saved, log closed) and exits with status 0.
    addButton(L"exit/退出游戏BJ.png", L"exit/退出游戏.png", 0, 0, [](bool) { platform::requestExit(0); });
    place(w, h);
    open_ = true;
}

void GameExitContinue::addButton(const wchar_t* normal, const wchar_t* pressed, int x, int y,
                                 std::function<void(bool)> click)
{
    owned_.push_back(std::make_unique<UIButton>());
    UIButton* b = owned_.back().get();
    const std::wstring dir = widgets::uiMediaPath();
    b->loadFile(dir + normal, dir + pressed, nullptr);
    b->setRect({x, y, x + kButtonW, y + kButtonH});
    b->click = std::move(click);
    b->setVisible(false);
    b->setScaleImage(true);
    b->showPressed(false);
    buttons_.push_back(b);
}

void GameExitContinue::open()
{
    create();
    // The first touch offer shows the buttons; a touch at the corner takes nothing.
    eventTouch(true, 0, 0);
}

void GameExitContinue::close()
{
    if (dim_) {
        dim_->remove();
        dim_ = nullptr;
    }
    for (auto& b : owned_)
        b->remove();
    owned_.clear();
    buttons_.clear();
    open_ = false;
}

bool GameExitContinue::eventTouch(bool down, float x, float y)
{
    if (!open_)
        return false;
    closeRequested_ = false;
    for (UIButton* b : buttons_)
        b->setVisible(true);
    // Every button sees the touch (each hides its pressed picture on a miss);
    // the touch is used when any of them took it.
    bool used = false;
    for (UIButton* b : buttons_)
        used = b->eventTouch(down, x, y) || used;
    if (closeRequested_) {
        close();
        if (closedHook)
            closedHook();
    }
    return used;
}

void GameExitContinue::layout(int width, int height)
{
    if (open_)
        place(width, height);
}

void GameExitContinue::place(int width, int height)
{
    if (dim_)
        dim_->setRect({0, 0, width, height});
    const int x1 = (width - kButtonW) / 2;
    const int m = (height - kButtonH) / 2;
    const int ys[] = {m - kButtonH, m + kButtonH};
    for (std::size_t i = 0; i < buttons_.size() && i < 2; ++i)
        buttons_[i]->setRect({x1, ys[i], x1 + kButtonW, ys[i] + kButtonH});
}
