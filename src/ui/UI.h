// The in-game screen: owns the HUD panels, starts them when the game starts,
// routes the engine's touches, keys and user events to them in a fixed order,
// keeps the body state the HUD shows (hunger, thirst, oxygen, HP) with its
// timers, and shows the tip line, the dig frames and the aim.
#pragma once

#include "engine/xEvent.h"
#include "contracts/I_HudPanel.h"
#include "contracts/I_UI.h"
#include "ui/hud/ActorHurt.h"
#include "ui/hud/Avatar.h"
#include "ui/chat/ShowChat.h"
#include "ui/hud/LocPlayerExp.h"
#include "ui/hud/ShortcutBar.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Billboard;
class ControlMethod;
class GameDisconnectUI;
class I_GUIImage;
class I_Store;
class OnScreenControls;
class I_Text;
class Options;
class PlayerSex;
class SettingPanel;
class I_Timer;
struct message_talk;
class ChatUI;
class I_ChatForm;
class UIButton;
class I_Task;
class CNewbieGuide;
class GuideCard;
class I_Family;
class I_Friend;
class I_Team;
class I_PersonalHome;
class I_rankingList;
class I_Promotions;
class I_CActivity;
class I_OnlineRewards;
class I_QianDaoReward;

class UI : public I_UI {
public:
    // The panels the screen owns besides the hotbar, in no particular order.
    enum class Panel {
        ExitDialog,
        Options,
        Chat,
        PersonalHome,
        Team,
        Avatar,
        Task,
        SettingPanel,
        OnlineRewards,
        SignIn,
        Family,
        Promotions,
        Ranking,
        DeathScreen,
        Store,
        PlayerSex,
        ControlMethod,
        DirectionPad,
        Friend,
        Activity,
        MoveStick,
        Count
    };

    UI();
    ~UI() override;

    // Installs (or, with null, removes) the panel of a slot.
    void setPanel(Panel slot, std::shared_ptr<I_HudPanel> panel);
    I_HudPanel* panel(Panel slot) const { return panels_[static_cast<int>(slot)].get(); }
    ShortcutBar& hotbar() { return hotbar_; }
    // The status panel and the death screen while installed in their slots.
    Avatar* avatar() const { return dynamic_cast<Avatar*>(panel(Panel::Avatar)); }
    ActorHurt* deathScreen() const { return dynamic_cast<ActorHurt*>(panel(Panel::DeathScreen)); }
    LocPlayerExp& levels() { return levels_; }

    // I_UI
    void start() override;
    void showBillboard(std::wstring text, std::function<void()> done) override;
    void showTip(const wchar_t* text, int ms, const std::uint32_t* argb) override;
    bool isDead() override;
    void setHudVisible(bool visible) override;
    void onTaskEvent(int kind, int id, int count, const wchar_t* name) override;
    void changeHunger(int delta) override;
    void showDigProgress(int x, int y, int stage, bool shown) override;
    void permissionDialog(int kind) override;
    void onMapInit(const MapInitInfor* info) override;
    void changeOxygen(int delta) override;
    void changeThirst(int delta) override;
    void showFlyTime(int minutes, int seconds) override;
    void setFlyState(bool flyAllowed, bool flying) override;
    int getShortcutIndex() override;
    void setHunger(int value) override;
    void setDeathText(const wchar_t* text) override;
    void onRevive() override;
    void showHurt() override;
    bool cancelEatBar() override;
    void showAim(bool shown, Rect2D rect, int centreX, int centreY, int fingerX, int fingerY) override;
    void setShortcutItem(int itemId, int kind, const wchar_t* name, const wchar_t* icon, bool fill) override;
    void setShortcutCount(int cell, int count) override;
    void setShortcutSlot(int cell, int itemId, int kind, int durability, const wchar_t* name, const wchar_t* icon,
                         bool fill) override;
    void showReconnectNotice() override;
    void showDisconnectNotice(bool shown) override;
    void hideReconnectNotice() override;
    int getHp() override { return hp_; }
    int getHunger() override { return hunger_; }
    void showOxygenBar() override;
    void setPanelsVisible(bool show) override;
    bool isTouchOnUI() override { return touchOnUI_; }
    void showEatBar(int ms) override;
    void hideEatBar() override;
    std::vector<Rect2D> hudControlAreas() override;
    Rect2D sideBarArea() override;
    void setControlMethod(bool stick) override;
    bool getControlMethod() override;
    void removeNearbyPlayer(int id, bool all) override;
    void addNearbyPlayer(int id, const wchar_t* name, int level) override;
    void setNickName(const wchar_t* name) override;
    void taskSetCurrent(int taskId) override;

