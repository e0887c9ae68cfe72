// The start screen "StartUI": splash, welcome picture and status line, the
// central-server sign-in through the SDK, the server list (after the
// announcement), the hand-over of the chosen server to the client driver,
// and the loading bar with a tip until the map's first load is done.
#pragma once

#include "world/MapInfo.h"

#include "net/CenSvrRecords.h"
#include "net/I_StartUI.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class I_CenSvrClient;
class I_gEngine;
class I_GameSDK;
class I_GUIImage;
class I_MultiLanguage;
class I_Text;
class I_Texture;
class I_TimerFactory;
class I_Timer;
class ListUi;
class LoadingBar;
class Options;
class UIButton;
struct EngineBlock;
struct _login3sdkCallBack;
namespace xEvent {
struct xTouchInput;
struct xKeyInput;
}

class StartUI : public I_StartUI {
public:
    static constexpr int kSplashMs = 2000;
    // How long a fatal message stays before the program ends.
    static constexpr int kFatalMessageMs = 5000;
    // How long the load may stand still after a server was chosen.
    static constexpr int kGameSilenceMs = 30000;
    // How often a wait in the game looks whether its ground came.
    static constexpr int kSilenceCheckMs = 500;
    // How long a try again (重试) shows its "connecting" line at the least.
    static constexpr int kRetryShownMs = 1200;

    StartUI();
    ~StartUI() override;
    StartUI(const StartUI&) = delete;
    StartUI& operator=(const StartUI&) = delete;

    void start() override;
    void showWelcome(bool show) override;
    void showConnectState(bool connected) override;
    bool pumpOnce() override;
    void finishStart(bool keep) override;
    int getServerNo() override;
    std::wstring chosenServer() const override { return enterName_; }
    void showGroundWait(bool waiting) override;

    void showText(const wchar_t* text, int ms, const unsigned* argb);
    void showMemLow();
    void CreateListUI(int count, GSinfo* records);
    bool onServerChosen(int index);
    void onLoadProgress(double percent);
    void onLinkLost();
    std::wstring randomTip();
    void checkMemory(int megabytes);

    // Seams for tests: the short sleeps between frames and the memory query.
    void setSleep(std::function<void(int ms)> sleep) { sleep_ = std::move(sleep); }
    void setMemoryQuery(std::function<int()> query) { memoryMB_ = std::move(query); }

    // What the screen shows, for tests.
    bool active() const { return active_; }
    // A move in the game waits for its ground.
    bool groundWait() const { return groundWait_; }
    bool entering() const { return entering_; }
    std::wstring labelText() const;
    bool labelVisible() const;
    std::wstring messageText() const;
    bool messageVisible() const;
    ListUi* listWindow() const { return list_.get(); }
    Options* settingsDialog() const { return settings_.get(); }
    LoadingBar* loadingBar() const { return bar_.get(); }
    I_Text* loadingText() const { return loadingText_; }
    bool hasWelcome() const { return welcome_ != nullptr; }
    bool hasSplash() const { return splash_ != nullptr; }
    bool hasMemoryWarning() const { return memButton_ != nullptr; }
    bool tipVisible() const;
    bool loadingTextVisible() const;
    std::wstring tipText() const;
    I_Text* tipLine() const { return tip_; }
    const std::vector<GSinfo>& servers() const { return servers_; }
    // The way out of a central server that cannot be reached: try again, or quit.
    I_Text* retryButton() const { return retry_; }
    I_Text* quitButton() const { return quit_; }
    I_Text* statusLine() const { return label_; }

private:
    void startLaunchLater();
    // The event handlers and the services, once (by start, or by a wait in
    // the game on a screen that never ran the start flow).
    void attach();
    void makeLabel(const std::wstring& content);
    void makeLoadingText();
    void makeBar();
    void endGroundWait();
    // Answers the map has taken for the cells it waits for, so far.
    std::uint64_t groundArrived() const;
    MapInfo groundWindow() const;
    // The place's own chunk was answered "no chunk" and nothing else is awaited.
    bool placeHasNoGround() const;
    // The game's exit dialog is open (over a wait in the game).
    bool exitDialogOver() const;
    // A wait in the game: told after kGameSilenceMs in which none of the
    // awaited ground came, whatever else the server sent.
    void checkGround();
    void retryGroundWait();
    void warmUpConfig();
    void startCentral();
    void setLabel(const std::wstring& text, bool visible = true);
    void hideLabel();
    void fitLabel();
    std::wstring text(const wchar_t* key) const;
    std::wstring stateWord(int state) const;
    I_Text* makeText(const std::wstring& text, int fontSize);
    void makeTip();
    void measure();
    void placeLoadingText();
    void drawFrame();
    void fatal(const wchar_t* key);
    // The central server failed: its message with the retry and quit choices.
    void centralFailed(const wchar_t* key);
    // A message with the retry and quit choices; retry runs `again`. While the
    // announcement is open it waits for the announcement to close.
    void showFailure(const wchar_t* key, std::function<void()> again);
    void retryCentral();
    // The failure's retry (its button or Return).
    void retryFailed();
    // A new central sign-in: a new link, then the SDK's sign-in once it connects.
    void restartCentral();
    void hideChoices();
    // The player signed out in the SDK's user centre to switch account: on
    // the start screen a new central sign-in; once a server was chosen, the
    // program starts again.
    void onSignedOut();
    void showListNow();
    // The game server has said nothing for kGameSilenceMs since the choice (or
    // since the load last moved on): the player is told, with a retry.
    void watchGameServer();
    void retryGame();
    bool onKey(const xEvent::xKeyInput& key);
    void releaseAll();
    void releaseList();
    bool onUserEvent(int id);
    bool onTouch(const xEvent::xTouchInput& touch);

