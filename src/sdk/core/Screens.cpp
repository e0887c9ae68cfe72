/*
 * Builds screens from JSON scene files and keeps the stacks of screens, the alerts and the
 * overlays shown over the game. A Storyboard reads a scene, makes the view controller with the
 * registered factory or as a plain one, fills in its views and then calls viewDidLoad. A
 * ScreenHost takes it from there: attaching sets the controller's host and calls viewWillAppear,
 * and removal calls viewDidDisappear and clears the host. Changes to stacks, alerts and overlays
 * end in changed().
 */
#include "sdk/core/Screens.h"

#include "sdk/core/Dispatch.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/util/JsonReply.h"

#include "base/Platform.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <optional>
#include <mutex>

namespace sdk {

// Ten rows of 44 in a frame 300 high give 440 - 300 = 140; three rows give a negative number,
// raised to 0.
double TableView::maxContentOffset() const
{
    const int rows = numberOfRows ? numberOfRows() : 0;
    return std::max(0.0, rows * rowHeight - frame.height);
}

// std::clamp needs its lower bound not above the upper one, which holds because maxContentOffset
// is at least 0.
void TableView::scrollBy(double dy) { contentOffset = std::clamp(contentOffset + dy, 0.0, maxContentOffset()); }

// y counts from the table's top edge, not from the first row. With an offset of 60 and rows of 44,
// y = 50 gives 110 / 44, so row 2. Space below the last row gives -1.
int TableView::rowAt(double y) const
{
    const int rows = numberOfRows ? numberOfRows() : 0;
    // The rowHeight test also keeps the division below from dividing by zero.
    if (y < 0 || y >= frame.height || rowHeight <= 0)
        return -1;
    const int row = static_cast<int>((y + contentOffset) / rowHeight);
    return row < rows ? row : -1;
}

void TableView::selectRow(int row)
{
    if (!userInteractionEnabled || hidden || row < 0)
        return;
    // Without a numberOfRows callback there is no upper bound to test, and the row goes on to
    // didSelectRow as it is.
    if (numberOfRows && row >= numberOfRows())
        return;
    if (didSelectRow)
        didSelectRow(row);
}

namespace {

// The map is made on first use, so a registration during static initialisation of another file
// finds it ready.
std::map<std::string, ScreenFactory>& factories()
{
    static std::map<std::string, ScreenFactory> f;
    return f;
}

// r keeps the caller's values unless j is an array of four numbers, so a default set beforehand
// survives a missing frame.
bool readRect(const nlohmann::json& j, Rect& r)
{
    if (!j.is_array() || j.size() != 4)
        return false;
    for (const auto& v : j)
        if (!v.is_number())
            return false;
    r = {j[0].get<double>(), j[1].get<double>(), j[2].get<double>(), j[3].get<double>()};
    return r.width >= 0 && r.height >= 0;
}

// Channels are whole numbers from 0 to 255, but the optional fourth entry, alpha, runs from 0 to
// 1: [255, 0, 0, 0.5] is half-transparent red. One bad entry refuses the whole colour.
std::optional<Color> readColor(const nlohmann::json& j)
{
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        return std::nullopt;
    int rgb[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const auto v = jsonIntegerIn(j[i], 0, 255);
        if (!j[i].is_number() || !v)
            return std::nullopt;
        rgb[i] = static_cast<int>(*v);
    }
    Color c = Color::rgb255(rgb[0], rgb[1], rgb[2]);
    if (j.size() == 4) {
        const auto a = jsonNumberIn(j[3], 0.0, 1.0);
        if (!a)
            return std::nullopt;
        c.a = static_cast<float>(*a);
    }
    return c;
}

// A missing key and a value that is not a string both read as empty text.
std::string text(const nlohmann::json& o, const char* key)
{
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Returns null for an unknown kind, on which loadScene refuses the whole scene. Unusable fonts,
// colours and lengths are milder: the view keeps its own default.
std::shared_ptr<View> makeOutlet(const nlohmann::json& o)
{
    const std::string kind = text(o, "kind");
    std::shared_ptr<View> v;
    if (kind == "label") {
        auto l = std::make_shared<Label>();
        l->text = tr(text(o, "text"));
        if (o.contains("fontSize") && o["fontSize"].is_number())
            l->font.size = o["fontSize"].get<double>();
        if (text(o, "align") == "center")
            l->alignment = TextAlignment::Center;
        if (auto c = readColor(o.value("color", nlohmann::json())))
            l->textColor = *c;
        v = l;
    } else if (kind == "button") {
        auto b = std::make_shared<Button>();
        b->setTitle(tr(text(o, "title")), ControlState::Normal);
        v = b;
    } else if (kind == "textField") {
        auto t = std::make_shared<TextField>();
        t->placeholder = tr(text(o, "placeholder"));
        t->secureTextEntry = o.value("secure", false);
        const std::string kb = text(o, "keyboard");
        if (kb == "number")
            t->keyboard = TextField::Keyboard::Number;
        else if (kb == "phone")
            t->keyboard = TextField::Keyboard::Phone;
        else if (kb == "email")
            t->keyboard = TextField::Keyboard::Email;
        // Only a non-negative integer counts, and it is capped before the cast: 10000 becomes
        // 4096.
        if (const auto max = o.find("maxLength"); max != o.end() && max->is_number_unsigned())
            t->maxLength = static_cast<std::size_t>(std::min<std::uint64_t>(max->get<std::uint64_t>(), 4096));
        v = t;
    } else if (kind == "table") {
        v = std::make_shared<TableView>();
    } else if (kind == "image") {
        auto i = std::make_shared<ImageView>();
        if (const std::string name = text(o, "image"); !name.empty()) {
            // The name is kept even without a resource bundle; with one, "logo" gets the file
            // "<bundle>/logo.png", and nothing here tests that it exists.
            auto image = std::make_shared<Image>();
            image->name = name;
            // A picture of the bundle under that name, when there is one.
            if (auto bundle = StoryboardFactory::getResourceBundle())
                image->file = *bundle + "/" + name + ".png";
            i->image = image;
        }
        v = i;
    } else if (kind == "view") {
        v = std::make_shared<View>();
    } else {
        return nullptr;
    }
    // A box English needs laid out otherwise has a frame of its own for it.
    readRect(o.value(sdkEnglish() && o.contains("frame_en") ? "frame_en" : "frame", nlohmann::json()), v->frame);
    // No usable colour means no background at all, unlike the root view in loadScene, which falls
    // back to white.
    v->backgroundColor = readColor(o.value("background", nlohmann::json()));
    if (o.contains("corner") && o["corner"].is_number())
        v->cornerRadius = o["corner"].get<double>();
    v->hidden = o.value("hidden", false);
    return v;
}

} // namespace

// The new field is stored before either callback runs, so code called from them already sees it as
// the current one. The old field ends before the new one begins, and choosing the current field
// again calls nothing.
void ViewController::becomeFirstResponder(const std::shared_ptr<TextField>& field)
{
    auto old = firstResponder_.lock();
    if (old == field)
        return;
    firstResponder_ = field;
    if (old)
        textFieldDidEndEditing(old);
    if (field)
        textFieldDidBeginEditing(field);
}

void ViewController::endEditing() { becomeFirstResponder(nullptr); }

std::shared_ptr<Button> ViewController::escapeButton() const
{
    // Only a button the player sees: none of the views it lies in is hidden.
    std::function<bool(const std::shared_ptr<View>&, const View*)> shown = [&](const std::shared_ptr<View>& v,
                                                                               const View* target) {
        // Tested before the target itself, so a hidden view cuts off everything below it.
        if (!v || v->hidden)
            return false;
        if (v.get() == target)
            return true;
        return std::any_of(v->subviews.begin(), v->subviews.end(),
                           [&](const std::shared_ptr<View>& sub) { return shown(sub, target); });
    };
    // The order of the names decides: a usable backButton wins over a closeButton on the same
    // screen.
    for (const char* name : {"backButton", "closeButton", "navigationBarClose"})
        if (auto b = outlet<Button>(name); b && b->userInteractionEnabled && shown(view_, b.get()))
            return b;
    return nullptr;
}

// Frames are relative to the parent view, so the walk adds up the origins: a field at y = 10
// inside a view at y = 100 is placed at 110. Hidden views are skipped with all they contain.
std::vector<std::shared_ptr<TextField>> ViewController::fieldsInDrawnOrder() const
{
    struct Placed {
        std::shared_ptr<TextField> field;
        double x, y;
    };
    std::vector<Placed> placed;
    std::function<void(const std::shared_ptr<View>&, double, double)> visit = [&](const std::shared_ptr<View>& v,
                                                                                  double ox, double oy) {
        if (!v || v->hidden)
            return;
        const double x = ox + v->frame.x, y = oy + v->frame.y;
        if (auto f = std::dynamic_pointer_cast<TextField>(v))
            placed.push_back({f, x, y});
        for (const auto& sub : v->subviews)
            visit(sub, x, y);
    };
    // The walk starts at the root's children with origin 0, so the root's own frame does not
    // count.
    if (view_)
        for (const auto& sub : view_->subviews)
            visit(sub, 0, 0);
    // Only the fields the scene names: the host draws a box for each of those.
    placed.erase(std::remove_if(placed.begin(), placed.end(),
                                [&](const Placed& p) {
                                    return std::none_of(outlets_.begin(), outlets_.end(),
                                                        [&](const auto& o) { return o.second == p.field; });
                                }),
                 placed.end());
    // Top to bottom, then left to right: (200, 50), (10, 90), (10, 50) become (10, 50), (200, 50),
    // (10, 90). Only an equal y makes one row, and fields at the same place keep their tree order.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    std::vector<std::shared_ptr<TextField>> out;
    for (auto& p : placed)
        out.push_back(std::move(p.field));
    return out;
}

// There is no wrapping round: the last field has no next and the first none before it. A field
// that is hidden or not among the outlets also gives null.
std::shared_ptr<TextField> ViewController::fieldAfter(const TextField& field, bool backwards) const
{
    const auto fields = fieldsInDrawnOrder();
    const auto it =
        std::find_if(fields.begin(), fields.end(), [&](const std::shared_ptr<TextField>& f) { return f.get() == &field; });
    if (it == fields.end())
        return nullptr;
    if (backwards)
        return it == fields.begin() ? nullptr : *(it - 1);
    return it + 1 == fields.end() ? nullptr : *(it + 1);
}

// Submits only when fieldAfter finds no next field; before that, return just moves the focus on.
void ViewController::returnInForm(const TextField& field, const std::function<void()>& submit)
{
    if (auto next = fieldAfter(field)) {
        becomeFirstResponder(next);
        return;
    }
    if (submit)
        submit();
}

// Returns the factory that was replaced, empty if there was none. Registering that result again
// restores the earlier state, because an empty factory erases the entry.
ScreenFactory registerScreen(const std::string& identifier, ScreenFactory factory)
{
    ScreenFactory previous;
    if (auto it = factories().find(identifier); it != factories().end())
        previous = it->second;
    if (factory)
        factories()[identifier] = std::move(factory);
    else
        factories().erase(identifier);
    return previous;
}

Storyboard::Storyboard(std::string name, std::string folder) : name_(std::move(name)), folder_(std::move(folder)) {}

// The views are gathered in locals and handed to the controller only at the end, so a refused
// scene leaves its view and outlets as they were. The title is set before the outlets are checked.
bool Storyboard::loadScene(ViewController& vc, const std::string& json)
{
    const nlohmann::json j = parseJson(json).value_or(nlohmann::json());
    if (!j.is_object())
        return false;
    auto root = std::make_shared<View>();
    // This size stands when the scene gives no array of four numbers as its frame.
    Rect r{0, 0, 320, 480};
    readRect(j.value("frame", nlohmann::json()), r);
    root->frame = r;
    root->backgroundColor = readColor(j.value("background", nlohmann::json())).value_or(Color::white());
    vc.title = tr(text(j, "title"));
    std::map<std::string, std::shared_ptr<View>> outlets;
    // A scene without "outlets" is valid and gets a bare root view; the key with anything but an
    // array is refused.
    auto list = j.value("outlets", nlohmann::json::array());
    if (!list.is_array())
        return false;
    for (const auto& o : list) {
        if (!o.is_object())
            return false;
        const std::string name = text(o, "name");
        auto v = makeOutlet(o);
        // Outlets are found by name, so each needs one of its own; a second "okButton" would
        // otherwise replace the first in the map while both stayed in the view.
        if (name.empty() || !v || outlets.count(name))
            return false;
        outlets[name] = v;
        // The subviews keep the order of the file, which the map, sorted by name, loses.
        root->subviews.push_back(v);
    }
    vc.view_ = root;
    vc.outlets_ = std::move(outlets);
    return true;
}

ViewControllerPtr Storyboard::instantiateViewControllerWithIdentifier(const std::string& identifier) const
{
    // Identifiers are class names: nothing that could leave the folder.
    const bool plain = !identifier.empty() && identifier.size() <= 64 &&
                       std::all_of(identifier.begin(), identifier.end(), [](unsigned char c) {
                           return std::isalnum(c) || c == '_';
                       });
    std::string json;
    // The name is tested first, so a refused identifier never becomes part of a path; the log
    // shows "?" in its place.
    if (!plain || !platform::readWholeFile(folder_ + "/" + name_ + "/" + identifier + ".json", json)) {
        sdkLog("no scene " + name_ + "/" + (plain ? identifier : std::string("?")));
        return nullptr;
    }
    auto it = factories().find(identifier);
    // An identifier without a factory gets a plain ViewController, so a scene needs no class of
    // its own. A factory may return null, which is refused below.
    ViewControllerPtr vc = it != factories().end() ? it->second() : std::make_shared<ViewController>();
    if (!vc || !loadScene(*vc, json)) {
        sdkLog("bad scene " + name_ + "/" + identifier);
        return nullptr;
    }
    // Set before viewDidLoad, which can then rely on the names, the view and the outlets.
    vc->storyboard_ = name_;
    vc->identifier_ = identifier;
    vc->viewDidLoad();
    return vc;
}

ScreenHost::ScreenHost(std::shared_ptr<I_Dispatch> dispatch) : dispatch_(std::move(dispatch)) {}

// The host is set first so that viewWillAppear can already use it. It is a plain pointer, which
// pop and dismiss clear when the screen goes.
void ScreenHost::attach(const ViewControllerPtr& vc)
{
    vc->host_ = this;
    vc->viewWillAppear();
}

void ScreenHost::push(const ViewControllerPtr& vc, bool animated)
{
    if (!vc)
        return;
    // The first screen has to open a stack. No stack is ever left empty, and topScreen and pop
    // rely on that when they call back().
    if (stacks_.empty()) {
        present(vc, animated, {});
        return;
    }
    history_.push_back("push " + vc->identifier());
    stacks_.back().push_back(vc);
    attach(vc);
    changed();
}

// The bottom screen of a stack is not popped; it leaves only through dismiss, together with its
// stack.
bool ScreenHost::pop(bool)
{
    if (stacks_.empty() || stacks_.back().size() < 2)
        return false;
    // This copy keeps the screen alive through viewDidDisappear once the stack has let go of it.
    ViewControllerPtr gone = stacks_.back().back();
    stacks_.back().pop_back();
    history_.push_back("pop " + gone->identifier());
    gone->viewDidDisappear();
    gone->host_ = nullptr;
    stacks_.back().back()->viewWillAppear();
    changed();
    return true;
}

void ScreenHost::present(const ViewControllerPtr& vc, bool, std::function<void()> completion)
{
    if (!vc)
        return;
    history_.push_back("present " + vc->identifier());
    stacks_.push_back({vc});
    attach(vc);
    changed();
    // The completion is handed to the dispatcher instead of being called inside present; a null
    // screen returns earlier and drops it.
    if (completion)
        dispatch_->toMain(std::move(completion));
}

// Removes the whole stack that holds vc and every stack above it. With [A, B], [C], [D],
// dismissing C also removes D, and B gets viewWillAppear; dismissing B removes all three. The
// completion is sent even when vc is not found.
void ScreenHost::dismiss(const ViewControllerPtr& vc, bool, std::function<void()> completion)
{
    auto it = std::find_if(stacks_.begin(), stacks_.end(), [&](const std::vector<ViewControllerPtr>& s) {
        return std::find(s.begin(), s.end(), vc) != s.end();
    });
    if (it != stacks_.end()) {
        std::vector<std::vector<ViewControllerPtr>> gone(it, stacks_.end());
        // The stacks go before the callbacks run, so a screen asking for topScreen in
        // viewDidDisappear gets what remains; "gone" keeps the removed ones alive until then.
        stacks_.erase(it, stacks_.end());
        for (auto& s : gone) {
            history_.push_back("dismiss " + s.front()->identifier());
            for (auto& v : s) {
                v->viewDidDisappear();
                v->host_ = nullptr;
            }
        }
        if (!stacks_.empty())
            stacks_.back().back()->viewWillAppear();
        changed();
    }
    if (completion)
        dispatch_->toMain(std::move(completion));
}

void ScreenHost::showAlert(AlertSpec alert)
{
    history_.push_back("alert " + alert.title + "|" + alert.message);
    // answerAlert accepts only the index of an existing button, so an alert without one could not
    // be closed.
    if (alert.buttons.empty())
        alert.buttons.push_back("OK");
    alerts_.push_back(std::move(alert));
    changed();
}

// The newest alert comes first, then the top screen's escape button. With neither to press, the
// result still tells whether anything is shown.
bool ScreenHost::escape()
{
    if (!alerts_.empty()) {
        answerAlert(alerts_.back().escapeButton());
        return true;
    }
    if (auto top = topScreen())
        if (auto b = top->escapeButton()) {
            b->touchUpInside();
            return true;
        }
    return anythingShown();
}

bool ScreenHost::answerAlert(int button)
{
    if (alerts_.empty() || button < 0 || button >= static_cast<int>(alerts_.back().buttons.size()))
        return false;
    // The alert is taken off the list before its delegate runs, so the delegate can show another
    // alert without that one being removed in its place.
    AlertSpec a = std::move(alerts_.back());
    alerts_.pop_back();
    changed();
    if (a.delegate)
        a.delegate(button);
    return true;
}

OverlayPtr ScreenHost::showOverlay(const View* on, const std::string& text, bool spinner, int hideAfterMs)
{
    auto o = std::make_shared<Overlay>();
    o->text = text;
    o->spinner = spinner;
    o->on = on;
    overlays_.push_back(o);
    history_.push_back("overlay " + text);
    changed();
    if (hideAfterMs <= 0)
        return o; // until hideOverlays
    // The timer holds only weak references. A caller may keep the overlay longer than the host
    // lives, so the host's own token is tested as well before its members are touched.
    std::weak_ptr<Overlay> weak = o;
    std::weak_ptr<int> alive = alive_;
    dispatch_->afterOnMain(hideAfterMs, [this, weak, alive] {
        auto o = weak.lock();
        if (!o || o->hidden || alive.expired())
            return;
        o->hidden = true;
        history_.push_back("hide " + o->text);
        overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), o), overlays_.end());
        changed();
    });
    return o;
}