    // What the server's property syncs reach in the status panel and the
    // death screen; nothing while the panel is not installed.
    void avatarSetName(const wchar_t* name) override;
    void avatarSetLevel(int level) override;
    void avatarSetHp(int hp, int max) override;
    void avatarSetThirst(int thirst, int max) override;
    // Every synchronised property: the attribute popup shows the ones it has.
    void avatarSetAttribute(const wchar_t* key, const wchar_t* value) override;
    // HP reached 0: the death screen starts.
    void beginDeath() override;

    // The options dialog, the registration screen and the control-method
    // choice, installed by start. The property syncs reach the first two
    // through the two operations below.
    Options* options() const { return options_.get(); }
    PlayerSex* playerSex() const { return playerSex_.get(); }
    void openControlMethod() override;
    void optionsSetName(const wchar_t* name) override;
    void setOwnPlayerIdInPanels(int id, const wchar_t* text) override;

    // ---- The family screen and the HUD's back bar (UISocial.cpp).
    I_Family* family() const { return family_.get(); }
    // The ranking boards, made and started with the family screen.
    I_rankingList* ranking() const { return ranking_.get(); }
    void rankingSetOwnFamilyId(int familyId) override;
    // Runs the back bar (41 steps of 100 ms); `done` runs when it completes.
    // A key pressed meanwhile, a hit or a move stops it.
    void runBackBar(std::function<void()> done);
    void familySetLevel(int level) override;
    void setFamilyRefreshTime(int minutes, int seconds) override;
    // ---- The contacts and team screens (UIContacts.cpp).
    I_Friend* contacts() const { return friend_.get(); }
    I_Team* team() const { return team_.get(); }
    // ---- The personal home (UIHome.cpp).
    I_PersonalHome* personalHome() const { return home_.get(); }
    void personalHomeUpdateProperty(const wchar_t* key, const wchar_t* value) override;
    // The store (UIStore.cpp): made by start, started with the game camera.
    I_Store* store() const { return store_.get(); }
    void storeShowItem(int itemId) override;
    void storeSetExchangeEnabled(bool enabled) override;
    void storePay(bool ok, const char* platformId, const char* roleId, const char* order) override;

    // Input routing.
    bool eventTouch(const xEvent::xTouchInput& t);
    bool dispatchPanelTouch(bool down, const xEvent::xTouchInput& t);
    // While the scheme choice is open: the reconnecting notice and the exit
    // dialog lie over it and take every touch while they show.
    bool touchOverChoice(const xEvent::xTouchInput& t);
    bool isAnyPanelOpen();
    // A window holds the keys: a window of this screen (not the exit dialog)
    // or the inventory.
    bool isWindowOpen() override;
    bool isExitDialogOpen() override
    {
        I_HudPanel* exit = panel(Panel::ExitDialog);
        return exit && exit->isOpen();
    }
    bool eventKey(const xEvent::xKeyInput& k);
    bool eventUser(int id, int value);
    void toggleHud(bool show);

    // The server's reports that concern the whole screen.
    void onPlayerAttr(const wchar_t* key, const wchar_t* value);
    void onChatMessage(const message_talk* m);
    void setHp(int hp, int max);

