// Recharges on the player's road against the test peer (game server,
// publisher web API and middleware): the game as it starts ("GameSDK"
// published, then the UI, then the SDK initialised and signed in through its
// quick-login screen), the store opened with P, the recharge tab and a card's
// buy button clicked. The middleware gives the order, the sandbox store or
// the publisher currency pays for it, the pay result reaches the store, which
// asks the game server for the tier's silver; the server credits only the
// order its middleware confirmed, and its balance is what the store shows. A
// cancelled, refused or failed payment is told and leaves the page free for
// the next tier; one the store leaves waiting for approval is told, marked on
// its card and leaves the page free too, and is credited to its own tier
// whenever the store reports it paid: later in the run, at the next start, or
// at the start after a run that ended between the payment and the credit.
// A run is a start of the game as the player makes it: the SDK's sign-in
// (the quick login the first time, the stored account's token after, or
// another account), then the game server's login with that player's
// sign-in value (as the central server gives it), the UI and the map. Between runs the
// local world's process starts again too, on the same world file, as
// scripts/play starts it: the middleware's orders come from that file. Each
// paid top-up is credited once, to its own tier and to the account that
// paid it: not while another account is signed in, not when the link is lost
// before the server's answer (the purchase stays open), and not lost when the
// link refuses the credit (said, and credited once the link is back).
#include "ui/UiFixture.h"

#include "core/data/DataCenter.h"
#include "inventory/BagKit.h"
#include "net/AccountFile.h"
#include "net/NetClient.h"
#include "net/PeerProcess.h"
#include "quests/CreditLedgerContract.h"
#include "quests/store/StoreUI.h"
#include "sdk/PublisherPeerFixture.h"
#include "ui/hud/GameDisconnectUI.h"
#include "sdk/bridge/GameSDK.h"
#include "sdk/bridge/SDKBridge.h"
#include "sdk/core/Dispatch.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/Screens.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/login/LoginViewController.h"
#include "sdk/login/PermitViewController.h"
#include "sdk/login/PhoneRegViewController.h"
#include "sdk/login/TokenViewController.h"
#include "sdk/pay/BuyItemViewController.h"
#include "sdk/pay/QXIAPHelper.h"
#include "sdk/pay/StoreKit.h"
#include "sdk/pay/VZPostLog.h"
#include "support/ModuleDoubles.h"
#include "support/ScopedDataDir.h"
#include "widgets/LightButton.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <thread>

