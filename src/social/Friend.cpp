/*
 * Runs the contacts panel: a friends tab with incoming requests, and a tab for adding players by
 * id or from those nearby. Named server replies fill the lists, and the page functions draw
 * widgets from them. start() has to come first, since it finds the engine and the net client and
 * fixes all scaled sizes. Opening and closing go through showPanel(). Touches enter at
 * eventTouch(), where a button merely leaves its action in pending_ to be run at the end. Every
 * page widget is recorded in a list, which clearRows() or clearPage() uses to take it down.
 */
#include "social/Friend.h"

#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "net/I_NetClient.h"
#include "net/NetSubInterfaces.h"
#include "net/WireReader.h"
#include "widgets/LightButton.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetMakers.h"
#include "widgets/TextFit.h"
#include "widgets/WidgetSupport.h"

#include <IGUIElement.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace contacts;

namespace {

constexpr int kTipMs = 3000;
constexpr int kKeyEsc = 27, kKeyI = 73;
// Two columns of three cards. pageStart_ moves in steps of this size, and a card's cell is worked
// out from it.
constexpr int kPerPage = 6;

// Text colours: brown headings, green friend texts, black request lines.
constexpr int kBrown[3] = {153, 89, 53};
constexpr int kGreen[3] = {0, 255, 0};
constexpr int kBlack[3] = {0, 0, 0};

int toInt(float v) { return static_cast<int>(v); }

} // namespace

Friend::Friend() = default;

Friend::~Friend()
{
    *alive_ = false;
    // The engine's elements may be touched only while the plug still hands out the same engine.
    // closePanel() is called directly instead of showPanel(false), so neither callback is run
    // during destruction.
    if (engine_ && Plug::find(svc::gEngine) == engine_) {
        onPanelOpen = nullptr;
        setHudVisible = nullptr;
        if (open_)
            closePanel();
    }
}

void Friend::start()
{
    // A second run would register the reply handlers again.
    if (started_)
        return;
    started_ = true;
    engine_ = Plug::find(svc::gEngine);
    net_ = Plug::find(svc::NetClient);
    if (engine_) {
        engine_->getScreenScale(sx_, sy_);
        engine_->getScreenSize(screenW_, screenH_);
    }
    // The smaller factor keeps square things square and lets content fit the board, which
    // stretches by each axis. With 1.5 and 1.0, W_ is 1845 while the list width LW_ stays 928.
    s_ = std::min(sx_, sy_);
    W_ = toInt(1230 * sx_);
    H_ = toInt(696 * sy_);
    // The lists and their rows scale alike in both directions, so rows of
    // the design always fit their list.
    LW_ = toInt(928 * s_);
    LH_ = toInt(350 * s_);
    CS_ = toInt(90 * s_);
    TW_ = toInt(113 * s_);
    TH_ = toInt(63 * s_);
    PW_ = toInt(40 * s_);
    PH_ = toInt(42 * s_);
    IW_ = toInt(957 * s_);
    IH_ = toInt(109 * s_);
    RW_ = toInt(927 * s_);
    RH_ = toInt(58 * s_);
    MW_ = toInt(929 * s_);
    MH_ = toInt(174 * s_);
    // Without a net client the panel can still open; there are just no replies, and the sending
    // functions do nothing.
    if (!net_)
        return;
    std::weak_ptr<bool> life = alive_;
    auto named = [this, life](const wchar_t* name, void (Friend::*fn)(const void*, int)) {
        net_->regNetCallback(
            name,
            [this, life, fn](void* data, int len) {
                // The net client keeps this callback and may call it after the panel object is
                // gone. The weak pointer has expired by then, so no dead member is touched.
                if (!life.expired())
                    (this->*fn)(data, len);
            },
            0);
    };
    named(L"好友信息数据", &Friend::onFriends);
    named(L"申请好友信息", &Friend::onApplies);
    named(L"好友操作状态机", &Friend::onResult);
}

// ---- replies

void Friend::onFriends(const void* data, int len)
{
    friends_ = readFriends(data, len);
    // A shorter list than the page shown: the last page that has friends.
    const int n = static_cast<int>(friends_.size());
    // With 12 friends left and pageStart_ at 12, the start becomes (12 - 1) / 6 * 6 = 6. An empty
    // list goes back to 0.
    if (pageStart_ >= n)
        pageStart_ = n > 0 ? (n - 1) / kPerPage * kPerPage : 0;
    // friendArea_ is set only while the friends tab is up. On the other tab the new list is just
    // stored, and is drawn when the player switches back.
    if (friendArea_) {
        clearRows();
        createFriendData();
    }
}

