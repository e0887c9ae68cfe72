/*
 * Shows the team screen, the HUD label of the player's team and the dungeon-entry vote, and talks
 * to the server in named messages. start() has to run first: it fetches the engine, the net client
 * and the screen scale, and registers the reply callbacks. A touch stores an action that runs once
 * the button loops are left; requests go out from there, and the list and own-team views are
 * rebuilt when a reply comes in. Replies also arrive while the screen is closed, so the drawing
 * methods check for the main frame first, while teams_ and the label are updated regardless. In
 * requests a team is named by its leader's player id.
 */
#include "social/Team.h"

#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "net/I_NetClient.h"
#include "net/WireReader.h"
#include "widgets/LightButton.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetMakers.h"
#include "widgets/WidgetSupport.h"

#include <IGUIElement.h>

#include <algorithm>
#include <cstring>

using namespace contacts;

namespace {

constexpr int kTipMs = 3000;
// A team holds at most five members.
constexpr int kTeamSize = 5;
// Key codes as delivered in xKeyInput: 27 is Escape, 84 is the letter T.
constexpr int kKeyEsc = 27, kKeyT = 84;

// The type tabs, top to bottom: caption pictures, "select_team" value, type to found.
struct TypeTab {
    const wchar_t* normal;
    const wchar_t* lit;
    // Sent with "select_team" to choose which teams are listed; -1 is also what the screen asks
    // for on opening.
    int filter;
    // Kept in teamType_ and sent with "create_team". It can differ from filter: the first tab
    // filters by -1 but founds type 0, as the last tab does.
    int type;
};
// Paired with kTabRects by index, and the index is also the button id used for lighting, so both
// tables must keep the same order and length.
const TypeTab kTabs[5] = {
    {L"全部1.png", L"全部2.png", -1, 0}, {L"副本1.png", L"副本2.png", 1, 1}, {L"建筑1.png", L"建筑2.png", 2, 2},
    {L"采矿1.png", L"采矿2.png", 3, 3},  {L"探索1.png", L"探索2.png", 0, 0},
};
// Design units relative to the main frame; scaled() turns them into pixels.
const Rect2D kTabRects[5] = {
    {81, 84, 235, 167}, {81, 187, 235, 270}, {81, 288, 235, 371}, {81, 390, 235, 473}, {81, 491, 235, 574},
};

// Indexed by the state number that onVoteState reads. Entry 0 is null because state 0 opens the
// dialog instead of showing a tip.
const wchar_t* const kVoteTips[7] = {
    nullptr,
    L"set.等待队员操作",
    L"set.有队员离线无法进入副本",
    L"set.玩家中途离开游戏进入失败",
    L"set.没有队长权限不可进行此操作",
    L"set.该副本入口已被占用",
    L"set.准备超时",
};

std::wstring teamPath(const std::wstring& file) { return widgets::uiMediaPath() + file; }

} // namespace

// The header only forward-declares the button classes held in unique_ptr, so constructor and
// destructor are defined here, where those types are complete.
Team::Team() = default;

Team::~Team()
{
    *alive_ = false;
    // The widgets are touched only if the engine found in start() is still the registered one;
    // otherwise the stored pointers may refer to elements that went with it.
    if (engine_ && Plug::find(svc::gEngine) == engine_) {
        // The owner's callbacks are dropped first, because closeVoteDialog() would otherwise call
        // them in the middle of destruction.
        onPanelOpen = nullptr;
        setHudVisible = nullptr;
        closeVoteDialog();
        if (open_)
            closePanel();
        showTeamLabel(nullptr);
    }
}

