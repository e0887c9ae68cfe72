/*
 * Carries a new player through registration as an exchange with the server. start installs the
 * message handlers and then announces them; the server's request builds the screen, the controls
 * fill name_, sex_ and state_, and onConfirm sends the result as one fixed-size record. The answer
 * either leaves the screen up for another name or takes it down and moves on to the control
 * method. state_ joins the steps: a record goes out only from Ready, and showMessage chooses its
 * tip from it.
 */
#include "ui/options/PlayerSex.h"

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/config/I_SaveOption.h"
#include "core/data/I_DataCenter.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "net/I_NetClient.h"
#include "contracts/I_UI.h"
#include "ui/options/NameRules.h"
#include "widgets/LightButton.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetMakers.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <random>

namespace {

constexpr int kTipMs = 3000;
// Our slots among the handlers of these named messages: a later start
// replaces them instead of adding a second set.
constexpr int kAskId = 3812, kResultId = 3813, kMethodId = 3814;

// Null while there is no plug context, so callers test the result before reading the language.
EngineBlock* engineBlock()
{
    auto* ctx = Plug::context();
    return ctx ? ctx->engineBlock : nullptr;
}

} // namespace

PlayerSex::PlayerSex()
{
    // The modulo needs n above zero; onRandom returns before it would ask with an empty list.
    pick = [](std::size_t n) {
        std::mt19937 gen(static_cast<unsigned>(std::time(nullptr)));
        return static_cast<std::size_t>(gen() % n);
    };
}

PlayerSex::~PlayerSex()
{
    *alive_ = false;
    if (widgets::engine())
        destroy();
}

void PlayerSex::start()
{
    auto* net = Plug::find(svc::NetClient);
    if (!net)
        return;
    // The destructor does not unregister the handlers, so they hold a weak reference. It expires
    // with alive_, and a late message then returns before it touches this object.
    std::weak_ptr<bool> life = alive_;
    net->regNetCallback(
        L"新玩家请注册",
        [this, life](void*, int) {
            if (life.expired())
                return;
            // Does nothing when the screen is already built, so a repeated request only shows it
            // again. The hooks are run by setShown, not by the build.
            createSetRole();
            setShown(true);
        },
        kAskId);
    net->regNetCallback(
        L"注册结果",
        [this, life](void* data, int length) {
            if (!life.expired())
                onRegisterResult(data, length);
        },
        kResultId);
    net->regNetCallback(
        L"操作方式选择",
        [this, life](void*, int) {
            if (!life.expired() && openControlMethod)
                openControlMethod();
        },
        kMethodId);
    // Sent last: a request that comes in reply must find its handler in place.
    net->sendNamedMsg(L"回调函数已注册", nullptr, 0);
}

std::wstring PlayerSex::lookupName(const std::wstring& key)
{
    // Set before the load, so a missing module is tried once and not again for each of the 2006
    // names.
    if (!nameTableLoaded_) {
        nameTableLoaded_ = true;
        nameTable_ = Plug::createPrivate(mod::SaveOption);
        if (nameTable_)
            nameTable_->load((utf8ToWide(platform::resourceRoot()) + L"config/name.xml").c_str());
    }
    if (!nameTable_)
        return std::wstring();
    const wchar_t* t = nameTable_->getString(key.c_str());
    return t ? t : L"";
}