// Merges the server's requests into applies_ without drawing anything; the bars follow the next
// time the friends page is built.
void Friend::onApplies(const void* data, int len)
{
    std::vector<FriendApply> incoming = readApplies(data, len);
    // An answered id is remembered for as long as the server still lists it, so a reply that is
    // behind does not bring the request back. With 5 and 9 answered and only 9 incoming, 5 is
    // forgotten, and a later request from 5 shows again.
    for (auto it = answered_.begin(); it != answered_.end();)
        it = std::any_of(incoming.begin(), incoming.end(), [&](const FriendApply& a) { return a.playerId == *it; })
                 ? std::next(it)
                 : answered_.erase(it);
    for (FriendApply& a : incoming) {
        if (answered_.count(a.playerId))
            continue;
        // applies_ grows during the loop, so this also catches a player listed twice in one reply.
        const bool known = std::any_of(applies_.begin(), applies_.end(),
                                       [&](const FriendApply& b) { return b.playerId == a.playerId; });
        if (known)
            continue;
        // A full list gives up its oldest request for the new one.
        if (applies_.size() >= kMaxApplies)
            applies_.erase(applies_.begin());
        applies_.push_back(std::move(a));
    }
}

void Friend::onResult(const void* data, int len)
{
    // The result code takes four bytes; a shorter reply is dropped, and so is a code that has no
    // text key.
    if (len < 4)
        return;
    WireReader r(data, len);
    if (const wchar_t* key = friendResultKey(r.i32()))
        tip(key);
}

// ---- nearby players

void Friend::addNearbyPlayer(int playerId, const wchar_t* name, int level)
{
    // Players who are already friends or already listed are not added; the entry of a listed
    // player keeps its earlier name and level.
    const bool isFriend =
        std::any_of(friends_.begin(), friends_.end(), [&](const FriendInfo& f) { return f.playerId == playerId; });
    const bool listed =
        std::any_of(nearby_.begin(), nearby_.end(), [&](const NearbyPlayer& p) { return p.playerId == playerId; });
    if (isFriend || listed)
        return;
    // At the limit the player who was added first makes room.
    if (nearby_.size() >= kMaxNearby)
        nearby_.erase(nearby_.begin());
    nearby_.push_back({playerId, name ? name : L"", level});
}

// With `all` set the id is ignored and the list emptied. An id that is not listed changes nothing.
void Friend::removeNearbyPlayer(int playerId, bool all)
{
    if (all) {
        nearby_.clear();
        return;
    }
    auto it = std::find_if(nearby_.begin(), nearby_.end(),
                           [&](const NearbyPlayer& p) { return p.playerId == playerId; });
    if (it != nearby_.end())
        nearby_.erase(it);
}

// ---- keys, opening and closing

void Friend::eventKey(const xEvent::xKeyInput& key)
{
    // Keys act on release, so holding the key down does not toggle the panel over and over.
    if (key.PressedDown)
        return;
    if (key.Key == kKeyEsc)
        showPanel(false);
    else if (key.Key == kKeyI)
        showPanel(!open_);
}

// The one way in and out: asking for the state the panel is already in does nothing, so the
// callbacks run once for each real change. Handlers that alter data on the server use a close and
// reopen as a reload.
void Friend::showPanel(bool open)
{
    if (open) {
        if (open_)
            return;
        open_ = true;
        openPanel();
        if (onPanelOpen)
            onPanelOpen(true);
        if (setHudVisible)
            setHudVisible(false);
        return;
    }
    if (!open_)
        return;
    open_ = false;
    closePanel();
    if (onPanelOpen)
        onPanelOpen(false);
    if (setHudVisible)
        setHudVisible(true);
}