void Team::start()
{
    // A second call would register the net callbacks again.
    if (started_)
        return;
    started_ = true;
    engine_ = Plug::find(svc::gEngine);
    net_ = Plug::find(svc::NetClient);
    if (engine_) {
        float sx = 1, sy = 1;
        engine_->getScreenScale(sx, sy);
        // The smaller ratio serves both axes, so pictures keep their proportions and still fit:
        // with 1.5 across and 1.2 down, everything is scaled by 1.2.
        scale_ = std::min(sx, sy);
        engine_->getScreenSize(screenW_, screenH_);
    }
    // Without a net client the screen can still be drawn; sendInt() and sendNone() then do
    // nothing.
    if (!net_)
        return;
    // The callbacks hold a weak reference, which expires when this object's alive_ is destroyed. A
    // message arriving later is then dropped before the captured this is used.
    std::weak_ptr<bool> life = alive_;
    // Wraps a member function as a net callback, so the handlers below share one lifetime check.
    auto named = [this, life](const wchar_t* name, void (Team::*fn)(const void*, int)) {
        net_->regNetCallback(
            name,
            [this, life, fn](void* data, int len) {
                if (!life.expired())
                    (this->*fn)(data, len);
            },
            0);
    };
    named(L"get_all_teams", &Team::onAllTeams);
    named(L"get_one_player_team", &Team::onOneTeam);
    named(L"disagree_teamcopy_in", &Team::onDecline);
    named(L"team_opt_state_msg", &Team::onTeamState);
    named(L"team_copy_opt_state_msg", &Team::onVoteState);
}

// ---- replies

void Team::onAllTeams(const void* data, int len)
{
    teams_ = readTeams(data, len);
    // Sorting comes before drawing because row i, join button i and teams_[i] are matched by index
    // from here on.
    sortTeams(teams_);
    ReListOfTeam();
}

void Team::onOneTeam(const void* data, int len)
{
    // Handles one team record, the player's own: it refreshes the view if the screen is open, and
    // the HUD label in either case.
    TeamData team;
    if (!readTeam(data, len, team))
        return; // no team, or a record cut short
    // The vote names the leader whether or not the screen was ever drawn.
    if (team.leader())
        myLeaderId_ = team.leaderId;
    // Returns at once while the screen is closed, which is why the leader id is stored before this
    // call.
    RefMyTeam(team);
    showTeamLabel(&team);
}

void Team::onTeamState(const void* data, int len)
{
    // The state is a 4-byte integer; anything shorter is ignored.
    if (len < 4)
        return;
    WireReader r(data, len);
    const std::uint32_t state = static_cast<std::uint32_t>(r.i32());
    switch (state) {
    // These states change what the list should show, so it is fetched afresh, with -1 whichever
    // tab is lit.
    case 0: case 2: case 3: case 6: case 7: case 10:
        requestTeams(-1);
        break;
    case 4:
        tip(L"set.你已加入队伍无法重复");
        break;
    case 9:
        // Left the team: no type chosen any more; the server follows the
        // leave with the list as it now stands (a team left empty is gone).
        requestTeams(-1, false);
        clearMyTeam();
        showTeamLabel(nullptr);
        break;
    // Drops the own-team view and label as state 9 does, but sends no request.
    case 15:
        clearMyTeam();
        showTeamLabel(nullptr);
        break;
    // Empties the snapshot as well as the rows, so that no join button is left without a team
    // behind it. The own-team view stays.
    case 16:
        teams_.clear();
        clearTeamList();
        break;
    default:
        break;
    }
}

// State 0 opens the vote, 1 to 6 show the tip of that index, and other values are ignored, which
// keeps the index inside kVoteTips.
void Team::onVoteState(const void* data, int len)
{
    if (len < 4)
        return;
    WireReader r(data, len);
    const int state = r.i32();
    if (state == 0) {
        CreateTSBg();
        return;
    }
    if (state < 1 || state > 6)
        return;
    // Of the tip states only this one takes the dialog down; the others leave it waiting for an
    // answer.
    if (state == 3)
        closeVoteDialog();
    tip(kVoteTips[state]);
}

