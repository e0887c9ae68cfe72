// The activities window: one card per activity of "activity.jml" that the
// server has reported times for, in table order, on a strip dragged sideways
// that snaps to its ends; each card's button says not started, enter or ended
// by the local clock, and enter asks the server for the activity's copy.
#pragma once

#include "contracts/I_CActivity.h"
#include "quests/events/ActivityTime.h"
#include "quests/events/PanelParts.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class I_GUIImage;
class I_Text;
class UIButton;

// One activity of the table, with what the server last said of it and its
// card's widgets while shown.
struct ActivityItem {
    enum class State { NotStarted, Enter, Ended };

    int aid = 0;
    int remaining = -1;
    std::wstring name, description, imagePath;
    bool hasTimes = false;
    events::ActivityTime start, end;

    // The card while shown.
    std::unique_ptr<events::PanelParts> parts;
    I_GUIImage* card = nullptr;
    I_GUIImage* emblem = nullptr; // the activity's picture on its card
    I_Text* timeLabel = nullptr;
    I_Text* nameText = nullptr;
    I_Text* descText = nullptr;
    I_Text* remainingText = nullptr;
    UIButton* stateButton = nullptr;
    State state = State::NotStarted;

    bool hasCard() const { return card != nullptr; }
    void moveBy(int dx);
    void dropCard();
};

class CActivity : public I_CActivity {
public:
    CActivity() = default;
    ~CActivity() override;

    // I_CActivity
    void start() override;
    void setInInstance(bool inside) override { inInstance_ = inside; }
    bool eventTouch(bool down, float x, float y) override;
    bool isOpen() override { return open_; }
    void open() override { openPanel(); }
    void close() override { closePanel(); }
    void eventKey(const xEvent::xKeyInput& key) override { onKey(key); }

    // Esc closes (not consumed); H toggles (consumed).
    bool onKey(const xEvent::xKeyInput& key);
    void openPanel();
    void closePanel();
    // "获取所有活动".
    void onActivities(const void* data, int len);
    // Reads the table (entries appended in file order).
    void loadActivityTable(const std::wstring& path);
    // The largest font size up to `size` (at least 10) at which `text` is at
    // most `width` pixels wide in the game font.
    static int fitSize(const std::wstring& text, int width, int size);

    // State, for the tests.
    const std::vector<std::unique_ptr<ActivityItem>>& items() const { return items_; }
    I_GUIImage* window() const { return window_; }
    I_GUIImage* inner() const { return inner_; }
    UIButton* closeButton() const { return closeButton_; }
    UIButton* pointsButton() const { return pointsButton_; }
    int selectedAid() const { return selectedAid_; }

private:
    void createBGImage();
    void createImageActivity();
    void buildCard(ActivityItem& item, int index, const events::ActivityTime& now);
    bool touchRows(bool down, float x, float y);
    void dragRows(bool moving, float x, float y);
    bool english() const;
    int sx(int v) const { return static_cast<int>(static_cast<float>(v) * sx_); }
    int sy(int v) const { return static_cast<int>(static_cast<float>(v) * sy_); }
    // A length that keeps its shape: at the smaller of the two scales.
    int side(int v) const { return static_cast<int>(static_cast<float>(v) * std::min(sx_, sy_)); }

    float sx_ = 1.0f, sy_ = 1.0f;
    int screenW_ = 1280, screenH_ = 720;
    events::PanelParts parts_;
    I_GUIImage* window_ = nullptr;
    Rect2D windowRect_{};
    I_GUIImage* inner_ = nullptr;
    Rect2D innerRect_{};
    UIButton* closeButton_ = nullptr;
    UIButton* pointsButton_ = nullptr;
    std::vector<std::unique_ptr<ActivityItem>> items_;
    bool open_ = false, dragging_ = false, inInstance_ = false;
    float lastX_ = 0.0f;
    int selectedAid_ = -1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
