// The personal home in a real OpenGL window (under Xvfb) on the pictures the
// build drew, in Chinese: the home screen with a visitor log holding an
// application, the owner's permission panel with three rows, and the four
// see-through walls around a home seen from inside it; kept as screenshots
// and checked for what they show.
#include "PanelDraw.h"

#include "core/lang/MultiLanguage.h"
#include "core/text/TextConv.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "social/PersonalHome.h"
#include "support/NetDoubles.h"
#include "widgets/MyTxtButton.h"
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
using drawtest::le32;

// Keeps the home's reply handlers so the test can play the server.
class HomeReplyNet : public testsupport::NullNet, public testsupport::NullScene {
public:
    std::map<std::wstring, std::function<void(void*, int)>> named;
    std::function<void(int, playerInfo*)> visitorLog;
    void regNetCallback(const wchar_t* name, std::function<void(void*, int)> fn, int) override
    {
        named[name] = fn;
    }
    bool sendNamedMsg(const wchar_t*, const void*, int) override { return true; }
    I_SCENE* getScene() override { return this; }
    void regOnVisitorLog(std::function<void(int, playerInfo*)> fn) override { visitorLog = std::move(fn); }
    void deliver(const std::wstring& name, std::string bytes) { named.at(name)(&bytes[0], int(bytes.size())); }
    void log(int kind, int id, const std::wstring& name)
    {
        playerInfo p;
        p.playerId = id;
        const std::string g = wideToGbk(name).substr(0, 75);
        std::memcpy(p.name, g.data(), g.size());
        visitorLog(kind, &p);
    }
};

std::string entry(int id, const std::wstring& name, int kind)
{
    std::string n = wideToGbk(name).substr(0, 31);
    n.resize(32, '\0');
    return le32(id) + n + le32(kind);
}

// Light text on the dark log and list backgrounds.
bool pale(video::SColor c) { return c.getRed() > 200 && c.getGreen() > 190 && c.getBlue() > 170; }
// Dark text on the light rows and panel.
bool rowInk(video::SColor c) { return c.getRed() < 140 && c.getGreen() < 120 && c.getBlue() < 110; }
// The green of the agree buttons and the walls' lattice.
bool agreeGreen(video::SColor c) { return c.getGreen() > 170 && c.getRed() < 150 && c.getBlue() < 150; }

class HomeDraw : public drawtest::PanelDraw {
protected:
    HomeDraw() : PanelDraw(L"home") {}
    void SetUp() override
    {
        PanelDraw::SetUp();
        if (HasFatalFailure())
            return;
        if (!block_.device)
            block_.device = engine_.device();
        lang_ = std::make_unique<MultiLanguage>();
        publish(svc::MultiLanguage, static_cast<I_MultiLanguage*>(lang_.get()));
        publish(svc::NetClient, static_cast<I_NetClient*>(&net_));
        publish(svc::TxtInput, nullptr);
    }
    void TearDown() override
    {
        home_.reset();
        unpublish();
        lang_.reset();
        PanelDraw::TearDown();
    }

    std::unique_ptr<MultiLanguage> lang_;
    HomeReplyNet net_;
    std::unique_ptr<PersonalHome> home_ = std::make_unique<PersonalHome>();
};

} // namespace