    // ---- Chat, hits, result codes and the like button (UIChat.cpp).
    void onPlayerHurt(int id);
    void onMsgBack(int code);
    void showHomePraise(int id) override;
    void showFamilyPraise(int id) override;
    // The side bar's chat button.
    void toggleChat();
    // Hides an open chat window with the HUD, or shows one the HUD hid.
    void showChatWithHud(bool shown);
    I_ChatForm* chatForm() const { return chatForm_.get(); }
    ChatUI* chatWindow() const { return chatUI_.get(); }
    ShowChat& ticker() { return ticker_; }
    UIButton* likeButton() const { return likeButton_.get(); }
    const std::vector<int>& likedHomes() const { return likedHomes_; }
    const std::vector<int>& likedFamilies() const { return likedFamilies_; }
    int ownFamilyId() const { return ownFamilyId_; }
    int ownPlayerId() const { return ownPlayerId_; }
    I_Text* idOnlineText() const { return idOnlineText_; }

private:
    void startFamily();
    void familySetPlayerId(int id);
    std::shared_ptr<I_Family> family_;
    void startContacts();
    void contactsAddNearby(int id, const wchar_t* name, int level);
    void contactsRemoveNearby(int id, bool all);
    void teamSetPlayerId(int id);
    void teamLabelShown(bool shown);
    std::shared_ptr<I_Friend> friend_;
    std::shared_ptr<I_Team> team_;
    void startPersonalHome();
    std::shared_ptr<I_PersonalHome> home_;
    void startRanking();
    std::shared_ptr<I_rankingList> ranking_;
    void initChatForm();
    void chatSend(const wchar_t* text);
    void regServerReports();
    void createPraiseButton();
    void showPraise(int target, int kind);
    // The return bar fills where the like button lies: the button makes way
    // while it runs and comes back when the way is called off.
    void holdPraiseForBackBar();
    void endPraiseHold(bool showAgain);
    void onLikeReply(const void* data, int length);
    std::shared_ptr<I_ChatForm> chatForm_;
    std::shared_ptr<ChatUI> chatUI_;
    ShowChat ticker_;
    std::unique_ptr<UIButton> likeButton_;
    int likeTarget_ = 0;
    int likeKind_ = 0; // 0 a home, 1 a family
    bool praiseHeld_ = false; // hidden for a running return bar
    bool praiseUnderWindow_ = false; // hidden while a window is open
    std::vector<int> likedHomes_, likedFamilies_;
    int ownFamilyId_ = 0;
    I_Text* idOnlineText_ = nullptr;
    // The sender the last chat line went out with, for when the hook is missing.
    int lastSenderId_ = 0;
    std::wstring lastSenderName_;

public:
    // State, for the drawing checks and tests.
    bool started() const { return started_; }
    int thirst() const { return thirst_; }
    int oxygen() const { return oxygen_; }
    bool starving() const { return starving_; }
    bool fpsShown() const { return fpsShown_; }
    I_Text* tipText() const { return tipText_; }
    OnScreenControls* onScreenControls() const { return controls_.get(); }
    I_GUIImage* digFrame(int i) const { return (i >= 0 && i < 11) ? digFrames_[i] : nullptr; }
    I_GUIImage* aimIcon() const { return aimIcon_; }
    I_GUIImage* aimLine() const { return aimLine_; }
    const std::vector<std::pair<int, std::wstring>>& nearbyPlayers() const { return nearby_; }
    I_Timer* hungerTimer() const { return hungerTimer_.get(); }
    I_Timer* starvingTimer() const { return starvingTimer_.get(); }
    I_Timer* regenTimer() const { return regenTimer_.get(); }
    I_Timer* thirstTimer() const { return thirstTimer_.get(); }

    // The main quests and the newbie guide they start (UITask.cpp).
    I_Task* task() const { return task_.get(); }
    CNewbieGuide* guide() const { return guide_.get(); }
    GuideCard* guideCard() const { return guideCard_.get(); }

    // The shown hook of the panels: a modal window takes the mouse from the camera.
    static void onPanelShown(bool shown);

    // The side bar when the installed one is ours; the notice board (made by
    // the first announcement) and the reconnecting notice.
    SettingPanel* sideBar() const;
    Billboard* billboard() const { return billboard_.get(); }
    GameDisconnectUI* reconnectNotice() const { return reconnectNotice_.get(); }

private:
    void onCameraStart();
    void onEscape();
    // The open window that holds the keys (the topmost), or Panel::Count.
    Panel keyHolder();
    // Closes the exit dialog as Esc and its continue button both do.
    void closeExitDialog();
    // The side bar and camera as the exit dialog's closing leaves them.
    void afterExitDialog();
    // Gives the HUD and the camera back once no window is left open: a
    // window may ask for them before its own open flag is down.
    void settleWindows();
    // The scheme choice's HUD hook: the whole HUD, the status panel too.
    void choiceHidesHud(bool hidden);
    // Windows over which the HUD stays hidden (every modal one but the exit dialog).
    bool hidesHud();
    void startSettingsPanels();
    void startTaskPanel();
    void startGuide();
    void showGuideStep();
    // The guide's step is kept for each account in the data folder: a new
    // start goes on from it, and each step the guide reaches is kept.
    void keepGuideProgress();
    void placeGuideCard();
    void onHungerTimer();
    void onThirstTimer();
    void createTipText();
    // The tip where it covers nothing the player reads (over the world or over a window).
    void placeTip(bool anew = false);
    void netClientStart();
    int mapType();
    // The level table's maximum, or `fallback` for a level the table lacks:
    // a missing row must not make every bar and limit zero.
    int maxOr(int tableMax, int fallback) const { return tableMax > 0 ? tableMax : fallback; }
    std::shared_ptr<I_Timer> makeTimer(int ms, std::function<void()> fn, const char* name);

