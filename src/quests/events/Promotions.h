// The events panel: the level race (全民冲级) as the server last sent it,
// its rows with progress bars, rewards and claim buttons, and a list that is
// dragged vertically and snaps back to its ends.
#pragma once

#include "contracts/I_Promotions.h"
#include "quests/events/EventRecords.h"
#include "quests/events/PanelParts.h"

#include <deque>
#include <memory>
#include <vector>

class I_GUIImage;
class I_Text;
class ORButton;
class UIButton;

class Promotions : public I_Promotions {
public:
    Promotions() = default;
    ~Promotions() override;

    // I_Promotions
    void start() override;
    bool eventTouch(bool down, float x, float y) override;
    bool isOpen() override { return open_; }
    void open() override { openPanel(); }
    void close() override { closePanel(); }
    void eventKey(const xEvent::xKeyInput& key) override { onKey(key); }

    // Y toggles the window; the key is never consumed.
    bool onKey(const xEvent::xKeyInput& key);
    void openPanel();
    void closePanel();
    // The server's handlers.
    void onLevelRaceData(const void* data, int len);
    void onClaimResult(const wchar_t* text);
    // The claim of a row (its button's tap).
    void claim(int index);

    // State, for the tests.
    const events::LevelRace& race() const { return race_; }
    bool hasRace() const { return hasRace_; }
    I_GUIImage* background() const { return background_; }
    I_GUIImage* listArea() const { return listArea_; }
    UIButton* noEventButton() const { return noEventButton_; }
    UIButton* closeButton() const { return buttons_.empty() ? nullptr : buttons_.front(); }
    UIButton* tab() const { return buttons_.size() > 1 ? buttons_[1] : nullptr; }
    const std::vector<I_GUIImage*>& rowFrames() const { return rowFrames_; }
    const std::vector<UIButton*>& rowButtons() const { return rowButtons_; }
    const std::vector<ORButton*>& claimButtons() const { return claimButtons_; }
    const std::vector<I_GUIImage*>& bars() const { return bars_; }
    const std::vector<I_Text*>& texts() const { return texts_; }
    const std::deque<int>& claimsSent() const { return claimsSent_; }
    int listTop() const { return listTop_; }
    int listBottom() const { return listBottom_; }

private:
    void createUI();
    void createButton(int kind);
    void createInfo();
    void createList();
    void createChildOne(const events::ConditionItem& row, I_GUIImage* frame, int index);
    void claimButton(int index, const Rect2D& rect, I_GUIImage* frame);
    bool dragList(bool down, int x, int y);
    void moveRows(int dy);
    Rect2D sc(const Rect2D& r) const;
    // The panel's texts' font size at the screen's scale.
    int fontSize() const;
    I_Text* makeText(const std::wstring& text, const Rect2D& design, I_GUIImage* parent, int preset, bool centred);

    float m_ = 1.0f;
    int screenW_ = 1280, screenH_ = 720;
    bool open_ = false;
    bool dragging_ = false;
    int lastDragY_ = 0, listTop_ = 0, listBottom_ = 0, tabCount_ = 0;
    int claimIndex_ = -1;
    events::PanelParts parts_;
    UIButton* noEventButton_ = nullptr;
    I_GUIImage* background_ = nullptr;
    I_GUIImage* listArea_ = nullptr;
    I_GUIImage* infoArea_ = nullptr;
    std::vector<I_GUIImage*> rowFrames_, bars_;
    std::vector<UIButton*> buttons_, rowButtons_;
    std::vector<ORButton*> claimButtons_;
    std::vector<I_Text*> texts_;
    events::LevelRace race_;
    bool hasRace_ = false;
    // Claims sent and not yet answered, oldest first: each result belongs to
    // the oldest, whatever button the finger touched since.
    std::deque<int> claimsSent_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
