// The contacts screen, the team screen and the dungeon vote in a real OpenGL
// window (under Xvfb) on the pictures the build drew, in Chinese; kept as
// screenshots and checked for what they show.
#include "PanelDraw.h"

#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "social/Friend.h"
#include "social/Team.h"
#include "support/NetDoubles.h"
#include "widgets/LightButton.h"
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

// A network double that remembers the handlers the panels register, so a test can hand them server
// messages directly and in an order of its choosing.
class ReplyNet : public testsupport::NullNet {
public:
    // One handler per name: a second registration under the same name replaces the first.
    std::map<std::wstring, std::function<void(void*, int)>> named;
    void regNetCallback(const wchar_t* name, std::function<void(void*, int)> fn, int) override { named[name] = fn; }
    bool sendNamedMsg(const wchar_t*, const void*, int) override { return true; }
    // The handler must be registered already, because at() throws for an unknown name. The bytes
    // are this call's own copy, so a handler may write to them but must not keep the pointer.
    void deliver(const std::wstring& name, std::string bytes) { named.at(name)(&bytes[0], int(bytes.size())); }
};

// Builds one team: the leader's id, two zero numbers, then exactly five slots of id and name. Free
// slots get id -1 and an empty name, and members past the fifth are cut off. The constant shape
// lets several records be joined without a separator.
std::string teamRecord(int leader, std::vector<std::pair<int, std::wstring>> members)
{
    std::string s = le32(leader) + le32(0) + le32(0);
    members.resize(5, {-1, L""});
    for (const auto& m : members)
        s += le32(m.first) + gbk(m.second, 32);
    return s;
}

// These tests overlap: each pale pixel also passes as parchment. They are therefore counted in
// different rectangles and not compared with each other.
bool parchment(video::SColor c) { return c.getRed() > 200 && c.getGreen() > 180 && c.getBlue() > 140; }
bool green(video::SColor c) { return c.getGreen() > 150 && c.getRed() < 110 && c.getBlue() < 110; }
bool dark(video::SColor c) { return c.getRed() < 70 && c.getGreen() < 70 && c.getBlue() < 70; }
bool pale(video::SColor c) { return c.getRed() > 220 && c.getGreen() > 220 && c.getBlue() > 200; }
bool brown(video::SColor c) { return c.getRed() > 110 && c.getRed() < 190 && c.getGreen() < 120 && c.getBlue() < 90; }

class ContactsDraw : public drawtest::PanelDraw {
protected:
    ContactsDraw() : PanelDraw(L"contacts") {}
    void SetUp() override
    {
        PanelDraw::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before going on.
        if (HasFatalFailure())
            return;
        lang_ = std::make_unique<MultiLanguage>();
        publish(svc::MultiLanguage, static_cast<I_MultiLanguage*>(lang_.get()));
        // The panels find the double under the network service, which is how their handlers end up
        // in net_.
        publish(svc::NetClient, static_cast<I_NetClient*>(&net_));
        publish(svc::TxtInput, nullptr);
    }
    void TearDown() override
    {
        // Both panels go while the services and the window still exist; the language object is
        // freed only after it has been unpublished.
        friend_.reset();
        team_.reset();
        unpublish();
        lang_.reset();
        PanelDraw::TearDown();
    }
    // Presses and releases at the middle of the widget, taken from its place on the screen: edges
    // at 100 and 200 give 150. A null widget ends only this helper, so the caller must still check
    // the tap's effect.
    template <class Panel>
    void tap(Panel& panel, PanelImg* w)
    {
        ASSERT_NE(nullptr, w);
        const Rect2D r = w->getImage()->getAbsoluteRect();
        panel.eventTouch(true, float(r.x1 + r.x2) / 2, float(r.y1 + r.y2) / 2);
        panel.eventTouch(false, float(r.x1 + r.x2) / 2, float(r.y1 + r.y2) / 2);
    }

    std::unique_ptr<MultiLanguage> lang_;
    ReplyNet net_;
    // Both objects are constructed before SetUp publishes anything, so work that needs a service
    // has to wait for start().
    std::unique_ptr<Friend> friend_ = std::make_unique<Friend>();
    std::unique_ptr<Team> team_ = std::make_unique<Team>();
};

} // namespace

