// The family screen (I_Family): the list of families and the founding dialog
// for a player without one, the information page with the member list, and
// the members tab with its management actions. Every page is rebuilt from the
// stored replies whenever it is shown; closePanel removes everything shown.
// Pages: FamilyList.cpp (list and founding), FamilyInfoPage.cpp (information
// and member list), FamilyMembers.cpp (members tab); this file's .cpp holds
// the replies, the touch routing, the drag scrolling and the widget helpers.
#pragma once

#include "social/FamilyRecords.h"
#include "social/FamilyTables.h"
#include "social/rankingList.h"
#include "contracts/I_Family.h"

#include "engine/gui/Rect2D.h"
#include "widgets/TextField.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

class I_gEngine;
class I_GUIBase;
class I_GUIImage;
class I_NetClient;
class I_PropsPurchase;
class I_StoreGoodsItem;
class I_Text;
class I_Timer;
class LightButton;
class SelectButtonWithTxt;
class UIButton;

class Family : public I_Family {
public:
    Family();
    ~Family() override;

    // I_HudPanel
    bool eventTouch(bool down, float x, float y) override;
    bool isOpen() override { return isOpen_; }
    void close() override { closePanel(); }

    // I_Family
    void start() override;
    void setPlayerId(int id) override { playerId_ = id; }
    void setPlayerLevel(int level) override { playerLevel_ = level; }
    int familyId() const override { return familyId_; }
    void setRefreshTime(int minutes, int seconds) override;
    I_rankingList* ranking() override { return &boards_; }

    // Closes whatever page is shown.
    void closePanel();
    // Tab 0 information, 1 members, 2 activities, with the close switch and
    // the tab buttons on the page and tab `tab` lit.
    void showPage(int tab);
    void onPlayerFamily(bool hasFamily);

    // ---- the family list and the founding dialog (FamilyList.cpp)
    void DisplayInterface_n();
    void createListBackground();
    void DisplayClanlist(I_GUIImage* parent, int from, int to);
    void DisplayBuild();
    // The chosen family's notice beside the list, broken into lines that fit.
    void showNotice(const std::wstring& notice);
    void sendCreateFamily();

    // ---- the information page (FamilyInfoPage.cpp)
    void creataeInfoPage();
    void createChangeButton(I_GUIImage* page);
    void createLightButton(I_GUIImage* page);
    void DisplayMemberlist(I_GUIImage* page);
    void onTextDone(const wchar_t* text);

    // ---- the members tab (FamilyMembers.cpp)
    enum MemberOperate { Transfer = 0, Kick = 1 };
    void createMemButton();
    void createMemLightButton();
    void createManagerListPage();
    void createApplyListPage();
    void ShuaxinManagerList();
    void ShuaxinApplyList();
    void MemberOperatePage(int op);
    void promptBox(const std::wstring& text, std::function<void()> onConfirm);
    void kickSelectedMember();
    void answerApplicant(bool agree);

    // ---- the contribution ranking and the event list (FamilyRanking.cpp)
    void createBillboardPage();
    // Rebuilds the ranking page with the sort mark over the header at `header` (design units).
    void showBillboardPage(const Rect2D& header);
    // 0 this week, 1 current, 2 all time: larger first, then the smaller player id.
    void sortMerits(int key);
    void createClanEvent();

    // ---- territory expansion and donation (FamilyDonation.cpp)
    void askExpansion();
    void DisplayExpand();
    void openDonation();
    void loadDonateTable();
    void createDouatePage();

    // ---- activities, tasks and the family store (FamilyActivities.cpp, FamilyTasks.cpp, FamilyStore.cpp)
    void loadActivityTable();
    void createImageActivity();
    void updateCardScrollBounds();
    void moveActivityCard(std::size_t card, int dx);
    void createTaskPage();
    void createRefreshPage();
    void loadStoreTable();
    void createStorePage();
    void buySelectedGoods();

