// The family screen in a real OpenGL window (under Xvfb) on the pictures the
// build drew, in Chinese: the family list with a chosen family's notice, the
// information page with its member list, and the members tab of a leader with
// the action buttons; kept as screenshots and checked for what they show.
#include "PanelDraw.h"

#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "social/Family.h"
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

// Keeps the family's reply handlers so the test can play the server.
class ReplyNet : public testsupport::NullNet {
public:
    std::map<std::wstring, std::function<void(void*, int)>> named;
    void regNetCallback(const wchar_t* name, std::function<void(void*, int)> fn, int) override { named[name] = fn; }
    bool sendNamedMsg(const wchar_t*, const void*, int) override { return true; }
    void deliver(const std::wstring& name, std::string bytes) { named.at(name)(&bytes[0], int(bytes.size())); }
};

std::string member(int id, const std::wstring& name, int level, bool offline, int post)
{
    return le32(id) + gbk(name, 32) + le32(level) + std::string(1, offline ? '\1' : '\0') + le32(post);
}

// Dark ink of the labels and row texts.
bool ink(video::SColor c) { return c.getRed() < 140 && c.getGreen() < 120 && c.getBlue() < 110; }
// The parchment of the pages.
bool parchment(video::SColor c) { return c.getRed() > 200 && c.getGreen() > 180 && c.getBlue() > 140; }

class FamilyDraw : public drawtest::PanelDraw {
protected:
    FamilyDraw() : PanelDraw(L"family") {}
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
        family_.reset();
        unpublish();
        lang_.reset();
        PanelDraw::TearDown();
    }
    Rect2D page(I_GUIImage* p) { return p ? p->getAbsoluteRect() : Rect2D{}; }
    // A press and a lift in the middle of a widget, as the UI hands them on.
    void tap(PanelImg* w)
    {
        ASSERT_NE(nullptr, w);
        const Rect2D r = w->getImage()->getAbsoluteRect();
        family_->eventTouch(true, float(r.x1 + r.x2) / 2, float(r.y1 + r.y2) / 2);
        family_->eventTouch(false, float(r.x1 + r.x2) / 2, float(r.y1 + r.y2) / 2);
    }

    std::unique_ptr<MultiLanguage> lang_;
    ReplyNet net_;
    std::unique_ptr<Family> family_ = std::make_unique<Family>();
};

} // namespace