namespace {

using testsupport::ScopedPublish;

// What the store promises a server of the contract: a credit's window weighs
// past this many counts the server pushes, unasked, before it reads the
// credit, that the link had not shown at the send.
constexpr int kPushesAWindowWeighs = ledgercontract::kPushesWeighed;

class RechargePlay : public uitest::UiTest, protected bagtest::BagKit {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        startPeer();
        PhoneKnapsack::resetShared();
        store_ = *sdk::storekit::SandboxStore::parse(
            R"({"products": [{"id": "vdrn_quenrix_chs6", "price": "6.00"}, {"id": "vdrn_quenrix_chs5", "price": "30.00"}]})");
        sdk::storekit::setStoreBackend(store_);
        langScope_ = std::make_unique<ScopedPublish>(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&lang_));
        dataScope_ = std::make_unique<ScopedPublish>(svc::DataCenter, static_cast<I_DataCenter*>(&data_));
        inputScope_ = std::make_unique<ScopedPublish>(svc::TxtInput, static_cast<I_TxtInput*>(nullptr));
        makeBag(4);
        bagScope_ = std::make_unique<ScopedPublish>(svc::Knapsack, static_cast<I_Knapsack*>(bag.get()));
        ui_.reset();
        startRun();
    }
    void TearDown() override
    {
        endRun();
        sdk::storekit::setStoreBackend(nullptr);
        sdktest::clearSdkGlobals();
        bagScope_.reset();
        bag.reset();
        PhoneKnapsack::resetShared();
        inputScope_.reset();
        dataScope_.reset();
        langScope_.reset();
        UiTest::TearDown();
    }
    virtual sdk::SdkConfig sdkConfig() { return sdktest::peerSdkConfig(*peer_); }

    // The local world, as scripts/play starts it: its world kept in one file.
    // With `creditEvery_` its game server credits every credit asked for,
    // paid or not, as a server that keeps no orders does.
    void startPeer()
    {
        std::vector<std::string> args{"--serve", "--publisher", "--middleware", "--bag", "--store", "--coins", "0",
                                      "--keep", worldFile_};
        if (creditEvery_)
            args.push_back("--credit-every");
        peer_ = std::make_unique<testpeer::PeerProcess>(args);
        ASSERT_TRUE(peer_->ok());
    }
    // A command the peer has taken before the client's next step, which it shapes.
    void take(const std::string& line)
    {
        ASSERT_TRUE(peer_->take(line, 60000, [this] { idle(); })) << "the peer never took \"" << line << "\"";
    }
    // The game ends, the local world ends (writing its file) and starts
    // again, and the game starts again (signed in as `who` says).
    void restart(const std::function<void()>& who = {})
    {
        endRun();
        peer_.reset();
        startPeer();
        startRun(who);
    }

    // The program starts, as it does: "GameSDK" published first, the UI after
    // it, then the SDK initialised and signed in (`who`, else the quick login
    // the first time and the stored account after); the game server connected
    // with the player's number and the map entered (the bus's
    // "_msg_game_camera_start"). What a run keeps on disk (accounts, the
    // store's queue, the pending purchase) stays from the run before.
    void startRun(const std::function<void()>& who = {})
    {
        // A run starts with none of the SDK's shared objects, as the program
        // does: ones an earlier test left would hold its data folder, and its
        // store queue (whose observer they are).
        forgetSharedObjects();
        dispatch_ = std::make_shared<sdk::ManualDispatch>();
        host_ = std::make_shared<sdk::HeadlessScreenHost>(dispatch_);
        sdktest::enterPeerSdk(dispatch_, host_, sdkConfig());
        client_ = std::make_unique<NetClient>();
        client_->regJsonCallback(L"服务器时间", [this](const wchar_t*) { ++markersRead_; });
        netScope_.reset();
        netScope_ = std::make_unique<ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(client_.get()));
        // The run's own message bus: the modules' registrations end with it.
        runBus_ = std::make_unique<LiteMsg>();
        runBus_->init();
        busOfRun_ = std::make_unique<ScopedPublish>(svc::LiteMsg, static_cast<I_LiteMsg*>(runBus_.get()));
        game_ = std::make_unique<GameSDK>();
        sdkScope_ = std::make_unique<ScopedPublish>(svc::GameSDK, static_cast<I_GameSDK*>(game_.get()));
        ui_ = std::make_unique<UI>();
        game_->initSDK();
        if (who)
            who();
        else
            signIn();
        // The central server names the player by the number of its platform id
        // ("p" and the number), rotated (its account value, message 67), and
        // the game logs in with that value.
        const std::string player = PlatformSDK::sharedInstance()->platformId.value_or("p0");
        const auto n = static_cast<std::uint32_t>(std::stoul(player.substr(1)));
        number_ = std::to_wstring(static_cast<std::int32_t>((n << 21) | (n >> 11)));

        client_->init();
        client_->setTimerFactory(&timers_);
        client_->onConnect = [this](bool ok) {
            if (ok)
                client_->login(number_.c_str());
        };
        ASSERT_TRUE(client_->start("127.0.0.1", peer_->port()));
        // The map is entered once the game server took the sign-in.
        ASSERT_TRUE(served("login"));
        ui_->start();
        boost::any none;
        runBus_->sendMsg(runBus_->getMsgId(L"_msg_game_camera_start"), none);
    }
    void forgetSharedObjects()
    {
        PlatformSDK::resetShared();
        sdk::QXIAPHelper::resetShared();
        sdk::VZPostLog::resetShared();
        sdk::storekit::SKPaymentQueue::setDefaultQueue(nullptr);
    }
    // The program ends: everything of the run goes, the files stay.
    void endRun()
    {
        ui_.reset();
        sdkScope_.reset();
        SDKBridge::shared().onConnect = nullptr;
        SDKBridge::shared().payCb = nullptr;
        forgetSharedObjects();
        sdk::QuenrixPlatform::sharedUserData().reset();
        game_.reset();
        netScope_.reset();
        client_.reset();
        busOfRun_.reset();
        runBus_.reset();
    }

    void idle()
    {
        dispatch_->runMain();
        if (client_)
            client_->update();
        peer_->drain();
    }
    // The screen on top once it is a T, or nullptr if it never becomes one.
    template <class T>
    std::shared_ptr<T> topScreenAs()
    {
        std::shared_ptr<T> screen;
        until([&] { return (screen = std::dynamic_pointer_cast<T>(host_->topScreen())) != nullptr; });
        return screen;
    }
    bool until(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        idle();
        return done();
    }
    std::optional<nlohmann::json> event(const std::function<bool(const nlohmann::json&)>& match)
    {
        return peer_->waitFor(
            [&](const nlohmann::json& e) {
                if (credits_ && e.value("what", "") == "silver")
                    credits_->push_back(e.value("ev", "") == "served" ? e.value("amount", 0) : 0);
                const std::string cmd =
                    e.value("id", 0) == 21 ? e.value("fields", nlohmann::json::object()).value("cmdType", "") : "";
                if (totalsAsked_ && cmd == "totalSilver")
                    ++*totalsAsked_;
                requestsRead_ += cmd == "totalSilver" || cmd == "increaseSilver";
                return match(e);
            },
            60000, [this] { idle(); });
    }
    std::optional<nlohmann::json> served(const std::string& what)
    {
        return event([&](const nlohmann::json& e) { return e.value("ev", "") == "served" && e.value("what", "") == what; });
    }
    // Signed in through the SDK's screen, as the start screen asks: the
    // quick login the first time, the stored account's token screen after.
    void signIn()
    {
        game_->login();
        std::shared_ptr<sdk::ViewController> screen;
        ASSERT_TRUE(until([&] {
            screen = host_->topScreen();
            return std::dynamic_pointer_cast<sdk::LoginViewController>(screen) ||
                   std::dynamic_pointer_cast<sdk::TokenViewController>(screen);
        }));
        auto button = screen->outlet<sdk::Button>(
            std::dynamic_pointer_cast<sdk::LoginViewController>(screen) ? "quickButton" : "loginButton");
        ASSERT_TRUE(button);
        button->touchUpInside();
        ASSERT_TRUE(peer_->waitEvent("middleware login", nettest::kWaitMs, [this] { idle(); }));
        ASSERT_TRUE(until([&] { return PlatformSDK::sharedInstance()->m_session.has_value(); }));
    }
    // The stored account's screen, its list, its last row (other ways in),
    // then a new account registered with a mobile number.
    void signInAnotherAccount(const std::string& mobile)
    {
        game_->login();
        const auto token = topScreenAs<sdk::TokenViewController>();
        ASSERT_TRUE(token);
        token->outlet<sdk::Button>("listButton")->touchUpInside();
        token->accountTableView()->selectRow(token->accountTableView()->numberOfRows() - 1);
        const auto login = topScreenAs<sdk::LoginViewController>();
        ASSERT_TRUE(login);
        login->outlet<sdk::Button>("muvPermitbutton")->touchUpInside();
        const auto permit = topScreenAs<sdk::PermitViewController>();
        ASSERT_TRUE(permit);
        permit->outlet<sdk::Button>("quickButton")->touchUpInside();
        const auto form = topScreenAs<sdk::PhoneRegViewController>();
        ASSERT_TRUE(form);
        form->outlet<sdk::TextField>("phoneTextField")->text = mobile;
        form->outlet<sdk::Button>("getCodeButton")->touchUpInside();
        auto sms = event([&](const nlohmann::json& e) { return e.value("ev", "") == "publisher sms" && e.value("mobile", "") == mobile; });
        ASSERT_TRUE(sms);
        ASSERT_TRUE(until([&] { return !host_->alerts().empty(); })); // the code is on its way
        host_->answerAlert(0);
        form->outlet<sdk::TextField>("codeTextField")->text = sms->value("code", "");
        form->outlet<sdk::TextField>("pwdTextField")->text = "other-pass1";
        form->outlet<sdk::Button>("enterGameButton")->touchUpInside();
        ASSERT_TRUE(peer_->waitEvent("middleware login", nettest::kWaitMs, [this] { idle(); }));
        ASSERT_TRUE(until([&] { return PlatformSDK::sharedInstance()->m_session.has_value(); }));
    }
    // The stored account's screen, its list, the stored account that is not `other`, its sign-in.
    void signInStoredAccountOtherThan(const std::string& other)
    {
        game_->login();
        const auto token = topScreenAs<sdk::TokenViewController>();
        ASSERT_TRUE(token);
        token->outlet<sdk::Button>("listButton")->touchUpInside();
        int row = -1;
        for (int r = 0; r < int(token->arrData().size()); ++r)
            if (token->showCellText(r) != other)
                row = r;
        ASSERT_GE(row, 0);
        token->accountTableView()->selectRow(row);
        token->outlet<sdk::Button>("loginButton")->touchUpInside();
        ASSERT_TRUE(peer_->waitEvent("middleware login", nettest::kWaitMs, [this] { idle(); }));
        ASSERT_TRUE(until([&] { return PlatformSDK::sharedInstance()->m_session.has_value(); }));
    }
    void tap(PanelImg* widget)
    {
        ASSERT_NE(nullptr, widget);
        const Rect2D r = widget->getImage()->getAbsoluteRect();
        const int x = (r.x1 + r.x2) / 2, y = (r.y1 + r.y2) / 2;
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_PRESSED_DOWN));
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_LEFT_UP));
    }
    storeUI& store() { return *static_cast<storeUI*>(ui_->store()); }
    std::wstring tip() { return ui_->tipText() ? ui_->tipText()->getText() : L""; }
    // P, then the recharge tab.
    void openRecharge()
    {
        ui_->eventKey(release(80));
        ASSERT_TRUE(store().isOpen());
        tap(store().tab(1));
        ASSERT_EQ(kStorePageRecharge, store().pageType());
    }
    // The card's buy button, until the middleware gave its product an order.
    nlohmann::json press(int card, const std::string& product)
    {
        tap(store().rechargeButton(card));
        EXPECT_EQ(card + 1, store().pendingTier());
        auto order = event([&](const nlohmann::json& e) {
            return e.value("ev", "") == "middleware order" && e.value("productid", "") == product;
        });
        EXPECT_TRUE(order) << "no middleware order for " << product;
        return order.value_or(nlohmann::json::object());
    }
    // The card's buy button, then the payment, until the store has its result.
    nlohmann::json buy(int card, const std::string& product)
    {
        nlohmann::json order = press(card, product);
        EXPECT_TRUE(until([&] { return store().pendingTier() == 0; })) << "the payment never ended";
        return order;
    }
    // The store's payments waiting for someone's approval.
    static std::size_t deferred()
    {
        std::size_t n = 0;
        for (const auto& t : sdk::storekit::SKPaymentQueue::defaultQueue().transactions())
            n += t->transactionState == sdk::storekit::SKPaymentTransactionState::Deferred;
        return n;
    }
    // What the middleware and the server did up to the server's answer to the
    // next "totalSilver": each order given ("order PRODUCT"), each credit
    // ("ORDER AMOUNT") and each refusal ("refused AMOUNT"). The store asks
    // for the balance before a credit when it knows none on the link yet:
    // an answer with nothing before it is passed over, unless the test asked
    // for that total itself (`marker`).
    std::vector<std::string> ordersAndCreditsUpToTheTotal(bool marker = false)
    {
        std::vector<std::string> seen;
        auto total = event([&](const nlohmann::json& e) {
            const std::string ev = e.value("ev", "");
            if (ev == "middleware order")
                seen.push_back("order " + e.value("productid", "?"));
            else if (e.value("what", "") == "silver")
                seen.push_back(ev == "served" ? e.value("order", "?") + " " + std::to_string(e.value("amount", 0))
                                              : "refused " + e.value("amount", std::string("?")));
            return ev == "served" && e.value("what", "") == "total silver" && (marker || !seen.empty());
        });
        EXPECT_TRUE(total) << "no answer to \"totalSilver\"";
        return seen;
    }
    // The balance the store shows.
    void expectCoins(int total)
    {
        ASSERT_TRUE(until([&] { return store().coins() == total; }));
        EXPECT_EQ(std::to_wstring(total), std::wstring(store().coinText()->getText()));
        EXPECT_TRUE(uitest::textShown(store().coinText()));
    }
    static std::vector<sdk::storekit::SKPaymentTransactionPtr> openPurchases()
    {
        return sdk::storekit::SKPaymentQueue::defaultQueue().transactions();
    }
    // The server sends this line after whatever it sent before; once the
    // client has it, it has those too.
    void markerThrough()
    {
        const int before = markersRead_;
        peer_->command("json 服务器时间 12:00");
        ASSERT_TRUE(until([&] { return markersRead_ > before; }));
    }
    // The server has read all the game sent up to now and answered it, and
    // the game has read those answers: a line of the game's own goes after
    // what it sent before, and once the server read it, it had read those;
    // what the server sent before the marker, the game has read.
    void everythingSentAnswered()
    {
        const std::string mark = std::to_string(++marks_);
        ASSERT_TRUE(client_->sendCmd(L"readMark", std::wstring(mark.begin(), mark.end()).c_str()));
        ASSERT_TRUE(event([&](const nlohmann::json& e) {
            const auto fields = e.value("fields", nlohmann::json::object());
            return e.value("id", 0) == 21 && fields.value("cmdType", "") == "readMark" &&
                   fields.value("context", "") == mark;
        })) << "the server never read the game's line";
        markerThrough();
    }
    // The server's own count of the balance it holds, sent when it likes.
    void serverSendsItsBalance(int coins)
    {
        char hex[9];
        const auto v = static_cast<std::uint32_t>(coins);
        std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
        peer_->command(std::string("named 钱币数量同步 ") + hex);
        markerThrough();
    }
    // The 6 card, waiting for approval, approved while the server holds the
    // credit unread.
    nlohmann::json creditHeldUnread()
    {
        store_->setOutcome("vdrn_quenrix_chs6", "deferred");
        const nlohmann::json order = press(0, "vdrn_quenrix_chs6");
        EXPECT_TRUE(until([&] { return deferred() == 1 && store().pendingTier() == 0; }));
        take("silver stall");
        EXPECT_TRUE(store_->decideDeferred("vdrn_quenrix_chs6", "purchased"));
        EXPECT_TRUE(peer_->waitEvent("stalled", 60000, [this] { idle(); })) << "the credit never left";
        return order;
    }
    // The server reads the credit of `order`, credits it and answers; the
    // game reads nothing of the link meanwhile (only the SDK's main-thread
    // queue runs).
    void creditAnsweredUnread(const std::string& order)
    {
        std::vector<std::string> seen;
        ASSERT_TRUE(peer_->waitFor(
            [&](const nlohmann::json& e) {
                if (e.value("ev", "") == "served" && e.value("what", "") == "silver")
                    seen.push_back(e.value("order", "?"));
                return e.value("ev", "") == "served" && e.value("what", "") == "total silver" && !seen.empty();
            },
            60000, [this] { dispatch_->runMain(); }));
        EXPECT_EQ(std::vector<std::string>{order}, seen);
    }
    // The link goes (the server closes it, reading again for the next one).
    void linkFails()
    {
        peer_->command("close");
        take("resume");
        ASSERT_TRUE(until([&] { return client_->linkState() == NetClient::LinkState::Lost; }));
    }
    // The reconnection comes after its pause.
    void reconnectionTime()
    {
        clock_.advanceMs(NetClient::kReconnectDelayMs + 100);
        timers_.update();
    }
    // Credited once: a credit sent now again would reach the server before
    // the answer to this "totalSilver".
    void nothingMoreCredited()
    {
        ASSERT_TRUE(client_->getBackPack()->totalSilver());
        EXPECT_TRUE(ordersAndCreditsUpToTheTotal(true).empty()) << "credited again";
    }

    // The server reads nothing more from the link's next credit on (of
    // `amount` silver if given), which it holds unread until "resume".
    void holdNextCredit(int amount = 0)
    {
        take(amount ? "silver stall " + std::to_string(amount) : std::string("silver stall"));
    }
    nlohmann::json stalledCredit()
    {
        auto stalled = peer_->waitFor([](const nlohmann::json& e) { return e.value("ev", "") == "stalled"; }, 60000,
                                      [this] { idle(); });
        EXPECT_TRUE(stalled) << "no credit left to be held";
        return stalled.value_or(nlohmann::json::object());
    }
    // The server pushes its balance `n` times, unasked; the game has read them.
    void serverPushesItsBalance(int n)
    {
        take("silver push " + std::to_string(n));
        markerThrough();
    }
    // The next start, once the game has read the login's count: anything
    // the store sends at the login has left.
    void nextStartSettled()
    {
        restart();
        ASSERT_TRUE(served("store"));
        markerThrough();
    }

    void fiveCountsPushedBeforeTheFirstCreditIsRead();

    // The store's requests are over until something new comes: every one
    // it sent was read and answered and every answer read, and a round of
    // that found no request more. The store asks only on a count it read
    // (or a login, or the platform store's word): what a round's answers
    // set off, the server reads in the next round.
    void sendsOver()
    {
        for (int round = 0; round < 50; ++round) {
            const int before = requestsRead_;
            everythingSentAnswered();
            if (round > 0 && requestsRead_ == before)
                return;
        }
        ADD_FAILURE() << "the store's requests never ended";
    }
    // What became of two purchases on a road: the credits the server took of
    // each, the ones still open and whether the player was told 充值待到账.
    struct Outcome {
        int thirties = 0, sixes = 0, refused = 0;
        std::size_t open = 0;
        bool told = false;
    };
    Outcome outcome(const std::vector<int>& credits)
    {
        Outcome o;
        for (int amount : credits) {
            o.thirties += amount == 375;
            o.sixes += amount == 75;
            o.refused += amount == 0;
        }
        o.open = openPurchases().size();
        o.told = tip() == L"充值待到账";
        return o;
    }
    static std::string said(const Outcome& o)
    {
        return "30 card credited " + std::to_string(o.thirties) + ", 6 card credited " + std::to_string(o.sixes) +
               ", refused " + std::to_string(o.refused) + ", open " + std::to_string(o.open) +
               (o.told ? ", told" : ", not told");
    }
    std::vector<Outcome> creditHeldUnderPushesThenTwoStarts(int pushes);
    void creditTakenWhilePushesOutranItsWindow();
    void twelvePushesOutranBothWindows();

    std::string lastAlert() const
    {
        return host_->alerts().empty() ? "" : host_->alerts().back().title + "|" + host_->alerts().back().message;
    }

    bool creditEvery_ = false;
    int marks_ = 0;
    int markersRead_ = 0; // the server's marker lines the game has read
    // While set, what the server did with each credit the waits for its
    // events pass: the amount it took, 0 for one it refused.
    std::vector<int>* credits_ = nullptr;
    // While set, counts the game's "totalSilver" the server read that those waits pass.
    int* totalsAsked_ = nullptr;
    // The game's "totalSilver" and "increaseSilver" the server read that those waits passed.
    int requestsRead_ = 0;
    testsupport::ScopedDataDir dirs_;
    const std::string worldFile_ = testsupport::makeTempDir() + "/local_world.json";
    std::unique_ptr<testpeer::PeerProcess> peer_;
    std::wstring number_; // the player's sign-in value at the game server
    std::shared_ptr<sdk::ManualDispatch> dispatch_;
    std::shared_ptr<sdk::HeadlessScreenHost> host_;
    std::shared_ptr<sdk::storekit::SandboxStore> store_;
    std::unique_ptr<GameSDK> game_;
    std::unique_ptr<NetClient> client_;
    std::unique_ptr<LiteMsg> runBus_;
    std::unique_ptr<ScopedPublish> busOfRun_;
    testsupport::KeyTexts lang_;
    DataCenter data_;
    std::unique_ptr<ScopedPublish> sdkScope_, langScope_, dataScope_, inputScope_, bagScope_;
};

