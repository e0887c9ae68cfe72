/*
 * Builds and runs the options dialog: four sliders and, in the game, renaming, the control choice,
 * the start point and help. A slider change goes through its apply method to the running system
 * and through keepOption to the store, while the file save may wait. eventTouch offers a touch to
 * the help button, the help page, the buttons and the sliders, in that order. destroy parks
 * removed buttons in dead_ until the next touch. Renaming runs from checkNewName through
 * submitRename to onRenameResult, which hears the server only after getNameInfo has registered it.
 */
#include "ui/options/Options.h"

#include "base/Platform.h"
#include "core/config/I_SaveOption.h"
#include "core/config/UserOptions.h"
#include "core/data/I_DataCenter.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "core/util/high_resolution_timer.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "engine/input/I_KeyState.h"
#include "engine/sound/I_Sound.h"
#include "contracts/I_World.h"
#include "contracts/I_Knapsack.h"
#include "net/I_NetClient.h"
#include "net/NetSubInterfaces.h"
#include "contracts/I_UI.h"
#include "ui/options/NameRules.h"
#include "widgets/TextFit.h"
#include "widgets/PanelImg.h"
#include "widgets/TrackBar.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetMakers.h"
#include "widgets/WidgetSupport.h"
#include "world/I_MapLayer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cwchar>

namespace {

constexpr const wchar_t* kMusicKey = useroptions::kMusicVolume;
constexpr const wchar_t* kSoundKey = useroptions::kSoundVolume;
constexpr const wchar_t* kVisibilityKey = useroptions::kVisibility;
constexpr const wchar_t* kViewSpeedKey = useroptions::kViewSpeed;
constexpr const wchar_t* kMethodKey = L"set.operatorMethod";
constexpr int kDungeonCopy = 2;
constexpr int kNoteMs = 2000;
constexpr int kTipMs = 3000;
constexpr int kRenameResultId = 3811; // our slot among the "改名结果" handlers

// A slider's drag changes the store at once; the file follows at most every
// kSaveIntervalMs and on the lift. The first change after a lift saves at once.
constexpr std::int64_t kNoSaveYet = INT64_MIN / 2;
// Both belong to the file, not to one Options object, because the static apply methods use them
// too. Pending means that the store holds a value that has not been saved yet.
bool g_savePending = false;
std::int64_t g_lastSaveMs = kNoSaveYet;

using namerules::localText;

// Also stamps the time, which starts a new interval for keepOption.
void saveNow()
{
    if (I_SaveOption* store = useroptions::get())
        store->save();
    g_savePending = false;
    g_lastSaveMs = util::steadyMillis();
}

// Sets the key; saves unless a save ran less than the interval ago.
void keepOption(const wchar_t* key, int value)
{
    I_SaveOption* store = useroptions::get();
    if (!store)
        return;
    store->setInt(key, value);
    // After a flush g_lastSaveMs is half of INT64_MIN, so the difference is huge and the save runs
    // at once; INT64_MIN itself would overflow the subtraction. Inside the interval only the flag
    // is set. No timer follows it up: a later change or flushOptions has to write the value.
    if (util::steadyMillis() - g_lastSaveMs >= Options::kSaveIntervalMs)
        saveNow();
    else
        g_savePending = true;
}

// Without a data center the result is 0, which is not kDungeonCopy, so the start-point buttons
// then act as they do outside a dungeon copy.
int mapType()
{
    if (auto* data = Plug::find(svc::DataCenter))
        return data->getMapInitInfo().mapType;
    return 0;
}

// Reads the record afresh on each call, so it returns the new name as soon as keepName has stored
// one.
std::wstring registeredName()
{
    if (auto* data = Plug::find(svc::DataCenter)) {
        const LocPlayerInfo info = data->getLocPlayerInfo();
        return namerules::fromGbkField(info.name, sizeof info.name);
    }
    return std::wstring();
}

} // namespace

Options::Options() = default;

Options::~Options()
{
    *alive_ = false;
    flushOptions();
    // Widgets are removed only while there is still an engine; a pending option save is written in
    // either case.
    if (widgets::engine()) {
        destroy();
        if (helpPage_)
            helpPage_->remove();
    }
}

// ---- the options themselves

