// The floating toolbar over the game's view: the drag that settles against
// the nearest edge, the placement codes, building once and showing again,
// the taps on the button and the menu, the red dots and the close alert.
#include "SdkDoubles.h"

#include "sdk/core/NotificationCenter.h"
#include "sdk/usercenter/FloatButton.h"
#include "sdk/usercenter/TabbarMenuView.h"
#include "sdk/util/Utils.h"

using namespace sdk;
using sdktest::SdkFixture;

namespace {

// The view gets its size from a scene text, the way a screen is loaded. std::to_string writes the
// doubles as plain decimals, which are valid JSON numbers.
ViewControllerPtr gameView(double w, double h)
{
    auto vc = std::make_shared<ViewController>();
    Storyboard::loadScene(*vc, "{\"frame\":[0,0," + std::to_string(w) + "," + std::to_string(h) + "]}");
    return vc;
}

// The game's view is a member, so it exists before SetUp() hands it to the platform. The tests
// start signed in, with userState 3; the one that needs a signed-out player sets another value
// before it shows the toolbar.
class Toolbar : public SdkFixture {
protected:
    void SetUp() override
    {
        SdkFixture::SetUp();
        platform().setGameViewController(game);
        VZGlobalData::sharedGlobaDataInstance().userState = 3;
    }
    QuenrixPlatform& platform() { return QuenrixPlatform::sharedUserData(); }
    TabbarMenuView& menu() { return *platform().tabmenuview; }
    // The menu is expected to be alive, since the locked pointer is used without a check.
    void tap(const std::weak_ptr<Button>& b) { b.lock()->touchUpInside(); }
    ViewControllerPtr game = gameView(1024, 768);
};

} // namespace

TEST_F(Toolbar, ADraggedButtonFollowsTheFingerThenSettlesAgainstTheNearestEdge)
{
    // The nearest edge is found from the finger's point, and only the coordinate across that edge
    // changes. At (500, 760) the bottom is 8 away, so y becomes 768 - 22 = 746 and x stays 500.
    // Ties go to top or bottom before the sides, and to top and left before their opposites. At
    // (-40, 900) the signed distances are -40 to the left and -132 to the bottom, so the bottom
    // wins and x stays outside.
    struct Case {
        double hostW, hostH, x, y, endX, endY;
    };
    for (const Case& c : {
             Case{1024, 768, 10, 300, 22, 300},   // left
             Case{1024, 768, 500, 760, 500, 746}, // bottom
             Case{1024, 768, 1000, 300, 1002, 300}, // right
             Case{200, 100, 100, 50, 100, 22},    // top and bottom tie: top
             Case{1024, 768, 30, 30, 30, 22},     // top and left tie: top
             Case{100, 200, 50, 100, 22, 100},    // left and right tie: left
             Case{1024, 768, -40, 900, -40, 746}, // past a corner: only one coordinate moves
         }) {
        auto host = std::make_shared<View>();
        host->frame = {0, 0, c.hostW, c.hostH};
        FloatButton b;
        b.frame = {0, 100, 45, 45};
        b.superview = host;
        b.handlePanFrom(PanState::Began, {200, 200});
        // While the drag lasts, the centre sits exactly on the finger wherever the drag began,
        // even outside the view. Settling waits for Ended.
        b.handlePanFrom(PanState::Changed, {c.x, c.y});
        EXPECT_DOUBLE_EQ(c.x, b.center().x);
        EXPECT_DOUBLE_EQ(c.y, b.center().y);
        b.handlePanFrom(PanState::Ended, {c.x, c.y});
        EXPECT_DOUBLE_EQ(c.endX, b.center().x) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(c.endY, b.center().y) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(45, b.frame.width);
    }
}

