#include "app/start/StartUI.h"

#include "core/EngineBlock.h"
#include "core/config/ConfigLoader.h"
#include "core/config/I_SaveOption.h"
#include "core/config/UserOptions.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "core/util/high_resolution_timer.h"
#include "engine/I_EventReceiver.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "engine/xEvent.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "engine/gui/I_Texture.h"
#include "net/I_CenSvrClient.h"
#include "net/I_NetClient.h"
#include "net/NetClient.h"
#include "net/NetLog.h"
#include "app/start/ListUi.h"
#include "ui/options/Options.h"
#include "app/start/LoadingBar.h"
#include "platform/App.h"
#include "base/Platform.h"
#include "platform/ServerAddress.h"
#include "contracts/I_GameSDK.h"
#include "contracts/I_UI.h"
#include "widgets/UIButton.h"
#include "world/I_Map.h"

#include <boost/property_tree/ptree.hpp>
#include <irrlicht.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

PLUG_REGISTER_MODULE(StartUI, I_StartUI)

namespace {

constexpr int kAlignCenter = 2; // the engine's centred text alignment
constexpr int kTipCount = 18;

// The program's one store of the user's options.
I_SaveOption* userOptions() { return useroptions::get(); }

void removeText(I_Text*& text)
{
    if (text)
        text->remove();
    text = nullptr;
}

void removeImage(I_GUIImage*& image, I_Texture*& texture)
{
    if (image)
        image->remove();
    image = nullptr;
    if (texture)
        texture->release();
    texture = nullptr;
}

} // namespace

// Handlers registered with the engine and delayed calls outlive nothing: they
// reach the screen through this token, which the destructor clears.
struct StartUI::Alive {
    StartUI* self;
};

StartUI::StartUI()
    : alive_(std::make_shared<Alive>(Alive{this})),
      sleep_([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
      memoryMB_([] { return platform::getPhysicalMemoryMB(); })
{}

StartUI::~StartUI()
{
    alive_.reset();
    silenceTimer_.reset();
    releaseAll();
    if (central_) {
        if (Plug::find(svc::CenSvrClient) == central_)
            Plug::publish(svc::CenSvrClient, nullptr);
        if (Plug::g_manager)
            Plug::g_manager->freeInstance(central_);
    }
}

std::wstring StartUI::text(const wchar_t* key) const
{
    std::wstring out;
    if (auto* lang = Plug::find(svc::MultiLanguage))
        out = lang->getText(key);
    return out.empty() ? std::wstring(key) : out; // a missing table still says something
}

void StartUI::measure()
{
    if (engine_)
        engine_->getScreenSize(width_, height_);
    scaleX_ = static_cast<float>(width_) / 1280.f;
    scaleY_ = static_cast<float>(height_) / 720.f;
}

void StartUI::drawFrame()
{
    if (engine_)
        engine_->drawFrame();
}

void StartUI::attach()
{
    if (attached_)
        return;
    attached_ = true;
    engine_ = Plug::find(svc::gEngine);
    PlugContext* ctx = Plug::context();
    block_ = ctx ? ctx->engineBlock : nullptr;
    timers_ = Plug::find(svc::TimerFactory);
    if (!timers_) {
        // Local play publishes no timer factory; the start screen still needs one.
        ownTimers_ = Plug::createPrivate(mod::TimerFactory);
        timers_ = ownTimers_.get();
    }

    std::weak_ptr<Alive> weak = alive_;
    if (block_ && block_->eventReceiver) {
        block_->eventReceiver->regUserEvent([weak](int id, int) {
            if (auto a = weak.lock())
                a->self->onUserEvent(id);
            return false;
        });
        // The desktop's mouse already arrives here as touch 0, so the window
        // takes touches only: a click must not reach it twice. Ahead of the
        // game's on-screen controls (3), whenever either was registered: a
        // wait in the game lies over them.
        block_->eventReceiver->regTouchEvent(
            [weak](const xEvent::xTouchInput& t) {
                auto a = weak.lock();
                return a && a->self->onTouch(t);
            },
            2);
        block_->eventReceiver->regKeyEvent([weak](const xEvent::xKeyInput& k) {
            auto a = weak.lock();
            return a && a->self->onKey(k);
        });
    }
}

void StartUI::start()
{
    entering_ = false;
    active_ = true;
    attach();
    std::weak_ptr<Alive> weak = alive_;
    if (auto* sdk = Plug::find(svc::GameSDK)) {
        sdk->onSignedOut = [weak] {
            if (auto a = weak.lock())
                a->self->onSignedOut();
        };
        sdk->onLaunch();
    }

    measure();
    if (engine_) {
        splashTexture_ = engine_->createTexture();
        splash_ = engine_->createGUIImage(nullptr);
        if (splashTexture_)
            splashTexture_->load((utf8ToWide(platform::resourceRoot()) + L"media/启动画面.jpg").c_str());
        if (splash_) {
            splash_->setImage(splashTexture_);
            splash_->setScaleImage(true);
            splash_->setRect({0, 0, width_, height_});
            splash_->setVisible(true);
        }
    }
    if (timers_)
        timers_->addDelayCall(
            [weak] {
                if (auto a = weak.lock()) {
                    a->self->startLaunchLater();
                    a->self->centralStarted_ = true;
                }
            },
            kSplashMs);
}

bool StartUI::pumpOnce()
{
    if (timers_)
        timers_->update();
    const bool running = engine_ ? engine_->drawFrame() : false;
    if (centralStarted_ && central_)
        central_->update();
    // Frames of at least 15 ms, as in the game; 100 ms while the screen only
    // waits for the player's choice after a failure.
    const auto now = std::chrono::steady_clock::now();
    const int least = retry_ ? 100 : 15;
    const int spent = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now - lastFrame_).count());
    if (sleep_)
        sleep_(spent >= 0 && spent < least ? least - spent : 1);
    lastFrame_ = std::chrono::steady_clock::now();
    return running;
}

