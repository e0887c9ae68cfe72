// The newbie guide's step tracker: a queue of steps whose front is current, a
// flag that the current step has been done, and the callback through which it
// reports task progress. The steps come from the guide table
// "config/newbie_guide.xml"; each names the block id that completes it and the
// picture that explains it.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

class I_UI;

// What completes a step: the block id in its second field.
struct GuideCondition {
    int kind = 0;
    int id = 0;
};

struct GuideStep {
    int number = 0;
    std::shared_ptr<GuideCondition> condition; // none: no id completes the step
    std::wstring picture;                      // relative to the UI media folder
};

class CNewbieGuide {
public:
    int designWidth = 1024;
    int designHeight = 768;
    float scaleX = 1.f;
    float scaleY = 1.f;
    std::deque<std::shared_ptr<GuideStep>> steps;
    bool active = false;
    bool stepDone = false;
    std::function<void(int kind, int id, int count, const char* name)> stepCallback;

    // Reports the start: kind 0, id 0, count 1, no name.
    void begin();
    // The current step is done when id is the one it waits for.
    void checkStep(int id);
    // Queues the steps of a guide table and runs the guide when there are any;
    // gives the number of steps read. Rows without a positive "block" wait for nothing.
    int loadSteps(const std::wstring& path);
    // A done step leaves the queue and is reported (kind 0, its number, count 1);
    // the guide stops after the last. False when the current step is not done.
    bool advance();
    const GuideStep* current() const { return steps.empty() ? nullptr : steps.front().get(); }
    // Where a guide stands, to carry it over to the next one: the current
    // step's number, kDone after the last step, 0 before any.
    static constexpr int kDone = -1;
    int progress() const;
    // Drops the steps before the one numbered `progress` (all of them for
    // kDone), each reported as done.
    void resume(int progress);
    // Whether progress a stands further on than b.
    static bool isFurther(int a, int b);
};

// The UI's guide start: a new guide reporting through taskEvent, begun, its
// steps read from the table, and the UI's onGuideAction bound to its step
// check (the binding keeps the guide alive).
std::shared_ptr<CNewbieGuide> startNewbieGuide(I_UI& ui, std::function<void(int, int, int, const char*)> taskEvent,
                                               const std::wstring& table);