TEST_F(RechargePlay, ACancelledTierCreditsNothingAndTheNextTierIsBoughtAndShown)
{
    openRecharge();

    store_->setOutcome("vdrn_quenrix_chs6", "cancelled");
    const nlohmann::json cancelled = buy(0, "vdrn_quenrix_chs6");
    ASSERT_TRUE(until([&] { return tip() == L"充值未完成"; }));
    EXPECT_TRUE(host_->alerts().empty()) << "the player cancelled: no alert";

    const nlohmann::json paid = buy(1, "vdrn_quenrix_chs5");
    auto confirmed = event([](const nlohmann::json& e) { return e.value("ev", "") == "middleware confirmed"; });
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(paid.value("order", "?"), confirmed->value("order", ""));
    EXPECT_NE(cancelled.value("order", ""), paid.value("order", ""));
    EXPECT_EQ(std::vector<std::string>{paid.value("order", "?") + " 375"}, ordersAndCreditsUpToTheTotal());
    expectCoins(375);
}

TEST_F(RechargePlay, RefusedAndFailedPaymentsAreToldAndThePageTakesTheNextTier)
{
    openRecharge();
    const struct {
        const char* outcome;
        const char* alert;
    } endings[] = {
        {"notallowed", "温馨提示|设备不支持支付"},
        {"failed", "温馨提示|errorCode=110,网络异常,请重试"},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.outcome);
        store_->setOutcome("vdrn_quenrix_chs6", e.outcome);
        ui_->showTip(L"", 1, nullptr);
        buy(0, "vdrn_quenrix_chs6");
        ASSERT_TRUE(until([&] { return lastAlert() == e.alert; })) << lastAlert();
        ASSERT_TRUE(until([&] { return tip() == L"充值未完成"; }));
        host_->answerAlert(0);
    }

    // The server credits the order that was paid: the next tier's own.
    const nlohmann::json paid = buy(1, "vdrn_quenrix_chs5");
    EXPECT_EQ(std::vector<std::string>{paid.value("order", "?") + " 375"}, ordersAndCreditsUpToTheTotal());
    expectCoins(375);
}