void StartUI::warmUpConfig()
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::u8path(std::string(platform::resourceRoot()) + "config/");
    std::vector<fs::path> xml, jml;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::string ext = it->path().extension().string();
        if (ext == ".xml")
            xml.push_back(it->path());
        else if (ext == ".jml")
            jml.push_back(it->path());
    }
    // File names on this system are UTF-8.
    for (const auto* list : {&xml, &jml})
        for (const fs::path& p : *list)
            loadConfigFile(utf8ToWide(p.u8string()).c_str());
}

I_Text* StartUI::makeText(const std::wstring& content, int fontSize)
{
    I_Text* t = engine_ ? engine_->createText(content.c_str(), {0, 0, 0, 0}, nullptr) : nullptr;
    if (t && fontSize > 0)
        t->setFontSize(fontSize);
    return t;
}

void StartUI::startLaunchLater()
{
    warmUpConfig();
    removeImage(splash_, splashTexture_);

    std::weak_ptr<Alive> weak = alive_;
    if (block_)
        block_->progress = [weak](double percent) {
            if (auto a = weak.lock())
                a->self->onLoadProgress(percent);
        };
    if (auto* net = Plug::find(svc::NetClient))
        net->onReconnectFail = [weak] {
            if (auto a = weak.lock())
                a->self->onLinkLost();
        };

    showWelcome(true);
    measure();

    bar_ = std::make_unique<LoadingBar>();
    const std::wstring root = utf8ToWide(platform::resourceRoot());
    bar_->create((root + L"media/ProgressBar/background.png").c_str(),
                 (root + L"media/ProgressBar/mask.png").c_str(), (root + L"media/ProgressBar/Guandao.png").c_str(),
                 static_cast<int>(886 * scaleX_), static_cast<int>(24 * scaleY_));
    bar_->layout(width_, height_);
    bar_->setVisible(false);
    makeLabel(text(L"set.请求连接服务器"));

    checkMemory(memoryMB_ ? memoryMB_() : 4096);

    setLabel(text(L"set.连接中心服务器成功检查更新"));
    drawFrame();
    setLabel(text(L"set.正在连接到中心服务器"));
    if (label_) {
        label_->setFontSize(18);
        fitLabel();
    }

    makeLoadingText();
    makeTip();
    if (tip_)
        tip_->setVisible(false);
    drawFrame();

    // The message shows over the server list: large enough to read, on its own dark band.
    message_ = engine_
                   ? engine_->createText(
                         L"", {width_ / 2 - 250, height_ / 2 - 200, width_ / 2 + 250, height_ / 2 - 164}, nullptr)
                   : nullptr;
    if (message_) {
        message_->setWordWrap(true);
        message_->setFontSize(22);
        // Opaque: a colour without alpha would draw nothing. A light red reads on the band.
        message_->setOverrideColor(255, 255, 96, 96);
        message_->setBackgroundColor(255, 24, 24, 24);
        message_->setTextAlignment(kAlignCenter, kAlignCenter);
        message_->setVisible(false);
    }

    startCentral();
}

void StartUI::makeLabel(const std::wstring& content)
{
    if (label_ || !bar_)
        return;
    int bx1, by1, bx2, by2;
    bar_->rect(bx1, by1, bx2, by2);
    const int barH = by2 - by1;
    label_ = makeText(content, 0);
    if (!label_)
        return;
    const int w = static_cast<int>(500 * scaleX_);
    const int th = std::min(barH, label_->getTextHeight());
    label_->setRect({(width_ - w) / 2, by1 + (barH - th) / 2, (width_ - w) / 2 + w, by2});
    label_->setTextRestrainedInside(true);
    label_->setTextAlignment(kAlignCenter, kAlignCenter);
    // White on a dark band: the welcome picture's ground behind it is dark and busy.
    label_->setOverrideColor(255, 255, 255, 255);
    label_->setBackgroundColor(160, 0, 0, 0);
    label_->setVisible(true);
}

void StartUI::makeLoadingText()
{
    if (loadingText_)
        return;
    loadingText_ = makeText(text(L"set.正在加载中请耐心等待"), 18);
    if (!loadingText_)
        return;
    // It lies on the bar: one white line reads on the bar's dark ground and on its fill.
    loadingText_->setWordWrap(false);
    loadingText_->setOverrideColor(255, 255, 255, 255);
    placeLoadingText();
    loadingText_->setVisible(false);
}

void StartUI::makeBar()
{
    if (bar_)
        return;
    measure();
    bar_ = std::make_unique<LoadingBar>();
    const std::wstring root = utf8ToWide(platform::resourceRoot());
    bar_->create((root + L"media/ProgressBar/background.png").c_str(), (root + L"media/ProgressBar/mask.png").c_str(),
                 (root + L"media/ProgressBar/Guandao.png").c_str(), static_cast<int>(886 * scaleX_),
                 static_cast<int>(24 * scaleY_));
    bar_->layout(width_, height_);
}

