// The daily sign-in: the day records the server last sent, a grid of up to
// eight day cells and one claim button for every available, unclaimed day.
#pragma once

#include "contracts/I_QianDaoReward.h"
#include "quests/events/EventRecords.h"
#include "quests/events/PanelParts.h"

#include <memory>
#include <vector>

class I_GUIImage;
class I_Text;
class ORButton;
class UIButton;

class QianDaoReward : public I_QianDaoReward {
public:
    // The widgets of one shown day.
    struct DayCell {
        I_GUIImage* background = nullptr;
        I_GUIImage* icon = nullptr;
        I_Text* name = nullptr;
        I_Text* label = nullptr;
        I_Text* count = nullptr;
    };
    static constexpr int kMaxCells = 8;

    QianDaoReward() = default;
    ~QianDaoReward() override;

    // I_QianDaoReward
    void start() override;
    bool eventTouch(bool down, float x, float y) override;
    bool isOpen() override { return open_; }
    void open() override { showPanel(true); }
    void close() override { showPanel(false); }
    void eventKey(const xEvent::xKeyInput& key) override { onKey(key); }

    // Esc closes (not consumed); U toggles (consumed).
    bool onKey(const xEvent::xKeyInput& key);
    void showPanel(bool open);
    void onCheckInData(const void* data, int len);
    void onCheckInState(const void* data, int len);
    bool hasClaimable() const;
    // Sends one claim per available, unclaimed day (the claim button's tap).
    void claimAll();
    // The design position of cell i among `count` records (m = 1).
    static Rect2D cellPlace(int i, int count);

    // State, for the tests.
    const std::vector<events::CheckInDay>& days() const { return days_; }
    const std::vector<DayCell>& cells() const { return cells_; }
    const std::vector<std::wstring>& cellPictures() const { return cellPictures_; }
    ORButton* claimButton() const { return claimButton_; }
    UIButton* closeButton() const { return closeButton_; }
    I_GUIImage* background() const { return background_; }

private:
    void openPanel();
    void releasePanel();
    void buildDayGrid();
    void buildDayCell(int i, int x, int y);
    void markCellClaimed(int cell);
    bool refreshClaimable();
    void refreshHint();
    void blink(bool on);
    void requestDays();

    float m_ = 1.0f;
    int screenW_ = 1280, screenH_ = 720;
    int panelW_ = 1002, panelH_ = 623, closeSize_ = 90, cellW_ = 180, cellH_ = 190, font_ = 20;
    bool open_ = false;
    std::vector<events::CheckInDay> days_;
    events::PanelParts parts_;
    I_GUIImage* background_ = nullptr;
    UIButton* closeButton_ = nullptr;
    ORButton* claimButton_ = nullptr;
    std::vector<DayCell> cells_;
    std::vector<std::wstring> cellPictures_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
