// The SDK's screens with the game in English (under Xvfb): the quick-login
// screen, the returning player's screen and its invalid-token alert, the
// floating toolbar's menu and the user centre's account page show English
// texts, each within its box: measured in the game font at the size the
// screens draw it, no line wider or the lines taller than the box, lines
// broken at spaces only. Every scene of the three storyboards is measured
// the same way. Screenshots in test-output/ (sdk_*_en.png, sdk_scene_*_en.png).
#include "SdkDrawFixture.h"

#include "core/text/TextConv.h"
#include "engine/font/FontCache.h"
#include "engine/font/GuiFreetypeFont.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/VZUserData.h"
#include "sdk/login/LoginViewController.h"
#include "sdk/login/TokenViewController.h"
#include "sdk/usercenter/GuiFloatToolbar.h"
#include "sdk/usercenter/TabbarMenuView.h"
#include "sdk/usercenter/UserCenterMain.h"
#include "support/ScopedDataDir.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace irr;
using drawtest::count;
using sdkdraw::dark;
using sdkdraw::rectOf;

namespace {

// Picks out button titles by their light ink. Titles in dark ink are counted with `dark` instead,
// so the choice of predicate has to follow the colour the view draws its text in.
bool white(video::SColor c) { return c.getLuminance() > 230; }

// The words of a text, runs of white space as one space.
std::wstring words(const std::wstring& text)
{
    // Both sides of the comparison in misfit go through this, so a line break and a space count as
    // the same thing. "  Play\n Now " becomes "Play Now": the leading spaces are skipped while out
    // is empty, the newline turns into a space, the space after it is dropped, and the trailing
    // one is popped below.
    std::wstring out;
    for (wchar_t c : text) {
        const bool space = c == L' ' || c == L'\n';
        if (space && (out.empty() || out.back() == L' '))
            continue;
        out += space ? L' ' : c;
    }
    while (!out.empty() && out.back() == L' ')
        out.pop_back();
    return out;
}

// One text of a screen and the box it is drawn in.
struct Shown {
    // The name only labels a failure message. The text is UTF-8 and is widened when it is
    // compared.
    std::string name, text;
    // In window pixels, already scaled, unlike points.
    core::recti box;
    // Font size before scaling; misfit multiplies it by the scale, so a caller must not pass a
    // size in pixels.
    double points;
};

// Why the text does not stand in English within its box, or "" when it does.
std::string misfit(IrrlichtDevice* device, const Shown& s, float scale)
{
    // Tested first because an untranslated text could well fit its box and would then pass every
    // later check.
    if (sdk::hasChineseLetter(s.text))
        return "Chinese";
    // The product is cut to a whole number and kept at 8 or more: 17 points at scale 1.5 give 25
    // px, while 14 points at scale 0.5 would give 7 and are raised to 8.
    const int pixels = std::max(8, int(s.points * scale));
    const sdk::BoxText laid = sdk::layOutText(device, s.text, s.box, pixels);
    // Measured at the size the layout reports, not at the size asked for, so that the widths
    // belong to the lines that were really laid out.
    CGUIFreetypeFont* font = fontcache::getFont(device, laid.pixels);
    if (!font || laid.lines.empty())
        return "not laid out";
    // The lines are put together again with one space between them. A break at a space restores
    // the text, but "Welcome Back" laid out as "Welc" and "ome Back" comes back as "Welc ome Back"
    // and no longer matches. Words lost in the layout show up in the same comparison.
    std::wstring joined;
    for (const auto& line : laid.lines) {
        const int w = int(font->getDimension(line.c_str()).Width);
        if (w > s.box.getWidth())
            return "a line of " + std::to_string(w) + " px in " + std::to_string(s.box.getWidth());
        joined += (joined.empty() ? L"" : L" ") + line;
    }
    // Each line is given the height of "Ag", a capital and a descender, so the result does not
    // depend on which letters a line happens to hold.
    const int h = int(laid.lines.size()) * int(font->getDimension(L"Ag").Height);
    if (h > s.box.getHeight())
        return std::to_string(laid.lines.size()) + " lines of " + std::to_string(h) + " px in " +
               std::to_string(s.box.getHeight());
    if (words(joined) != words(utf8ToWide(s.text)))
        return "a word broken";
    return "";
}

// The texts of the view and its shown subviews, each with its box.
void collect(const sdk::View& v, const std::string& name, const std::function<core::recti(const sdk::View&)>& where,
             float scale, std::vector<Shown>& out)
{
    // A hidden view ends the walk here, so its subviews are left out even when they are not hidden
    // themselves.
    if (v.hidden)
        return;
    if (auto* l = dynamic_cast<const sdk::Label*>(&v)) {
        // An attributed text takes precedence over the plain one, and the same goes for a button's
        // title below.
        out.push_back({name, l->attributedText ? l->attributedText->text : l->text, where(v), l->font.size});
    } else if (auto* b = dynamic_cast<const sdk::Button*>(&v)) {
        out.push_back({name, b->attributedTitle ? b->attributedTitle->text : b->title(), where(v), b->titleFont.size});
    } else if (auto* t = dynamic_cast<const sdk::TextField*>(&v); t && t->text.empty()) {
        // A field is listed only while it is empty, with its placeholder. The left edge moves in
        // by 4 points, so the placeholder has to fit a slightly narrower box than the field's own.
        core::recti r = where(v);
        r.UpperLeftCorner.X += int(4 * scale);
        out.push_back({name + " (placeholder)", t->placeholder, r, t->font.size});
    }
    // Subviews are visited whatever kind of view this is, and they carry the name of the outlet
    // the walk began at, so a failure names that outlet and not the nested view.
    for (const auto& sub : v.subviews)
        if (sub)
            collect(*sub, name, where, scale, out);
}

// Every text of the screen's outlets that is not English or not in its box.
std::vector<std::string> misfits(IrrlichtDevice* device, const sdk::ViewController& screen,
                                 const std::function<core::recti(const sdk::View&)>& where, float scale)
{
    // The walk starts at the outlets, so a text is measured when its view is an outlet or lies
    // under one. A view that is both is listed more than once, which repeats its line in a failure
    // but does not change the verdict. Empty texts are dropped, as there is nothing to lay out.
    std::vector<Shown> shown;
    for (const auto& [name, view] : screen.outlets())
        if (view && !view->hidden) {
            std::vector<Shown> own;
            collect(*view, name, where, scale, own);
            for (auto& s : own)
                if (!s.text.empty())
                    shown.push_back(s);
        }
    std::vector<std::string> out;
    for (const Shown& s : shown)
        if (std::string why = misfit(device, s, scale); !why.empty())
            out.push_back(s.name + " \"" + s.text + "\": " + why);
    return out;
}

// Each entry starts on a new line, so the list can be streamed straight after an assertion's own
// message; an empty list adds nothing.
std::string joined(const std::vector<std::string>& list)
{
    std::string out;
    for (const auto& s : list)
        out += "\n  " + s;
    return out;
}

// Tests in English, with two measuring helpers that return one line per text that fails and an
// empty list on success. Both take their scale from gui, so a test must have a host in place
// before it calls them.
class SdkEnglishDraw : public sdkdraw::SdkScreensDraw {
protected:
    SdkEnglishDraw() : SdkScreensDraw(L"sdk in English") {}
    void SetUp() override
    {
        SdkScreensDraw::SetUp();
        block_.language = 1; // user_option.xml's language "en", as the driver reads it
    }
    std::vector<std::string> screenMisfits(const sdk::ViewController& screen)
    {
        // The rectangles come from the host that shows the screen, so the screen must be presented
        // and its queued work run before this is called.
        return misfits(engine_.device(), screen, [this](const sdk::View& v) { return gui->pixelRect(v); },
                       gui->scale());
    }
    // The alert on top: its title, message and buttons in the boxes the host draws them in.
    std::vector<std::string> alertMisfits()
    {
        // There must be an alert, as back() on an empty list is undefined; the tests check or
        // raise one first. The reference points into the host's list, so the alert must not be
        // answered while it is in use.
        const sdk::AlertSpec& a = gui->alerts().back();
        const float s = gui->scale();
        const auto size = engine_.device()->getVideoDriver()->getScreenSize();
        // The alert is 270 by 140 points, centred. At scale 2 in a 1280 x 720 window that is 540
        // by 280 px, from (370, 220) to (910, 500).
        const int w = int(270 * s), h = int(140 * s);
        const core::recti box((int(size.Width) - w) / 2, (int(size.Height) - h) / 2, (int(size.Width) + w) / 2,
                              (int(size.Height) + h) / 2);
        // The title takes the band from 10 to 40 points below the top. The message runs from 40
        // down to 48 above the bottom and 10 in from each side, which leaves it 250 by 52 points.
        // These figures have to follow the host's drawing, or the test measures boxes nobody sees.
        std::vector<Shown> shown{
            {"title", a.title, core::recti(box.UpperLeftCorner.X, box.UpperLeftCorner.Y + int(10 * s),
                                           box.LowerRightCorner.X, box.UpperLeftCorner.Y + int(40 * s)), 17},
            {"message", a.message, core::recti(box.UpperLeftCorner.X + int(10 * s), box.UpperLeftCorner.Y + int(40 * s),
                                               box.LowerRightCorner.X - int(10 * s),
                                               box.LowerRightCorner.Y - int(48 * s)), 14}};
        const int n = int(a.buttons.size());
        // The buttons share the bottom 44 points in equal parts. Multiplying before dividing makes
        // neighbours meet exactly and the last one end at the right edge: 271 px for two buttons
        // give 0 to 135 and 135 to 271.
        for (int i = 0; i < n; ++i)
            shown.push_back({"button", a.buttons[i],
                             core::recti(box.UpperLeftCorner.X + w * i / n, box.LowerRightCorner.Y - int(44 * s),
                                         box.UpperLeftCorner.X + w * (i + 1) / n, box.LowerRightCorner.Y), 17});
        std::vector<std::string> out;
        for (const Shown& t : shown)
            if (std::string why = misfit(engine_.device(), t, s); !why.empty())
                out.push_back(t.name + " \"" + t.text + "\": " + why);
        return out;
    }
};

} // namespace