void Options::saveOption(const wchar_t* key, int value)
{
    I_SaveOption* store = useroptions::get();
    if (!store)
        return;
    store->setInt(key, value);
    // A single choice does not wait for the interval as a slider's changes do. This save also
    // clears a pending one.
    saveNow();
}

// Ends the save interval: writes what is pending, then sets the time back so that the next change
// is saved at once. With nothing pending the file is not written.
void Options::flushOptions()
{
    if (g_savePending)
        saveNow();
    g_lastSaveMs = kNoSaveYet;
}

// Without the sound service the value is neither applied nor stored, so the saved volume survives.
// applySoundVolume keeps the same rule.
void Options::applyMusicVolume(int value)
{
    I_Sound* sound = Plug::find(svc::Sound);
    if (!sound)
        return;
    sound->setMusicVolume(value);
    keepOption(kMusicKey, value);
}

void Options::applySoundVolume(int value)
{
    I_Sound* sound = Plug::find(svc::Sound);
    if (!sound)
        return;
    sound->setSoundVolume(value);
    keepOption(kSoundKey, value);
}

void Options::applyVisibility(int value)
{
    // The world draws 3, 5, 7, 9 or 11 chunks across; nothing else is kept.
    if (value < 3 || value > 11 || value % 2 == 0)
        return;
    // 7 gets here, while 6 and 13 were dropped above, as is the 0 that loadOptions uses when there
    // is no store. A missing map layer does not stop the value from being stored.
    if (auto* layer = Plug::find(svc::MapLayer))
        layer->emptyHook(value);
    keepOption(kVisibilityKey, value);
}

void Options::applyViewSpeed(int value)
{
    if (onViewSpeed)
        onViewSpeed(value);
    keepOption(kViewSpeedKey, value);
}

// Sends the stored values through the same apply methods as the sliders, which also write them
// back to the store. Those writes come in quick succession, so the closing flush saves what the
// interval held back.
void Options::loadOptions()
{
    I_SaveOption* store = useroptions::get();
    const int visibility = store ? store->getInt(kVisibilityKey) : 0;
    const int speed = store ? store->getInt(kViewSpeedKey) : 0;
    const int sounds = store ? store->getInt(kSoundKey) : 0;
    const int music = store ? store->getInt(kMusicKey) : 0;
    if (onViewSpeed)
        onViewSpeed(speed);
    if (I_gEngine* eng = widgets::engine()) {
        int w = 1280, h = 720;
        eng->getScreenSize(w, h);
        scaleX_ = w / 1280.0f;
        scaleY_ = h / 720.0f;
    }
    applyVisibility(visibility);
    applyViewSpeed(speed);
    applyMusicVolume(music);
    applySoundVolume(sounds);
    flushOptions();
}

// ---- building and tearing down

I_Text* Options::addText(const std::wstring& text, int x1, int y1, int x2, int y2, int fontSize, bool shown)
{
    // The coordinates are design units inside the dialog, so background_ must exist already.
    // texts_ lists the text for destroy, after which the returned pointer must not be used.
    I_gEngine* eng = widgets::engine();
    I_Text* t =
        eng->createText(text.c_str(), widgets::scaled(Rect2D{x1, y1, x2, y2}, scale_, scale_), background_);
    widgets::fitFontSize(t, fontSize); // the panel shrinks with a smaller screen, the words with it
    t->setOverrideColor(255, 102, 51, 51);
    t->setTextRestrainedInside(true);
    t->setVisible(shown);
    texts_.push_back(t);
    return t;
}

UIButton* Options::addButton(const wchar_t* normal, const wchar_t* pressed, int x1, int y1, int x2, int y2,
                             bool shown)
{
    const std::wstring dir = widgets::uiMediaPath() + L"phoneUI/";
    // buttons_ owns the button, and its position counts: selectMethod finds the control boxes by
    // index. The raw pointer returned stays good when the vector grows, because only the owning
    // pointers move.
    buttons_.push_back(widgets::makeButton(dir + normal, dir + pressed, background_,
                                           widgets::scaled(Rect2D{x1, y1, x2, y2}, scale_, scale_), shown));
    return buttons_.back().get();
}

