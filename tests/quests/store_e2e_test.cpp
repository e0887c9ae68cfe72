// The store against the protocol test peer playing the store server: the
// player opens the store with P, buys three batches of a block (the peer
// checks its balance and the bag, puts the items into the bag and sends the
// new balance), types a wrong gift code (the peer's answer shows on the
// exchange page), writes on the world channel without a horn (the store
// opens at the horn), buys and chats while the server reads nothing for
// two seconds (both arrive, in order, once it reads again), and closes the
// purchase popup and then the store with one Esc each.
#include "ui/UiFixture.h"

#include "core/data/DataCenter.h"
#include "inventory/BagKit.h"
#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"
#include "quests/events/Activity.h"
#include "quests/store/PropsPurchase.h"
#include "quests/store/StoreUI.h"
#include "support/ModuleDoubles.h"
#include "ui/chat/ChatForm.h"
#include "ui/chat/ChatUI.h"
#include "ui/hud/SettingPanel.h"
#include "widgets/LightButton.h"

#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using testsupport::ScopedPublish;

class StoreAgainstPeer : public uitest::UiTest, protected bagtest::BagKit {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        PhoneKnapsack::resetShared();
        netScope_.reset();
        netScope_ = std::make_unique<ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&client_));
        langScope_ = std::make_unique<ScopedPublish>(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&lang_));
        dataScope_ = std::make_unique<ScopedPublish>(svc::DataCenter, static_cast<I_DataCenter*>(&data_));
        inputScope_ = std::make_unique<ScopedPublish>(svc::TxtInput, static_cast<I_TxtInput*>(nullptr));
        // The peer's goods and bag: blocks 4 and 5, 14, food 6101, the pick 5002, the horn.
        for (int id : {4, 5, 14, 6101, 5002, ChatForm::kHornItemId})
            defineItem(id, 0, (L"item" + std::to_wstring(id)).c_str());
        client_.init();
        client_.onConnect = [this](bool ok) {
            if (ok)
                client_.login(L"10086");
        };
        client_.regOnEnterMapInfo([this](const MapInitInfor* info) {
            data_.setMapInitInfo(info);
            entered_ = true;
        });
        makeBag(4);
        bagScope_ = std::make_unique<ScopedPublish>(svc::Knapsack, static_cast<I_Knapsack*>(bag.get()));
        ui_->start();
        enterMap();
    }
    void TearDown() override
    {
        ui_.reset();
        bagScope_.reset();
        bag.reset();
        PhoneKnapsack::resetShared();
        inputScope_.reset();
        dataScope_.reset();
        langScope_.reset();
        UiTest::TearDown();
    }
    bool until(const std::function<bool()>& done)
    {
        return nettest::pumpUntil(
            done, [this] { client_.update(); }, nettest::kWaitMs);
    }
    std::optional<nlohmann::json> served(const std::string& what)
    {
        return peer_.waitFor(
            [&](const nlohmann::json& e) { return e.value("ev", "") == "served" && e.value("what", "") == what; },
            nettest::kWaitMs, [this] { client_.update(); });
    }
    void tap(PanelImg* widget)
    {
        ASSERT_NE(nullptr, widget);
        const Rect2D r = widget->getImage()->getAbsoluteRect();
        const int x = (r.x1 + r.x2) / 2, y = (r.y1 + r.y2) / 2;
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_PRESSED_DOWN));
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_LEFT_UP));
    }
    // A key pressed and released, as the window delivers it.
    void stroke(irr::EKEY_CODE key)
    {
        for (bool down : {true, false}) {
            irr::SEvent e{};
            e.EventType = irr::EET_KEY_INPUT_EVENT;
            e.KeyInput.Key = key;
            e.KeyInput.PressedDown = down;
            engine_->device()->postEventFromUser(e);
        }
    }
    // A key pressed into whatever has the GUI's focus.
    void press(irr::EKEY_CODE key, wchar_t ch)
    {
        irr::SEvent e{};
        e.EventType = irr::EET_KEY_INPUT_EVENT;
        e.KeyInput.Key = key;
        e.KeyInput.Char = ch;
        e.KeyInput.PressedDown = true;
        engine_->device()->postEventFromUser(e);
    }
    void type(const std::string& latin)
    {
        for (char c : latin)
            press(static_cast<irr::EKEY_CODE>(irr::KEY_KEY_A + (c - 'a')), static_cast<wchar_t>(c));
    }
    storeUI& store() { return *static_cast<storeUI*>(ui_->store()); }
    std::wstring tip() { return ui_->tipText() ? ui_->tipText()->getText() : L""; }

    testpeer::PeerProcess peer_{{"--serve", "--bag", "--store", "--coins", "100"}};
    NetClient client_;
    testsupport::KeyTexts lang_;
    DataCenter data_;
    std::unique_ptr<ScopedPublish> langScope_, dataScope_, inputScope_, bagScope_;
    bool entered_ = false;
};