TEST_F(SdkEnglishDraw, TheQuickLoginScreen)
{
    ASSERT_TRUE(presentContainerInWindow());
    auto quick = shown<sdk::LoginViewController>();
    ASSERT_TRUE(quick);
    EXPECT_EQ("Welcome to Cube World", quick->outlet<sdk::Label>("titleLabel")->text);
    EXPECT_EQ("Play Now", quick->outlet<sdk::Button>("quickButton")->title());
    EXPECT_EQ("Account Sign-In", quick->outlet<sdk::Button>("muvPermitbutton")->title());
    // Compared with an empty list rather than tested for emptiness, so a failure prints the
    // entries. The streamed part is evaluated only when the comparison fails, so the second
    // measuring costs nothing on success.
    EXPECT_EQ(std::vector<std::string>{}, screenMisfits(*quick)) << joined(screenMisfits(*quick));

    video::IImage* shot = shoot("sdk_quick_login_en.png", 2);
    ASSERT_NE(nullptr, shot);
    EXPECT_GT(count(shot, rectOf(gui->pixelRect(*quick->outlet<sdk::Label>("titleLabel"))), dark), 30)
        << "the welcome line";
    EXPECT_GT(count(shot, rectOf(gui->pixelRect(*quick->outlet<sdk::Button>("quickButton"))), white), 20)
        << "the quick-login button's title";
    // The image is released only after the last count has read it.
    shot->drop();
}

