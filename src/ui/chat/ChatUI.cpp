/*
 * Builds the chat window from pictures, buttons and a native text field, and passes the player's
 * choices on through hooks. toggle drives the life cycle: opening calls PhoneCreate, which tears
 * down leftovers and builds everything under root_, and closing calls teardown and hands the chat
 * lists back to their default place. Touches enter through eventTouch and reach the widgets' click
 * functions, while finished text comes back through onFieldDone to onSend. selectedTab_ outlives
 * teardown, so the window reopens on the last chosen tab.
 */
#include "ui/chat/ChatUI.h"

#include "core/plug/Plug.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "engine/input/I_TxtInput.h"
#include "widgets/WidgetMakers.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>

namespace {

const wchar_t* const kTabNames[6] = {L"世界", L"家族", L"队伍", L"当前", L"系统", L"综合"};

// Truncates toward zero: 601 design units at a factor of 1.5 become 901 pixels.
int scaled(int design, float f) { return static_cast<int>(static_cast<float>(design) * f); }

Rect2D scaledRect(int x1, int y1, int x2, int y2, float f)
{
    return {scaled(x1, f), scaled(y1, f), scaled(x2, f), scaled(y2, f)};
}

} // namespace

ChatUI::~ChatUI()
{
    *alive_ = false;
    // The widgets are removed only while the engine still exists.
    if (widgets::engine())
        teardown();
}

void ChatUI::toggle()
{
    if (open_) {
        field_.setVisible(false);
        teardown();
        open_ = false; // closed before the HUD is asked back
        if (onHudVisible)
            onHudVisible(true);
        if (onPlaceChat)
            onPlaceChat(0, 0, 0, 0, true);
        if (onSelectChannel)
            onSelectChannel(5);
        return;
    }
    PhoneCreate();
    // Without an engine no window was built, so the HUD stays as it is and open_ stays false.
    if (!root_)
        return;
    if (onHudVisible)
        onHudVisible(false);
    if (onSelectChannel)
        onSelectChannel(selectedTab_);
    // Visibility and open_ are set after the hooks, so a setShown(false) made while the HUD hides
    // does not leave the new window hidden.
    root_->setVisible(true);
    open_ = true;
}

// Removes the children before root_, their parent, and nulls the raw pointers, so a second call
// finds no pictures left to remove. The native field is not part of this; callers hide it
// themselves.
void ChatUI::teardown()
{
    inputFrame_.remove();
    emoticon_.remove();
    close_.remove();
    for (auto& tab : tabs_)
        tab->remove();
    tabs_.clear();
    if (inputText_) {
        inputText_->remove();
        inputText_ = nullptr;
    }
    for (I_GUIImage** image : {&dialog_, &label_, &root_})
        if (*image) {
            (*image)->remove();
            *image = nullptr;
        }
}