void Team::onDecline(const void* data, int len)
{
    // The name within the payload, up to its first zero byte.
    std::string gbk;
    if (data && len > 0) {
        const char* p = static_cast<const char*>(data);
        // The search is bounded by len, so a payload without a zero byte is taken whole instead of
        // being read past its end.
        gbk.assign(p, std::find(p, p + len, '\0'));
    }
    tipText(gbkToWide(gbk) + localText(L"set.选择取消进入副本"));
}

// ---- keys, opening and closing

void Team::eventKey(const xEvent::xKeyInput& key)
{
    // Keys act on release, so holding T down does not open and close the screen over and over.
    if (key.PressedDown)
        return;
    if (key.Key == kKeyT) {
        if (mainFrame_)
            closeScreen();
        else
            openScreen();
    } else if (key.Key == kKeyEsc && open_) {
        closeScreen();
    }
}

void Team::open() { openScreen(); }

void Team::close()
{
    // Without this check, closing a screen that is not open would still tell the owner to show the
    // HUD.
    if (open_)
        closeScreen();
}

void Team::openScreen()
{
    if (mainFrame_)
        return;
    CreateMainBg();
    open_ = true;
    if (onPanelOpen)
        onPanelOpen(true);
    if (setHudVisible)
        setHudVisible(false);
}

void Team::closeScreen()
{
    // Takes down the widgets only: teams_, teamType_ and the HUD label survive until the next
    // opening.
    closePanel();
    open_ = false;
    if (onPanelOpen)
        onPanelOpen(false);
    if (setHudVisible)
        setHudVisible(true);
}

void Team::CreateMainBg()
{
    if (!engine_)
        return;
    const int w = static_cast<int>(1165 * scale_), h = static_cast<int>(623 * scale_);
    // Centres the frame. At scale 1 on a 1280 by 720 screen, x1 is (1280 - 1165) / 2 = 57 and y1
    // is (720 - 623) / 2 = 48.
    const int x1 = (screenW_ - w) / 2, y1 = (screenH_ - h) / 2;
    mainFrame_ = widgets::makePicture(teamPath(L"队伍/背景.png"), nullptr, {x1, y1, x1 + w, y1 + h}, true);
    for (int i = 0; i < 5; ++i) {
        const TypeTab tab = kTabs[i];
        const std::wstring dir = L"队伍/类型按钮/";
        auto b = widgets::makeLightButton(teamPath(dir + tab.normal), teamPath(dir + tab.lit), teamPath(dir + tab.lit),
                                          mainFrame_, scaled(kTabRects[i]), i);
        // The tab entry is captured by value, so each button keeps its own pair. The third tab,
        // for instance, sends "select_team" 2 and makes 2 the type to found.
        b->click = deferred([this, tab] {
            requestTeams(tab.filter);
            teamType_ = tab.type;
        });
        typeButtons_.push_back(std::move(b));
    }
    for (auto& b : typeButtons_)
        b->lightIf(0);
    // teamType_ is read when the button is pressed, not now, so the team founded has the type of
    // the tab chosen last.
    fixedButtons_.push_back(makeButton(L"队伍/组建1.png", L"队伍/组建2.png", {406, 492, 572, 574}, mainFrame_,
                                       [this] { sendInt(L"create_team", teamType_); }));
    fixedButtons_.push_back(makeButton(L"phoneUI/开关/未点击.png", L"phoneUI/开关/点击.png", {1088, -15, 1178, 76},
                                       mainFrame_, [this] { closeScreen(); }));
    // It hangs over the frame's corner: drawn whole, not cut by the frame.
    fixedButtons_.back()->hangOverEdge();
    // The frame starts without list or team rows; they are built when the replies come in.
    requestTeams(-1);
}

// Children go before the frame that holds them. fixedButtons_ is emptied before clearMyTeam()
// runs, so that call finds no leave button to erase and merely resets the pointer.
void Team::closePanel()
{
    for (auto& b : typeButtons_)
        b->remove();
    typeButtons_.clear();
    for (auto& b : fixedButtons_)
        b->remove();
    fixedButtons_.clear();
    clearTeamList();
    clearMyTeam();
    if (mainFrame_) {
        mainFrame_->setVisible(false);
        mainFrame_->remove();
        mainFrame_ = nullptr;
    }
    dragging_ = false;
}

