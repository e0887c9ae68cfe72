#include "sdk/core/GuiScreenHost.h"

#include "core/text/TextConv.h"
#include "engine/I_EventReceiver.h"
#include "engine/font/FontCache.h"
#include "engine/font/GuiFreetypeFont.h"
#include "engine/font/TextWrap.h"
#include "platform/text/TextView.h"
#include "sdk/core/Dispatch.h"

#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <functional>
#include <optional>

namespace sdk {

using irr::core::position2di;
using irr::core::recti;
using irr::video::SColor;

SColor toIrrColor(const Color& c)
{
    auto b = [](float v) { return static_cast<irr::u32>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    return SColor(b(c.a), b(c.r), b(c.g), b(c.b));
}

namespace {

// Every view under `v` (itself first), with its origin on the window.
void walk(const View& v, const position2di& origin, const std::function<void(const View&, const position2di&)>& fn,
          float scale)
{
    fn(v, origin);
    const position2di inner = origin + position2di(int(v.frame.x * scale), int(v.frame.y * scale));
    for (const auto& s : v.subviews)
        if (s && !s->hidden)
            walk(*s, inner, fn, scale);
}

// A last line far shorter than the one above it (a word or two left over)
// reads badly: the text is laid out narrower while it keeps its number of
// lines, and the layout whose lines end at a clause mark most often, then
// the one with the longest shortest line, is kept.
std::vector<std::wstring> evenLines(const std::wstring& text, std::vector<std::wstring> lines, int width,
                                    const textwrap::Measure& measure)
{
    const std::size_t n = lines.size();
    if (n < 2 || text.find(L'\n') != std::wstring::npos || measure(lines[n - 1]) * 3 > measure(lines[n - 2]))
        return lines;
    auto clauseEnds = [](const std::vector<std::wstring>& ls) {
        int ends = 0;
        for (std::size_t i = 0; i + 1 < ls.size(); ++i)
            ends += !ls[i].empty() && std::wcschr(L"，。；：！？,.;:!?", ls[i].back()) ? 1 : 0;
        return ends;
    };
    auto shortest = [&](const std::vector<std::wstring>& ls) {
        int least = width;
        for (const auto& l : ls)
            least = std::min(least, measure(l));
        return least;
    };
    std::vector<std::wstring> best = lines;
    int bestEnds = clauseEnds(best), bestShortest = shortest(best);
    const int step = std::max(1, width / 40);
    for (int w = width - step; w >= width / 2; w -= step) {
        bool brokeWord = false;
        auto tried = textwrap::wrapLines(text, w, measure, &brokeWord);
        if (brokeWord || tried.size() > n)
            break;
        if (tried.size() < n)
            continue;
        const int ends = clauseEnds(tried), least = shortest(tried);
        if (ends > bestEnds || (ends == bestEnds && least > bestShortest)) {
            best = std::move(tried);
            bestEnds = ends;
            bestShortest = least;
        }
    }
    return best;
}

} // namespace

BoxText layOutText(irr::IrrlichtDevice* device, const std::string& text, const recti& box, int pixels)
{
    // The text as large as asked where its words fit the box, else up to a
    // quarter smaller; at the smallest a word too wide breaks inside.
    BoxText laid;
    const std::wstring all = utf8ToWide(text);
    const int least = std::max(8, pixels * 3 / 4);
    for (int size = std::max(8, pixels); size >= least; --size) {
        CGUIFreetypeFont* font = fontcache::getFont(device, size);
        if (!font)
            return laid;
        bool brokeWord = false;
        auto lines = textwrap::wrapLines(all, box.getWidth(), textwrap::fontMeasure(device, size), &brokeWord);
        laid = {std::move(lines), size, int(font->getDimension(L"Ag").Height)};
        const bool fits =
            !brokeWord && (laid.lines.size() == 1 || int(laid.lines.size()) * laid.lineHeight <= box.getHeight());
        if (fits) {
            laid.lines = evenLines(all, std::move(laid.lines), box.getWidth(), textwrap::fontMeasure(device, size));
            return laid;
        }
    }
    return laid;
}

void drawBoxText(irr::IrrlichtDevice* device, const std::string& text, const recti& box, SColor color, int pixels,
                 bool centre, const recti* clip)
{
    if (text.empty())
        return;
    recti within = box;
    if (clip)
        within.clipAgainst(*clip);
    if (!within.isValid() || within.getArea() == 0)
        return;
    const BoxText laid = layOutText(device, text, box, pixels);
    CGUIFreetypeFont* font = fontcache::getFont(device, laid.pixels);
    if (!font)
        return;
    const int n = int(laid.lines.size());
    const int top = box.UpperLeftCorner.Y + ((box.getHeight() - n * laid.lineHeight) >> 1);
    for (int i = 0; i < n; ++i) {
        const recti line(box.UpperLeftCorner.X, top + i * laid.lineHeight, box.LowerRightCorner.X,
                         top + (i + 1) * laid.lineHeight);
        font->draw(laid.lines[i].c_str(), line, color, centre, true, &within);
    }
}

class GuiScreenHost::Layer : public irr::gui::IGUIElement {
public:
    Layer(GuiScreenHost& host, irr::gui::IGUIEnvironment* env, const recti& r)
        : IGUIElement(irr::gui::EGUIET_ELEMENT, env, env->getRootGUIElement(), -1, r), host_(host)
    {}
    void draw() override
    {
        if (!IsVisible)
            return;
        host_.draw();
        IGUIElement::draw(); // the edit boxes
        host_.drawAbove();   // alerts and notices over them
    }
    // Return in a box, and the wheel over the layer or a box (the boxes hand
    // the events they leave to their parent, this layer).
    bool OnEvent(const irr::SEvent& e) override
    {
        if (e.EventType == irr::EET_GUI_EVENT && e.GUIEvent.EventType == irr::gui::EGET_EDITBOX_ENTER) {
            host_.enterPressed(e.GUIEvent.Caller);
            return true;
        }
        // Tab and Shift+Tab that a box leaves (or the layer has): the next field drawn.
        if (e.EventType == irr::EET_KEY_INPUT_EVENT && e.KeyInput.Key == irr::KEY_TAB && !e.KeyInput.Control) {
            if (e.KeyInput.PressedDown)
                host_.tabPressed(e.KeyInput.Shift);
            return true;
        }
        // A box took the keys otherwise: its field is the screen's first responder.
        if (e.EventType == irr::EET_GUI_EVENT && e.GUIEvent.EventType == irr::gui::EGET_ELEMENT_FOCUSED)
            host_.boxFocused(e.GUIEvent.Caller);
        if (e.EventType == irr::EET_MOUSE_INPUT_EVENT && e.MouseInput.Event == irr::EMIE_MOUSE_WHEEL)
            return host_.wheel(e.MouseInput.X, e.MouseInput.Y, e.MouseInput.Wheel);
        return IGUIElement::OnEvent(e);
    }

private:
    GuiScreenHost& host_;
};

GuiScreenHost::GuiScreenHost(std::shared_ptr<I_Dispatch> dispatch, irr::IrrlichtDevice* device,
                             I_EventReceiver* events)
    : ScreenHost(std::move(dispatch)), device_(device)
{
    auto* env = device_->getGUIEnvironment();
    const auto size = device_->getVideoDriver()->getScreenSize();
    layer_ = new Layer(*this, env, recti(0, 0, int(size.Width), int(size.Height)));
    layer_->setVisible(false);
    layer_->setTabGroup(true); // Tab stays among the screen's boxes
    // Keys typed into a drawn field are the field's, not the game's; and
    // while a screen is up (it is modal) no key reaches the game: an Esc
    // must not open the game's exit dialog under it.
    // One probe asks every live host: a host that goes must not take the
    // keys away from one still up.
    liveHosts().push_back(this);
    platform::setOtherTextFocusProbe([] {
        return std::any_of(liveHosts().begin(), liveHosts().end(),
                           [](const GuiScreenHost* host) { return host->holdsKeys(); });
    });
    // Esc closes the topmost of what the newest host showing anything shows,
    // as that thing's own cancel, back or close button does.
    platform::setEscapeTaker(kEscapeLevel, [] {
        const auto hosts = liveHosts();
        for (auto it = hosts.rbegin(); it != hosts.rend(); ++it)
            if ((*it)->anythingShown())
                return (*it)->escape();
        return false;
    });
    if (events) {
        std::weak_ptr<int> alive = alive_;
        events->regTouchEvent(
            [this, alive](const xEvent::xTouchInput& t) {
                if (alive.expired())
                    return false;
                return touch(t.Event, t.X, t.Y);
            },
            0);
    }
}

std::vector<GuiScreenHost*>& GuiScreenHost::liveHosts()
{
    static std::vector<GuiScreenHost*> hosts;
    return hosts;
}

bool GuiScreenHost::holdsKeys() const
{
    if (anythingShown())
        return true;
    irr::gui::IGUIElement* focus = device_->getGUIEnvironment()->getFocus();
    return focus && std::any_of(boxes_.begin(), boxes_.end(), [focus](const auto& b) { return b.second == focus; });
}

GuiScreenHost::~GuiScreenHost()
{
    auto& hosts = liveHosts();
    hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
    if (hosts.empty()) {
        platform::setOtherTextFocusProbe({});
        platform::setEscapeTaker(kEscapeLevel, {});
    }
    for (auto& b : boxes_)
        b.second->remove();
    layer_->remove();
    layer_->drop();
}

float GuiScreenHost::scale() const
{
    const auto size = device_->getVideoDriver()->getScreenSize();
    return std::max(0.5f, float(size.Height) / 480.f);
}

recti GuiScreenHost::panelRect() const
{
    auto top = topScreen();
    const auto size = device_->getVideoDriver()->getScreenSize();
    if (!top || !top->view())
        return recti();
    const float s = scale();
    const int w = int(top->view()->frame.width * s), h = int(top->view()->frame.height * s);
    const int x = (int(size.Width) - w) / 2, y = (int(size.Height) - h) / 2;
    return recti(x, y, x + w, y + h);
}

recti GuiScreenHost::pixelRect(const View& target) const
{
    auto top = topScreen();
    recti found;
    if (!top || !top->view())
        return found;
    const float s = scale();
    const recti panel = panelRect();
    walk(*top->view(), panel.UpperLeftCorner - position2di(int(top->view()->frame.x * s), int(top->view()->frame.y * s)),
         [&](const View& v, const position2di& o) {
             if (&v == &target)
                 found = recti(o.X + int(v.frame.x * s), o.Y + int(v.frame.y * s),
                               o.X + int((v.frame.x + v.frame.width) * s), o.Y + int((v.frame.y + v.frame.height) * s));
         },
         s);
    return found;
}

recti GuiScreenHost::rowViewRect(const TableView& table, int row, const View& view) const
{
    const recti t = pixelRect(table);
    const float s = scale();
    const position2di o(t.UpperLeftCorner.X,
                        t.UpperLeftCorner.Y + int(table.rowHeight * s) * row - int(table.contentOffset * s));
    return recti(o.X + int(view.frame.x * s), o.Y + int(view.frame.y * s),
                 o.X + int((view.frame.x + view.frame.width) * s), o.Y + int((view.frame.y + view.frame.height) * s));
}

recti GuiScreenHost::alertRect() const
{
    const auto size = device_->getVideoDriver()->getScreenSize();
    const float s = scale();
    const int w = int(270 * s), h = int(140 * s);
    const int x = (int(size.Width) - w) / 2, y = (int(size.Height) - h) / 2;
    return recti(x, y, x + w, y + h);
}

std::vector<recti> GuiScreenHost::alertButtonRects() const
{
    std::vector<recti> out;
    if (alerts().empty())
        return out;
    const recti a = alertRect();
    const int n = int(alerts().back().buttons.size());
    const int h = int(44 * scale());
    for (int i = 0; i < n; ++i)
        out.emplace_back(a.UpperLeftCorner.X + a.getWidth() * i / n, a.LowerRightCorner.Y - h,
                         a.UpperLeftCorner.X + a.getWidth() * (i + 1) / n, a.LowerRightCorner.Y);
    return out;
}

void GuiScreenHost::drawText(const std::string& text, const recti& r, SColor color, double size, bool centre,
                             const recti* clip)
{
    drawBoxText(device_, text, r, color, std::max(8, int(size * scale())), centre, clip);
}

namespace {

// A rectangle's one-pixel outline, cut to the clip.
void outline(irr::video::IVideoDriver* driver, const recti& r, SColor c, const recti& clip)
{
    driver->draw2DRectangle(
        c, recti(r.UpperLeftCorner.X, r.UpperLeftCorner.Y, r.LowerRightCorner.X, r.UpperLeftCorner.Y + 1), &clip);
    driver->draw2DRectangle(
        c, recti(r.UpperLeftCorner.X, r.LowerRightCorner.Y - 1, r.LowerRightCorner.X, r.LowerRightCorner.Y),
        &clip);
    driver->draw2DRectangle(
        c, recti(r.UpperLeftCorner.X, r.UpperLeftCorner.Y, r.UpperLeftCorner.X + 1, r.LowerRightCorner.Y), &clip);
    driver->draw2DRectangle(
        c, recti(r.LowerRightCorner.X - 1, r.UpperLeftCorner.Y, r.LowerRightCorner.X, r.LowerRightCorner.Y),
        &clip);
}

} // namespace

void GuiScreenHost::drawPicture(const ImageView& v, const recti& r, const recti& clip)
{
    if (!v.image || !clip.isRectCollided(r))
        return;
    auto* driver = device_->getVideoDriver();
    // A picture of the bundle, scaled to the view.
    struct stat st {};
    if (!v.image->file.empty() && ::stat(v.image->file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (irr::video::ITexture* texture = driver->getTexture(v.image->file.c_str())) {
            const auto ts = texture->getOriginalSize();
            driver->draw2DImage(texture, r, recti(0, 0, int(ts.Width), int(ts.Height)), &clip, nullptr, true);
            return;
        }
    }
    // The drop-down arrow: a chevron pointing down, turned with the view.
    if (v.image->name != "dodev_list_arrow")
        return;
    const float w = float(std::min(r.getWidth(), r.getHeight())) * 0.35f;
    const irr::core::vector2df c(float(r.getCenter().X), float(r.getCenter().Y));
    const float cs = float(std::cos(v.rotation)), sn = float(std::sin(v.rotation));
    auto at = [&](float x, float y) {
        return position2di(int(c.X + x * cs - y * sn + 0.5f), int(c.Y + x * sn + y * cs + 0.5f));
    };
    const SColor ink(255, 90, 90, 90);
    const int thick = std::max(1, int(scale()));
    for (int d = -thick; d <= thick; ++d) {
        const float o = float(d) * 0.75f;
        driver->draw2DLine(at(-w, -w / 2 + o), at(0, w / 2 + o), ink);
        driver->draw2DLine(at(0, w / 2 + o), at(w, -w / 2 + o), ink);
    }
}

void GuiScreenHost::drawView(const View& v, const position2di& o, const recti& clip)
{
    auto* driver = device_->getVideoDriver();
    const float s = scale();
    const recti r(o.X + int(v.frame.x * s), o.Y + int(v.frame.y * s), o.X + int((v.frame.x + v.frame.width) * s),
                  o.Y + int((v.frame.y + v.frame.height) * s));
    std::optional<Color> fill = v.backgroundColor;
    if (auto* b = dynamic_cast<const Button*>(&v)) {
        if (auto img = b->backgroundImage(); img && img->fill)
            fill = img->fill;
    }
    if (auto* t = dynamic_cast<const TextField*>(&v); t && !fill)
        fill = Color::white();
    if (fill && fill->a > 0)
        driver->draw2DRectangle(toIrrColor(*fill), r, &clip);
    if (v.borderColor && v.borderWidth > 0)
        outline(driver, r, toIrrColor(*v.borderColor), clip);
    if (auto* l = dynamic_cast<const Label*>(&v)) {
        // An attributed text takes the plain one's place; underlined runs
        // underline the whole line.
        const std::string& text = l->attributedText ? l->attributedText->text : l->text;
        drawText(text, r, toIrrColor(l->textColor), l->font.size, l->alignment == TextAlignment::Center, &clip);
        if (l->attributedText && !text.empty() &&
            std::any_of(l->attributedText->runs.begin(), l->attributedText->runs.end(),
                        [](const AttributedText::Run& run) { return run.underline; }))
            driver->draw2DRectangle(toIrrColor(l->textColor),
                                    recti(r.UpperLeftCorner.X, r.LowerRightCorner.Y - 2, r.LowerRightCorner.X,
                                          r.LowerRightCorner.Y - 1),
                                    &clip);
    } else if (auto* b = dynamic_cast<const Button*>(&v)) {
        // Without a colour of its own the title stands out from its background.
        const bool lightFill = !fill || fill->a < 0.5f || (fill->r + fill->g + fill->b) > 2.4f;
        drawText(b->attributedTitle ? b->attributedTitle->text : b->title(), r,
                 toIrrColor(b->titleColor().value_or(lightFill ? Color::black() : Color::white())),
                 b->titleFont.size, true, &clip);
    } else if (auto* t = dynamic_cast<const TextField*>(&v); t && t->text.empty()) {
        const recti inset(r.UpperLeftCorner.X + int(4 * s), r.UpperLeftCorner.Y, r.LowerRightCorner.X,
                          r.LowerRightCorner.Y);
        drawText(t->placeholder, inset, SColor(255, 170, 170, 170), t->font.size, false, &clip);
    } else if (auto* t = dynamic_cast<const TextField*>(&v);
               t && boxes_.find(const_cast<TextField*>(t)) == boxes_.end()) {
        // No box draws the text (an alert is up): the form keeps showing
        // what was typed, under the alert's dim as the rest of it.
        const recti inset(r.UpperLeftCorner.X + int(4 * s), r.UpperLeftCorner.Y, r.LowerRightCorner.X,
                          r.LowerRightCorner.Y);
        const std::string shown =
            t->secureTextEntry ? std::string(utf8ToWide(t->text).size(), '*') : t->text;
        drawText(shown, inset, toIrrColor(t->textColor), t->font.size, false, &clip);
    } else if (auto* i = dynamic_cast<const ImageView*>(&v)) {
        drawPicture(*i, r, clip);
    } else if (auto* t = dynamic_cast<const TableView*>(&v)) {
        // The rows scrolled by the offset, cut to the table.
        recti inside = r;
        inside.clipAgainst(clip);
        const int rows = t->numberOfRows ? t->numberOfRows() : 0;
        const int h = int(t->rowHeight * s);
        const int top = r.UpperLeftCorner.Y - int(t->contentOffset * s);
        for (int i = 0; h > 0 && i < rows; ++i) {
            const recti row(r.UpperLeftCorner.X, top + h * i, r.LowerRightCorner.X, top + h * (i + 1));
            if (row.LowerRightCorner.Y <= inside.UpperLeftCorner.Y)
                continue;
            if (row.UpperLeftCorner.Y >= inside.LowerRightCorner.Y)
                break;
            const recti text(row.UpperLeftCorner.X + int(8 * s), row.UpperLeftCorner.Y, row.LowerRightCorner.X,
                             row.LowerRightCorner.Y);
            drawText(t->textOfRow ? t->textOfRow(i) : std::string(), text, SColor(255, 40, 40, 40), 15, false,
                     &inside);
            driver->draw2DRectangle(SColor(255, 220, 220, 220),
                                    recti(row.UpperLeftCorner.X, row.LowerRightCorner.Y - 1,
                                          row.LowerRightCorner.X, row.LowerRightCorner.Y),
                                    &inside);
            if (t->viewsOfRow)
                for (const auto& cell : t->viewsOfRow(i))
                    if (cell && !cell->hidden)
                        drawView(*cell, row.UpperLeftCorner, inside);
        }
    }
    const position2di inner(r.UpperLeftCorner);
    for (const auto& sub : v.subviews)
        if (sub && !sub->hidden)
            drawView(*sub, inner, clip);
}

void GuiScreenHost::draw()
{
    syncFields(); // placeholders show while a field is empty
    syncFocus();  // a screen may have moved the keys on since
    auto* driver = device_->getVideoDriver();
    const auto size = driver->getScreenSize();
    const recti screen(0, 0, int(size.Width), int(size.Height));
    if (!stacks().empty() || !alerts().empty())
        driver->draw2DRectangle(SColor(110, 0, 0, 0), screen);
    if (auto top = topScreen(); top && top->view()) {
        const recti panel = panelRect();
        const float s = scale();
        drawView(*top->view(),
                 panel.UpperLeftCorner - position2di(int(top->view()->frame.x * s), int(top->view()->frame.y * s)),
                 screen);
    }
}

void GuiScreenHost::drawAbove()
{
    auto* driver = device_->getVideoDriver();
    const auto size = driver->getScreenSize();
    const recti screen(0, 0, int(size.Width), int(size.Height));
    if (!alerts().empty()) {
        const AlertSpec& a = alerts().back();
        const recti box = alertRect();
        const float s = scale();
        driver->draw2DRectangle(SColor(90, 0, 0, 0), screen);
        driver->draw2DRectangle(SColor(250, 248, 248, 248), box);
        drawText(a.title, recti(box.UpperLeftCorner.X, box.UpperLeftCorner.Y + int(10 * s), box.LowerRightCorner.X,
                                box.UpperLeftCorner.Y + int(40 * s)),
                 SColor(255, 0, 0, 0), 17, true);
        drawText(a.message, recti(box.UpperLeftCorner.X + int(10 * s), box.UpperLeftCorner.Y + int(40 * s),
                                  box.LowerRightCorner.X - int(10 * s), box.LowerRightCorner.Y - int(48 * s)),
                 SColor(255, 60, 60, 60), 14, true);
        const auto buttons = alertButtonRects();
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            driver->draw2DLine(buttons[i].UpperLeftCorner, position2di(buttons[i].LowerRightCorner.X,
                                                                       buttons[i].UpperLeftCorner.Y),
                               SColor(255, 200, 200, 200));
            if (i > 0)
                driver->draw2DLine(buttons[i].UpperLeftCorner,
                                   position2di(buttons[i].UpperLeftCorner.X, buttons[i].LowerRightCorner.Y),
                                   SColor(255, 200, 200, 200));
            drawText(a.buttons[i], buttons[i], SColor(255, 0, 122, 255), 17, true);
        }
    }
    // Notices and overlays: a dark box in the middle of their view (the window's here).
    const auto overlays = visibleOverlays();
    if (!overlays.empty()) {
        const OverlayPtr& o = overlays.back();
        const float s = scale();
        const int w = std::min(int(std::max<std::size_t>(120, 14 * utf8ToWide(o->text).size() + 40) * s),
                               screen.getWidth() - int(40 * s));
        const int h = int((o->spinner ? 90 : 50) * s);
        const recti box((screen.getWidth() - w) / 2, (screen.getHeight() - h) / 2, (screen.getWidth() + w) / 2,
                        (screen.getHeight() + h) / 2);
        driver->draw2DRectangle(SColor(200, 0, 0, 0), box);
        if (o->spinner) {
            const position2di c(box.getCenter().X, box.UpperLeftCorner.Y + int(30 * s));
            for (int i = 0; i < 8; ++i) {
                const float a = float(i) * 3.14159265f / 4.f;
                const position2di p(c.X + int(14 * s * std::cos(a)), c.Y + int(14 * s * std::sin(a)));
                const int d = std::max(2, int(3 * s));
                driver->draw2DRectangle(SColor(255 - i * 24, 255, 255, 255), recti(p.X - d, p.Y - d, p.X + d, p.Y + d));
            }
        }
        drawText(o->text, recti(box.UpperLeftCorner.X, box.LowerRightCorner.Y - int(44 * s), box.LowerRightCorner.X,
                                box.LowerRightCorner.Y),
                 SColor(255, 255, 255, 255), 15, true);
    }
}

bool GuiScreenHost::fieldsTakeKeys() const
{
    // A notice (one button, nothing waiting on the answer) is read, not
    // answered: the keys stay with the field the player was typing in.
    const auto& a = alerts();
    return std::all_of(a.begin(), a.end(),
                       [](const AlertSpec& n) { return !n.delegate && n.buttons.size() <= 1; });
}

void GuiScreenHost::syncFields()
{
    bool typedOn = false;
    const std::size_t noticesBefore = alerts().size();
    for (auto& [field, box] : boxes_) {
        // Typed since the last look: the screen may take or refuse it. Text
        // the screen set itself goes the other way, into the box.
        const std::string typed = wideToUtf8(box->getText());
        std::string& last = synced_[field];
        if (typed != last) {
            field->typed(typed);
            typedOn = true;
        }
        if (utf8ToWide(field->text) != box->getText())
            box->setText(utf8ToWide(field->text).c_str());
        last = field->text;
        // The field's look as the screen has it now: stars or clear text,
        // and its place (a form lifted over the keyboard moves it).
        if (box->isPasswordBox() != field->secureTextEntry)
            box->setPasswordBox(field->secureTextEntry, L'*');
        const recti r = pixelRect(*field);
        if (r != box->getRelativePosition())
            box->setRelativePosition(r);
    }
    // Typing on past notices puts them away: the player has read them, and
    // none of them may stay over the field being typed in (or over the game
    // once the form is done). After the frame being drawn: putting them
    // away makes the boxes again and raises the layer.
    if (typedOn && noticesBefore > 0 && alerts().size() == noticesBefore && fieldsTakeKeys()) {
        std::weak_ptr<int> alive = alive_;
        hostDispatch().toMain([this, alive, noticesBefore] {
            if (alive.expired() || alerts().size() != noticesBefore || !fieldsTakeKeys())
                return; // answered already, or another alert came since
            while (!alerts().empty())
                answerAlert(0);
        });
    }
}

void GuiScreenHost::rebuildFields()
{
    syncFields();
    for (auto& b : boxes_)
        b.second->remove();
    boxes_.clear();
    synced_.clear();
    auto top = topScreen();
    if (!top || !top->view() || !fieldsTakeKeys())
        return;
    auto* env = device_->getGUIEnvironment();
    // Tab and Shift+Tab go from box to box in the order the fields are drawn.
    irr::s32 order = 0;
    for (const auto& field : top->fieldsInDrawnOrder()) {
        const recti r = pixelRect(*field);
        auto* box = env->addEditBox(utf8ToWide(field->text).c_str(), r, false, layer_);
        box->setTabOrder(order++);
        box->setOverrideFont(fontcache::getFont(device_, std::max(8, int(field->font.size * scale()))));
        box->setDrawBackground(false);
        if (field->secureTextEntry)
            box->setPasswordBox(true, L'*');
        box->setMax(field->maxLength > 0 ? irr::u32(field->maxLength) : 64);
        // The caret after what the field holds, so that typing goes on where
        // it stopped (a box made again after an alert starts at its front).
        irr::SEvent end{};
        end.EventType = irr::EET_KEY_INPUT_EVENT;
        end.KeyInput.Key = irr::KEY_END;
        end.KeyInput.PressedDown = true;
        box->OnEvent(end);
        boxes_[field.get()] = box;
        synced_[field.get()] = field->text;
    }
}

void GuiScreenHost::syncFocus()
{
    auto* env = device_->getGUIEnvironment();
    auto top = topScreen();
    irr::gui::IGUIEditBox* box = nullptr;
    if (top && fieldsTakeKeys())
        if (auto field = top->firstResponder())
            if (auto it = boxes_.find(field.get()); it != boxes_.end())
                box = it->second;
    if (box) {
        if (env->getFocus() != box)
            env->setFocus(box);
        if (!keyboardUp_) {
            keyboardUp_ = true;
            keyboardShown(kKeyboardHeight);
        }
        return;
    }
    // No field takes the keys: none of the boxes keeps the focus (the layer
    // takes it while shown, so the wheel reaches it, and lets it go when hidden).
    irr::gui::IGUIElement* focus = env->getFocus();
    const bool ours = focus == layer_ || std::any_of(boxes_.begin(), boxes_.end(),
                                                     [focus](const auto& b) { return b.second == focus; });
    irr::gui::IGUIElement* want = layer_->isVisible() ? layer_ : nullptr;
    if ((ours || focus == nullptr) && focus != want)
        env->setFocus(want);
    if (keyboardUp_ && fieldsTakeKeys()) {
        keyboardUp_ = false;
        keyboardHidden();
    }
}

void GuiScreenHost::boxFocused(irr::gui::IGUIElement* caller)
{
    auto top = topScreen();
    if (!top || !fieldsTakeKeys())
        return;
    for (const auto& [name, view] : top->outlets())
        if (auto it = boxes_.find(dynamic_cast<TextField*>(view.get())); it != boxes_.end() && it->second == caller) {
            syncFields();
            top->becomeFirstResponder(std::dynamic_pointer_cast<TextField>(view));
            return;
        }
}

void GuiScreenHost::tabPressed(bool backwards)
{
    auto top = topScreen();
    if (!top || !fieldsTakeKeys())
        return;
    const auto fields = top->fieldsInDrawnOrder();
    if (fields.empty())
        return;
    const auto at = std::find(fields.begin(), fields.end(), top->firstResponder());
    std::shared_ptr<TextField> next;
    if (at == fields.end())
        next = backwards ? fields.back() : fields.front();
    else if (backwards)
        next = at == fields.begin() ? fields.back() : *(at - 1);
    else
        next = at + 1 == fields.end() ? fields.front() : *(at + 1);
    syncFields();
    top->becomeFirstResponder(next);
    syncFocus();
}

void GuiScreenHost::enterPressed(irr::gui::IGUIElement* caller)
{
    std::shared_ptr<TextField> field;
    if (auto top = topScreen())
        for (const auto& [name, view] : top->outlets())
            if (auto it = boxes_.find(dynamic_cast<TextField*>(view.get()));
                it != boxes_.end() && it->second == caller)
                field = std::dynamic_pointer_cast<TextField>(view);
    if (!field)
        return;
    syncFields(); // the screen reads what was typed
    // The box is still handling its key: what the screen does next (a push,
    // an alert) may remove it, so the screen hears the key after the event.
    std::weak_ptr<int> alive = alive_;
    std::weak_ptr<TextField> weak = field;
    hostDispatch().toMain([this, alive, weak] {
        auto f = weak.lock();
        auto top = topScreen();
        if (alive.expired() || !f || !top)
            return;
        const auto& outlets = top->outlets();
        if (std::none_of(outlets.begin(), outlets.end(), [&](const auto& o) { return o.second == f; }))
            return; // the field's screen is no longer on top
        syncFields();
        top->textFieldShouldReturn(*f);
        syncFocus();
    });
}

void GuiScreenHost::raise()
{
    if (anythingShown() && layer_->getParent())
        layer_->getParent()->bringToFront(layer_);
}

void GuiScreenHost::changed()
{
    layer_->setVisible(anythingShown());
    if (anythingShown())
        layer_->getParent()->bringToFront(layer_);
    rebuildFields();
    syncFocus();
}

std::optional<GuiScreenHost::Hit> GuiScreenHost::hitIn(const std::shared_ptr<View>& v, const position2di& o,
                                                       const position2di& p) const
{
    const float s = scale();
    const recti r(o.X + int(v->frame.x * s), o.Y + int(v->frame.y * s),
                  o.X + int((v->frame.x + v->frame.width) * s), o.Y + int((v->frame.y + v->frame.height) * s));
    // What is drawn later lies on top: the subviews, the last first, then the view.
    for (auto it = v->subviews.rbegin(); it != v->subviews.rend(); ++it)
        if (*it && !(*it)->hidden)
            if (auto hit = hitIn(*it, r.UpperLeftCorner, p))
                return hit;
    if (!r.isPointInside(p))
        return std::nullopt;
    if (auto t = std::dynamic_pointer_cast<TableView>(v)) {
        const int row = t->rowAt((p.Y - r.UpperLeftCorner.Y) / s);
        if (row >= 0 && t->viewsOfRow) {
            const auto cells = t->viewsOfRow(row);
            for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
                auto b = std::dynamic_pointer_cast<Button>(*it);
                if (b && !b->hidden && b->userInteractionEnabled && rowViewRect(*t, row, *b).isPointInside(p))
                    return Hit{b, t, row};
            }
        }
        if (t->userInteractionEnabled)
            return Hit{t, t, row};
        return std::nullopt;
    }
    const bool control = dynamic_cast<const Button*>(v.get()) || dynamic_cast<const TextField*>(v.get());
    if (control && v->userInteractionEnabled)
        return Hit{v, nullptr, -1};
    return std::nullopt; // labels, pictures and plain views let touches through
}

std::optional<GuiScreenHost::Hit> GuiScreenHost::hitAt(const position2di& p) const
{
    auto top = topScreen();
    if (!top || !top->view())
        return std::nullopt;
    const float s = scale();
    const position2di origin =
        panelRect().UpperLeftCorner - position2di(int(top->view()->frame.x * s), int(top->view()->frame.y * s));
    return hitIn(top->view(), origin, p);
}

bool GuiScreenHost::touch(int event, int x, int y)
{
    if (!anythingShown()) {
        drag_ = {};
        return false;
    }
    syncFields();
    const position2di p(x, y);
    if (!alerts().empty()) {
        drag_ = {};
        if (event == xEvent::TOUCH_LEFT_UP) {
            const auto buttons = alertButtonRects();
            for (std::size_t i = 0; i < buttons.size(); ++i)
                if (buttons[i].isPointInside(p)) {
                    answerAlert(int(i));
                    break;
                }
        }
        return true;
    }
    auto top = topScreen();
    if (!top || !top->view())
        return true; // modal: the game beneath gets nothing
    if (event == xEvent::TOUCH_PRESSED_DOWN) {
        drag_ = {};
        if (auto hit = hitAt(p); hit && hit->table)
            drag_ = {hit->table, y, y, false};
        return true;
    }
    if (event == xEvent::TOUCH_MOVED) {
        if (auto t = drag_.table.lock()) {
            if (!drag_.moved && std::abs(y - drag_.startY) >= kDragSlop * scale())
                drag_.moved = true;
            if (drag_.moved) {
                t->scrollBy((drag_.lastY - y) / scale());
                drag_.lastY = y;
            }
        }
        return true;
    }
    // The release: a drag ends; anything else is a click.
    const bool dragged = drag_.moved;
    drag_ = {};
    if (dragged)
        return true;
    const auto hit = hitAt(p);
    if (!hit) {
        top->endEditing(); // a touch beside every control puts the keyboard away
    } else if (auto b = std::dynamic_pointer_cast<Button>(hit->view)) {
        b->touchUpInside();
    } else if (auto f = std::dynamic_pointer_cast<TextField>(hit->view)) {
        top->becomeFirstResponder(f);
    } else if (hit->table && hit->row >= 0) {
        hit->table->selectRow(hit->row);
    }
    syncFocus();
    return true;
}

bool GuiScreenHost::wheel(int x, int y, float delta)
{
    if (!anythingShown())
        return false;
    if (!alerts().empty())
        return true;
    if (auto hit = hitAt(position2di(x, y)); hit && hit->table)
        hit->table->scrollBy(-delta * hit->table->rowHeight);
    return true;
}

} // namespace sdk
