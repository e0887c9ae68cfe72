// The status panel in the upper-left corner of the game screen: the player's
// face (it follows the worst condition), name, level, money, the HP, hunger
// and thirst bars with their value/maximum texts, the fly and walk icons with
// the flight time and the coordinates. Touching the face opens a popup with
// the player's attributes. The UI module feeds it the values; it turns low
// hunger and thirst into warnings the hotbar shows.
#pragma once

#include "engine/gui/Rect2D.h"
#include "contracts/I_HudPanel.h"
#include "widgets/UIButton.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class I_gEngine;
class I_GUIImage;
class I_Text;

class Avatar : public I_HudPanel {
public:
    // The face states, worst last: a later one outranks an earlier one.
    enum Face { Normal = 0, LowHp = 1, Hungry = 2, Thirsty = 3, ShortOfOxygen = 4 };
    // Condition kinds of setStatus.
    enum Kind { KindHp = 1, KindHunger = 2, KindThirst = 3, KindOxygen = 4 };
    static constexpr int kAttributes = 10;

    // Set by the UI module: the hotbar's hunger and thirst warning (kinds 0..3)
    // and the shown hook (a modal window takes the camera's input).
    std::function<void(int)> warn;
    std::function<void(bool)> shownHook;

    Avatar() = default;
    ~Avatar() override;
    Avatar(const Avatar&) = delete;
    Avatar& operator=(const Avatar&) = delete;

    // Builds the elements (hidden) and listens for the money message.
    void create();

    // I_HudPanel
    bool eventTouch(bool down, float x, float y) override;
    bool isOpen() override { return popupOpen(); }
    void open() override { openPopup(); }
    void close() override { closePopup(); }
    void setVisible(bool visible) override;
    // The periodic relayout places and refreshes the coordinates.
    void layout(int width, int height) override;

    void setName(const wchar_t* name);
    // "Lv", a space below level 10, then the level.
    void setLevel(int level);
    // The popup text of a property key; keys the popup does not show are ignored.
    void setAttribute(const wchar_t* key, const wchar_t* text);

    // The maxima the bars and texts are drawn against (the level table's).
    void setMaxHp(int max) { maxHp_ = max; }
    void setMaxHunger(int max) { maxHunger_ = max; }
    void setMaxThirst(int max) { maxThirst_ = max; }
    // All three maxima at once (a new level): the bars already shown are
    // drawn again against them, with their values and no warnings.
    void setMaxima(int hp, int hunger, int thirst);
    void setHp(int value);
    void setHunger(int value);
    void setThirst(int value);
    // Kind 1 HP, 2 hunger, 3 thirst, 4 oxygen x 10; re-evaluates the face.
    void setStatus(int kind, int value);

    void setFlyState(bool flyEnabled, bool flying);
    // The remaining flight time, "a:b".
    void showFlyTime(int a, int b);
    // The camera's position in cubes: x and z.
    void updateCoords();
    void openPopup();
    void closePopup();
    // The money message's payload: its first 32-bit integer is the amount.
    void onMoney(const void* data, int len);

    // The text of a bar: value "/" maximum.
    static std::wstring barText(int value, int max);
    static std::wstring levelText(int level);
    static const wchar_t* facePicture(int face);
    static const wchar_t* healthWord(int face);
    // The coordinates line of an engine position (after the "set.坐标" text).
    static std::wstring coordsText(float x, float z);
    // The right edge of a bar whose left edge is at design x `left`: the
    // value's share of the full width; an unknown maximum gives an empty bar.
    static int barRight(int left, float g, int value, int max);

    // State, for the tests and the drawing checks.
    bool visible() const { return visible_; }
    int face() const { return face_; }
    bool popupOpen() const;
    I_GUIImage* background() const { return background_; }
    I_GUIImage* faceImage() const { return faceImage_; }
    I_GUIImage* popup() const { return popup_; }
    I_GUIImage* hpBar() const { return bars_[0]; }
    I_GUIImage* hungerBar() const { return bars_[1]; }
    I_GUIImage* thirstBar() const { return bars_[2]; }
    I_Text* hpText() const { return barTexts_[0]; }
    I_Text* hungerText() const { return barTexts_[1]; }
    I_Text* thirstText() const { return barTexts_[2]; }
    I_Text* nameText() const { return name_; }
    I_Text* levelLabel() const { return level_; }
    I_Text* moneyText() const { return money_; }
    I_Text* coordsLabel() const { return coords_; }
    I_Text* flyTimeText() const { return flyTime_; }
    I_GUIImage* flyIcon() const { return flyIcon_; }
    I_GUIImage* walkIcon() const { return walkIcon_; }
    I_Text* attribute(int i) const { return (i >= 0 && i < kAttributes) ? attributes_[i] : nullptr; }
    UIButton& faceButton() { return faceButton_; }
    UIButton& closeButton() { return closeButton_; }

private:
    // One of the three bars: 0 HP, 1 hunger, 2 thirst.
    void setBar(int which, int value, int max);
    void placeBar(int which);
    int barMax(int which) const;
    // Something to draw: a value above 0 against a known maximum.
    bool barFilled(int which) const;
    void createPost();
    void applyFace(int face);
    I_Text* makeText(const wchar_t* text, Rect2D rect, int fontSize, bool wrap);
    Rect2D scaledRect(int x1, int y1, int x2, int y2) const;

    I_gEngine* engine_ = nullptr;
    std::array<I_Text*, kAttributes> attributes_{};
    UIButton faceButton_;
    UIButton closeButton_;
    I_GUIImage* popup_ = nullptr;
    I_Text* coords_ = nullptr;
    int coordsW_ = 280, coordsH_ = 44;
    I_GUIImage* background_ = nullptr;
    std::array<I_GUIImage*, 3> bars_{};
    std::array<I_Text*, 3> barTexts_{};
    I_Text* name_ = nullptr;
    I_Text* money_ = nullptr;
    I_Text* secondAmount_ = nullptr;
    I_Text* flyTime_ = nullptr;
    I_Text* level_ = nullptr;
    I_GUIImage* flyIcon_ = nullptr;
    I_GUIImage* walkIcon_ = nullptr;
    I_GUIImage* faceImage_ = nullptr;
    float scaleX_ = 1.0f, scaleY_ = 1.0f, g_ = 1.0f;
    int hp_ = 0, hunger_ = 0, thirst_ = 0, oxygen_ = 100;
    std::array<int, 3> values_{}; // what each bar shows
    bool visible_ = false;
    bool flyEnabled_ = false;
    bool flying_ = false;
    int maxHp_ = 100, maxHunger_ = 100, maxThirst_ = 100;
    int face_ = Normal;
    // Thirst warns only while falling; one panel per game, so kept here.
    float lastThirst_ = -1.0f;
    bool moneyRegistered_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
