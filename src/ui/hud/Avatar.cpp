/*
 * Draws a player status panel and its attribute popup, turning the values pushed into its setters
 * into texts, bar widths and a face picture. create() has to run first: it takes the engine, fixes
 * the scale and makes most elements hidden, while the bars are made on their first value. HP,
 * hunger and thirst pass through setBar() for the bar and then setStatus(), which picks the face
 * that applyFace() draws. Money arrives through a network callback instead, and the coordinates
 * are read from the camera on each layout(). Later updates consult the shared visible_ before they
 * show an element.
 */
#include "ui/hud/Avatar.h"

#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "engine/gui/I_Texture.h"
#include "net/I_NetClient.h"
#include "widgets/TextFit.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace {

// The money handler's place among the named message's handlers.
constexpr int kMoneyHandler = 1;

struct AttributeSlot {
    // Compared by content in setAttribute(), so a caller's key has to match letter for letter.
    const wchar_t* key;
    Rect2D rect; // design pixels inside the 381 x 349 popup
    // Stays in the slot until setAttribute() or, for the health slot, applyFace() replaces it.
    const wchar_t* placeholder;
};

// "jiankang" (index 9) shows the face's health word.
const AttributeSlot kAttributeSlots[Avatar::kAttributes] = {
    {L"nickName", {90, 70, 300, 100}, L"1"},   {L"id", {90, 100, 300, 130}, L"2"},
    {L"lv", {90, 155, 190, 180}, L"3"},        {L"exp", {230, 155, 330, 180}, L"4"},
    {L"hp", {90, 195, 190, 230}, L"5"},        {L"thirst", {230, 195, 330, 230}, L"6"},
    {L"attack", {90, 235, 190, 270}, L"7"},    {L"hunger", {230, 235, 330, 270}, L"8"},
    {L"defensive", {90, 275, 190, 330}, L"9"}, {L"jiankang", {230, 275, 330, 330}, L"0"},
};
// applyFace() writes to the element at this index, so moving the row in the table means changing
// this number too.
constexpr int kHealthSlot = 9;

// Per bar: its picture and design left edge and rows; the texts' rows.
struct BarDesign {
    // Relative to the UI media path, which setBar() puts in front.
    const wchar_t* picture;
    // There is no right edge here because it depends on the value: barRight() works it out.
    int left, top, bottom;
    Rect2D text;
};
// The numbers sit over their bar, inside the panel.
const BarDesign kBars[3] = {
    {L"Avatar/血条.png", 84, 25, 33, {84, 20, 176, 38}},
    {L"Avatar/饥饿度.png", 85, 45, 53, {85, 40, 176, 58}},
    {L"Avatar/水滴.png", 85, 65, 73, {85, 60, 176, 78}},
};

// Cuts the fraction off instead of rounding: 70.9 gives 70 and -3.7 gives -3.
int toInt(float v) { return static_cast<int>(v); }

// Takes the pointer by reference and clears it, so a second call on the same member does nothing.
template <class T>
void drop(T*& element)
{
    if (!element)
        return;
    element->remove();
    element = nullptr;
}

// The null test lets setVisible() and setFlyState() run before create(), or while a bar has not
// been made yet.
void show(I_GUIImage* image, bool shown)
{
    if (image)
        image->setVisible(shown);
}

void show(I_Text* text, bool shown)
{
    if (text)
        text->setVisible(shown);
}

// Gives an empty string both when the language service is absent and when it returns no text, so a
// caller needs just one test for its fallback.
std::wstring lookUp(const wchar_t* key)
{
    if (auto* lang = Plug::find(svc::MultiLanguage))
        if (const wchar_t* t = lang->getText(key))
            return t;
    return std::wstring();
}

} // namespace