void Team::clearTeamList()
{
    for (auto& b : joinButtons_)
        b->remove();
    joinButtons_.clear();
    for (I_Text* t : listTexts_)
        if (t)
            t->remove();
    listTexts_.clear();
    // The bars are not removed one by one: they are children of the list area, which is removed
    // next. Only the pointers to them are forgotten here.
    rowBars_.clear();
    if (listArea_) {
        listArea_->remove();
        listArea_ = nullptr;
    }
    // A drag begun on the old rows must not go on with the new ones, whose positions start over.
    dragging_ = false;
}

void Team::clearMyTeam()
{
    // The leave button is the own team's: it goes with the view (one left
    // after a leave would offer to leave a team the player is not in).
    for (auto it = fixedButtons_.begin(); it != fixedButtons_.end(); ++it)
        if (it->get() == leaveButton_) {
            (*it)->remove();
            // Erasing invalidates the iterator, so the loop has to stop right after it.
            fixedButtons_.erase(it);
            break;
        }
    leaveButton_ = nullptr;
    for (auto& b : kickButtons_)
        b->remove();
    kickButtons_.clear();
    for (I_Text* t : myTexts_)
        if (t)
            t->remove();
    myTexts_.clear();
    myRows_.clear();
    if (myTeamArea_) {
        myTeamArea_->remove();
        myTeamArea_ = nullptr;
    }
}

void Team::ReListOfTeam()
{
    if (!mainFrame_)
        return;
    // Rebuilds from nothing instead of updating rows, which also puts a scrolled list back at the
    // top.
    clearTeamList();
    if (teams_.empty())
        return;
    listArea_ = image(L"phoneUI/Knapsack/KnapsackPreViewBG.png", {259, 93, 739, 477}, mainFrame_);
    for (std::size_t i = 0; i < teams_.size(); ++i) {
        const TeamData& t = teams_[i];
        // Rows are 80 high and 88 apart, starting at 13: row 2 spans 189 to 269 in design units.
        const int rowY = int(i) * 88 + 13;
        I_GUIImage* bar = image(L"队伍/加入条.png", {10, rowY, 469, rowY + 80}, listArea_);
        rowBars_.push_back(bar);
        auto join = std::make_unique<SelectButton>();
        // The parent is the list area, not the bar, so the button does not follow when its bar is
        // moved; moveRows() shifts it separately.
        join->loadFile(teamPath(L"队伍/加入1.png"), teamPath(L"队伍/加入2.png"), listArea_);
        join->setRect(scaled({363, rowY + 12, 462, rowY + 72}));
        join->setScaleImage(true);
        join->showPressed(false);
        join->setVisible(true);
        // The action is the same for all rows. It reads selectedTeamId_, which eventTouch() sets
        // to the row's team just before testing that row's button.
        join->click = deferred([this] { this->join(selectedTeamId_); });
        joinButtons_.push_back(std::move(join));
        const TeamMember* leader = t.leader();
        listTexts_.push_back(text(leader ? gbkToWide(leader->name) : L"", {78, 25, 258, 59}, bar, 20));
        listTexts_.push_back(text(std::to_wstring(t.memberCount()) + L" / " + std::to_wstring(kTeamSize), {258, 26, 348, 60}, bar, 28));
    }
    // The resting top of the first row and the height of the area, both in scaled pixels, are the
    // limits dragTeamList() snaps back to. At scale 1 the height is 477 - 93 = 384.
    rowTop_ = rowBars_.empty() || !rowBars_.front() ? 0 : rowBars_.front()->getRect().y1;
    const Rect2D a = listArea_ ? listArea_->getRect() : Rect2D{};
    rowBottom_ = a.y2 - a.y1;
}