// Dropped on the game's controls, the button rests beside them on the same
// edge, or on the next nearest edge when that one is taken whole.
TEST_F(Toolbar, ADroppedButtonRestsClearOfTheGamesControls)
{
    // The hotbar spans x 428 to 852, so the first free centre to its right is 852 + 23 = 875. From
    // x 600 its left side is nearer, at 428 - 23 = 405, but the movement controls reach to 426
    // there, so 875 is taken again. At (900, 20) the strip covers the whole top edge; the right
    // edge is next at 380 away, and y becomes 40 + 23 = 63 to clear the strip.
    struct Case {
        double x, y, endX, endY;
    };
    const std::vector<Rect> controls = {{428, 600, 424, 120}, {0, 240, 426, 480}, {0, 0, 1280, 40}};
    for (const Case& c : {
             Case{640, 690, 875, 698},   // on the hotbar: along the bottom, right of it
             Case{600, 700, 875, 698},   // nearer its left end, but the movement controls lie there
             Case{900, 20, 1258, 63},    // the top is taken whole: the right edge, below it
             Case{1100, 700, 1100, 698}, // a free place stays as it is
         }) {
        auto host = std::make_shared<View>();
        host->frame = {0, 0, 1280, 720};
        FloatButton b;
        b.frame = {0, 100, 45, 45};
        b.superview = host;
        // The areas must be set before the drag ends, because the resting place is chosen then.
        b.keepClear = controls;
        b.handlePanFrom(PanState::Began, {200, 200});
        b.handlePanFrom(PanState::Changed, {c.x, c.y});
        b.handlePanFrom(PanState::Ended, {c.x, c.y});
        EXPECT_DOUBLE_EQ(c.endX, b.center().x) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(c.endY, b.center().y) << c.x << "," << c.y;
    }
}

TEST_F(Toolbar, PlacementCodesFollowTheOrientation)
{
    // The expected values are the frame's corner, not its centre. In landscape, codes 4 to 7 mean
    // left, right, top and bottom: 1024 - 45 = 979 and (768 - 45) / 2 = 361.5. In portrait, codes
    // 0 to 3 are the corners of a grid at a quarter and three quarters of the height: 1024 / 4 -
    // 22 = 234 and 768 - 22 = 746. A code that doesn't belong to the orientation falls back to 5
    // or 3.
    struct Case {
        double w, h;
        int code;
        double x, y;
    };
    for (const Case& c : {
             Case{1024, 768, 4, 0, 361.5}, Case{1024, 768, 5, 979, 361.5}, Case{1024, 768, 6, 489.5, 0},
             Case{1024, 768, 7, 489.5, 723}, Case{1024, 768, 9, 979, 361.5}, Case{1024, 768, 0, 979, 361.5},
             Case{768, 1024, 0, 0, 234}, Case{768, 1024, 1, 723, 234}, Case{768, 1024, 2, 0, 746},
             Case{768, 1024, 3, 723, 746}, Case{768, 1024, 9, 723, 746}, Case{768, 1024, -1, 723, 746},
         }) {
        // The placement reads the size from the platform's game view, so the view is replaced
        // before each code is tried.
        platform().setGameViewController(gameView(c.w, c.h));
        FloatButton b;
        platform().setFloatButtonLocation(b, c.code);
        EXPECT_DOUBLE_EQ(c.x, b.frame.x) << c.w << "x" << c.h << " code " << c.code;
        EXPECT_DOUBLE_EQ(c.y, b.frame.y) << c.w << "x" << c.h << " code " << c.code;
        EXPECT_DOUBLE_EQ(45, b.frame.height);
    }
}