TEST_F(StoreAgainstPeer, BuyThreeBatchesTheBagGainsThemAndTheCoinsFallByThePeersPrice)
{
    ASSERT_TRUE(peer_.ok());
    ASSERT_TRUE(client_.start("127.0.0.1", peer_.port()));
    ASSERT_TRUE(served("store"));
    ASSERT_TRUE(until([&] { return ui_->store() && store().coins() == 100 && store().goods().size(0) == 6; }));
    ASSERT_TRUE(until([&] { return bag->getItemCount(4) == 64; })) << "the peer's bag never arrived";

    ui_->eventKey(release(80));
    ASSERT_TRUE(store().isOpen());
    EXPECT_EQ(L"100", std::wstring(store().coinText()->getText()));
    ASSERT_FALSE(store().cells().empty());
    tap(store().buyButton(0)); // block 4: 16 a batch for 30 coins
    ASSERT_TRUE(store().popup()->isOpen());
    auto& popup = *static_cast<PropsPurchase*>(store().popup());
    tap(popup.button(3));
    tap(popup.button(3));
    EXPECT_EQ(L"90", std::wstring(popup.totalText()->getText()));
    tap(popup.button(0));

    auto bought = served("purchase");
    ASSERT_TRUE(bought) << "the peer never took the purchase";
    EXPECT_EQ(48, (*bought)["count"]);
    ASSERT_TRUE(until([&] { return bag->getItemCount(4) == 64 + 48; }));
    ASSERT_TRUE(until([&] { return store().coins() == 10; }));
    EXPECT_EQ(L"10", std::wstring(store().coinText()->getText()));
    ASSERT_TRUE(until([&] { return tip() == L"购买成功"; })) << "the server's word ends the purchase";

    // The popup judges the coins it opened with; the peer judges the purchase.
    tap(popup.button(0));
    ASSERT_TRUE(peer_.waitFor(
        [](const nlohmann::json& e) {
            return e.value("ev", "") == "refused" && e.value("why", "") == "coins short";
        },
        nettest::kWaitMs, [this] { client_.update(); }));
    EXPECT_EQ(10, store().coins());
    EXPECT_EQ(64 + 48, bag->getItemCount(4));
    // The popup stays up after the refusal: one Esc closes it, the next the store.
    ASSERT_TRUE(popup.isOpen());
    stroke(irr::KEY_ESCAPE);
    EXPECT_FALSE(popup.isOpen());
    EXPECT_TRUE(store().isOpen());
    stroke(irr::KEY_ESCAPE);
    EXPECT_FALSE(store().isOpen());
}