void Friend::openPanel()
{
    // Each opening asks for the friends afresh, because closePanel() empties the list. The answer
    // arrives in onFriends().
    if (net_)
        net_->sendNamedMsg(L"获取好友信息", nullptr, 0);
    if (!engine_)
        return;
    const int x1 = (screenW_ - W_) / 2, y1 = (screenH_ - H_) / 2;
    panel_ = widgets::makePicture(path(L"通讯录/通讯录背景.png"), nullptr, {x1, y1, x1 + W_, y1 + H_}, false);
    // In the board's corner: the board reaches nearly to the screen's edge.
    const int cx = toInt(W_ - 1.5f * CS_), cy = toInt(12 * s_);
    closeSwitch_ =
        widgets::makeButton(path(L"开关/未点击.png"), path(L"开关/点击.png"), panel_, {cx, cy, cx + CS_, cy + CS_}, true);
    closeSwitch_->hangOverEdge();
    // The action closes the panel and with it destroys this very button, so it must wait until the
    // button has finished with the touch.
    closeSwitch_->click = deferred([this] { showPanel(false); });

    const int tx = toInt(W_ - TW_ - 20 * s_);
    auto tab = [&](const wchar_t* normal, const wchar_t* light, int y, int id, std::function<void()> action) {
        auto b = widgets::makeLightButton(path(normal), path(normal), path(light), panel_, {tx, y, tx + TW_, y + TH_},
                                          id);
        b->click = deferred(std::move(action));
        tabs_.push_back(std::move(b));
    };
    const int ty = toInt(-15 * s_);
    tab(L"通讯录/好友/好友1.png", L"通讯录/好友/好友2.png", ty + 200, 1, [this] {
        // A tap on the tab already shown would otherwise tear down and rebuild the same page.
        if (currentTab_ == 1)
            return;
        clearPage();
        displayFriendImg();
        createFriendData();
        currentTab_ = 1;
    });
    tab(L"通讯录/好友/添加1.png", L"通讯录/好友/添加2.png", ty + 400, 2, [this] {
        if (currentTab_ == 2)
            return;
        clearPage();
        displayAddImg();
        currentTab_ = 2;
    });
    panel_->setVisible(true);
    // This draws the frame and the pending requests; the friend cards wait for the reply.
    // currentTab_ has to match the page, as eventTouch() picks the list to drag by it.
    displayFriendImg();
    currentTab_ = 1;
    for (auto& t : tabs_)
        t->lightIf(1);
}

// Children go before the board: removing panel_ first would leave the other lists pointing at dead
// elements. Requests, nearby players and pageStart_ survive a close, friends_ does not.
void Friend::closePanel()
{
    clearPage();
    for (auto& t : tabs_) {
        t->setVisible(false);
        t->remove();
    }
    tabs_.clear();
    friends_.clear();
    if (closeSwitch_) {
        closeSwitch_->remove();
        closeSwitch_.reset();
    }
    if (panel_) {
        panel_->setVisible(false);
        panel_->remove();
        panel_ = nullptr;
    }
}

// Takes down the friend cards alone, so that onFriends() can refresh them while the rest of the
// page stays. What lies on a card goes before the card.
void Friend::clearRows()
{
    for (Button& b : rowButtons_)
        b.widget->remove();
    rowButtons_.clear();
    for (I_Text* t : rowTexts_)
        t->remove();
    rowTexts_.clear();
    for (I_GUIImage* head : heads_)
        head->remove();
    heads_.clear();
    for (I_GUIImage* row : friendRows_)
        row->remove();
    friendRows_.clear();
}

void Friend::clearPage()
{
    clearRows();
    for (Button& b : pageButtons_)
        b.widget->remove();
    pageButtons_.clear();
    for (I_Text* t : pageTexts_)
        t->remove();
    pageTexts_.clear();
    // Later images may be children of earlier ones, as the nearby list is within its view, so they
    // are removed from last to first.
    for (auto it = pageImages_.rbegin(); it != pageImages_.rend(); ++it)
        (*it)->remove();
    pageImages_.clear();
    // These pointed into the images just removed. A null friendArea_ also tells onFriends() and
    // createFriendData() that there is nowhere to draw.
    friendArea_ = applyList_ = nearbyList_ = nullptr;
    // The input field is hidden, not destroyed; displayAddImg() shows the same one again.
    idField_.endEdit();
    idField_.setVisible(false);
    lastY_ = startY_ = 0;
    moved_ = false;
}

// ---- the friends tab

void Friend::displayFriendImg()
{
    if (!panel_)
        return;
    // Centres the list in the board less half a tab's width: at scale 1, (1230 - 928 - 56) / 2 =
    // 123.
    const int m = (W_ - LW_ - TW_ / 2) / 2;
    const int top = toInt(80 * s_);
    friendArea_ = createImage(L"通讯录/好友/好友列表背景.png", {m, top, m + LW_, top + LH_}, panel_);
    const int by = toInt(200 * s_);
    createButton(pageButtons_, L"通讯录/好友/翻页1.png", L"通讯录/好友/翻页1.png",
                 {m + LW_, by, m + LW_ + PW_, by + PH_}, panel_, [this] { turnPage(kPerPage); });
    createButton(pageButtons_, L"通讯录/好友/翻页2.png", L"通讯录/好友/翻页2.png", {m - 40, by, m - 40 + PW_, by + PH_},
                 panel_, [this] { turnPage(-kPerPage); });
    const int o = (W_ - MW_ - TW_ / 2) / 2;
    const int my = toInt(470 * s_);
    I_GUIImage* messages = createImage(L"通讯录/好友/消息背景.png", {o, my, o + MW_, my + MH_}, panel_);
    const Rect2D mr = messages ? messages->getRect() : Rect2D{};
    // A transparent layer carries all request bars, so dragList() scrolls them by moving this one
    // element while the background stays put.
    applyList_ = createImage(L"在线奖励/透明.png", {0, 0, mr.x2, mr.y2}, messages);
    displayApplyFriend();
}

