// The information page of the player's family: its facts, the notice (the
// leader edits it), the member list with the online count, the way back to
// the territory and to the family list; and the tab furniture of every page.
#include "social/Family.h"

#include "core/text/TextConv.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "widgets/LightButton.h"
#include "widgets/TextFit.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetMakers.h"

#include <string>

using namespace family;

namespace {

constexpr std::size_t kNoticeChars = 64;

} // namespace

void Family::creataeInfoPage()
{
    opened();
    infoPage_ = addImage(nullptr, L"家族信息/家族信息背景.png", centeredRect(1218, 623));
    listShown_ = PlayerList::InfoMembers;
    I_GUIImage* page = infoPage_;
    // Over the rows' columns (kMemberColumns, from the list's corner at 585), in one type.
    sameType({addLabel(L"昵称", {675, 95, 765, 128}, page, 5, 24), addLabel(L"等级", {798, 95, 870, 128}, page, 5, 24),
              addLabel(L"职务", {886, 95, 960, 128}, page, 5, 24), addLabel(L"状态", {976, 95, 1051, 128}, page, 5, 24)});
    const FamilyInfo& f = myFamily_;
    // The facts' names in one type, the longest's where it had to shrink.
    std::vector<I_Text*> names;
    auto fact = [&](const wchar_t* word, bool plain, Rect2D labelRect, const std::wstring& value, Rect2D valueRect) {
        names.push_back(addText(plain ? std::wstring(word) : label(word), labelRect, page, 6, 24));
        addText(L": " + value, valueRect, page, 6, 24);
    };
    fact(L"家族名称", false, {107, 97, 221, 132}, gbkToWide(f.name), {220, 97, 399, 131});
    fact(L"家族族长", false, {107, 147, 221, 182}, std::to_wstring(f.leaderId), {220, 147, 367, 182});
    fact(L"家族等级", false, {337, 147, 451, 182}, std::to_wstring(familyLevel_), {451, 147, 598, 182});
    fact(L"家族人数", false, {107, 196, 221, 231}, std::to_wstring(f.memberCount) + L"/" + std::to_wstring(f.memberMax),
         {220, 196, 349, 231});
    // Clear of the head count's value, full ("50/50") too.
    fact(L"家族ID", false, {330, 196, 430, 231}, std::to_wstring(f.id), {430, 196, 530, 231});
    fact(L"家族领地", false, {107, 247, 221, 282},
         std::to_wstring(2 * f.territory) + L"*" + std::to_wstring(2 * f.territory), {220, 247, 349, 282});
    fact(L"家族功勋", false, {107, 300, 221, 335}, std::to_wstring(familyMerit_), {220, 301, 349, 336});
    sameType(names);
    // Between the notice's box and the 家族列表 button, with room for the
    // count after it: smaller type where the words need it.
    onlineLabel_ = addLabel(L"在线成员人数", {521, 503, 720, 547}, page, 5, 32);
    if (onlineLabel_) {
        onlineLabel_->setWordWrap(false);
        widgets::fitFontSize(onlineLabel_, 32);
    }
    addLabel(L"家族公告", {255, 359, 362, 390}, page, 0, 24);

    // Expansion, donation and the merit ranking lead to pages of their own.
    addButton(page, L"家族信息/扩张1.png", L"家族信息/扩张2.png", {406, 238, 485, 285}, [this] { askExpansion(); });
    addButton(page, L"家族信息/捐献1.png", L"家族信息/捐献2.png", {405, 291, 484, 338}, [this] { openDonation(); });
    addButton(page, L"家族信息/排行1.png", L"家族信息/排行2.png", {320, 291, 399, 338},
              [this] {
                  meritsAsked_ = pageGeneration_;
                  sendNamed(L"获取家族所有成员功勋");
              });
    addButton(page, L"家族信息/返回家族1.png", L"家族信息/返回家族2.png", {911, 488, 1072, 568}, [this] {
        const int id = myFamily_.id;
        std::weak_ptr<bool> life = alive_;
        backAction = [this, life, id] {
            if (!life.expired())
                sendRequest(L"enter_family_home", FamilyRequest{id, 0, 0});
        };
        closePanel();
        if (showBackBar)
            showBackBar(true);
    });
    addButton(page, L"家族信息/家族列表1.png", L"家族信息/家族列表2.png", {753, 488, 905, 568}, [this] {
        closePanel();
        sendNamed(L"select_all_family");
        if (onPanelOpen)
            onPanelOpen(true);
        isOpen_ = true;
        if (setHudVisible)
            setHudVisible(false);
    });

    // The notice field below the facts, in the notice's box under its title;
    // only the leader may edit it.
    const Rect2D pageRect = page ? page->getRect() : Rect2D{};
    const Rect2D box = scaledXY({100, 398, 500, 592});
    RECT_IOS field;
    field.x = pageRect.x1 + box.x1;
    field.y = pageRect.y1 + box.y1;
    field.width = box.x2 - box.x1;
    field.height = box.y2 - box.y1;
    TextField::Style style;
    style.scroll = true;
    if (noticeField_.create(
            field, [this](const wchar_t* text) { onTextDone(text); }, style) &&
        noticeField_.frame()) {
        noticeField_.frame()->setFontColor(0.498f, 0.357f, 0.310f, 1.0f);
    }
    if (I_TxtFrame* frame = noticeField_.frame()) {
        frame->setEditAble(false);
        frame->setPreText(gbkToWide(myFamily_.notice).c_str());
        frame->setVisible(true);
        if (playerId_ == myFamily_.leaderId)
            frame->setEditAble(true);
    }
    sendRequest(L"select_family_member", FamilyRequest{myFamily_.id, 0, 0});
}

