/*
 * Builds and tears down the widgets of an events panel, and holds the helper functions for its
 * hooks, keys and texts. Widgets that were really made go into PanelParts' lists, so clear() can
 * remove them without null checks. The text helpers turn a missing module or table row into an
 * empty string, and the others build their fallbacks on that.
 */
#include "quests/events/PanelParts.h"

#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetMakers.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>

namespace events {

void holdGame(const std::function<void(bool)>& cameraLock, const std::function<void(bool)>& hudVisible, bool panelOpen)
{
    if (cameraLock)
        cameraLock(panelOpen);
    if (hudVisible)
        hudVisible(!panelOpen);
}

bool panelKey(const xEvent::xKeyInput& key, int toggleKey, bool open, const std::function<void(bool)>& show)
{
    constexpr int kKeyEsc = 27;
    if (key.PressedDown)
        return false;
    // Esc asks for closing even when `open` is false, so `show` must accept a repeated close. It
    // must also hold a function, since it is called unchecked.
    if (key.Key == kKeyEsc) {
        show(false);
        return false;
    }
    if (key.Key == toggleKey) {
        show(!open);
        return true;
    }
    return false;
}

std::wstring uiPicture(const std::wstring& name) { return widgets::uiMediaPath() + L"phoneUI/" + name; }

I_GUIImage* PanelParts::picture(const std::wstring& path, I_GUIImage* parent, const Rect2D& rect)
{
    I_GUIImage* image = widgets::makePicture(path, parent, rect, true);
    if (image)
        images_.push_back(image);
    return image;
}

I_Text* PanelParts::text(const std::wstring& text, const Rect2D& rect, I_GUIImage* parent, int fontSize)
{
    I_gEngine* eng = widgets::engine();
    if (!eng)
        return nullptr;
    I_Text* t = eng->createText(text.c_str(), rect, parent);
    if (!t)
        return nullptr;
    t->setFontSize(fontSize);
    texts_.push_back(t);
    return t;
}

// Reverse order removes child texts and pictures before the parents made earlier. Two clears
// within one tap would destroy the button whose handler is still running.
void PanelParts::clear()
{
    retired_.clear();
    for (auto& b : buttons_) {
        b->remove();
        retired_.push_back(std::move(b));
    }
    buttons_.clear();
    for (auto it = texts_.rbegin(); it != texts_.rend(); ++it)
        (*it)->remove();
    texts_.clear();
    for (auto it = images_.rbegin(); it != images_.rend(); ++it)
        (*it)->remove();
    images_.clear();
}

} // namespace events

#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"

namespace events {

std::wstring localText(const wchar_t* key)
{
    auto* lang = Plug::find(svc::MultiLanguage);
    const wchar_t* t = lang ? lang->getText(key) : nullptr;
    return t ? t : L"";
}

// Only the first "%d" is replaced: "Lv %d" with 30 gives "Lv 30". Without one the number is
// appended, so an empty text yields just "30".
std::wstring withNumber(const std::wstring& text, int number)
{
    const std::size_t at = text.find(L"%d");
    if (at == std::wstring::npos)
        return text + std::to_wstring(number);
    return text.substr(0, at) + std::to_wstring(number) + text.substr(at + 2);
}

std::wstring knownText(const std::wstring& sent)
{
    if (sent.empty())
        return sent;
    const std::wstring known = localText((L"set." + sent).c_str());
    return known.empty() ? sent : known;
}

} // namespace events