void StartUI::makeTip()
{
    if (tip_ || !bar_)
        return;
    tip_ = makeText(randomTip(), 24);
    if (!tip_)
        return;
    // One line, white on a dark band, like the status line: the ground behind it is busy.
    tip_->setWordWrap(false);
    tip_->setOverrideColor(255, 255, 255, 255);
    tip_->setBackgroundColor(160, 0, 0, 0);
    int bx1, by1, bx2, by2;
    bar_->rect(bx1, by1, bx2, by2);
    const int tw = tip_->getTextWidth(), th = tip_->getTextHeight();
    const int pad = 8; // the band reaches a little past the letters
    tip_->setRect({(width_ - tw) / 2 - pad, by2 - 2 * th, (width_ - tw) / 2 + tw + pad, by2 - th});
    tip_->setTextAlignment(kAlignCenter, kAlignCenter);
}

void StartUI::startCentral()
{
    central_ = Plug::create(mod::CenSvrClient);
    Plug::publish(svc::CenSvrClient, central_);
    if (!central_) {
        centralFailed(L"set.无法连接到中心服务器");
        return;
    }
    central_->onConnect = [this](bool connected) { onCentralConnect(connected); };
    central_->onDisconnect = [this] { onCentralLost(); };
    central_->onLoginBack = [this](_login3sdkCallBack* r) { onLoginBack(r); };
    central_->onServerList = [this](int count, GSinfo* records) { onServerList(count, records); };
    central_->onAccount = [this](int account) { onAccount(account); };
    central_->onSignInNumber = [this](int v) { signInNumber_ = std::to_string(v); };
    central_->onNoAnswer = [this] { centralFailed(L"set.中心服务器没有响应"); };

    std::string host;
    int port = 0;
    const bool started = platform::centerServerOverride(host, port) ? central_->start(host.c_str(), port)
                                                                    : central_->start(nullptr, 0);
    if (started)
        return;
    centralFailed_ = true;
    if (central_->lastStartError() == I_CenSvrClient::kNoConfig)
        fatal(L"set.中心服务器配置无法读取");
    else
        centralFailed(L"set.DNS解析失败");
}

void StartUI::centralFailed(const wchar_t* key)
{
    centralFailed_ = true;
    showFailure(key, [this] { retryCentral(); });
}

void StartUI::showFailure(const wchar_t* key, std::function<void()> again)
{
    // A try again that fails at once (a server still down refuses the
    // connection) still shows its "connecting" line for a while: the line
    // and the choices coming straight back would say nothing was tried.
    const std::int64_t wait = triedAt_ + kRetryShownMs - util::steadyMillis();
    if (triedAt_ != 0 && wait > 0 && timers_) {
        std::weak_ptr<Alive> weak = alive_;
        timers_->addDelayCall(
            [weak, key, again] {
                if (auto a = weak.lock())
                    a->self->showFailure(key, again);
            },
            static_cast<int>(wait));
        return;
    }
    if (noticeOpen_) {
        // The announcement's window is on the screen: the message and its
        // buttons come once it closed, never over its own.
        std::weak_ptr<Alive> weak = alive_;
        failureAfterNotice_ = [weak, key, again] {
            if (auto a = weak.lock())
                a->self->showFailure(key, again);
        };
        return;
    }
    retryAction_ = std::move(again);
    setLabel(text(key));
    if (retry_ || !label_)
        return;
    // Two choices above the label's dark band (and above the tip when it
    // shows, which they must not hide): try again, or quit.
    const Rect2D line = label_->getRect();
    int above = line.y1;
    if (tipVisible())
        above = std::min(above, tip_->getRect().y1);
    const int h = std::max(30, line.y2 - line.y1) + 8, gap = static_cast<int>(24 * scaleX_);
    int x = width_ / 2 - gap / 2;
    for (I_Text** choice : {&retry_, &quit_}) {
        *choice = makeText(text(choice == &retry_ ? L"set.重试" : L"set.退出"), 24);
        if (!*choice)
            continue;
        I_Text* t = *choice;
        t->setWordWrap(false);
        t->setOverrideColor(255, 255, 255, 255);
        t->setBackgroundColor(200, 40, 90, 150);
        t->setTextAlignment(kAlignCenter, kAlignCenter);
        const int w = t->getTextWidth() + static_cast<int>(48 * scaleX_);
        const int x1 = choice == &retry_ ? x - w : x + gap;
        t->setRect({x1, above - h - 12, x1 + w, above - 12});
        t->setVisible(true);
    }
}

void StartUI::hideChoices()
{
    removeText(retry_);
    removeText(quit_);
}

void StartUI::retryCentral()
{
    hideChoices();
    signInOpen_ = false; // whatever the SDK had open, a new sign-in goes with the new link
    restartCentral();
}

void StartUI::restartCentral()
{
    if (central_) {
        if (Plug::find(svc::CenSvrClient) == central_)
            Plug::publish(svc::CenSvrClient, nullptr);
        if (Plug::g_manager)
            Plug::g_manager->freeInstance(central_);
        central_ = nullptr;
    }
    centralFailed_ = false;
    listReceived_ = false;
    setLabel(text(L"set.正在连接到中心服务器"));
    startCentral();
}