void Team::RefMyTeam(const TeamData& data)
{
    if (!mainFrame_)
        return;
    // Clears first, since the leave button would otherwise be added a second time on each refresh.
    clearMyTeam();
    fixedButtons_.push_back(makeButton(L"队伍/退出1.png", L"队伍/退出2.png", {872, 492, 1038, 574}, mainFrame_,
                                       [this] { sendInt(L"exit_team", myLeaderId_); }));
    // A plain pointer beside the owning entry in fixedButtons_; clearMyTeam() uses it to find and
    // erase that entry.
    leaveButton_ = fixedButtons_.back().get();
    myTeamArea_ = image(L"phoneUI/Knapsack/KnapsackPreViewBG.png", {774, 95, 1075, 476}, mainFrame_);
    std::vector<I_GUIImage*> others;
    I_GUIImage* leaderRow = nullptr;
    int j = 0;
    for (const TeamMember& m : data.members) {
        // An id of -1 marks an empty slot, which takes up no row.
        if (m.playerId == -1)
            continue;
        // The leader is drawn in the top row wherever the record lists them, and does not advance
        // j.
        if (m.playerId == data.leaderId) {
            leaderRow = image(L"队伍/踢出条.png", {8, 5, 301, 69}, myTeamArea_);
            image(L"队伍/队长1.png", {229, 13, 291, 64}, myTeamArea_);
            myTexts_.push_back(text(gbkToWide(m.name), {65, 18, 255, 52}, leaderRow, 20));
            myLeaderId_ = data.leaderId;
            continue;
        }
        // Row 0 is reserved for the leader, so the others start at row 1: the first spans 77 to
        // 141, the next 149 to 213.
        if (j == 0)
            j = 1;
        I_GUIImage* bar = image(L"队伍/踢出条.png", {8, j * 72 + 5, 301, j * 72 + 69}, myTeamArea_);
        others.push_back(bar);
        myTexts_.push_back(text(gbkToWide(m.name), {80, 18, 260, 52}, bar, 28));
        // Kick buttons are made only when the local player leads the team, so setPlayerId() must
        // have been called before the record arrives.
        if (data.leaderId == myPlayerId_) {
            auto kick = std::make_unique<SelectButton>();
            kick->loadFile(teamPath(L"队伍/踢出1.png"), teamPath(L"队伍/踢出2.png"), myTeamArea_);
            kick->setRect(scaled({229, j * 72 + 13, 291, j * 72 + 64}));
            kick->setScaleImage(true);
            kick->showPressed(false);
            kick->setVisible(true);
            // Each kick button captures its member's id, so unlike the join buttons it does not
            // depend on what eventTouch() selected.
            const int id = m.playerId;
            kick->click = deferred([this, id] {
                selectedMemberId_ = id;
                sendInt(L"kick_team", selectedMemberId_);
            });
            kickButtons_.push_back(std::move(kick));
        }
        ++j;
    }
    // The leader's row may have been built after others; putting it in first keeps myRows_ in
    // top-to-bottom order.
    if (leaderRow)
        myRows_.push_back(leaderRow);
    myRows_.insert(myRows_.end(), others.begin(), others.end());
}

// Replaces the label with one for the given team, or just removes it when data is null. It hangs
// on no panel, so closing the screen leaves it up.
void Team::showTeamLabel(const TeamData* data)
{
    if (teamLabel_) {
        teamLabel_->remove();
        teamLabel_ = nullptr;
    }
    if (!data || !engine_)
        return;
    const TeamMember* leader = data->leader();
    const std::wstring line = (leader ? gbkToWide(leader->name) : std::wstring()) + localText(L"set.的队伍") +
                              std::to_wstring(data->memberCount()) + L"/" + L"5";
    float sx = 1, sy = 1;
    engine_->getScreenScale(sx, sy);
    teamLabel_ = engine_->createText(line.c_str(), {10, 220, 400, 240}, nullptr);
    if (!teamLabel_)
        return;
    teamLabel_->setOverrideColor(255, 0, 255, 0);
    teamLabel_->setFontSize(18);
    // As wide as its words at every screen size (their type does not shrink
    // with the screen), on one line.
    teamLabel_->setWordWrap(false);
    // Measured after the font size and word wrap are set, since both change the width. Only the
    // position follows the screen ratios: with sx 1.5 the label starts at x 15.
    const int w = teamLabel_->getTextWidth(), x = static_cast<int>(10 * sx), y = static_cast<int>(220 * sy);
    teamLabel_->setRect({x, y, x + w + 2, std::max(static_cast<int>(240 * sy), y + teamLabel_->getTextHeight())});
    // A label rebuilt while hidden must stay hidden.
    teamLabel_->setVisible(labelShown_);
}

