// The members tab: the member list with the actions the player's post allows
// (transfer, promote, demote, kick), the applicant list (agree, reject), the
// confirmation popup of an operation and the box that confirms leaving.
// The server decides every action; these buttons only offer them.
#include "social/Family.h"

#include "core/text/TextConv.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "widgets/LightButton.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetMakers.h"

#include <algorithm>
#include <string>

using namespace family;

// Builds the page without a list: frame, leave button and tabs. It must run before any list is
// made, because the heads, the list area and the events are all attached to the memberPage_ set
// here. Tab 0 starts as the current one; the events tab marks number 2 afterwards.
void Family::createMemButton()
{
    opened();
    memberPage_ = addImage(nullptr, L"成员列表/家族成员.png", centeredRect(1218, 623));
    addButton(memberPage_, L"成员列表/离开家族.png", L"成员列表/离开家族2.png", {512, 496, 664, 572}, [this] {
        // Nothing is sent until the box is confirmed, and familyId_ is read at that moment, not
        // when the leave button is touched.
        closePanel();
        promptBox(L"是否确定脱离家族", [this] { sendRequest(L"exit_family", FamilyRequest{familyId_, 0, 0}); });
    });
    createMemLightButton();
    for (auto& tab : memberTabs_)
        tab->lightIf(0);
}

// The numbers 0, 1 and 2 given to the tabs are the ones lightIf is later called with. Tabs 0 and 2
// close the page and build it again with their content; tab 1 only sends a request and leaves the
// page as it is.
void Family::createMemLightButton()
{
    addLightButton(memberTabs_, memberPage_, L"成员列表/成员管理1.png", L"成员列表/成员管理2.png", {83, 98, 237, 181}, 0,
                   [this] {
                       closePanel();
                       createMemButton();
                       createManagerListPage();
                       createChangeButton(memberPage_);
                       createLightButton(memberPage_);
                       for (auto& tab : tabButtons_)
                           tab->lightIf(1);
                   });
    addLightButton(memberTabs_, memberPage_, L"成员列表/申请列表1.png", L"成员列表/申请列表2.png", {83, 213, 237, 296}, 1,
                   [this] {
                       // Notes which page asked, by the same generation number that the delayed
                       // rows of the family list compare before they draw.
                       applicantsAsked_ = pageGeneration_;
                       sendRequest(L"select_apply_player", FamilyRequest{familyId_, 0, 0});
                   });
    addLightButton(memberTabs_, memberPage_, L"成员列表/家族事件1.png", L"成员列表/家族事件2.png", {83, 326, 237, 409}, 2,
                   [this] {
                       closePanel();
                       createMemButton();
                       createChangeButton(memberPage_);
                       createLightButton(memberPage_);
                       for (auto& tab : tabButtons_)
                           tab->lightIf(1);
                       for (auto& tab : memberTabs_)
                           tab->lightIf(2);
                       createClanEvent();
                   });
}

// The member and applicant lists share their column heads; only the action
// column and the list's height differ.
namespace {
// A member list's columns: name, level, post and state, 8 design pixels
// apart, in a row's design pixels (the rows start 6 into the list, at 263).
const int kPlayerColumns[8] = {17, 200, 208, 288, 296, 378, 386, 460};
} // namespace

// Needs memberPage_. actionX is the left edge of an 80-pixel heading: 884 gives 884 to 964 for
// members, 924 gives 924 to 1004 for applicants, whose buttons begin further right (583 instead of
// 493).
void Family::addListHeads(int actionX)
{
    sameType({addLabel(L"昵称", {348, 81, 438, 111}, memberPage_, 0, 24),
              addLabel(L"等级", {471, 81, 551, 111}, memberPage_, 0, 24),
              addLabel(L"职务", {559, 81, 641, 111}, memberPage_, 0, 24),
              addLabel(L"状态", {649, 81, 723, 111}, memberPage_, 0, 24),
              addLabel(L"操作", {actionX, 81, actionX + 80, 111}, memberPage_, 0, 24)});
}

// Leaves the rows to ShuaxinManagerList, which can then run again on its own when members_
// changes, as it does after a kick.
void Family::createManagerListPage()
{
    addListHeads(884);
    listShown_ = PlayerList::Members;
    if (memberPage_)
        listBackground_ = widgets::makePicture(listBackgroundPath(), memberPage_, scaledXY({257, 118, 1078, 436}), true);
    ShuaxinManagerList();
}