void StartUI::onSignedOut()
{
    if (!active_ || entering_) {
        // The world was entered with the account that signed out, and the
        // game runs its frames for the rest of the process: the new account
        // goes the way of a start, from the start screen's sign-in to its
        // own server list, in a new run of the program.
        const std::string why = "the account was switched in the game: starting again";
        std::fprintf(stderr, "cubeclient: %s\n", why.c_str());
        netLog(utf8ToWide(why));
        platform::requestRestart();
        return;
    }
    if (!centralStarted_)
        return;
    // The list and the sign-in number were the account's that left: the new
    // one signs in at the central server on a link of its own, which carries
    // the record of the sign-in the SDK has opened.
    releaseList();
    servers_.clear();
    signInNumber_.clear();
    showText(nullptr, 0, nullptr);
    hideChoices();
    failureAfterNotice_ = nullptr;
    signInOpen_ = true;
    restartCentral();
}

void StartUI::showListNow()
{
    if (!list_)
        return; // a new sign-in is under way: its line stays
    list_->setVisible(true);
    hideLabel();
}

void StartUI::watchGameServer()
{
    if (!timers_)
        return;
    if (gameWatchCall_ >= 0)
        timers_->cancelDelayCall(gameWatchCall_);
    std::weak_ptr<Alive> weak = alive_;
    gameWatchCall_ = timers_->addDelayCall(
        [weak] {
            auto a = weak.lock();
            if (!a)
                return;
            StartUI* self = a->self;
            self->gameWatchCall_ = -1;
            if (self->active_ && self->entering_)
                self->showFailure(L"set.游戏服务器没有响应", [self] { self->retryGame(); });
        },
        kGameSilenceMs);
}

void StartUI::retryGame()
{
    setLabel(text(L"set.正在连接游戏服务器"));
    if (auto* net = dynamic_cast<NetClient*>(Plug::find(svc::NetClient)))
        net->connectAgain();
    watchGameServer();
}

bool StartUI::onKey(const xEvent::xKeyInput& key)
{
    // Esc closes the list's settings dialog, as its close button does.
    if (key.Key == 27 && settings_ && settings_->isOpen()) {
        if (!key.PressedDown)
            settings_->close();
        return true;
    }
    // Esc on the server list leaves the game, as on a failure's choices: on a
    // desktop the list has no other way out.
    if (key.Key == 27 && active_ && !entering_ && !retry_ && list_ && list_->isVisible()) {
        if (!key.PressedDown)
            platform::requestExit(0);
        return true;
    }
    if (!retry_ || key.PressedDown || !(active_ || groundWait_))
        return false;
    const bool inGame = groundWait_ && !active_;
    // The game's exit dialog over the notice takes the keys.
    if (inGame && exitDialogOver())
        return false;
    if (key.Key == 27) {
        // In the game Esc is the game's: it opens the exit dialog over the
        // notice. Where the game takes no keys (its map not ready) and on the
        // start screen, Esc is the way out.
        if (!(inGame && block_ && block_->mapReady))
            platform::requestExit(0);
    } else if (key.Key == 13) { // Return: once more
        retryFailed();
    }
    return false;
}

void StartUI::retryFailed()
{
    triedAt_ = std::max<std::int64_t>(1, util::steadyMillis());
    auto again = std::move(retryAction_);
    retryAction_ = nullptr;
    hideChoices();
    if (again)
        again();
}

void StartUI::fatal(const wchar_t* key)
{
    const std::wstring message = text(key);
    setLabel(message);
    std::fprintf(stderr, "cubeclient: %s\n", wideToUtf8(message).c_str());
    netLog(message);
    // Long enough to be read, then the program ends with a failure status.
    std::weak_ptr<Alive> weak = alive_;
    if (timers_)
        timers_->addDelayCall(
            [weak] {
                if (weak.lock())
                    platform::requestExit(1);
            },
            kFatalMessageMs);
    else
        platform::requestExit(1);
}

void StartUI::setLabel(const std::wstring& content, bool visible)
{
    if (!label_)
        return;
    label_->setText(content.c_str());
    fitLabel();
    // An empty line would leave its band on the screen.
    label_->setVisible(visible && !content.empty());
    // Both lines sit in the loading bar's band: the status line takes the
    // place of the "please wait" line rather than being drawn over it.
    if (loadingText_ && visible && !content.empty())
        loadingText_->setVisible(false);
}

void StartUI::fitLabel()
{
    // One line, drawn whole in its band: the band widens to the words
    // (centred) up to the screen's width, and words wider than that take
    // a smaller type.
    const int least = static_cast<int>(500 * scaleX_), most = std::max(least, width_ - 16);
    const int pad = static_cast<int>(24 * scaleX_);
    int size = 18;
    label_->setFontSize(size);
    label_->setWordWrap(false);
    while (label_->getTextWidth() + pad > most && size > 10)
        label_->setFontSize(--size);
    const int w = std::min(most, std::max(least, label_->getTextWidth() + pad));
    const Rect2D r = label_->getRect();
    label_->setRect({(width_ - w) / 2, r.y1, (width_ - w) / 2 + w, r.y2});
}