void Team::setLabelVisible(bool visible)
{
    // Remembered even when there is no label yet, for the next one showTeamLabel() creates.
    labelShown_ = visible;
    if (teamLabel_)
        teamLabel_->setVisible(visible);
}

// ---- the vote

void Team::CreateTSBg()
{
    if (voteDialog_ || !engine_)
        return; // the dialog shown stays the one
    // The vote can appear without the team screen, so it tells the owner itself that a panel is
    // open and the HUD must go.
    if (onPanelOpen)
        onPanelOpen(true);
    if (setHudVisible)
        setHudVisible(false);
    const int w = static_cast<int>(300 * scale_), h = static_cast<int>(200 * scale_);
    const int x1 = (screenW_ - w) / 2, y1 = (screenH_ - h) / 2;
    voteDialog_ = widgets::makePicture(teamPath(L"家园/提示/提示.png"), nullptr, {x1, y1, x1 + w, y1 + h}, true);
    voteText_ = engine_->createText(
        (localText(L"set.队长发起副本请求是否同意进入") + L"\n" + localText(L"set.任意队员拥有一票否决权")).c_str(),
        scaled({30, 40, 290, 100}), voteDialog_);
    if (voteText_) {
        voteText_->setOverrideColor(255, 255, 251, 240);
        voteText_->setFontSize(18);
        voteText_->setWordWrap(true);
        voteText_->setVisible(true);
    }
    // Both answers carry myLeaderId_, as set by the last team record, and then close the dialog
    // without waiting for a reply.
    voteButtons_.push_back(makeButton(L"家园/提示/确定1.png", L"家园/提示/确定2.png", {55, 120, 125, 160}, voteDialog_,
                                      [this] {
                                          sendInt(L"agreeEnterTeamCopy", myLeaderId_);
                                          closeVoteDialog();
                                      }));
    voteButtons_.push_back(makeButton(L"家园/提示/取消1.png", L"家园/提示/取消2.png", {175, 120, 245, 160},
                                      voteDialog_, [this] {
                                          sendInt(L"disagreeEnterTeamCopy", myLeaderId_);
                                          closeVoteDialog();
                                      }));
}

void Team::closeVoteDialog()
{
    // With no dialog up, nothing may be reported to the owner, so a repeated call has no effect.
    if (!voteDialog_)
        return;
    // Buttons and text go before the picture that is their parent.
    for (auto& b : voteButtons_)
        b->remove();
    voteButtons_.clear();
    if (voteText_)
        voteText_->remove();
    voteDialog_->setVisible(false);
    voteDialog_->remove();
    voteDialog_ = nullptr;
    voteText_ = nullptr;
    // The team screen, when open, keeps the HUD hidden and the camera still.
    if (open_)
        return;
    if (onPanelOpen)
        onPanelOpen(false);
    if (setHudVisible)
        setHudVisible(true);
}

// ---- touches

std::function<void(bool)> Team::deferred(std::function<void()> action)
{
    // Gives a click handler that acts on release and only stores a copy of the action. The action
    // may destroy the button that holds it, as closing the screen or answering the vote does, so
    // it must not run inside the button's own call.
    return [this, action = std::move(action)](bool down) {
        if (!down && action)
            pending_ = action;
    };
}