void Family::onTextDone(const wchar_t* text)
{
    if (!isOpen_)
        return;
    inputText_ = text ? text : L"";
    if (!infoPage_ || !infoPage_->isVisible())
        return;
    // The first 64 characters, and within 127 GBK bytes on a character boundary.
    sendNamed(L"updata_family_notice", gbkFieldBytes(inputText_.substr(0, kNoticeChars), 128));
}

void Family::createChangeButton(I_GUIImage* page)
{
    opened();
    addCloseButton(page, {1087, -15, 1177, 76}, [this] {
        noticeField_.endEdit();
        closePanel();
    });
}

void Family::createLightButton(I_GUIImage* page)
{
    opened();
    addLightButton(tabButtons_, page, L"家族信息/按钮/信息1.png", L"家族信息/按钮/信息2.png", {1097, 156, 1210, 219}, 0,
                   [this] { showPage(0); });
    addLightButton(tabButtons_, page, L"家族信息/按钮/成员1.png", L"家族信息/按钮/成员2.png", {1097, 274, 1210, 337}, 1,
                   [this] { showPage(1); });
    addLightButton(tabButtons_, page, L"家族信息/按钮/活动1.png", L"家族信息/按钮/活动2.png", {1097, 392, 1210, 455}, 2,
                   [this] { showPage(2); });
}

void Family::DisplayMemberlist(I_GUIImage* page)
{
    if (!page || !engine_)
        return;
    if (!memberRowsArea_)
        memberRowsArea_ = widgets::makePicture(listBackgroundPath(), page, scaledXY({580, 127, 1065, 470}), true);
    // A second member list replaces the rows of the first.
    clearRows();
    int online = 0;
    // Name, level, post and state, 8 design pixels apart.
    static const int kMemberColumns[8] = {15, 205, 213, 293, 301, 383, 391, 466};
    std::vector<I_Text*> shortOnes;
    for (std::size_t j = 0; j < members_.size(); ++j) {
        const FamilyMember& m = members_[j];
        const int t = 68 * static_cast<int>(j);
        Row& row = addRow(memberRowsArea_, L"家族信息/成员条框.png", L"家族信息/条框.png", {5, t + 11, 475, t + 71},
                          m.playerId, std::string(), true, nullptr);
        addPlayerColumns(row, m, postKey(m.post), kMemberColumns, shortOnes);
        online += m.offline ? 0 : 1;
    }
    sameType(shortOnes);
    if (onlineText_) {
        onlineText_->setText(std::to_wstring(online).c_str());
    } else {
        // Right after the label's words, in their type.
        Rect2D at = scaledXY({708, 502, 808, 547});
        if (onlineLabel_) {
            const Rect2D label = onlineLabel_->getRect();
            const int x = label.x1 + onlineLabel_->getTextWidth() + static_cast<int>(6 * scale_);
            at = {x, label.y1, x + (at.x2 - at.x1), label.y2};
        }
        onlineText_ = engine_->createText(std::to_wstring(online).c_str(), at, page);
        if (onlineText_) {
            onlineText_->setFontSize(onlineLabel_ ? onlineLabel_->getFontSize() : 32);
            onlineText_->setColorStyle(5);
            texts_.push_back(onlineText_);
        }
    }
    updateRowScrollBounds();
}