void StartUI::hideLabel()
{
    if (label_)
        label_->setVisible(false);
}

std::wstring StartUI::labelText() const
{
    return label_ && label_->getText() ? std::wstring(label_->getText()) : std::wstring();
}

bool StartUI::labelVisible() const { return label_ && label_->guiElement() && label_->guiElement()->isVisible(); }

std::wstring StartUI::messageText() const
{
    return message_ && message_->getText() ? std::wstring(message_->getText()) : std::wstring();
}

bool StartUI::messageVisible() const { return message_ && message_->guiElement()->isVisible(); }

bool StartUI::tipVisible() const { return tip_ && tip_->guiElement()->isVisible(); }

bool StartUI::loadingTextVisible() const
{
    return loadingText_ && loadingText_->guiElement() && loadingText_->guiElement()->isVisible();
}

std::wstring StartUI::tipText() const { return tip_ && tip_->getText() ? tip_->getText() : L""; }

// ------------------------------------------------------------ central sign-in

void StartUI::onCentralConnect(bool connected)
{
    if (!connected) {
        centralFailed(L"set.无法连接到中心服务器");
        return;
    }
    setLabel(L"");
    drawFrame();
    if (signInOpen_) {
        signInOpen_ = false; // the SDK's own sign-in is open already
        return;
    }
    if (auto* sdk = Plug::find(svc::GameSDK))
        sdk->login();
}

void StartUI::onCentralLost()
{
    // The list's own close is reported here too, and so is a failure already shown.
    if (listReceived_ || centralFailed_)
        return;
    centralFailed(L"set.与中心服务器的连接已断开");
}

void StartUI::onLoginBack(_login3sdkCallBack* record)
{
    auto* sdk = Plug::find(svc::GameSDK);
    if (!record)
        return;
    if (record->result == 0) {
        setLabel(text(L"set.账号错误请重新登录"));
        if (sdk)
            sdk->login();
        return;
    }
    auto options = userOptions();
    if (!options)
        return;
    const std::wstring account = gbkToWide(record->account);
    options->setString(L"set.main_account", account.c_str());
    options->save();
    const std::wstring role = options->getString(L"set.角色名");
    if (sdk)
        sdk->setRoleInfo(wideToUtf8(role).c_str(), "1");
    if (role == L"匿名玩家") {
        options->setString(L"set.角色名", (L"玩家" + account).c_str());
        options->save();
    }
}

void StartUI::onAccount(int account)
{
    if (account == 0) {
        setLabel(text(L"set.账号错误请重新登录"));
        if (auto* sdk = Plug::find(svc::GameSDK))
            sdk->login();
        return;
    }
    if (central_)
        central_->requestServerList();
    setLabel(text(L"set.正在获取游戏服务器列表"));
    if (auto options = userOptions()) {
        options->setInt(L"set.main_account", account);
        options->save();
    }
}

void StartUI::onServerList(int count, GSinfo* records)
{
    listReceived_ = true;
    std::vector<GSinfo> shown;
    auto options = userOptions();
    const bool showHidden = options && options->getInt(L"set.隐藏服务器") != 0;
    for (int i = 0; records && i < count; ++i)
        if (showHidden || records[i].state != kServerHidden)
            shown.push_back(records[i]);
    if (shown.empty()) {
        // Nothing to choose from: say so and offer to ask again, rather than an empty window.
        releaseList();
        servers_.clear();
        showFailure(L"set.没有可用的游戏服务器", [this] { retryCentral(); });
        return;
    }
    CreateListUI(static_cast<int>(shown.size()), shown.data());

    // The announcement once; a later list (after a switch of account or a
    // retry) shows at once, or when the announcement still open closes.
    if (noticeOpen_)
        return;
    if (!onShowNotice || noticeShown_) {
        showListNow();
        return;
    }
    noticeOpen_ = true;
    noticeShown_ = true;
    std::weak_ptr<Alive> weak = alive_;
    onShowNotice([weak] {
        auto a = weak.lock();
        if (!a)
            return;
        StartUI* self = a->self;
        self->noticeOpen_ = false;
        if (auto failure = std::move(self->failureAfterNotice_)) {
            self->failureAfterNotice_ = nullptr;
            failure();
            return;
        }
        self->showListNow();
    });
}

// ---------------------------------------------------------------- server list

std::wstring StartUI::stateWord(int state) const
{
    switch (state) {
    case kServerIdle:
        return text(L"set.空闲");
    case kServerNormal:
        return text(L"set.正常");
    case kServerBusy:
        return text(L"set.繁忙");
    case kServerFull:
        return text(L"set.爆满");
    case kServerMaintenance:
        return text(L"set.维护");
    default:
        return L"";
    }
}

void StartUI::CreateListUI(int count, GSinfo* records)
{
    releaseList(); // a second list replaces the first
    list_ = std::make_unique<ListUi>();
    // The list's settings button opens a dialog of its own, without the
    // game's name, method and start-point controls.
    settings_ = std::make_unique<Options>();
    settings_->onViewSpeed = [](int) {};
    settings_->loadOptions();
    list_->openSettings = [this] {
        settings_->createOptions();
        settings_->notifyOpen(true);
    };
    auto options = userOptions();
    int index = options ? options->getInt(L"set.默认服务器索引") : 0;
    if (index < 1) {
        int best = 100, at = 0;
        for (int i = 0; i < count; ++i)
            if (records[i].state < best) {
                best = records[i].state;
                at = i;
            }
        index = 1 + at; // not stored: the player has not chosen yet
    }
    list_->init(welcome_, std::min(count, index) - 1);
    list_->setVisible(false);
    list_->onChoose = [this](int i) { return onServerChosen(i); };
    servers_.assign(records, records + count);
    for (int i = 0; i < count; ++i)
        list_->setItem(i, true, stateWord(records[i].state) + L"  " + gbkToWide(fieldText(records[i].name)));
}