void PlayerSex::createSetRole()
{
    I_gEngine* eng = widgets::engine();
    if (!eng || background_)
        return;
    int w = 1280, h = 720;
    eng->getScreenSize(w, h);
    // The layout is drawn for 1280 x 720 and each axis scales by itself. At 1920 x 1080 both
    // factors are 1.5: the panel becomes 898 x 823 and is centred at left 511, top 128.
    scaleX_ = w / 1280.0f;
    scaleY_ = h / 720.0f;
    scale_ = std::min(scaleX_, scaleY_);
    auto sx = [this](int v) { return static_cast<int>(v * scaleX_); };
    auto sy = [this](int v) { return static_cast<int>(v * scaleY_); };
    const std::wstring dir = widgets::uiMediaPath() + L"phoneUI/角色/";

    const int bw = sx(599), bh = sy(549);
    const int left = (w - bw) / 2, top = (h - bh) / 2;
    background_ = widgets::makePicture(dir + L"背景.png", nullptr, Rect2D{left, top, left + bw, top + bh}, true);

    struct Button {
        const wchar_t *normal, *pressed;
        Rect2D rect;
    };
    // The order counts: the loop gives entry 0 the confirm action and entry 1 the random name.
    const Button buttons[] = {{L"确定1.png", L"确定2.png", {431, 436, 527, 496}},
                              {L"随机1.png", L"随机2.png", {319, 436, 415, 496}}};
    for (int i = 0; i < 2; ++i) {
        auto b = widgets::makeButton(dir + buttons[i].normal, dir + buttons[i].pressed, background_,
                                     widgets::scaled(buttons[i].rect, scaleX_, scaleY_), true);
        if (i == 0)
            b->click = [this](bool) {
                // Hiding the screen keeps its buttons, so the click itself checks that the screen
                // is shown.
                if (shown_)
                    onConfirm();
            };
        else
            b->click = [this](bool) {
                if (shown_)
                    onRandom();
            };
        buttons_.push_back(std::move(b));
    }

    // The field is given no parent, so its position adds the panel's left and top, and destroy has
    // to hide it separately.
    nameField_.create(
        RECT_IOS{left + sx(73), top + sy(433), 214, 60}, [this](const wchar_t* t) { onNameInput(t); },
        TextField::Style(), makeTextField);
    nameField_.setVisible(true);
    nameField_.setFontSize(12);

    auto* lang = Plug::find(svc::MultiLanguage);
    const wchar_t* hintText = lang ? lang->getText(L"set.名字最长8个中文字") : nullptr;
    I_Text* hint = eng->createText(hintText && *hintText ? hintText : L"名字最长8个中文字",
                                   Rect2D{sy(220), sy(500), sy(420), sy(540)}, background_);
    hint->setOverrideColor(255, 0, 0, 0);
    hint->setVisible(true);
    texts_.push_back(hint);

    struct Light {
        const wchar_t *normal, *lit;
        Rect2D rect;
        int id;
    };
    // The box and the portrait of one sex share an id, so a single lightIf value lights both.
    const Light lights[] = {{L"男性1.png", L"男性2.png", {125, 338, 221, 398}, 1},
                            {L"女性1.png", L"女性2.png", {372, 338, 468, 398}, 2},
                            {L"男2.png", L"男.png", {93, 74, 241, 302}, 1},
                            {L"女2.png", L"女.png", {350, 74, 498, 302}, 2}};
    for (const Light& l : lights) {
        auto b = widgets::makeLightButton(dir + l.normal, dir + l.lit, dir + l.lit, background_,
                                          widgets::scaled(l.rect, scaleX_, scaleY_), l.id);
        const int id = l.id;
        b->click = [this, id](bool) {
            if (shown_)
                sex_ = id;
        };
        lightButtons_.push_back(std::move(b));
    }
    for (auto& b : lightButtons_)
        b->lightIf(1);

    // Only language 0 reads the table; otherwise the list is filled with empty strings, which
    // onRandom leaves out.
    names_.clear();
    for (int i = 1; i <= kNameTableSize; ++i)
        names_.push_back(engineBlock() && engineBlock()->language == 0 ? lookupName(L"set." + std::to_wstring(i))
                                                                       : std::wstring());
    background_->setVisible(true);
    shown_ = true;
}

// The HUD gets the opposite of the screen's state. The hooks run on every call, even when nothing
// changed or no background exists.
void PlayerSex::setShown(bool shown)
{
    shown_ = shown;
    if (background_)
        background_->setVisible(shown);
    if (onShown)
        onShown(shown);
    if (onHudVisible)
        onHudVisible(!shown);
}

// Can be called again without harm to the lists, which are emptied, and the background pointer,
// which is nulled. It leaves shown_ and the hooks alone, so a caller that closes the screen calls
// setShown(false) first.
void PlayerSex::destroy()
{
    for (I_Text* t : texts_)
        t->remove();
    texts_.clear();
    // The confirm button's own click may end the screen: freed at the next touch.
    for (auto& b : buttons_) {
        b->remove();
        dead_.push_back(std::move(b));
    }
    buttons_.clear();
    for (auto& b : lightButtons_) {
        b->remove();
        dead_.push_back(std::move(b));
    }
    lightButtons_.clear();
    if (background_) {
        background_->setVisible(false);
        background_->remove();
        background_ = nullptr;
        nameField_.setVisible(false);
    }
}

bool PlayerSex::eventTouch(bool down, float x, float y)
{
    dead_.clear();
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->eventTouch(down, x, y))
            return true;
    for (std::size_t i = 0; i < lightButtons_.size(); ++i) {
        if (lightButtons_[i]->eventTouch(down, x, y)) {
            const int id = lightButtons_[i]->id;
            // A touched button lights only itself. After a tap on portrait 2 this loop also lights
            // box 2 and darkens box 1 and portrait 1.
            for (auto& b : lightButtons_)
                b->lightIf(id);
            return true;
        }
    }
    return false;
}