TEST_F(StoreAgainstPeer, APurchaseAndAChatLineMadeWhileTheServerReadsNothingForTwoSecondsBothArrive)
{
    ASSERT_TRUE(client_.start("127.0.0.1", peer_.port()));
    ASSERT_TRUE(served("store"));
    ASSERT_TRUE(until([&] { return store().coins() == 100 && store().goods().size(0) == 6; }));
    ASSERT_TRUE(until([&] { return bag->getItemCount(4) == 64; }));
    static_cast<ChatForm*>(ui_->chatForm())->onUserEvent(10, 0); // the game start (engine event 10)

    // The server stops reading while the link is busy: a large frame fills
    // the socket's buffers and forty more the link's queue.
    ASSERT_TRUE(peer_.take("stall"));
    const auto held = std::chrono::steady_clock::now();
    std::vector<char> big(nettest::stallingFrameSize(), 'q');
    ASSERT_TRUE(client_.sendNamedMsg(L"big", big.data(), int(big.size())));
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(client_.sendCmd(L"心跳", nullptr));

    // P, a batch of block 4 and 确定; then the side bar's chat button and a line.
    ui_->eventKey(release(80));
    ASSERT_TRUE(store().isOpen());
    tap(store().buyButton(0));
    auto& popup = *static_cast<PropsPurchase*>(store().popup());
    ASSERT_TRUE(popup.isOpen());
    tap(popup.button(0));
    ui_->eventKey(release(80));
    ASSERT_FALSE(store().isOpen());
    ASSERT_NE(nullptr, ui_->sideBar());
    ASSERT_FALSE(ui_->sideBar()->topButtons().empty());
    tap(ui_->sideBar()->topButtons()[0]);
    ChatUI& window = *ui_->chatWindow();
    ASSERT_TRUE(window.isOpen()) << "the side bar's chat button";
    const Rect2D root = window.root()->getRect();
    const Rect2D frame = window.inputFrame().getImage()->getRect();
    const int fx = root.x1 + (frame.x1 + frame.x2) / 2, fy = root.y1 + (frame.y1 + frame.y2) / 2;
    ui_->eventTouch(touch(fx, fy, xEvent::TOUCH_PRESSED_DOWN));
    ui_->eventTouch(touch(fx, fy, xEvent::TOUCH_LEFT_UP));
    type("hello");
    press(irr::KEY_RETURN, L'\r');
    EXPECT_GE(client_.backlogFrames(), 2u) << "the full link took the purchase and the line";

    // Two seconds of the game going on before the server reads again.
    while (std::chrono::steady_clock::now() - held < std::chrono::seconds(2)) {
        client_.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    peer_.command("resume");
    auto frames = peer_.framesUntil([](const nlohmann::json& f) { return f.value("id", 0) == 30; },
                                    nettest::kWaitMs, [this] { client_.update(); });
    std::vector<std::string> asked;
    for (const auto& f : frames) {
        const auto fields = f.value("fields", nlohmann::json::object());
        if (f.value("id", 0) == 21 && fields.value("cmdType", "") == "buymallprop")
            asked.push_back("buy " + fields.value("context", ""));
        else if (f.value("id", 0) == 30)
            asked.push_back("chat " + fields.value("text", ""));
    }
    ASSERT_EQ(2u, asked.size()) << "both reached the server";
    EXPECT_EQ("buy", asked[0].substr(0, 3));
    EXPECT_EQ("chat hello", asked[1]);
    // The peer took the purchase: a batch of 16 into the bag, 30 coins off.
    ASSERT_TRUE(until([&] { return bag->getItemCount(4) == 64 + 16 && store().coins() == 70; }));
    EXPECT_EQ(0u, client_.backlogFrames());
}

TEST_F(StoreAgainstPeer, AWrongGiftCodeShowsThePeersTipOnTheExchangePage)
{
    ASSERT_TRUE(client_.start("127.0.0.1", peer_.port()));
    ASSERT_TRUE(served("store"));
    ASSERT_TRUE(until([&] { return store().exchangeEnabled(); }));
    ui_->eventKey(release(80));
    tap(store().tab(4));
    ASSERT_EQ(kStorePageExchange, store().pageType());
    type("nosuchcode");
    press(irr::KEY_RETURN, L'\r');
    auto answered = served("gift code");
    ASSERT_TRUE(answered) << "the code never reached the peer";
    EXPECT_EQ("nosuchcode", (*answered)["code"]);
    ASSERT_TRUE(until([&] { return store().giftResultText() != nullptr; }));
    EXPECT_EQ(L"兑换码不存在请认真核对", std::wstring(store().giftResultText()->getText()));
    EXPECT_TRUE(uitest::textShown(store().giftResultText()));
}

TEST_F(StoreAgainstPeer, AWorldLineWithoutAHornOpensTheStoreAtTheHorn)
{
    ASSERT_TRUE(client_.start("127.0.0.1", peer_.port()));
    ASSERT_TRUE(served("store"));
    ASSERT_TRUE(until([&] { return store().goods().size(0) == 6; }));
    ASSERT_EQ(0, bag->getItemCount(ChatForm::kHornItemId));
    auto* form = static_cast<ChatForm*>(ui_->chatForm());
    form->onUserEvent(10, 0);
    ui_->toggleChat();
    ChatUI& window = *ui_->chatWindow();
    ASSERT_TRUE(window.isOpen());
    tap(window.tab(ChatForm::World));
    const Rect2D root = window.root()->getRect();
    const Rect2D frame = window.inputFrame().getImage()->getRect();
    const int fx = root.x1 + (frame.x1 + frame.x2) / 2, fy = root.y1 + (frame.y1 + frame.y2) / 2;
    ui_->eventTouch(touch(fx, fy, xEvent::TOUCH_PRESSED_DOWN));
    ui_->eventTouch(touch(fx, fy, xEvent::TOUCH_LEFT_UP));
    type("hello");
    press(irr::KEY_RETURN, L'\r');

    ASSERT_TRUE(store().isOpen()) << "the missing horn opens the store";
    ASSERT_TRUE(store().popup()->isOpen());
    auto& popup = *static_cast<PropsPurchase*>(store().popup());
    EXPECT_EQ(L"请选择购买item7042", std::wstring(popup.promptText()->getText()));
    EXPECT_EQ(L"50", std::wstring(popup.totalText()->getText())) << "the peer's price of the horn";
}

} // namespace

