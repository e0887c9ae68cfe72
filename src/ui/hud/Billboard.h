// The notice board: a large centred board with an announcement and a close
// button. The text's first character may choose one of three layouts (0 lines,
// 1 a numbered list, 2 a bar-separated list); the board re-flows the text
// into at most ten entries and inserts spaces where a line would run wider
// than the text box, so that the text element's word wrap can break it.
// Main thread only.
#pragma once

#include "engine/xEvent.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class I_GUIImage;
class I_Text;
class UIButton;

class Billboard {
public:
    Billboard();
    virtual ~Billboard();
    Billboard(const Billboard&) = delete;
    Billboard& operator=(const Billboard&) = delete;

    // Set by the owner before start.
    std::wstring backgroundPath, maskPath, buttonPath, buttonPressedPath;
    int buttonWidth = 0, buttonHeight = 0;
    int boardWidth = 0, boardHeight = 0;
    int boardX = 0, boardY = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    bool wordWrap = true;

    // Registers the board's touch handler (priority 1) with the engine's receiver.
    virtual void start();
    // Builds the board and shows the text; `done` runs once when the player
    // closes it. A board already open is rebuilt with the new text, and the
    // earlier callbacks still run at that close.
    virtual void show(const wchar_t* text, std::function<void()> done);
    // The close button's click: removes the board, then runs the callbacks.
    void close();
    // While open, only the close button takes touches.
    bool eventTouch(const xEvent::xTouchInput& t);

    bool isOpen() const { return backgroundImage_ != nullptr; }
    I_GUIImage* background() const { return backgroundImage_; }
    I_GUIImage* mask() const { return maskImage_; }
    I_Text* bodyText() const { return bodyText_; }
    UIButton* closeButton() const { return closeButton_.get(); }
    int bodyFontSize() const { return bodyFontSize_; }

    // The layout of an announcement for a text box `boxWidth` pixels wide,
    // `charWidth` the width of one wide character.
    static std::wstring formatText(const std::wstring& text, int charWidth, int boxWidth);

private:
    void initialize();
    void removeElements();

    I_GUIImage* backgroundImage_ = nullptr;
    I_GUIImage* maskImage_ = nullptr;
    I_Text* bodyText_ = nullptr;
    std::unique_ptr<UIButton> closeButton_;
    std::unique_ptr<UIButton> retired_; // the last close button, kept until its click has returned
    int bodyFontSize_ = 0;
    std::vector<std::function<void()>> onClose_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