void Options::createOptions()
{
    I_gEngine* eng = widgets::engine();
    // A second call while the dialog stands changes nothing, so its widgets are not doubled.
    if (!eng || background_)
        return;
    I_SaveOption* store = useroptions::get();
    const int music = store ? store->getInt(kMusicKey) : 0;
    const int sounds = store ? store->getInt(kSoundKey) : 0;
    const int visibility = store ? store->getInt(kVisibilityKey) : 0;
    const int speed = store ? store->getInt(kViewSpeedKey) : 0;
    // The limits come from the shared range table. If the key is not listed there, or its maximum
    // is below its minimum, both stay 0.
    int speedMin = 0, speedMax = 0;
    for (const useroptions::Range& range : useroptions::ranges())
        if (std::wcscmp(range.key, kViewSpeedKey) == 0 && range.maximum >= range.minimum) {
            speedMin = range.minimum;
            speedMax = range.maximum;
        }

    int w = 1280, h = 720;
    eng->getScreenSize(w, h);
    scaleX_ = w / 1280.0f;
    scaleY_ = h / 720.0f;
    // The smaller factor keeps the dialog's proportions and lets it fit both ways. At 1600 x 720
    // the factors are 1.25 and 1, so scale_ is 1, the dialog is 1108 x 614, left is 246 and top is
    // 53 - 40 = 13.
    scale_ = std::min(scaleX_, scaleY_);
    auto s = [this](int v) { return static_cast<int>(v * scale_); };

    const std::wstring ui = widgets::uiMediaPath() + L"phoneUI/";
    const int bw = s(1108), bh = s(614);
    const int left = (w - bw) / 2, top = (h - bh) / 2 - s(40);
    background_ = widgets::makePicture(ui + L"设置/换掉_设置背景.png", nullptr,
                                       Rect2D{left, top, left + bw, top + bh}, false);

    addText(localText(L"set.设置呢称"), 33, 115, 152, 145, 24, inGame);
    addText(localText(L"set.背景音乐"), 33, 205, 152, 235, 24, true);
    addText(localText(L"set.游戏音效"), 33, 285, 152, 315, 24, true);
    addText(localText(L"set.视野范围"), 33, 366, 152, 396, 24, true);
    addText(localText(L"set.视觉灵敏"), 33, 443, 152, 473, 24, true);
    // The control choice with its boxes in the game only: the start screen
    // has no game controls to choose for.
    addText(localText(L"set.操控选择"), 587, 115, 706, 145, 24, inGame);
    addText(localText(L"set.实体按键"), 627, 175, 746, 205, 24, inGame);
    addText(localText(L"set.触控拖拽"), 827, 175, 946, 205, 24, inGame);

    // A shared value rather than one bar's own, so it is in place before the loop below builds the
    // bars.
    TrackBar::scale = scale_;
    struct Slider {
        int y, value, minimum, maximum, mode;
        std::function<void(int)> change;
    };
    // One row per slider. The first three callbacks call static methods and need no object; the
    // last captures this for onViewSpeed, so its bar must not outlive the dialog object.
    const Slider sliders[] = {
        {195, music, 0, 100, 0, [](int v) { applyMusicVolume(v); }},
        {275, sounds, 0, 100, 0, [](int v) { applySoundVolume(v); }},
        {355, visibility, useroptions::kVisibilityMin, useroptions::kVisibilityMax, 1,
         [](int v) { applyVisibility(v); }},
        {435, speed, speedMin, speedMax, 0, [this](int v) { applyViewSpeed(v); }},
    };
    for (const Slider& sl : sliders) {
        auto bar = std::make_unique<UITrackBar>();
        bar->loadFile(background_, s(168), s(sl.y), s(320), s(40), sl.minimum, sl.maximum, sl.value, sl.mode,
                      sl.change);
        bar->setVisible(true);
        trackBars_.push_back(std::move(bar));
    }

    // Each new dialog starts from the name in the player's record, so an edit that was never
    // accepted is dropped here.
    nickName_ = registeredName();
    TextField::Style fieldStyle;
    fieldStyle.background = true;
    fieldStyle.red = 0.6078f;
    fieldStyle.green = 0.4941f;
    fieldStyle.blue = 0.4235f;
    // The edit field takes screen coordinates, hence left and top, while the widgets under the
    // background are placed relative to it. It starts hidden: nameText_ shows the name, and a tap
    // on the field's picture starts the edit.
    nameField_.create(
        RECT_IOS{left + s(168) + 2, top + s(110) - 10, 255, 53}, [this](const wchar_t* t) { onNameDone(t); },
        fieldStyle, makeTextField);
    nameField_.setText(nickName_);
    nameField_.setVisible(false);
    nameField_.setFontSize(12);

    UIButton* field = addButton(L"昵称修改框.png", L"昵称修改框.png", 168, 99, 416, 155, inGame);
    field->click = [this](bool) { nameField_.edit(); };

    nameText_ = eng->createText(nickName_.c_str(), Rect2D{s(168), s(110), s(406), s(144)}, background_);
    nameText_->setFontSize(26);
    nameText_->setOverrideColor(255, 255, 251, 240);
    nameText_->setVisible(inGame);

    I_Text* warning =
        eng->createText(localText(L"set.视野范围设置过大会导致进入游戏闪退").c_str(),
                        Rect2D{s(168), s(322), s(560), s(374)}, background_);
    warning->setFontSize(24);
    warning->setWordWrap(false); // one line under the range slider, never over it
    warning->setOverrideColor(255, 102, 51, 51);
    warning->setVisible(true);
    texts_.push_back(warning);

    // Inside the title band, clear of the dialog's rounded edge: a child is clipped to the dialog.
    closeButton_ = addButton(L"开关/未点击.png", L"开关/点击.png", 1038, 6, 1098, 66, true);
    closeButton_->click = [this](bool) { onCloseButton(); };

    UIButton* rename = addButton(L"设置/改名.png", L"设置/改名2.png", 447, 108, 524, 154, inGame);
    rename->click = [this](bool) { onRenameTap(); };

    // A stored value other than 0 marks the second box; without a store the first one is marked.
    operatorMethod_ = store && store->getInt(kMethodKey) != 0;
    const Rect2D methodRects[2] = {{587, 175, 627, 205}, {787, 175, 827, 205}};
    // These two become buttons 3 and 4, after the name field, close and rename. A button added
    // before them would break the indexes in selectMethod. m is captured by value, so each box
    // keeps its own number.
    for (int m = 0; m < 2; ++m) {
        const Rect2D& r = methodRects[m];
        UIButton* b = addButton(L"设置/操作选择槽.png", L"设置/操作选择槽.png", r.x1, r.y1, r.x2, r.y2, inGame);
        b->click = [this, m](bool) { selectMethod(m); };
    }

    const Rect2D& mark = methodRects[operatorMethod_ ? 1 : 0];
    checkMark_ =
        widgets::makePicture(ui + L"设置/对号.png", background_, widgets::scaled(mark, scale_, scale_), inGame);

    // The background was created hidden and is shown only now, when its children are in place.
    background_->setVisible(true);
    isOpen_ = true;
}

