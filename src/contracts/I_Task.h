// The main quests as the UI module sees them: the current main task chosen by
// the game server, the progress the client counts from game events and the
// bag, the task line at the left of the HUD and the task panel with the claim.
// The UI makes the one instance (module "Task"), fills the hooks, calls start
// once, and routes to it: "playertask" (setCurrentTask, then refreshTaskText),
// the game camera's start (setActive 1), its task events (onTaskEvent), the
// HUD's visibility (showTaskText), Esc (showPanel false) and touches
// (eventTouch). Main thread only.
#pragma once

#include <functional>

struct SItem;

class I_Task {
public:
    // Hooks, each empty until the UI fills it; an empty hook is not called.
    std::function<void()> startNewbieGuide;
    // The item definition of an id; false when there is none.
    std::function<bool(int itemId, SItem& out)> itemLookupHook;
    std::function<void(bool visible)> hudVisible;
    std::function<void(bool open)> onPanelShown;
    std::function<void(const wchar_t* text, int ms, void* colour)> showTip;

    // Scales, tables and the stopped recount timer.
    virtual void start() = 0;
    // Nonzero once the game view runs: builds the task line and refreshes.
    virtual void setActive(int active) = 0;
    // The server's current task; progress starts at 0.
    virtual void setCurrentTask(int taskId) = 0;
    virtual void refreshTaskText() = 0;
    // Progress: kind 0 newbie guide, 1 collect, 2 place, 3 kill, 4 craft,
    // 5 enter a dungeon copy (name: its GBK code), 6 use. name may be null.
    virtual void onTaskEvent(int kind, int id, int count, const char* name) = 0;
    // Opens or closes the panel (the line shows while it is closed); false
    // when there is no current task.
    virtual bool showPanel(bool open) = 0;
    virtual bool isOpen() = 0;
    // Shows or removes the task line; false when there is no current task.
    virtual bool showTaskText(bool show) = 0;
    // The right end, in screen pixels, of the task line and its hint while
    // they are shown; 0 otherwise. What lies beside them starts right of it.
    virtual int lineRight() { return 0; }
    // down: press or move, false: lift; screen pixels. True when taken.
    virtual bool eventTouch(bool down, float x, float y) = 0;

    virtual ~I_Task() = default;
};
