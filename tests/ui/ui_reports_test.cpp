// The server's reports to the screen as a whole: property syncs, hits on the
// local player, result codes, the like flow, the disconnect notice and the
// gift-code switch.
#include "ChatFixture.h"

#include "engine/camera/I_Camera.h"
#include "widgets/UIButton.h"

#include <gtest/gtest.h>

namespace chattest {
namespace {

std::string le32(std::int32_t v)
{
    std::string s(4, '\0');
    std::memcpy(&s[0], &v, 4);
    return s;
}

class UiReportsTest : public ChatTest {
protected:
    void SetUp() override
    {
        ChatTest::SetUp();
        // The local player is number 42.
        char record[80] = {0};
        const std::int32_t id = 42;
        std::memcpy(record, &id, 4);
        data.setLocPlayerInfo(record);
    }
    void sync(const wchar_t* key, const wchar_t* value) { chatNet.onSynProperty(key, value); }
    std::vector<std::wstring> callsSince(std::size_t from)
    {
        return std::vector<std::wstring>(screen_->calls.begin() + static_cast<long>(from), screen_->calls.end());
    }
};

TEST_F(UiReportsTest, PropertySyncsReachTheScreenAndThePanelsThatKeepThem)
{
    ui_->start();
    enterMap();
    struct Case {
        const wchar_t* key;
        const wchar_t* value;
        std::vector<std::wstring> calls; // besides the three every key reaches
    };
    const Case cases[] = {
        {L"nickName", L"小明", {L"avatar name 小明", L"options name 小明"}},
        {L"lv", L"3", {L"avatar level 3", L"family level 3"}},
        {L"id", L"42", {L"own id 42 42"}},
        {L"thirst", L"70", {}},
        {L"sex", L"1", {}},
    };
    std::wstring renamed;
    ui_->renameHook = [&](const wchar_t* n) { renamed = n; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.key));
        const std::size_t from = screen_->calls.size();
        sync(c.key, c.value);
        std::vector<std::wstring> expected = c.calls;
        if (std::wstring(c.key) == L"thirst")
            expected.push_back(L"avatar thirst 70/" + std::to_wstring(ui_->levels().getMaxThirst(3) > 0
                                                                          ? ui_->levels().getMaxThirst(3)
                                                                          : 100));
        expected.push_back(L"home " + std::wstring(c.key) + L"=" + c.value);
        expected.push_back(L"avatar attribute " + std::wstring(c.key) + L"=" + c.value);
        auto got = callsSince(from);
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, got);
        EXPECT_EQ(std::make_pair(std::wstring(c.key), std::wstring(c.value)), bag.properties.back());
    }
    EXPECT_EQ(L"小明", renamed);
    EXPECT_EQ(42, ui_->ownPlayerId());
    EXPECT_EQ(70, ui_->thirst());
    EXPECT_EQ(1, data.getLocPlayerInfo().extra);

    // A value that is not a whole number stops at its key.
    const std::size_t from = screen_->calls.size();
    const std::size_t bagFrom = bag.properties.size();
    for (const wchar_t* bad : {L"", L"12abc", L"99999999999", L"1.5"})
        sync(L"lv", bad);
    EXPECT_TRUE(callsSince(from).empty());
    EXPECT_EQ(bagFrom, bag.properties.size());
}

TEST_F(UiReportsTest, HpZeroStartsTheDeathScreenAndAFullHpStopsRegeneration)
{
    ui_->start();
    enterMap();
    ASSERT_NE(nullptr, ui_->hungerTimer());
    ASSERT_NE(nullptr, engine_->createCamera());
    sync(L"hp", L"0");
    EXPECT_TRUE(screen_->called(L"death"));
    EXPECT_EQ(0, ui_->getHp());
    EXPECT_EQ(0, data.getValueA());
    EXPECT_TRUE(screen_->called(L"avatar hp 0/100"));

    // Regeneration runs while hunger is high; a sync of the full HP stops it.
    sync(L"hp", L"1000");
    const int max = ui_->getHp(); // the level's maximum
    ui_->setHunger(80);
    sync(L"hp", std::to_wstring(max).c_str());
    const int sentBefore = chatNet.count(L"hp", L"2");
    runFor(30000);
    EXPECT_EQ(sentBefore, chatNet.count(L"hp", L"2"));
    sync(L"hp", std::to_wstring(max - 10).c_str());
    ui_->setHunger(80);
    runFor(10000);
    EXPECT_LT(sentBefore, chatNet.count(L"hp", L"2")) << "below the maximum it regenerates";
}

