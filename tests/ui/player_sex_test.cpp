// The new player's registration screen: the server's request, typed and
// random names, the sex choice, the 80-byte record and the server's answer.
#include "SettingsFixture.h"

#include "base/Platform.h"
#include "ui/options/PlayerSex.h"
#include "widgets/LightButton.h"

#include <sys/stat.h>

namespace settingstest {
namespace {

// Drives a PlayerSex screen with a scripted server, a shared text field and taps, then checks what
// it sends and shows. Most tests call ask(), which starts the screen, delivers the server's
// request and supplies the id; a name is then typed or drawn at random, and confirm() sends it if
// it is ready. The record holds the id in bytes 0 to 3, the GBK name in 4 to 75 and the sex in 76
// to 79. The screen's hooks write back into the fixture, so TearDown destroys the screen before
// the base fixture is taken down.
class PlayerSexTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        screen = std::make_unique<PlayerSex>();
        screen->makeTextField = [this] { return field; };
        screen->showTip = [this](const wchar_t* t, int, void*) { tips.push_back(t); };
        screen->openControlMethod = [this] { ++methodChoices; };
        screen->onShown = [this](bool s) { shownCalls.push_back(s); };
        // The test fixes the draw and the modulo keeps it in range, so n must not be 0. With
        // picked at 3 and ten entries the index is 3.
        screen->pick = [this](std::size_t n) { return picked % n; };
    }
    void TearDown() override
    {
        screen.reset();
        block_.language = 0;
        SettingsTest::TearDown();
    }
    // The server asks, the "id" property has arrived.
    void ask(const wchar_t* id = L"4242")
    {
        screen->start();
        ASSERT_EQ(1, net.deliver(L"新玩家请注册", {}));
        ASSERT_TRUE(screen->isOpen());
        screen->setIdText(id);
    }
    void confirm() { tap(*screen, screen->buttons()[0].get()); }
    void random() { tap(*screen, screen->buttons()[1].get()); }
    // Copies the bytes in the machine's own order; memcpy avoids a misaligned read. The caller
    // must make sure that at + 4 stays within the data.
    static std::int32_t int32At(const std::vector<unsigned char>& d, int at)
    {
        std::int32_t v = 0;
        std::memcpy(&v, d.data() + at, 4);
        return v;
    }
    static std::wstring nameIn(const std::vector<unsigned char>& d)
    {
        return namerules::fromGbkField(reinterpret_cast<const char*>(d.data()) + 4, 72);
    }

    std::unique_ptr<PlayerSex> screen;
    int methodChoices = 0;
    std::vector<bool> shownCalls;
    std::size_t picked = 0;
};

TEST_F(PlayerSexTest, StartRegistersItsHandlersOnceAndTellsTheServer)
{
    screen->start();
    screen->start(); // the camera starts again after a leap
    // Both starts tell the server, hence two messages, but the deliveries below return 1 and not
    // 2: a second start must not add a second set of handlers.
    EXPECT_EQ(2, net.countSent(L"回调函数已注册"));
    EXPECT_EQ(1, net.deliver(L"注册结果", {0, 0, 0, 0}));
    EXPECT_EQ(1, net.deliver(L"操作方式选择", {}));
    EXPECT_EQ(1, methodChoices);
    EXPECT_FALSE(screen->isOpen());
    EXPECT_EQ(1, net.deliver(L"新玩家请注册", {}));
    EXPECT_TRUE(screen->isOpen());
    EXPECT_TRUE(widgettest::shown(screen->background()));
    EXPECT_TRUE(field->visible);
    EXPECT_EQ(std::vector<bool>{true}, shownCalls);
}

