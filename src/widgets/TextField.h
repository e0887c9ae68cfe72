// A panel's text field: a native "TxtFrame" view over the screen, made on the
// panel's first build and kept while the panel lives. The view keeps its own
// copy of the finished-text handler, so the handler reaches the panel only
// while this widget exists. Every call does nothing before the field is made.
// Main thread only.
#pragma once

#include "engine/input/I_TxtFrame.h"

#include <functional>
#include <memory>
#include <string>

class TextField {
public:
    using Maker = std::function<std::shared_ptr<I_TxtFrame>()>;
    // The looks a field gets when it is made.
    struct Style {
        bool background = false;
        float red = 0, green = 0, blue = 0, alpha = 1; // 0 to 1
        bool scroll = false;
    };

    TextField() = default;
    TextField(const TextField&) = delete;
    TextField& operator=(const TextField&) = delete;

    // Makes the field at `rect` (screen pixels) with `done` for the text the
    // player finishes with Return, through `make` (empty: a private
    // "TxtFrame"). A field already made stays as it is. False without a field.
    bool create(const RECT_IOS& rect, std::function<void(const wchar_t*)> done, const Style& style,
                const Maker& make = nullptr);
    I_TxtFrame* frame() const { return frame_.get(); }

    void setText(const std::wstring& text);
    void setFontSize(int size);
    void setVisible(bool visible);
    // Shown with the focus: the player types into it.
    void edit();
    // The focus taken away without handing on the text.
    void endEdit();

private:
    std::shared_ptr<I_TxtFrame> frame_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