TEST_F(SdkEnglishDraw, TheReturningPlayersScreenAndItsInvalidTokenAlert)
{
    sdk::VZUserInfo u;
    u.accountName = "player01";
    u.accountId = "id-player01";
    u.token = "tok-player01";
    // Stored before the container is presented: with an account on record the test expects the
    // TokenViewController, where the quick-login test, which stores none, expects the
    // LoginViewController.
    sdk::VZUserData::sharedUserData().addUserInfo(u);
    ASSERT_TRUE(presentContainerInWindow(false));
    auto screen = shown<sdk::TokenViewController>();
    ASSERT_TRUE(screen);
    EXPECT_EQ("Welcome Back", screen->outlet<sdk::Label>("titleLabel")->text);
    EXPECT_EQ("Enter Game", screen->outlet<sdk::Button>("loginButton")->title());
    EXPECT_EQ(std::vector<std::string>{}, screenMisfits(*screen)) << joined(screenMisfits(*screen));
    video::IImage* shot = shoot("sdk_returning_player_en.png", 2);
    ASSERT_NE(nullptr, shot);
    EXPECT_GT(count(shot, rectOf(gui->pixelRect(*screen->outlet<sdk::Button>("loginButton"))), white), 20)
        << "Enter Game";
    shot->drop();

    // The drop-down of stored accounts with its last row.
    click(gui->pixelRect(*screen->outlet<sdk::Button>("listButton")));
    ASSERT_TRUE(screen->isAccountListShow());
    // The one stored account takes row 0, so the extra entry is row 1. Storing another account in
    // this test would move it.
    EXPECT_EQ("Other ways to sign in", screen->accountTableView()->textOfRow(1));
    // Here the saved picture is all that is wanted, so the image is dropped at once without being
    // looked at.
    shoot("sdk_returning_player_list_en.png", 2)->drop();
    click(gui->pixelRect(*screen->outlet<sdk::Button>("listButton")));

    // The server no longer knows the token.
    transport->reply("api/v1/VerifyToken.ashx", {{"code", 5}});
    // The reply must be set up before this click, which is what sends the request.
    click(gui->pixelRect(*screen->outlet<sdk::Button>("loginButton")));
    // The answer comes back through the dispatch and not within the click, so the test pumps until
    // an alert is there. The fatal check also protects the back() calls below.
    ASSERT_TRUE(pumpUntil([&] { return !gui->alerts().empty(); }));
    EXPECT_EQ("Invalid token, please sign in again", gui->alerts().back().message);
    EXPECT_EQ("Notice", gui->alerts().back().title);
    EXPECT_EQ(std::vector<std::string>{}, alertMisfits()) << joined(alertMisfits());
    shoot("sdk_token_alert_en.png", 2)->drop();
}