TEST_F(StoreAgainstPeer, EachEscClosesOnlyWhatIsOnTopThePurchasePopupFirstThenTheStore)
{
    ASSERT_TRUE(client_.start("127.0.0.1", peer_.port()));
    ASSERT_TRUE(served("store"));
    ASSERT_TRUE(until([&] { return store().coins() == 100 && store().goods().size(0) == 6; }));
    ASSERT_TRUE(until([&] { return bag->getItemCount(4) == 64; }));
    auto& popup = *static_cast<PropsPurchase*>(store().popup());
    I_HudPanel* exitDialog = ui_->panel(UI::Panel::ExitDialog);
    ASSERT_NE(nullptr, exitDialog);

    // The goods page (P), then the points page (H, the activities' points button).
    auto* activities = dynamic_cast<CActivity*>(ui_->activity());
    ASSERT_NE(nullptr, activities);
    for (bool points : {false, true}) {
        SCOPED_TRACE(points ? "points page" : "goods page");
        if (points) {
            stroke(irr::KEY_KEY_H);
            ASSERT_TRUE(activities->isOpen());
            tap(activities->pointsButton());
            ASSERT_EQ(kStorePagePoints, store().pageType());
        } else {
            stroke(irr::KEY_KEY_P);
        }
        ASSERT_TRUE(store().isOpen());
        tap(store().buyButton(0));
        ASSERT_TRUE(popup.isOpen());
        stroke(irr::KEY_ESCAPE);
        EXPECT_FALSE(popup.isOpen());
        EXPECT_TRUE(store().isOpen()) << "the store under the popup stays";
        EXPECT_EQ(points ? kStorePagePoints : kStorePageGoods, store().pageType());
        EXPECT_FALSE(exitDialog->isOpen());
        stroke(irr::KEY_ESCAPE);
        EXPECT_FALSE(store().isOpen());
        EXPECT_FALSE(activities->isOpen());
        EXPECT_FALSE(exitDialog->isOpen()) << "that Esc closed the store, nothing more";
    }
}