// A step beyond either end leaves pageStart_ alone but still redraws. With 13 friends the starts
// are 0, 6 and 12; from 12 the next would be 18, so it stays.
void Friend::turnPage(int step)
{
    clearPage();
    displayFriendImg();
    if (step > 0 && pageStart_ + kPerPage < static_cast<int>(friends_.size()))
        pageStart_ += kPerPage;
    else if (step < 0 && pageStart_ >= kPerPage)
        pageStart_ -= kPerPage;
    createFriendData();
}

// Draws the cards of the current page into friendArea_. It does not clear old ones, so callers run
// clearRows() or clearPage() first.
void Friend::createFriendData()
{
    if (!friendArea_)
        return;
    const int n = static_cast<int>(friends_.size());
    for (int i = pageStart_; i < pageStart_ + kPerPage && i < n; ++i) {
        const FriendInfo& f = friends_[std::size_t(i)];
        // Cards run down the first column, then the second: friend 10 is place 4 of its page, so c
        // = 1 and r = 1, at design x 479 and y 130.
        const int c = (i % kPerPage) / 3, r = (i % kPerPage) % 3;
        I_GUIImage* row =
            createImage(L"通讯录/好友/好友.png", sc({464 * c + 15, 115 * r + 15, 464 * c + 444, 115 * r + 121}), friendArea_,
                        &friendRows_);
        if (!row)
            continue;
        createImage(f.sex == 2 ? L"通讯录/好友/女头像.png" : L"通讯录/好友/男头像.png", sc({15, 15, 94, 94}), row,
                    &heads_);
        createText(gbkToWide(f.name), {toInt(164 * s_), toInt(5 * s_), toInt(254 * s_), toInt(35 * s_)}, row,
                   kGreen[0], kGreen[1], kGreen[2], &rowTexts_);
        createText(std::to_wstring(f.level), {toInt(320 * s_), toInt(40 * s_), toInt(420 * s_), toInt(70 * s_)}, row,
                   kGreen[0], kGreen[1], kGreen[2], &rowTexts_);
        createText(say(f.online ? L"在线" : L"离线"), sc({319, 5, 419, 35}), row, kGreen[0], kGreen[1], kGreen[2], &rowTexts_);
        const std::wstring place = placeText(f.place);
        // The text key includes the place itself. If there is no text for it, the bare place name
        // is shown.
        if (!place.empty())
            createText(say((L"位置" + place).c_str(), place.c_str()), sc({167, 40, 315, 70}), row, kGreen[0], kGreen[1], kGreen[2], &rowTexts_);
        // The handlers keep the id, not an index or a reference, because a reply can replace
        // friends_ while the card is on screen. Each checks at the tap that the player is still a
        // friend.
        const int id = f.playerId;
        createButton(rowButtons_, L"通讯录/添加/参观.png", L"通讯录/添加/参观2.png",
                     {toInt(210 * s_), toInt(70 * s_), toInt(274 * s_), toInt(102 * s_)}, row, [this, id] {
                         const bool known = std::any_of(friends_.begin(), friends_.end(),
                                                        [&](const FriendInfo& g) { return g.playerId == id; });
                         if (known)
                             visit(id);
                     });
        createButton(rowButtons_, L"通讯录/好友/关闭.png", L"通讯录/好友/关闭2.png",
                     // Inside the card's right edge (429 wide): the card clips its children.
                     {toInt(392 * s_), toInt(4 * s_), toInt(424 * s_), toInt(36 * s_)}, row, [this, id] {
                         const bool known = std::any_of(friends_.begin(), friends_.end(),
                                                        [&](const FriendInfo& g) { return g.playerId == id; });
                         if (!known)
                             return;
                         // The delete request goes out before the panel reopens, so the list
                         // requested by the opening is asked for after the deletion.
                         showPanel(false);
                         send(L"删除好友", id);
                         showPanel(true);
                     });
    }
}