void PlayerSex::setIdText(const wchar_t* id)
{
    idText_ = id ? id : L"";
    // The record carries the id as a number: only a whole decimal int counts.
    wchar_t* end = nullptr;
    // wcstoll sets errno on overflow but does not clear it on success, so an old error would
    // reject a good id.
    errno = 0;
    const long long v = idText_.empty() ? 0 : std::wcstoll(idText_.c_str(), &end, 10);
    // Parsing as long long lets the range test see large values: "2147483648" parses but exceeds
    // the int limit, and "12a" stops at the letter. Both leave the id unknown and id_ at 0.
    idKnown_ = !idText_.empty() && end && *end == L'\0' && errno == 0 && v >= INT32_MIN && v <= INT32_MAX;
    id_ = idKnown_ ? static_cast<std::int32_t>(v) : 0;
}

void PlayerSex::onNameInput(const wchar_t* text)
{
    if (!shown_)
        return;
    std::wstring t = text ? text : L"";
    // name_ keeps its earlier text; the state alone stops onConfirm from sending it.
    if (t.empty()) {
        state_ = NoName;
        showMessage();
        return;
    }
    // TooLong lasts just long enough to choose the tip: the name is cut and accepted, and the
    // state ends as Ready. The test counts wide characters, the cut GBK bytes.
    if (t.size() > namerules::kMaxChars) {
        state_ = TooLong;
        showMessage();
        t = namerules::cutToGbkBytes(t, namerules::kCutBytes);
    }
    name_ = t;
    state_ = Ready;
}

void PlayerSex::onRandom()
{
    // Only real names are drawn: a table without entries (another language)
    // gives none, and an empty name is never ready to send.
    std::vector<const std::wstring*> real;
    for (const std::wstring& n : names_)
        if (!n.empty())
            real.push_back(&n);
    if (real.empty()) {
        state_ = NoName;
        showMessage();
        return;
    }
    // The second modulo keeps an index from an installed hook in range: with 5 names, 7 becomes 2.
    // Without a hook the first name is taken.
    name_ = *real[pick ? pick(real.size()) % real.size() : 0];
    nameField_.setText(name_);
    state_ = Ready;
}

std::array<unsigned char, PlayerSex::kRecordSize> PlayerSex::record() const
{
    // Each field is copied to its fixed offset, so padding in the struct cannot shift the message:
    // id at 0 to 3, name at 4 to 75, sex at 76 to 79.
    std::array<unsigned char, kRecordSize> r{};
    LocPlayerInfo info{};
    info.playerId = id_;
    namerules::fillGbkField(name_, info.name, sizeof info.name);
    info.extra = sex_;
    std::memcpy(r.data(), &info.playerId, 4);
    std::memcpy(r.data() + 4, info.name, kNameFieldSize);
    std::memcpy(r.data() + 76, &info.extra, 4);
    return r;
}

void PlayerSex::onConfirm()
{
    // After NameTaken a new name must be typed or drawn before this passes. While a request is out
    // the state is Sending, so another press sends no second record.
    if (state_ != Ready || name_.empty()) {
        state_ = NoName;
        showMessage();
        return;
    }
    // Without the player's id the server could not tell whose record it is.
    if (!idKnown_)
        return;
    auto* net = Plug::find(svc::NetClient);
    // The state is still Ready here, so the player can press again once there is a client.
    if (!net)
        return;
    const auto r = record();
    net->sendNamedMsg(L"新玩家注册", r.data(), static_cast<int>(r.size()));
    state_ = Sending;
    showMessage();
}

// For name "Li", sex 2 and id "15" this gives "欢迎女玩家：Li(15)来到我们的世界！".
std::wstring PlayerSex::welcomeText() const
{
    std::wstring t = L"欢迎";
    if (sex_ == 1)
        t += L"男玩家：";
    else if (sex_ == 2)
        t += L"女玩家：";
    return t + name_ + L"(" + idText_ + L")" + L"来到我们的世界！";
}

// Reads state_, so callers set the new state before calling.
void PlayerSex::showMessage()
{
    if (!showTip)
        return;
    // Registration says nothing for the states without a tip.
    const std::wstring text = state_ == Registered ? welcomeText() : namerules::stateTip(state_);
    if (text.empty())
        return;
    showTip(text.c_str(), kTipMs, nullptr);
}

void PlayerSex::onRegisterResult(const void* data, int length)
{
    std::int32_t result = 0;
    if (!namerules::readResult(data, length, result))
        return;
    if (result == 0) {
        state_ = NameTaken;
        showMessage();
        return;
    }
    // The screen is hidden while its background still exists, then destroyed, and the next dialog
    // opens last, after these elements are gone. destroy leaves name_ as it is.
    namerules::keepName(name_);
    state_ = Registered;
    showMessage();
    setShown(false);
    if (auto* ui = Plug::find(svc::UI))
        ui->setNickName(name_.c_str());
    destroy();
    if (openControlMethod)
        openControlMethod();
}