bool StartUI::onServerChosen(int index)
{
    if (index < 0 || index >= static_cast<int>(servers_.size()))
        return true;
    if (auto options = userOptions()) {
        options->setInt(L"set.默认服务器索引", index + 1);
        options->save();
    }
    const GSinfo server = servers_[std::size_t(index)];
    if (server.state == kServerMaintenance) {
        showText(text(L"set.服务器维护中请耐心等待").c_str(), 3000, nullptr);
        return true;
    }
    if (server.state == kServerFull) {
        showText(text(L"set.服务器爆满请选择其他服务器").c_str(), 3000, nullptr);
        return true;
    }
    if (list_)
        list_->setVisible(false);
    drawFrame();
    // The line's new text before it shows, not the list request's old one.
    setLabel(text(L"set.正在连接游戏服务器"));
    if (label_) {
        label_->setFontSize(18);
        fitLabel();
    }
    drawFrame();
    drawFrame();
    for (int i = 0; i < 3; ++i) {
        drawFrame();
        if (sleep_)
            sleep_(15);
    }
    showText(nullptr, 0, nullptr); // an earlier refusal no longer applies
    if (onEnterGame) {
        enterHost_ = fieldText(server.host);
        enterName_ = gbkToWide(fieldText(server.name));
        onEnterGame(&enterHost_[0], server.port);
        entering_ = true;
        watchGameServer();
    }
    return true;
}

void StartUI::showText(const wchar_t* content, int ms, const unsigned* argb)
{
    if (!message_)
        return;
    if (argb)
        message_->setOverrideColor(int(*argb >> 24 & 255), int(*argb >> 16 & 255), int(*argb >> 8 & 255),
                                   int(*argb & 255));
    if (!content) {
        message_->setVisible(false);
        return;
    }
    message_->setText(content);
    message_->setVisible(true);
    if (!timers_)
        return;
    // A newer message keeps its own time: the older one's hide is cancelled.
    if (messageHideCall_ >= 0)
        timers_->cancelDelayCall(messageHideCall_);
    std::weak_ptr<Alive> weak = alive_;
    messageHideCall_ = timers_->addDelayCall(
        [weak] {
            if (auto a = weak.lock()) {
                a->self->messageHideCall_ = -1;
                if (a->self->message_)
                    a->self->message_->setVisible(false);
            }
        },
        ms);
}

// ------------------------------------------------------------------- loading

void StartUI::onLoadProgress(double percent)
{
    if (!bar_) {
        measure();
        bar_ = std::make_unique<LoadingBar>();
        const std::wstring root = utf8ToWide(platform::resourceRoot());
        bar_->create((root + L"media/ProgressBar/background.png").c_str(),
                     (root + L"media/ProgressBar/mask.png").c_str(),
                     (root + L"media/ProgressBar/Guandao.png").c_str(), static_cast<int>(886 * scaleX_),
                     static_cast<int>(24 * scaleY_));
        bar_->layout(width_, height_);
    }
    if (!tip_) {
        makeTip();
        if (tip_)
            tip_->setVisible(true);
    }
    if (!bar_->isVisible()) {
        hideLabel();
        bar_->setVisible(true);
        bar_->max = 100;
        if (loadingText_)
            loadingText_->setVisible(true);
        if (tip_)
            tip_->setVisible(true);
    }
    bar_->setValue(static_cast<int>(std::max(0.0, std::min(100.0, percent)))); // never cast outside 0..100
    // The load moves on: the game server is alive (its silence, if told, is over).
    if (percent != lastProgress_) {
        lastProgress_ = percent;
        if (entering_) {
            if (retry_) {
                hideChoices();
                retryAction_ = nullptr;
                hideLabel();
                if (loadingText_)
                    loadingText_->setVisible(true);
            }
            watchGameServer();
        }
    }
}

std::wstring StartUI::randomTip()
{
    std::vector<std::wstring> tips;
    for (int i = 1; i <= kTipCount; ++i)
        tips.push_back(text((L"set.tips" + std::to_wstring(i)).c_str()));
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    return text(L"set.小贴士") + L" " + tips[std::size_t(std::rand() % kTipCount)];
}

bool StartUI::onUserEvent(int id)
{
    if (!active_)
        return false;
    if (id == 10) {
        setLabel(text(L"set.地图加载中") + L"100%");
        if (bar_)
            bar_->setValue(bar_->max);
        drawFrame();
        if (bar_)
            bar_->setVisible(false);
        for (I_Text* t : {tip_, label_, loadingText_})
            if (t)
                t->setVisible(false);
        if (welcome_)
            welcome_->setVisible(false);
        if (engine_)
            engine_->setCursorVisible(false);
        active_ = false;
        releaseAll();
        if (gameWatchCall_ >= 0 && timers_)
            timers_->cancelDelayCall(gameWatchCall_);
        gameWatchCall_ = -1;
    } else if (id == 5) {
        measure();
        if (label_)
            label_->setRect({width_ / 4, height_ / 4, width_ / 4 + 150, height_ / 4 + 30});
        if (bar_) {
            bar_->layout(width_, height_);
            placeLoadingText();
        }
    }
    return false;
}

