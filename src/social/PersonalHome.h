// The personal home (I_PersonalHome): the home screen with its visitor log,
// visits, way home and expansion (PersonalHomeScreen.cpp); the owner's
// permission panel of JurisdictionBar rows, the application prompt, the agree
// confirmation, the prompt text, the touch and key routing and the closing of
// panels (this file's .cpp); and the boundary walls of the map entered.
// Pages are rebuilt from the stored data whenever they are shown.
#pragma once

#include "contracts/I_PersonalHome.h"
#include "core/data/I_DataCenter.h"
#include "engine/gui/Rect2D.h"
#include "net/NetRecords.h"
#include "widgets/PanelImg.h"
#include "widgets/TextField.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class I_gEngine;
class I_GUIBase;
class I_GUIImage;
class I_NetClient;
class I_Text;
class MyTxtButton;
class UIButton;

namespace irr::scene {
class ISceneNode;
}

namespace home {

// One entry of the owner's permission list: 40 bytes on the wire.
#pragma pack(push, 1)
struct HomePermissionData {
    std::int32_t playerId = 0;
    char name[32] = {0};   // GBK
    std::int32_t kind = 0; // 0 none (remove), 1 temporary, 2 permanent
};
#pragma pack(pop)
static_assert(sizeof(HomePermissionData) == 40, "a permission entry is 40 bytes");

// The whole records of a list reply (a short tail is ignored).
std::vector<HomePermissionData> readPermissions(const void* data, int len);

// One line of the visitor log.
struct VisitorLogEntry {
    int kind = 0; // 0 visit, 1 application, 2 refused, 3 granted
    playerInfo info;
};

// The fields of the map record the home reads.
struct HomeMap {
    int type = 0;                       // 0 main world, 1 personal home, 2 dungeon copy, 3 family territory
    int owner = 0;                      // the owner's player id: the home's id
    int x1 = 0, z1 = 0, x2 = 0, z2 = 0; // engine units
    int size = 0;                       // edge in cubes
    int ground = 0;                     // ground height in cubes
};
HomeMap readHomeMap(const MapInitInfor& info);

// A typed home id: a decimal number above 0 that fits an int32, with blanks
// around it allowed; 0 for anything else.
int parseHomeId(const std::wstring& text);

// The expansion level the home of that size asks for next.
inline int expansionLevel(int size) { return (size - 20) / 2 + 1; }

struct ExpansionCost {
    int itemId = 0;
    int num = 0;
};

} // namespace home

// One row of the permission panel: the player's name and id, the current
// right, a button that switches temporary and permanent, and a remove button.
class JurisdictionBar : public PanelImg {
public:
    JurisdictionBar();
    // The row for an entry at place `index` in the list `parent`; `send` gets
    // the kind a button asks for.
    void load(const home::HomePermissionData& entry, int index, I_GUIImage* parent,
              std::function<void(int kind)> send);
    void setRect(Rect2D rect) override;
    Rect2D getRect();
    // The touch in the list's coordinates, offered to the row's buttons in order.
    bool eventTouch(bool down, float x, float y) override;
    void setScaleImage(bool scale) override;
    void remove() override;

    const std::vector<std::unique_ptr<UIButton>>& buttons() const { return buttons_; }
    const std::vector<I_Text*>& texts() const { return texts_; }
    I_GUIImage* rowImage() const { return rowImage_; }

private:
    I_Text* addText(const wchar_t* text, Rect2D design, int fontSize);
    UIButton* addButton(const std::wstring& image, const std::wstring& pressed, Rect2D design,
                        std::function<void(bool)> click);
    Rect2D scaled(Rect2D design) const;

    float scaleX_ = 1, scaleY_ = 1, scale_ = 1;
    I_GUIImage* rowImage_ = nullptr;
    std::vector<std::unique_ptr<UIButton>> buttons_;
    std::vector<I_Text*> texts_;
};

class PersonalHome : public I_PersonalHome {
public:
    PersonalHome();
    ~PersonalHome() override;