void Friend::displayApplyFriend()
{
    if (!applyList_)
        return;
    // A small inset from the left edge; the bars themselves are stacked 58 design units apart.
    const int step = toInt(5 * sy_);
    for (std::size_t k = 0; k < applies_.size(); ++k) {
        const FriendApply& a = applies_[k];
        const int y = toInt(58 * s_) * int(k);
        I_GUIImage* bar = createImage(L"通讯录/好友/分割线.png", {step, y, RW_ + step, y + RH_}, applyList_);
        if (!bar)
            continue;
        createText(say(L"玩家") + L" " + gbkToWide(a.name) + L"(" + std::to_wstring(a.playerId) + L") " +
                       say(L"申请加你为好友"),
                   sc({120, 15, 640, 45}), bar, kBlack[0], kBlack[1], kBlack[2]);
        const int id = a.playerId;
        auto answer = [this, id](const wchar_t* name) {
            // The request may have left applies_ since the bar was drawn; then there is nothing to
            // answer.
            const bool known = std::any_of(applies_.begin(), applies_.end(),
                                           [&](const FriendApply& b) { return b.playerId == id; });
            if (!known)
                return;
            send(name, id);
            // Noted as answered so that onApplies() skips the player if the next reply still lists
            // the request. Closing the panel afterwards removes the bar, and the panel stays
            // closed.
            answered_.insert(id);
            dropApply(id);
            showPanel(false);
        };
        createButton(pageButtons_, L"通讯录/好友/同意.png", L"通讯录/好友/同意2.png", sc({670, 15, 718, 40}), bar,
                     [answer] { answer(L"同意添加好友"); });
        createButton(pageButtons_, L"通讯录/好友/拒绝.png", L"通讯录/好友/拒绝2.png", sc({780, 15, 828, 40}), bar,
                     [answer] { answer(L"拒绝添加好友"); });
    }
}

// Removes at most one entry, which suffices because onApplies() lets no player in twice.
void Friend::dropApply(int playerId)
{
    auto it = std::find_if(applies_.begin(), applies_.end(),
                           [&](const FriendApply& a) { return a.playerId == playerId; });
    if (it != applies_.end())
        applies_.erase(it);
}

// ---- the add tab

