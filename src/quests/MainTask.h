// The main-quest chain: the server names the current task, the client counts
// its progress from game events (and from the bag for collect and craft
// tasks), decides when it may be claimed, sends the claim and shows the
// reward tip when the next task arrives. The task line and the task panel
// that show it are in TaskPanel.cpp.
#pragma once

#include "contracts/I_Task.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class I_GUIImage;
class I_Text;
class I_Timer;
class UIButton;

// One row of the main-task table.
struct TaskInfo {
    int type = 0;     // task kind 0-6
    int itemId = 0;   // item (kinds 1, 2, 4, 6) or creature kind (3)
    int itemNum = 0;  // required amount
    int awardId = -1; // reward item; -1 none
    int awardNum = 0;
    int awardExp = 0;
    int awardMoney = 0; // 0 none
    std::wstring copyCode; // dungeon copy, kind 5
    std::wstring description;
};

class Task : public I_Task {
public:
    Task();
    ~Task() override;

    // I_Task
    void start() override;
    void setActive(int active) override;
    void setCurrentTask(int taskId) override;
    void refreshTaskText() override;
    void onTaskEvent(int kind, int id, int count, const char* name) override;
    bool showPanel(bool open) override;
    bool isOpen() override { return panelOpen_; }
    bool showTaskText(bool show) override;
    int lineRight() override;
    bool eventTouch(bool down, float x, float y) override;

    // The claim: only while the panel is open and the task is claimable (the
    // complete button).
    void completeTask();
    // The recount timer's tick: progress becomes the bag count of the item.
    void recountItems();

    // Tables (start reads them from "config/"; tests may fill them).
    std::map<int, TaskInfo> tasks;
    std::map<int, std::wstring> monsterNames;
    std::map<std::wstring, std::wstring> copyNames;
    std::map<std::wstring, std::wstring> activityCopyNames;
    // Reads the four tables under `configDir` (ending in '/'); english picks
    // the English task table.
    void loadTables(const std::wstring& configDir, bool english);

    // The task line of a task id: kind label, target, progress; decides
    // `claimable`. Empty for an unknown task or a target without a name.
    std::wstring buildTaskLine(int taskId);
    std::wstring buildRewardText(int taskId);
    // The description wrapped for a box `width` pixels wide in font size
    // `fontSize`: lines of width / fontSize characters; a space starts a new
    // line (Chinese: the space becomes the break; English: it stays). At most
    // 1023 characters.
    static std::wstring wrapText(const std::wstring& text, int width, int fontSize, bool chinese);

    // State, for the UI and the tests.
    int currentTask() const { return curTaskId_; }
    int progress() const { return progress_; }
    bool claimable() const { return claimable_; }
    bool active() const { return active_; }
    bool rewardTipPending() const { return rewardTipPending_; }
    const std::wstring& rewardTip() const { return rewardTip_; }
    bool recounting() const { return recounting_; }
    I_Text* lineText() const { return lineText_; }
    I_Text* hintText() const { return hintText_; }
    UIButton* lineButton() const { return lineButton_.get(); }
    I_GUIImage* panelImage() const { return panelImage_; }
    UIButton* completeButton() const { return completeButton_.get(); }
    UIButton* closeSwitch() const { return closeSwitch_.get(); }
    I_Text* titleText() const { return titleText_; }
    I_Text* descText() const { return descText_; }
    I_Text* rewardText() const { return rewardText_; }

    // The counts kept in a data folder's file: "<account> <server>" -> (task
    // id, count); lines that are not "<account> <server> <task id> <count>"
    // are skipped.
    static std::map<std::string, std::pair<int, int>> readKeptCounts(const std::string& path);

private:
    // The count this account made of `taskId` before (0 for another task).
    int keptCount(int taskId) const;
    // Keeps the current task's count for the signed-in account.
    void keepCount();
    bool hasCurrent() const { return curTaskId_ != -1 && tasks.count(curTaskId_) != 0; }
    const TaskInfo* current() const;
    void startRecount();
    void stopRecount();
    std::wstring itemName(int itemId);
    bool english() const;

    // The displays (TaskPanel.cpp).
    void openTaskText();
    void closeTaskText();
    // The line shown (when the HUD is) or removed.
    bool placeTaskText(bool show);
    void openTaskPanel();
    void closeTaskPanel();
    void updateTexts();
    void layoutTaskText();
    void layoutPanelTexts();
    void onLineTap();
    void onCompleteTap();
    void onCloseTap();
    std::wstring buildDescription();

    float scaleX_ = 1.0f, scaleY_ = 1.0f, m_ = 1.0f;
    int screenW_ = 1280, screenH_ = 720;
    int pw_ = 494, ph_ = 494, bw_ = 107, bh_ = 54, s_ = 90, f_ = 18, dw_ = 394, dh_ = 273, gx_ = 20, gy_ = 20;

    bool active_ = false;
    bool panelOpen_ = false;
    // The HUD the line belongs to is on screen (no window or choice hid it).
    bool hudShown_ = true;
    bool claimable_ = false;
    bool rewardTipPending_ = false;
    int curTaskId_ = -1;
    int progress_ = 0;
    // What keepCount last found in the file for a character (an account on a
    // game server): a game event that changes no count reads and writes
    // nothing.
    std::string keptAccount_;
    std::pair<int, int> keptNow_{-1, -1};
    int curKind_ = 0, curItemId_ = 0, curItemNum_ = 0;
    std::wstring rewardTip_;

    I_Text* lineText_ = nullptr;
    I_Text* hintText_ = nullptr;
    // Shared so that a tap handler keeps its own button alive while the tap
    // removes the line (the HUD hides it from inside the handler).
    std::shared_ptr<UIButton> lineButton_;
    I_GUIImage* panelImage_ = nullptr;
    std::shared_ptr<UIButton> closeSwitch_;
    std::shared_ptr<UIButton> completeButton_;
    I_Text* titleText_ = nullptr;
    I_Text* descText_ = nullptr;
    I_Text* rewardText_ = nullptr;
    std::vector<I_Text*> labels_; // the panel's three captions

    std::shared_ptr<I_Timer> recountTimer_;
    bool recounting_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
