// The chat window: a centred window with six channel tabs, the label of the
// selected channel, a text field to type in, an emoticon button and a close
// button. While it is open the chat lists lie over its dialog area and the HUD
// is hidden. Built on every opening and torn down on every closing; the UI
// fills the hooks and offers it touches.
#pragma once

#include "contracts/I_HudPanel.h"
#include "widgets/TextField.h"
#include "widgets/UIButton.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class I_GUIImage;
class I_Text;

class ChatUI : public I_HudPanel {
public:
    std::function<void(int)> onSelectChannel;
    std::function<void(int, int, int, int, bool)> onPlaceChat;
    std::function<void(const wchar_t*)> onSend;
    std::function<void(bool)> onHudVisible;
    std::function<void(int, int, int, int)> onChatRect;

    ChatUI() = default;
    ~ChatUI() override;

    // Opens the window when closed, closes it when open.
    void toggle();
    // Shows or hides a built window.
    void setShown(bool show);
    // The release on the input frame hands the text input a function that shows what it delivers.
    void PostChatButton(bool down);
    void setInputText(const wchar_t* text);

    // I_HudPanel
    bool eventTouch(bool down, float x, float y) override;
    bool isOpen() override { return open_; }
    void open() override
    {
        if (!open_)
            toggle();
    }
    void close() override
    {
        if (open_)
            toggle();
    }
    void setVisible(bool visible) override { setShown(visible); }

    // State, for the checks.
    I_GUIImage* root() const { return root_; }
    I_GUIImage* dialog() const { return dialog_; }
    I_GUIImage* label() const { return label_; }
    I_Text* inputText() const { return inputText_; }
    I_TxtFrame* field() const { return field_.frame(); }
    ClickButton* tab(int i) const
    {
        return i >= 0 && i < static_cast<int>(tabs_.size()) ? tabs_[i].get() : nullptr;
    }
    ClickButton& emoticon() { return emoticon_; }
    ClickButton& closeButton() { return close_; }
    PanelImg& inputFrame() { return inputFrame_; }
    int selectedTab() const { return selectedTab_; }
    const std::wstring& typedText() const { return typed_; }
    // The native field's rectangle in screen pixels (x, y, width, height).
    Rect2D fieldRect() const { return fieldRect_; }

private:
    void PhoneCreate();
    void teardown();
    void selectTab(int i);
    void onFieldDone(const wchar_t* text);

    std::vector<std::unique_ptr<ClickButton>> tabs_;
    std::map<int, std::wstring> tabImages_;
    I_GUIImage* root_ = nullptr;
    I_GUIImage* dialog_ = nullptr;
    I_Text* inputText_ = nullptr;
    I_GUIImage* label_ = nullptr;
    PanelImg inputFrame_;
    ClickButton emoticon_;
    ClickButton close_;
    bool open_ = false;
    std::wstring typed_;
    int selectedTab_ = 3;
    TextField field_;
    Rect2D fieldRect_{};
    std::wstring base_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