TEST_F(SdkEnglishDraw, TheToolbarsMenu)
{
    // Declared first and therefore destroyed last, so the data directory is still in place while
    // the toolbar is torn down.
    testsupport::ScopedDataDir dirs;
    gui = std::make_shared<sdk::GuiScreenHost>(dispatch, engine_.device(), block_.eventReceiver);
    // Makes this host the one the SDK presents on; the alert raised by the menu's close entry is
    // looked for in gui further down.
    sdk::setScreenHost(gui);
    sdk::GuiFloatToolbar toolbar(engine_.device(), block_.eventReceiver);
    sdk::VZGlobalData::sharedGlobaDataInstance().userState = 3;
    auto& platform = sdk::QuenrixPlatform::sharedUserData();
    platform.quenrixShowToolBar(1);
    ASSERT_TRUE(platform.fbut);
    // The button and the menu are drawn by the toolbar, so click positions, boxes and scale come
    // from it here and not from gui.
    click(toolbar.pixelRect(*platform.fbut));
    auto menu = platform.tabmenuview;
    ASSERT_FALSE(menu->hidden);
    EXPECT_EQ("Home", menu->buthome.lock()->title());
    EXPECT_EQ("Feedback", menu->butfeedback.lock()->title());

    std::vector<Shown> texts;
    // The menu is a view and not a screen with outlets, so screenMisfits does not apply and the
    // walk starts at the menu itself.
    collect(*menu, "menu", [&](const sdk::View& v) { return toolbar.pixelRect(v); }, toolbar.scale(), texts);
    // Without a lower bound an empty list would pass the loop below with nothing measured.
    ASSERT_GE(texts.size(), 5u);
    for (const Shown& s : texts)
        if (!s.text.empty())
            EXPECT_EQ("", misfit(engine_.device(), s, toolbar.scale())) << s.text;
    video::IImage* shot = shoot("sdk_toolbar_menu_en.png", 2);
    ASSERT_NE(nullptr, shot);
    EXPECT_GT(count(shot, rectOf(toolbar.pixelRect(*menu->butfeedback.lock())), white), 20) << "Feedback";
    shot->drop();

    // Close asks first, in English.
    click(toolbar.pixelRect(*menu->butcenter.lock()));
    ASSERT_EQ(1u, gui->alerts().size());
    EXPECT_EQ(std::vector<std::string>({"Close", "Cancel"}), gui->alerts()[0].buttons);
    EXPECT_EQ(std::vector<std::string>{}, alertMisfits()) << joined(alertMisfits());
    shoot("sdk_toolbar_close_en.png", 2)->drop();
    // Both objects are shared by the whole process, so what this test put into them is cleared
    // before another test runs.
    sdk::QuenrixPlatform::sharedUserData().reset();
    sdk::VZGlobalData::sharedGlobaDataInstance() = sdk::VZGlobalData();
}

