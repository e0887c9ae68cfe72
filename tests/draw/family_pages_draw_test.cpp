// The ranking boards and the family's secondary pages in a real OpenGL window
// (under Xvfb) on the pictures the build drew, in Chinese: a board with its
// rows, the contribution ranking, the expansion dialog, the donation cards,
// the activity cards, the task page and the family store; kept as
// screenshots and checked for what they show.
#include "PanelDraw.h"

#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "social/Family.h"
#include "social/rankingList.h"
#include "support/NetDoubles.h"
#include "widgets/UIButton.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace irr;

namespace {

using drawtest::count;
using drawtest::gbk;
using drawtest::le32;

// Keeps the reply handlers so the test can play the server.
class ReplyNet : public testsupport::NullNet {
public:
    // Holds a list for each name, so that when the family and the boards register the same
    // message, the later handler does not replace the earlier one.
    std::map<std::wstring, std::vector<std::function<void(void*, int)>>> named;
    void regNetCallback(const wchar_t* name, std::function<void(void*, int)> fn, int) override
    {
        named[name].push_back(fn);
    }
    // Reports success without sending anything; an answer arrives only when the test calls
    // deliver().
    bool sendNamedMsg(const wchar_t*, const void*, int) override { return true; }
    // Takes the bytes by value because handlers receive a writable pointer. They run in the order
    // they were registered, on the same buffer. A name nobody registered makes at() throw, which
    // fails the test.
    void deliver(const std::wstring& name, std::string bytes)
    {
        for (auto& fn : named.at(name))
            fn(&bytes[0], int(bytes.size()));
    }
};

bool ink(video::SColor c) { return c.getRed() < 140 && c.getGreen() < 120 && c.getBlue() < 110; }
// Every pixel that passes here passes parchment() too, so light letters can only be told apart on
// a dark ground such as the boards' list.
bool light(video::SColor c) { return c.getRed() > 225 && c.getGreen() > 220 && c.getBlue() > 205; }
bool parchment(video::SColor c) { return c.getRed() > 200 && c.getGreen() > 180 && c.getBlue() > 140; }
bool green(video::SColor c) { return c.getGreen() > 100 && c.getRed() < 110 && c.getBlue() < 110; }

class FamilyPagesDraw : public drawtest::PanelDraw {
protected:
    FamilyPagesDraw() : PanelDraw(L"family pages") {}
    void SetUp() override
    {
        PanelDraw::SetUp();
        if (HasFatalFailure())
            return;
        lang_ = std::make_unique<MultiLanguage>();
        publish(svc::MultiLanguage, static_cast<I_MultiLanguage*>(lang_.get()));
        publish(svc::NetClient, static_cast<I_NetClient*>(&net_));
        publish(svc::TxtInput, nullptr);
    }
    void TearDown() override
    {
        // The screens go first, while the services they were given are still published; then the
        // services are withdrawn, and only then is the language object freed.
        family_.reset();
        boards_.reset();
        unpublish();
        lang_.reset();
        PanelDraw::TearDown();
    }
    // Ink inside the page of `p` and parchment over a good part of it.
    void checkPage(video::IImage* shot, I_GUIImage* p, int minInk, const char* what)
    {
        // A fatal failure here leaves only this helper; the test itself goes on to its next page.
        ASSERT_NE(nullptr, p) << what;
        const Rect2D r = p->getAbsoluteRect();
        EXPECT_GT(count(shot, r, parchment), drawtest::area(r) / 5) << what << ": the page is drawn";
        EXPECT_GT(count(shot, r, ink), minInk) << what << ": its texts";
    }

    std::unique_ptr<MultiLanguage> lang_;
    // Declared before the two screens, so it is also destroyed after them if they are still alive.
    ReplyNet net_;
    std::unique_ptr<Family> family_ = std::make_unique<Family>();
    std::unique_ptr<rankingList> boards_ = std::make_unique<rankingList>();
};

} // namespace