bool Team::runPending()
{
    // The action is moved out and pending_ emptied before it runs, so it owns what it captured
    // even if it tears down every widget. The result is true because a button took the touch, even
    // when there was nothing to run.
    std::function<void()> action = std::move(pending_);
    pending_ = nullptr;
    if (action)
        action();
    return true;
}

bool Team::eventTouch(bool down, float x, float y)
{
    // Drops any action left from an earlier touch, so that runPending() can only run one stored by
    // this event.
    pending_ = nullptr;
    // The vote's buttons are tested ahead of the screen's, so they win where the two overlap.
    if (voteDialog_)
        for (auto& b : voteButtons_)
            if (b->eventTouch(down, x, y))
                return runPending();
    if (!mainFrame_)
        return false;
    for (auto& tab : typeButtons_)
        if (tab->eventTouch(down, x, y)) {
            // The id is copied before the action runs. All tabs are given it, so that the one
            // touched lights up and the others go dark.
            const int id = tab->id;
            for (auto& other : typeButtons_)
                other->lightIf(id);
            return runPending();
        }
    for (auto& b : fixedButtons_)
        if (b->eventTouch(down, x, y))
            return runPending();
    const Rect2D frame = mainFrame_->getRect();
    // Buttons inside the list and own-team areas lie one level deeper than the tabs and are tested
    // in frame coordinates. With the frame at (57, 48), a touch at (400, 200) becomes (343, 152).
    const float rx = x - float(frame.x1), ry = y - float(frame.y1);
    if (listArea_) {
        bool taken = false;
        for (std::size_t i = 0; i < joinButtons_.size() && !taken; ++i) {
            // Set before each test because the click handler carries no row number. The loop stops
            // at the button that takes the touch, leaving that row's team selected.
            selectedTeamId_ = i < teams_.size() ? teams_[i].leaderId : 0;
            taken = joinButtons_[i]->eventTouch(down, rx, ry);
        }
        if (taken)
            return runPending();
        // A touch that no join button took may scroll the list.
        dragTeamList(down, rx, ry);
    }
    if (myTeamArea_)
        for (auto& b : kickButtons_)
            if (b->eventTouch(down, rx, ry))
                return runPending();
    return false;
}

void Team::moveRows(int dy)
{
    // Moving a bar carries its texts along as children; the join buttons are its siblings and need
    // the same shift below.
    for (I_GUIImage* bar : rowBars_)
        if (bar)
            bar->move(0, dy);
    for (auto& b : joinButtons_) {
        Rect2D r = b->getRect();
        r.y1 += dy;
        r.y2 += dy;
        b->setRect(r);
    }
}

// Receives presses, moves and releases alike. The first touch inside the area only sets the
// anchor, later ones move the rows by the difference, and the release snaps the list back within
// its limits.
void Team::dragTeamList(bool down, float x, float y)
{
    if (!listArea_ || rowBars_.empty() || !rowBars_.front())
        return;
    if (down) {
        const Rect2D a = listArea_->getRect();
        // While the finger is outside the area nothing moves, and lastY_ keeps the last position
        // inside.
        if (!(x >= float(a.x1) && x <= float(a.x2) && y >= float(a.y1) && y <= float(a.y2)))
            return;
        if (!dragging_) {
            dragging_ = true;
            lastY_ = static_cast<int>(y);
            return;
        }
        // Moves by the step since the last event, not since the press: from 200 to 185 the rows go
        // up by 15.
        moveRows(static_cast<int>(y) - lastY_);
        lastY_ = static_cast<int>(y);
        return;
    }
    if (!dragging_)
        return;
    dragging_ = false;
    const int top = rowBars_.front()->getRect().y1;
    const int bottom = rowBars_.back()->getRect().y2;
    // Pulled down past the start: the first row returns to its resting place.
    if (top > rowTop_) {
        moveRows(rowTop_ - top);
    } else if (top < rowTop_ && bottom < rowBottom_) {
        // Pulled up too far: the last row is brought to the lower edge. For a short list this
        // overshoots. With two rows at scale 1, dragged up by 50, the bottom is at 131, so they
        // move 253 down and the top lands at 216; the next step takes it back to 13.
        moveRows(rowBottom_ - bottom);
        const int now = rowBars_.front()->getRect().y1;
        if (now > rowTop_)
            moveRows(rowTop_ - now);
    }
}