// P, the recharge tab, the 6 card, whose payment waits for approval: said,
// and marked on its card. P, P, the recharge tab, the 30 card, which waits
// too. The store approves the 6 payment while the 30 one is open: each is
// credited once, to its own tier against its own order.
TEST_F(RechargePlay, AWaitingPaymentLeavesThePageFreeAndEachApprovedPaymentCreditsItsOwnTier)
{
    openRecharge();
    store_->setOutcome("vdrn_quenrix_chs6", "deferred");
    const nlohmann::json first = press(0, "vdrn_quenrix_chs6");
    ASSERT_TRUE(until([&] { return deferred() == 1 && store().pendingTier() == 0; }));
    EXPECT_EQ(L"充值等待确认", tip());
    EXPECT_TRUE(uitest::textShown(store().waitingMark(0)));
    EXPECT_TRUE(host_->alerts().empty());

    ui_->eventKey(release(80));
    ASSERT_FALSE(store().isOpen());
    openRecharge();
    EXPECT_TRUE(uitest::textShown(store().waitingMark(0))) << "the waiting payment stays in sight";
    store_->setOutcome("vdrn_quenrix_chs5", "deferred");
    const nlohmann::json second = press(1, "vdrn_quenrix_chs5");
    ASSERT_TRUE(until([&] { return deferred() == 2 && store().pendingTier() == 0; }));
    EXPECT_TRUE(uitest::textShown(store().waitingMark(1)));

    ASSERT_TRUE(store_->decideDeferred("vdrn_quenrix_chs6", "purchased"));
    EXPECT_EQ(std::vector<std::string>{first.value("order", "?") + " 75"}, ordersAndCreditsUpToTheTotal());
    expectCoins(75);
    ASSERT_TRUE(until([&] { return !store().waitingMark(0)->guiElement()->isVisible(); }));
    EXPECT_TRUE(uitest::textShown(store().waitingMark(1)));

    ASSERT_TRUE(store_->decideDeferred("vdrn_quenrix_chs5", "purchased"));
    EXPECT_EQ(std::vector<std::string>{second.value("order", "?") + " 375"}, ordersAndCreditsUpToTheTotal());
    expectCoins(450);
    EXPECT_EQ(2, store_->paymentsTaken());
    ASSERT_TRUE(until([&] { return sdk::storekit::SKPaymentQueue::defaultQueue().transactions().empty(); }));
}

// A payment that waited and is then refused: said, its mark goes, and
// nothing is credited; the next tier is bought as ever.
TEST_F(RechargePlay, AWaitingPaymentRefusedLaterIsToldAndCreditsNothing)
{
    openRecharge();
    store_->setOutcome("vdrn_quenrix_chs6", "deferred");
    press(0, "vdrn_quenrix_chs6");
    ASSERT_TRUE(until([&] { return deferred() == 1 && store().pendingTier() == 0; }));
    ASSERT_TRUE(store_->decideDeferred("vdrn_quenrix_chs6", "cancelled"));
    ASSERT_TRUE(until([&] { return tip() == L"充值未完成"; }));
    EXPECT_FALSE(store().waitingMark(0)->guiElement()->isVisible());
    EXPECT_TRUE(sdk::storekit::SKPaymentQueue::defaultQueue().transactions().empty());

    const nlohmann::json paid = buy(1, "vdrn_quenrix_chs5");
    EXPECT_EQ(std::vector<std::string>{paid.value("order", "?") + " 375"}, ordersAndCreditsUpToTheTotal());
    expectCoins(375);
}

// The first run pays for the 6 card, which the store approves only once
// the program ended, or approves while it runs but the program is killed
// before the game credited it. The local world starts again too. The next
// run credits it once, to its own tier and order, as soon as the game is in
// the world, and then its own purchase, the 30 card, with its own order
// only. A third start credits nothing more: the coins shown stay.
TEST_F(RechargePlay, APaymentPaidAfterTheRunOrBeforeACrashIsCreditedOnceAtTheNextStart)
{
    int coins = 0;
    for (const bool approvedWhileRunning : {false, true}) {
        SCOPED_TRACE(approvedWhileRunning ? "killed between the payment and the credit" : "approved after the run");
        openRecharge();
        store_->setOutcome("vdrn_quenrix_chs6", "deferred");
        const nlohmann::json earlier = press(0, "vdrn_quenrix_chs6");
        ASSERT_TRUE(until([&] { return deferred() == 1; }));
        if (approvedWhileRunning) {
            // Paid and kept by the store, the game not yet told: the program dies.
            ASSERT_TRUE(store_->decideDeferred("vdrn_quenrix_chs6", "purchased"));
            ASSERT_EQ(sdk::storekit::SKPaymentTransactionState::Purchased,
                      sdk::storekit::SKPaymentQueue::defaultQueue().transactions().at(0)->transactionState);
            restart();
        } else {
            endRun();
            ASSERT_TRUE(store_->decideDeferred("vdrn_quenrix_chs6", "purchased"));
            peer_.reset();
            startPeer();
            startRun();
        }

        EXPECT_EQ(std::vector<std::string>{earlier.value("order", "?") + " 75"}, ordersAndCreditsUpToTheTotal());
        ASSERT_TRUE(until([&] { return sdk::storekit::SKPaymentQueue::defaultQueue().transactions().empty(); }));
        openRecharge();
        expectCoins(coins += 75);
        const nlohmann::json next = buy(1, "vdrn_quenrix_chs5");
        EXPECT_EQ(std::vector<std::string>{next.value("order", "?") + " 375"}, ordersAndCreditsUpToTheTotal());
        EXPECT_NE(earlier.value("order", ""), next.value("order", ""));
        expectCoins(coins += 375);

        // Nothing is left to credit at the start after.
        restart();
        openRecharge();
        EXPECT_TRUE(sdk::storekit::SKPaymentQueue::defaultQueue().transactions().empty());
        // A credit sent at this start would reach the server before this
        // marker: frames keep their order.
        ASSERT_TRUE(client_->getBackPack()->totalSilver());
        EXPECT_TRUE(ordersAndCreditsUpToTheTotal(true).empty()) << "credited twice";
        expectCoins(coins);
        ui_->eventKey(release(80));
    }
}

// The server stops reading; the store approves the waiting 6 payment, its
// credit leaves, and the link is cut before the server read it: the
// purchase stays open, and the next start credits it once. Then the link is
// down when the store approves the waiting 30 payment: the player is told
// that it comes once the link is back, and it is credited once when the
// game is back on the server.
TEST_F(RechargePlay, ACreditLostWithTheLinkOrRefusedByItIsCreditedOnceLater)
{
    auto openPurchases = [] { return sdk::storekit::SKPaymentQueue::defaultQueue().transactions(); };
    openRecharge();
    store_->setOutcome("vdrn_quenrix_chs6", "deferred");
    const nlohmann::json lost = press(0, "vdrn_quenrix_chs6");
    ASSERT_TRUE(until([&] { return deferred() == 1 && store().pendingTier() == 0; }));
    // The server reads nothing more.
    take("stall");
    ASSERT_TRUE(store_->decideDeferred("vdrn_quenrix_chs6", "purchased"));
    // Paid: the card no longer waits, and the credit has left.
    ASSERT_TRUE(until([&] { return !store().waitingMark(0)->guiElement()->isVisible(); }));
    peer_->command("close");
    peer_->command("resume");
    ASSERT_TRUE(until([&] { return client_->linkState() == NetClient::LinkState::Lost; }));
    ASSERT_EQ(1u, openPurchases().size()) << "finished before the server read its credit";
    EXPECT_EQ(sdk::storekit::SKPaymentTransactionState::Purchased, openPurchases()[0]->transactionState);

    restart();
    EXPECT_EQ(std::vector<std::string>{lost.value("order", "?") + " 75"}, ordersAndCreditsUpToTheTotal());
    ASSERT_TRUE(until([&] { return openPurchases().empty(); }));
    openRecharge();
    expectCoins(75);

    store_->setOutcome("vdrn_quenrix_chs5", "deferred");
    const nlohmann::json refused = press(1, "vdrn_quenrix_chs5");
    ASSERT_TRUE(until([&] { return deferred() == 1 && store().pendingTier() == 0; }));
    peer_->command("close");
    ASSERT_TRUE(until([&] { return client_->linkState() == NetClient::LinkState::Lost; }));
    ASSERT_TRUE(store_->decideDeferred("vdrn_quenrix_chs5", "purchased"));
    ASSERT_TRUE(until([&] { return tip() == L"充值待到账"; }));
    ASSERT_EQ(1u, openPurchases().size());

    // The reconnection comes after its pause; the server takes the player back.
    clock_.advanceMs(NetClient::kReconnectDelayMs + 100);
    timers_.update();
    EXPECT_EQ(std::vector<std::string>{refused.value("order", "?") + " 375"}, ordersAndCreditsUpToTheTotal());
    ASSERT_TRUE(until([&] { return openPurchases().empty(); }));
    expectCoins(450);
}

