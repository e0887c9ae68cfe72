#include "sdk/usercenter/GuiFloatToolbar.h"

#include "sdk/core/GuiScreenHost.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/usercenter/TabbarMenuView.h"

#include "core/text/TextConv.h"
#include "engine/I_EventReceiver.h"
#include "engine/font/FontCache.h"
#include "engine/font/GuiFreetypeFont.h"
#include "platform/text/TextView.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace sdk {

using irr::core::position2di;
using irr::core::recti;
using irr::video::SColor;

namespace {

bool inside(const View& v, Point p)
{
    return !v.hidden && p.x >= v.frame.x && p.y >= v.frame.y && p.x < v.frame.x + v.frame.width &&
           p.y < v.frame.y + v.frame.height;
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

class GuiFloatToolbar::Layer : public irr::gui::IGUIElement {
public:
    Layer(GuiFloatToolbar& owner, irr::gui::IGUIEnvironment* env, const recti& r)
        : IGUIElement(irr::gui::EGUIET_ELEMENT, env, env->getRootGUIElement(), -1, r), owner_(owner)
    {}
    void draw() override
    {
        if (IsVisible)
            owner_.draw();
    }
    // Input comes through the touch handlers, not the GUI.
    bool isPointInside(const position2di&) const override { return false; }

private:
    GuiFloatToolbar& owner_;
};

GuiFloatToolbar::GuiFloatToolbar(irr::IrrlichtDevice* device, I_EventReceiver* events) : device_(device)
{
    const auto size = device_->getVideoDriver()->getScreenSize();
    game_ = std::make_shared<ViewController>();
    const float s = scale();
    Storyboard::loadScene(*game_, "{\"frame\":[0,0," + std::to_string(size.Width / s) + "," +
                                      std::to_string(size.Height / s) + "],\"background\":[0,0,0,0]}");
    QuenrixPlatform::sharedUserData().setGameViewController(game_);
    auto* env = device_->getGUIEnvironment();
    layer_ = new Layer(*this, env, recti(0, 0, int(size.Width), int(size.Height)));
    if (events) {
        std::weak_ptr<int> alive = alive_;
        events->regTouchEvent(
            [this, alive](const xEvent::xTouchInput& t) { return !alive.expired() && touch(t.Event, t.X, t.Y); }, 0);
    }
    // Esc closes the open menu (under the SDK's screens, which come first);
    // the newest toolbar's.
    escapeOwner() = this;
    platform::setEscapeTaker(kEscapeLevel, [this] { return escape(); });
}

GuiFloatToolbar*& GuiFloatToolbar::escapeOwner()
{
    static GuiFloatToolbar* owner = nullptr;
    return owner;
}

bool GuiFloatToolbar::escape()
{
    auto& platform = QuenrixPlatform::sharedUserData();
    auto menu = platform.tabmenuview;
    auto button = platform.fbut;
    if (!menu || menu->hidden || !button || button->hidden || button->superview.lock() != game_->view())
        return false;
    if (standAside && standAside())
        return false; // not drawn: the Esc is the game window's
    platform.tapBackGround();
    return true;
}

GuiFloatToolbar::~GuiFloatToolbar()
{
    if (escapeOwner() == this) {
        escapeOwner() = nullptr;
        platform::setEscapeTaker(kEscapeLevel, {});
    }
    auto& platform = QuenrixPlatform::sharedUserData();
    if (platform.current_active_viewcontroller() == game_)
        platform.setGameViewController(nullptr);
    layer_->remove();
    layer_->drop();
}

float GuiFloatToolbar::scale() const
{
    const auto size = device_->getVideoDriver()->getScreenSize();
    return std::max(0.5f, float(size.Height) / 480.f);
}

recti GuiFloatToolbar::pixelRect(const View& target) const
{
    const float s = scale();
    recti found;
    // Depth-first through the game view, adding each parent's origin.
    std::function<void(const View&, double, double)> walk = [&](const View& v, double ox, double oy) {
        const double x = ox + v.frame.x, y = oy + v.frame.y;
        if (&v == &target)
            found = recti(int(x * s), int(y * s), int((x + v.frame.width) * s), int((y + v.frame.height) * s));
        for (const auto& sub : v.subviews)
            if (sub)
                walk(*sub, x, y);
    };
    for (const auto& sub : game_->view()->subviews)
        if (sub)
            walk(*sub, 0, 0);
    return found;
}

bool GuiFloatToolbar::touch(int event, int x, int y)
{
    auto& platform = QuenrixPlatform::sharedUserData();
    auto host = screenHost();
    if (host && host->anythingShown())
        return false; // the SDK's screens are modal: theirs first
    if (standAside && standAside() && held_ == Held::None)
        return false;
    const float s = scale();
    const Point p{x / s, y / s};
    auto button = platform.fbut;
    auto menu = platform.tabmenuview;
    if (!button || button->superview.lock() != game_->view())
        return false;
    switch (event) {
    case xEvent::TOUCH_PRESSED_DOWN:
        dragging_ = false;
        pressedAt_ = p;
        if (inside(*button, p)) {
            held_ = Held::Button;
            return true;
        }
        if (menu && inside(*menu, p)) {
            held_ = Held::Menu;
            return true;
        }
        held_ = Held::None;
        if (menu && !menu->hidden)
            platform.tapBackGround();
        return false;
    case xEvent::TOUCH_MOVED:
        if (held_ == Held::Button) {
            if (!dragging_ && std::hypot(p.x - pressedAt_.x, p.y - pressedAt_.y) > kDragSlop) {
                dragging_ = true; // a drag is no tap any more
                button->handlePanFrom(PanState::Began, p);
            } else if (dragging_) {
                button->handlePanFrom(PanState::Changed, p);
            }
        }
        return held_ != Held::None;
    case xEvent::TOUCH_LEFT_UP: {
        const Held was = held_;
        held_ = Held::None;
        if (was == Held::Button) {
            if (dragging_) {
                button->keepClear.clear();
                if (keepClearOf)
                    for (const irr::core::recti& r : keepClearOf())
                        button->keepClear.push_back({r.UpperLeftCorner.X / s, r.UpperLeftCorner.Y / s,
                                                     r.getWidth() / s, r.getHeight() / s});
                button->handlePanFrom(PanState::Ended, p);
            }
            else if (inside(*button, p))
                button->touchUpInside();
            dragging_ = false;
            return true;
        }
        if (was == Held::Menu) {
            const Point local{p.x - menu->frame.x, p.y - menu->frame.y};
            for (const auto& sub : menu->subviews)
                if (auto b = std::dynamic_pointer_cast<Button>(sub); b && inside(*b, local)) {
                    b->touchUpInside();
                    return true;
                }
            platform.tapBackGround(); // the menu's empty space
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void GuiFloatToolbar::drawView(const View& v, const position2di& o)
{
    auto* driver = device_->getVideoDriver();
    const float s = scale();
    const recti r(o.X + int(v.frame.x * s), o.Y + int(v.frame.y * s), o.X + int((v.frame.x + v.frame.width) * s),
                  o.Y + int((v.frame.y + v.frame.height) * s));
    std::optional<Color> fill = v.backgroundColor;
    ImagePtr picture;
    if (auto* b = dynamic_cast<const Button*>(&v)) {
        picture = b->backgroundImage();
        if (picture && picture->fill && !fill)
            fill = picture->fill;
    }
    irr::video::ITexture* texture = nullptr;
    if (picture && fileExists(picture->file))
        texture = driver->getTexture(picture->file.c_str());
    const bool round = v.cornerRadius * 2 >= std::min(v.frame.width, v.frame.height) - 0.5;
    if (texture) {
        const auto ts = texture->getOriginalSize();
        driver->draw2DImage(texture, r, recti(0, 0, int(ts.Width), int(ts.Height)), nullptr, nullptr, true);
    } else if (fill && fill->a > 0) {
        if (round) { // a disc, one line per pixel row
            const float cx = (r.UpperLeftCorner.X + r.LowerRightCorner.X) / 2.f;
            const float cy = (r.UpperLeftCorner.Y + r.LowerRightCorner.Y) / 2.f;
            const float rad = std::min(r.getWidth(), r.getHeight()) / 2.f;
            for (int y = r.UpperLeftCorner.Y; y < r.LowerRightCorner.Y; ++y) {
                const float dy = y + 0.5f - cy;
                if (std::fabs(dy) > rad)
                    continue;
                const float half = std::sqrt(rad * rad - dy * dy);
                driver->draw2DRectangle(toIrrColor(*fill), recti(int(cx - half), y, int(cx + half), y + 1));
            }
        } else {
            driver->draw2DRectangle(toIrrColor(*fill), r);
        }
    }
    if (v.borderColor && v.borderWidth > 0)
        driver->draw2DRectangleOutline(r, toIrrColor(*v.borderColor));
    std::string text;
    Color textColor = Color::white();
    double size = 15;
    bool centre = true;
    if (auto* l = dynamic_cast<const Label*>(&v)) {
        text = l->text, textColor = l->textColor, size = l->font.size, centre = l->alignment == TextAlignment::Center;
    } else if (auto* b = dynamic_cast<const Button*>(&v)) {
        text = b->title(), size = b->titleFont.size;
        textColor = b->titleColor().value_or(Color::white());
    }
    drawBoxText(device_, text, r, toIrrColor(textColor), std::max(8, int(size * s)), centre);
    for (const auto& sub : v.subviews)
        if (sub && !sub->hidden)
            drawView(*sub, r.UpperLeftCorner);
}

void GuiFloatToolbar::raise()
{
    if (layer_ && layer_->getParent())
        layer_->getParent()->bringToFront(layer_);
}

void GuiFloatToolbar::draw()
{
    const bool aside = standAside && standAside();
    auto& platform = QuenrixPlatform::sharedUserData();
    const bool menu = !aside && platform.tabmenuview && !platform.tabmenuview->hidden && platform.fbut &&
                      !platform.fbut->hidden && platform.fbut->superview.lock() == game_->view();
    if (menu != menuShown_) {
        menuShown_ = menu;
        if (onMenuShown)
            onMenuShown(menu);
    }
    if (aside)
        return;
    for (const auto& sub : game_->view()->subviews)
        if (sub && !sub->hidden)
            drawView(*sub, position2di(0, 0));
}

} // namespace sdk