TEST_F(FamilyDraw, TheListTheInformationPageAndTheMembersTab)
{
    family_->start();
    family_->setPlayerId(42);

    std::string list;
    const wchar_t* names[] = {L"青山会", L"星火", L"Builders", L"龙腾", L"明月楼", L"铁匠铺", L"远方"};
    for (int i = 0; i < 7; ++i)
        list += le32(10 + i) + gbk(names[i], 32) + le32(3 + i) + le32(i == 2 ? 80 : 50) +
                gbk(std::wstring(L"欢迎加入") + names[i] + L"！每晚八点在领地集合，一起建城堡。", 128);
    net_.deliver(L"get_all_family", list);
    for (int i = 0; i < 4; ++i)
        timers_.update(); // the seventh row comes 300 ms later; six are enough on screen
    ASSERT_NE(nullptr, family_->listPage());
    tap(family_->rows()[1].button.get());
    ASSERT_NE(std::wstring(), std::wstring(family_->noticeText()->getText()));

    video::IImage* shot = shoot("family_list.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D p = page(family_->listPage());
    EXPECT_GT(count(shot, p, parchment), drawtest::area(p) / 4) << "the page is drawn";
    // Six rows of text in the list, the notice beside it.
    const Rect2D rows = family_->rowsArea()->getAbsoluteRect();
    EXPECT_GT(count(shot, rows, ink), 1500);
    const Rect2D notice{p.x1 + 644, p.y1 + 190, p.x1 + 1070, p.y1 + 300};
    EXPECT_GT(count(shot, notice, ink), 500);
    shot->drop();

    // The player's family, with the player as its leader.
    net_.deliver(L"get_player_family", le32(10) + gbk(L"青山会", 32) + le32(5) + le32(50) + le32(42) +
                                           gbk(L"本周六一起扩张领地，请大家准备好木头和石头。", 128) + le32(3));
    ASSERT_NE(nullptr, family_->infoPage());
    const std::string members = member(42, L"我", 30, false, 0) + member(7, L"石头", 21, false, 1) +
                                member(8, L"小溪", 12, true, 2) + member(9, L"过客", 3, false, 4) +
                                member(11, L"阿明", 9, false, 3);
    net_.deliver(L"get_family_member", members);
    ASSERT_EQ(5u, family_->rows().size());
    shot = shoot("family_info.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D info = page(family_->infoPage());
    EXPECT_GT(count(shot, info, parchment), drawtest::area(info) / 5);
    const Rect2D facts{info.x1 + 100, info.y1 + 90, info.x1 + 600, info.y1 + 340};
    EXPECT_GT(count(shot, facts, ink), 1500) << "the family's facts";
    EXPECT_GT(count(shot, family_->rowsArea()->getAbsoluteRect(), ink), 1500) << "the member rows";
    shot->drop();

    // The members tab of the leader: four action buttons on each other member.
    family_->showPage(1);
    net_.deliver(L"get_family_member", members);
    int actions = 0;
    for (const auto& r : family_->rows())
        actions += r.isRow ? 0 : 1;
    EXPECT_EQ(16, actions);
    shot = shoot("family_members.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D area = family_->rowsArea()->getAbsoluteRect();
    EXPECT_GT(count(shot, area, ink), 2000);
    // The kick buttons are red.
    const Rect2D kick = family_->rows().back().button->getImage()->getAbsoluteRect();
    EXPECT_GT(count(shot, kick, [](video::SColor c) { return c.getRed() > 130 && c.getGreen() < 90; }),
              drawtest::area(kick) / 4);
    shot->drop();
}

namespace {

struct Screen {
    int width, height, language;
};

std::string screenName(const ::testing::TestParamInfo<Screen>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
           (info.param.language ? "_en" : "_cn");
}

bool discRed(video::SColor c) { return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90; }

class FamilyScreens : public FamilyDraw, public ::testing::WithParamInterface<Screen> {
protected:
    FamilyScreens()
    {
        width_ = GetParam().width;
        height_ = GetParam().height;
        language_ = GetParam().language;
    }
};

} // namespace

// The list page's close button hangs over the page's corner: drawn whole and
// round at every screen shape.
TEST_P(FamilyScreens, TheListPagesCloseButtonIsWholeAndRound)
{
    family_->start();
    family_->setPlayerId(42);
    net_.deliver(L"get_all_family", le32(10) + gbk(L"青山会", 32) + le32(3) + le32(50) + gbk(L"欢迎", 128));
    ASSERT_NE(nullptr, family_->listPage());
    video::IImage* shot = shoot("family_close_" + std::to_string(width_) + (language_ ? "_en.png" : "_cn.png"), 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D p = page(family_->listPage());
    const int w = p.x2 - p.x1, h = p.y2 - p.y1;
    const Rect2D corner{p.x2 - w / 4, std::max(0, p.y1 - h / 8), std::min(width_, p.x2 + w / 20), p.y1 + h / 4};
    const Rect2D disc = drawtest::inkBox(shot, corner, discRed);
    EXPECT_TRUE(drawtest::squareInk(disc, w / 20)) << "the close button's disc";
    EXPECT_TRUE(disc.y1 > corner.y1 && disc.x2 < corner.x2) << "the disc runs off its corner";
    shot->drop();
}

INSTANTIATE_TEST_SUITE_P(Screens, FamilyScreens,
                         ::testing::Values(Screen{1280, 720, 0}, Screen{1024, 768, 0}, Screen{1280, 720, 1},
                                           Screen{1024, 768, 1}),
                         screenName);