// The server holds the 6 card's credit unread and sends its balance, 0, by
// itself meanwhile; then the link fails. The purchase stays open, and is
// credited once when the game is back: on the reconnection, or at the next
// start.
TEST_F(RechargePlay, ACountTheServerSendsBeforeItReadsTheCreditFinishesNothing)
{
    int coins = 0;
    for (const bool nextStart : {false, true}) {
        SCOPED_TRACE(nextStart ? "the next start" : "the reconnection");
        openRecharge();
        const nlohmann::json paid = creditHeldUnread();
        serverSendsItsBalance(coins);
        ASSERT_TRUE(until([&] { return !store().waitingMark(0)->guiElement()->isVisible(); }));
        EXPECT_EQ(1u, openPurchases().size()) << "finished on a count sent before the server read the credit";
        linkFails();
        EXPECT_EQ(1u, openPurchases().size());
        if (nextStart)
            restart();
        else
            reconnectionTime();
        EXPECT_EQ(std::vector<std::string>{paid.value("order", "?") + " 75"}, ordersAndCreditsUpToTheTotal());
        ASSERT_TRUE(until([&] { return openPurchases().empty(); }));
        if (nextStart)
            openRecharge();
        expectCoins(coins += 75);
        nothingMoreCredited();
        ui_->eventKey(release(80));
    }
}

// The link fails with the credit unread; on the reconnection the credit goes
// again after the map entry's count, and the server holds it unread while
// that count and the answer to the store's question for the balance come:
// both show the old balance, and the link fails again before the server
// read it. The purchase stays open, said to the player, and the next
// reconnection credits it once.
TEST_F(RechargePlay, TheMapEntrysCountBeforeTheResentCreditIsReadFinishesNothing)
{
    openRecharge();
    const nlohmann::json paid = creditHeldUnread();
    linkFails();
    take("silver stall");
    reconnectionTime();
    ASSERT_TRUE(served("map entry"));
    ASSERT_TRUE(peer_->waitEvent("stalled", 60000, [this] { idle(); })) << "the credit did not go again";
    markerThrough();
    ASSERT_TRUE(until([&] { return tip() == L"充值待到账"; }));
    EXPECT_EQ(1u, openPurchases().size()) << "finished on the map entry's count";
    linkFails();
    reconnectionTime();
    EXPECT_EQ(std::vector<std::string>{paid.value("order", "?") + " 75"}, ordersAndCreditsUpToTheTotal());
    ASSERT_TRUE(until([&] { return openPurchases().empty(); }));
    expectCoins(75);
    nothingMoreCredited();
}

// The start screen's 重试 of a server that does not answer makes a new link
// while the credit is held unread on the old one. On the new link the
// server gives 75 coins of its own (a reward) before it reads the login: a
// count that proves nothing of the credit, which was lost with the old link
// and is credited once on the new one.
TEST_F(RechargePlay, ALinkReplacedByTheRetryWithACreditInFlightCreditsItOnceOnTheNewLink)
{
    openRecharge();
    const nlohmann::json paid = creditHeldUnread();
    ASSERT_TRUE(client_->connectAgain());
    ASSERT_TRUE(peer_->waitEvent("accepted", 60000, [this] { idle(); }));
    take("silver give 75");
    ASSERT_TRUE(until([&] { return store().coins() == 75; }));
    EXPECT_EQ(1u, openPurchases().size()) << "finished on the new link's count, the credit unread";
    take("resume");
    EXPECT_EQ(std::vector<std::string>{paid.value("order", "?") + " 75"}, ordersAndCreditsUpToTheTotal());
    ASSERT_TRUE(until([&] { return openPurchases().empty(); }));
    expectCoins(150);
    EXPECT_FALSE(ui_->reconnectNotice()->isShown());
    nothingMoreCredited();
}

// The server refuses the 30 card's first credit (its proof of the payment
// not yet in): the purchase stays open and the player is told. The server's
// texts "断线" and "isLogined" are no link events: no notice, no credit
// again. The next login credits it once.
TEST_F(RechargePlay, ACreditRefusedOnceIsToldAndCreditedOnceAtTheNextLogin)
{
    openRecharge();
    take("silver refuse");
    const nlohmann::json paid = buy(1, "vdrn_quenrix_chs5");
    EXPECT_EQ(std::vector<std::string>{"refused 375"}, ordersAndCreditsUpToTheTotal());
    ASSERT_TRUE(until([&] { return tip() == L"充值待到账"; }));
    EXPECT_EQ(1u, openPurchases().size());

    peer_->command("json 断线 x");
    peer_->command("json isLogined x");
    markerThrough();
    EXPECT_FALSE(ui_->reconnectNotice()->isShown()) << "a server's text taken for the link's loss";
    nothingMoreCredited();
    EXPECT_EQ(1u, openPurchases().size());

    linkFails();
    reconnectionTime();
    EXPECT_EQ(std::vector<std::string>{paid.value("order", "?") + " 375"}, ordersAndCreditsUpToTheTotal());
    ASSERT_TRUE(until([&] { return openPurchases().empty(); }));
    expectCoins(375);
    nothingMoreCredited();
}

// The server refuses the 30 card's first credit (its proof not yet in),
// then gives 375 coins of its own (a reward): a count that reaches the
// balance the credit would make and proves nothing of it. Another 30 card
// and a 6 card, paid while the refused one is open, are credited at once;
// the refused one goes again at the next login. Each credited once, none
// finished uncredited; against a server that takes each paid order once and
// one that credits every credit asked for.
TEST_F(RechargePlay, ARefusedCreditHoldsNoOtherPurchaseAndNoRewardFinishesIt)
{
    int coins = 0;
    for (const bool every : {false, true}) {
        SCOPED_TRACE(every ? "a server that credits every credit" : "a server that takes each paid order once");
        creditEvery_ = every;
        restart();
        openRecharge();
        take("silver refuse");
        buy(1, "vdrn_quenrix_chs5");
        EXPECT_EQ(std::vector<std::string>{"refused 375"}, ordersAndCreditsUpToTheTotal());
        ASSERT_TRUE(until([&] { return tip() == L"充值待到账"; }));

        take("silver give 375");
        expectCoins(coins += 375);
        EXPECT_EQ(1u, openPurchases().size()) << "finished on a reward's count";

        buy(1, "vdrn_quenrix_chs5");
        EXPECT_EQ(1u, ordersAndCreditsUpToTheTotal().size()) << "the same tier again, paid while one is open";
        expectCoins(coins += 375);
        buy(0, "vdrn_quenrix_chs6");
        EXPECT_EQ(1u, ordersAndCreditsUpToTheTotal().size()) << "another tier, paid while one is open";
        expectCoins(coins += 75);
        EXPECT_EQ(1u, openPurchases().size());

        linkFails();
        reconnectionTime();
        EXPECT_EQ(1u, ordersAndCreditsUpToTheTotal().size()) << "the refused one at the next login";
        ASSERT_TRUE(until([&] { return openPurchases().empty(); }));
        expectCoins(coins += 375);
        nothingMoreCredited();
        ui_->eventKey(release(80));
    }
}

