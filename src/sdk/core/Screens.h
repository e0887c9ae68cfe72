// The SDK's screen layer. A screen is a controller (ViewController) holding
// its state and actions; it talks only to the outlets its scene places
// (labels, buttons, text fields, tables, views) and to the screen host, which
// shows it: push and pop, present and dismiss, alerts, notices, the progress
// overlay and keyboard notices. Completions of a presentation or a dismissal
// are posted to the main-thread queue, so they run after the change they
// follow. Scenes are small JSON files of the SDK's resource folder, one per
// (storyboard, identifier). Main thread only.
#pragma once

#include "sdk/core/Controls.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sdk {

class I_Dispatch;
class I_ScreenHost;

// A list of rows; the screen fills it through its callbacks.
class TableView : public View {
public:
    std::function<int()> numberOfRows;
    std::function<std::string(int row)> textOfRow;
    std::function<void(int row)> didSelectRow;
    // The views a row carries over its text, framed in the row's own
    // points (may be empty). A touch on a shown button among them presses
    // that button instead of picking the row.
    std::function<std::vector<std::shared_ptr<View>>(int row)> viewsOfRow;
    double rowHeight = 44;
    // How far the rows are scrolled up, in points: 0 shows the first row at
    // the top; at most what the rows need beyond the table's height.
    double contentOffset = 0;
    // Scrolls by `dy` points (positive: further down the list), kept in range.
    void scrollBy(double dy);
    double maxContentOffset() const;
    // The row at `y` points below the table's top edge, counting the
    // scrolled rows; -1 when there is none.
    int rowAt(double y) const;
    // A touch on a row (hosts and tests call it).
    void selectRow(int row);
    // The rows changed: the offset stays in range.
    void reloadData()
    {
        ++reloads;
        scrollBy(0);
    }
    int reloads = 0;
};

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    virtual ~ViewController() = default;

    const std::string& storyboard() const { return storyboard_; }
    const std::string& identifier() const { return identifier_; }
    std::shared_ptr<View> view() const { return view_; }
    // The outlet of that name when it is of that kind, else null.
    template <class T> std::shared_ptr<T> outlet(const std::string& name) const
    {
        auto it = outlets_.find(name);
        return it == outlets_.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
    }
    const std::map<std::string, std::shared_ptr<View>>& outlets() const { return outlets_; }

    // The host showing the screen; null before it is shown.
    I_ScreenHost* host() const { return host_; }
    std::string title;

    // Named values a presenter hands a screen it reaches only by identifier
    // ("isNewLogin", "productId", ...); the screen reads them once shown.
    void setValue(const std::string& key, std::any value) { values_[key] = std::move(value); }
    // The value of that key when it is of that type, else null.
    template <class T> const T* value(const std::string& key) const
    {
        auto it = values_.find(key);
        return it == values_.end() ? nullptr : std::any_cast<T>(&it->second);
    }

    // Called once the scene's outlets are in place.
    virtual void viewDidLoad() {}
    virtual void viewWillAppear() {}
    virtual void viewDidDisappear() {}
    // The keyboard of a text field of this screen came up (its height in
    // points) or went away.
    virtual void keyboardWillShow(double /*height*/) {}
    virtual void keyboardWillHide() {}

    // The field that takes the keys (the first responder), null when none.
    // A screen moves the keys to another of its fields or puts the keyboard
    // away; the host shows what these say (the drawn field takes the keys).
    std::shared_ptr<TextField> firstResponder() const { return firstResponder_.lock(); }
    void becomeFirstResponder(const std::shared_ptr<TextField>& field);
    void endEditing();
    // The text-field delegate: a field began or ended taking the keys, and
    // the Return key was pressed in one (the answer is the delegate's own;
    // hosts ignore it).
    virtual void textFieldDidBeginEditing(const std::shared_ptr<TextField>& /*field*/) {}
    virtual void textFieldDidEndEditing(const std::shared_ptr<TextField>& /*field*/) {}
    virtual bool textFieldShouldReturn(TextField& /*field*/) { return true; }

    // The screen's fields as drawn (each with no hidden view above it), in
    // reading order: top to bottom, then left to right. Tab, Shift+Tab and
    // Return walk them in this order.
    std::vector<std::shared_ptr<TextField>> fieldsInDrawnOrder() const;
    // The screen's own way back or out, as Esc presses it: its shown back
    // button, else its close button; null when it has none.
    std::shared_ptr<Button> escapeButton() const;
    // The drawn field after this one (before it, backwards); null past the end.
    std::shared_ptr<TextField> fieldAfter(const TextField& field, bool backwards = false) const;
    // Return in a form: the next drawn field takes the keys; Return in the
    // last one sends the form (`submit`).
    void returnInForm(const TextField& field, const std::function<void()>& submit);

private:
    friend class Storyboard;
    friend class ScreenHost;
    std::string storyboard_, identifier_;
    std::shared_ptr<View> view_;
    std::map<std::string, std::shared_ptr<View>> outlets_;
    std::map<std::string, std::any> values_;
    I_ScreenHost* host_ = nullptr;
    std::weak_ptr<TextField> firstResponder_;
};
using ViewControllerPtr = std::shared_ptr<ViewController>;

// Which controller class a scene identifier makes; unregistered identifiers
// make a plain ViewController. Screens register at start-up; an empty
// factory takes the registration back. Answers the factory it replaced (tests
// put it back).
using ScreenFactory = std::function<ViewControllerPtr()>;
ScreenFactory registerScreen(const std::string& identifier, ScreenFactory factory);

