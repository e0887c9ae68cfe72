/*
 * Settles which movement scheme the player uses, from the saved option when there is one and
 * otherwise through a dialog built on first need. applySavedMethod decides between the two. In the
 * dialog a tapped choice changes only method_; nothing is applied or saved until the OK button
 * runs confirm. Being open and being covered are separate flags, and the background shows only
 * while the first is set and the second is not. The owner has to set the hooks before the calls
 * that should reach them, since an empty hook is skipped.
 */
#include "ui/controls/ControlMethod.h"

#include "core/config/I_SaveOption.h"
#include "core/config/UserOptions.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "widgets/LightButton.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetMakers.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>
#include <string>

namespace {

constexpr const wchar_t* kKey = L"set.operatorMethod";
constexpr const wchar_t* kFolder = L"phoneUI/设置/操作方式/";

// The tip after a choice, in the player's language.
std::wstring changeLaterTip()
{
    constexpr const wchar_t* kChinese = L"可以在游戏设置中进行操作模式修改";
    auto* lang = Plug::find(svc::MultiLanguage);
    const wchar_t* t = lang ? lang->getText(L"set.可以在游戏设置中进行操作模式修改") : nullptr;
    // A missing language service, a null and an empty translation all end in the Chinese text, so
    // the tip is never blank.
    return t && *t ? std::wstring(t) : std::wstring(kChinese);
}

} // namespace

ControlMethod::ControlMethod() = default;

ControlMethod::~ControlMethod()
{
    // The buttons and pictures were created with background_ as their parent, so they go first and
    // the parent last.
    for (auto& b : okButtons_)
        b->remove();
    for (auto& b : choiceButtons_)
        b->remove();
    for (I_GUIImage* p : pictures_)
        p->remove();
    if (background_)
        background_->remove();
}

void ControlMethod::applySavedMethod()
{
    I_SaveOption* options = useroptions::get();
    // Options that are not loaded yet count as no choice, so the dialog opens instead of a scheme
    // being read too early.
    if (options && useroptions::loaded())
        method_ = options->getInt(kKey);
    else
        method_ = kNotChosen;
    if (method_ == kNotChosen) {
        createControlMethod();
        setVisible(true);
    } else if (setControlMethod) {
        // Every value that gets here except 0 selects the stick, not just 1.
        setControlMethod(method_ != kPad);
    }
}

void ControlMethod::createControlMethod()
{
    // Later openings reuse the first build; a second one would append another set of buttons and
    // pictures.
    if (background_)
        return;
    I_gEngine* engine = widgets::engine();
    if (!engine)
        return;
    int w = 0, h = 0;
    engine->getScreenSize(w, h);
    scaleX_ = float(w) / 1280.f;
    scaleY_ = float(h) / 720.f;
    minScale_ = std::min(scaleX_, scaleY_);
    const std::wstring dir = widgets::uiMediaPath() + kFolder;
    auto sx = [this](int v) { return int(float(v) * scaleX_); };
    auto sy = [this](int v) { return int(float(v) * scaleY_); };

    // Equal margins centre the dialog: at 1920 x 1080 the width is int(898.5) = 898, so left is
    // 511 and the right edge 1409.
    const int left = (w - sx(599)) / 2, top = (h - sy(549)) / 2;
    background_ = widgets::makePicture(dir + L"操作背景.png", nullptr, Rect2D{left, top, w - left, h - top}, true);
    if (!background_)
        return;

    const struct {
        const wchar_t* file;
        Rect2D rect;
    } pictures[] = {{L"操控拖拽图.png", {93, 74, 241, 302}}, {L"实体按键图.png", {350, 74, 498, 302}}};
    for (const auto& p : pictures)
        if (I_GUIImage* img =
                widgets::makePicture(dir + p.file, background_, widgets::scaled(p.rect, scaleX_, scaleY_), true))
            pictures_.push_back(img);

    const struct {
        const wchar_t* normal;
        const wchar_t* lit;
        Rect2D rect;
        int id;
        int chosen;
    } choices[] = {{L"触控拖拽1.png", L"触控拖拽2.png", {125, 338, 221, 398}, 0, kStick},
                   {L"实体按键1.png", L"实体按键2.png", {372, 338, 468, 398}, 1, kPad}};
    for (const auto& c : choices) {
        auto b = widgets::makeLightButton(dir + c.normal, dir + c.normal, dir + c.lit, background_,
                                          widgets::scaled(c.rect, scaleX_, scaleY_), c.id);
        // Copied so that the callback owns its value: the choices table is gone once this function
        // returns.
        const int chosen = c.chosen;
        b->click = [this, chosen](bool) { method_ = chosen; };
        choiceButtons_.push_back(std::move(b));
    }

    auto ok = widgets::makeButton(dir + L"确定1.png", dir + L"确定2.png", background_,
                                  widgets::scaled(Rect2D{250, 430, 346, 490}, scaleX_, scaleY_), true);
    ok->click = [this](bool) { confirm(); };
    okButtons_.push_back(std::move(ok));
}

void ControlMethod::setVisible(bool shown)
{
    visible_ = shown;
    if (background_)
        background_->setVisible(shown && !covered_);
    if (panelHook)
        panelHook(shown);
    if (hudHook)
        hudHook(!shown);
}

// Runs no hooks and keeps visible_, so uncovering brings the open dialog back as it was.
void ControlMethod::setCovered(bool covered)
{
    covered_ = covered;
    if (background_)
        background_->setVisible(visible_ && !covered_);
}

void ControlMethod::close()
{
    // Closing a closed dialog must not run the hooks again, as hudHook would be told to show the
    // HUD.
    if (visible_)
        setVisible(false);
}

bool ControlMethod::onTouch(bool pressed, float x, float y)
{
    if (background_ && !background_->isVisible())
        return false;
    for (auto& b : okButtons_)
        if (b->eventTouch(pressed, x, y))
            return true;
    for (auto& b : choiceButtons_) {
        if (b->eventTouch(pressed, x, y)) {
            // All the choices get the touched id, so the highlight can leave the old one as well
            // as reach the new one.
            for (auto& other : choiceButtons_)
                other->lightIf(b->id);
            return true;
        }
    }
    return false;
}

void ControlMethod::confirm()
{
    if (method_ != kPad && method_ != kStick)
        return; // no choice yet: the dialog stays
    // Applied before saving, so the choice takes effect even when there is no options service to
    // store it.
    if (setControlMethod)
        setControlMethod(method_ == kStick);
    if (I_SaveOption* options = useroptions::get()) {
        options->setInt(kKey, method_);
        options->save();
    }
    // Closed first: the tip is the world's, not the dialog's.
    setVisible(false);
    if (tipHook)
        tipHook(changeLaterTip().c_str(), 2000, nullptr);
}

UIButton* ControlMethod::okButton() const { return okButtons_.empty() ? nullptr : okButtons_.front().get(); }

// Null before the dialog is built and for an unknown id.
LightButton* ControlMethod::choice(int id) const
{
    for (auto& b : choiceButtons_)
        if (b->id == id)
            return b.get();
    return nullptr;
}