// ---- helpers

void Team::join(int leaderId)
{
    // The list is a snapshot and the server decides: the request always
    // leaves. A team the list shows full is said so, since the server's
    // refusal of a full team shows nothing on this screen.
    for (const TeamData& t : teams_)
        if (t.leaderId == leaderId && t.memberCount() >= kTeamSize)
            tip(L"set.队伍已满");
    sendInt(L"add_to_team", leaderId);
}

// Asks for the teams of one type and, unless find is false, also sends "find_team". Nothing is
// returned; the answers come through the callbacks.
void Team::requestTeams(int type, bool find)
{
    sendInt(L"select_team", type);
    if (find)
        sendNone(L"find_team");
}

void Team::sendInt(const wchar_t* name, int value)
{
    if (!net_)
        return;
    char data[4];
    // The value is split as unsigned, lowest byte first, whatever the machine's byte order: 258
    // goes out as 02 01 00 00, and -1 as four FF bytes.
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    net_->sendNamedMsg(name, data, 4);
}

void Team::sendNone(const wchar_t* name)
{
    if (net_)
        net_->sendNamedMsg(name, nullptr, 0);
}

void Team::tip(const wchar_t* key) { tipText(localText(key)); }

void Team::tipText(const std::wstring& text)
{
    // The owner may not have set a tip handler; the message is then dropped.
    if (showTip)
        showTip(text.c_str(), kTipMs, nullptr);
}

// Gives an empty string when there is no language module or no text for the key, so callers can
// join the result without a null check.
std::wstring Team::localText(const wchar_t* key) const
{
    if (auto* lang = Plug::find(svc::MultiLanguage))
        if (const wchar_t* t = lang->getText(key))
            return t;
    return std::wstring();
}

Rect2D Team::scaled(const Rect2D& design) const { return widgets::scaled(design, scale_, scale_); }

I_GUIImage* Team::image(const std::wstring& file, const Rect2D& design, I_GUIImage* parent)
{
    return engine_ ? widgets::makePicture(teamPath(file), parent, scaled(design), true) : nullptr;
}

I_Text* Team::text(const std::wstring& content, const Rect2D& design, I_GUIBase* parent, int fontSize)
{
    // A row whose picture could not be made gives a null parent. The null returned here is still
    // stored in the text lists, which is why the clearing loops test each entry.
    if (!engine_ || !parent)
        return nullptr;
    I_Text* t = engine_->createText(content.c_str(), scaled(design), parent);
    if (!t)
        return nullptr;
    t->setOverrideColor(255, 255, 251, 240);
    t->setFontSize(fontSize);
    t->setVisible(true);
    return t;
}

std::unique_ptr<UIButton> Team::makeButton(const std::wstring& normal, const std::wstring& pressed,
                                           const Rect2D& design, I_GUIImage* parent, std::function<void()> action)
{
    auto b = widgets::makeButton(teamPath(normal), teamPath(pressed), parent, scaled(design), true);
    // Passing the action through deferred() lets it close the panel that holds this very button.
    b->click = deferred(std::move(action));
    return b;
}

std::vector<std::wstring> Team::textsUnder(I_GUIImage* parent) const
{
    std::vector<std::wstring> out;
    if (!parent)
        return out;
    // Looks at direct children only and in the order the element keeps them; texts inside nested
    // rows are not collected.
    for (irr::gui::IGUIElement* child : parent->guiElement()->getChildren())
        if (child->getType() == irr::gui::EGUIET_STATIC_TEXT)
            out.push_back(child->getText());
    return out;
}

PLUG_REGISTER_MODULE(Team, I_Team)