// The view's address is only compared, so null matches the overlays shown with null. The result is
// true even when nothing was hidden.
bool ScreenHost::hideOverlays(const View* on)
{
    bool any = false;
    for (auto& o : overlays_) {
        if (o->on == on && !o->hidden) {
            o->hidden = true;
            history_.push_back("hide " + o->text);
            any = true;
        }
    }
    overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(), [](const OverlayPtr& o) { return o->hidden; }),
                    overlays_.end());
    if (any)
        changed();
    return true;
}

// Both ways of hiding also erase the overlay from the list, so no filter is needed here.
std::vector<OverlayPtr> ScreenHost::visibleOverlays() const { return overlays_; }

ViewControllerPtr ScreenHost::topScreen() const { return stacks_.empty() ? nullptr : stacks_.back().back(); }

void ScreenHost::keyboardShown(double height)
{
    if (auto top = topScreen())
        top->keyboardWillShow(height);
}

void ScreenHost::keyboardHidden()
{
    if (auto top = topScreen())
        top->keyboardWillHide();
}

namespace {
// Guards the pointer, not the host it points to.
std::mutex g_hostMutex;
std::shared_ptr<ScreenHost> g_host;
} // namespace

// The caller gets a shared reference, which keeps the host alive even if setScreenHost replaces it
// meanwhile.
std::shared_ptr<ScreenHost> screenHost()
{
    std::lock_guard<std::mutex> lock(g_hostMutex);
    return g_host;
}

void setScreenHost(std::shared_ptr<ScreenHost> host)
{
    std::lock_guard<std::mutex> lock(g_hostMutex);
    g_host = std::move(host);
}

} // namespace sdk