    // ---- state, for the owner and the checks
    const family::FamilyInfo& myFamily() const { return myFamily_; }
    const std::vector<family::FamilyListEntry>& families() const { return families_; }
    const std::vector<family::FamilyMember>& members() const { return members_; }
    const std::vector<family::FamilyMember>& applicants() const { return applicants_; }
    const std::vector<family::FamilyMerit>& merits() const { return merits_; }
    const std::list<std::string>& events() const { return events_; }
    const std::vector<family::ExpandItem>& expandItems() const { return expandItems_; }
    const std::vector<family::FamilyGoods>& storeGoods() const { return storeGoods_; }
    int familyLevel() const { return familyLevel_; }
    int familyMerit() const { return familyMerit_; }
    int merit() const { return merit_; }
    int coins() const { return coins_; }
    int myPost() const { return myPost_; }
    int selectedId() const { return selectedId_; }
    int visitedFamilyId() const { return visitedFamilyId_; }
    int taskState() const { return taskState_; }
    int taskId() const { return taskId_; }
    int refreshSecondsLeft() const { return refreshSecondsLeft_; }
    bool freeRefreshReady() const { return freeRefreshReady_; }
    I_GUIImage* listPage() const { return listPage_; }
    I_GUIImage* infoPage() const { return infoPage_; }
    I_GUIImage* memberPage() const { return memberPage_; }
    I_GUIImage* buildDialog() const { return buildDialog_; }
    I_GUIImage* operatePage() const { return operatePage_; }
    I_GUIImage* promptPage() const { return promptPage_; }
    I_GUIImage* rowsArea() const;
    I_GUIImage* rankPage() const { return rankPage_; }
    I_Text* sortArrow() const { return sortArrow_; }
    I_GUIImage* expandDialog() const { return expandDialog_; }
    I_GUIImage* donatePage() const { return donatePage_; }
    I_GUIImage* activityPage() const { return activityPage_; }
    I_GUIImage* taskPage() const { return taskPage_; }
    I_GUIImage* refreshPopup() const { return refreshPopup_; }
    I_GUIImage* storePage() const { return storePage_; }
    I_Text* meritText() const { return meritText_; }
    I_Text* refreshText() const { return refreshText_; }
    I_PropsPurchase* purchase() const { return purchase_.get(); }
    const std::vector<family::DonateRow>& donations() const { return donations_; }
    const std::vector<family::ActivityRow>& activities() const { return activities_; }
    const std::vector<family::StoreRow>& storeEntries() const { return storeEntries_; }
    const std::vector<std::unique_ptr<UIButton>>& donationButtons() const { return donationButtons_; }
    const std::vector<std::unique_ptr<UIButton>>& activityButtons() const { return activityButtons_; }
    const std::vector<std::unique_ptr<UIButton>>& buyButtons() const { return buyButtons_; }
    std::size_t goodsCellCount() const { return goodsCells_.size(); }
    int tasksDone() const { return tasksDone_; }
    int tasksPerDay() const { return tasksPerDay_; }
    bool refreshTimeAsked() const { return refreshTimeAsked_; }
    int cardLeft() const { return cardLeft_; }
    int cardRight() const { return cardRight_; }
    I_Text* noticeText() const { return noticeText_; }
    I_Text* onlineText() const { return onlineText_; }
    TextField& nameField() { return nameField_; }
    TextField& noticeField() { return noticeField_; }
    // One row or per-row button of the list shown.
    struct Row {
        std::unique_ptr<SelectButtonWithTxt> button;
        int id = 0;
        std::string text; // GBK (a family's notice on the family list)
        bool isRow = true; // false: an action button of a row
    };
    const std::vector<Row>& rows() const { return rows_; }
    const std::vector<std::unique_ptr<UIButton>>& pageButtons() const { return pageButtons_; }
    const std::vector<std::unique_ptr<LightButton>>& tabButtons() const { return tabButtons_; }
    const std::vector<std::unique_ptr<LightButton>>& memberTabs() const { return memberTabs_; }
    const std::vector<I_Text*>& texts() const { return texts_; }
    // Texts shown on the screen and inside the rows, in their order, for the checks.
    std::vector<std::wstring> rowTexts(std::size_t row) const;

private:
    // Replies.
    void registerReplies();
    void onFamilyReply(const void* data, int len);
    void onOtherAttributes(const void* data, int len);
    void onStateMessage(const void* data, int len);
    void onTaskState(const void* data, int len);
    void onTaskData(const void* data, int len);
    void onRefreshTime(const void* data, int len);
    void onAllFamilies(const void* data, int len);
    void onMembers(const void* data, int len);
    void onApplicants(const void* data, int len);
    void onExpandItems(const void* data, int len);
    void onCoins(const void* data, int len);
    void onFeats(const void* data, int len);
    void onAllEvents(const void* data, int len);
    void onDonations(const void* data, int len);
    void onEvent(const wchar_t* text);
    void onMerits(const void* data, int len);
    void onStoreGoods(const void* data, int len, bool update);
    void refreshTick();
    void tip(const wchar_t* key);
    void tipText(const std::wstring& text);
    // A fixed reply shorter than its fields: logged and ignored.
    bool fits(const wchar_t* name, int len, int need);

