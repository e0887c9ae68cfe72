// A text field of the game's GUI, drawn in the game font. Irrlicht 1.8's own
// edit box widens pasted UTF-8 byte by byte and its X11 device has no input
// method, so this element does its own editing: typed keys, UTF-8 pastes from
// the clipboard, the return key, caret moves and deletions. Every insertion
// is first proposed to `onChange`, which may refuse it.
#pragma once

#include <irrlicht.h>

#include <functional>
#include <string>

class TextFieldElement : public irr::gui::IGUIElement {
public:
    TextFieldElement(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent,
                     const irr::core::rect<irr::s32>& rect);
    ~TextFieldElement() override;

    std::function<void()> onBeginEditing;
    std::function<bool(const std::wstring& replacement)> onChange;
    // Where pastes come from; by default the device's clipboard (UTF-8). The
    // X11 clipboard answers later: an empty answer is asked again on the
    // following frames, for up to a second.
    std::function<std::string()> clipboard;

    void setValue(const std::wstring& text);
    const std::wstring& value() const { return value_; }
    size_t caret() const { return caret_; }
    void setFont(irr::gui::IGUIFont* font);
    void setColors(irr::video::SColor text, irr::video::SColor background);
    void setEditable(bool editable) { editable_ = editable; }
    void setAlignment(int alignment) { alignment_ = alignment; }
    bool isFocused() const;

    bool OnEvent(const irr::SEvent& event) override;
    void draw() override;
    void OnPostRender(irr::u32 timeMs) override;
    bool pastePending() const { return pastePending_; }

private:
    bool onKey(const irr::SEvent::SKeyInput& key);
    void propose(const std::wstring& text);

    std::wstring value_;
    size_t caret_ = 0;
    irr::gui::IGUIFont* font_ = nullptr;
    irr::video::SColor textColor_{255, 0, 0, 0};
    irr::video::SColor background_{255, 255, 255, 255};
    bool editable_ = true;
    int alignment_ = 0;
    bool pastePending_ = false;
    irr::u32 pasteDeadline_ = 0; // 0: not started
};
