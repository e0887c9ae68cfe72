/*
 * Walks the player through a queue of steps and reports each finished one to the task system.
 * loadSteps fills the queue, checkStep marks the front step as done when its id arrives, and
 * advance removes and reports it. startNewbieGuide ties these to the UI's guide action; progress
 * and resume carry the position over to another guide.
 */
#include "ui/guide/NewbieGuide.h"

#include "core/config/ConfigLoader.h"
#include "contracts/I_UI.h"

#include <boost/property_tree/ptree.hpp>

#include <climits>

void CNewbieGuide::begin()
{
    if (stepCallback)
        stepCallback(0, 0, 1, nullptr);
}

void CNewbieGuide::checkStep(int id)
{
    if (!active || steps.empty())
        return;
    const GuideStep* step = steps.front().get();
    if (step && step->condition && step->condition->id == id)
        stepDone = true;
}

int CNewbieGuide::loadSteps(const std::wstring& path)
{
    const boost::property_tree::wptree& tree = loadConfigFile(path.c_str());
    auto table = tree.get_child_optional(L"guide");
    if (!table)
        return 0;
    int read = 0;
    for (const auto& row : *table) {
        // The XML reader lists attributes and comments as children too; without this they would be
        // queued as steps.
        if (row.first == L"<xmlattr>" || row.first == L"<xmlcomment>")
            continue;
        auto step = std::make_shared<GuideStep>();
        step->number = row.second.get<int>(L"<xmlattr>.id", 0);
        const int block = row.second.get<int>(L"<xmlattr>.block", 0);
        // A step without a condition is never marked by checkStep, so it stays at the front until
        // resume drops it.
        if (block > 0)
            step->condition = std::make_shared<GuideCondition>(GuideCondition{0, block});
        step->picture = row.second.get<std::wstring>(L"<xmlattr>.picture", L"");
        steps.push_back(step);
        ++read;
    }
    if (read > 0)
        active = true;
    return read;
}

bool CNewbieGuide::advance()
{
    if (!active || !stepDone || steps.empty())
        return false;
    // Taken before the pop, which may free the step. The queue and both flags are updated before
    // the callback runs, so it sees the guide already at the next step.
    const int number = steps.front()->number;
    steps.pop_front();
    stepDone = false;
    if (steps.empty())
        active = false;
    if (stepCallback)
        stepCallback(0, number, 1, nullptr);
    return true;
}

int CNewbieGuide::progress() const
{
    if (const GuideStep* step = active ? current() : nullptr)
        return step->number;
    // An empty queue counts as finished; steps waiting in an inactive guide give 0.
    return steps.empty() ? kDone : 0;
}

void CNewbieGuide::resume(int progress)
{
    if (progress == 0)
        return;
    // Stops at the first step not below progress, so it relies on ascending numbers: with steps 1
    // to 4 and progress 3, steps 1 and 2 go and 3 becomes current.
    while (!steps.empty() && (progress == kDone || steps.front()->number < progress)) {
        const int number = steps.front()->number;
        steps.pop_front();
        // A step done before counts for the task again, as when it was done.
        if (stepCallback)
            stepCallback(0, number, 1, nullptr);
    }
    stepDone = false;
    if (steps.empty())
        active = false;
}

bool CNewbieGuide::isFurther(int a, int b)
{
    // kDone is -1 but must rank highest, so isFurther(kDone, 7) is true; other negative values
    // rank as 0.
    auto rank = [](int p) { return p == kDone ? INT_MAX : p < 0 ? 0 : p; };
    return rank(a) > rank(b);
}

std::shared_ptr<CNewbieGuide> startNewbieGuide(I_UI& ui, std::function<void(int, int, int, const char*)> taskEvent,
                                               const std::wstring& table)
{
    auto guide = std::make_shared<CNewbieGuide>();
    guide->stepCallback = std::move(taskEvent);
    guide->begin();
    guide->loadSteps(table);
    // A step done is reported at once and the next one becomes current.
    ui.onGuideAction = [guide](int id) {
        guide->checkStep(id);
        guide->advance();
    };
    return guide;
}
