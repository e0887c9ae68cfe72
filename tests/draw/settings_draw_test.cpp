// The options dialog (the game's and the start screen's form) and the
// registration screen in a real OpenGL window (under Xvfb), with their
// generated pictures and Chinese labels; each kept as a screenshot in
// test-output/ and checked for what must be on it. The dialog's close button
// is checked whole at 1280 x 720 and at 1024 x 768.
#include "PanelDraw.h"

#include "core/config/UserOptions.h"
#include "core/data/DataCenter.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "engine/input/I_TxtFrame.h"
#include "net/I_NetClient.h"
#include "ui/options/NameRules.h"
#include "ui/options/Options.h"
#include "ui/options/PlayerSex.h"
#include "widgets/LightButton.h"
#include "widgets/TrackBar.h"
#include "widgets/UIButton.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdlib>
#include <string>

using namespace irr;

namespace {

using drawtest::count;

// Each channel is compared separately and the bounds are inclusive: amber's red of 0xF2, 242, with
// tolerance 30 passes from 212 up to the channel limit of 255.
bool near(video::SColor c, int r, int g, int b, int tolerance = 24)
{
    // Irrlicht returns channels as unsigned numbers, so without the casts a channel below its
    // target would wrap to a huge difference instead of going negative.
    return std::abs(int(c.getRed()) - r) <= tolerance && std::abs(int(c.getGreen()) - g) <= tolerance &&
           std::abs(int(c.getBlue()) - b) <= tolerance;
}
bool parchment(video::SColor c) { return near(c, 0xE9, 0xDC, 0xC6, 10); }
bool amber(video::SColor c) { return near(c, 0xF2, 0xB2, 0x33, 30); }
// A dark, warm colour. Parchment's red never falls below 223, so bare panel can't count as label
// ink.
bool labelInk(video::SColor c) { return c.getRed() < 170 && c.getRed() > c.getBlue() + 20 && c.getGreen() < 140; }
// Blue must exceed 210 while parchment's blue ends at 208, so no pixel is both. The start screen
// test needs this to expect exactly zero name ink on the bare panel.
bool nameInk(video::SColor c) { return c.getRed() > 235 && c.getGreen() > 230 && c.getBlue() > 210; }
// The close button's red disc.
bool closeRed(video::SColor c) { return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90; }

// A name field that stays out of the picture.
class QuietField : public I_TxtFrame {
public:
    void init(RECT_IOS) override {}
    void creatTextFrame() override {}
    void setClearOnBeginEditing(bool) override {}
    void setClearOnEndEditing(bool) override {}
    void setFontSize(int) override {}
    void setFontName(const char*) override {}
    void setFontColor(float, float, float, float) override {}
    void setBackGroundColor(float, float, float, float) override {}
    void setVisible(bool) override {}
    // Whoever reads this field gets an empty string, so a name seen in a screenshot was not typed
    // here.
    std::wstring getText() override { return L""; }
    void setEditAble(bool) override {}
    void setPreText(const wchar_t*) override {}
    void setScrollEnable(bool) override {}
    void activeKeyboard() override {}
    void recycleKeyboard() override {}
};

// Sets up the services and the player that the forms read: stored options from the XML, a language
// table, a data centre holding one named player, and no network client. Every test builds its own
// form on top and judges it by counting pixels of a colour within a rectangle.
class SettingsDraw : public drawtest::PanelDraw {
protected:
    SettingsDraw()
        : PanelDraw(L"settings",
                    "<set><language>cn</language><背景声音>70</背景声音><游戏声音>30</游戏声音>"
                    "<visibility>7</visibility><视角速度>8</视角速度><operatorMethod>1</operatorMethod></set>")
    {}
    void SetUp() override
    {
        PanelDraw::SetUp();
        // A fatal assertion in the base's SetUp only leaves that function, so the failure has to
        // be asked for here before going on.
        if (HasFatalFailure())
            return;
        useroptions::open();
        publish(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&lang_));
        publish(svc::DataCenter, static_cast<I_DataCenter*>(&data_));
        // Published as null: the forms are drawn without a connection.
        publish(svc::NetClient, static_cast<I_NetClient*>(nullptr));
        LocPlayerInfo info{};
        info.playerId = 4242;
        // Three Chinese characters take two GBK bytes each, six in all; the size passed is that of
        // the whole field.
        namerules::fillGbkField(L"小红花", info.name, sizeof info.name);
        data_.setLocPlayerInfo(&info);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order. GoogleTest also runs this when SetUp returned early.
        unpublish();
        useroptions::close();
        PanelDraw::TearDown();
    }
    static Rect2D absRect(I_GUIImage* image) { return image->getAbsoluteRect(); }

    // The dialog in the window; its close button lies whole inside it and is drawn.
    void closeButtonIsWhole(const std::string& name)
    {
        Options options;
        // Set before open(), so the factory is in place while the dialog is being built.
        options.makeTextField = [] { return std::make_shared<QuietField>(); };
        options.open();
        ASSERT_TRUE(options.isOpen());
        ASSERT_TRUE(options.closeButton());
        video::IImage* shot = shoot(name);
        ASSERT_NE(nullptr, shot);
        const Rect2D bg = absRect(options.background());
        const Rect2D b = options.closeButton()->getImage()->getAbsoluteRect();
        // Shared edges still count as inside. This checks only the layout; the pixel count below
        // shows that the button was really painted.
        EXPECT_TRUE(b.x1 >= bg.x1 && b.y1 >= bg.y1 && b.x2 <= bg.x2 && b.y2 <= bg.y2)
            << "button (" << b.x1 << "," << b.y1 << ")-(" << b.x2 << "," << b.y2 << ") in dialog (" << bg.x1 << ","
            << bg.y1 << ")-(" << bg.x2 << "," << bg.y2 << ")";
        EXPECT_GT(count(shot, b, closeRed), drawtest::area(b) / 4) << "the red disc";
        shot->drop();
    }

