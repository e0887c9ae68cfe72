// The contacts screen (I_Friend): the friends tab with six friends a page in
// two columns, the page buttons and the request list with accept and refuse;
// the add tab with the id field and the players seen nearby. The widgets live
// only while the screen is open (the id field is made once and kept); every
// page is rebuilt from the stored replies when it is shown.
#pragma once

#include "contracts/I_Friend.h"
#include "social/ContactRecords.h"

#include "engine/gui/Rect2D.h"
#include "widgets/TextField.h"

#include <memory>
#include <string>
#include <set>
#include <vector>

class I_gEngine;
class I_GUIBase;
class I_GUIImage;
class I_NetClient;
class I_Text;
class LightButton;
class UIButton;

class Friend : public I_Friend {
public:
    // Lists that outside reports fill are kept this long at most.
    static constexpr std::size_t kMaxApplies = 50;
    static constexpr std::size_t kMaxNearby = 50;

    struct NearbyPlayer {
        int playerId = 0;
        std::wstring name;
        int level = 0;
    };

    Friend();
    ~Friend() override;

    // I_HudPanel
    bool eventTouch(bool down, float x, float y) override;
    bool isOpen() override { return open_; }
    void open() override { showPanel(true); }
    void close() override { showPanel(false); }
    void eventKey(const xEvent::xKeyInput& key) override;

    // I_Friend
    void start() override;
    void addNearbyPlayer(int playerId, const wchar_t* name, int level) override;
    void removeNearbyPlayer(int playerId, bool all) override;

    void showPanel(bool open);

    // ---- state, for the owner and the checks
    int currentTab() const { return currentTab_; }
    int pageStart() const { return pageStart_; }
    const std::vector<contacts::FriendInfo>& friends() const { return friends_; }
    const std::vector<contacts::FriendApply>& applies() const { return applies_; }
    const std::vector<NearbyPlayer>& nearbyPlayers() const { return nearby_; }
    I_GUIImage* panel() const { return panel_; }
    I_GUIImage* friendArea() const { return friendArea_; }
    I_GUIImage* applyList() const { return applyList_; }
    I_GUIImage* nearbyList() const { return nearbyList_; }
    TextField& idField() { return idField_; }
    UIButton* closeSwitch() const { return closeSwitch_.get(); }
    const std::vector<std::unique_ptr<LightButton>>& tabs() const { return tabs_; }
    // A shown button by the file of its normal picture (under "通讯录/"), the
    // nth of them; null when there is none.
    UIButton* button(const std::wstring& file, std::size_t nth = 0) const;
    // The friend rows shown and the texts under each.
    const std::vector<I_GUIImage*>& friendRows() const { return friendRows_; }
    const std::vector<I_GUIImage*>& heads() const { return heads_; }
    std::vector<std::wstring> textsUnder(I_GUIImage* parent) const;
    // Drag state of the request or nearby list.
    int dragLastY() const { return lastY_; }

private:
    struct Button {
        std::unique_ptr<UIButton> widget;
        I_GUIImage* parent = nullptr;
        std::wstring file;
    };

    void openPanel();
    void closePanel();
    void clearPage();
    void clearRows();
    void displayFriendImg();
    void createFriendData();
    void displayApplyFriend();
    void displayAddImg();
    void turnPage(int step);
    void askById();
    void dropApply(int playerId);

    void onFriends(const void* data, int len);
    void onApplies(const void* data, int len);
    void onResult(const void* data, int len);

    bool dragList(I_GUIImage* list, bool down, float x, float y);
    bool touch(UIButton* widget, I_GUIImage* parent, bool down, float x, float y);

    I_GUIImage* createImage(const std::wstring& file, const Rect2D& rect, I_GUIImage* parent,
                            std::vector<I_GUIImage*>* into = nullptr);
    UIButton* createButton(std::vector<Button>& list, const std::wstring& normal, const std::wstring& pressed,
                           const Rect2D& rect, I_GUIImage* parent, std::function<void()> action);
    I_Text* createText(const std::wstring& text, const Rect2D& rect, I_GUIBase* parent, int r, int g, int b,
                       std::vector<I_Text*>* into = nullptr);
    std::wstring path(const std::wstring& file) const;
    // A rectangle of the 1280 x 720 design at the screen's smaller scale.
    Rect2D sc(const Rect2D& design) const;
    std::wstring localText(const wchar_t* key) const;
    // The text of "set." + word in the player's language; `fallback` (the
    // word itself when null) where the tables lack it.
    std::wstring say(const wchar_t* word, const wchar_t* fallback = nullptr) const;
    void tip(const wchar_t* key);
    void send(const wchar_t* name, int playerId);
    // Into the player's home.
    void visit(int playerId);
    std::function<void(bool)> deferred(std::function<void()> action);

    I_gEngine* engine_ = nullptr;
    I_NetClient* net_ = nullptr;
    bool started_ = false;
    float sx_ = 1.0f, sy_ = 1.0f, s_ = 1.0f;
    int screenW_ = 1280, screenH_ = 720;
    int W_ = 1230, H_ = 696, LW_ = 928, LH_ = 350, CS_ = 90, TW_ = 113, TH_ = 63, PW_ = 40, PH_ = 42;
    int IW_ = 957, IH_ = 109, RW_ = 927, RH_ = 58, MW_ = 929, MH_ = 174;

    bool open_ = false;
    int currentTab_ = 0;
    int pageStart_ = 0;
    std::vector<contacts::FriendInfo> friends_;
    std::vector<contacts::FriendApply> applies_;
    // Requests answered here: a list the server sent before it saw the answer
    // must not bring them back. An id leaves once a list comes without it.
    std::set<int> answered_;
    std::vector<NearbyPlayer> nearby_;
    std::wstring inputText_;
    TextField idField_;

    I_GUIImage* panel_ = nullptr;
    std::unique_ptr<UIButton> closeSwitch_;
    std::vector<std::unique_ptr<LightButton>> tabs_;
    I_GUIImage* friendArea_ = nullptr;
    I_GUIImage* applyList_ = nullptr;
    I_GUIImage* nearbyList_ = nullptr;
    std::vector<I_GUIImage*> pageImages_, friendRows_, heads_;
    std::vector<I_Text*> pageTexts_, rowTexts_;
    std::vector<Button> pageButtons_, rowButtons_;

    // Drag of the request list (friends tab) or the nearby list (add tab).
    int lastY_ = 0, startY_ = 0;
    bool moved_ = false;

    std::function<void()> pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
