/*
 * Supplies simple replacements for several program modules and records what the program does with
 * them. Each replacement writes a line to one shared journal when it is created and when its
 * interesting methods run, so a test can check which calls came and in what order. The journal
 * also works the other way: tests put hooks and canned answers in it, which the replacements read
 * when called. StandInScope holds the registrations of five modules, and WorldStandIn holds the
 * one for World separately, so a test that needs both creates both.
 */
#include "StandIns.h"

#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "engine/I_gEngine.h"
#include "core/timer/I_TimerFactory.h"
#include "net/I_NetClient.h"
#include "net/I_StartUI.h"
#include "net/I_URLRequest.h"
#include "contracts/I_GameSDK.h"
#include "support/ModuleDoubles.h"
#include "contracts/I_UI.h"
#include "ui/chat/I_ChatForm.h"
#include "contracts/I_World.h"

#include <algorithm>

namespace standins {

// One journal serves the whole process. Its entries pile up from test to test until they are
// cleared.
Journal& journal()
{
    static Journal j;
    return j;
}

bool Journal::has(const std::string& call) const { return indexOf(call) >= 0; }

// Compares whole entries and gives the position of the first match, or -1. Comparing two positions
// tells which call came first, but a repeated call is seen only at its first place.
int Journal::indexOf(const std::string& call) const
{
    auto it = std::find(calls.begin(), calls.end(), call);
    return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
}

namespace {

void note(const std::string& call) { journal().calls.push_back(call); }

// Appends a plus if the service is published at this moment and a minus if not: a key named "UI"
// gives " UI+" or " UI-".
template <class I>
std::string published(Plug::Service<I> key)
{
    return std::string(" ") + key.name + (Plug::find(key) ? "+" : "-");
}

class GameSDK : public I_GameSDK {
public:
    GameSDK() { note("create GameSDK"); }
    bool start() override { return true; }
    void onLaunch() override {}
    void login() override { note("GameSDK::login"); }
    void reserved() override {}
    void pay(const char*, const char*, const char*, int, int, int, const char*, const char*, int, int, const char*,
             const char*) override
    {}
    void reportPay(const char*, const char*, const char*, const char*, int, const char*, const char*, const char*,
                   const char*) override
    {}
    void setRoleInfo(const char*, const char*) override {}
    // Records which modules exist when the SDK starts.
    void initSDK() override
    {
        std::string seen = "GameSDK::initSDK";
        // The order of the services is part of the recorded text. Since the journal matches whole
        // entries, adding or moving one here changes what tests must expect.
        seen += published(svc::MultiLanguage) + published(svc::LiteMsg) + published(svc::xClient) +
                published(svc::Config) + published(svc::UI) + published(svc::StartUI) + published(svc::KeyState);
        note(seen);
        // Runs after the note, so the hook already finds this call in the journal. An unset hook
        // is skipped.
        if (journal().onInitSDK)
            journal().onInitSDK();
    }
};

class StartUI : public I_StartUI {
public:
    StartUI() { note("create StartUI"); }
    void start() override { note("StartUI::start"); }
    void showWelcome(bool) override {}
    void showConnectState(bool) override {}
    void finishStart(bool) override {}
    int getServerNo() override { return 0; }
    bool pumpOnce() override
    {
        note("StartUI::pumpOnce");
        // Looked up on every call, so an engine published or withdrawn between two pumps is
        // noticed. A frame is drawn only if the test asked for it and an engine exists; otherwise
        // the answer is true.
        auto* engine = Plug::find(svc::gEngine);
        return journal().startScreenDraws && engine ? engine->drawFrame() : true;
    }
};

class URLRequest : public I_URLRequest {
public:
    URLRequest() { note("create URLRequest"); }
    // The only replacement that also records its end, which lets a test see when the request
    // object is freed.
    ~URLRequest() override { note("free URLRequest"); }
    bool init() override { return true; }
    const wchar_t* request(const wchar_t* url) override
    {
        journal().lastUrl = url ? url : L"";
        note("URLRequest::request");
        // The member keeps the text alive after the return. The pointer handed out is good until
        // the next request or until this object is freed.
        body_ = journal().announcement;
        return body_.c_str();
    }

private:
    std::wstring body_;
};

class UI : public testsupport::NullUI {
public:
    UI() { note("create UI"); }
    void start() override { note("UI::start"); }
    void showBillboard(std::wstring text, std::function<void()> done) override
    {
        journal().billboardText = text;
        // The callback is kept, not called: the billboard counts as open until the test calls it.
        // The journal outlives this object, so whatever the callback captured must still exist
        // when it is called.
        journal().billboardDone = std::move(done);
        note("UI::showBillboard");
    }
};

class World : public I_World {
public:
    World() { note("create World"); }
    // As the real world, which is made before the network client and the
    // timer factory: it keeps them from its start and uses them as it goes.
    ~World() override
    {
        // Both pointers are null if start never ran or found no service, and then the destructor
        // does nothing.
        if (timers_)
            timers_->cancelDelayCall(-1);
        if (net_)
            net_->update();
    }
    void start(char* host, int port) override
    {
        // Host and port are part of the entry, so a search needs the full text: host "h" and port
        // 80 give "World::start h 80". A null host is written as an empty one.
        note("World::start " + std::string(host ? host : "") + " " + std::to_string(port));
        // These are plain copies of the published pointers, not owned. Withdrawing a service later
        // does not clear them, so both objects must live until this one is destroyed.
        net_ = Plug::find(svc::NetClient);
        timers_ = Plug::find(svc::TimerFactory);
    }
    pos_t<int> getStartPos() override { return {}; }
    void setStartPos(const pos_t<int>*) override {}

private:
    I_NetClient* net_ = nullptr;
    I_TimerFactory* timers_ = nullptr;
};

class ChatForm : public I_ChatForm {
public:
    ChatForm() { note("create ChatForm"); }
    void init(int, int, int, int, bool) override {}
    void addText(const wchar_t*, int) override {}
    void selectChannel(int) override {}
    int getChannel() override { return 3; }
    void createChannels() override {}
    void sendText(const wchar_t*) override {}
    void onWinsizeChange() override {}
    void setRect(int, int, int, int) override {}
    void setVisible(bool) override {}
};

} // namespace

// The factory converts to I_World* before void*, and the deleter converts back to that same type.
// Going straight from World* could give a different address if the class had several bases.
// Deleting through the interface relies on its virtual destructor.
WorldStandIn::WorldStandIn()
    : module_(std::make_unique<testsupport::ScopedModule>(
          "World", [] { return static_cast<void*>(static_cast<I_World*>(new World())); },
          [](void* p) { delete static_cast<I_World*>(p); }))
{}

// Defaulted here because destroying the unique_ptr needs the complete ScopedModule type.
WorldStandIn::~WorldStandIn() = default;

} // namespace standins