Avatar::~Avatar()
{
    *alive_ = false;
    // The callback captures this, so it is taken off the network client before the panel goes. The
    // flag keeps a panel that never registered from removing a handler that is not its own.
    if (moneyRegistered_)
        if (auto* net = Plug::find(svc::NetClient))
            net->unregNetCallback(L"钱币数量同步", kMoneyHandler);
    // The elements go with the GUI when the engine goes first.
    if (!engine_ || Plug::find(svc::gEngine) != engine_)
        return;
    // Children go before their parents: closeButton_ and the attribute texts hang on popup_,
    // faceButton_ on background_, and those two images are dropped in the last loop.
    faceButton_.remove();
    closeButton_.remove();
    for (I_Text*& t : attributes_)
        drop(t);
    for (I_Text*& t : barTexts_)
        drop(t);
    for (I_GUIImage*& b : bars_)
        drop(b);
    for (I_Text** t : {&coords_, &name_, &money_, &secondAmount_, &flyTime_, &level_})
        drop(*t);
    for (I_GUIImage** image : {&popup_, &flyIcon_, &walkIcon_, &faceImage_, &background_})
        drop(*image);
}

// Both axes use g_, the smaller of the two screen scales, so pictures keep their proportions. With
// scales 1.5 and 2.0, a design right edge of 70 lands at 70 * 1.5 = 105.
Rect2D Avatar::scaledRect(int x1, int y1, int x2, int y2) const
{
    return {toInt(x1 * g_), toInt(y1 * g_), toInt(x2 * g_), toInt(y2 * g_)};
}

// Needs engine_ to be set. The rectangle is taken as it is, so callers scale it beforehand.
I_Text* Avatar::makeText(const wchar_t* text, Rect2D rect, int fontSize, bool wrap)
{
    I_Text* t = engine_->createText(text, rect, nullptr);
    t->setFontSize(fontSize);
    t->setWordWrap(wrap);
    return t;
}

void Avatar::create()
{
    engine_ = widgets::engine();
    // An existing background marks the panel as built, so a second call adds no duplicates.
    // Without an engine nothing is made, and the null tests in the setters skip the drawing.
    if (!engine_ || background_)
        return;
    engine_->getScreenScale(scaleX_, scaleY_);
    // Has to be set before the first scaledRect() call; createPost() and setBar() rely on it as
    // well.
    g_ = std::min(scaleX_, scaleY_);
    const std::wstring ui = widgets::uiMediaPath();

    background_ = widgets::makeImage(ui + L"Avatar/背景.png", nullptr);
    background_->setRect(scaledRect(0, 0, 180, 120));
    background_->setScaleImage(true);
    background_->setVisible(false);

    // The starting picture matches the initial value of face_, so applyFace() loads a texture only
    // once the state differs.
    faceImage_ = widgets::makeImage(ui + L"Avatar/人物动态/" + facePicture(Normal), nullptr);
    faceImage_->setRect(scaledRect(3, 3, 70, 76));
    faceImage_->setScaleImage(true);
    faceImage_->setVisible(false);

    // An invisible touch area over the face: the popup opens on the lift.
    faceButton_.loadFile(L"", L"", background_);
    faceButton_.setRect(scaledRect(3, 3, 70, 76));
    faceButton_.click = [this](bool down) {
        if (down)
            return;
        openPopup();
    };

    // The popup is built now, hidden, so that attribute values arriving before it is first opened
    // have texts to land in.
    createPost();

    name_ = makeText(L"", scaledRect(75, 0, 275, 77), 20, false);
    name_->setOverrideColor(255, 0, 255, 0);
    name_->setVisible(false);

    // The amount fills its slot right of the coin.
    money_ = makeText(L"0", scaledRect(26, 90, 108, 116), 18, false);
    money_->setTextAlignment(0, 2);
    money_->setOverrideColor(255, 255, 255, 255);
    money_->setVisible(false);
    if (auto* net = Plug::find(svc::NetClient)) {
        // The callback holds just a weak reference: it expires with the panel, and the test then
        // keeps the callback from using this.
        std::weak_ptr<bool> life = alive_;
        net->regNetCallback(
            L"钱币数量同步",
            [this, life](void* data, int len) {
                if (!life.expired())
                    onMoney(data, len);
            },
            kMoneyHandler);
        moneyRegistered_ = true;
    }
    secondAmount_ = makeText(L"0", scaledRect(139, 92, 172, 114), 18, false);
    secondAmount_->setOverrideColor(255, 255, 255, 255);
    secondAmount_->setVisible(false);

    level_ = makeText(L"", scaledRect(18, 0, 68, 77), 18, false);
    level_->setOverrideColor(255, 255, 255, 0);
    level_->setVisible(false);

    flyIcon_ = widgets::makeImage(ui + L"Avatar/飞行.png", nullptr);
    walkIcon_ = widgets::makeImage(ui + L"Avatar/行走.png", nullptr);
    // The icons can share one place because setFlyState() shows at most one of them.
    for (I_GUIImage* icon : {flyIcon_, walkIcon_}) {
        icon->setRect(scaledRect(250, 20, 282, 52));
        icon->setScaleImage(true);
        icon->setVisible(false);
    }
    flyTime_ = makeText(L"0:0", scaledRect(285, 25, 340, 55), 18, true);
    flyTime_->setOverrideColor(255, 0, 0, 0);
    flyTime_->setVisible(false);

    // A provisional place: updateCoords() moves the text and scales its size.
    coords_ = makeText(L"", {0, 0, coordsW_, coordsH_}, 18, false);
    coords_->setOverrideColor(255, 0, 255, 0);
    coords_->setVisible(false);
}

