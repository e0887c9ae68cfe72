/*
 * Runs the player's home: the permission panel, the prompts for asking and granting rights, the
 * visitor log, and the messages that lead into and out of home maps. start() finds the engine and
 * the net client and registers handlers that copy each reply and rebuild a panel that is showing.
 * A click on a panel's button does not act at once: it stores an action in pending_, and
 * eventTouch runs it after its loops, since the action may destroy the buttons being walked. The
 * home panel and the permission panel share buttons_ and the drag state, so opening one first
 * takes down the other. Timers and net callbacks hold a weak pointer to alive_ and do nothing once
 * the object is gone.
 */
#include "social/PersonalHome.h"

#include "core/EngineBlock.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "net/I_NetClient.h"
#include "net/NetSubInterfaces.h"
#include "widgets/MyTxtButton.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetMakers.h"
#include "widgets/WidgetSupport.h"

#include <ISceneNode.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <cerrno>
#include <climits>
#include <cwchar>

using namespace home;

namespace {

constexpr int kTipMs = 3000;
constexpr int kPromptTextMs = 2500;
constexpr int kIdMissingMs = 2000;
// After an application is sent, canApply_ stays false this long; a further press of the apply
// button then just closes the prompt.
constexpr int kApplyPauseMs = 30000;
constexpr int kKeyEsc = 27, kKeyJ = 74, kKeyN = 78;

std::wstring rightsPath(const std::wstring& file) { return widgets::uiMediaPath() + L"家园权限设置/" + file; }
std::wstring promptPath(const std::wstring& file) { return widgets::uiMediaPath() + L"家园/提示/" + file; }

// Copies the bytes because p may point anywhere in a record and need not be aligned for an int.
// The value is taken in the machine's own byte order, and the caller must make sure that four
// bytes are there.
std::int32_t readI32(const unsigned char* p)
{
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::int16_t readI16(const unsigned char* p)
{
    std::int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Null without a plug context, so callers test the result before they use it.
EngineBlock* block()
{
    auto* ctx = Plug::context();
    return ctx ? ctx->engineBlock : nullptr;
}

} // namespace

// ---- records

namespace home {

// The record count comes from the length: a trailing piece shorter than one record is dropped, and
// null data or a negative length gives an empty list.
std::vector<HomePermissionData> readPermissions(const void* data, int len)
{
    std::vector<HomePermissionData> out;
    if (!data || len < 0)
        return out;
    const std::size_t n = static_cast<std::size_t>(len) / sizeof(HomePermissionData);
    out.resize(n);
    if (n)
        std::memcpy(out.data(), data, n * sizeof(HomePermissionData));
    // The sender's name may fill the whole field, so the last byte is forced to zero before anyone
    // reads it as a string.
    for (auto& e : out)
        e.name[sizeof e.name - 1] = '\0';
    return out;
}

HomeMap readHomeMap(const MapInitInfor& info)
{
    // Offsets within the 140-byte record, taken from a copy of the whole
    // record so that every read stays inside it.
    unsigned char r[sizeof(MapInitInfor)];
    std::memcpy(r, &info, sizeof r);
    HomeMap m;
    m.type = info.mapType;
    m.owner = readI32(r + 4);
    m.x1 = readI32(r + 8);
    m.z1 = readI32(r + 16);
    m.x2 = readI32(r + 20);
    m.z2 = readI32(r + 28);
    m.size = readI16(r + 48);
    m.ground = readI16(r + 50);
    return m;
}

// Gives 0 for anything that is not a positive id, so callers can use 0 as "no id". Blanks around
// the number are skipped, blanks within it are not: " 0042 " gives 42, while "4 2" and "12a" give
// 0.
int parseHomeId(const std::wstring& text)
{
    std::size_t i = 0, end = text.size();
    while (i < end && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    while (end > i && std::iswspace(static_cast<wint_t>(text[end - 1])))
        --end;
    // Ten characters are enough for the largest int and keep the sum below well inside a long
    // long. The limit counts leading zeros too, so eleven characters such as "00000000012" are
    // refused.
    if (i == end || end - i > 10)
        return 0;
    long long v = 0;
    for (std::size_t k = i; k < end; ++k) {
        if (text[k] < L'0' || text[k] > L'9')
            return 0;
        v = v * 10 + (text[k] - L'0');
    }
    // Ten digits can still exceed an int: "2147483647" passes, "2147483648" gives 0.
    return (v > 0 && v <= INT32_MAX) ? static_cast<int>(v) : 0;
}

} // namespace home

// ---- a permission row

JurisdictionBar::JurisdictionBar()
{
    if (I_gEngine* eng = widgets::engine()) {
        eng->getScreenScale(scaleX_, scaleY_);
        scale_ = std::min(scaleX_, scaleY_);
    }
}

// The smaller screen scale serves both axes, so a row keeps its proportions on a screen of another
// shape.
Rect2D JurisdictionBar::scaled(Rect2D design) const { return widgets::scaled(design, scale_, scale_); }

// Builds one row of the permission list. The row image must come first, since addText and
// addButton hang their widgets on it and give null without it. `send` receives the kind the player
// chose: 0 to remove, 1 for temporary, 2 for permanent.
void JurisdictionBar::load(const HomePermissionData& entry, int index, I_GUIImage* parent,
                           std::function<void(int)> send)
{
    PanelImg::loadFile(widgets::uiMediaPath() + L"/家园权限设置/条框.png", parent);
    rowImage_ = PanelImg::getImage();
    // Rows are 59 high and start every 70, so 11 stay free between them: index 0 covers 12 to 71,
    // index 2 covers 152 to 211, before scaling.
    setRect(scaled({40, 70 * index + 12, 770, 70 * index + 71}));
    setScaleImage(true);
    // One byte more than is copied, so the text ends even when all 32 bytes of the name are used.
    char name[33] = {0};
    std::memcpy(name, entry.name, 32);
    addText(gbkToWide(name).c_str(), {20, 10, 180, 60}, 25);
    addText(std::to_wstring(entry.playerId).c_str(), {200, 10, 340, 60}, 25);
    const int id = entry.playerId;
    // The switch button offers the other kind: a temporary row (1) sends 2, a permanent one (2)
    // sends 1. A row of some other kind gets neither the label nor this button, just the remove
    // button.
    if (entry.kind == 1 || entry.kind == 2) {
        const bool temporary = entry.kind == 1;
        addText(temporary ? L"临时" : L"永久", {410, 10, 590, 60}, 25);
        const int other = temporary ? 2 : 1;
        addButton(temporary ? L"永久1.png" : L"临时1.png", temporary ? L"永久2.png" : L"临时2.png",
                  {570, 2, 650, 65}, [send, other](bool down) {
                      if (!down && send)
                          send(other);
                  });
    }
    addButton(L"移除1.png", L"移除2.png", {650, 2, 730, 65}, [send](bool down) {
        if (!down && send)
            send(0);
    });
    (void)id;
}

I_Text* JurisdictionBar::addText(const wchar_t* text, Rect2D design, int fontSize)
{
    I_gEngine* eng = widgets::engine();
    if (!eng || !rowImage_)
        return nullptr;
    I_Text* t = eng->createText(text, scaled(design), rowImage_);
    if (!t)
        return nullptr;
    t->setWordWrap(true);
    t->setFontSize(fontSize);
    texts_.push_back(t);
    return t;
}

// The row owns the button; the returned pointer is good until remove() clears buttons_.
UIButton* JurisdictionBar::addButton(const std::wstring& image, const std::wstring& pressed, Rect2D design,
                                     std::function<void(bool)> click)
{
    if (!rowImage_)
        return nullptr;
    auto b = widgets::makeButton(rightsPath(image), rightsPath(pressed), rowImage_, scaled(design), true);
    b->click = std::move(click);
    buttons_.push_back(std::move(b));
    return buttons_.back().get();
}

void JurisdictionBar::setRect(Rect2D rect) { PanelImg::setRect(rect); }

Rect2D JurisdictionBar::getRect() { return rowImage_ ? rowImage_->getRect() : Rect2D{}; }

bool JurisdictionBar::eventTouch(bool down, float x, float y)
{
    for (auto& b : buttons_)
        if (b->eventTouch(down, x, y))
            return true;
    return false;
}

void JurisdictionBar::setScaleImage(bool scale) { PanelImg::setScaleImage(scale); }

// Texts and buttons go before the image they hang on. With rowImage_ null, getRect() gives an
// empty rectangle and addText and addButton refuse, so the row must be loaded again before use.
void JurisdictionBar::remove()
{
    for (I_Text* t : texts_)
        t->remove();
    texts_.clear();
    for (auto& b : buttons_)
        b->remove();
    buttons_.clear();
    rowImage_ = nullptr;
    PanelImg::remove();
}

// ---- the object

PersonalHome::PersonalHome() = default;

PersonalHome::~PersonalHome()
{
    *alive_ = false;
    // The widgets are touched only while the same engine is still registered; if it has gone or
    // been replaced, the stored pointers are left alone.
    if (engine_ && Plug::find(svc::gEngine) == engine_) {
        // Cleared before the closing calls, because closePrompt would otherwise report to the
        // owner in the middle of destruction.
        onPanelOpen = nullptr;
        setHudVisible = nullptr;
        closePanels();
        closePrompt();
        closeConfirm();
        if (promptText_)
            promptText_->remove();
        if (block() && block()->device)
            for (auto* wall : walls_)
                wall->remove();
    }
}

void PersonalHome::start()
{
    // A second call would register the reply handlers again and each reply would be handled twice.
    if (started_)
        return;
    started_ = true;
    engine_ = Plug::find(svc::gEngine);
    net_ = Plug::find(svc::NetClient);
    if (engine_) {
        engine_->getScreenScale(scaleX_, scaleY_);
        scale_ = std::min(scaleX_, scaleY_);
        engine_->getScreenSize(screenWidth_, screenHeight_);
    }
    registerReplies();
}

void PersonalHome::registerReplies()
{
    if (!net_)
        return;
    // The net client may keep these callbacks longer than this object lives. Each one tests the
    // weak pointer before it touches a member.
    std::weak_ptr<bool> life = alive_;
    if (I_SCENE* scene = net_->getScene())
        scene->regOnVisitorLog([this, life](int kind, playerInfo* info) {
            if (!life.expired())
                onVisitorLog(kind, info);
        });
    auto named = [this, life](const wchar_t* name, void (PersonalHome::*fn)(const void*, int)) {
        net_->regNetCallback(
            name,
            [this, life, fn](void* data, int len) {
                if (!life.expired())
                    (this->*fn)(data, len);
            },
            0);
    };
    named(L"get_home_permission_player", &PersonalHome::onPermissionList);
    named(L"home_opt_permission_state", &PersonalHome::onPermissionState);
    named(L"随机家园访问", &PersonalHome::onRandomHome);
}

// ---- replies

void PersonalHome::onVisitorLog(int kind, const playerInfo* info)
{
    if (!info)
        return;
    // The record is copied and its name terminated, so the log does not depend on the caller's
    // memory. New entries go to the end, which keeps the indexes held by the log buttons (their
    // `number`) valid.
    VisitorLogEntry entry;
    entry.kind = kind;
    entry.info = *info;
    entry.info.name[sizeof entry.info.name - 1] = '\0';
    visitorLog_.push_back(entry);
    if (kind == 1) {
        tip(L"set.收到权限申请打开家园查看");
    } else if (kind == 2) {
        if (OnPermissionDeletes)
            OnPermissionDeletes(entry.info.playerId);
        tip(L"set.申请未通过");
    } else if (kind == 3) {
        if (OnPermissionChange)
            OnPermissionChange(entry.info.playerId);
        // The callback above runs in any case, but the tip waits for a map that is ready.
        if (EngineBlock* b = block(); b && b->mapReady)
            tip(L"set.权限已获得");
    }
}

void PersonalHome::onPermissionList(const void* data, int len)
{
    // The list is stored even when no panel shows it. Old rows must go first, because
    // buildPermissionRows appends to rows_ and places each new row by its size.
    permissions_ = readPermissions(data, len);
    if (isPermissionPanelOpen()) {
        removeRows();
        buildPermissionRows();
    }
}

void PersonalHome::onPermissionState(const void* data, int len)
{
    if (!data || len < 4)
        return;
    // The answer's first four bytes: 0 is success with a tip, 1 is failure, and 2 refreshes the
    // panel without a tip. Other values are ignored.
    const int r = readI32(static_cast<const unsigned char*>(data));
    if (r == 1) {
        tip(L"set.权限操作失败");
        return;
    }
    if (r != 0 && r != 2)
        return;
    if (r == 0)
        tip(L"set.权限操作成功");
    // Only a shown panel is rebuilt: the answer must not open one.
    if (!isPermissionPanelOpen())
        return;
    closePanels();
    sendNamed(L"select_home_permission");
    AddCompetenceManagement();
    // closePanels has emptied permissions_, so rows appear here only if the new list has already
    // arrived; otherwise onPermissionList builds them when it does.
    buildPermissionRows();
}

void PersonalHome::onRandomHome(const void* data, int len)
{
    if (!data || len < 4)
        return;
    // The reply carries the id of the home to visit, which enterMap takes as text.
    const int id = readI32(static_cast<const unsigned char*>(data));
    if (net_)
        if (I_SCENE* scene = net_->getScene())
            scene->enterMap(L"Home", std::to_wstring(id).c_str());
    closeHomePanel();
}

void PersonalHome::PermissionDialog(int value)
{
    switch (value) {
    case 1:
        // The prompt belongs to map type 1, a home; a repeated report while it is open must not
        // stack a second one.
        if (promptBox_ || map_.type != 1)
            return;
        CreateTSBg();
        if (onPanelOpen)
            onPanelOpen(true);
        if (setHudVisible)
            setHudVisible(false);
        break;
    case 6: {
        if (!homePanel_) {
            // A visit from another screen (a friend's row, a board's row) to
            // a home the server does not know: that screen has no word for
            // it, so the player hears it as a tip.
            if (showTip)
                showTip(text(L"set.没有这个玩家数据").c_str(), kTipMs, nullptr);
            return;
        }
        if (!engine_)
            return;
        // The text is made once for each opening of the home panel. It also goes into
        // screenTexts_, so closePanels removes it with the others and sets this pointer to null.
        if (!idMissingText_) {
            idMissingText_ =
                addText(text(L"set.输入ID不存在"), s({400, 250, 700, 270}), homePanel_, 18, 255, 255, 0, 0);
            if (idMissingText_)
                screenTexts_.push_back(idMissingText_);
        }
        if (idMissingText_)
            idMissingText_->setVisible(true);
        // Each report takes a new number, and a timer hides the text only if its number is still
        // the latest. With reports at 0 and 1500 ms, the first timer at 2000 ms does nothing and
        // the text goes at 3500 ms.
        const int generation = ++idMissingGeneration_;
        std::weak_ptr<bool> life = alive_;
        if (auto* timers = widgets::timers())
            timers->addDelayCall(
                [this, life, generation] {
                    if (!life.expired() && generation == idMissingGeneration_ && idMissingText_)
                        idMissingText_->setVisible(false);
                },
                kIdMissingMs);
        break;
    }
    case 7:
        showPromptText(text(L"set.家园扩张成功"));
        break;
    case 8:
        showPromptText(text(L"set.已达到最大范围"));
        break;
    default:
        break;
    }
}

void PersonalHome::updateProperty(const wchar_t* key, const wchar_t* value)
{
    if (!key || !value)
        return;
    const std::wstring k = key;
    if (k != L"homesize" && k != L"id")
        return;
    wchar_t* end = nullptr;
    // wcstoll sets errno on overflow but does not clear it on success, so an old value would make
    // a good number look bad.
    errno = 0;
    const long long v = std::wcstoll(value, &end, 10);
    // The whole string must be one number that fits an int. An empty value, "12x" or an overflow
    // leaves the old property in place.
    if (end == value || *end != L'\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return;
    (k == L"homesize" ? homeSize_ : playerId_) = static_cast<int>(v);
}

void PersonalHome::runPendingAction()
{
    // Runs what the N key stored, which is separate from the pending_ of the touches. The action
    // is kept, so a further call runs it again.
    if (pendingAction_)
        pendingAction_();
}

// ---- the permission panel

void PersonalHome::openPermissionPanel()
{
    if (isPermissionPanelOpen())
        return;
    // This must come before opened(): it tells the owner that the panel is closed and shows the
    // HUD, and opened() then reverses both for the new panel.
    closeHomePanel();
    AddCompetenceManagement();
    opened();
    sendNamed(L"select_home_permission");
}

void PersonalHome::AddCompetenceManagement()
{
    // Builds the frame, the close button and the column heads. The rows are left to
    // buildPermissionRows and the request for them to the callers.
    if (!engine_ || permissionPanel_)
        return;
    permissionPanel_ = widgets::makePicture(rightsPath(L"家园权限背景.png"), nullptr, centred(830, 700), true);
    const int c = s(64);
    const int w = s(830);
    // A square at the right edge: at scale 1 it covers 766 to 830 across and 20 to 84 down.
    addButton(buttons_, permissionPanel_, rightsPath(L"开关.png"), rightsPath(L"开关2.png"),
              {w - c, s(20), w, s(20) + c}, [this] { closeHomePanel(); });
    // engine_ was tested above, so addButton has certainly added a button and back() is valid.
    closeButton_ = buttons_.back().get();
    permissionList_ =
        widgets::makePicture(rightsPath(L"KnapsackPreViewBG.png"), permissionPanel_, s({0, 158, 770, 680}), true);
    const std::pair<const wchar_t*, Rect2D> heads[] = {{L"昵称", {96, 108, 154, 141}},
                                                       {L"ID", {276, 108, 444, 141}},
                                                       {L"当前权限", {426, 108, 594, 141}},
                                                       {L"操作", {656, 108, 834, 141}}};
    for (const auto& h : heads)
        if (I_Text* t = addText(h.first, s(h.second), permissionPanel_, 28, 255, 209, 186, 143))
            panelTexts_.push_back(t);
}

void PersonalHome::buildPermissionRows()
{
    if (!permissionList_)
        return;
    for (const auto& entry : permissions_) {
        auto row = std::make_unique<JurisdictionBar>();
        const int id = entry.playerId;
        // The row's click only notes the order. It is sent after eventTouch has left its loop over
        // rows_, because the answer can rebuild those rows.
        row->load(entry, static_cast<int>(rows_.size()), permissionList_,
                  [this, id](int kind) { pending_ = [this, id, kind] { sendPermission(id, kind); }; });
        rows_.push_back(std::move(row));
    }
    // The rest positions for dragList, in the list's own frame: the first row's top, and the
    // height of the visible area. At scale 1 they are 12 and 680 - 158 = 522.
    if (!rows_.empty()) {
        scrollTop_ = rows_.front()->getRect().y1;
        const Rect2D area = permissionList_->getRect();
        scrollLimit_ = area.y2 - area.y1;
    }
}

void PersonalHome::sendPermission(int playerId, int kind)
{
    HomePermissionData d;
    d.playerId = playerId;
    d.kind = kind;
    sendNamed(L"update_player_permission", &d, sizeof d);
}

void PersonalHome::removeRows()
{
    for (auto& row : rows_)
        row->remove();
    rows_.clear();
    // Without this, the next touch would count as part of a drag of rows that no longer exist.
    dragging_ = false;
}

// ---- the application prompt and the agree confirmation

I_GUIImage* PersonalHome::promptFrame(const Rect2D& screenRect)
{
    return widgets::makePicture(promptPath(L"提示.png"), nullptr, screenRect, true);
}

void PersonalHome::CreateTSBg()
{
    if (!engine_ || promptBox_)
        return;
    promptBox_ = promptFrame(centred(384, 305));
    if (I_Text* t = addText(text(L"set.尚未获得家园权限") + L"\n" + text(L"set.无法对该片区域进行修改"),
                            s({31, 65, 303, 155}), promptBox_, 18, 200, 128, 128, 128))
        promptTexts_.push_back(t);
    okButton_ = addButton(promptButtons_, promptBox_, promptPath(L"申请1.png"), promptPath(L"申请2.png"),
                          s({52, 226, 162, 281}), [this] { PostApply(); });
    cancelButton_ = addButton(promptButtons_, promptBox_, promptPath(L"取消1.png"), promptPath(L"取消2.png"),
                              s({226, 226, 336, 277}), [this] { closePrompt(); });
}

void PersonalHome::PostApply()
{
    // During the pause nothing is sent, but the prompt closes all the same. Closing destroys the
    // button that was pressed, which is why this runs as a deferred action.
    if (!promptBox_)
        return;
    if (canApply_) {
        if (net_)
            if (I_SCENE* scene = net_->getScene())
                scene->askHomePermission(map_.owner);
        canApply_ = false;
        std::weak_ptr<bool> life = alive_;
        if (auto* timers = widgets::timers())
            timers->addDelayCall(
                [this, life] {
                    if (!life.expired())
                        canApply_ = true;
                },
                kApplyPauseMs);
    }
    closePrompt();
}

void PersonalHome::PostAgree()
{
    if (!engine_ || confirmBox_)
        return;
    confirmBox_ = promptFrame(s({490, 160, 790, 360}));
    // The agree text may lie under the box's OK: the finger that pressed it must not confirm on its lift.
    confirmOpenedOnPress_ = true;
    if (I_Text* t = addText(text(L"set.是否同意"), s({30, 40, 290, 150}), confirmBox_, 18, 255, 255, 251, 240))
        confirmTexts_.push_back(t);
    okButton_ =
        addButton(confirmButtons_, confirmBox_, promptPath(L"确定1.png"), promptPath(L"确定2.png"),
                  s({55, 130, 125, 170}), [this] {
                      // The selection is tested again when OK is pressed, since the log may have
                      // changed while the box was open.
                      if (selectedLogButton_ >= 0 && selectedLogButton_ < static_cast<int>(logButtons_.size())) {
                          const MyTxtButton& b = *logButtons_[static_cast<std::size_t>(selectedLogButton_)];
                          playerInfo who;
                          // Reads a full playerInfo out of the button's raw bytes, so whoever
                          // fills `record` must store at least that many.
                          std::memcpy(&who, b.record.data(), sizeof who);
                          if (net_)
                              if (I_SCENE* scene = net_->getScene())
                                  scene->allowedOptMap(who.playerId, 1);
                          // Erasing moves later entries down by one and makes the numbers of the
                          // buttons after it stale, so an open home panel rebuilds its log right
                          // away.
                          if (b.number >= 0 && b.number < static_cast<int>(visitorLog_.size()))
                              visitorLog_.erase(visitorLog_.begin() + b.number);
                          if (homePanel_)
                              buildHomeLog();
                      }
                      closeConfirm();
                  });
    cancelButton_ = addButton(confirmButtons_, confirmBox_, promptPath(L"取消1.png"), promptPath(L"取消2.png"),
                              s({175, 130, 245, 170}), [this] { closeConfirm(); });
}

void PersonalHome::refuseRequest()
{
    if (selectedLogButton_ < 0 || selectedLogButton_ >= static_cast<int>(logButtons_.size()))
        return;
    // Refusing drops the entry from the local log and sends nothing. `number` is the index in
    // visitorLog_, which need not equal the button's own position.
    const int index = logButtons_[static_cast<std::size_t>(selectedLogButton_)]->number;
    if (index >= 0 && index < static_cast<int>(visitorLog_.size()))
        visitorLog_.erase(visitorLog_.begin() + index);
    if (homePanel_)
        buildHomeLog();
}

void PersonalHome::showPromptText(const std::wstring& message)
{
    if (!engine_)
        return;
    if (!promptText_) {
        const int side = s(300);
        promptText_ = engine_->createText(L"",
                                          Rect2D{(screenWidth_ - side) / 2, (screenHeight_ - side) / 2,
                                                 (screenWidth_ + side) / 2, (screenHeight_ + side) / 2},
                                          nullptr);
        if (!promptText_)
            return;
        promptText_->setOverrideColor(255, 255, 0, 0);
        promptText_->setFontSize(18);
        // The centred square above serves only to create the text; this is the place where it is
        // shown.
        promptText_->setRect(s({700, 250, 1000, 270}));
    }
    promptText_->setVisible(true);
    promptText_->setText(message.c_str());
    // Each text's time starts with it; a later text within it goes with the first.
    std::weak_ptr<bool> life = alive_;
    if (auto* timers = widgets::timers())
        timers->addDelayCall(
            [this, life] {
                if (life.expired() || !promptText_)
                    return;
                promptText_->remove();
                promptText_ = nullptr;
            },
            kPromptTextMs);
}

// ---- closing

void PersonalHome::closePanels()
{
    // Takes down whichever panel is up without telling the owner, so a caller can replace one
    // panel by another. closeHomePanel adds the callbacks.
    for (auto& b : buttons_)
        b->remove();
    buttons_.clear();
    for (auto& b : logButtons_)
        b->remove();
    logButtons_.clear();
    // These point into the groups just cleared and would dangle.
    returnHomeButton_ = expandButton_ = enterButton_ = randomButton_ = closeButton_ = permissionButton_ = nullptr;
    selectedLogButton_ = -1;
    if (homePanel_) {
        for (auto* group : {&logTexts_, &screenTexts_}) {
            for (I_Text* t : *group)
                t->remove();
            group->clear();
        }
        // The loop above removed this text as part of screenTexts_; null keeps a timer still
        // running from touching it.
        idMissingText_ = nullptr;
        homePanel_->setVisible(false);
        homePanel_->remove();
        homePanel_ = logList_ = logArea_ = nullptr;
        idField_.endEdit();
        idField_.setVisible(false);
    }
    if (permissionPanel_) {
        for (I_Text* t : panelTexts_)
            t->remove();
        panelTexts_.clear();
        permissions_.clear();
        removeRows();
        if (permissionList_)
            permissionList_->remove();
        permissionPanel_->setVisible(false);
        permissionPanel_->remove();
        permissionList_ = permissionPanel_ = nullptr;
    }
    dragging_ = false;
}

void PersonalHome::closeHomePanel()
{
    // Serves the permission panel as well. The callbacks run even when nothing was open.
    idField_.endEdit();
    closePanels();
    if (onPanelOpen)
        onPanelOpen(false);
    if (setHudVisible)
        setHudVisible(true);
}

void PersonalHome::closePrompt()
{
    // A prompt of its own gives the HUD back, unless a panel of the home is
    // still open under it.
    if (!promptFromPanel_ && promptBox_ && !homePanel_ && !permissionPanel_) {
        if (onPanelOpen)
            onPanelOpen(false);
        if (setHudVisible)
            setHudVisible(true);
    }
    promptFromPanel_ = false;
    for (auto& b : promptButtons_)
        b->remove();
    promptButtons_.clear();
    for (I_Text* t : promptTexts_)
        t->remove();
    promptTexts_.clear();
    if (promptBox_) {
        promptBox_->setVisible(false);
        promptBox_->remove();
        promptBox_ = nullptr;
    }
}

void PersonalHome::closeConfirm()
{
    // Reset before the test for the box, so the flag cannot stay set without one.
    confirmOpenedOnPress_ = false;
    if (!confirmBox_)
        return;
    for (auto& b : confirmButtons_)
        b->remove();
    confirmButtons_.clear();
    for (I_Text* t : confirmTexts_)
        t->remove();
    confirmTexts_.clear();
    confirmBox_->setVisible(false);
    confirmBox_->remove();
    confirmBox_ = nullptr;
}

void PersonalHome::close()
{
    // One window at a time, the one on top first.
    if (confirmBox_)
        closeConfirm();
    else if (promptBox_)
        closePrompt();
    else if (isHomePanelOpen() || isPermissionPanelOpen())
        closeHomePanel();
}

// ---- touches and keys

std::function<void(bool)> PersonalHome::deferred(std::function<void()> action, bool onPress)
{
    // The click stores a copy of the action, so the action survives even if it destroys its own
    // button. onPress chooses whether the press or the lift counts.
    return [this, action = std::move(action), onPress](bool down) {
        if (down == onPress && action)
            pending_ = action;
    };
}

bool PersonalHome::runPending()
{
    // Taken out and cleared before it runs, so an action may store a new one without having it
    // wiped. The result is true even with nothing stored: a button took the touch, for example on
    // a press that waits for its lift.
    std::function<void()> action = std::move(pending_);
    pending_ = nullptr;
    if (action)
        action();
    return true;
}

bool PersonalHome::eventTouch(bool down, float x, float y)
{
    // An action left from an earlier touch must not run with this one.
    pending_ = nullptr;
    auto offer = [&](std::vector<std::unique_ptr<UIButton>>& group, float px, float py) {
        for (auto& b : group) {
            if (!b->isVisible())
                break;
            if (b->eventTouch(down, px, py))
                return true;
        }
        return false;
    };
    // An open confirm box shuts out everything beneath it, even for touches that miss its buttons.
    if (confirmBox_) {
        if (confirmOpenedOnPress_) {
            // While the finger is held, `down` keeps the flag set. The lift clears it and is
            // swallowed too, so OK can first react to the next press.
            confirmOpenedOnPress_ = down;
            return true;
        }
        return offer(confirmButtons_, x, y) ? runPending() : false;
    }
    // A prompt opened from the home panel covers it, so the panel is skipped and the prompt gets
    // the touch.
    if (homePanel_ && !promptFromPanel_) {
        if (offer(buttons_, x, y))
            return runPending();
        const Rect2D panel = homePanel_->getRect();
        const float px = x - static_cast<float>(panel.x1), py = y - static_cast<float>(panel.y1);
        for (std::size_t j = 0; j < logButtons_.size(); ++j) {
            // Set before the button is asked, so that its action finds the right index; PostAgree
            // and refuseRequest read it. While the confirm box is open this loop is not reached
            // and the choice stands.
            selectedLogButton_ = static_cast<int>(j);
            if (logButtons_[j]->eventTouch(down, px, py))
                return runPending();
        }
        if (logList_)
            dragList(down, static_cast<int>(px), static_cast<int>(py), logList_, false);
    }
    if (promptBox_ && offer(promptButtons_, x, y))
        return runPending();
    if (permissionPanel_ && permissionList_) {
        const Rect2D panel = permissionPanel_->getRect();
        // The list's rectangle is relative to the panel, so both offsets come off. On a 1280 x 720
        // screen at scale 1 the panel starts at (225, 10) and the list at (0, 158) within it: a
        // touch at (300, 200) becomes (75, 32), inside row 0.
        const Rect2D list = permissionList_->getRect();
        // The rows' buttons test against the list's own frame.
        const float rx = x - static_cast<float>(panel.x1 + list.x1);
        const float ry = y - static_cast<float>(panel.y1 + list.y1);
        bool rowTook = false;
        for (auto& row : rows_)
            if (row->eventTouch(down, rx, ry)) {
                rowTook = true;
                break;
            }
        // The list's area is given in the panel's frame, so here only the panel's offset comes
        // off.
        if (!rowTook)
            dragList(down, static_cast<int>(x) - panel.x1, static_cast<int>(y) - panel.y1, permissionList_, true);
        if (offer(buttons_, x, y))
            return runPending();
        // The action stored by a row's button runs here, once the loop over rows_ is over.
        if (pending_)
            runPending();
    }
    return false;
}

// Shifts the widgets themselves; no scroll offset is kept, and dragList reads the position back
// from the first and last of them. Log texts and their buttons must move together.
void PersonalHome::moveList(int dy, bool rowsNotLog)
{
    if (rowsNotLog) {
        for (auto& row : rows_) {
            Rect2D r = row->getRect();
            row->setRect({r.x1, r.y1 + dy, r.x2, r.y2 + dy});
        }
        return;
    }
    for (I_Text* t : logTexts_) {
        Rect2D r = t->getRect();
        t->setRect({r.x1, r.y1 + dy, r.x2, r.y2 + dy});
    }
    for (auto& b : logButtons_) {
        Rect2D r = b->getRect();
        b->setRect({r.x1, r.y1 + dy, r.x2, r.y2 + dy});
    }
}

// One drag rule for the permission rows and the log lines; (x, y) in the
// frame of the list area's parent.
bool PersonalHome::dragList(bool down, int x, int y, I_GUIImage* area, bool rowsNotLog)
{
    // front() and back() below need at least one element.
    if (rowsNotLog ? rows_.empty() : logTexts_.empty())
        return false;
    if (down) {
        const Rect2D a = area->getRect();
        if (x < a.x1 || x > a.x2 || y < a.y1 || y > a.y2)
            return false;
        // The first touch only notes its place; later ones move the list by the difference, so y
        // from 200 to 185 moves it up by 15. A held touch outside the area is ignored and leaves
        // lastDragY_ as it was.
        if (dragging_)
            moveList(y - lastDragY_, rowsNotLog);
        dragging_ = true;
        lastDragY_ = y;
        return true;
    }
    if (!dragging_)
        return false;
    dragging_ = false;
    auto first = [&] { return rowsNotLog ? rows_.front()->getRect() : logTexts_.front()->getRect(); };
    auto last = [&] { return rowsNotLog ? rows_.back()->getRect() : logTexts_.back()->getRect(); };
    const Rect2D f = first(), l = last();
    // Pulled down too far: with scrollTop_ 12 and the first row at 40, the list goes back up by
    // 28.
    if (scrollTop_ < f.y1) {
        moveList(scrollTop_ - f.y1, rowsNotLog);
        return true;
    }
    // Pulled up too far: the last row is brought down to the lower edge. A list too short to fill
    // the area would then hang too low, so it goes back to the top. Three rows dragged up by 30
    // end at 181 with a limit of 522: they move down 341, which puts the first at 323, then up 311
    // to 12.
    if (f.y1 != scrollTop_ && l.y2 < scrollLimit_) {
        moveList(scrollLimit_ - l.y2, rowsNotLog);
        const int top = first().y1;
        if (scrollTop_ < top)
            moveList(scrollTop_ - top, rowsNotLog);
        return true;
    }
    return false;
}

void PersonalHome::eventKey(const xEvent::xKeyInput& key)
{
    // Every key event stops a running back bar, a press as well as a lift; the keys below act on
    // the lift.
    if (cancelBackBar)
        cancelBackBar();
    if (key.PressedDown)
        return;
    if (key.Key == kKeyN) {
        // N leads out of a copy or a home; in the main world the bar only
        // brings the panels back.
        pendingAction_ = [this] {
            // The map type is read when the action runs, not when N is lifted. Type 0 is the main
            // world, type 2 leads to the home, and the others lead to the main map.
            if (map_.type == 0) {
                if (setPanelsVisible)
                    setPanelsVisible(true);
                return;
            }
            if (net_)
                if (I_SCENE* scene = net_->getScene())
                    scene->enterMap(map_.type == 2 ? L"Home" : L"MainMap", nullptr);
        };
        startBackBar();
    } else if (key.Key == kKeyJ) {
        if (isHomePanelOpen()) {
            closeHomePanel();
        } else {
            // The permission panel gives way to the home screen.
            if (isPermissionPanelOpen())
                closePanels();
            // The permission panel was taken down with closePanels, which does not call the owner,
            // so the HUD does not flash back before opened() hides it.
            CreateBg();
            opened();
        }
    } else if (key.Key == kKeyEsc) {
        close();
    }
}

// ---- helpers

void PersonalHome::opened()
{
    if (onPanelOpen)
        onPanelOpen(true);
    if (setHudVisible)
        setHudVisible(false);
}

void PersonalHome::tip(const wchar_t* key)
{
    if (showTip)
        showTip(text(key).c_str(), kTipMs, nullptr);
}

std::wstring PersonalHome::text(const wchar_t* key) const
{
    // Without the language module, or for a key it lacks, the result is an empty string and never
    // null.
    if (auto* lang = Plug::find(svc::MultiLanguage))
        if (const wchar_t* t = lang->getText(key))
            return t;
    return std::wstring();
}

void PersonalHome::sendNamed(const wchar_t* name, const void* data, int len)
{
    if (net_)
        net_->sendNamedMsg(name, data, len);
}

Rect2D PersonalHome::s(const Rect2D& design) const { return widgets::scaled(design, scale_, scale_); }

// Takes design sizes and gives screen coordinates: 830 x 700 on a 1280 x 720 screen at scale 1 is
// {225, 10, 1055, 710}.
Rect2D PersonalHome::centred(int w, int h) const
{
    const int left = (screenWidth_ - s(w)) / 2, top = (screenHeight_ - s(h)) / 2;
    return Rect2D{left, top, left + s(w), top + s(h)};
}

// The rectangle must already be scaled. The group owns the button, and the returned pointer dies
// when that group is cleared.
UIButton* PersonalHome::addButton(std::vector<std::unique_ptr<UIButton>>& group, I_GUIImage* parent,
                                  const std::wstring& normal, const std::wstring& pressed,
                                  const Rect2D& screenRect, std::function<void()> action)
{
    if (!engine_)
        return nullptr;
    auto b = widgets::makeButton(normal, pressed, parent, screenRect, true);
    b->click = deferred(std::move(action));
    group.push_back(std::move(b));
    return group.back().get();
}

// The caller must keep the pointer in one of the text lists, since closing removes texts by
// walking those lists. The colour starts with alpha.
I_Text* PersonalHome::addText(const std::wstring& message, const Rect2D& screenRect, I_GUIBase* parent,
                              int fontSize, int a, int r, int g, int b)
{
    if (!engine_)
        return nullptr;
    I_Text* t = engine_->createText(message.c_str(), screenRect, parent);
    if (!t)
        return nullptr;
    t->setFontSize(fontSize);
    t->setOverrideColor(a, r, g, b);
    return t;
}

PLUG_REGISTER_MODULE(PersonalHome, I_PersonalHome)
