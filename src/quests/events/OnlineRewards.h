// The online-time rewards: the rows of message 230, the minutes online
// counted on by a one-minute timer, the rows that have come due, one claim
// button per row and a list dragged vertically that snaps to whole rows.
#pragma once

#include "contracts/I_OnlineRewards.h"
#include "quests/events/PanelParts.h"

#include <memory>
#include <string>
#include <vector>

class I_GUIImage;
class I_Text;
class I_Timer;
class ORButton;
class UIButton;

class OnlineRewards : public I_OnlineRewards {
public:
    OnlineRewards() = default;
    ~OnlineRewards() override;

    // I_OnlineRewards
    void start() override;
    void requestRewards() override;
    void onRewardList(const OnlineReward* rows, int count) override;
    void onRewardClaimed(int id) override;
    void setOnlineTime(int minutes) override;
    bool eventTouch(bool down, float x, float y) override;
    bool isOpen() override { return open_; }
    void open() override { showPanel(true); }
    void close() override { showPanel(false); }
    void eventKey(const xEvent::xKeyInput& key) override { onKey(key); }
    // The frame, which comes down near the screen's foot.
    Rect2D screenRect() override;

    // Esc closes (not consumed); R toggles (consumed).
    bool onKey(const xEvent::xKeyInput& key);
    void showPanel(bool open);
    // The minute timer's tick.
    void onMinuteTick();
    bool hasClaimable() const;
    // Items, then experience, dollars and points of a row.
    std::wstring formatRewardText(const OnlineReward& row) const;

    // State, for the tests.
    int minutes() const { return minutes_; }
    const std::vector<OnlineReward>& rows() const { return rows_; }
    bool timerRunning() const { return timerRunning_; }
    const std::vector<ORButton*>& rowButtons() const { return rowButtons_; }
    UIButton* closeButton() const { return closeButton_; }
    I_GUIImage* frame() const { return frame_; }
    I_GUIImage* list() const { return list_; }
    I_Text* minutesText() const { return minutesText_; }
    const std::vector<I_Text*>& rowTexts() const { return rowTexts_; }

private:
    void openPanel();
    void releasePanel();
    bool refreshClaimable();
    // A row button's claim: the request, then the list that tells its fate.
    void claim(int id);
    // The open panel brought to a new list; a row button's state from its row.
    void showServerRows();
    void showRowState(ORButton* b, const OnlineReward& r) const;
    bool dragList(bool down, float x, float y);
    void blink(bool on);
    void startTimer();
    void stopTimer();
    ORButton* buttonOf(int id) const;

    float sx_ = 1.0f, sy_ = 1.0f, m_ = 1.0f;
    int screenW_ = 1280, screenH_ = 720;
    int g1_ = 697, g2_ = 667, g3_ = 570, g4_ = 556, d_ = 10, r_ = 5, rh_ = 69, f_ = 18, t_ = 23, close_ = 90;
    bool open_ = false;
    bool moved_ = false;
    int lastY_ = 0, startY_ = 0;
    int minutes_ = 0;
    int originX_ = 0, originY_ = 0;
    std::vector<OnlineReward> rows_;
    // A claim not yet granted, and how many lists are still to come up to the
    // one asked for right after it: only that list tells its refusal.
    struct Claim {
        int id;
        int listsToGo;
    };
    std::vector<Claim> claims_;
    // Lists asked for and not yet arrived.
    int listsAhead_ = 0;
    std::vector<ORButton*> rowButtons_;
    std::vector<I_Text*> rowTexts_;
    events::PanelParts parts_;
    I_GUIImage* frame_ = nullptr;
    I_GUIImage* list_ = nullptr;
    UIButton* closeButton_ = nullptr;
    I_Text* minutesText_ = nullptr;
    std::shared_ptr<I_Timer> timer_;
    bool timerRunning_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