    // I_HudPanel
    bool eventTouch(bool down, float x, float y) override;
    bool isOpen() override { return isHomePanelOpen() || isPermissionPanelOpen() || promptBox_ || confirmBox_; }
    // Esc: the screens, the prompt and the confirmation close.
    void close() override;
    void eventKey(const xEvent::xKeyInput& key) override;

    // I_PersonalHome
    void start() override;
    void PermissionDialog(int value) override;
    void onEnterMapInfo(const MapInitInfor* info) override;
    void updateProperty(const wchar_t* key, const wchar_t* value) override;
    void runPendingAction() override;
    bool isHomePanelOpen() const override { return homePanel_ != nullptr; }
    bool isPermissionPanelOpen() const override { return permissionPanel_ != nullptr; }

    // ---- the permission panel and the prompts (PersonalHome.cpp)
    void openPermissionPanel();
    void AddCompetenceManagement();
    void buildPermissionRows();
    void CreateTSBg();
    void PostApply();
    void PostAgree();
    void refuseRequest();
    void showPromptText(const std::wstring& text);
    void closePanels();
    void closeHomePanel();
    void closePrompt();
    void closeConfirm();

    // ---- the home screen (PersonalHomeScreen.cpp)
    void CreateBg();
    void buildHomeLog();
    void visitTypedId();
    void startBackBar();
    void visitEnteredHome();
    void goHome();
    void PostExpand();
    void loadExpansionTable();
    void loadItemNames();
    void buildBoundaryWalls(int x1, int z1, int x2, int z2, int groundHeight);

    // ---- state, for the UI and the checks
    const std::vector<home::VisitorLogEntry>& visitorLog() const { return visitorLog_; }
    const std::vector<home::HomePermissionData>& permissions() const { return permissions_; }
    const std::vector<std::unique_ptr<JurisdictionBar>>& rows() const { return rows_; }
    const std::vector<std::unique_ptr<UIButton>>& buttons() const { return buttons_; }
    const std::vector<std::unique_ptr<UIButton>>& promptButtons() const { return promptButtons_; }
    const std::vector<std::unique_ptr<UIButton>>& confirmButtons() const { return confirmButtons_; }
    const std::vector<std::unique_ptr<MyTxtButton>>& logButtons() const { return logButtons_; }
    const std::vector<I_Text*>& logTexts() const { return logTexts_; }
    const std::vector<I_Text*>& screenTexts() const { return screenTexts_; }
    const std::vector<irr::scene::ISceneNode*>& walls() const { return walls_; }
    I_GUIImage* homePanel() const { return homePanel_; }
    I_GUIImage* permissionPanel() const { return permissionPanel_; }
    I_GUIImage* permissionList() const { return permissionList_; }
    I_GUIImage* logList() const { return logList_; }
    I_GUIImage* promptBox() const { return promptBox_; }
    I_GUIImage* confirmBox() const { return confirmBox_; }
    I_Text* promptText() const { return promptText_; }
    I_Text* idMissingText() const { return idMissingText_; }
    UIButton* enterButton() const { return enterButton_; }
    UIButton* randomButton() const { return randomButton_; }
    UIButton* expandButton() const { return expandButton_; }
    UIButton* permissionButton() const { return permissionButton_; }
    UIButton* returnHomeButton() const { return returnHomeButton_; }
    UIButton* closeButton() const { return closeButton_; }
    UIButton* okButton() const { return okButton_; }
    UIButton* cancelButton() const { return cancelButton_; }
    TextField& idField() { return idField_; }
    const home::HomeMap& map() const { return map_; }
    int homeSize() const { return homeSize_; }
    int playerId() const { return playerId_; }
    bool canApply() const { return canApply_; }
    int expansionMax() const { return expansionMax_; }
    const std::map<int, home::ExpansionCost>& expansionCosts() const { return expansionCosts_; }

private:
    void registerReplies();
    void onVisitorLog(int kind, const playerInfo* info);
    void onPermissionList(const void* data, int len);
    void onPermissionState(const void* data, int len);
    void onRandomHome(const void* data, int len);
    void sendPermission(int playerId, int kind);
    void sendNamed(const wchar_t* name, const void* data = nullptr, int len = 0);
    void addLogLine(int index, const home::VisitorLogEntry& entry, Rect2D line);
    bool dragList(bool down, int x, int y, I_GUIImage* area, bool rowsNotLog);
    void moveList(int dy, bool rowsNotLog);
    void removeRows();
    void opened();
    void tip(const wchar_t* key);
    std::wstring text(const wchar_t* key) const;
    I_GUIImage* promptFrame(const Rect2D& screenRect);
    UIButton* addButton(std::vector<std::unique_ptr<UIButton>>& group, I_GUIImage* parent,
                        const std::wstring& normal, const std::wstring& pressed, const Rect2D& screenRect,
                        std::function<void()> action);
    I_Text* addText(const std::wstring& text, const Rect2D& screenRect, I_GUIBase* parent, int fontSize, int a,
                    int r, int g, int b);
    Rect2D s(const Rect2D& design) const;
    int s(int design) const { return static_cast<int>(static_cast<float>(design) * scale_); }
    Rect2D centred(int w, int h) const;
    // A click only records its action: it runs once the widget that took the
    // touch is done with it, since most actions remove that widget.
    std::function<void(bool)> deferred(std::function<void()> action, bool onPress = false);
    bool runPending();