void Avatar::createPost()
{
    if (popup_)
        return;
    int w = 1280, h = 720;
    engine_->getScreenSize(w, h);
    const std::wstring folder = widgets::uiMediaPath() + L"playerAttributes/";
    popup_ = widgets::makeImage(folder + L"角色栏.png", nullptr);
    // The popup is centred by its scaled size. At g_ = 1 on a 1280 x 720 screen the left edge is
    // (1280 - 381) / 2 = 449 and the top is (720 - 349) / 2 = 185.
    const int pw = toInt(381 * g_), ph = toInt(349 * g_);
    const int x = (w - pw) / 2, y = (h - ph) / 2;
    popup_->setRect({x, y, x + pw, y + ph});
    popup_->setScaleImage(true);
    popup_->setVisible(false);

    closeButton_.loadFile(folder + L"open.png", folder + L"close.png", popup_);
    // Everything inside the popup scales with it: by g on both axes.
    closeButton_.setRect(scaledRect(317, 0, 381, 64));
    closeButton_.setScaleImage(true);
    closeButton_.click = [this](bool down) {
        if (!down)
            closePopup();
    };

    for (int i = 0; i < kAttributes; ++i) {
        const Rect2D& r = kAttributeSlots[i].rect;
        Rect2D box = scaledRect(r.x1, r.y1, r.x2, r.y2);
        I_Text* t = engine_->createText(kAttributeSlots[i].placeholder, box, popup_);
        t->setFontSize(24);
        // The right column's values keep to the right, clear of their labels
        // (long in English); the left column's are centred.
        t->setTextAlignment(r.x1 >= 230 ? 1 : 2, 2);
        // Centred down: a row lower than the font grows evenly round its
        // middle, so that nothing of a value is cut.
        if (const int short_ = t->getTextHeight() - (box.y2 - box.y1); short_ > 0) {
            // A shortfall of 5 pixels moves the top up by 2 and the bottom down by 3, so the odd
            // pixel is not lost to the integer division.
            box.y1 -= short_ / 2;
            box.y2 += short_ - short_ / 2;
            t->setRect(box);
        }
        t->setOverrideColor(255, 255, 251, 240);
        attributes_[i] = t;
    }
}

bool Avatar::popupOpen() const { return popup_ && popup_->isVisible(); }

// The hook hears true while the popup is still hidden. Before createPost() has made the popup,
// neither the hook nor anything else runs.
void Avatar::openPopup()
{
    if (!popup_)
        return;
    if (shownHook)
        shownHook(true);
    popup_->bringToFront();
    popup_->setVisible(true);
}