TEST_F(ContactsDraw, TheFriendsTabAndTheAddTab)
{
    friend_->start();
    const wchar_t* names[] = {L"老王", L"Lily", L"石匠", L"樵夫", L"渔夫", L"猎人", L"铁匠"};
    std::string friends;
    // For i = 4 the record is flag 1, id 3005, then 1, 22 and 4, and the name. The flag is built
    // as a one-character string because a zero byte in a plain literal would end it.
    for (int i = 0; i < 7; ++i)
        friends += std::string(1, i % 3 ? '\1' : '\0') + le32(3001 + i) + le32(i % 2 ? 2 : 1) + le32(10 + 3 * i) +
                   le32(i % 5) + gbk(names[i], 32);
    net_.deliver(L"申请好友信息", le32(2000) + gbk(L"阿明", 32) + le32(2001) + gbk(L"小红", 32));
    friend_->showPanel(true);
    net_.deliver(L"好友信息数据", friends);
    // Seven friends were sent but six rows are expected, so the data also covers a list longer
    // than what is shown.
    ASSERT_EQ(6u, friend_->friendRows().size());

    video::IImage* shot = shoot("contacts_friends.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D panel = friend_->panel()->getAbsoluteRect();
    EXPECT_GT(count(shot, panel, parchment), drawtest::area(panel) / 4) << "the board is drawn";
    for (I_GUIImage* row : friend_->friendRows()) {
        const Rect2D r = row->getAbsoluteRect();
        EXPECT_GT(count(shot, r, green), 150) << "name, level and state in green on the card";
    }
    // The two requests: black lines on pale bars with their buttons.
    const Rect2D requests = friend_->applyList()->getAbsoluteRect();
    const Rect2D lines{requests.x1, requests.y1, requests.x1 + 660, requests.y1 + 116};
    EXPECT_GT(count(shot, lines, dark), 300);
    shot->drop();

    // The add tab with three players nearby.
    friend_->addNearbyPlayer(2000, L"阿明", 12);
    friend_->addNearbyPlayer(2001, L"小红", 15);
    friend_->addNearbyPlayer(2002, L"大壮", 8);
    // The tabs are indexed from 0 but numbered from 1, so tapping index 1 must make tab 2 current.
    tap(*friend_, friend_->tabs()[1].get());
    ASSERT_EQ(2, friend_->currentTab());
    ASSERT_NE(nullptr, friend_->nearbyList());
    shot = shoot("contacts_add.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D nearby = friend_->nearbyList()->getAbsoluteRect();
    const Rect2D nearbyRows{nearby.x1, nearby.y1, nearby.x1 + 580, nearby.y1 + 150};
    EXPECT_GT(count(shot, nearbyRows, brown), 300) << "names, ids and levels";
    shot->drop();
}

TEST_F(ContactsDraw, TheTeamScreenAndTheVote)
{
    team_->start();
    // The player is 42, who leads one of the teams delivered below; the number of kick buttons
    // depends on that.
    team_->setPlayerId(42);
    team_->open();
    ASSERT_NE(nullptr, team_->mainFrame());
    // Three records in one message must give three rows.
    net_.deliver(L"get_all_teams", teamRecord(3004, {{3004, L"樵夫"}, {3005, L"渔夫"}}) +
                                        teamRecord(3006, {{3006, L"猎人"}, {3007, L"铁匠"}, {3008, L"船长"}}) +
                                        teamRecord(42, {{42, L"我"}}));
    // The player's own team arrives separately, now with three members. The leader gets a kick
    // button for each of the other two and none for himself.
    net_.deliver(L"get_one_player_team", teamRecord(42, {{42, L"我"}, {2002, L"大壮"}, {2001, L"小红"}}));
    ASSERT_EQ(3u, team_->rowBars().size());
    ASSERT_EQ(3u, team_->myRows().size());
    ASSERT_EQ(2u, team_->kickButtons().size());

    video::IImage* shot = shoot("team_screen.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D frame = team_->mainFrame()->getAbsoluteRect();
    EXPECT_GT(count(shot, frame, parchment), drawtest::area(frame) / 5);
    for (I_GUIImage* bar : team_->rowBars())
        EXPECT_GT(count(shot, bar->getAbsoluteRect(), pale), 150) << "leader and count on the row";
    for (I_GUIImage* row : team_->myRows())
        EXPECT_GT(count(shot, row->getAbsoluteRect(), pale), 60) << "each member's name";
    const Rect2D label = team_->teamLabel()->getRect();
    EXPECT_GT(count(shot, label, green), 40) << "the HUD label";
    shot->drop();

    // The screen is closed first so that the vote dialog, which the next message brings up, is
    // pictured without it.
    team_->close();
    net_.deliver(L"team_copy_opt_state_msg", le32(0));
    ASSERT_NE(nullptr, team_->voteDialog());
    shot = shoot("team_vote.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D dialog = team_->voteDialog()->getAbsoluteRect();
    const Rect2D question{dialog.x1 + 30, dialog.y1 + 40, dialog.x2 - 10, dialog.y1 + 100};
    EXPECT_GT(count(shot, question, pale), 200) << "the question";
    const Rect2D agree = team_->voteButtons()[0]->getImage()->getAbsoluteRect();
    // Looser than green(): a green part above 100 is enough and blue is ignored, so a darker
    // button face such as 60, 120, 120 still counts. A quarter of the button must match, which
    // leaves room for its label and border.
    EXPECT_GT(count(shot, agree, [](video::SColor c) { return c.getGreen() > 100 && c.getRed() < 100; }),
              drawtest::area(agree) / 4);
    shot->drop();
}