void Friend::displayAddImg()
{
    if (!panel_)
        return;
    createText(say(L"添加好友"), {toInt(100 * s_), toInt(100 * s_), toInt(200 * s_), toInt(134 * s_)}, panel_, kBrown[0],
               kBrown[1], kBrown[2]);
    I_GUIImage* input = createImage(L"通讯录/添加/输入Id背景.png",
                                    {toInt(100 * s_), toInt(135 * s_), IW_ + 100, IH_ + 120}, panel_);
    I_Text* label = createText(say(L"输入用户ID"), {toInt(10 * s_), toInt(30 * s_), toInt(200 * s_), toInt(134 * s_)},
                               input, kBrown[0], kBrown[1], kBrown[2]);
    // The field is made on the first visit only and reused later. It is no child of the panel, so
    // its place is summed up from the rectangles of the panel and the label.
    if (!idField_.frame() && label) {
        const Rect2D p = panel_->getRect(), l = label->getRect();
        RECT_IOS field;
        field.x = toInt(220 * s_ + float(p.x1 + l.x1)) + toInt(30 * s_);
        field.y = toInt(120 * s_ + float(l.y1 + p.y1));
        field.width = 250;
        field.height = 60;
        idField_.create(field, [](const wchar_t*) {}, TextField::Style{});
    }
    idField_.setVisible(true);
    idField_.setText(L"");
    idField_.edit(); // the player types the id at once
    createButton(pageButtons_, L"通讯录/添加/添加1.png", L"通讯录/添加/添加2.png",
                 {toInt(540 * s_), toInt(20 * s_), toInt(659 * s_), toInt(85 * s_)}, input, [this] { askById(); });

    // What follows is placed below the input box by its bottom edge; without the box it is
    // measured from 0.
    const Rect2D ir = input ? input->getRect() : Rect2D{};
    createText(say(L"附近的人"), {toInt(100 * s_), toInt(24 * s_ + float(ir.y2)), toInt(200 * s_), ir.y1 + 2 * ir.y2},
               panel_, kBrown[0], kBrown[1], kBrown[2]);
    I_GUIImage* area = createImage(L"通讯录/添加/附近人背景.png",
                                   {toInt(100 * s_), toInt(72 * s_ + float(ir.y2)), toInt(1059 * s_),
                                    toInt(399 * s_ + float(ir.y2))},
                                   panel_);
    if (!area)
        return;
    const Rect2D ar = area->getRect();
    const int aw = ar.x2 - ar.x1;
    createText(say(L"昵称"), {toInt(60 * s_), toInt(10 * s_), toInt(120 * s_), toInt(44 * s_)}, area, kBrown[0], kBrown[1],
               kBrown[2]);
    createText(L"ID", {toInt(250 * s_), toInt(10 * s_), toInt(330 * s_), toInt(44 * s_)}, area, kBrown[0], kBrown[1],
               kBrown[2]);
    createText(say(L"等级"), {toInt(460 * s_), toInt(10 * s_), toInt(540 * s_), toInt(44 * s_)}, area, kBrown[0], kBrown[1],
               kBrown[2]);
    const int n = static_cast<int>(nearby_.size());
    // The view stands still below the column headings and nearbyList_ moves within it. With three
    // players at scale 1 the view reaches down to 224 and the list is 174 high, while the last
    // bar, starting at 100, ends at 158.
    I_GUIImage* view = createImage(L"在线奖励/透明.png", {0, 50, aw, toInt(s_ * float(58 * n + 50))}, area);
    nearbyList_ = createImage(L"在线奖励/透明.png", {0, 0, aw, toInt(s_ * float(58 * n))}, view);
    const int step = toInt(5 * sy_);
    for (int k = 0; k < n; ++k) {
        const NearbyPlayer& p = nearby_[std::size_t(k)];
        const int y = toInt(50 * s_) * k;
        I_GUIImage* bar = createImage(L"通讯录/好友/分割线.png", {step, y, RW_ + step, y + RH_}, nearbyList_);
        if (!bar)
            continue;
        createText(p.name, {toInt(30 * s_), toInt(10 * s_), toInt(180 * s_), toInt(100 * s_)}, bar, kBrown[0],
                   kBrown[1], kBrown[2]);
        createText(std::to_wstring(p.playerId), {toInt(230 * s_), toInt(10 * s_), toInt(360 * s_), toInt(44 * s_)},
                   bar, kBrown[0], kBrown[1], kBrown[2]);
        createText(std::to_wstring(p.level), {toInt(460 * s_), toInt(10 * s_), toInt(550 * s_), toInt(44 * s_)}, bar,
                   kBrown[0], kBrown[1], kBrown[2]);
        const int id = p.playerId;
        createButton(pageButtons_, L"通讯录/添加/参观.png", L"通讯录/添加/参观2.png", sc({580, 15, 637, 44}), bar,
                     [this, id] {
                         visit(id);
                     });
        createButton(pageButtons_, L"通讯录/添加/添加好友.png", L"通讯录/添加/添加好友2.png", sc({720, 15, 835, 44}), bar,
                     [this, id] {
                         // A player who has gone from the list since the bar was drawn gets no
                         // request.
                         auto it = std::find_if(nearby_.begin(), nearby_.end(),
                                                [&](const NearbyPlayer& q) { return q.playerId == id; });
                         if (it == nearby_.end())
                             return;
                         send(L"申请添加好友", id);
                         // The entry is erased before the reopening, so this player is no longer
                         // offered. Reopening lands on the friends tab.
                         nearby_.erase(it);
                         showPanel(false);
                         showPanel(true);
                     });
    }
}

void Friend::askById()
{
    inputText_ = idField_.frame() ? idField_.frame()->getText() : std::wstring();
    // Digits only: "12ab" is no id, and nothing reads past the number.
    const std::int32_t id = parsePlayerId(inputText_);
    // An id of 0 stands for unusable input: the player gets a tip and nothing is sent.
    if (id == 0) {
        tip(L"set.输入ID不存在");
        return;
    }
    send(L"申请添加好友", id);
}

// ---- touches

std::function<void(bool)> Friend::deferred(std::function<void()> action)
{
    // Wraps an action for a button's click: a press does nothing, a release stores a copy in
    // pending_. The button keeps its own copy, so it can be tapped again, and eventTouch() runs
    // the stored one.
    return [this, action = std::move(action)](bool down) {
        if (!down && action)
            pending_ = action;
    };
}

bool Friend::touch(UIButton* widget, I_GUIImage* parent, bool down, float x, float y)
{
    // The widget tests the point in its parent's frame, the parent's own
    // rectangle standing for its place: move the point by where the parent's
    // parent lies on the screen.
    if (parent) {
        const Rect2D abs = parent->getAbsoluteRect(), rel = parent->getRect();
        // For a parent at absolute x 300 and relative x 123, the point moves left by 177. When
        // both rectangles agree, it does not move.
        x -= float(abs.x1 - rel.x1);
        y -= float(abs.y1 - rel.y1);
    }
    return widget->eventTouch(down, x, y);
}