// Account A's 6 card is credited by the server, and the program ends before
// it read the answer. Account B signs in at the next start and pays for the
// 6 card too: credited once to B. At the start after, A's purchase is
// finished with the one credit it had: what proves A's credit is A's own.
TEST_F(RechargePlay, WhatProvesOneAccountsCreditIsNoOtherAccountsProof)
{
    openRecharge();
    serverSendsItsBalance(0);
    store_->setOutcome("vdrn_quenrix_chs6", "deferred");
    const nlohmann::json paidByA = press(0, "vdrn_quenrix_chs6");
    ASSERT_TRUE(until([&] { return deferred() == 1 && store().pendingTier() == 0; }));
    ASSERT_TRUE(store_->decideDeferred("vdrn_quenrix_chs6", "purchased"));
    creditAnsweredUnread(paidByA.value("order", "?"));
    const std::wstring a = number_;

    endRun();
    peer_.reset();
    startPeer();
    const std::string mobile = "13912345678";
    startRun([&] { signInAnotherAccount(mobile); });
    ASSERT_NE(a, number_);
    openRecharge();
    store_->setOutcome("vdrn_quenrix_chs6", "purchased");
    const nlohmann::json paidByB = buy(0, "vdrn_quenrix_chs6");
    EXPECT_EQ(std::vector<std::string>{paidByB.value("order", "?") + " 75"}, ordersAndCreditsUpToTheTotal());
    expectCoins(75);
    ASSERT_TRUE(until([&] { return openPurchases().size() == 1; })) << "A's purchase waits for A";

    restart([&] { signInStoredAccountOtherThan(mobile); });
    ASSERT_EQ(a, number_);
    ASSERT_TRUE(until([&] { return openPurchases().empty(); })) << "A's purchase left open";
    openRecharge();
    expectCoins(75);
    nothingMoreCredited();
    expectCoins(75);

    restart([&] { signInStoredAccountOtherThan(mobile); });
    EXPECT_TRUE(openPurchases().empty());
    nothingMoreCredited();
}

// The server credits the 6 card and answers; before the game read the
// answer, the start screen's 重试 replaces the link, with the 30 card paid
// and open too. On the new link both are finished, each credited once.
TEST_F(RechargePlay, ALinkReplacedBeforeTheAnswerWasReadWithAnotherPurchaseOpenFinishesBothOnce)
{
    openRecharge();
    serverSendsItsBalance(0);
    store_->setOutcome("vdrn_quenrix_chs6", "deferred");
    store_->setOutcome("vdrn_quenrix_chs5", "deferred");
    const nlohmann::json six = press(0, "vdrn_quenrix_chs6");
    ASSERT_TRUE(until([&] { return deferred() == 1 && store().pendingTier() == 0; }));
    press(1, "vdrn_quenrix_chs5");
    ASSERT_TRUE(until([&] { return deferred() == 2 && store().pendingTier() == 0; }));
    ASSERT_TRUE(store_->decideDeferred("vdrn_quenrix_chs6", "purchased"));
    creditAnsweredUnread(six.value("order", "?"));
    ASSERT_TRUE(store_->decideDeferred("vdrn_quenrix_chs5", "purchased"));
    dispatch_->runMain();

    ASSERT_TRUE(client_->connectAgain());
    ASSERT_TRUE(until([&] { return openPurchases().empty(); })) << "left open on the new link";
    expectCoins(450);
    nothingMoreCredited();
    expectCoins(450);
}

// The server credits the 6 card and answers, and the program ends before it
// read the answer. The next start finishes the purchase: sent once more,
// refused by the server (which takes each order once), credited once. The
// start after sends nothing.
TEST_F(RechargePlay, AProgramEndedBetweenTheServersAnswerAndTheFinishFinishesItAtTheNextStart)
{
    openRecharge();
    serverSendsItsBalance(0); // the store knows the balance: the credit goes at once
    store_->setOutcome("vdrn_quenrix_chs6", "deferred");
    const nlohmann::json paid = press(0, "vdrn_quenrix_chs6");
    ASSERT_TRUE(until([&] { return deferred() == 1 && store().pendingTier() == 0; }));
    ASSERT_TRUE(store_->decideDeferred("vdrn_quenrix_chs6", "purchased"));
    // The store's decision reaches the game; the link's news does not.
    creditAnsweredUnread(paid.value("order", "?"));
    ASSERT_EQ(1u, openPurchases().size());

    restart();
    EXPECT_EQ(std::vector<std::string>{"refused 75"}, ordersAndCreditsUpToTheTotal());
    ASSERT_TRUE(until([&] { return openPurchases().empty(); }));
    openRecharge();
    expectCoins(75);

    restart();
    EXPECT_TRUE(openPurchases().empty());
    nothingMoreCredited();
    openRecharge();
    expectCoins(75);
}

// Account A pays for the 6 card, which the store approves after the run.
// Account B signs in at the next start and pays for the 30 card: B is
// credited its own 375 and nothing of A's (which, open at the start, would
// have gone at the login, before B's), and A's purchase stays open. At the
// start after, A signs in again: A is credited once, its coins shown. The
// game server credits every credit asked for, as a server that keeps no
// orders does: only the client keeps A's money off B.
TEST_F(RechargePlay, APaymentIsCreditedOnlyToTheAccountThatPaidIt)
{
    creditEvery_ = true;
    restart();
    openRecharge();
    store_->setOutcome("vdrn_quenrix_chs6", "deferred");
    const nlohmann::json paid = press(0, "vdrn_quenrix_chs6");
    ASSERT_TRUE(until([&] { return deferred() == 1; }));
    const std::wstring a = number_;
    endRun();
    ASSERT_TRUE(store_->decideDeferred("vdrn_quenrix_chs6", "purchased"));
    peer_.reset();
    startPeer();
    const std::string mobile = "13912345678";
    startRun([&] { signInAnotherAccount(mobile); });
    ASSERT_NE(a, number_);
    openRecharge();
    const nlohmann::json paidByB = buy(1, "vdrn_quenrix_chs5");
    EXPECT_EQ(std::vector<std::string>{paidByB.value("order", "?") + " 375"}, ordersAndCreditsUpToTheTotal())
        << "another account's payment credited";
    expectCoins(375);
    ASSERT_TRUE(until([&] { return openPurchases().size() == 1; })) << "A's purchase waits for A";

    restart([&] { signInStoredAccountOtherThan(mobile); });
    ASSERT_EQ(a, number_);
    EXPECT_EQ(std::vector<std::string>{paid.value("order", "?") + " 75"}, ordersAndCreditsUpToTheTotal());
    ASSERT_TRUE(until([&] { return sdk::storekit::SKPaymentQueue::defaultQueue().transactions().empty(); }));
    openRecharge();
    expectCoins(75);
    nothingMoreCredited();
}

// The server holds the 30 card's credit unread; the 6 card is paid
// meanwhile. The server pushes its balance four times before it reads the
// 30 card's credit (as many as a window weighs past), takes it and answers,
// then holds the 6 card's credit and pushes four times more before it takes
// that too. Each is credited once and finished on the link, and the next
// start sends nothing and tells nothing: against a server that takes each
// paid order once and one that credits every credit asked for.
TEST_F(RechargePlay, ACardPaidWhileAnotherCreditIsHeldUnderPushedCountsIsCreditedOnceAndBothFinish)
{
    int coins = 0;
    for (const bool every : {false, true}) {
        SCOPED_TRACE(every ? "a server that credits every credit" : "a server that takes each paid order once");
        creditEvery_ = every;
        restart();
        openRecharge();
        holdNextCredit();
        buy(1, "vdrn_quenrix_chs5");
        EXPECT_EQ(375, stalledCredit().value("amount", 0));
        buy(0, "vdrn_quenrix_chs6");
        ASSERT_TRUE(until([&] { return openPurchases().size() == 2; })) << "the 6 card not paid";
        serverPushesItsBalance(kPushesAWindowWeighs);
        holdNextCredit(75);
        take("resume");
        EXPECT_EQ(75, stalledCredit().value("amount", 0));
        serverPushesItsBalance(kPushesAWindowWeighs);
        take("resume");
        ASSERT_TRUE(until([&] { return openPurchases().empty(); })) << "left open";
        expectCoins(coins += 450);

        nextStartSettled();
        EXPECT_NE(L"充值待到账", tip());
        nothingMoreCredited();
        openRecharge();
        expectCoins(coins);
        ui_->eventKey(release(80));
    }
}

// The server holds the 30 card's credit unread; the 6 card is paid
// meanwhile, and the server pushes its balance five times (more than a
// window weighs past) before it reads on and takes both. The 30 card's
// window ends before its answer: it stays open and is told. The 6 card's
// window, sent after it with the 30 card's answers still owed, holds its
// own answer: finished, credited once.
void RechargePlay::fiveCountsPushedBeforeTheFirstCreditIsRead()
{
    openRecharge();
    holdNextCredit();
    buy(1, "vdrn_quenrix_chs5");
    EXPECT_EQ(375, stalledCredit().value("amount", 0));
    buy(0, "vdrn_quenrix_chs6");
    ASSERT_TRUE(until([&] { return openPurchases().size() == 2; })) << "the 6 card not paid";
    serverPushesItsBalance(kPushesAWindowWeighs + 1);
    take("resume");
    ASSERT_TRUE(until([&] {
        return openPurchases().size() == 1 && openPurchases()[0]->payment.productIdentifier == "vdrn_quenrix_chs5";
    })) << "the 6 card left open";
    expectCoins(450);
    EXPECT_TRUE(until([&] { return tip() == L"充值待到账"; }));
}

