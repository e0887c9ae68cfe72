// libFuzzer target: the SDK's handlers of the replies of the publisher's web
// API and of the game's middleware, as the sign-in and pay roads meet them.
//
// Input: an op byte, then a reply body that answers every request the step
// sends (a transfer that completed with that body). Op 0: the facade's
// "Initialize"; 1: the quick-login screen's "QuickLogin" (and the sign-in's
// end: stored account, message check); 2: the account screen's "Login";
// 3: the token screen's "VerifyToken" for the stored account; 4: the
// middleware's login verification; 5: the middleware's pay order, then the
// facade's "GetProduct" and the currency page ("GetUserCoins", "CreateOrder",
// "Buy") with "IsJailBreak" on.
#include "FuzzDefaults.h"

#include "base/Platform.h"
#include "sdk/bridge/BasePlatformSDK.h"
#include "sdk/core/Dispatch.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/Screens.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"
#include "sdk/login/LoginViewController.h"
#include "sdk/login/PermitViewController.h"
#include "sdk/login/TokenViewController.h"
#include "sdk/pay/BuyItemViewController.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string g_body;
std::string g_dir;

// Every transfer completes with the input as its body, on the main queue.
class EchoTransport : public sdk::I_HttpTransport {
public:
    explicit EchoTransport(std::shared_ptr<sdk::ManualDispatch> d) : d_(std::move(d)) {}
    void send(sdk::HttpRequest, std::function<void(sdk::HttpReply)> done) override
    {
        sdk::HttpReply r;
        r.ok = true;
        r.status = 200;
        r.body = g_body;
        d_->toMain([done, r] { done(r); });
    }

private:
    std::shared_ptr<sdk::ManualDispatch> d_;
};

// The middleware's base, paying nowhere: the pay order alone is read.
class Middleware : public BasePlatformSDK {
public:
    void _doPay() override {}
};

struct Kit {
    std::shared_ptr<sdk::ManualDispatch> dispatch = std::make_shared<sdk::ManualDispatch>();
    std::shared_ptr<sdk::HeadlessScreenHost> host = std::make_shared<sdk::HeadlessScreenHost>(dispatch);
    std::shared_ptr<EchoTransport> transport = std::make_shared<EchoTransport>(dispatch);
    sdk::SdkConfig config;

    Kit()
    {
        sdk::setDispatch(dispatch);
        sdk::setScreenHost(host);
        config.appId = "10086";
        config.appKey = "k3y";
        config.gameId = "7001";
        config.gameKey = "g4m3";
        config.apiUrls = {"https://a.example/", "https://b.example/", "https://c.example/"};
        config.middlewareUrl = "https://middleware.example";
        use(false);
    }
    void use(bool jailBreak)
    {
        config.jailBreak = jailBreak;
        sdk::setSdkConfig(std::make_shared<const sdk::SdkConfig>(config));
        sdk::myNetWork::setSharedManager(std::make_shared<sdk::myNetWork>(config, transport));
    }
    // Runs the main queue until it is empty (a chain of replies ends: every
    // retry waits on a clock nobody moves).
    void settle()
    {
        for (int i = 0; i < 64 && dispatch->runMain() > 0; ++i) {
        }
    }
    void signedInAccount()
    {
        sdk::VZLogInfo i;
        i.accountName = "player1";
        i.accountId = "1001";
        i.token = "tok-1001";
        sdk::VZUserData::sharedUserData().saveUserDataAccountName(i);
    }
    template <class Screen> std::shared_ptr<Screen> screen(const char* identifier)
    {
        auto s = std::dynamic_pointer_cast<Screen>(sdk::StoryboardFactory::instantiate("DODEV", identifier));
        if (s)
            host->present(s, false, {});
        return s;
    }
    void press(const sdk::ViewControllerPtr& s, const char* button)
    {
        if (!s)
            return;
        if (auto b = s->outlet<sdk::Button>(button))
            b->touchUpInside();
    }
    void clear()
    {
        settle();
        while (!host->alerts().empty())
            host->answerAlert(0);
        for (int i = 0; i < 16 && !host->stacks().empty(); ++i)
            host->dismiss(host->stacks().front().front(), false, {});
        settle();
    }
};

void removeDir() { fs::remove_all(g_dir); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::prepend(argc, argv, {"-max_len=262144"});
    char dir[] = "/tmp/cubeclient-sdk-fuzz-XXXXXX";
    if (!::mkdtemp(dir))
        std::abort();
    g_dir = dir;
    std::atexit(removeDir);
    platform::setDataDirOverride(g_dir + "/data");
    platform::setResourceRoot(platform::getResourceDir() + "/");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Kit* kit = new Kit();
    if (size < 1)
        return 0;
    g_body.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto& facade = sdk::QuenrixPlatform::sharedUserData();
    switch (data[0] % 6) {
    case 0:
        facade.quenrixInit();
        break;
    case 1:
        kit->press(kit->screen<sdk::LoginViewController>("LoginViewController"), "quickButton");
        break;
    case 2:
        if (auto s = kit->screen<sdk::PermitViewController>("PermitViewController")) {
            s->outlet<sdk::TextField>("accountTextfield")->text = "player1";
            s->outlet<sdk::TextField>("pwdTextField")->text = "secret1";
            kit->press(s, "promptlyLoginButton");
        }
        break;
    case 3:
        kit->signedInAccount();
        kit->press(kit->screen<sdk::TokenViewController>("TokenViewController"), "loginButton");
        break;
    case 4: {
        Middleware m;
        m.setTransport(kit->transport);
        m._doLoginVerify("1001", "tok-1001");
        kit->settle();
        break;
    }
    default: {
        Middleware m;
        m.setTransport(kit->transport);
        m.platformId = "p1001";
        m.pay(600, 1, "vdrn_quenrix_chs6", "6元购买", "0.0.0.0|235426772|1001|0.0.0.0|aabbccddee|", "1", "r1", "0");
        kit->settle();
        kit->signedInAccount();
        kit->use(true);
        facade.quenrixPayWithView(nullptr, "vdrn_quenrix_chs6", "MW000001");
        kit->settle();
        if (auto page = std::dynamic_pointer_cast<sdk::BuyItemViewController>(kit->host->topScreen()))
            kit->press(page, "buyButton");
        kit->settle();
        kit->use(false);
        break;
    }
    }
    kit->clear();
    return 0;
}