    std::array<std::shared_ptr<I_HudPanel>, static_cast<int>(Panel::Count)> panels_;
    ShortcutBar hotbar_;
    // The stick, the pad, the scheme choice and the gestures: the touches the
    // panels leave become walking, turning, aiming, digging and placing.
    std::unique_ptr<OnScreenControls> controls_;
    LocPlayerExp levels_;
    std::shared_ptr<I_Timer> hungerTimer_, starvingTimer_, thirstTimer_, regenTimer_;
    I_Text* tipText_ = nullptr;
    I_Text* fpsText_ = nullptr;
    std::array<I_GUIImage*, 11> digFrames_{};
    I_GUIImage* aimIcon_ = nullptr;
    I_GUIImage* aimLine_ = nullptr;
    bool fpsShown_ = false;
    bool starving_ = false;
    bool started_ = false;
    bool begun_ = false; // start ran
    int hunger_ = 0;
    int oxygen_ = 0;
    int thirst_ = 0;
    int viewSpeed_ = 0;
    bool touchOnUI_ = false;
    bool inInstance_ = false;
    char instanceName_[34] = {0};
    int hp_ = 0;
    std::int64_t tipDeadline_ = 0;
    // The tip's words as given, and whether they were placed over a window.
    std::wstring tipLine_;
    bool tipOverWindow_ = false;
    bool placingTip_ = false; // a tip asked for while one is placed only takes its words
    float scaleX_ = 1.0f, scaleY_ = 1.0f;
    bool hudShown_ = true;
    bool hudOnScreen_ = true; // the HUD's controls are shown (no window hid them)
    bool guideCardTouch_ = false; // the finger down went down on the guide's card
    bool escForBag_ = false;          // the Esc held down began over the open inventory
    bool escForBackBar_ = false;      // the Esc held down stopped the way back
    bool sideShownBeforeExit_ = true; // the side bar as the exit dialog found it
    bool hudDeferred_ = false;        // the HUD was asked back while a window was still open
    bool statusHidden_ = false;       // the scheme choice hid the status panel with the HUD
    bool statusUnderWindow_ = false;  // an open window hid the status panel
    // The status panel and the like heart make way for an open window and
    // come back when the last one closes.
    bool windowOverHud();
    void coverForWindows();
    bool cameraDeferred_ = false;     // the camera was asked back while a window was still open
    bool stickMode_ = true;
    int ownPlayerId_ = 0;
    int oxygenStep_ = 240;
    int tickCounter_ = 0;
    std::vector<std::pair<int, std::wstring>> nearby_;
    std::unique_ptr<Billboard> billboard_;
    std::unique_ptr<GameDisconnectUI> reconnectNotice_;
    std::shared_ptr<Options> options_;
    std::shared_ptr<PlayerSex> playerSex_;
    std::shared_ptr<ControlMethod> controlMethod_;
    std::shared_ptr<I_Task> task_;
    std::shared_ptr<CNewbieGuide> guide_;
    std::unique_ptr<GuideCard> guideCard_;
    void createStore();
    void startStore();
    std::shared_ptr<I_Store> store_;
    // The events panel, the activities window, the online rewards and the
    // daily sign-in (UIEvents.cpp).
    void startEventPanels();
    void eventPanelsCameraStart();
    std::shared_ptr<I_Promotions> promotions_;
    std::shared_ptr<I_CActivity> activity_;
    std::shared_ptr<I_OnlineRewards> onlineRewards_;
    std::shared_ptr<I_QianDaoReward> signIn_;

public:
    I_Promotions* promotions() const { return promotions_.get(); }
    I_CActivity* activity() const { return activity_.get(); }
    I_OnlineRewards* onlineRewards() const { return onlineRewards_.get(); }
    I_QianDaoReward* signIn() const { return signIn_.get(); }
    // The activities window (the store's activity button).
    void openActivities();

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