// The hook is told false even if the popup was hidden already, so it has to cope with a repeated
// call.
void Avatar::closePopup()
{
    if (!popup_)
        return;
    // Closed before the hook runs: the HUD it gives back waits for no open window.
    popup_->setVisible(false);
    if (shownHook)
        shownHook(false);
}

// The face is tried first. The close button is asked only while the popup is open, so that a
// hidden button takes no touches.
bool Avatar::eventTouch(bool down, float x, float y)
{
    if (!visible_)
        return false;
    if (faceButton_.eventTouch(down, x, y))
        return true;
    if (popupOpen())
        return closeButton_.eventTouch(down, x, y);
    return false;
}

void Avatar::setVisible(bool visible)
{
    // Remembered for later updates: setBar() and setFlyState() read it before showing an element,
    // and the hunger and thirst warnings stay silent while it is false.
    visible_ = visible;
    for (I_GUIImage* image : {background_, faceImage_})
        show(image, visible);
    for (I_Text* t : {name_, money_, secondAmount_, level_, coords_})
        show(t, visible);
    for (int i = 0; i < 3; ++i) {
        show(barTexts_[i], visible);
        // An empty bar stays hidden when the panel appears, by the same rule that setBar()
        // follows.
        show(bars_[i], visible && barFilled(i));
    }
}

// The size arguments are not needed, because updateCoords() asks the engine for the current scale
// itself.
void Avatar::layout(int, int) { updateCoords(); }

void Avatar::setName(const wchar_t* name)
{
    if (name_ && name)
        name_->setText(name);
}

// Level 7 gives "Lv 7" and level 12 gives "Lv12", four characters each.
std::wstring Avatar::levelText(int level)
{
    return std::wstring(L"Lv") + (level <= 9 ? L" " : L"") + std::to_wstring(level);
}

void Avatar::setLevel(int level)
{
    if (level_)
        level_->setText(levelText(level).c_str());
}

void Avatar::setAttribute(const wchar_t* key, const wchar_t* text)
{
    if (!key || !text)
        return;
    for (int i = 0; i < kAttributes; ++i)
        if (std::wcscmp(kAttributeSlots[i].key, key) == 0) {
            if (attributes_[i]) {
                // The fit is repeated for each new text because its width differs; 24 is the size
                // createPost() gave the element.
                attributes_[i]->setText(text);
                widgets::fitFontSize(attributes_[i], 24);
            }
            return;
        }
}

std::wstring Avatar::barText(int value, int max) { return std::to_wstring(value) + L"/" + std::to_wstring(max); }

// A full bar ends at design x 175. With left 84, g 1, value 50 and max 100, x is 84, full is 175 -
// 84 = 91, and the result is 84 + 45 = 129, the half pixel being cut off.
int Avatar::barRight(int left, float g, int value, int max)
{
    const int x = toInt(left * g);
    if (max <= 0)
        return x; // a level the table lacks: nothing to measure against
    const int full = toInt(175 * g) - x;
    // The share is worked out in floats, since 50 / 100 in integers would already be 0.
    return x + toInt(static_cast<float>(full) * static_cast<float>(value) / static_cast<float>(max));
}

int Avatar::barMax(int which) const { return which == 0 ? maxHp_ : which == 1 ? maxHunger_ : maxThirst_; }

bool Avatar::barFilled(int which) const { return values_[which] > 0 && barMax(which) > 0; }

// The bar's image must exist and its value must be stored: setBar() does both before it calls
// this.
void Avatar::placeBar(int which)
{
    const BarDesign& d = kBars[which];
    bars_[which]->setRect({toInt(d.left * g_), toInt(d.top * g_),
                           barRight(d.left, g_, values_[which], barMax(which)), toInt(d.bottom * g_)});
}