namespace standins {

// Each module is registered under the name the program asks for, with a factory and a matching
// deleter that agree on the interface type. The lambdas capture nothing, so what they make reaches
// the test only through the journal. The entries stay in modules_ for as long as this object
// lives, so keep it alive while the program under test creates or frees these modules.
StandInScope::StandInScope()
{
    modules_.push_back(std::make_unique<testsupport::ScopedModule>(
        "GameSDK", [] { return static_cast<void*>(static_cast<I_GameSDK*>(new GameSDK())); },
        [](void* p) { delete static_cast<I_GameSDK*>(p); }));
    modules_.push_back(std::make_unique<testsupport::ScopedModule>(
        "StartUI", [] { return static_cast<void*>(static_cast<I_StartUI*>(new StartUI())); },
        [](void* p) { delete static_cast<I_StartUI*>(p); }));
    modules_.push_back(std::make_unique<testsupport::ScopedModule>(
        "UI", [] { return static_cast<void*>(static_cast<I_UI*>(new UI())); },
        [](void* p) { delete static_cast<I_UI*>(p); }));
    modules_.push_back(std::make_unique<testsupport::ScopedModule>(
        "ChatForm", [] { return static_cast<void*>(static_cast<I_ChatForm*>(new ChatForm())); },
        [](void* p) { delete static_cast<I_ChatForm*>(p); }));
    modules_.push_back(std::make_unique<testsupport::ScopedModule>(
        "URLRequest", [] { return static_cast<void*>(static_cast<I_URLRequest*>(new URLRequest())); },
        [](void* p) { delete static_cast<I_URLRequest*>(p); }));
}

StandInScope::~StandInScope() = default;

} // namespace standins