TEST_F(UiReportsTest, AHitOnTheLocalPlayerLiftsTheCameraAndFlashesOthersChangeNothing)
{
    ui_->start();
    enterMap();
    I_Camera* camera = engine_->createCamera();
    ASSERT_NE(nullptr, camera);
    camera->setPosition(100, 500, 100);
    chatNet.onPlayerHurt(7);
    EXPECT_FLOAT_EQ(500, camera->getPosition().Y);
    EXPECT_FALSE(screen_->called(L"hurt flash"));

    chatNet.onPlayerHurt(42);
    EXPECT_FLOAT_EQ(600, camera->getPosition().Y);
    EXPECT_TRUE(screen_->called(L"hurt flash"));

    ui_->setPanel(UI::Panel::DeathScreen, std::make_shared<uitest::FakePanel>(Rect2D{}, true));
    chatNet.onPlayerHurt(42);
    EXPECT_FLOAT_EQ(600, camera->getPosition().Y) << "nothing happens to a dead player";
}

TEST_F(UiReportsTest, ResultCodesShowTheirTipsOrThePermissionDialog)
{
    ui_->start();
    enterMap();
    auto code = [](int kind, int value) { return static_cast<int>((static_cast<unsigned>(value) << 16) | kind); };
    const struct {
        int code;
        std::wstring tip;
    } tips[] = {{code(2, 1), L"施肥成功"},
                {code(2, 4), L"不能重复施肥施主"},
                {code(2, 7), L""},
                {code(5, 0), L"你的账号在其他地方登陆"}};
    for (const auto& t : tips) {
        SCOPED_TRACE(t.code);
        ui_->showTip(nullptr, 0, nullptr);
        chatNet.onMsgBack(t.code);
        EXPECT_EQ(t.tip, tip());
    }
    chatNet.onMsgBack(code(3, 1));
    EXPECT_TRUE(screen_->called(L"permission 1"));
    chatNet.onMsgBack(code(3, -2));
    EXPECT_TRUE(screen_->called(L"permission -2")) << "the value is the signed upper half";
}

TEST_F(UiReportsTest, TheLikeButtonSendsTheTargetAndTheRepliesKeepTheLists)
{
    ui_->start();
    enterMap();
    sync(L"id", L"42");
    chatNet.deliverNamed(L"已点赞家园", le32(5) + le32(6));
    EXPECT_EQ((std::vector<int>{5, 6}), ui_->likedHomes());

    // The own home and a liked one show no button.
    ui_->showHomePraise(42);
    ui_->showHomePraise(5);
    EXPECT_EQ(nullptr, ui_->likeButton());

    ui_->showHomePraise(9);
    UIButton* like = ui_->likeButton();
    ASSERT_NE(nullptr, like);
    EXPECT_TRUE(like->isVisible());
    EXPECT_EQ(box({576, 487, 704, 615}), box(like->getRect()));
    // Other panels tell the server things of their own at the game start.
    chatNet.namedSent.clear();
    ui_->eventTouch(touch(640, 550, xEvent::TOUCH_PRESSED_DOWN));
    ui_->eventTouch(touch(640, 550, xEvent::TOUCH_LEFT_UP));
    ASSERT_EQ(1u, chatNet.namedSent.size());
    EXPECT_EQ(L"点赞家园", chatNet.namedSent[0].first);
    EXPECT_EQ(le32(9), chatNet.namedSent[0].second);

    // A reply too short for its result is ignored; result 0 takes the like.
    chatNet.deliverNamed(L"点赞操作状态机", std::string(2, '\0'));
    EXPECT_TRUE(like->isVisible());
    chatNet.deliverNamed(L"点赞操作状态机", le32(1));
    EXPECT_TRUE(like->isVisible());
    chatNet.deliverNamed(L"点赞操作状态机", le32(0));
    EXPECT_FALSE(like->isVisible());
    EXPECT_EQ((std::vector<int>{5, 6, 9}), ui_->likedHomes());
    EXPECT_EQ(L"对方已收到你的鼓励", tip());

    // A family territory: the family reply list, and "点赞家族".
    chatNet.properties.at(L"family_id")(L"77");
    EXPECT_EQ(77, ui_->ownFamilyId());
    EXPECT_TRUE(screen_->called(L"ranking family 77"));
    chatNet.properties.at(L"family_id")(L"7x");
    EXPECT_EQ(77, ui_->ownFamilyId());
    ui_->showFamilyPraise(77);
    EXPECT_FALSE(like->isVisible());
    ui_->showFamilyPraise(8);
    EXPECT_TRUE(like->isVisible());
    ui_->eventTouch(touch(640, 550, xEvent::TOUCH_PRESSED_DOWN));
    ui_->eventTouch(touch(640, 550, xEvent::TOUCH_LEFT_UP));
    ASSERT_EQ(2u, chatNet.namedSent.size());
    EXPECT_EQ(L"点赞家族", chatNet.namedSent[1].first);

    // The liked lists are replaced by each report; a short one empties them.
    chatNet.deliverNamed(L"已点赞家族", le32(1) + le32(2) + le32(3));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), ui_->likedFamilies());
    chatNet.deliverNamed(L"已点赞家族", std::string(3, '\1'));
    EXPECT_TRUE(ui_->likedFamilies().empty());
}