// Scrolls a list by moving its rectangle. True means the touch is used up here; false lets
// eventTouch() offer it to the tabs and buttons.
bool Friend::dragList(I_GUIImage* list, bool down, float x, float y)
{
    if (!list)
        return false;
    // The unit the list settles on: at scale 1 it is 5 + 58 = 63, with half of it, 31, as the
    // allowed overshoot.
    const int step = toInt(5 * sy_) + toInt(58 * s_);
    const int half = step / 2;
    const Rect2D r = list->getRect();
    const int h = r.y2 - r.y1, w = r.x2 - r.x1;
    if (down) {
        const Rect2D abs = list->getAbsoluteRect();
        // A finger outside the list ends the drag and leaves the touch to the other widgets.
        if (!(x >= float(abs.x1) && x < float(abs.x2) && y >= float(abs.y1) && y < float(abs.y2))) {
            lastY_ = startY_ = 0;
            return false;
        }
        // A lastY_ of 0 means that no drag is under way; the first contact only sets the anchor
        // and moves nothing.
        if (lastY_ == 0) {
            lastY_ = startY_ = toInt(y);
            moved_ = false;
            return true;
        }
        const int newTop = r.y1 + (toInt(y) - lastY_);
        lastY_ = toInt(y);
        // Up to 10 pixels of wobble still count as a tap. The distance is taken from the first
        // contact, not from the previous event.
        if (std::abs(startY_ - toInt(y)) > 10)
            moved_ = true;
        // The list may overshoot by less than half a step at either end. At scale 1 its top must
        // stay above 31 and its bottom below 319; a move beyond that is ignored.
        if (newTop < half && newTop + h > LH_ - half)
            list->setRect({0, newTop, w, newTop + h});
        return true;
    }
    // On release the top settles on a whole step. Division cuts towards zero, so -100 becomes -63,
    // and a top that ends up positive goes back to 0.
    int top = (r.y1 / step) * step;
    if (r.y2 <= LH_ - half)
        top = LH_ + top - r.y2;
    if (top >= 0)
        top = 0;
    list->setRect({0, top, w, top + h});
    lastY_ = 0;
    // The release that ends a real drag is used up here, so it does not press the button under the
    // finger.
    if (moved_) {
        moved_ = false;
        return true;
    }
    return false;
}

bool Friend::eventTouch(bool down, float x, float y)
{
    if (!open_)
        return false;
    // An action left over from an earlier touch must not run with this one.
    pending_ = nullptr;
    bool taken = false;
    // The list gets the touch first, since its bars and buttons lie in the same area and a drag
    // must win over a tap.
    if (currentTab_ == 2)
        taken = dragList(nearbyList_, down, x, y);
    else if (currentTab_ == 1)
        taken = dragList(applyList_, down, x, y);
    if (!taken && panel_) {
        for (auto& t : tabs_) {
            if (touch(t.get(), panel_, down, x, y)) {
                const int id = t->id;
                // Each tab is told the chosen id, so the one lit before goes dark.
                for (auto& other : tabs_)
                    other->lightIf(id);
                taken = true;
                break;
            }
        }
        // The first widget to take the touch ends the search; page buttons come before those on
        // the friend cards.
        for (auto* list : {&pageButtons_, &rowButtons_})
            for (std::size_t i = 0; !taken && i < list->size(); ++i)
                taken = touch((*list)[i].widget.get(), (*list)[i].parent, down, x, y);
    }
    if (!taken && closeSwitch_)
        taken = touch(closeSwitch_.get(), panel_, down, x, y);
    // Moved to a local first: the action may destroy the button that supplied it or change
    // pending_, while the local copy lives until the call returns.
    std::function<void()> action = std::move(pending_);
    pending_ = nullptr;
    if (action)
        action(); // after the widget is done with the touch: most actions rebuild the page
    return taken;
}

// ---- widget helpers

Rect2D Friend::sc(const Rect2D& design) const
{
    // Each edge is cut separately: {15, 15, 94, 94} at scale 0.5 becomes {7, 7, 47, 47}.
    return {toInt(float(design.x1) * s_), toInt(float(design.y1) * s_), toInt(float(design.x2) * s_),
            toInt(float(design.y2) * s_)};
}

std::wstring Friend::path(const std::wstring& file) const { return widgets::uiMediaPath() + L"phoneUI/" + file; }

// The list given in `into` decides how long the image lives: pageImages_ lasts until clearPage(),
// the card lists until clearRows(). Callers must expect null.
I_GUIImage* Friend::createImage(const std::wstring& file, const Rect2D& rect, I_GUIImage* parent,
                                std::vector<I_GUIImage*>* into)
{
    if (!engine_)
        return nullptr;
    I_GUIImage* image = widgets::makePicture(path(file), parent, rect, true);
    if (image)
        (into ? *into : pageImages_).push_back(image);
    return image;
}

