// The SDK's screen layer on the headless host: scenes from the resource
// folder, navigation, presentation and dismissal with their completions on the
// main queue, alerts, the timed notices and the progress overlay.
#include "sdk/core/Dispatch.h"
#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/Screens.h"
#include "sdk/core/StoryboardFactory.h"

#include <gtest/gtest.h>

#include <optional>

using namespace sdk;

namespace {

// Writes its lifecycle calls into a list owned by the test. Completions and alert answers go into
// the same list, so a single comparison checks the order of them all. The list is held by
// reference and must outlive the screen.
class RecordingScreen : public ViewController {
public:
    explicit RecordingScreen(std::vector<std::string>& events) : events_(events) {}
    void viewDidLoad() override { events_.push_back("load " + identifier()); }
    void viewWillAppear() override { events_.push_back("appear " + identifier()); }
    void viewDidDisappear() override { events_.push_back("gone " + identifier()); }
    void keyboardWillShow(double h) override { events_.push_back("keyboard " + std::to_string(int(h))); }

private:
    std::vector<std::string>& events_;
};

class ScreenLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDispatch(dispatch);
        setScreenHost(host);
    }
    // The dispatcher, the host and the screen registry are shared by the whole process, so
    // whatever a test replaced is undone here. A factory left behind would go on referring to the
    // finished test's local event list.
    void TearDown() override
    {
        setScreenHost(nullptr);
        setDispatch(nullptr);
        if (previous_)
            registerScreen("PermitViewController", *previous_);
        if (previousRoot_)
            registerScreen("BGViewController", *previousRoot_);
    }
    // A plain screen as the container, so the host's bookkeeping alone is seen
    // (the real container pushes its first sign-in screen as it appears).
    void plainRoot()
    {
        // registerScreen() hands back the factory it replaces, which is kept for TearDown().
        previousRoot_ = registerScreen("BGViewController", [] { return std::make_shared<ViewController>(); });
    }
    // Must stay declared above host: members are initialised in the order of declaration, and the
    // host is built with this dispatcher.
    std::shared_ptr<ManualDispatch> dispatch = std::make_shared<ManualDispatch>();
    std::shared_ptr<HeadlessScreenHost> host = std::make_shared<HeadlessScreenHost>(dispatch);
    // Empty means the test replaced nothing, and TearDown() then leaves the registration as it is.
    std::optional<ScreenFactory> previous_; // the screen's own class, put back after the test
    std::optional<ScreenFactory> previousRoot_;
};

} // namespace

TEST_F(ScreenLayer, ScenesComeFromTheResourceFolderWithTheirOutlets)
{
    ASSERT_TRUE(StoryboardFactory::getResourceBundle().has_value());
    // Asking twice yields the same storyboard, not a second one.
    EXPECT_EQ(StoryboardFactory::getUserCenterStoryboard(), StoryboardFactory::getUserCenterStoryboard());
    EXPECT_EQ("DODEV", StoryboardFactory::getDODEVStoryboard()->name());

    auto login = StoryboardFactory::instantiate("DODEV", "PermitViewController");
    ASSERT_TRUE(login);
    EXPECT_EQ("PermitViewController", login->identifier());
    auto pwd = login->outlet<TextField>("pwdTextField");
    ASSERT_TRUE(pwd);
    EXPECT_TRUE(pwd->secureTextEntry);
    EXPECT_FALSE(login->outlet<TextField>("accountTextfield")->secureTextEntry);
    EXPECT_TRUE(login->outlet<Button>("promptlyLoginButton"));
    // The outlet exists but is a text field; asking for it as another kind gives null rather than
    // a wrongly typed pointer.
    EXPECT_FALSE(login->outlet<Button>("pwdTextField")); // not of that kind

    // An identifier is a name and not a path. The second one would lead back into DODEV to a scene
    // that does exist, and is still refused.
    for (const char* id : {"NoSuchScene", "../DODEV/LoginViewController", ""})
        EXPECT_FALSE(StoryboardFactory::instantiate("DODEV", id)) << id;
    EXPECT_FALSE(StoryboardFactory::instantiate("Elsewhere", "PermitViewController"));

    ViewController vc;
    // A scene is refused as a whole for an unknown kind of outlet, for two outlets of the same
    // name even if their kinds differ, and for text that is not JSON.
    EXPECT_FALSE(Storyboard::loadScene(vc, "{\"outlets\":[{\"name\":\"a\",\"kind\":\"rocket\"}]}"));
    EXPECT_FALSE(Storyboard::loadScene(vc, "{\"outlets\":[{\"name\":\"a\",\"kind\":\"view\"},"
                                           "{\"name\":\"a\",\"kind\":\"label\"}]}"));
    EXPECT_FALSE(Storyboard::loadScene(vc, "not json"));
}