TEST_F(RechargePlay, ACreditSentWhileTheAnswersOfAWindowClosedByPushesAreOwedHoldsItsOwnAnswer)
{
    fiveCountsPushedBeforeTheFirstCreditIsRead();
}

TEST_F(RechargePlay, ACreditSentWhileTheAnswersOfAWindowClosedByPushesAreOwedHoldsItsOwnAnswerCreditingEvery)
{
    creditEvery_ = true;
    restart();
    fiveCountsPushedBeforeTheFirstCreditIsRead();
}

// The server holds the 30 card's credit unread; the 6 card is paid
// meanwhile, and the server pushes its balance `pushes` times before it
// reads on and takes both. Then the game starts twice more. What became of
// the two purchases: on the link, after the next start and after the one
// after (the credits counted from the first).
std::vector<RechargePlay::Outcome> RechargePlay::creditHeldUnderPushesThenTwoStarts(int pushes)
{
    std::vector<int> credits;
    credits_ = &credits;
    std::vector<Outcome> outcomes;
    openRecharge();
    holdNextCredit();
    buy(1, "vdrn_quenrix_chs5");
    EXPECT_EQ(375, stalledCredit().value("amount", 0));
    buy(0, "vdrn_quenrix_chs6");
    EXPECT_TRUE(until([&] { return openPurchases().size() == 2; })) << "the 6 card not paid";
    serverPushesItsBalance(pushes);
    take("resume");
    sendsOver();
    outcomes.push_back(outcome(credits));
    for (int start = 0; start < 2; ++start) {
        nextStartSettled();
        sendsOver();
        outcomes.push_back(outcome(credits));
        openRecharge();
        EXPECT_TRUE(until([&] { return store().coins() == 375 * outcomes.back().thirties + 75 * outcomes.back().sixes; }))
            << "the balance shown is not the credits taken";
        ui_->eventKey(release(80));
    }
    credits_ = nullptr;
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        std::printf("[ road ] %d pushes, %s, %s: %s\n", pushes,
                    creditEvery_ ? "a server that credits every credit" : "a server that takes each order once",
                    i == 0 ? "on the link" : i == 1 ? "after the next start" : "after the start after",
                    said(outcomes[i]).c_str());
    return outcomes;
}

// The 30 card's credit is held unread while the 6 card is paid, and the
// server pushes its balance one time more than a window weighs before it
// takes both: the 30 card's window ends before its answer, the 6 card's
// credit moves the balance past what the 30 card's send would make. The
// store proved that 75 itself, on the link, after the 30 card's send: the
// next start finishes the 30 card, and nothing is left open or told. A
// server that takes each order once credits each once; one that credits
// every credit may credit the 30 card again at the next start, the one
// double credit the contract names for an answer beyond its window.
void RechargePlay::creditTakenWhilePushesOutranItsWindow()
{
    const std::vector<Outcome> o = creditHeldUnderPushesThenTwoStarts(kPushesAWindowWeighs + 1);
    ASSERT_EQ(3u, o.size());
    EXPECT_EQ(1, o[0].sixes) << said(o[0]);
    for (const Outcome& after : {o[1], o[2]}) {
        EXPECT_EQ(0u, after.open) << said(after);
        EXPECT_EQ(1, after.sixes) << said(after);
        EXPECT_GE(after.thirties, 1) << said(after);
        EXPECT_LE(after.thirties, creditEvery_ ? 2 : 1) << said(after);
        if (!creditEvery_)
            EXPECT_FALSE(after.told) << said(after);
    }
    EXPECT_EQ(o[1].thirties, o[2].thirties) << "credited again at the start after";
}

TEST_F(RechargePlay, ACreditTakenWhilePushesOutranItsWindowIsFinishedByTheNextStartThoughAnotherCreditMovedTheBalance)
{
    creditTakenWhilePushesOutranItsWindow();
}

TEST_F(RechargePlay, ACreditTakenWhilePushesOutranItsWindowIsFinishedByTheNextStartCreditingEvery)
{
    creditEvery_ = true;
    restart();
    creditTakenWhilePushesOutranItsWindow();
}

// The same road with the server pushing 12 times before it takes both:
// both windows end before their answers. Neither purchase is finished
// uncredited, and none is credited more than twice.
void RechargePlay::twelvePushesOutranBothWindows()
{
    const std::vector<Outcome> o = creditHeldUnderPushesThenTwoStarts(12);
    ASSERT_EQ(3u, o.size());
    for (const Outcome& at : o) {
        EXPECT_GE(at.thirties, 1) << said(at);
        EXPECT_GE(at.sixes, 1) << said(at);
        EXPECT_LE(at.thirties, creditEvery_ ? 2 : 1) << said(at);
        EXPECT_LE(at.sixes, creditEvery_ ? 2 : 1) << said(at);
    }
}

TEST_F(RechargePlay, TwoCreditsHeldWhileTwelvePushesOutranBothWindowsAreNeverFinishedUncredited)
{
    twelvePushesOutranBothWindows();
}

TEST_F(RechargePlay, TwoCreditsHeldWhileTwelvePushesOutranBothWindowsAreNeverFinishedUncreditedCreditingEvery)
{
    creditEvery_ = true;
    restart();
    twelvePushesOutranBothWindows();
}

// The 6 card bought again and again on one link, the server pushing
// nothing: each purchase is credited once and finished before the next is
// paid, and asks for the balance only as often as its proof needs: once
// before its credit and the window's requests after it, as no count went
// unasked. How many "totalSilver" each asked is printed
// (CUBECLIENT_RECHARGES_IN_A_ROW=N buys N cards in place of 5).
TEST_F(RechargePlay, CardsBoughtInARowOnOneLinkAreEachCreditedOnceAndFinished)
{
    const char* asked = std::getenv("CUBECLIENT_RECHARGES_IN_A_ROW");
    const int inARow = asked && std::atoi(asked) > 0 ? std::atoi(asked) : 5;
    std::vector<int> credits;
    credits_ = &credits;
    openRecharge();
    sendsOver();
    std::string perPurchase;
    int all = 0;
    for (int i = 1; i <= inARow; ++i) {
        int totals = 0;
        totalsAsked_ = &totals;
        buy(0, "vdrn_quenrix_chs6");
        ASSERT_TRUE(until([&] { return openPurchases().empty(); })) << "purchase " << i << " left open";
        sendsOver();
        totalsAsked_ = nullptr;
        ASSERT_EQ(std::vector<int>(std::size_t(i), 75), credits) << "purchase " << i;
        EXPECT_LE(totals, 1 + ledgercontract::kTotalsAfterCredit) << "purchase " << i << " asked past its proof";
        perPurchase += (i > 1 ? "," : "") + std::to_string(totals);
        all += totals;
    }
    credits_ = nullptr;
    expectCoins(75 * inARow);
    std::printf("[ requests ] \"totalSilver\" per purchase, %d in a row: %s (%d in all)\n", inARow, perPurchase.c_str(), all);
}

// The 30 and the 6 card are paid after the run. At the next start both go,
// one after the other: the server holds the first credit while it pushes
// its balance once more (as it does at the login, for the map entry and
// for the scene), and the second while it pushes three times. Each is
// credited once and finished on the link: against a server that takes each
// paid order once and one that credits every credit asked for.
TEST_F(RechargePlay, TheSecondPurchaseAtALoginWithCountsPushedBeforeItsCreditIsReadIsCreditedOnce)
{
    int coins = 0;
    for (const bool every : {false, true}) {
        SCOPED_TRACE(every ? "a server that credits every credit" : "a server that takes each paid order once");
        creditEvery_ = every;
        restart();
        openRecharge();
        store_->setOutcome("vdrn_quenrix_chs6", "deferred");
        store_->setOutcome("vdrn_quenrix_chs5", "deferred");
        press(0, "vdrn_quenrix_chs6");
        ASSERT_TRUE(until([&] { return deferred() == 1 && store().pendingTier() == 0; }));
        press(1, "vdrn_quenrix_chs5");
        ASSERT_TRUE(until([&] { return deferred() == 2 && store().pendingTier() == 0; }));
        endRun();
        ASSERT_TRUE(store_->decideDeferred("vdrn_quenrix_chs6", "purchased"));
        ASSERT_TRUE(store_->decideDeferred("vdrn_quenrix_chs5", "purchased"));
        peer_.reset();
        startPeer();
        holdNextCredit();
        startRun();
        const int first = stalledCredit().value("amount", 0);
        take("silver push 1");
        holdNextCredit();
        take("resume");
        EXPECT_EQ(first == 75 ? 375 : 75, stalledCredit().value("amount", 0));
        serverPushesItsBalance(3);
        take("resume");
        ASSERT_TRUE(until([&] { return openPurchases().empty(); })) << "left open";
        openRecharge();
        expectCoins(coins += 450);

        nextStartSettled();
        EXPECT_NE(L"充值待到账", tip());
        nothingMoreCredited();
        openRecharge();
        expectCoins(coins);
        ui_->eventKey(release(80));
    }
}

