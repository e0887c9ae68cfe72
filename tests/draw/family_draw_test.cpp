// The family screen in a real OpenGL window (under Xvfb) on the pictures the
// build drew, in Chinese: the family list with a chosen family's notice, the
// information page with its member list, and the members tab of a leader with
// the action buttons; kept as screenshots and checked for what they show.
#include "PanelDraw.h"

#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "base/SItem.h"
#include "platform/text/TextFieldElement.h"
#include "social/Family.h"
#include "support/NetDoubles.h"
#include "widgets/UIButton.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstring>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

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

namespace {

// Where the shown text fields lie (pixels).
std::vector<Rect2D> shownFields(gui::IGUIElement* e)
{
    std::vector<Rect2D> out;
    if (!e->isVisible())
        return out;
    if (dynamic_cast<TextFieldElement*>(e)) {
        const core::recti r = e->getAbsolutePosition();
        out.push_back({r.UpperLeftCorner.X, r.UpperLeftCorner.Y, r.LowerRightCorner.X, r.LowerRightCorner.Y});
    }
    for (gui::IGUIElement* child : e->getChildren())
        for (const Rect2D& r : shownFields(child))
            out.push_back(r);
    return out;
}

bool meet(const Rect2D& a, const Rect2D& b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; }

} // namespace

// The founding dialog, the information page, the donation cards and the
// family store at every screen shape and in both languages: every text in a
// colour that stands out from the card or parchment it lies on (the store's
// goods names, batch sizes and prices among them) and within its box, the
// one shown field inside its page and over none of the page's texts (the
// founding cost below the name field, the notice's title above its field).
TEST_P(FamilyScreens, ThePagesTextsAreReadableAndClearOfTheFields)
{
    // The item tables as the inventory hands them over.
    std::map<int, SItem> defs;
    const bool en = language_ == 1;
    for (auto [id, cn, english] : {std::tuple<int, const wchar_t*, const wchar_t*>{5, L"木板", L"Planks"},
                                   {17, L"原木", L"Log"},
                                   {6101, L"苹果", L"Apple"},
                                   {4, L"圆石", L"Cobblestone"},
                                   {5002, L"木锄", L"Wooden hoe"},
                                   {3101, L"铁头盔", L"Iron helmet"}}) {
        SItem& s = defs[id];
        s.id = id;
        std::wcsncpy(s.name, en ? english : cn, SItem::NameChars - 1);
        const std::wstring icon =
            utf8ToWide(drawtest::builtResources() + "/media/icon/ui_true_life/" + std::to_string(id) + ".png");
        std::wcsncpy(s.iconPath2, icon.c_str(), SItem::PathChars - 1);
    }
    family_->getItemDef = [&defs](int id) -> SItem* { return defs.count(id) ? &defs[id] : nullptr; };
    family_->start();
    family_->setPlayerId(42);
    gui::IGUIElement* root = engine_.device()->getGUIEnvironment()->getRootGUIElement();
    const std::string suffix = "_" + std::to_string(width_) + (en ? "_en.png" : "_cn.png");

    // Where the words of the page's shown texts lie: their extent in the
    // text's box from its upper left corner (the pages' facts and labels).
    auto shownWords = [this] {
        std::vector<std::pair<Rect2D, std::string>> out;
        for (I_Text* t : family_->texts()) {
            if (!t->guiElement()->isVisible() || !t->getText() || !*t->getText())
                continue;
            const core::recti a = t->guiElement()->getAbsolutePosition();
            out.push_back({{a.UpperLeftCorner.X, a.UpperLeftCorner.Y,
                            std::min(a.LowerRightCorner.X, a.UpperLeftCorner.X + t->getTextWidth()),
                            std::min(a.LowerRightCorner.Y, a.UpperLeftCorner.Y + t->getTextHeight())},
                           wideToUtf8(t->getText())});
        }
        return out;
    };
    // What a page shows: readable texts within their boxes; its field inside
    // it and clear of its texts.
    auto check = [&](I_GUIImage* p, const std::string& name, bool withField) {
        SCOPED_TRACE(name);
        ASSERT_NE(nullptr, p);
        video::IImage* shot = shoot("family_texts_" + name + suffix, 2);
        ASSERT_NE(nullptr, shot);
        EXPECT_TRUE(drawtest::textsReadable(shot, p->guiElement()));
        EXPECT_TRUE(drawtest::textsFit(p->guiElement(), en, {L"青山会", L": 青山会", L"本周六一起扩张领地", L"我", L"石头"}));
        shot->drop();
        const std::vector<Rect2D> fields = shownFields(root);
        ASSERT_EQ(withField ? 1u : 0u, fields.size());
        if (!withField)
            return;
        const Rect2D f = fields[0], r = page(p);
        EXPECT_TRUE(f.x1 >= r.x1 && f.y1 >= r.y1 && f.x2 <= r.x2 && f.y2 <= r.y2) << "the field outside its page";
        for (const auto& [words, text] : shownWords())
            EXPECT_FALSE(meet(words, f)) << "the field over \"" << text << "\"";
    };

    net_.deliver(L"get_all_family", le32(10) + gbk(L"青山会", 32) + le32(3) + le32(50) + gbk(L"欢迎", 128));
    PanelImg* found = nullptr;
    for (const auto& b : family_->pageButtons()) {
        auto* el = static_cast<gui::IGUIImage*>(b->getImage()->guiElement());
        if (el->getImage() &&
            std::string(el->getImage()->getName().getPath().c_str()).find("创建家族1.png") != std::string::npos)
            found = b.get();
    }
    tap(found);
    check(family_->buildDialog(), "founding", true);

    net_.deliver(L"家族其他属性", le32(0) + le32(2) + le32(300));
    net_.deliver(L"get_player_family", le32(7) + gbk(L"青山会", 32) + le32(50) + le32(50) + le32(42) +
                                           gbk(L"本周六一起扩张领地", 128) + le32(2));
    family_->showPage(0);
    net_.deliver(L"get_family_member", member(42, L"我", 30, false, 0) + member(7, L"石头", 21, false, 1));
    check(family_->infoPage(), "info", true);
    // The facts, the online count after its label: no words over others.
    const auto words = shownWords();
    for (std::size_t i = 0; i < words.size(); ++i)
        for (std::size_t j = i + 1; j < words.size(); ++j)
            EXPECT_FALSE(meet(words[i].first, words[j].first))
                << "\"" << words[i].second << "\" over \"" << words[j].second << "\"";

    family_->openDonation();
    for (int aid = 1; aid <= 3; ++aid)
        net_.deliver(L"donateMg", le32(aid) + std::string(12, '\0') + std::string(1, aid < 3 ? '\1' : '\0'));
    check(family_->donatePage(), "donation", false);

    std::string goods;
    const int ids[] = {5, 17, 6101, 4, 5002, 3101};
    for (int n = 0; n < 6; ++n)
        goods += le32(ids[n]) + le32(300 + n) + le32(n == 4 ? 1 : 64) + le32(10 * (n + 1));
    net_.deliver(L"updataFeats", le32(560));
    net_.deliver(L"家族商城出售物品", goods);
    ASSERT_EQ(6u, family_->goodsCellCount());
    check(family_->storePage(), "store", false);
}

