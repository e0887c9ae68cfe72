// The UI's part of the main quests: it makes the task module, fills its hooks,
// installs it in the Task slot (touches, Esc, the HUD's visibility), forwards
// the task events and the server's current task, and starts the newbie guide
// when the quest chain asks for it.
#include "ui/UI.h"

#include "base/Platform.h"
#include "base/SItem.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "contracts/I_Knapsack.h"
#include "contracts/I_Task.h"
#include "net/AccountFile.h"
#include "net/I_NetClient.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "ui/guide/GuideCard.h"
#include "ui/hud/SettingPanel.h"
#include "widgets/UIButton.h"
#include "ui/guide/NewbieGuide.h"

#include <IGUIElement.h>

#include <algorithm>
#include <climits>
#include <map>
#include <sstream>
#include <string>

namespace {

// The newbie guide's step of each character that played here (an account on
// one game server of the list: the same account on another server is another
// character), in the data folder: one line per character, "<account> <server>
// <step>" (the step as CNewbieGuide::progress gives it). The account is the
// one the game server's login named, the server the one chosen on the list.
const char* const kGuideFile = "newbie_guide.txt";

std::string guideFilePath() { return accountfile::path(kGuideFile); }

// Lines that are not "<account> <server> <step>" with a step the guide can have are skipped.
std::map<std::string, int> readGuideSteps(const std::string& path)
{
    std::map<std::string, int> kept;
    for (const auto& [who, line] : accountfile::readCharacters(path)) {
        std::istringstream words(line);
        std::string rest;
        long long step = 0;
        if (!(words >> step) || (words >> rest) || step < CNewbieGuide::kDone || step > INT_MAX)
            continue;
        kept[who] = static_cast<int>(step);
    }
    return kept;
}

// The step kept for the signed-in account on this game server; 0 for none.
int keptGuideStep()
{
    const std::string who = accountfile::character();
    if (who.empty())
        return 0;
    const auto kept = readGuideSteps(guideFilePath());
    auto it = kept.find(who);
    return it != kept.end() ? it->second : 0;
}

// The task module in the UI's panel slot.
class TaskSlot : public I_HudPanel {
public:
    explicit TaskSlot(std::shared_ptr<I_Task> task) : task_(std::move(task)) {}
    bool eventTouch(bool down, float x, float y) override { return task_->eventTouch(down, x, y); }
    bool isOpen() override { return task_->isOpen(); }
    void open() override { task_->showPanel(true); }
    void close() override { task_->showPanel(false); }
    void setVisible(bool visible) override { task_->showTaskText(visible); }

private:
    std::shared_ptr<I_Task> task_;
};

} // namespace

void UI::startTaskPanel()
{
    task_ = Plug::createPrivate(mod::Task);
    if (!task_)
        return;
    std::weak_ptr<bool> life = alive_;
    auto alive = [life] { return !life.expired() && *life.lock(); };
    task_->startNewbieGuide = [this, alive] {
        if (alive())
            startGuide();
    };
    task_->itemLookupHook = [this, alive](int id, SItem& out) {
        if (!alive())
            return false;
        if (itemInfoHook) {
            itemInfoHook(id, out);
        } else if (auto* bag = Plug::find(svc::Knapsack); bag && bag->getItemDef) {
            if (SItem* def = bag->getItemDef(id))
                out = *def;
        }
        return out.id != 0;
    };
    task_->hudVisible = [this, alive](bool visible) {
        if (alive())
            setHudVisible(visible);
    };
    task_->onPanelShown = [](bool open) { onPanelShown(open); };
    task_->showTip = [this, alive](const wchar_t* t, int ms, void* colour) {
        if (alive())
            showTip(t, ms, static_cast<const std::uint32_t*>(colour));
    };
    task_->start();
    setPanel(Panel::Task, std::make_shared<TaskSlot>(task_));
}

void UI::taskSetCurrent(int taskId)
{
    if (!task_)
        return;
    task_->setCurrentTask(taskId);
    task_->refreshTaskText();
}

void UI::onTaskEvent(int kind, int id, int count, const wchar_t* name)
{
    if (!task_)
        return;
    if (kind == 5 && inInstance_) {
        task_->onTaskEvent(5, id, 1, instanceName_);
        return;
    }
    const std::string gbk = name ? wideToGbk(name) : std::string();
    task_->onTaskEvent(kind, id, count, name ? gbk.c_str() : nullptr);
}