// A typed name: empty is refused, more than eight characters is cut to 16
// GBK bytes without splitting a character, and confirm sends what was kept.
TEST_F(PlayerSexTest, TypedNamesAreCheckedAndTheRecordCarriesIdNameAndSex)
{
    struct Case {
        std::wstring typed;
        std::wstring sent; // empty: nothing is sent
        std::wstring tip;
    };
    // Worked sizes: nine letters are over eight characters and bring the tip, yet their 9 bytes
    // fit in 16 and stay whole. The last name is 1 + 8 * 2 = 17 bytes; a cut at 16 would halve the
    // final character, so it goes too and 15 bytes remain.
    const Case cases[] = {
        {L"", L"", L"请输入你的名字"},
        {L"一二三四五六七八", L"一二三四五六七八", L"正在上传"},
        {L"一二三四五六七八九", L"一二三四五六七八", L"正在上传"},
        {L"abcdefghi", L"abcdefghi", L"正在上传"},
        {L"x一二三四五六七八", L"x一二三四五六七", L"正在上传"},
    };
    ask();
    for (const Case& c : cases) {
        SCOPED_TRACE(wideToUtf8(c.typed));
        net.sent.clear();
        tips.clear();
        field->enter(c.typed);
        if (c.typed.size() > 8)
            EXPECT_EQ(std::vector<std::wstring>{L"名字过长"}, tips);
        confirm();
        ASSERT_EQ(c.sent.empty() ? 0 : 1, net.countSent(L"新玩家注册"));
        EXPECT_EQ(c.tip, tips.back());
        if (c.sent.empty())
            continue;
        const auto& d = net.sent.back().data;
        ASSERT_EQ(80u, d.size());
        EXPECT_EQ(4242, int32At(d, 0));
        EXPECT_EQ(c.sent, nameIn(d));
        // The last byte of the 72-byte field stays zero, so a name can fill 71 bytes at most.
        EXPECT_EQ(0, d[4 + 71]);
        EXPECT_EQ(1, int32At(d, 76));
        // Without an answer the screen would go on waiting and the next case's confirm would send
        // nothing.
        net.deliver(L"注册结果", {0, 0, 0, 0}); // refused: ready for the next case
    }
}

TEST_F(PlayerSexTest, OnlyAReadyNameIsSentAndOnlyOnce)
{
    ask();
    confirm(); // nothing typed
    field->enter(L"小明");
    confirm();
    confirm(); // while the request waits
    EXPECT_EQ(1, net.countSent(L"新玩家注册"));
    // The third tip belongs to the tap made while the request waits: it gets the same prompt as an
    // empty name and sends nothing.
    EXPECT_EQ(std::vector<std::wstring>({L"请输入你的名字", L"正在上传", L"请输入你的名字"}), tips);

    net.deliver(L"注册结果", {0, 0, 0, 0});
    EXPECT_EQ(PlayerSex::NameTaken, screen->state());
    EXPECT_EQ(L"这个名字已经有主了", tips.back());
    EXPECT_TRUE(screen->isOpen());
    confirm(); // a refused name must be chosen again
    EXPECT_EQ(1, net.countSent(L"新玩家注册"));
    EXPECT_EQ(L"请输入你的名字", tips.back());
    field->enter(L"小明二");
    confirm();
    EXPECT_EQ(2, net.countSent(L"新玩家注册"));
}

TEST_F(PlayerSexTest, ConfirmWaitsForTheIdProperty)
{
    screen->start();
    net.deliver(L"新玩家请注册", {});
    field->enter(L"小明");
    // No id, a trailing letter, and a number above the int32 limit of 2147483647.
    for (const wchar_t* bad : {L"", L"12x", L"99999999999"}) {
        screen->setIdText(bad);
        confirm();
        EXPECT_EQ(0, net.countSent(L"新玩家注册")) << wideToUtf8(bad);
    }
    // The name was typed once, before the loop, so the refused ids must leave it ready. A negative
    // id is valid.
    screen->setIdText(L"-17");
    confirm();
    ASSERT_EQ(1, net.countSent(L"新玩家注册"));
    EXPECT_EQ(-17, int32At(net.sent.back().data, 0));
}

TEST_F(PlayerSexTest, ThePortraitAndTheBoxOfASexLightTogether)
{
    ask();
    const auto& lights = screen->lightButtons();
    ASSERT_EQ(4u, lights.size());
    // The male sex, 1, is preset before any tap.
    EXPECT_EQ(1, screen->sex());
    tap(*screen, lights[3].get()); // the female portrait
    EXPECT_EQ(2, screen->sex());
    tap(*screen, lights[0].get()); // the male box
    EXPECT_EQ(1, screen->sex());
    tap(*screen, lights[1].get()); // the female box
    EXPECT_EQ(2, screen->sex());
    field->enter(L"小红");
    confirm();
    ASSERT_EQ(1, net.countSent(L"新玩家注册"));
    EXPECT_EQ(2, int32At(net.sent.back().data, 76));
    EXPECT_EQ(L"欢迎女玩家：小红(4242)来到我们的世界！", screen->welcomeText());
}