// A member row's words stand apart ("LV10 Leader Online", never
// "LV10Leader"), and the level, the post and the state are in one type over
// the whole list, on the information page and on the members tab.
TEST_P(FamilyScreens, AMemberRowsWordsStandApartInOneType)
{
    family_->start();
    family_->setPlayerId(42);
    const std::string suffix = "_" + std::to_string(width_) + (language_ ? "_en.png" : "_cn.png");
    net_.deliver(L"家族其他属性", le32(0) + le32(2) + le32(300));
    net_.deliver(L"get_player_family", le32(7) + gbk(L"青山会", 32) + le32(5) + le32(50) + le32(42) +
                                           gbk(L"欢迎", 128) + le32(2));
    const std::string members = member(42, L"我", 10, false, 0) + member(7, L"石头", 100, true, 1) +
                                member(8, L"小溪", 12, false, 2) + member(9, L"阿明", 9, true, 3);
    for (int tab : {0, 1}) {
        SCOPED_TRACE(tab ? "the members tab" : "the information page");
        family_->showPage(tab);
        net_.deliver(L"get_family_member", members);
        video::IImage* shot = shoot(std::string("family_member_rows_") + (tab ? "tab" : "info") + suffix, 2);
        ASSERT_NE(nullptr, shot);
        shot->drop();
        std::set<int> shortTypes;
        int rows = 0;
        for (const auto& r : family_->rows()) {
            if (!r.isRow)
                continue;
            ++rows;
            // Each caption's words: from its box's left edge, as wide as they are drawn.
            std::vector<std::pair<Rect2D, std::wstring>> words;
            for (gui::IGUIElement* child : r.button->getImage()->guiElement()->getChildren()) {
                auto* t = static_cast<gui::IGUIStaticText*>(child);
                const core::recti a = t->getAbsolutePosition();
                words.push_back({{a.UpperLeftCorner.X, a.UpperLeftCorner.Y, a.UpperLeftCorner.X + t->getTextWidth(),
                                  a.LowerRightCorner.Y},
                                 t->getText()});
                if (words.size() > 1)
                    shortTypes.insert(t->getTextHeight());
            }
            ASSERT_EQ(4u, words.size());
            for (std::size_t i = 1; i < words.size(); ++i)
                EXPECT_GE(words[i].first.x1 - words[i - 1].first.x2, 4)
                    << wideToUtf8(words[i - 1].second) << "|" << wideToUtf8(words[i].second) << " run together";
        }
        EXPECT_EQ(4, rows);
        EXPECT_EQ(1u, shortTypes.size()) << "the level, post and state columns mix type sizes";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, FamilyScreens,
                         ::testing::Values(Screen{1280, 720, 0}, Screen{1024, 768, 0}, Screen{1280, 720, 1},
                                           Screen{1024, 768, 1}),
                         screenName);