TEST_F(Toolbar, TheToolbarIsBuiltOnceAndShownAgainAfterTheCloseAlert)
{
    platform().quenrixShowToolBar(1);
    ASSERT_TRUE(platform().fbut && platform().tabmenuview);
    auto button = platform().fbut;
    EXPECT_FALSE(button->hidden);
    EXPECT_TRUE(menu().hidden);
    EXPECT_EQ(button, menu().floatButton);
    EXPECT_EQ("dodev_image_hb_c", button->backgroundImage()->name);
    // Landscape: code 1 is no landscape code, so the right edge, middle.
    EXPECT_DOUBLE_EQ(979, button->frame.x);
    EXPECT_DOUBLE_EQ(361.5, button->frame.y);
    const auto& subs = game->view()->subviews;
    // The order of the subviews is the drawing order, so the button stays visible and can be
    // tapped while the menu is open.
    ASSERT_EQ(2u, subs.size());
    EXPECT_EQ(platform().tabmenuview, subs[0]) << "the menu beneath";
    EXPECT_EQ(button, subs[1]) << "the button above it";
    EXPECT_DOUBLE_EQ((1024 - 180) / 2.0, menu().frame.x);
    EXPECT_DOUBLE_EQ((768 - 180) / 2.0, menu().frame.y);
    EXPECT_DOUBLE_EQ(180, menu().frame.width);

    // Taps toggle the menu while signed in; a tap beside it closes it.
    button->touchUpInside();
    EXPECT_FALSE(menu().hidden);
    button->touchUpInside();
    EXPECT_TRUE(menu().hidden);
    button->touchUpInside();
    platform().tapBackGround();
    EXPECT_TRUE(menu().hidden);

    // Moved, then closed through the alert: "取消" leaves all, "关闭" hides both.
    button->handlePanFrom(PanState::Began, {100, 100});
    button->handlePanFrom(PanState::Changed, {10, 300});
    button->handlePanFrom(PanState::Ended, {10, 300});
    button->touchUpInside();
    tap(menu().butcenter);
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ("温馨提示", host->alerts()[0].title);
    EXPECT_EQ("关闭悬浮图标,下次登录将重新开启", host->alerts()[0].message);
    EXPECT_EQ((std::vector<std::string>{"关闭", "取消"}), host->alerts()[0].buttons);
    // Answers are indexes into the button list: 1 is "取消" and 0 is "关闭". Cancelling must leave the
    // menu open, so the same entry can be tapped again right away.
    host->answerAlert(1);
    EXPECT_FALSE(menu().hidden);
    EXPECT_FALSE(button->hidden);
    tap(menu().butcenter);
    host->answerAlert(0);
    EXPECT_TRUE(menu().hidden);
    EXPECT_TRUE(button->hidden);

    platform().quenrixHideToolBar();
    // Code 4 would put the centre at y 361.5 + 22.5 = 384, so finding it at 300 shows that the
    // code is ignored once the toolbar exists. The menu comes back closed, and neither view is
    // added a second time.
    platform().quenrixShowToolBar(4);
    EXPECT_EQ(button, platform().fbut) << "not rebuilt";
    EXPECT_FALSE(button->hidden);
    EXPECT_TRUE(menu().hidden);
    EXPECT_DOUBLE_EQ(22, button->center().x) << "where the player left it";
    EXPECT_DOUBLE_EQ(300, button->center().y);
    EXPECT_EQ(2u, game->view()->subviews.size());
}

TEST_F(Toolbar, SignedOutATapShowsANoticeAndNoViewMeansNothingIsLaidOut)
{
    // Without a game view the button is still built with its size, but it isn't attached anywhere.
    // The fixture keeps its own pointer to the view, which is how the test can see that it stayed
    // empty.
    platform().setGameViewController(nullptr);
    VZGlobalData::sharedGlobaDataInstance().userState = 1;
    platform().quenrixShowToolBar(0);
    ASSERT_TRUE(platform().fbut);
    EXPECT_TRUE(game->view()->subviews.empty());
    EXPECT_DOUBLE_EQ(45, platform().fbut->frame.width);
    // The menu's state is recorded and not assumed, because this test is about the tap changing
    // nothing.
    const bool menuHidden = menu().hidden;
    platform().fbut->touchUpInside();
    EXPECT_EQ(menuHidden, menu().hidden) << "no toggle while signed out";
    ASSERT_EQ(1u, host->visibleOverlays().size());
    EXPECT_EQ("请登录账号", host->visibleOverlays()[0]->text);
    // The notice removes itself through delayed main-thread work, so the clock has to pass its
    // 1000 ms and the queue has to be run.
    dispatch->advanceMs(1000);
    pump();
    EXPECT_TRUE(host->visibleOverlays().empty());
}