    // Requests.
    void sendNamed(const wchar_t* name, const std::string& data = std::string());
    void sendRequest(const wchar_t* name, const family::FamilyRequest& request);
    // Visit and apply name the row chosen on this page; without one a tip.
    bool haveChosenFamily();

    // Pages' common steps.
    void opened();
    void clearRows();
    void moveRows(int dy);
    bool dragRowList(bool down, float x, float y);
    bool dragActivityList(bool down, float x, float y);
    bool shown(I_GUIImage* page) const;
    // Removes the pages of the activities tab and what lives on them.
    void clearSubPages();
    UIButton* addButtonAt(std::vector<std::unique_ptr<UIButton>>& group, I_GUIImage* parent,
                          const std::wstring& normal, const std::wstring& pressed, const Rect2D& screenRect,
                          std::function<void()> action);
    I_Text* addTextAt(const std::wstring& text, const Rect2D& screenRect, I_GUIBase* parent, int colourStyle,
                      int fontSize);
    int language() const;
    void updateRowScrollBounds();
    std::wstring localText(const wchar_t* key) const;
    std::wstring label(const wchar_t* word) const { return localText((L"set." + std::wstring(word)).c_str()); }

    // Widget helpers: design rectangles of the 1280 x 720 screen.
    Rect2D centeredRect(int w, int h) const;
    Rect2D scaledXY(const Rect2D& design) const;
    Rect2D scaledMin(const Rect2D& design) const;
    I_GUIImage* addImage(I_GUIImage* parent, const std::wstring& file, const Rect2D& screenRect);
    // A page's round close button at its design place: round at every
    // screen shape (its right and top edges kept), drawn whole where it
    // hangs over the page's edge.
    UIButton* addCloseButton(I_GUIImage* parent, const Rect2D& design, std::function<void()> action);
    UIButton* addButton(I_GUIImage* parent, const std::wstring& normal, const std::wstring& pressed,
                        const Rect2D& design, std::function<void()> action);
    LightButton* addLightButton(std::vector<std::unique_ptr<LightButton>>& group, I_GUIImage* parent,
                                const std::wstring& normal, const std::wstring& pressed, const Rect2D& design,
                                int id, std::function<void()> action);
    I_Text* addText(const std::wstring& text, const Rect2D& design, I_GUIBase* parent, int colourStyle,
                    int fontSize);
    void addListHeads(int actionX);
    I_Text* addLabel(const wchar_t* word, const Rect2D& design, I_GUIBase* parent, int colourStyle, int fontSize)
    {
        return addText(label(word), design, parent, colourStyle, fontSize);
    }
    Row& addRow(I_GUIImage* area, const std::wstring& normal, const std::wstring& pressed, const Rect2D& design,
                int id, std::string text, bool isRow, std::function<void()> action);
    // A player's row of a member list: the name, "LV" and the level, the
    // post (none: left out) and the state, each in its column (`columns`:
    // x1 and x2 of each, in the row's design pixels, a gap between them).
    // The three short captions are added to `shortOnes`, for one type over
    // the whole list (sameType).
    void addPlayerColumns(Row& row, const family::FamilyMember& m, const wchar_t* postKey, const int (&columns)[8],
                          std::vector<I_Text*>& shortOnes);
    // The smallest type of these texts for all of them: captions side by
    // side, or the heads of a list's columns, do not mix sizes.
    static void sameType(const std::vector<I_Text*>& texts);
    std::wstring familyPath(const std::wstring& file) const;
    std::wstring listBackgroundPath() const;
    // A click only records its action: the action runs once the widget that
    // took the touch is done with it, since most actions rebuild the page
    // (and so delete that widget).
    std::function<void(bool)> deferred(std::function<void()> action);
    bool runPending();

    I_gEngine* engine_ = nullptr;
    I_NetClient* net_ = nullptr;
    bool started_ = false;
    float scaleX_ = 1.0f, scaleY_ = 1.0f, scale_ = 1.0f;