// One storyboard: its scenes are "<folder>/<name>/<identifier>.json".
class Storyboard {
public:
    Storyboard(std::string name, std::string folder);
    const std::string& name() const { return name_; }
    // The screen with its scene loaded and viewDidLoad called; null when the
    // scene file is missing or malformed (logged).
    ViewControllerPtr instantiateViewControllerWithIdentifier(const std::string& identifier) const;
    // The scene text read into a controller (exposed for tests and tools).
    static bool loadScene(ViewController& vc, const std::string& json);

private:
    std::string name_, folder_;
};

struct AlertSpec {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    // The index of the button pressed; may be empty.
    std::function<void(int)> delegate;
    // The button that cancels (Esc presses it); -1: the alert has none, and
    // an alert of one button has that one.
    int cancelButton = -1;
    // The button Esc presses, -1 when Esc leaves the alert up.
    int escapeButton() const
    {
        if (cancelButton >= 0 && cancelButton < static_cast<int>(buttons.size()))
            return cancelButton;
        return buttons.size() == 1 ? 0 : -1;
    }
};

// A notice or progress overlay laid over a view.
struct Overlay {
    std::string text;
    bool spinner = false;
    const View* on = nullptr; // null: the host's window
    bool hidden = false;
};
using OverlayPtr = std::shared_ptr<Overlay>;

class I_ScreenHost {
public:
    virtual ~I_ScreenHost() = default;
    // Pushes onto the top presented screen's stack (presents it when nothing is shown).
    virtual void push(const ViewControllerPtr& vc, bool animated) = 0;
    // Pops the top screen of the top stack; false when only its root is left.
    virtual bool pop(bool animated) = 0;
    virtual void present(const ViewControllerPtr& vc, bool animated, std::function<void()> completion) = 0;
    // Dismisses the stack holding vc and everything presented over it.
    virtual void dismiss(const ViewControllerPtr& vc, bool animated, std::function<void()> completion) = 0;
    virtual void showAlert(AlertSpec alert) = 0;
    // An overlay on the view (null: the window) that hides itself after
    // hideAfterMs (0: stays until hideOverlays).
    virtual OverlayPtr showOverlay(const View* on, const std::string& text, bool spinner, int hideAfterMs) = 0;
    // Hides every overlay on the view (null: the window); true.
    virtual bool hideOverlays(const View* on) = 0;
    // The top screen, or null.
    virtual ViewControllerPtr topScreen() const = 0;
};

// The host's shared bookkeeping: stacks of presented screens, alerts, overlays.
class ScreenHost : public I_ScreenHost {
public:
    explicit ScreenHost(std::shared_ptr<I_Dispatch> dispatch);
    void push(const ViewControllerPtr& vc, bool animated) override;
    bool pop(bool animated) override;
    void present(const ViewControllerPtr& vc, bool animated, std::function<void()> completion) override;
    void dismiss(const ViewControllerPtr& vc, bool animated, std::function<void()> completion) override;
    void showAlert(AlertSpec alert) override;
    OverlayPtr showOverlay(const View* on, const std::string& text, bool spinner, int hideAfterMs) override;
    bool hideOverlays(const View* on) override;
    ViewControllerPtr topScreen() const override;

    // Keyboard notices to the top screen.
    void keyboardShown(double height);
    void keyboardHidden();

    const std::vector<std::vector<ViewControllerPtr>>& stacks() const { return stacks_; }
    const std::vector<AlertSpec>& alerts() const { return alerts_; }
    // The overlays still shown, oldest first.
    std::vector<OverlayPtr> visibleOverlays() const;
    // Presses a button of the top alert: it goes, then its delegate runs.
    bool answerAlert(int button);
    bool anythingShown() const { return !stacks_.empty() || !alerts_.empty() || !visibleOverlays().empty(); }
    // Esc: the top alert's cancel, else the top screen's back or close
    // button, is pressed; an alert without a cancel and a screen without a
    // way back stay. True while anything is shown (the key was the layer's).
    bool escape();
    // What happened, in order: "push X", "pop X", "present X", "dismiss X",
    // "alert TITLE|MESSAGE", "overlay TEXT", "hide TEXT" (X: the identifier).
    const std::vector<std::string>& history() const { return history_; }

protected:
    // A change of what is shown (the GUI host redraws).
    virtual void changed() {}
    I_Dispatch& hostDispatch() const { return *dispatch_; }

private:
    void attach(const ViewControllerPtr& vc);
    std::shared_ptr<I_Dispatch> dispatch_;
    std::vector<std::vector<ViewControllerPtr>> stacks_;
    std::vector<AlertSpec> alerts_;
    std::vector<OverlayPtr> overlays_;
    std::vector<std::string> history_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // timers outliving the host do nothing
};

// The host for tests: everything recorded, nothing drawn, its clock the
// dispatch's (a ManualDispatch moves by hand).
class HeadlessScreenHost : public ScreenHost {
public:
    using ScreenHost::ScreenHost;
};

// The process's screen host (set by the game window or a test); may be null.
std::shared_ptr<ScreenHost> screenHost();
void setScreenHost(std::shared_ptr<ScreenHost> host);

// Taps of a button outlet call the screen's action while the screen lives.
template <class Page, class Owner> void onTap(Page& page, const char* outlet, void (Owner::*action)())
{
    auto b = page.template outlet<Button>(outlet);
    if (!b)
        return;
    std::weak_ptr<ViewController> self = page.shared_from_this();
    b->onTouchUpInside = [self, action](Button&) {
        if (auto p = std::dynamic_pointer_cast<Page>(self.lock()))
            ((*p).*action)();
    };
}

} // namespace sdk