TEST_F(ScreenLayer, PushPresentAlertAndDismissRunInOrderWithCompletionsAfterTheChange)
{
    std::vector<std::string> events;
    previous_ = registerScreen("PermitViewController", [&] { return std::make_shared<RecordingScreen>(events); });
    plainRoot();
    auto bg = StoryboardFactory::instantiate("DODEV", "BGViewController");
    auto login = StoryboardFactory::instantiate("DODEV", "PermitViewController");
    ASSERT_TRUE(bg && login);

    // The completion waits in the main queue. The push below happens before the queue runs, so the
    // completion already finds the pushed screen on top.
    host->present(bg, true, [&] { events.push_back("presented, top " + host->topScreen()->identifier()); });
    // Loading and appearing happen inside this call, before "after push" is noted and without
    // running the queue.
    host->push(login, false);
    EXPECT_EQ(login, host->topScreen());
    events.push_back("after push");
    dispatch->runMain();

    host->keyboardShown(216);
    host->showAlert({"温馨提示", "密码错误", {"取消", "重试"}, [&](int b) { events.push_back("button " + std::to_string(b)); }});
    // With two buttons the valid indexes are 0 and 1. Index 2 is refused and the alert stays up,
    // so the next answer can still succeed.
    EXPECT_FALSE(host->answerAlert(2));
    // The handler runs within this call: "button 1" is recorded before the dismissal begins.
    EXPECT_TRUE(host->answerAlert(1));
    EXPECT_TRUE(host->alerts().empty());

    // Names the pushed screen, yet the whole presentation it belongs to is closed, which the
    // history shows as a dismissal of BGViewController. The screen hears of it at once, while the
    // completion waits for the queue and by then finds nothing shown.
    host->dismiss(login, true, [&] {
        events.push_back(std::string("dismissed, shown ") + (host->topScreen() ? "something" : "nothing"));
    });
    events.push_back("after dismiss call");
    dispatch->runMain();

    const std::vector<std::string> want = {
        "load PermitViewController", "appear PermitViewController", "after push",
        "presented, top PermitViewController", "keyboard 216", "button 1", "gone PermitViewController",
        "after dismiss call", "dismissed, shown nothing"};
    EXPECT_EQ(want, events);
    const std::vector<std::string> history = {"present BGViewController", "push PermitViewController",
                                              "alert 温馨提示|密码错误", "dismiss BGViewController"};
    EXPECT_EQ(history, host->history());
    EXPECT_FALSE(host->anythingShown());
}

TEST_F(ScreenLayer, PopLeavesTheRootAndDismissTakesWhatWasPresentedOverIt)
{
    plainRoot();
    auto a = StoryboardFactory::instantiate("DODEV", "BGViewController");
    auto b = StoryboardFactory::instantiate("DODEV", "PermitViewController");
    auto c = StoryboardFactory::instantiate("DODEV", "PermitViewController");
    host->push(a, false); // nothing shown: presented
    host->push(b, false);
    // The first pop removes b. The second finds only a, the root of its stack, and refuses, since
    // a root goes by dismissal and not by pop.
    EXPECT_TRUE(host->pop(false));
    EXPECT_FALSE(host->pop(false));
    // Presenting opens a second stack above the first, where a push would have made the existing
    // one longer.
    host->present(c, true, {});
    ASSERT_EQ(2u, host->stacks().size());
    // Dismissing the lower presentation takes the upper one with it, and c no longer points to a
    // host afterwards.
    host->dismiss(a, true, {});
    EXPECT_TRUE(host->stacks().empty());
    EXPECT_EQ(nullptr, c->host());
}

