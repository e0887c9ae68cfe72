// The widgets one open panel is built of, kept so that closing removes each
// wrapper exactly once: the buttons first, then texts and pictures, the last
// made first.
#pragma once

#include "engine/gui/Rect2D.h"
#include "engine/xEvent.h"

#include <functional>

#include <memory>
#include <string>
#include <vector>

class I_GUIImage;
class I_Text;
class UIButton;

namespace events {

class PanelParts {
public:
    PanelParts() = default;
    ~PanelParts() { clear(); }
    PanelParts(const PanelParts&) = delete;
    PanelParts& operator=(const PanelParts&) = delete;

    // A picture scaled into `rect` under `parent` (the screen for null), shown.
    I_GUIImage* picture(const std::wstring& path, I_GUIImage* parent, const Rect2D& rect);
    // A text in the game font of `fontSize` under `parent`.
    I_Text* text(const std::wstring& text, const Rect2D& rect, I_GUIImage* parent, int fontSize);
    // Keeps a loaded button; the panel still owns the pointer it gets back.
    template <class B>
    B* keep(std::unique_ptr<B> button)
    {
        B* raw = button.get();
        buttons_.emplace_back(std::move(button));
        return raw;
    }
    // Removes every widget kept. The button objects live on until the next
    // clear, so a button whose own tap closed the panel returns safely.
    void clear();

private:
    std::vector<std::unique_ptr<UIButton>> buttons_, retired_;
    std::vector<I_GUIImage*> images_;
    std::vector<I_Text*> texts_;
};

// While an events panel is open the camera holds still and the HUD hides;
// either hook may be empty.
void holdGame(const std::function<void(bool panelOpen)>& cameraLock, const std::function<void(bool visible)>& hudVisible,
              bool panelOpen);
// An events panel's keys, acted on as they are released: Esc closes the panel
// and goes on to others (false), `toggleKey` opens or closes it and is used
// (true); `show` gets the state wanted.
bool panelKey(const xEvent::xKeyInput& key, int toggleKey, bool open, const std::function<void(bool open)>& show);

// The UI picture folder + "phoneUI/" + name.
std::wstring uiPicture(const std::wstring& name);

} // namespace events

namespace events {
// The localised text of a "set." key; empty without the language module.
std::wstring localText(const wchar_t* key);
// A text the server sent, in the player's language where the tables have a
// row for it ("set." + the text), else as sent.
std::wstring knownText(const std::wstring& sent);
// `text` with its "%d" replaced by `number` (the number alone without a
// "%d", as for a missing table row).
std::wstring withNumber(const std::wstring& text, int number);
} // namespace events