void UI::startGuide()
{
    // A new guide replaces the last (the task asks again at every map entry)
    // and goes on from the last one's step; its progress reaches the task as
    // the UI's own task events, and its card shows the step to do.
    std::weak_ptr<bool> life = alive_;
    int progress = guide_ ? guide_->progress() : 0;
    if (const int kept = keptGuideStep(); CNewbieGuide::isFurther(kept, progress))
        progress = kept; // this account's, from an earlier run
    guide_ = startNewbieGuide(
        *this,
        [this, life](int kind, int id, int count, const char*) {
            if (!life.expired() && *life.lock())
                onTaskEvent(kind, id, count, nullptr);
        },
        utf8ToWide(platform::resourceRoot()) + L"config/newbie_guide.xml");
    guide_->resume(progress);
    if (!guideCard_)
        guideCard_ = std::make_unique<GuideCard>();
    showGuideStep();
    keepGuideProgress();
    // After the guide's own step check: the card follows the current step,
    // and the step is kept.
    std::function<void(int)> check = onGuideAction;
    onGuideAction = [this, life, check](int blockId) {
        if (check)
            check(blockId);
        if (!life.expired() && *life.lock()) {
            showGuideStep();
            keepGuideProgress();
        }
    };
}

void UI::keepGuideProgress()
{
    if (!guide_)
        return;
    const std::string who = accountfile::character();
    const std::string path = guideFilePath();
    const int progress = guide_->progress();
    if (who.empty() || path.empty())
        return;
    auto kept = readGuideSteps(path);
    auto it = kept.find(who);
    if (it != kept.end() && !CNewbieGuide::isFurther(progress, it->second))
        return;
    kept[who] = progress;
    std::map<std::string, std::string> lines;
    for (const auto& [character, step] : kept)
        lines[character] = std::to_string(step);
    accountfile::write(path, lines);
}

void UI::showGuideStep()
{
    if (!guideCard_)
        return;
    const GuideStep* step = guide_ && guide_->active ? guide_->current() : nullptr;
    guideCard_->show(step ? step->picture : std::wstring());
    placeGuideCard();
}

void UI::placeGuideCard()
{
    if (!guideCard_)
        return;
    // Under every window: shown only with the whole HUD and nothing open over the world.
    auto* bag = Plug::find(svc::Knapsack);
    guideCard_->setShown(hudOnScreen_ && !isAnyPanelOpen() && !(bag && bag->isOpen()));
    // Beside the texts of the left column (the position line, the task line
    // and its hint), whatever their language, and left of the side bar.
    int w = 1280, h = 720;
    if (I_gEngine* eng = Plug::find(svc::gEngine))
        eng->getScreenSize(w, h);
    const int gap = static_cast<int>(10 * std::min(w / 1280.0f, h / 720.0f));
    int left = 0;
    if (Avatar* a = avatar())
        if (I_Text* coords = a->coordsLabel(); coords && coords->guiElement()->isVisible())
            left = coords->getRect().x1 + coords->getTextWidth();
    if (task_)
        left = std::max(left, task_->lineRight());
    int right = w * 625 / 1280;
    // Too narrow a room there (a long task line, a side bar of eight
    // buttons on a small screen): below the side bar, whose second row
    // unfolds over the card's place beside it otherwise, left of the column
    // of the flight buttons (and of the SDK's button at the screen's edge).
    int spareTop = 0, spareRight = 0;
    if (SettingPanel* side = sideBar()) {
        for (UIButton* b : side->topButtons())
            right = std::min(right, b->getImage()->getAbsoluteRect().x1);
        if (UIButton* back = side->returnButton(); back && back->isVisible())
            right = std::min(right, back->getImage()->getAbsoluteRect().x1);
        for (UIButton* b : side->moreButtons()) {
            const Rect2D r = b->getImage()->getAbsoluteRect();
            spareTop = std::max(spareTop, r.y2 + gap);
            spareRight = std::max(spareRight, r.x2);
        }
        for (UIButton* b : {static_cast<UIButton*>(side->flyUpButton()), static_cast<UIButton*>(side->flyDownButton())})
            if (b && b->getImage())
                spareRight = std::min(spareRight, b->getImage()->getAbsoluteRect().x1 - gap);
    }
    guideCard_->fit(left + gap, right - gap, spareTop, spareRight);
}