TEST_F(SdkEnglishDraw, TheUserCentresAccountPage)
{
    testsupport::ScopedDataDir dirs;
    // Shaped like a login reply. With isbind 0 and no number the page is expected to offer "Bind
    // Mobile".
    nlohmann::json r = {{"code", 1},    {"accountid", "7"}, {"realaccountname", "muv100001"},
                        {"token", "t"}, {"isbind", 0},      {"mobile", ""}};
    sdk::VZLogInfo l;
    l.parse(&r);
    sdk::VZUserData::sharedUserData().saveUserDataAccountName(l);
    // The message mark is addressed by account name, so it follows the saving of that account. It
    // is what the "New" label checked below stands for.
    sdk::VZUserData::sharedUserData().upDateUserIsMsgByAccountName("muv100001", 60);
    config.jailBreak = true;
    useNetwork(transport);
    // Registered before the page is opened, as opening it asks for the balance. The 2500 appears
    // unchanged in "2500 Lanxing Coins".
    transport->reply("api/v1/GetUserCoins.ashx", {{"code", 1}, {"coin", 2500}});
    gui = std::make_shared<sdk::GuiScreenHost>(dispatch, engine_.device(), block_.eventReceiver);
    sdk::setScreenHost(gui);
    // Opened as the player opens it: the toolbar's button, then its home entry.
    sdk::GuiFloatToolbar toolbar(engine_.device(), block_.eventReceiver);
    sdk::VZGlobalData::sharedGlobaDataInstance().userState = 3;
    auto& platform = sdk::QuenrixPlatform::sharedUserData();
    platform.quenrixShowToolBar(1);
    ASSERT_TRUE(platform.fbut);
    click(toolbar.pixelRect(*platform.fbut));
    click(toolbar.pixelRect(*platform.tabmenuview->buthome.lock()));
    auto nav = std::dynamic_pointer_cast<sdk::TabbarViewController>(gui->topScreen());
    ASSERT_TRUE(nav);
    // The coin label stays empty until the reply has arrived, and misfits skips empty texts, so
    // without this wait the balance would go unmeasured.
    ASSERT_TRUE(pumpUntil([&] { return nav->outlet<sdk::Label>("muvCoinLab")->text != ""; }));
    EXPECT_EQ("Home", nav->outlet<sdk::Label>("titleLabel")->text);
    EXPECT_EQ("2500 Lanxing Coins", nav->outlet<sdk::Label>("muvCoinLab")->text);
    EXPECT_EQ("New", nav->outlet<sdk::Label>("isMessageLab")->text);
    EXPECT_EQ("Bind Mobile", nav->outlet<sdk::Button>("bindPhoneButton")->title());
    EXPECT_EQ(std::vector<std::string>{}, screenMisfits(*nav)) << joined(screenMisfits(*nav));
    video::IImage* shot = shoot("sdk_user_centre_en.png", 2);
    ASSERT_NE(nullptr, shot);
    EXPECT_GT(count(shot, rectOf(gui->pixelRect(*nav->outlet<sdk::Label>("isMessageLab"))), dark), 20)
        << "New";
    shot->drop();

    // The account switch asks in English.
    click(gui->pixelRect(*nav->outlet<sdk::Button>("switchButton")));
    ASSERT_EQ(1u, gui->alerts().size());
    EXPECT_EQ("Switching accounts signs you out. Go on?", gui->alerts()[0].message);
    EXPECT_EQ(std::vector<std::string>{}, alertMisfits()) << joined(alertMisfits());
    shoot("sdk_switch_account_en.png", 2)->drop();
    gui->answerAlert(0);
    sdk::QuenrixPlatform::sharedUserData().reset();
    sdk::VZGlobalData::sharedGlobaDataInstance() = sdk::VZGlobalData();
}