    // Members of the fixture, so they are still alive when TearDown withdraws the published
    // pointers to them.
    MultiLanguage lang_;
    DataCenter data_;
};

class SettingsDrawSmall : public SettingsDraw {
protected:
    SettingsDrawSmall()
    {
        // GoogleTest constructs the fixture before calling SetUp, so the size is already set when
        // the base's SetUp runs.
        width_ = 1024;
        height_ = 768;
    }
};

TEST_F(SettingsDraw, TheGamesOptionsDialogShowsItsLabelsSlidersNameAndButtons)
{
    Options options;
    options.makeTextField = [] { return std::make_shared<QuietField>(); };
    options.open();
    ASSERT_TRUE(options.isOpen());
    video::IImage* shot = shoot("options_dialog.png");
    ASSERT_NE(nullptr, shot);
    const Rect2D bg = absRect(options.background());
    EXPECT_GT(count(shot, {bg.x1 + 40, bg.y1 + 540, bg.x1 + 200, bg.y1 + 600}, parchment), 0);
    // The labels in the left column and the name text on its box.
    const Rect2D labels{bg.x1 + 30, bg.y1 + 200, bg.x1 + 160, bg.y1 + 480};
    EXPECT_GT(count(shot, labels, labelInk), 200);
    const Rect2D name = options.nameText()->getRect();
    // The text's rectangle is relative to the dialog, so the dialog's corner is added to get
    // window pixels.
    EXPECT_GT(count(shot, {bg.x1 + name.x1, bg.y1 + name.y1, bg.x1 + name.x2, bg.y1 + name.y2}, nameInk), 30);
    // Four slider knobs, amber, along x 168 .. 488.
    for (int y : {195, 275, 355, 435})
        EXPECT_GT(count(shot, {bg.x1 + 168, bg.y1 + y, bg.x1 + 500, bg.y1 + y + 40}, amber), 100) << y;
    shot->drop();
}

TEST_F(SettingsDraw, TheOptionsDialogsCloseButtonIsDrawnWhole) { closeButtonIsWhole("options_close.png"); }
TEST_F(SettingsDrawSmall, TheOptionsDialogsCloseButtonIsDrawnWholeAt1024x768)
{
    closeButtonIsWhole("options_close_1024.png");
}

TEST_F(SettingsDraw, TheStartScreensFormHasNoNameOrMethodControls)
{
    Options options;
    options.makeTextField = [] { return std::make_shared<QuietField>(); };
    // Called in place of open(), this gives the form without the name and the control choice.
    options.createOptions();
    video::IImage* shot = shoot("options_start_screen.png");
    ASSERT_NE(nullptr, shot);
    const Rect2D bg = absRect(options.background());
    // The same area and limit as for the game's dialog: the left column's labels belong to both
    // forms.
    EXPECT_GT(count(shot, {bg.x1 + 30, bg.y1 + 200, bg.x1 + 160, bg.y1 + 480}, labelInk), 200);
    // Where the game shows the name box and the name: the bare panel.
    const Rect2D nameBox{bg.x1 + 170, bg.y1 + 101, bg.x1 + 414, bg.y1 + 153};
    EXPECT_EQ(0, count(shot, nameBox, nameInk));
    // The box is 244 by 52, 12688 pixels, so more than 6344 must be parchment. This rules out
    // passing merely because something else covers the area.
    EXPECT_GT(count(shot, nameBox, parchment), (nameBox.x2 - nameBox.x1) * (nameBox.y2 - nameBox.y1) / 2);
    // No control choice either: neither its boxes nor their labels.
    EXPECT_EQ(0, count(shot, {bg.x1 + 580, bg.y1 + 110, bg.x1 + 950, bg.y1 + 210}, labelInk));
    shot->drop();
}

TEST_F(SettingsDraw, TheRegistrationScreenLightsTheChosenSex)
{
    PlayerSex screen;
    screen.makeTextField = [] { return std::make_shared<QuietField>(); };
    screen.createSetRole();
    screen.setShown(true);
    video::IImage* shot = shoot("registration_male.png");
    ASSERT_NE(nullptr, shot);
    const auto& lights = screen.lightButtons();
    // Guards the fixed indexes below: 2 is the male light, 3 the female one.
    ASSERT_EQ(4u, lights.size());
    const Rect2D male = absRect(lights[2]->getImage()), female = absRect(lights[3]->getImage());
    // Nothing has been touched yet, so male is the choice the screen starts with.
    EXPECT_GT(count(shot, male, amber), 300);
    EXPECT_EQ(0, count(shot, female, amber));
    EXPECT_GT(count(shot, absRect(screen.background()), parchment), 100000);
    shot->drop();

    const float x = (female.x1 + female.x2) / 2.0f, y = (female.y1 + female.y2) / 2.0f;
    // A tap is a press and a release at the same point, here the centre of the female light.
    screen.eventTouch(true, x, y);
    screen.eventTouch(false, x, y);
    EXPECT_EQ(2, screen.sex());
    shot = shoot("registration_female.png");
    ASSERT_NE(nullptr, shot);
    // The old light must go out as the new one comes on. Both rectangles were taken before the
    // tap, so the check relies on the buttons staying in place.
    EXPECT_EQ(0, count(shot, male, amber));
    EXPECT_GT(count(shot, female, amber), 300);
    shot->drop();
}

} // namespace
