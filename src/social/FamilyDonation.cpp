// Territory expansion (the cost dialog and its request, only inside the
// family's territory) and the donation page (one card per kind of donation,
// active while the server says it is still open to the player).
#include "social/Family.h"

#include "core/data/I_DataCenter.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "widgets/TextFit.h"
#include "widgets/UIButton.h"

#include <cstring>

using namespace family;

namespace {

constexpr int kTerritoryMap = 3;

std::string le32(std::int32_t v)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return out;
}

} // namespace

void Family::askExpansion()
{
    auto* dc = Plug::find(svc::DataCenter);
    if (!dc || dc->getMapInitInfo().mapType != kTerritoryMap) {
        tip(L"set.请返回领地再进行扩张");
        return;
    }
    closePanel();
    sendNamed(L"select_expansion_items");
}

void Family::DisplayExpand()
{
    opened();
    expandDialog_ = addImage(nullptr, L"家族信息/二级界面/背景.png", centeredRect(455, 320));
    std::wstring cost = localText(L"set.当前领地扩张需消耗");
    auto* dc = Plug::find(svc::DataCenter);
    for (const ExpandItem& item : expandItems_) {
        const wchar_t* name = dc ? dc->getItemText(item.itemId).name : nullptr;
        cost += L"\n  " + std::wstring(name ? name : L"") + L"*" + std::to_wstring(item.count);
    }
    addText(cost, {30, 60, 400, 131}, expandDialog_, 5, 28);
    addButton(expandDialog_, L"家族信息/二级界面/确定1.png", L"家族信息/二级界面/确定2.png", {54, 225, 168, 284}, [this] {
        sendNamed(L"expansion_family_territory", le32(myFamily_.id) + std::string(9, '\0'));
        closePanel();
        tip(L"set.正在扩张请勿频繁操作");
    });
    addButton(expandDialog_, L"家族信息/二级界面/取消1.png", L"家族信息/二级界面/取消2.png", {286, 225, 400, 284},
              [this] { closePanel(); });
}

void Family::loadDonateTable()
{
    for (DonateRow& row : readDonateTable(tablePath(L"familyDouate.jml", language())))
        donations_.push_back(std::move(row));
}

void Family::openDonation()
{
    closePanel();
    loadDonateTable();
    donationReplies_ = 0;
    donationQuestions_ = static_cast<int>(donations_.size());
    for (const DonateRow& row : donations_)
        sendNamed(L"is_can_donate", le32(row.aid + 1));
}

void Family::createDouatePage()
{
    opened();
    for (auto& b : donationButtons_)
        b->remove();
    donationButtons_.clear();
    if (donatePage_) {
        donatePage_->remove();
        donatePage_ = nullptr;
    }
    const std::wstring dir = L"家族信息/家族捐献/";
    donatePage_ = addImage(nullptr, dir + L"家族捐献.png", centeredRect(1218, 623));
    addCloseButton(donatePage_, {1087, -15, 1177, 76}, [this] { closePanel(); });
    for (std::size_t i = 0; i < donations_.size() && donatePage_; ++i) {
        const DonateRow& row = donations_[i];
        const int card = static_cast<int>(i);
        auto at = [&](const Rect2D& design) { return donateCardRect(card, design, scale_); };
        addImage(donatePage_, dir + L"活动板.png", at({98, 92, 385, 496}));
        addImage(donatePage_, dir + row.imagePath, at({112, 142, 369, 399}));
        // In the panels' dark ink on the light card, each centred over the
        // card's width on a line of its own, in smaller type where a
        // language's words need it: the name above the picture, the cost and
        // the merit below it (above the card the page's title would lie over
        // the middle card's merit).
        auto line = [&](const std::wstring& text, const Rect2D& design, int size) {
            if (I_Text* t = addTextAt(text, at(design), donatePage_, 6, size)) {
                t->setWordWrap(false);
                t->setTextAlignment(2, 2);
                widgets::fitFontSize(t, size);
            }
        };
        line(row.name, {112, 98, 371, 140}, 24);
        line(localText(L"set.捐献消耗") + std::to_wstring(row.consume) + localText(L"set.美刀单位"),
             {112, 403, 371, 447}, 20);
        line(localText(L"set.功勋加") + std::to_wstring(row.reward), {112, 447, 371, 491}, 20);
        const Rect2D button = at({186, 506, 302, 575});
        if (row.blocked) {
            addButtonAt(donationButtons_, donatePage_, dir + L"捐献3.png", dir + L"捐献3.png", button,
                        [this] { tip(L"set.今天家族游玩累了明天再来吧"); });
        } else if (row.aid >= 0 && row.aid <= 2) {
            const int aid = row.aid, consume = row.consume, reward = row.reward;
            addButtonAt(donationButtons_, donatePage_, dir + L"捐献1.png", dir + L"捐献2.png", button,
                        [this, aid, consume, reward] {
                            // The server takes the cost and the merit from its own table;
                            // the figures travel as the request has always carried them.
                            sendNamed(L"donate_family_feats",
                                      le32(aid + 1) + le32(consume) + le32(reward) + std::string(5, '\0'));
                            openDonation();
                        });
        }
    }
}