// Callers pass the same maximum that barMax() returns for the bar, because the text uses the
// argument while the width reads the stored one. Image and text are made on the first call and
// reused afterwards.
void Avatar::setBar(int which, int value, int max)
{
    if (!engine_)
        return;
    const BarDesign& d = kBars[which];
    // Kept so that setMaxima() can draw the bar again and setVisible() can tell whether it is
    // empty, both without a new value.
    values_[which] = value;
    if (!bars_[which]) {
        bars_[which] = widgets::makeImage(widgets::uiMediaPath() + d.picture, nullptr);
        bars_[which]->setScaleImage(true);
        bars_[which]->setVisible(false);
    }
    if (!barTexts_[which]) {
        barTexts_[which] = makeText(L"", scaledRect(d.text.x1, d.text.y1, d.text.x2, d.text.y2), 13, false);
        barTexts_[which]->setOverrideColor(255, 255, 255, 255);
        barTexts_[which]->setTextAlignment(2, 2);
    }
    barTexts_[which]->setText(barText(value, max).c_str());
    // The three rows lie close together: each number stays in its own row.
    widgets::fitFontSize(barTexts_[which], 13, 8);
    // The text shows even when the bar is hidden as empty, so a value of 0 still reads "0/100".
    barTexts_[which]->setVisible(visible_);
    placeBar(which);
    // The engine keeps an element at least a pixel wide: an empty bar is hidden.
    bars_[which]->setVisible(barFilled(which) && visible_);
}

// Going through setBar() rather than setHp(), setHunger() and setThirst() is what leaves the face
// and the warnings alone. A bar without a text has had no value yet and is skipped.
void Avatar::setMaxima(int hp, int hunger, int thirst)
{
    maxHp_ = hp;
    maxHunger_ = hunger;
    maxThirst_ = thirst;
    for (int which = 0; which < 3; ++which)
        if (barTexts_[which])
            setBar(which, values_[which], barMax(which));
}

void Avatar::setHp(int value)
{
    setBar(0, value, maxHp_);
    setStatus(KindHp, value);
}

// Unlike thirst, hunger warns on every call while the panel is visible: 0 sends kind 0, 1 to 49
// sends kind 1, and 50 or more sends nothing.
void Avatar::setHunger(int value)
{
    setBar(1, value, maxHunger_);
    setStatus(KindHunger, value);
    if (!visible_ || !warn)
        return;
    if (value == 0)
        warn(0);
    else if (value > 0 && value < 50)
        warn(1);
}

void Avatar::setThirst(int value)
{
    setBar(2, value, maxThirst_);
    setStatus(KindThirst, value);
    const float previous = lastThirst_;
    // Updated before the visibility test, so a drop that happened while hidden is not reported
    // later. As the start value is -1, a first value of 40 gives no warning, a following 39 does,
    // and a repeated 39 does not.
    lastThirst_ = static_cast<float>(value);
    if (!visible_ || !warn)
        return;
    if (value == 0)
        warn(2);
    else if (static_cast<float>(value) < previous && value > 0 && value < 50)
        warn(3);
}

// Stores one condition and then judges all four together, so recovering from one can bring another
// to the face. The limit is the plain number 50, not a share of the maximum: 60 out of 200 still
// counts as normal. An unknown kind changes nothing.
void Avatar::setStatus(int kind, int value)
{
    switch (kind) {
    case KindHp:
        hp_ = value;
        break;
    case KindHunger:
        hunger_ = value;
        break;
    case KindThirst:
        thirst_ = value;
        break;
    case KindOxygen:
        oxygen_ = value;
        break;
    default:
        return;
    }
    // The last condition below 50 wins: oxygen > thirst > hunger > HP.
    int face = Normal;
    // With HP 30, hunger 20, thirst 80 and oxygen 100 the face becomes LowHp, then Hungry, and
    // stays there.
    if (hp_ < 50)
        face = LowHp;
    if (hunger_ < 50)
        face = Hungry;
    if (thirst_ < 50)
        face = Thirsty;
    if (oxygen_ < 50)
        face = ShortOfOxygen;
    applyFace(face);
}

// The Face value is the index, so the list must keep the order of that enum. The clamp turns a
// number outside 0 to 4 into the nearer end.
const wchar_t* Avatar::facePicture(int face)
{
    static const wchar_t* const pictures[] = {L"正常.png", L"低血糖.png", L"饿.png", L"缺水.png", L"缺氧.png"};
    return pictures[std::clamp(face, 0, 4)];
}