TEST_F(ScreenLayer, NoticesHideThemselvesAndHideHudTakesEveryOverlayOfItsView)
{
    auto& d = QXWidgetLayerDesigner::GetInstance();
    EXPECT_EQ(&d, &QXWidgetLayerDesigner::GetInstance());

    d.showAlertViewMessage("已发送", nullptr);
    ASSERT_EQ(1u, host->visibleOverlays().size());
    EXPECT_EQ(nullptr, host->visibleOverlays()[0]->on); // the window
    // A notice lasts 1000 ms: it is still there at 999 and gone one millisecond later.
    dispatch->advanceMs(999);
    dispatch->runMain();
    EXPECT_EQ(1u, host->visibleOverlays().size());
    dispatch->advanceMs(1);
    dispatch->runMain();
    EXPECT_TRUE(host->visibleOverlays().empty());

    View panel;
    // An empty text gives a waiting overlay with a spinner, which hides itself after 10000 ms if
    // nobody closes it sooner.
    auto waiting = d.showMessage("", nullptr);
    ASSERT_TRUE(waiting);
    EXPECT_TRUE(waiting->spinner);
    dispatch->advanceMs(9999);
    dispatch->runMain();
    EXPECT_FALSE(waiting->hidden);
    dispatch->advanceMs(1);
    dispatch->runMain();
    EXPECT_TRUE(waiting->hidden);

    // Two overlays on the panel and one on the window. Hiding by view must take both of the
    // panel's, not just the latest, and leave the window's alone.
    auto one = d.showMessage("a", &panel);
    auto two = d.showMessage("b", &panel);
    auto other = d.showMessage("c", nullptr);
    EXPECT_TRUE(d.hideHUDForView(&panel, true));
    EXPECT_TRUE(one->hidden && two->hidden);
    EXPECT_FALSE(other->hidden);
    // Hiding where nothing is left still reports success, but adds no entry to the host's history.
    const auto before = host->history().size();
    EXPECT_TRUE(d.hideHUDForView(&panel, false)); // none left there
    EXPECT_EQ(before, host->history().size());
    // Needs no view and takes the overlay on the window.
    d.hideHUD();
    EXPECT_TRUE(other->hidden);

    d.SimpleDialog("网络连接失败");
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ("温馨提示", host->alerts()[0].title);
    EXPECT_EQ(std::vector<std::string>{"确定"}, host->alerts()[0].buttons);
}

TEST_F(ScreenLayer, StylingSetsTheLookOfViewsAndButtons)
{
    auto& d = QXWidgetLayerDesigner::GetInstance();
    View v;
    d.setWidget(v, 5, true, Color::gray(), 1.5);
    EXPECT_EQ(5, v.cornerRadius);
    EXPECT_TRUE(v.clipsToBounds);
    EXPECT_EQ(Color::gray(), v.borderColor.value());
    Button b;
    // The colour is stored as a filled background image for the given state, so it is read back
    // through that state's image.
    d.setButton(b, Color::yellow(), ControlState::Highlighted);
    ASSERT_TRUE(b.backgroundImage(ControlState::Highlighted));
    EXPECT_EQ(Color::yellow(), b.backgroundImage(ControlState::Highlighted)->fill.value());
}

TEST(UrlEncodeDecode, EscapesReservedCharactersAndDecodesThemBack)
{
    // A space becomes %20 and not a plus sign, while a real plus sign is escaped as %2B below.
    EXPECT_EQ("a%20b%26c", UrlEncodeDecode::URLEncodedString("a b&c"));
    EXPECT_EQ("a b&c", UrlEncodeDecode::URLDecodedString("a%20b%26c"));
    EXPECT_EQ("%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D",
              UrlEncodeDecode::URLEncodedString("!*'();:@&=+$,/?%#[]"));
    // Escaping works on UTF-8 bytes, so this one character becomes three escapes. Hyphen,
    // underscore, dot and tilde stay as they are.
    EXPECT_EQ("%E6%BE%9C-_.~", UrlEncodeDecode::URLEncodedString("澜-_.~"));
    EXPECT_EQ("澜", UrlEncodeDecode::URLDecodedString("%E6%BE%9C"));
    // A percent sign without two hex digits after it is kept as plain text, so decoding neither
    // fails nor drops characters.
    EXPECT_EQ("100%", UrlEncodeDecode::URLDecodedString("100%"));
    EXPECT_EQ("%zz", UrlEncodeDecode::URLDecodedString("%zz"));
}
