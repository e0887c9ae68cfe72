// The two displays of the current main task: the task line at the left of
// the HUD (two rows; a tap opens the panel) and the task panel (title,
// wrapped description, rewards, the complete button while the task may be
// claimed, and the close switch). Exactly one shows while a task is current.
#include "quests/MainTask.h"

#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "engine/I_gEngine.h"
#include "engine/font/TextWrap.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetSupport.h"

#include <IGUIElement.h>

#include <algorithm>

namespace {

std::wstring T(const wchar_t* key)
{
    if (auto* lang = Plug::find(svc::MultiLanguage))
        if (const wchar_t* t = lang->getText(key))
            return t;
    return std::wstring();
}

void drop(I_Text*& text)
{
    if (!text)
        return;
    text->setVisible(false);
    text->remove();
    text = nullptr;
}

void drop(std::shared_ptr<UIButton>& button)
{
    if (!button)
        return;
    button->setVisible(false);
    button->remove();
    button.reset();
}

int toInt(float v) { return static_cast<int>(v); }

} // namespace

bool Task::showPanel(bool open)
{
    if (!hasCurrent())
        return false;
    panelOpen_ = open;
    placeTaskText(!open);
    if (open)
        openTaskPanel();
    else
        closeTaskPanel();
    if (onPanelShown)
        onPanelShown(open);
    return true;
}

bool Task::showTaskText(bool show)
{
    // Kept for the line's later refreshes: a task that arrives while a window
    // or the control choice hides the HUD stays off the screen with it.
    hudShown_ = show;
    return placeTaskText(show);
}

bool Task::placeTaskText(bool show)
{
    if (!hasCurrent())
        return false;
    if (!show || !hudShown_)
        closeTaskText();
    else if (active_) // nothing shows before the game view runs
        openTaskText();
    return true;
}

int Task::lineRight()
{
    int right = 0;
    for (I_Text* t : {lineText_, hintText_})
        if (t && t->guiElement()->isVisible())
            right = std::max(right, t->getRect().x1 + t->getTextWidth());
    return right;
}

void Task::openTaskText()
{
    if (lineText_) {
        updateTexts();
        return;
    }
    I_gEngine* eng = Plug::find(svc::gEngine);
    if (!eng)
        return;
    for (I_Text** t : {&lineText_, &hintText_}) {
        *t = eng->createText(t == &hintText_ ? T(L"set.点击查看任务描述").c_str() : L"", {0, 0, 100, 40}, nullptr);
        (*t)->setVisible(false);
        (*t)->setOverrideColor(255, 0, 255, 0);
        (*t)->setFontSize(f_);
        (*t)->setWordWrap(false);
    }
    const std::wstring dir = widgets::uiMediaPath() + L"任务/";
    lineButton_ = std::make_shared<UIButton>();
    lineButton_->loadFile(dir + L"透明1.png", dir + L"透明2.png", nullptr);
    lineButton_->setScaleImage(true);
    lineButton_->setVisible(false);
    lineButton_->showPressed(false);
    lineButton_->setRect({0, 0, 100, 40});
    std::weak_ptr<bool> life = alive_;
    lineButton_->click = [this, life](bool) {
        if (!life.expired())
            onLineTap();
    };
    updateTexts();
}

void Task::closeTaskText()
{
    drop(lineText_);
    drop(hintText_);
    drop(lineButton_);
}

void Task::layoutTaskText()
{
    if (!lineText_ || !hintText_ || !lineButton_)
        return;
    // The texts' widths are screen pixels already: only the left margin scales.
    const int left = toInt(10 * scaleX_);
    const int right = left + std::max(lineText_->getTextWidth(), hintText_->getTextWidth()) + 10;
    // Each line as high as its font draws it, descenders included.
    const int lineTop = toInt(160 * scaleY_);
    const int hintTop = std::max(toInt(180 * scaleY_), lineTop + lineText_->getTextHeight());
    const int hintBottom = std::max(toInt(200 * scaleY_), hintTop + hintText_->getTextHeight());
    lineText_->setRect({left, lineTop, right, hintTop});
    hintText_->setRect({left, hintTop, right, hintBottom});
    lineButton_->setRect({left, toInt(140 * scaleY_), right, std::max(toInt(220 * scaleY_), hintBottom)});
    lineText_->setVisible(true);
    hintText_->setVisible(true);
    lineButton_->setVisible(true);
}