void ChatUI::PhoneCreate()
{
    I_gEngine* eng = widgets::engine();
    if (!eng)
        return;
    // A window hidden (not closed) by the HUD is built again from scratch.
    teardown();
    base_ = widgets::uiMediaPath() + L"聊天/";
    int w = 1280, h = 720;
    eng->getScreenSize(w, h);
    // The smaller ratio keeps the window's proportions and fits it on screen. At 1920x1080 the
    // factor is 1.5, so the root is 1164 by 901 pixels and starts at (378, 89).
    const float f = std::min(static_cast<float>(w) / 1280.0f, static_cast<float>(h) / 720.0f);

    const int rootW = scaled(776, f), rootH = scaled(601, f);
    const int rootX = (w - rootW) / 2, rootY = (h - rootH) / 2;
    root_ =
        widgets::makePicture(base_ + L"背景.png", nullptr, {rootX, rootY, rootX + rootW, rootY + rootH}, false);
    dialog_ = widgets::makePicture(base_ + L"对话框.png", root_, scaledRect(144, 127, 737, 587, f), true);

    // Filled once and kept across openings; both the tabs and the label of the selected channel
    // take their picture names from here.
    if (tabImages_.empty())
        for (int i = 0; i < 6; ++i)
            tabImages_[i] = std::wstring(kTabNames[i]) + L"1.png";

    const int tabH = scaled(66, f);
    for (int i = 0; i < 6; ++i) {
        auto tab = std::make_unique<ClickButton>();
        tab->loadFile(base_ + tabImages_[i], base_ + kTabNames[i] + L"2.png", root_);
        tab->setScaleImage(true);
        // Each tab sits one tab height plus 11 units below the one before: at factor 1 the tops
        // are 137, 214 and 291, relative to the root.
        const int y = scaled(137 + 11 * i, f);
        tab->setRect({scaled(16, f), i * tabH + y, scaled(108, f) + scaled(16, f), (i + 1) * tabH + y});
        tab->showPressed(i == selectedTab_);
        tab->click = [this, i](bool) { selectTab(i); };
        tabs_.push_back(std::move(tab));
    }

    const Rect2D labelRect = scaledRect(25, 45, 133, 109, f);
    label_ = widgets::makePicture(base_ + tabImages_[selectedTab_], root_, labelRect, true);

    const Rect2D emoticonRect = scaledRect(559, 49, 616, 108, f);
    emoticon_.loadFile(base_ + L"表情1.png", base_ + L"表情2.png", root_);
    emoticon_.setScaleImage(true);
    emoticon_.setRect(emoticonRect);
    emoticon_.showPressed(false);
    emoticon_.click = nullptr;

    const Rect2D frameRect = scaledRect(152, 50, 556, 110, f);
    inputFrame_.loadFile(base_ + L"聊天框.png", root_);
    inputFrame_.setRect(frameRect);
    inputFrame_.click = [this](bool down) {
        field_.edit();
        PostChatButton(down);
    };
    inputText_ =
        eng->createText(L"",
                        {scaled(2, f), scaled(6, f), scaled(2, f) + scaled(frameRect.x2 - frameRect.x1, f),
                         scaled(6, f) + scaled(frameRect.y2 - frameRect.y1, f)},
                        inputFrame_.getImage());
    if (inputText_) {
        inputText_->setOverrideColor(255, 255, 255, 255);
        inputText_->setFontSize(28);
    }

    // The last two values are width and height, not a corner. The root's offset is added because
    // the native field uses screen pixels. At 1280x720 the root starts at (252, 59), which gives x
    // 405, y 119, width 401 and height 44.
    fieldRect_ = {labelRect.x2 + rootX + 20, labelRect.y1 + rootY + 15, emoticonRect.x1 - labelRect.x2 - 25,
                  labelRect.y2 - labelRect.y1 - 20};
    TextField::Style style;
    style.background = true;
    style.red = 155 / 255.0f;
    style.green = 126 / 255.0f;
    style.blue = 108 / 255.0f;
    style.scroll = true;
    field_.create(
        RECT_IOS{fieldRect_.x1, fieldRect_.y1, fieldRect_.x2, fieldRect_.y2},
        [this](const wchar_t* text) { onFieldDone(text); }, style);
    field_.setVisible(false);

    // In the window's upper right corner, inside its edge: the window clips
    // what hangs over it.
    const int closeSize = scaled(72, f), closeMargin = scaled(12, f);
    close_.loadFile(widgets::uiMediaPath() + L"phoneUI/开关/未点击.png",
                    widgets::uiMediaPath() + L"phoneUI/开关/点击.png", root_);
    close_.setScaleImage(true);
    close_.setRect({rootW - closeMargin - closeSize, closeMargin, rootW - closeMargin, closeMargin + closeSize});
    close_.showPressed(false);
    close_.click = [this](bool) {
        field_.endEdit();
        toggle();
    };

    // Uses the absolute rectangle, since the dialog's own coordinates are relative to the root.
    if (onPlaceChat) {
        const Rect2D d = dialog_->getAbsoluteRect();
        onPlaceChat(d.x1, d.y1, d.x2, d.y2, true);
    }
}

// Needs built tabs and an index from 0 to 5. The label is replaced by a new picture in the old
// one's rectangle.
void ChatUI::selectTab(int i)
{
    for (auto& tab : tabs_)
        tab->showPressed(false);
    tabs_[static_cast<std::size_t>(i)]->showPressed(true);
    if (onSelectChannel)
        onSelectChannel(i);
    selectedTab_ = i;
    if (label_ && root_) {
        const Rect2D r = label_->getRect();
        label_->remove();
        label_ = widgets::makePicture(base_ + tabImages_[i], root_, r, true);
    }
}

// Hides without tearing down and calls no hooks of its own, unlike toggle. Since open_ goes false,
// the next open builds the window afresh; after a real close root_ is null and nothing happens.
void ChatUI::setShown(bool show)
{
    if (!root_)
        return;
    if (!show) {
        // The native field lies over the window: it goes with it.
        field_.endEdit();
        field_.setVisible(false);
    }
    root_->setVisible(show);
    open_ = show;
}

void ChatUI::PostChatButton(bool down)
{
    if (down)
        return;
    if (auto* input = Plug::find(svc::TxtInput)) {
        std::weak_ptr<bool> life = alive_;
        input->setOnInput([this, life](const wchar_t* text) {
            if (life.expired())
                return;
            // Null counts as empty text. The copy in typed_ outlasts the call.
            typed_ = text ? text : L"";
            setInputText(typed_.c_str());
        });
    }
}

void ChatUI::setInputText(const wchar_t* text)
{
    if (inputText_)
        inputText_->setText(text);
}

void ChatUI::onFieldDone(const wchar_t* text)
{
    field_.setVisible(false);
    // Empty input hides the field but sends nothing.
    if (!text || !*text)
        return;
    if (onSend)
        onSend(text);
    // Cleared only after onSend has run, so the hook receives the text even if the pointer refers
    // to the field's own storage.
    field_.setText(L"");
}

// The first widget that takes the touch ends the search. The close button comes last and its
// result is returned at once, because its click can tear down the tabs and the rest of the window.
bool ChatUI::eventTouch(bool down, float x, float y)
{
    if (!open_)
        return false;
    for (auto& tab : tabs_)
        if (tab->eventTouch(down, x, y))
            return true;
    if (inputFrame_.eventTouch(down, x, y))
        return true;
    if (emoticon_.eventTouch(down, x, y))
        return true;
    return close_.eventTouch(down, x, y);
}