// Every scene of the storyboards, as its file lays it out, in English.
TEST_F(SdkEnglishDraw, EverySceneOfTheStoryboards)
{
    namespace fs = std::filesystem;
    gui = std::make_shared<sdk::GuiScreenHost>(dispatch, engine_.device(), block_.eventReceiver);
    const fs::path bundle = fs::path(drawtest::builtResources()) / "DodevResource.bundle";
    int scenes = 0;
    for (const char* storyboard : {"DODEV", "UserCenter", "PayCenter"})
        for (const auto& entry : fs::directory_iterator(bundle / storyboard)) {
            std::ifstream in(entry.path());
            std::stringstream json;
            json << in.rdbuf();
            // A plain ViewController stands in for the scene's own class, so the texts measured
            // are those of the layout alone, with no screen code changing them.
            auto screen = std::make_shared<sdk::ViewController>();
            // A scene that does not load ends the whole test, while a text that does not fit is
            // only recorded and the remaining scenes are still measured.
            ASSERT_TRUE(sdk::Storyboard::loadScene(*screen, json.str())) << entry.path();
            gui->present(screen, false, {});
            dispatch->runMain();
            const std::string name = entry.path().stem().string();
            EXPECT_EQ(std::vector<std::string>{}, screenMisfits(*screen)) << name << joined(screenMisfits(*screen));
            // The title is a member of the screen and not an outlet, so screenMisfits does not see
            // it. It has no box here and is checked for its language only.
            EXPECT_FALSE(sdk::hasChineseLetter(screen->title)) << name << ": " << screen->title;
            shoot("sdk_scene_" + name + "_en.png", 2)->drop();
            // Taken down before the next scene, so that screens do not pile up and each picture
            // shows one scene.
            gui->dismiss(screen, false, {});
            dispatch->runMain();
            ++scenes;
        }
    // Guards against a bundle with missing scenes, which would otherwise pass with little or
    // nothing measured.
    EXPECT_GE(scenes, 30);
}