void Task::openTaskPanel()
{
    if (panelImage_) {
        updateTexts();
        return;
    }
    I_gEngine* eng = Plug::find(svc::gEngine);
    if (!eng)
        return;
    const std::wstring dir = widgets::uiMediaPath() + L"任务/";
    panelImage_ = widgets::makeImage(dir + L"任务.png", nullptr);
    panelImage_->setScaleImage(true);
    panelImage_->setVisible(false);
    const int x1 = (screenW_ - pw_) / 2, y1 = (screenH_ - ph_) / 2;
    panelImage_->setRect({x1, y1, x1 + pw_, y1 + ph_});

    std::weak_ptr<bool> life = alive_;
    completeButton_ = std::make_shared<UIButton>();
    completeButton_->loadFile(dir + L"完成任务.png", dir + L"完成任务2.png", panelImage_);
    const int bx = (pw_ - bw_) / 2, by = ph_ - 3 * (bh_ / 2);
    completeButton_->setRect({bx, by, bx + bw_, by + bh_});
    completeButton_->setScaleImage(true);
    completeButton_->showPressed(false);
    completeButton_->click = [this, life](bool) {
        if (!life.expired())
            onCompleteTap();
    };

    const std::wstring switches = widgets::uiMediaPath() + L"phoneUI/开关/";
    // The switch sticks out over the panel's upper right corner: a child of
    // the panel would be clipped by its edge, so it stands on its own, over it.
    closeSwitch_ = std::make_shared<UIButton>();
    closeSwitch_->loadFile(switches + L"未点击.png", switches + L"点击.png", nullptr);
    const int edge = x1 + pw_ + toInt(18 * m_), top = y1 + toInt(-16 * m_);
    closeSwitch_->setRect({edge - s_, top, edge, top + s_});
    closeSwitch_->setScaleImage(true);
    closeSwitch_->showPressed(false);
    closeSwitch_->click = [this, life](bool) {
        if (!life.expired())
            onCloseTap();
    };

    struct Label {
        const wchar_t* key;
        int row;
    };
    for (const Label& l : {Label{L"set.主线任务", 3}, Label{L"set.描述", 8}, Label{L"set.任务奖励", 16}}) {
        const int lx = 3 * gx_, ly = l.row * gy_;
        I_Text* label = eng->createText(T(l.key).c_str(), {lx, ly, lx + 200, ly + 40}, panelImage_);
        label->setFontSize(24);
        label->setOverrideColor(255, 255, 255, 255);
        // Text sizes are screen pixels already: the box takes them as they are.
        label->setRect({lx, ly, lx + label->getTextWidth(), ly + label->getTextHeight()});
        labels_.push_back(label);
    }
    for (I_Text** t : {&titleText_, &descText_, &rewardText_}) {
        *t = eng->createText(L"", {0, 0, 10, 10}, panelImage_);
        (*t)->setFontSize(f_);
        (*t)->setOverrideColor(255, 255, 255, 255);
        // The description and the rewards carry their own breaks, which the
        // text element follows only with word wrap on; their lines fit the box.
        (*t)->setWordWrap(t != &titleText_);
    }
    updateTexts();
    panelImage_->setVisible(true);
}

void Task::closeTaskPanel()
{
    drop(completeButton_);
    drop(closeSwitch_);
    drop(titleText_);
    drop(descText_);
    drop(rewardText_);
    for (I_Text*& label : labels_)
        drop(label);
    labels_.clear();
    if (panelImage_) {
        panelImage_->setVisible(false);
        panelImage_->remove();
        panelImage_ = nullptr;
    }
}

void Task::updateTexts()
{
    if (!panelOpen_ && lineText_) {
        lineText_->setText((T(L"set.任务") + buildTaskLine(curTaskId_)).c_str());
        layoutTaskText();
    } else if (panelOpen_ && titleText_) {
        titleText_->setText(buildTaskLine(curTaskId_).c_str());
        descText_->setText(buildDescription().c_str());
        rewardText_->setText(buildRewardText(curTaskId_).c_str());
        layoutPanelTexts();
        if (completeButton_)
            completeButton_->setVisible(claimable_);
    }
}

void Task::layoutPanelTexts()
{
    if (!titleText_ || !descText_ || !rewardText_)
        return;
    const int x = 3 * gx_;
    titleText_->setRect({x, 5 * gy_, x + titleText_->getTextWidth(), 5 * gy_ + titleText_->getTextHeight()});
    descText_->setRect({x, 10 * gy_, x + dw_, 10 * gy_ + dh_});
    rewardText_->setRect({x, 18 * gy_, x + dw_, 18 * gy_ + dh_});
}

std::wstring Task::buildDescription()
{
    const TaskInfo* t = current();
    return t ? wrapText(t->description, dw_, f_, !english()) : std::wstring();
}

std::wstring Task::wrapText(const std::wstring& text, int width, int fontSize, bool chinese)
{
    constexpr std::size_t kMax = 1023;
    const int perLine = std::max(1, fontSize > 0 ? width / fontSize : width);
    std::wstring out;
    int counter = 0;
    for (wchar_t c : text) {
        if (c == L' ') {
            counter = 0;
            if (chinese)
                c = L'\n';
        } else if (counter >= perLine) {
            if (out.size() >= kMax)
                break;
            if (textwrap::closingMark(c) && counter > 1) {
                // A closing mark never starts a line: the character it
                // closes goes down with it.
                out.insert(out.size() - 1, 1, L'\n');
                counter = 1;
            } else {
                out += L'\n';
                counter = 0;
            }
        }
        if (out.size() >= kMax)
            break;
        out += c;
        ++counter;
    }
    return out;
}

void Task::onLineTap()
{
    if (panelOpen_)
        return;
    if (hudVisible)
        hudVisible(false); // hides the HUD, which removes this line
    showPanel(true);
}

void Task::onCompleteTap()
{
    if (panelOpen_ && claimable_)
        completeTask();
}

void Task::onCloseTap()
{
    if (!panelOpen_)
        return;
    if (hudVisible)
        hudVisible(true);
    showPanel(false);
}

bool Task::eventTouch(bool down, float x, float y)
{
    if (!hasCurrent())
        return false;
    // Each button is held here while it handles the touch: its tap may remove it.
    if (!panelOpen_) {
        std::shared_ptr<UIButton> line = lineButton_;
        return line && line->eventTouch(down, x, y);
    }
    std::shared_ptr<UIButton> complete = completeButton_;
    if (complete && complete->isVisible() && complete->eventTouch(down, x, y))
        return true;
    std::shared_ptr<UIButton> close = closeSwitch_;
    return close && close->eventTouch(down, x, y);
}