// A server that credits every credit asked for. The 30 card's credit is
// held while the 6 card is paid; the server reads on, and the 30 card is
// finished on the first answers after its credit, while its later answers
// are still on their way. The 6 card's credit goes, and the server pushes
// its balance once before it reads it. Credited once: the next start sends
// nothing.
TEST_F(RechargePlay, ACreditSentWhileTheLastOnesAnswersAreOwedIsWeighedPastThemAndCreditedOnce)
{
    creditEvery_ = true;
    restart();
    openRecharge();
    holdNextCredit();
    buy(1, "vdrn_quenrix_chs5");
    EXPECT_EQ(375, stalledCredit().value("amount", 0));
    buy(0, "vdrn_quenrix_chs6");
    ASSERT_TRUE(until([&] { return openPurchases().size() == 2; })) << "the 6 card not paid";
    holdNextCredit(75);
    take("resume");
    EXPECT_EQ(75, stalledCredit().value("amount", 0));
    ASSERT_TRUE(until([&] { return openPurchases().size() == 1; })) << "the 30 card not finished on its answers";
    serverPushesItsBalance(1);
    take("resume");
    ASSERT_TRUE(until([&] { return openPurchases().empty(); })) << "left open";
    expectCoins(450);

    nextStartSettled();
    EXPECT_NE(L"充值待到账", tip());
    nothingMoreCredited();
    openRecharge();
    expectCoins(450);
}

// The server takes the 6 card's credit, but keeps its answers back, and
// the link fails before they went: the purchase stays open. Another 6 card
// is paid meanwhile, and waits for the first. At the reconnection the first goes again
// (the balance is the one its send would make); a server that takes each
// paid order once pairs that credit with the second card's order, one that
// credits every credit credits the first card twice. Either way the server
// took two credits of 75 for the two cards: both are finished, and the next
// start sends nothing.
TEST_F(RechargePlay, TwoCardsOfOneAmountTheFirstsAnswersLostWithTheLinkAreBothFinishedOnTwoCredits)
{
    int coins = 0;
    for (const bool every : {false, true}) {
        SCOPED_TRACE(every ? "a server that credits every credit" : "a server that takes each paid order once");
        creditEvery_ = every;
        restart();
        openRecharge();
        take("silver mute on");
        const nlohmann::json first = buy(0, "vdrn_quenrix_chs6");
        auto taken = event([](const nlohmann::json& e) {
            return e.value("ev", "") == "served" && e.value("what", "") == "silver";
        });
        ASSERT_TRUE(taken) << "the first card's credit never taken";
        EXPECT_EQ(first.value("order", "?"), taken->value("order", ""));
        buy(0, "vdrn_quenrix_chs6");
        ASSERT_TRUE(until([&] { return openPurchases().size() == 2; })) << "the second card not paid";
        linkFails();
        take("silver mute off");
        EXPECT_EQ(2u, openPurchases().size()) << "finished with its answers lost";
        reconnectionTime();
        ASSERT_TRUE(until([&] { return openPurchases().empty(); })) << "left open";
        expectCoins(coins += 150);

        nextStartSettled();
        EXPECT_NE(L"充值待到账", tip());
        nothingMoreCredited();
        openRecharge();
        expectCoins(coins);
        ui_->eventKey(release(80));
    }
}

// A line of the older form of the kept file ("<order> <balance> <tier>"),
// left by an earlier version of the game, names order MW000002, the 30 card
// and 375 coins. The local world starts afresh, as one that keeps no
// orders does: its orders count from MW000001 again. The 30 card is bought
// and credited (375 coins); the 30 card is bought again, its order now
// MW000002, and the server refuses its first credit. The old line is no
// proof of this purchase: once the server answered every request of the
// send, the balance still where the line says, it stays open, and it is
// credited at the next login.
TEST_F(RechargePlay, AnOlderFormLineOfAnotherPurchaseWithTheSameOrderAndTierFinishesNothing)
{
    {
        std::ofstream older(accountfile::path("store_credits.txt"));
        ASSERT_TRUE(older << "MW000002 375 2\n") << "no data folder";
    }
    openRecharge();
    const nlohmann::json first = buy(1, "vdrn_quenrix_chs5");
    ASSERT_EQ("MW000001", first.value("order", ""));
    EXPECT_EQ(std::vector<std::string>{"MW000001 375"}, ordersAndCreditsUpToTheTotal());
    ASSERT_TRUE(until([&] { return openPurchases().empty(); }));
    expectCoins(375);

    take("silver refuse");
    const nlohmann::json second = buy(1, "vdrn_quenrix_chs5");
    ASSERT_EQ("MW000002", second.value("order", ""));
    EXPECT_EQ(std::vector<std::string>{"refused 375"}, ordersAndCreditsUpToTheTotal());
    sendsOver();
    ASSERT_EQ(1u, openPurchases().size()) << "finished by the older line, never credited";
    EXPECT_EQ(L"充值待到账", tip());
    expectCoins(375);

    linkFails();
    reconnectionTime();
    EXPECT_EQ(std::vector<std::string>{"MW000002 375"}, ordersAndCreditsUpToTheTotal());
    ASSERT_TRUE(until([&] { return openPurchases().empty(); }));
    expectCoins(750);
    nothingMoreCredited();
}

// The publisher-currency purchase: "IsJailBreak" on, the facade's pay call
// queries the product and presents the purchase page, whose button buys.
class CurrencyRechargePlay : public RechargePlay {
protected:
    sdk::SdkConfig sdkConfig() override
    {
        sdk::SdkConfig c = sdktest::peerSdkConfig(*peer_);
        c.jailBreak = true;
        return c;
    }
};

TEST_F(CurrencyRechargePlay, TheCurrencyPageBuysTheTierAndTheGameCreditsIt)
{
    openRecharge();
    tap(store().rechargeButton(0));
    auto order = event([](const nlohmann::json& e) { return e.value("ev", "") == "middleware order"; });
    ASSERT_TRUE(order);

    // The button reads "确认购买" from the start: the balance is the page's answer.
    std::shared_ptr<sdk::BuyItemViewController> page;
    ASSERT_TRUE(until([&] {
        page = std::dynamic_pointer_cast<sdk::BuyItemViewController>(host_->topScreen());
        return page && page->outlet<sdk::Label>("muvBalanceLab")->text == "1000澜星币";
    }));
    EXPECT_EQ("确认购买", page->outlet<sdk::Button>("buyButton")->title());
    EXPECT_EQ("6元购买", page->outlet<sdk::Label>("productNameLab")->text);
    EXPECT_EQ("600澜星币", page->outlet<sdk::Label>("orderMoneyLab")->text);
    page->outlet<sdk::Button>("buyButton")->touchUpInside();

    auto created = event([](const nlohmann::json& e) {
        return e.value("ev", "") == "publisher request" && e.value("path", "").find("CreateOrder") != std::string::npos;
    });
    ASSERT_TRUE(created) << "no \"CreateOrder\" at the publisher";
    EXPECT_EQ(1, created->value("code", 0));
    auto bought = event([](const nlohmann::json& e) { return e.value("ev", "") == "publisher buy"; });
    ASSERT_TRUE(bought) << "no \"Buy\" at the publisher";
    EXPECT_EQ("vdrn_quenrix_chs6", bought->value("product", ""));
    EXPECT_EQ(400, bought->value("coins", -1)) << "the balance falls by the price";
    EXPECT_FALSE(bought->value("order", "").empty());
    auto confirmed = event([](const nlohmann::json& e) { return e.value("ev", "") == "middleware confirmed"; });
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(order->value("order", "?"), confirmed->value("order", ""));
    ASSERT_TRUE(until([&] { return store().pendingTier() == 0; }));
    EXPECT_EQ(std::vector<std::string>{order->value("order", "?") + " 75"}, ordersAndCreditsUpToTheTotal());
    expectCoins(75);
    EXPECT_FALSE(host_->anythingShown());
}

} // namespace