    bool isOpen_ = false;
    family::FamilyInfo myFamily_;
    int familyId_ = 0;
    int visitedFamilyId_ = 0;
    int familyLevel_ = 0, familyMerit_ = 0, merit_ = 0, coins_ = 0;
    int playerLevel_ = 0, playerId_ = 0;
    int myPost_ = family::Visitor;
    std::vector<family::FamilyListEntry> families_;
    std::vector<family::FamilyMember> members_, applicants_;
    std::vector<family::FamilyMerit> merits_;
    std::list<std::string> events_;
    std::vector<family::ExpandItem> expandItems_;
    std::vector<family::FamilyGoods> storeGoods_;
    std::vector<family::DonateRow> donations_;
    std::vector<family::ActivityRow> activities_;
    std::vector<family::StoreRow> storeEntries_;
    int donationReplies_ = 0;   // answers of the current opening
    int donationQuestions_ = 0; // questions of the current opening (0: none pending)
    int selectedId_ = 0;
    std::string selectedText_;
    bool chosenOnPage_ = false;
    std::wstring inputText_;
    int selectedSlot_ = -1;

    // Task state.
    int taskId_ = 0, taskItemId_ = 0, taskItemCount_ = 0, taskState_ = 0;
    std::wstring taskItemName_;
    bool freeRefreshReady_ = false;
    std::shared_ptr<I_Timer> refreshTimer_;
    int refreshSecondsLeft_ = 0;
    int taskReward_ = 0, refreshCost_ = 0, tasksDone_ = 0, tasksPerDay_ = 10;
    bool refreshTimeAsked_ = false;

    // Pages and elements (null while not shown).
    I_GUIImage* listPage_ = nullptr;
    I_GUIImage* listRowsArea_ = nullptr;
    I_GUIImage* infoPage_ = nullptr;
    I_GUIImage* memberRowsArea_ = nullptr;
    I_GUIImage* listBackground_ = nullptr;
    I_GUIImage* buildDialog_ = nullptr;
    I_GUIImage* operatePage_ = nullptr;
    std::size_t operateFirstButton_ = 0; // the popup's buttons are the page buttons from here
    I_GUIImage* promptPage_ = nullptr;
    I_GUIImage* memberPage_ = nullptr;
    I_GUIImage* activityPage_ = nullptr;
    I_GUIImage* rankPage_ = nullptr;
    I_GUIImage* expandDialog_ = nullptr;
    I_GUIImage* donatePage_ = nullptr;
    I_GUIImage* taskPage_ = nullptr;
    I_GUIImage* refreshPopup_ = nullptr;
    I_GUIImage* storePage_ = nullptr;
    I_Text* sortArrow_ = nullptr;
    I_Text* meritText_ = nullptr;
    I_Text* refreshText_ = nullptr;
    I_Text* noticeText_ = nullptr;
    I_Text* inputEcho_ = nullptr;
    I_Text* onlineText_ = nullptr;
    I_Text* onlineLabel_ = nullptr; // 在线成员人数, one of the texts

    std::vector<std::unique_ptr<UIButton>> pageButtons_;
    std::vector<std::unique_ptr<UIButton>> donationButtons_, activityButtons_, buyButtons_;
    // Per activity card: the card image (with its picture and texts) and its level text.
    struct Card {
        I_GUIImage* card = nullptr;
        I_Text* level = nullptr;
        UIButton* button = nullptr;
    };
    std::vector<Card> cards_;
    std::vector<std::shared_ptr<I_StoreGoodsItem>> goodsCells_;
    std::shared_ptr<I_PropsPurchase> purchase_;
    std::vector<std::unique_ptr<LightButton>> tabButtons_, memberTabs_;
    std::vector<Row> rows_;
    std::vector<I_Text*> texts_;
    TextField nameField_, noticeField_;

    // Drag scrolling of the rows.
    bool dragging_ = false;
    float lastY_ = 0;
    int rowTop_ = 0, rowBottom_ = 0;
    // Sideways drag of the activity cards.
    bool cardDragging_ = false;
    float lastX_ = 0;
    int cardLeft_ = 0, cardRight_ = 0;

    std::function<void()> pending_;
    // Counts page builds, so a delayed row-adding call knows its page is gone.
    int pageGeneration_ = 0;
    // The player list the page shown holds, which a reply of that list rebuilds.
    enum class PlayerList { None, InfoMembers, Members, Applicants };
    PlayerList listShown_ = PlayerList::None;
    // The page on which the applicants or the merits were asked for (its
    // generation; -1 for none): their answer opens its page only from there.
    int applicantsAsked_ = -1, meritsAsked_ = -1;
    int delayedRows_ = 0; // the pending delayed call's id, 0 for none
    rankingList boards_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