// The area is 312 design pixels high, against 318 for the members. Answering an applicant refills
// the rows only; heads and area stay.
void Family::createApplyListPage()
{
    addListHeads(924);
    listShown_ = PlayerList::Applicants;
    if (memberPage_)
        listBackground_ = widgets::makePicture(listBackgroundPath(), memberPage_, scaledXY({257, 118, 1078, 430}), true);
    ShuaxinApplyList();
}

// Refills the list area from members_ and does nothing while there is no area. The old rows and
// the area's children go first, otherwise each refresh would draw over the previous one.
void Family::ShuaxinManagerList()
{
    if (!listBackground_)
        return;
    clearRows();
    listBackground_->removeChildren();
    // A pass of its own, before any row is made: mayManage below needs myPost_, and the player's
    // own record may stand anywhere in the list. If it is missing, myPost_ keeps its earlier
    // value.
    for (const FamilyMember& m : members_) {
        if (m.post == Leader)
            myFamily_.leaderId = m.playerId;
        if (m.playerId == playerId_)
            myPost_ = m.post;
    }
    const std::wstring dir = L"成员列表/";
    std::vector<I_Text*> shortOnes;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const FamilyMember m = members_[i];
        // Rows are 62 high at a pitch of 69, which leaves a gap of 7: row 0 spans 10 to 72, row 1
        // spans 79 to 141.
        const int t = 69 * static_cast<int>(i);
        Row& row = addRow(listBackground_, dir + L"条框1.png", dir + L"条框2.png", {6, t + 10, 470, t + 72},
                          m.playerId, std::string(), true, nullptr);
        addPlayerColumns(row, m, postKey(m.post), kPlayerColumns, shortOnes);
        // The row itself stays, only without buttons. An elder (1) gets them beside a member (2),
        // but not beside another elder.
        if (!mayManage(myPost_, playerId_, m))
            continue;
        // Promote and demote carry this id in their handler. Transfer and kick work on selectedId_
        // instead, so their buttons hand the id to addRow.
        const int id = m.playerId;
        addRow(listBackground_, dir + L"转让1.png", dir + L"转让2.png", {493, t + 10, 593, t + 70}, id, std::string(),
               false, [this] { MemberOperatePage(Transfer); });
        for (int flag : {1, 0})
            addRow(listBackground_, dir + (flag ? L"升1.png" : L"降1.png"), dir + (flag ? L"升2.png" : L"降2.png"),
                   flag ? Rect2D{600, t + 10, 650, t + 70} : Rect2D{650, t + 10, 700, t + 70}, id, std::string(), false,
                   [this, id, flag] {
                       // members_ is not changed here; the list is requested again after the
                       // change, so the post shown comes from the server's answer.
                       sendRequest(L"updata_family_player_job", FamilyRequest{0, id, static_cast<std::uint8_t>(flag)});
                       sendRequest(L"select_family_member", FamilyRequest{familyId_, 0, 0});
                   });
        addRow(listBackground_, dir + L"踢出1.png", dir + L"踢出2.png", {710, t + 10, 810, t + 70}, id, std::string(),
               false, [this] { MemberOperatePage(Kick); });
    }
    // Both calls wait for the end of the loop: shortOnes is complete only then, and the scroll
    // bounds depend on all the rows.
    sameType(shortOnes);
    updateRowScrollBounds();
}

// Works like ShuaxinManagerList, but with applicants_, a pitch of 71 (row 1 spans 82 to 141) and
// the same two buttons on every row, without asking mayManage.
void Family::ShuaxinApplyList()
{
    if (!listBackground_)
        return;
    clearRows();
    listBackground_->removeChildren();
    const std::wstring dir = L"成员列表/";
    std::vector<I_Text*> shortOnes;
    for (std::size_t i = 0; i < applicants_.size(); ++i) {
        const FamilyMember& m = applicants_[i];
        const int t = 71 * static_cast<int>(i);
        Row& row = addRow(listBackground_, dir + L"条框1.png", dir + L"条框2.png", {5, t + 11, 567, t + 70},
                          m.playerId, std::string(), true, nullptr);
        // The visitor key is passed for everyone, instead of postKey(m.post) as in the member
        // list.
        addPlayerColumns(row, m, L"set.游客", kPlayerColumns, shortOnes);
        addRow(listBackground_, dir + L"同意1.png", dir + L"同意2.png", {583, t + 11, 683, t + 70}, m.playerId,
               std::string(), false, [this] { answerApplicant(true); });
        addRow(listBackground_, dir + L"拒绝1.png", dir + L"拒绝2.png", {710, t + 11, 810, t + 70}, m.playerId,
               std::string(), false, [this] { answerApplicant(false); });
    }
    sameType(shortOnes);
    updateRowScrollBounds();
}