// `list` settles which clear function removes the button. The parent is stored for touch(), the
// file name for button(). The returned pointer stays good while the list grows, because the widget
// is held by pointer, but not after the list is cleared.
UIButton* Friend::createButton(std::vector<Button>& list, const std::wstring& normal, const std::wstring& pressed,
                               const Rect2D& rect, I_GUIImage* parent, std::function<void()> action)
{
    if (!engine_)
        return nullptr;
    Button b;
    b.widget = widgets::makeButton(path(normal), path(pressed), parent, rect, true);
    b.widget->click = deferred(std::move(action));
    b.parent = parent;
    b.file = normal;
    list.push_back(std::move(b));
    return list.back().widget.get();
}

I_Text* Friend::createText(const std::wstring& text, const Rect2D& rect, I_GUIBase* parent, int r, int g, int b,
                           std::vector<I_Text*>* into)
{
    if (!engine_)
        return nullptr;
    I_Text* t = engine_->createText(text.c_str(), rect, parent);
    if (!t)
        return nullptr;
    t->setOverrideColor(255, r, g, b);
    // The type shrinks with the scale but not below 12: at 0.4 the design size 24 would give 9.
    const int size = std::max(12, toInt(24 * s_));
    t->setFontSize(size);
    t->setTextAlignment(0, 0);
    // A label longer than its place (English) reaches further right rather
    // than breaking into lines its place has no room for.
    const int width = widgets::textWidth(text, size);
    // In a place 80 wide, a text of 130 gets its right edge at x1 + 132. Texts with their own line
    // breaks keep the given rectangle.
    if (text.find(L'\n') == std::wstring::npos && width > rect.x2 - rect.x1)
        t->setRect({rect.x1, rect.y1, rect.x1 + width + 2, rect.y2});
    t->setVisible(true);
    (into ? *into : pageTexts_).push_back(t);
    return t;
}

// Finds the nth button, counted from 0, that was made with this unpressed picture, page buttons
// before card buttons. nth drops only on a matching file, because && skips the decrement
// otherwise.
UIButton* Friend::button(const std::wstring& file, std::size_t nth) const
{
    for (const auto* list : {&pageButtons_, &rowButtons_})
        for (const Button& b : *list)
            if (b.file == L"通讯录/" + file && nth-- == 0)
                return b.widget.get();
    return nullptr;
}

// Looks at direct children only: texts within a nested image are not returned.
std::vector<std::wstring> Friend::textsUnder(I_GUIImage* parent) const
{
    std::vector<std::wstring> out;
    if (!parent)
        return out;
    for (irr::gui::IGUIElement* child : parent->guiElement()->getChildren())
        if (child->getType() == irr::gui::EGUIET_STATIC_TEXT)
            out.push_back(child->getText());
    return out;
}

// The Chinese word doubles as the text key after "set.". Without a text the fallback appears, or
// else the word itself, so a label is not left blank.
std::wstring Friend::say(const wchar_t* word, const wchar_t* fallback) const
{
    const std::wstring text = localText((std::wstring(L"set.") + word).c_str());
    return text.empty() ? std::wstring(fallback ? fallback : word) : text;
}

// No language service and no text for the key both give an empty string, which say() takes as its
// cue to fall back.
std::wstring Friend::localText(const wchar_t* key) const
{
    if (auto* lang = Plug::find(svc::MultiLanguage))
        if (const wchar_t* t = lang->getText(key))
            return t;
    return std::wstring();
}

void Friend::tip(const wchar_t* key)
{
    if (showTip)
        showTip(localText(key).c_str(), kTipMs, nullptr);
}

// A player's home is the map "Home" with the player id, written as text, as its second argument.
// Without a net client or a scene nothing happens.
void Friend::visit(int playerId)
{
    if (I_SCENE* scene = net_ ? net_->getScene() : nullptr)
        scene->enterMap(L"Home", std::to_wstring(playerId).c_str());
}

// The id is sent as four bytes, lowest first, whatever the machine's byte order: 1000 goes out as
// E8 03 00 00.
void Friend::send(const wchar_t* name, int playerId)
{
    if (!net_)
        return;
    char data[4];
    const std::uint32_t v = static_cast<std::uint32_t>(playerId);
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    net_->sendNamedMsg(name, data, 4);
}

PLUG_REGISTER_MODULE(Friend, I_Friend)