TEST_F(FamilyPagesDraw, TheBoardsAndEveryFamilyPage)
{
    boards_->start();
    boards_->setMyPlayerId(42);
    boards_->open();
    std::string board;
    const wchar_t* names[] = {L"花园小屋", L"我", L"石头城堡", L"", L"湖边木屋"};
    // Row 1 carries the player's own id, 42, among 100, 102, 103 and 104, and row 3 has an empty
    // name. The two closing numbers fall from 20 to 16 and from 90 to 50.
    for (int i = 0; i < 5; ++i)
        board += le32(i == 1 ? 42 : 100 + i) + gbk(names[i], 32) + le32(20 - i) + le32(90 - 10 * i);
    net_.deliver(L"家园点赞排行榜", board);
    // The board has nine rows for five records, so rows() does not tell how many records came.
    ASSERT_EQ(9u, boards_->rows().size());
    video::IImage* shot = shoot("ranking_board.png", 2);
    ASSERT_NE(nullptr, shot);
    checkPage(shot, boards_->panel(), 2000, "board");
    {
        // The rows' letters, left of the visit buttons, are light on the dark list.
        const auto area = boards_->listArea()->getAbsoluteRect();
        // Multiplying before dividing keeps the whole-number share exact: a list 900 wide gives
        // 650. The cut leaves out the visit buttons, whose own light pixels would otherwise count
        // as letters.
        const Rect2D letters{area.x1, area.y1, area.x1 + (area.x2 - area.x1) * 650 / 900, area.y2};
        EXPECT_GT(count(shot, letters, light), 800) << "the rows";
    }
    shot->drop();
    // The board is closed so that it does not lie over the family pages in the next pictures.
    boards_->closePanel();

    family_->start();
    family_->setPlayerId(42);
    net_.deliver(L"家族其他属性", le32(0) + le32(2) + le32(300));
    net_.deliver(L"get_player_family", le32(7) + gbk(L"青山会", 32) + le32(3) + le32(50) + le32(42) +
                                           gbk(L"", 128) + le32(2));
    // The information page's ranking button asks for the merits; their answer opens the ranking.
    family_->showPage(0);
    // The button has no name to ask for, so it is found by the file name of its picture. Buttons
    // without a picture are passed over, and if several match the last one wins.
    UIButton* ranking = nullptr;
    for (const auto& b : family_->pageButtons()) {
        auto* el = static_cast<gui::IGUIImage*>(b->getImage()->guiElement());
        if (el->getImage() && std::string(el->getImage()->getName().getPath().c_str()).find("排行1.png") !=
                                  std::string::npos)
            ranking = b.get();
    }
    ASSERT_NE(nullptr, ranking);
    const Rect2D at = ranking->getImage()->getAbsoluteRect();
    // Press and lift at the same point make a tap. The sum is turned to float before halving, so
    // edges at 100 and 141 give 120.5.
    family_->eventTouch(true, float(at.x1 + at.x2) / 2, float(at.y1 + at.y2) / 2);
    family_->eventTouch(false, float(at.x1 + at.x2) / 2, float(at.y1 + at.y2) / 2);
    std::string merits;
    const wchar_t* members[] = {L"我", L"石头", L"小溪", L"阿明"};
    // Four records of 48 bytes: an id, a 32-byte name and three numbers.
    for (int i = 0; i < 4; ++i)
        merits += le32(40 + i) + gbk(members[i], 32) + le32(10 * i) + le32(100 - 20 * i) + le32(300 + i);
    net_.deliver(L"家族所有成员功勋", merits);
    shot = shoot("family_contributions.png", 2);
    ASSERT_NE(nullptr, shot);
    checkPage(shot, family_->rankPage(), 2000, "contributions");
    shot->drop();

    // No button is tapped for this dialog; the reply with its two pairs of numbers is what comes
    // before the picture.
    net_.deliver(L"get_family_home_exp_items", le32(5) + le32(30) + le32(4) + le32(40));
    shot = shoot("family_expansion.png", 2);
    ASSERT_NE(nullptr, shot);
    checkPage(shot, family_->expandDialog(), 300, "expansion");
    shot->drop();

    family_->openDonation();
    // One 17-byte reply for each card: its number, twelve zero bytes and a flag that is 1 for an
    // open donation.
    net_.deliver(L"donateMg", le32(1) + std::string(12, '\0') + "\1");
    net_.deliver(L"donateMg", le32(2) + std::string(12, '\0') + "\1");
    // The zero flag needs the counted constructor: a plain "\0" literal would append nothing and
    // leave the reply one byte short.
    net_.deliver(L"donateMg", le32(3) + std::string(12, '\0') + std::string(1, '\0'));
    shot = shoot("family_donation.png", 2);
    ASSERT_NE(nullptr, shot);
    checkPage(shot, family_->donatePage(), 1000, "donation");
    // Index 0 is the first card, which was delivered with its flag at 1.
    EXPECT_GT(count(shot, family_->donationButtons()[0]->getImage()->getAbsoluteRect(), green), 1000)
        << "an open donation's button is green";
    shot->drop();

    family_->showPage(2);
    shot = shoot("family_activities.png", 2);
    ASSERT_NE(nullptr, shot);
    checkPage(shot, family_->activityPage(), 1500, "activities");
    shot->drop();

    // The page is made before the two replies that fill it.
    family_->createTaskPage();
    net_.deliver(L"任务刷新剩余时间", le32(300));
    net_.deliver(L"家族任务数据", le32(101) + le32(5) + le32(3) + le32(0) + le32(40) + le32(0) + le32(50) + le32(2) +
                                      le32(10));
    // Fixes the time at 4:59, which is 299 seconds, one less than the 300 just delivered.
    family_->setRefreshTime(4, 59);
    shot = shoot("family_task.png", 2);
    ASSERT_NE(nullptr, shot);
    checkPage(shot, family_->taskPage(), 800, "task");
    shot->drop();

    std::string goods;
    // Six goods of 16 bytes share the first number, 5, and differ in the rest: 300 to 305, 2 to 7,
    // and 10 to 60. The last stays well below the 560 delivered just before the goods.
    for (int n = 0; n < 6; ++n)
        goods += le32(5) + le32(300 + n) + le32(2 + n) + le32(10 * (n + 1));
    net_.deliver(L"updataFeats", le32(560));
    net_.deliver(L"家族商城出售物品", goods);
    shot = shoot("family_store.png", 2);
    ASSERT_NE(nullptr, shot);
    checkPage(shot, family_->storePage(), 800, "store");
    shot->drop();
}