// The line is centred on the bar, as wide and as tall as its letters: a taller
// line than the bar stands out of it evenly rather than being cut.
void StartUI::placeLoadingText()
{
    if (!loadingText_ || !bar_)
        return;
    int bx1, by1, bx2, by2;
    bar_->rect(bx1, by1, bx2, by2);
    const int tw = loadingText_->getTextWidth() + 8;
    const int th = std::max(by2 - by1, loadingText_->getTextHeight() + 2);
    const int top = (by1 + by2 - th) / 2;
    loadingText_->setTextAlignment(kAlignCenter, kAlignCenter);
    loadingText_->setRect({(width_ - tw) / 2, top, (width_ - tw) / 2 + tw, top + th});
}

void StartUI::onLinkLost() { setLabel(text(L"set.从服务器断开连接")); }

// -------------------------------------------------------------------- touches

bool StartUI::onTouch(const xEvent::xTouchInput& touch)
{
    if (!active_ && !groundWait_)
        return false;
    if (entering_ && !retry_)
        return false;
    const bool pressed = touch.Event != xEvent::TOUCH_LEFT_UP;
    const bool moving = touch.Event == xEvent::TOUCH_MOVED;
    const float x = static_cast<float>(touch.X), y = static_cast<float>(touch.Y);
    if (memButton_ && memButton_->isVisible()) {
        memButton_->eventTouch(pressed, x, y);
        return true;
    }
    if (retry_ && quit_) {
        // The game's exit dialog opened over the notice takes the touches.
        if (groundWait_ && !active_ && exitDialogOver())
            return false;
        auto hit = [x, y](I_Text* t) {
            const Rect2D r = t->getRect();
            return x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2;
        };
        if (touch.Event == xEvent::TOUCH_LEFT_UP) {
            if (hit(quit_))
                platform::requestExit(0);
            else if (hit(retry_))
                retryFailed();
        }
        return true;
    }
    if (settings_ && settings_->eventTouch(pressed, x, y))
        return true;
    if (settings_ && settings_->isOpen())
        return true; // the open dialog lies over the list
    if (list_ && list_->isVisible())
        list_->onTouch(pressed, moving, x, y);
    return false;
}

// ------------------------------------------------------ waits in the game

void StartUI::showGroundWait(bool waiting)
{
    if (active_)
        return; // the first entry shows its own load and watches the server itself
    if (!waiting) {
        endGroundWait();
        return;
    }
    if (groundWait_)
        return;
    attach();
    groundWait_ = true;
    // As at the first entry: the welcome picture, the loading words on it.
    showWelcome(true);
    makeBar();
    if (bar_)
        bar_->setVisible(false);
    makeLoadingText();
    if (loadingText_) {
        placeLoadingText();
        loadingText_->setVisible(true);
    }
    groundSeen_ = groundArrived();
    groundWindow_ = groundWindow();
    groundAtMs_ = util::steadyMillis();
    if (!silenceTimer_ && timers_) {
        silenceTimer_ = timers_->createTimer();
        silenceTimer_->setInterval(kSilenceCheckMs);
        std::weak_ptr<Alive> weak = alive_;
        silenceTimer_->setCallback(
            [weak] {
                if (auto a = weak.lock())
                    a->self->checkGround();
            },
            "");
    }
    if (silenceTimer_)
        silenceTimer_->start();
}

void StartUI::endGroundWait()
{
    if (!groundWait_)
        return;
    groundWait_ = false;
    if (silenceTimer_)
        silenceTimer_->stop();
    retryAction_ = nullptr;
    hideChoices();
    removeText(label_);
    removeText(loadingText_);
    if (bar_)
        bar_->remove();
    bar_.reset();
    removeImage(welcome_, welcomeTexture_);
}

std::uint64_t StartUI::groundArrived() const
{
    const I_Map* map = Plug::find(svc::Map);
    return map ? map->answersTaken() : 0;
}

MapInfo StartUI::groundWindow() const
{
    MapInfo w;
    if (I_Map* map = Plug::find(svc::Map))
        map->getRequestArea(&w);
    return w;
}

bool StartUI::placeHasNoGround() const
{
    // The server answered for the place's own chunk that there is none, and
    // nothing else is awaited: it did answer, there is just no ground there.
    I_Map* map = Plug::find(svc::Map);
    const EngineBlock* eb = Plug::context() ? Plug::context()->engineBlock : nullptr;
    I_Camera* cam = (eb && eb->engine) ? eb->engine->getCamera() : nullptr;
    if (!map || !cam || map->awaitsAnswers())
        return false;
    const irr::core::vector3df p = cam->getPosition();
    if (!(p.X >= 0.f && p.Z >= 0.f && p.X < 1.6e6f && p.Z < 1.6e6f))
        return false;
    return map->hasNoChunk(int(p.X) / 1600, int(p.Z) / 1600);
}

bool StartUI::exitDialogOver() const
{
    I_UI* ui = Plug::find(svc::UI);
    return ui && ui->isExitDialogOpen();
}