// Needs createOptions to have run. Its two buttons come after the first five in buttons_, so the
// indexes used by selectMethod still hold.
void Options::createHomebutton()
{
    if (!background_)
        return;
    UIButton* record =
        addButton(L"设置/按钮/记录坐标点.png", L"设置/按钮/记录坐标点2.png", 398, 502, 528, 565, inGame);
    record->click = [this](bool) { postSetHomeFun(false); };
    UIButton* back =
        addButton(L"设置/按钮/返回坐标点.png", L"设置/按钮/返回坐标点2.png", 227, 502, 357, 565, inGame);
    back->click = [this](bool) { returnToPoint(); };
}

void Options::createHelpbutton()
{
    if (!background_)
        return;
    const std::wstring dir = widgets::uiMediaPath() + L"phoneUI/";
    // Kept outside buttons_, so eventTouch has to ask it separately and destroy has to park it
    // separately.
    helpButton_ = widgets::makeButton(dir + L"设置/按钮/帮助.png", dir + L"设置/按钮/帮助2.png", background_,
                                      widgets::scaled(Rect2D{56, 502, 186, 564}, scale_, scale_), inGame);
    helpButton_->click = [this](bool) { postHelpButton(false); };
}

// The HUD gets the opposite value: true hides it behind the dialog, false brings it back.
void Options::notifyOpen(bool shown)
{
    if (onShown)
        onShown(shown);
    if (onHudVisible)
        onHudVisible(!shown);
}