TEST_F(UiReportsTest, TheLikeButtonBelongsToTheVisitedHomeAndMakesWayForTheReturnBar)
{
    ui_->start();
    enterMap();
    sync(L"id", L"42");
    auto entry = [this](int type) {
        MapInitInfor info{};
        info.mapType = type;
        data.setMapInitInfo(&info);
        ui_->onMapInit(&info);
    };
    auto key = [this](int code) {
        xEvent::xKeyInput k;
        k.Key = code;
        k.PressedDown = true;
        ui_->eventKey(k);
        k.PressedDown = false;
        ui_->eventKey(k);
    };
    constexpr int kKeyN = 78, kKeyW = 87;
    auto clicked = [this] {
        chatNet.namedSent.clear();
        ui_->eventTouch(touch(640, 550, xEvent::TOUCH_PRESSED_DOWN));
        ui_->eventTouch(touch(640, 550, xEvent::TOUCH_LEFT_UP));
        return chatNet.namedSent.size();
    };

    entry(1);
    ui_->showHomePraise(9);
    UIButton* like = ui_->likeButton();
    ASSERT_NE(nullptr, like);
    ASSERT_TRUE(like->isVisible());

    // N: the return bar fills where the button lies; the button makes way and
    // takes no click. Any key calls the way off and the button comes back.
    key(kKeyN);
    ASSERT_TRUE(ui_->hotbar().backBar() && ui_->hotbar().backBar()->isVisible());
    EXPECT_FALSE(like->isVisible());
    EXPECT_EQ(0u, clicked());
    key(kKeyW);
    EXPECT_FALSE(ui_->hotbar().backBar()->isVisible());
    EXPECT_TRUE(like->isVisible());
    EXPECT_EQ(1u, clicked());

    // A leap into a home that ends while the bar fills (N pressed during the
    // leap) leaves the button to the bar's end.
    key(kKeyN);
    ui_->showHomePraise(9);
    EXPECT_FALSE(like->isVisible());
    key(kKeyW);
    EXPECT_TRUE(like->isVisible());

    // A way that runs its course leaves the home: the button stays away, and
    // the main world's entry keeps it away.
    key(kKeyN);
    runFor(5000);
    EXPECT_FALSE(ui_->hotbar().backBar()->isVisible());
    EXPECT_FALSE(like->isVisible());
    entry(0);
    EXPECT_FALSE(like->isVisible());
    EXPECT_EQ(0u, clicked()) << "no like for the home left behind";

    // Any entry that is not a home or a family territory puts a shown button
    // away; the entry of a home leaves it to the end of the leap.
    for (int type : {0, 2}) {
        SCOPED_TRACE(type);
        entry(1);
        ui_->showHomePraise(9);
        ASSERT_TRUE(like->isVisible());
        entry(type);
        EXPECT_FALSE(like->isVisible());
    }
    for (int type : {1, 3}) {
        SCOPED_TRACE(type);
        ui_->showHomePraise(9);
        entry(type);
        EXPECT_TRUE(like->isVisible());
    }
}

TEST_F(UiReportsTest, LinkStateGiftCodesTasksAndASecondLoginReachTheirPanels)
{
    ui_->start();
    enterMap();
    const struct {
        const wchar_t* command;
        const wchar_t* call;
    } commands[] = {{L"开启兑换", L"exchange on"}, {L"关闭兑换", L"exchange off"}};
    for (const auto& c : commands) {
        chatNet.json.at(c.command)(L"");
        EXPECT_EQ(c.call, screen_->calls.back());
    }
    // The link's state comes from the network client only: a server's text
    // of the same name is none of it.
    EXPECT_EQ(0u, chatNet.json.count(L"断线"));
    EXPECT_EQ(0u, chatNet.json.count(L"重连"));
    const struct {
        I_NetClient::LinkEvent event;
        const wchar_t* call;
    } events[] = {{I_NetClient::LinkEvent::Lost, L"disconnected"},
                  {I_NetClient::LinkEvent::Back, L"reconnected"},
                  {I_NetClient::LinkEvent::Lost, L"disconnected"},
                  {I_NetClient::LinkEvent::Replaced, L"reconnected"}};
    for (const auto& e : events) {
        chatNet.link(e.event);
        EXPECT_EQ(e.call, screen_->calls.back());
    }
    chatNet.onPlayerTask(12);
    EXPECT_EQ(L"task 12", screen_->calls.back());

    chatNet.onIdOnline();
    EXPECT_FALSE(ui_->started());
    ASSERT_NE(nullptr, ui_->idOnlineText());
    // The text of its table row (by key in this test's tables).
    EXPECT_EQ(std::wstring(L"id已经登陆不能重复登陆"), ui_->idOnlineText()->getText());
}

} // namespace
} // namespace chattest