TEST_F(Toolbar, RedDotsFollowTheUnreadMessageFlag)
{
    // The account is stored before the toolbar is shown, since the dots get their first colour
    // from it.
    storeAccount("player1", "tok", 60);
    platform().quenrixShowToolBar(1);
    auto dot = platform().tipsView, menuDot = platform().tipsView2;
    ASSERT_TRUE(dot && menuDot);
    const Color red{1, 0, 0, 1};
    EXPECT_EQ(red, *dot->backgroundColor);
    EXPECT_EQ(red, *menuDot->backgroundColor);
    EXPECT_DOUBLE_EQ(32.25, dot->frame.x);
    EXPECT_DOUBLE_EQ(8.5, dot->frame.y);
    EXPECT_DOUBLE_EQ(6, dot->frame.width);
    EXPECT_DOUBLE_EQ(180 / 2.5 - 10, menuDot->frame.x);
    EXPECT_DOUBLE_EQ(180 * 0.125 - 5, menuDot->frame.y);
    // The dot must be the button's last subview, or a later one could cover it.
    EXPECT_EQ(dot, platform().fbut->subviews.back());

    // Changing the stored value from 60 to 61 doesn't touch the dots by itself. They are
    // recoloured when the notification is posted, so code that updates the flag has to post it as
    // well.
    VZUserData::sharedUserData().upDateUserIsMsgByAccountName("player1", 61);
    EXPECT_EQ(red, *dot->backgroundColor) << "recoloured on the notice only";
    NotificationCenter::defaultCenter().post("tongzhiIsNewMessage");
    EXPECT_EQ(Color::clear(), *dot->backgroundColor);
    EXPECT_EQ(Color::clear(), *menuDot->backgroundColor);
}

TEST_F(Toolbar, MenuEntriesOpenTheUserCentreTabsAndTheFeedbackSite)
{
    platform().quenrixShowToolBar(1);
    struct Case {
        // A pointer to member lets one loop go through the three menu buttons, each looked up
        // afresh in the current menu.
        std::weak_ptr<Button> TabbarMenuView::*button;
        int tab;
        const char* title;
    };
    for (const Case& c : {Case{&TabbarMenuView::buthome, 0, "主页"}, Case{&TabbarMenuView::butbbs, 1, "论坛"},
                          Case{&TabbarMenuView::butzone, 2, "专区"}}) {
        // Opening an entry closes the menu, so each pass has to open it again with a tap on the
        // button.
        platform().fbut->touchUpInside();
        ASSERT_FALSE(menu().hidden);
        tap(menu().*c.button);
        ASSERT_FALSE(host->stacks().empty()) << c.title;
        // The navigation controller is the first screen of its stack. The forum and zone pages lie
        // above it, so the top screen differs from it for tabs 1 and 2 and is the controller
        // itself for tab 0.
        auto nav = host->stacks().back().front();
        EXPECT_EQ("NavViewController", nav->identifier());
        EXPECT_EQ("UserCenter", nav->storyboard());
        ASSERT_TRUE(nav->value<int>("selectedIndex"));
        EXPECT_EQ(c.tab, *nav->value<int>("selectedIndex"));
        EXPECT_EQ(c.title, *nav->value<std::string>("navigationTitle"));
        EXPECT_TRUE(menu().hidden);
        // The forum and zone tabs show their page at once.
        const char* pages[] = {"NavViewController", "BBSViewController", "ZoneViewController"};
        EXPECT_EQ(pages[c.tab], host->topScreen()->identifier());
        // The whole user centre is dismissed so that the next pass finds its own stack at the
        // back.
        host->dismiss(nav, false, {});
        pump(); // their address requests end (no peer here)
    }

    // Feedback: the address with the game's user information, escaped; the menu stays.
    platform().setSDKGameUserInfo({{"pid", "1"}, {"gid", "2"}, {"gsid", "3"}, {"rid", "4"}, {"rname", "r 1&x=中"}});
    platform().fbut->touchUpInside();
    // The site's address arrives in base64 and has to be decoded before the query is added to it.
    transport->reply({{"code", 1}, {"url", Utils::base64StringFromText("https://fb.example/post")}});
    tap(menu().butfeedback);
    pump();
    const auto fields = transport->sentFields().back();
    EXPECT_EQ("api/v1/AppWebSite.ashx", fields["path"]);
    EXPECT_EQ("3", fields["type"]);
    EXPECT_EQ("34", fields["method"]);
    EXPECT_EQ("1000", fields["version"]);
    ASSERT_EQ(1u, opener->opened.size());
    // The fields the game didn't give, ptid and stid, are sent as 0. In the name, the space, "&"
    // and "=" must be escaped or they would split the query, and "中" becomes its three UTF-8
    // bytes, %E4%B8%AD.
    EXPECT_EQ("https://fb.example/post?pid=1&ptid=0&stid=0&gid=2&gsid=3&rid=4&rname=r%201%26x%3D%E4%B8%AD"
              "&rnamecode=utf8",
              opener->opened[0]);
    EXPECT_FALSE(menu().hidden);
}