// Removes the children before the background that carries them. Lists are emptied and pointers set
// to null, so a repeated call removes nothing twice. isOpen_ and the help page are left to the
// caller.
void Options::destroy()
{
    flushOptions();
    for (I_Text* t : texts_)
        t->remove();
    texts_.clear();
    for (auto& bar : trackBars_)
        bar->remove();
    trackBars_.clear();
    // A button may be closing the dialog from its own click: buttons are
    // freed at the next touch, not here.
    for (auto& b : buttons_) {
        b->remove();
        dead_.push_back(std::move(b));
    }
    buttons_.clear();
    closeButton_ = nullptr;
    if (helpButton_) {
        helpButton_->remove();
        dead_.push_back(std::move(helpButton_));
    }
    if (successText_) {
        successText_->remove();
        successText_ = nullptr;
    }
    // The name text and the tick hang under the background: their wrappers go first.
    if (nameText_) {
        nameText_->remove();
        nameText_ = nullptr;
    }
    if (checkMark_) {
        checkMark_->remove();
        checkMark_ = nullptr;
    }
    if (background_) {
        background_->setVisible(false);
        background_->remove();
        background_ = nullptr;
        // The edit field was not created under the background, so it does not vanish with it and
        // must be hidden here.
        nameField_.setVisible(false);
    }
}

void Options::open()
{
    // inGame comes first because the widgets take their visibility from it. createOptions must
    // precede the other two, which do nothing without background_.
    inGame = true;
    createOptions();
    createHomebutton();
    createHelpbutton();
}

// Also takes down the help page, which destroy leaves alone. It calls neither onShown nor
// onHudVisible.
void Options::close()
{
    isOpen_ = false;
    destroy();
    if (helpPage_) {
        helpPage_->remove();
        dead_.push_back(std::move(helpPage_));
    }
}

// ---- touches

bool Options::eventTouch(bool down, float x, float y)
{
    // Frees what an earlier click parked. This has to happen before the touch is handed on: during
    // a click dead_ can hold the very button whose method is still running.
    dead_.clear();
    // The lift ends a drag: what it changed reaches the file now.
    if (!down)
        flushOptions();
    if (helpButton_ && helpButton_->isVisible() && helpButton_->eventTouch(down, x, y))
        return true;
    if (helpPage_ && helpPage_->isVisible()) {
        // Every touch belongs to the page while it is up.
        helpPage_->eventTouch(down, x, y);
        return true;
    }
    if (!isOpen_)
        return false;
    // A button's click may close the dialog and empty the list.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // The click may move the owning pointer into dead_, but the button object itself stays
        // where it is, so b remains usable until eventTouch returns.
        UIButton* b = buttons_[i].get();
        if (b->isVisible() && b->eventTouch(down, x, y))
            return true;
    }
    for (auto& bar : trackBars_)
        if (bar->eventTouch(down, x, y))
            return true;
    return false;
}

// ---- the control method

void Options::selectMethod(int method)
{
    if (!inGame)
        return;
    // Method 0 marks buttons_[3], method 1 marks buttons_[4]. The mark takes over the rectangle of
    // that button's picture, so no scaling is repeated here.
    operatorMethod_ = method != 0;
    if (auto* ui = Plug::find(svc::UI))
        ui->setControlMethod(operatorMethod_);
    saveOption(kMethodKey, method);
    // Buttons: name field, close, rename, method 0, method 1.
    if (checkMark_ && buttons_.size() >= 5)
        if (I_GUIImage* target = buttons_[3 + (operatorMethod_ ? 1 : 0)]->getImage())
            checkMark_->setRect(target->getRect());
}

// ---- renaming

void Options::setName(const wchar_t* name)
{
    // Null counts as an empty name. The name is kept while the dialog is closed too, but
    // createOptions replaces it with the one in the record.
    nickName_ = name ? name : L"";
    showNameText(nickName_);
}

void Options::showNameText(const std::wstring& name)
{
    if (isOpen_ && nameText_)
        nameText_->setText(name.c_str());
}

void Options::onNameDone(const wchar_t* text)
{
    // The edit field makes way for nameText_ again. The name is only checked here; it is sent when
    // the rename button is tapped.
    nameField_.setVisible(false);
    nickName_ = text ? text : L"";
    showNameText(nickName_);
    checkNewName(nickName_);
}