    I_gEngine* engine_ = nullptr;
    I_NetClient* net_ = nullptr;
    bool started_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::function<void()> pending_;
    std::function<void()> pendingAction_;

    MapInitInfor mapInfo_{};
    home::HomeMap map_;
    std::vector<home::VisitorLogEntry> visitorLog_;
    std::wstring enteredId_;
    int homeSize_ = 20;
    int playerId_ = 0;
    std::vector<irr::scene::ISceneNode*> walls_;
    std::vector<std::unique_ptr<UIButton>> buttons_, promptButtons_, confirmButtons_;
    std::vector<std::unique_ptr<MyTxtButton>> logButtons_;
    std::vector<I_Text*> logTexts_, panelTexts_, screenTexts_, promptTexts_, confirmTexts_;
    UIButton *returnHomeButton_ = nullptr, *expandButton_ = nullptr, *enterButton_ = nullptr,
             *randomButton_ = nullptr, *closeButton_ = nullptr, *permissionButton_ = nullptr;
    UIButton *okButton_ = nullptr, *cancelButton_ = nullptr;
    I_Text* idMissingText_ = nullptr;
    I_GUIImage *logArea_ = nullptr, *logList_ = nullptr, *homePanel_ = nullptr;
    I_GUIImage *permissionPanel_ = nullptr, *permissionList_ = nullptr;
    I_GUIImage *promptBox_ = nullptr, *confirmBox_ = nullptr;
    std::vector<std::unique_ptr<JurisdictionBar>> rows_;
    int screenWidth_ = 1280, screenHeight_ = 720;
    float scaleX_ = 1, scaleY_ = 1, scale_ = 1;
    bool canApply_ = true;
    bool dragging_ = false;
    int lastDragY_ = 0;
    int selectedLogButton_ = -1;
    std::map<int, std::pair<int, std::wstring>> itemNames_; // running number: item id, name
    bool promptFromPanel_ = false;
    // The confirmation opened on a press: the lift that ends that touch is not its.
    bool confirmOpenedOnPress_ = false;
    bool materialShort_ = false;
    I_Text* promptText_ = nullptr;
    int idMissingGeneration_ = 0;
    std::map<int, home::ExpansionCost> expansionCosts_;
    int expansionMax_ = -1;
    int scrollTop_ = 0, scrollLimit_ = 0;
    std::vector<home::HomePermissionData> permissions_;
    TextField idField_;
};