// Indexed like facePicture(), so the two lists must stay in step. The word is both the tail of the
// language key and the text shown when no translation is found.
const wchar_t* Avatar::healthWord(int face)
{
    static const wchar_t* const words[] = {L"健康", L"失血", L"饥饿", L"饥渴", L"呼吸困难"};
    return words[std::clamp(face, 0, 4)];
}

void Avatar::applyFace(int face)
{
    if (!engine_)
        return;
    // A new picture only when the state changes; the element keeps its place.
    if (face != face_ && faceImage_)
        if (I_Texture* texture = engine_->createTexture()) {
            texture->load((widgets::uiMediaPath() + L"Avatar/人物动态/" + facePicture(face)).c_str());
            faceImage_->setImage(texture);
            delete texture; // the element holds its own reference
        }
    face_ = face;
    // The word is written even when the face is unchanged, so the first report also replaces the
    // slot's placeholder.
    if (I_Text* health = attributes_[kHealthSlot]) {
        const std::wstring word = lookUp((std::wstring(L"set.") + healthWord(face)).c_str());
        health->setText(word.empty() ? healthWord(face) : word.c_str());
        // The word keeps to the right of the slot's label, in smaller type
        // where it is long (English).
        const Rect2D r = health->getRect();
        int size = 24;
        health->setFontSize(size);
        // Goes down one size at a time until the word takes at most three fifths of the slot or
        // size 12 is reached. A slot 100 pixels wide leaves 60 for the word.
        while (size > 12 && health->getTextWidth() > (r.x2 - r.x1) * 3 / 5)
            health->setFontSize(--size);
        health->setTextAlignment(1, 2);
    }
}

// The flying flag matters only while flyEnabled is true; otherwise the time and both icons are
// hidden.
void Avatar::setFlyState(bool flyEnabled, bool flying)
{
    flyEnabled_ = flyEnabled;
    flying_ = flying;
    show(flyTime_, flyEnabled && visible_);
    show(flyIcon_, flyEnabled && flying && visible_);
    show(walkIcon_, flyEnabled && !flying && visible_);
}

void Avatar::showFlyTime(int a, int b)
{
    // The numbers are not padded: 5 and 3 read "5:3".
    if (flyTime_)
        flyTime_->setText((std::to_wstring(a) + L":" + std::to_wstring(b)).c_str());
}

// The position is cut to whole units before the division by 100, which leaves at most two
// decimals: 1234.7 becomes 1234 and then 12.34.
std::wstring Avatar::coordsText(float x, float z)
{
    std::wostringstream out;
    out << static_cast<float>(toInt(x)) / 100.0f << L"," << static_cast<float>(toInt(z)) / 100.0f;
    return out.str();
}

void Avatar::updateCoords()
{
    if (!engine_ || !coords_)
        return;
    I_Camera* camera = engine_->getCamera();
    if (!camera)
        return;
    const irr::core::vector3df p = camera->getPosition();
    float sx = 1.0f, sy = 1.0f;
    // The scale is read afresh and applied per axis, not through g_. At scale 1 the rectangle runs
    // from (10, 125) to (280, 169).
    engine_->getScreenScale(sx, sy);
    coords_->setRect({toInt(10 * sx), toInt(125 * sy), toInt(coordsW_ * sx), toInt((125 + coordsH_) * sy)});
    coords_->setText((lookUp(L"set.坐标") + L" " + coordsText(p.X, p.Z)).c_str());
}

void Avatar::onMoney(const void* data, int len)
{
    std::int32_t amount = 0;
    // A payload too short to hold the amount is not a money message.
    if (!money_ || !data || len < static_cast<int>(sizeof amount))
        return;
    // Copied as bytes because the payload need not be aligned for a 32-bit read. Bytes after the
    // first four are ignored.
    std::memcpy(&amount, data, sizeof amount);
    money_->setText(std::to_wstring(amount).c_str());
    widgets::fitFontSize(money_, 18);
}