void Options::onRenameTap()
{
    nameField_.endEdit();
    // Checked again on each tap, because the state may be left over from an earlier request and
    // only Ready is sent. If the check closes the dialog for want of a card, submitRename stops at
    // isOpen_.
    checkNewName(nickName_);
    submitRename();
}

// Decides renameState_ in a fixed order: unchanged name, empty name, missing card, length. An
// unchanged or empty name therefore never leads to the card purchase, and Ready means that all
// four tests passed.
void Options::checkNewName(const std::wstring& name)
{
    if (!isOpen_)
        return;
    if (namerules::gbkOf(name) == namerules::gbkOf(registeredName())) {
        renameState_ = SameName;
        return;
    }
    if (name.empty()) {
        renameState_ = EmptyName;
        return;
    }
    auto* bag = Plug::find(svc::Knapsack);
    // A missing knapsack counts as having no card. The message is shown before destroy, and the
    // return keeps the code below from working on a closed dialog.
    if (!bag || bag->getItemCount(kRenameCard) == 0) {
        if (onBuyItem)
            onBuyItem(kRenameCard);
        renameState_ = NoCard;
        showRenameMessage();
        isOpen_ = false;
        destroy();
        return;
    }
    // size counts wide characters, not bytes: eight Chinese characters pass here and take 16 GBK
    // bytes.
    if (name.size() <= namerules::kMaxChars) {
        renameState_ = Ready;
        nickName_ = name;
        showNameText(nickName_);
        return;
    }
    renameState_ = TooLong;
    showRenameMessage();
    // Ten Chinese characters are 20 GBK bytes and are cut to eight. The state stays TooLong, so
    // the same tap does not send the shortened name; the player sees it first and has to tap
    // again.
    nickName_ = namerules::cutToGbkBytes(name, namerules::kCutBytes);
    nameField_.setText(nickName_);
    showNameText(nickName_);
}

void Options::submitRename()
{
    if (!isOpen_)
        return;
    if (renameState_ != Ready) {
        showRenameMessage();
        return;
    }
    // The state alone cannot hold back a second request, since checkNewName sets it to Ready again
    // on the next tap. This flag stays set until onRenameResult has read an answer.
    if (renamePending_)
        return;
    auto* net = Plug::find(svc::NetClient);
    if (!net)
        return;
    net->sendCmd(L"玩家改名", nickName_.c_str());
    renamePending_ = true;
    renameState_ = Sending;
    showRenameMessage();
}

void Options::showRenameMessage()
{
    if (!showTip)
        return;
    // stateTip covers the codes shared with registering; the switch replaces its text for the
    // results that only renaming has.
    std::wstring text = namerules::stateTip(renameState_);
    switch (renameState_) {
    case Renamed:
        text = localText(L"set.改名成功");
        break;
    case NoCard:
        text = L"改名卡不足";
        break;
    case SameName:
        text = localText(L"set.与之前的名字相同");
        break;
    default:
        break;
    }
    showTip(text.c_str(), kTipMs, nullptr);
}

void Options::getNameInfo()
{
    auto* net = Plug::find(svc::NetClient);
    if (!net)
        return;
    std::weak_ptr<bool> life = alive_;
    // The callback can outlive the dialog object, so it captures a weak pointer to alive_ and
    // tests it before it touches this.
    net->regNetCallback(
        L"改名结果",
        [this, life](void* data, int length) {
            if (!life.expired())
                onRenameResult(data, length);
        },
        kRenameResultId);
}

void Options::onRenameResult(const void* data, int length)
{
    std::int32_t result = 0;
    if (!namerules::readResult(data, length, result))
        return;
    renamePending_ = false;
    // Any nonzero result means that the name was accepted; 0 means that it is taken, and the edit
    // field opens again.
    if (result != 0) {
        renameState_ = Renamed;
        showRenameMessage();
        // Once the record holds the new name, checking that name again gives SameName instead of
        // asking for another card.
        namerules::keepName(nickName_);
        showNameText(nickName_);
        if (auto* ui = Plug::find(svc::UI))
            ui->setNickName(nickName_.c_str());
        return;
    }
    renameState_ = NameTaken;
    if (isOpen_ && nameText_)
        nameText_->setText(L"");
    showRenameMessage();
    nameField_.edit();
}