    // Central-client callbacks.
    void onCentralConnect(bool connected);
    void onCentralLost();
    void onLoginBack(_login3sdkCallBack* record);
    void onAccount(int account);
    void onServerList(int count, GSinfo* records);

    struct Alive;
    std::shared_ptr<Alive> alive_;

    I_gEngine* engine_ = nullptr;
    EngineBlock* block_ = nullptr;
    I_TimerFactory* timers_ = nullptr;
    std::shared_ptr<I_TimerFactory> ownTimers_;
    I_CenSvrClient* central_ = nullptr;
    std::function<void(int)> sleep_;
    std::function<int()> memoryMB_;

    float scaleX_ = 1.f;
    float scaleY_ = 1.f;
    int width_ = 0;
    int height_ = 0;
    // The start flow runs (from start until the first load is done).
    bool active_ = false;
    bool attached_ = false;
    bool entering_ = false;
    bool centralStarted_ = false;
    bool listReceived_ = false;
    bool centralFailed_ = false;
    // The SDK's sign-in is already open (a switch of account): the next
    // central connection does not open another.
    bool signInOpen_ = false;
    bool noticeOpen_ = false;  // the announcement is on the screen
    bool noticeShown_ = false; // it was shown once: a later list shows at once
    std::function<void()> failureAfterNotice_;
    std::function<void()> retryAction_;
    std::int64_t triedAt_ = 0; // when the player last chose to try again (steady ms), 0 never
    int messageHideCall_ = -1;
    int gameWatchCall_ = -1;
    bool groundWait_ = false;
    std::shared_ptr<I_Timer> silenceTimer_;
    std::uint64_t groundSeen_ = 0; // groundArrived() when the ground last came
    MapInfo groundWindow_;         // the map's request window when the wait last began anew
    std::int64_t groundAtMs_ = 0;
    double lastProgress_ = -1;

    std::unique_ptr<ListUi> list_;
    std::unique_ptr<Options> settings_; // the list's settings dialog
    std::vector<GSinfo> servers_;
    std::string signInNumber_;
    std::string enterHost_;
    std::wstring enterName_; // the chosen server's name

    I_GUIImage* splash_ = nullptr;
    I_Texture* splashTexture_ = nullptr;
    I_GUIImage* welcome_ = nullptr;
    I_Texture* welcomeTexture_ = nullptr;
    I_Text* label_ = nullptr;
    I_Text* loadingText_ = nullptr;
    I_Text* tip_ = nullptr;
    I_Text* message_ = nullptr;
    std::unique_ptr<UIButton> memButton_;
    I_Text* memText_ = nullptr;
    I_Text* retry_ = nullptr;
    I_Text* quit_ = nullptr;
    std::chrono::steady_clock::time_point lastFrame_{};
    std::unique_ptr<LoadingBar> bar_;
};