// Takes the applicant out of applicants_ and redraws at once, without waiting for a reply. Every
// record with the id goes, so a duplicate does not stay behind. The flag sent is 1 to agree and 0
// to reject.
void Family::answerApplicant(bool agree)
{
    const int id = selectedId_;
    applicants_.erase(std::remove_if(applicants_.begin(), applicants_.end(),
                                     [id](const FamilyMember& m) { return m.playerId == id; }),
                      applicants_.end());
    sendRequest(L"add_to_family", FamilyRequest{0, id, static_cast<std::uint8_t>(agree ? 1 : 0)});
    ShuaxinApplyList();
}

// Opens the confirmation for the member in selectedId_. An op other than Kick or Transfer would
// give a popup with an empty message and only the cancel button.
void Family::MemberOperatePage(int op)
{
    if (operatePage_) {
        // Its buttons, the last ones made, go with it.
        const std::size_t keep = std::min(operateFirstButton_, pageButtons_.size());
        // With 12 buttons on the page before the popup, its own start at index 12 and the first 12
        // are kept. Whatever else was appended to pageButtons_ since then is removed too.
        for (std::size_t i = keep; i < pageButtons_.size(); ++i)
            pageButtons_[i]->remove();
        pageButtons_.resize(keep);
        operatePage_->remove();
        operatePage_ = nullptr;
    }
    opened();
    // Must be noted before the first addButton below, or the next call would leave some of the
    // popup's buttons behind.
    operateFirstButton_ = pageButtons_.size();
    operatePage_ = addImage(nullptr, L"成员列表/家族转让/背景.png", centeredRect(455, 320));
    const std::wstring dir = L"成员列表/家族转让/";
    std::wstring message;
    if (op == Kick) {
        addButton(operatePage_, dir + L"踢出1.png", dir + L"踢出2.png", {54, 225, 168, 284},
                  [this] { kickSelectedMember(); });
        message = localText(L"set.是否踢出");
    } else if (op == Transfer) {
        addButton(operatePage_, dir + L"转让1.png", dir + L"转让2.png", {54, 225, 168, 284}, [this] {
            sendRequest(L"transfer_family", FamilyRequest{0, selectedId_, 0});
            sendRequest(L"select_family_member", FamilyRequest{familyId_, 0, 0});
        });
        message = localText(L"set.是否转让");
    }
    addButton(operatePage_, dir + L"取消1.png", dir + L"取消2.png", {286, 225, 400, 284}, [this] { showPage(1); });
    addText(message, {170, 100, 490, 130}, operatePage_, 6, 24);
}

// Like answerApplicant, it drops the record locally, sends the request and redraws. Unlike promote
// and transfer, it does not ask for the member list again.
void Family::kickSelectedMember()
{
    const int id = selectedId_;
    members_.erase(std::remove_if(members_.begin(), members_.end(),
                                  [id](const FamilyMember& m) { return m.playerId == id; }),
                   members_.end());
    sendRequest(L"kick_out_family", FamilyRequest{0, id, 0});
    ShuaxinManagerList();
}

// onConfirm is copied into the button's handler, since this call returns long before the touch. It
// may be empty; confirming then only closes the box.
void Family::promptBox(const std::wstring& text, std::function<void()> onConfirm)
{
    opened();
    promptPage_ = addImage(nullptr, L"创建家族/背景.png", centeredRect(455, 320));
    addText(text, {30, 60, 400, 131}, promptPage_, 5, 28);
    inputEcho_ = addLabel(L"", {178, 91, 410, 130}, promptPage_, 0, 28);
    addButton(promptPage_, L"家族信息/二级界面/确定2.png", L"家族信息/二级界面/确定1.png", {54, 225, 168, 284},
              [this, onConfirm] {
                  // Closing comes first, so a page that onConfirm opens is not closed again right
                  // away.
                  closePanel();
                  if (onConfirm)
                      onConfirm();
              });
    addButton(promptPage_, L"家族信息/二级界面/取消2.png", L"家族信息/二级界面/取消1.png", {286, 225, 400, 284},
              [this] { closePanel(); });
}