void StartUI::checkGround()
{
    if (!groundWait_)
        return;
    // The ground the player waits for is what counts, not whatever else the
    // server sends meanwhile (its heartbeat, far cube changes, other players).
    const std::uint64_t arrived = groundArrived();
    const MapInfo window = groundWindow();
    const std::int64_t now = util::steadyMillis();
    // A new request window is new ground to wait for (the server put the
    // player somewhere else meanwhile): its wait starts now.
    const bool moved = window.x != groundWindow_.x || window.z != groundWindow_.z ||
                       window.width != groundWindow_.width || window.depth != groundWindow_.depth;
    if (arrived != groundSeen_ || moved) {
        groundSeen_ = arrived;
        groundWindow_ = window;
        groundAtMs_ = now;
        // The ground comes again: the notice, if shown, is over.
        if (label_ && label_->guiElement() && label_->guiElement()->isVisible()) {
            retryAction_ = nullptr;
            hideChoices();
            hideLabel();
            if (loadingText_)
                loadingText_->setVisible(true);
        }
        return;
    }
    if (retry_ || now - groundAtMs_ < kGameSilenceMs)
        return;
    makeLabel(L"");
    showFailure(placeHasNoGround() ? L"set.游戏服务器没有这里的地图" : L"set.游戏服务器没有响应",
                [this] { retryGroundWait(); });
}

void StartUI::retryGroundWait()
{
    // Connected again as at the start: the world logs in on the new link, and
    // the server's placement brings the player in once its ground is there.
    setLabel(text(L"set.正在连接游戏服务器"));
    groundSeen_ = groundArrived();
    groundWindow_ = groundWindow();
    groundAtMs_ = util::steadyMillis();
    if (auto* net = dynamic_cast<NetClient*>(Plug::find(svc::NetClient)))
        net->connectAgain();
}

// ----------------------------------------------------------- screen elements

void StartUI::showWelcome(bool show)
{
    if (show) {
        if (welcome_ || !engine_)
            return;
        measure();
        welcomeTexture_ = engine_->createTexture();
        if (welcomeTexture_ && block_)
            welcomeTexture_->load((std::wstring(block_->uiMediaPath) + L"welcome.jpg").c_str());
        welcome_ = engine_->createGUIImage(nullptr);
        if (welcome_) {
            welcome_->setImage(welcomeTexture_);
            welcome_->setScaleImage(true);
            welcome_->setRect({0, 0, width_, height_});
            welcome_->setVisible(true);
        }
        return;
    }
    releaseList(); // the list hangs on the welcome picture
    removeImage(welcome_, welcomeTexture_);
}

void StartUI::showConnectState(bool connected)
{
    if (!label_)
        return;
    label_->setText(text(connected ? L"set.连接服务器成功" : L"set.地图加载中").c_str());
    label_->setFontSize(18);
    fitLabel();
}

void StartUI::finishStart(bool keep)
{
    if (keep)
        return;
    if (bar_)
        bar_->remove();
    bar_.reset();
    removeText(tip_);
}

int StartUI::getServerNo() { return std::atoi(signInNumber_.c_str()); }

void StartUI::checkMemory(int megabytes)
{
    if (megabytes < 400) {
        showMemLow();
        return;
    }
    if (megabytes >= 1000)
        return;
    if (auto options = userOptions()) {
        options->setInt(L"set.visibility", megabytes <= 512 ? 3 : 5);
        options->save();
    }
}

void StartUI::showMemLow()
{
    if (!engine_)
        return;
    measure();
    const std::wstring picture = utf8ToWide(platform::resourceRoot()) + L"media/ui/内存不足警告.png";
    const int hw = static_cast<int>(400 * scaleX_), hh = static_cast<int>(200 * scaleX_);
    memButton_ = std::make_unique<UIButton>();
    memButton_->loadFile(picture, picture, nullptr);
    memButton_->setRect({width_ / 2 - hw, height_ / 2 - hh, width_ / 2 + hw, height_ / 2 + hh});
    memButton_->setScaleImage(true);
    memButton_->setVisible(true);
    memButton_->click = [](bool) { platform::requestExit(0); };
    memText_ = makeText(text(L"set.内存不足请释放内存"), 24);
    if (memText_) {
        memText_->setOverrideColor(255, 255, 255, 255);
        memText_->setRect(
            {width_ / 2 - static_cast<int>(150 * scaleX_), height_ / 2 - static_cast<int>(50 * scaleX_),
             width_ / 2 + static_cast<int>(450 * scaleX_), height_ / 2 + static_cast<int>(200 * scaleX_)});
        memText_->setVisible(true);
    }
}

void StartUI::releaseList()
{
    if (settings_)
        settings_->close();
    settings_.reset();
    if (list_)
        list_->release();
    list_.reset();
}

void StartUI::releaseAll()
{
    releaseList();
    if (bar_)
        bar_->remove();
    bar_.reset();
    for (I_Text** t : {&label_, &tip_, &loadingText_, &message_, &memText_, &retry_, &quit_})
        removeText(*t);
    if (memButton_)
        memButton_->remove();
    memButton_.reset();
    removeImage(welcome_, welcomeTexture_);
    removeImage(splash_, splashTexture_);
    messageHideCall_ = -1; // its call finds nothing to hide
}