TEST_F(HomeDraw, TheHomeScreenThePermissionPanelAndTheWalls)
{
    home_->start();
    home_->updateProperty(L"id", L"42");
    home_->updateProperty(L"homesize", L"24");
    net_.log(0, 5003, L"小溪");
    net_.log(1, 5001, L"阿明");
    net_.log(3, 77, L"山主");
    net_.log(0, 42, L"我");
    home_->CreateBg();
    ASSERT_NE(nullptr, home_->homePanel());
    ASSERT_EQ(2u, home_->logButtons().size());

    video::IImage* shot = shoot("home_screen.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D panel = home_->homePanel()->getAbsoluteRect();
    EXPECT_GT(count(shot, panel, [](video::SColor c) { return c.getGreen() > 200 && c.getRed() > 190; }),
              drawtest::area(panel) / 4)
        << "the screen is drawn";
    const Rect2D log = home_->logList()->getAbsoluteRect();
    EXPECT_GT(count(shot, log, pale), 400) << "the log lines";
    const Rect2D agree = home_->logButtons()[0]->getRect();
    const Rect2D agreeOnScreen{log.x1 + agree.x1, log.y1 + agree.y1, log.x1 + agree.x2, log.y1 + agree.y2};
    EXPECT_GT(count(shot, agreeOnScreen, agreeGreen), 20) << "the agree button beside the application";
    const Rect2D facts{panel.x1 + 150, panel.y1 + 460, panel.x1 + 790, panel.y1 + 495};
    EXPECT_GT(count(shot, facts, rowInk), 300) << "size and id";
    for (UIButton* b : {home_->enterButton(), home_->randomButton(), home_->expandButton(),
                        home_->permissionButton(), home_->returnHomeButton()})
        EXPECT_GT(count(shot, b->getImage()->getAbsoluteRect(), [](video::SColor) { return true; }), 0);
    shot->drop();

    // The permission panel with three holders of rights.
    home_->openPermissionPanel();
    net_.deliver(L"get_home_permission_player",
                 entry(501, L"山主", 1) + entry(502, L"石头", 2) + entry(503, L"小溪", 0));
    ASSERT_EQ(3u, home_->rows().size());
    shot = shoot("home_permissions.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D rightsPanel = home_->permissionPanel()->getAbsoluteRect();
    for (const auto& row : home_->rows()) {
        const Rect2D r = row->rowImage()->getAbsoluteRect();
        EXPECT_GT(count(shot, r, rowInk), 300) << "a row's name, id and right";
    }
    const Rect2D remove = home_->rows()[2]->buttons()[0]->getImage()->getAbsoluteRect();
    EXPECT_GT(count(shot, remove, [](video::SColor c) { return c.getRed() > 130 && c.getGreen() < 90; }),
              drawtest::area(remove) / 4)
        << "the red remove button";
    EXPECT_LT(rightsPanel.x1, remove.x1);
    EXPECT_GT(rightsPanel.x2, remove.x2);
    shot->drop();
    home_->closeHomePanel();

    // Standing in a home of 20 cubes: its walls all around.
    MapInitInfor m{};
    m.mapType = 1;
    unsigned char* r = m.rest - 4;
    const std::int32_t owner = 42, x1 = 0, z1 = 0, x2 = 2000, z2 = 2000;
    std::memcpy(r + 4, &owner, 4);
    std::memcpy(r + 8, &x1, 4);
    std::memcpy(r + 16, &z1, 4);
    std::memcpy(r + 20, &x2, 4);
    std::memcpy(r + 28, &z2, 4);
    const std::int16_t size = 20, ground = 0;
    std::memcpy(r + 48, &size, 2);
    std::memcpy(r + 50, &ground, 2);
    home_->onEnterMapInfo(&m);
    ASSERT_EQ(4u, home_->walls().size());
    scene::ISceneManager* scene = engine_.device()->getSceneManager();
    scene::ICameraSceneNode* camera = scene->addCameraSceneNode(nullptr, {1000, 250, 300}, {1000, 250, 2000});
    scene->setActiveCamera(camera);
    shot = shoot("home_walls.png", 2);
    ASSERT_NE(nullptr, shot);
    // The walls are lighter than the bare view behind them, and only as high as they stand.
    auto glass = [](video::SColor c) { return c.getGreen() > 115 && c.getRed() > 20; };
    EXPECT_GT(count(shot, Rect2D{440, 320, 840, 400}, glass), 20000) << "the far wall ahead";
    EXPECT_LT(count(shot, Rect2D{440, 100, 840, 250}, glass), 100) << "nothing above the walls";
    shot->drop();
    camera->remove();
}