TEST_F(PlayerSexTest, ARandomNameComesFromTheTableAndNeverEmpty)
{
    picked = 3;
    ask();
    random();
    EXPECT_EQ(PlayerSex::Ready, screen->state());
    // The draw counts from 0 and the table's keys from 1, so index 3 is "set.4".
    EXPECT_EQ(screen->lookupName(L"set.4"), screen->name());
    EXPECT_FALSE(screen->name().empty());
    EXPECT_EQ(screen->name(), field->preText);
    confirm();
    EXPECT_EQ(1, net.countSent(L"新玩家注册"));
}

TEST_F(PlayerSexTest, WithAnotherLanguageTheRandomButtonGivesNoName)
{
    // Set before ask(), because the name table is loaded while the screen starts and opens.
    block_.language = 1; // no table is read
    ask();
    random();
    EXPECT_EQ(PlayerSex::NoName, screen->state());
    EXPECT_EQ(L"请输入你的名字", tips.back());
    confirm();
    EXPECT_EQ(0, net.countSent(L"新玩家注册"));
}

TEST_F(PlayerSexTest, ARandomNameTooLongForTheRecordIsCutOnACharacter)
{
    // A table of our own: one name of 40 Chinese characters (80 GBK bytes)
    // after a one-letter prefix, so a cut at 71 bytes would split a character.
    const std::string root = testsupport::makeTempDir() + "/";
    ::mkdir((root + "config").c_str(), 0755);
    std::string longName = "x";
    for (int i = 0; i < 40; ++i)
        longName += "名";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // ask() reads the table.
    std::ofstream(root + "config/name.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<set><1>" << longName << "</1></set>";
    const std::string savedRoot = platform::resourceRoot();
    platform::setResourceRoot(root);
    ask();
    // The root is global, so it goes back before the assertions below can leave the test. The
    // random name still comes from our table, which is already in memory.
    platform::setResourceRoot(savedRoot);
    random();
    confirm();
    ASSERT_EQ(1, net.countSent(L"新玩家注册"));
    const auto& d = net.sent.back().data;
    // Of the 81 bytes, 1 + 35 * 2 = 71 are kept; a 36th character would need 73. The 16-byte limit
    // on typed names does not apply to random ones.
    EXPECT_EQ(L"x" + std::wstring(35, L'名'), nameIn(d)); // 71 bytes, then the terminator
    EXPECT_EQ(0, d[4 + 71]);
    EXPECT_EQ(1, int32At(d, 76));
}

TEST_F(PlayerSexTest, ASuccessfulResultWelcomesThePlayerAndOpensTheMethodChoice)
{
    // Cleared first, so that the name found at the end can only come from this registration.
    setRegisteredName(L"");
    ask();
    field->enter(L"小明");
    confirm();
    // Payloads without the four bytes of a result are ignored.
    net.deliver(L"注册结果", {});
    net.deliver(L"注册结果", {1, 0, 0});
    EXPECT_TRUE(screen->isOpen());
    // Still waiting: a short payload counts neither as success nor as refusal, and the full answer
    // below is still taken.
    EXPECT_EQ(PlayerSex::Sending, screen->state());

    net.deliver(L"注册结果", {1, 0, 0, 0});
    EXPECT_EQ(PlayerSex::Registered, screen->state());
    EXPECT_EQ(L"欢迎男玩家：小明(4242)来到我们的世界！", tips.back());
    EXPECT_FALSE(screen->isOpen());
    // Closing gives up the background altogether, while the text field is only hidden.
    EXPECT_EQ(nullptr, screen->background());
    EXPECT_FALSE(field->visible);
    EXPECT_EQ(L"小明", registeredName());
    EXPECT_EQ(1, methodChoices);
    EXPECT_EQ(std::vector<bool>({true, false}), shownCalls);
}

} // namespace
} // namespace settingstest