// The texts the screens' code puts into their boxes, each in the longer of
// its English forms, and every English row of the table as an alert's message.
TEST_F(SdkEnglishDraw, TheTextsTheScreensSetFitTheirBoxes)
{
    namespace fs = std::filesystem;
    gui = std::make_shared<sdk::GuiScreenHost>(dispatch, engine_.device(), block_.eventReceiver);
    const fs::path bundle = fs::path(drawtest::builtResources()) / "DodevResource.bundle";
    // The scene is a path below the bundle without its ".json", and the outlet is the name the
    // view has in that scene.
    struct Case {
        const char *scene, *outlet;
        std::string text;
    };
    // Built in the test body, after SetUp has chosen the language, so the calls to tr already
    // yield English. Outlets whose text changes appear once per text: getCodeButton must hold both
    // the countdown, with 60 put in for {0}, and the request for a new code.
    const Case cases[] = {
        {"DODEV/ProtocolViewController", "titleLabel", sdk::sdkText(sdk::textkey::AccountAgreement)},
        {"DODEV/ProtocolViewController", "webView", sdk::tr("协议页面无法打开")},
        {"DODEV/PhoneRegViewController", "protocolLabel", sdk::sdkText(sdk::textkey::AccountAgreement)},
        {"DODEV/PhoneRegViewController", "getCodeButton", sdk::tr("({0})秒", "60")},
        {"DODEV/PhoneRegViewController", "getCodeButton", sdk::tr("重新获取")},
        {"DODEV/PermitViewController", "eyeButton", sdk::tr("隐藏")},
        {"DODEV/ThirdLoginViewController", "statusLabel", sdk::tr("无法接收授权结果")},
        {"UserCenter/MyMessageViewController", "statusLabel", sdk::tr("消息已在浏览器中打开")},
        {"UserCenter/NavViewController", "isMessageLab", sdk::tr("有新消息")},
        {"UserCenter/NavViewController", "isBindLab", sdk::tr("未绑定")},
        {"UserCenter/NavViewController", "bindPhoneButton", sdk::tr("换绑手机")},
        {"UserCenter/NavViewController", "muvCoinLab", "999999 " + sdk::sdkText(sdk::textkey::CurrencyName)},
        {"UserCenter/AboutUsViewController", "phoneNumberButton", sdk::tr("客服电话 ") + "400-820-8820"},
        {"UserCenter/BuyItemViewController", "buyButton", sdk::tr("立即充值")},
        {"PayCenter/PayCenterViewController", "labelPayType", sdk::tr("mo9先玩后付")},
    };
    for (const Case& c : cases) {
        std::ifstream in(bundle / (std::string(c.scene) + ".json"));
        std::stringstream json;
        json << in.rdbuf();
        auto screen = std::make_shared<sdk::ViewController>();
        ASSERT_TRUE(sdk::Storyboard::loadScene(*screen, json.str())) << c.scene;
        gui->present(screen, false, {});
        dispatch->runMain();
        auto view = screen->outlet<sdk::View>(c.outlet);
        ASSERT_TRUE(view) << c.scene << " " << c.outlet;
        view->hidden = false;
        // Used for a view that is neither a Label nor a Button, since no font size is read from
        // it.
        double points = 15;
        if (auto l = std::dynamic_pointer_cast<sdk::Label>(view))
            points = l->font.size;
        else if (auto b = std::dynamic_pointer_cast<sdk::Button>(view))
            points = b->titleFont.size;
        // The text is never put into the view: the case's text is measured directly against the
        // box and font size the layout gives that view.
        EXPECT_EQ("", misfit(engine_.device(), {c.outlet, c.text, gui->pixelRect(*view), points}, gui->scale()))
            << c.scene << " " << c.outlet << " \"" << c.text << "\"";
        gui->dismiss(screen, false, {});
        dispatch->runMain();
    }

    // Any text may come up as an alert's message: none needs more room than it has.
    std::ifstream in(bundle / "Texts.json");
    // A malformed file, or one without "texts", throws here or at the loop and fails the test.
    const auto table = nlohmann::json::parse(in);
    int rows = 0;
    for (const auto& [chinese, english] : table.at("texts").items()) {
        // Translated through tr, the way the screens do it, so the lookup is exercised along with
        // the row. Title and button stay the same, so in a failure it is the message that differs
        // from row to row.
        gui->showAlert({sdk::tr("温馨提示"), sdk::tr(chinese), {sdk::tr("确定")}, {}});
        EXPECT_EQ(std::vector<std::string>{}, alertMisfits()) << chinese << joined(alertMisfits());
        // Each alert is answered before the next is raised, so the last one in the list is always
        // the row being measured.
        gui->answerAlert(0);
        dispatch->runMain();
        ++rows;
    }
    // Keeps a truncated table from passing on the few rows it still holds.
    EXPECT_GT(rows, 200);
}