// ---- the start point

void Options::postSetHomeFun(bool)
{
    if (mapType() == kDungeonCopy) {
        if (showTip)
            showTip(localText(L"set.副本内无效").c_str(), kTipMs, nullptr);
        return;
    }
    // The point is set both on the network client's scene and in the world; returnToPoint reads it
    // back from the world.
    if (auto* net = Plug::find(svc::NetClient))
        if (I_SCENE* scene = net->getScene())
            scene->setStartPos();
    if (auto* world = Plug::find(svc::World))
        world->setStartPos(nullptr);
    I_gEngine* eng = widgets::engine();
    // While the note is up, another tap sets the point again but adds no second note.
    if (successText_ || !eng || !background_)
        return;
    successText_ = eng->createText(localText(L"set.设置成功").c_str(),
                                   Rect2D{static_cast<int>(159 * scaleX_), static_cast<int>(402 * scaleY_),
                                          static_cast<int>(522 * scaleX_), static_cast<int>(429 * scaleY_)},
                                   background_);
    successText_->setOverrideColor(255, 0, 255, 0);
    successText_->setFontSize(20);
    if (I_TimerFactory* timers = widgets::timers()) {
        std::weak_ptr<bool> life = alive_;
        timers->addDelayCall(
            [this, life] {
                // destroy may have removed the note within the 2000 ms and set the pointer to
                // null. expired is tested first because the other two tests read members of this.
                if (life.expired() || !successText_ || !background_)
                    return;
                successText_->remove();
                successText_ = nullptr;
            },
            kNoteMs);
    }
}

void Options::returnToPoint()
{
    // For a dead player, as in a dungeon copy, nothing is sent and the dialog stays open.
    if (isDead && isDead())
        return;
    if (mapType() == kDungeonCopy) {
        if (showTip)
            showTip(localText(L"set.副本内无效").c_str(), kTipMs, nullptr);
        return;
    }
    if (auto* world = Plug::find(svc::World)) {
        const pos_t<int> p = world->getStartPos();
        // A start point of 10, 64, -5 becomes "goto,10|64|-5".
        const std::wstring cmd =
            L"goto," + std::to_wstring(p.x) + L"|" + std::to_wstring(p.y) + L"|" + std::to_wstring(p.z);
        if (auto* keys = Plug::find(svc::KeyState))
            keys->sendKeyCmd(cmd.c_str());
    }
    notifyOpen(false);
    isOpen_ = false;
    destroy();
}

// ---- help and closing

void Options::postHelpButton(bool)
{
    // The help page takes the dialog's place. notifyOpen is not called here, so the HUD stays as
    // it is until closeHelpPage reports the end.
    isOpen_ = false;
    destroy();
    I_gEngine* eng = widgets::engine();
    if (!eng)
        return;
    int w = 1280, h = 720;
    eng->getScreenSize(w, h);
    // Unlike the dialog, the page is stretched by each axis's own factor: at 1600 x 720 it
    // measures 1600 x 720 and both offsets are 0.
    const int pw = static_cast<int>(1280 * scaleX_), ph = static_cast<int>(720 * scaleY_);
    helpPage_ = std::make_unique<PanelImg>();
    helpPage_->loadFile(widgets::uiMediaPath() + L"phoneUI/设置/帮助页面.png", nullptr);
    helpPage_->setRect(Rect2D{(w - pw) / 2, (h - ph) / 2, (w - pw) / 2 + pw, (h - ph) / 2 + ph});
    helpPage_->setScaleImage(true);
    helpPage_->setVisible(true);
    // The page closes on the lift. If the press closed it, the lift of the same tap would go to
    // whatever lies beneath.
    helpPage_->click = [this](bool down) {
        if (!down)
            closeHelpPage();
    };
}

void Options::closeHelpPage()
{
    if (!helpPage_)
        return;
    // Called from the page's own click: the object goes at the next touch.
    helpPage_->remove();
    dead_.push_back(std::move(helpPage_));
    if (onShown)
        onShown(false);
    if (onHudVisible)
        onHudVisible(true);
}

void Options::onCloseButton()
{
    nameField_.endEdit();
    // The dialog is already marked closed and torn down when the hooks in notifyOpen run.
    isOpen_ = false;
    destroy();
    notifyOpen(false);
}
