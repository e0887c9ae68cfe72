// Draws the GUI in a real OpenGL window (under Xvfb): Chinese and English text
// in three sizes, a centred text, an image, a stretched odd-sized texture, an
// edit box and a 3-D name plate; then checks where the ink landed.
#include "core/EngineBlock.h"
#include "core/text/TextConv.h"
#include "engine/font/FontCache.h"
#include "engine/font/GuiFreetypeFont.h"
#include "engine/gui/EditBox.h"
#include "engine/gui/GUIImage.h"
#include "engine/gui/Texture.h"
#include "engine/gui/xText.h"
#include "engine/node/TextSec.h"
#include "base/Platform.h"
#include "platform/text/CGUIText.h"
#include "engine/gui/IrrTextView.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <string>

using namespace irr;

namespace {

const wchar_t* const kLine = L"中文汉字 English 123";

struct Box {
    s32 x1, y1, x2, y2;
};

class GuiDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setResourceRoot(testsupport::resourceDir() + "/");
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = core::dimension2d<u32>(800, 600);
        p.Doublebuffer = false; // Mesa's software GLX keeps no front buffer to read after a swap
        p.LoggingLevel = ELL_NONE;
        device = createDeviceEx(p);
        ASSERT_NE(device, nullptr) << "no OpenGL window (is DISPLAY set?)";
        driver = device->getVideoDriver();
        env = device->getGUIEnvironment();
        smgr = device->getSceneManager();
        fontcache::installSkinFont(device, 14);
    }
    void TearDown() override
    {
        if (shot)
            shot->drop();
        fontcache::clear();
        if (device)
            device->drop();
    }

    bool ink(s32 x, s32 y) const
    {
        video::SColor c = shot->getPixel(static_cast<u32>(x), static_cast<u32>(y));
        return c.getRed() + c.getGreen() + c.getBlue() > 40;
    }
    int inkIn(const Box& b) const
    {
        int n = 0;
        for (s32 y = b.y1; y < b.y2; ++y)
            for (s32 x = b.x1; x < b.x2; ++x)
                n += ink(x, y) ? 1 : 0;
        return n;
    }
    // Ink in the band between the box grown by `near` and by `far` pixels.
    int inkAround(const Box& b, s32 nearPx, s32 farPx) const
    {
        Box outer{b.x1 - farPx, b.y1 - farPx, b.x2 + farPx, b.y2 + farPx};
        Box inner{b.x1 - nearPx, b.y1 - nearPx, b.x2 + nearPx, b.y2 + nearPx};
        int n = 0;
        for (s32 y = outer.y1; y < outer.y2; ++y)
            for (s32 x = outer.x1; x < outer.x2; ++x) {
                bool inside = x >= inner.x1 && x < inner.x2 && y >= inner.y1 && y < inner.y2;
                if (!inside && x >= 0 && y >= 0 && x < 800 && y < 600)
                    n += ink(x, y) ? 1 : 0;
            }
        return n;
    }
    s32 firstInkColumn(const Box& b) const
    {
        for (s32 x = b.x1; x < b.x2; ++x)
            for (s32 y = b.y1; y < b.y2; ++y)
                if (ink(x, y))
                    return x;
        return -1;
    }

    IrrlichtDevice* device = nullptr;
    video::IVideoDriver* driver = nullptr;
    gui::IGUIEnvironment* env = nullptr;
    scene::ISceneManager* smgr = nullptr;
    video::IImage* shot = nullptr;
};

// A 48 x 20 picture (not a power of two): blue inside a one-pixel red frame.
std::string writeOddPicture(video::IVideoDriver* driver)
{
    video::IImage* img = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>(48, 20));
    for (u32 y = 0; y < 20; ++y)
        for (u32 x = 0; x < 48; ++x) {
            bool frame = x == 0 || y == 0 || x == 47 || y == 19;
            img->setPixel(x, y, frame ? video::SColor(255, 255, 0, 0) : video::SColor(255, 0, 0, 255));
        }
    std::string path = testsupport::makeTempDir() + "/odd.png";
    driver->writeImageToFile(img, path.c_str());
    img->drop();
    return path;
}

} // namespace

TEST_F(GuiDrawTest, TextImagesEditBoxAndNamePlateLandWhereTheLayoutSays)
{
    // Three sizes of mixed Chinese and English text, one per row.
    const int sizes[] = {14, 20, 32};
    const s32 rows[] = {20, 80, 150};
    std::vector<Box> textBoxes;
    std::vector<xText*> texts;
    for (int i = 0; i < 3; ++i) {
        gui::IGUIStaticText* el = env->addStaticText(L"", core::rect<s32>(20, rows[i], 760, rows[i] + 60), false,
                                                     true, nullptr, -1, false);
        auto* t = new xText(el, device);
        t->setText(kLine);
        t->setFontSize(sizes[i]);
        t->setOverrideColor(255, 255, 255, 255);
        t->setWordWrap(false);
        CGUIFreetypeFont* f = fontcache::getFont(device, sizes[i]);
        core::dimension2d<u32> d = f->getDimension(kLine);
        textBoxes.push_back(
            Box{20, rows[i], 20 + static_cast<s32>(d.Width), rows[i] + static_cast<s32>(d.Height)});
        texts.push_back(t);
    }

    // An image element with the flame picture, scaled into its rectangle.
    auto* flame = new Texture(driver);
    ASSERT_TRUE(flame->load((utf8ToWide(testsupport::resourceDir()) + L"/media/icon/particle/火苗.png").c_str()));
    gui::IGUIImage* imgEl = env->addImage(core::rect<s32>(0, 0, 0, 0), nullptr, -1, nullptr);
    imgEl->setUseAlphaChannel(true);
    auto* image = new GUIImage(imgEl, env);
    image->setImage(flame);
    image->setScaleImage(true);
    image->setRect({600, 300, 664, 364});
    const Box imageBox{600, 300, 664, 364};

    // An odd-sized texture drawn doubled.
    auto* odd = new Texture(driver);
    ASSERT_TRUE(odd->load(utf8ToWide(writeOddPicture(driver)).c_str()));
    int ow = 0, oh = 0;
    odd->getSize(&ow, &oh);
    EXPECT_EQ(ow, 48);
    EXPECT_EQ(oh, 20);

    // An edit box in the skin's font.
    gui::IGUIEditBox* editEl = env->addEditBox(L"", core::rect<s32>(0, 0, 0, 0), true, nullptr, -1);
    EditBox edit(editEl);
    edit.setText(L"编辑 edit");
    edit.setRect({20, 300, 320, 340});

    // A text field as the chat window makes one, focused, with typed text.
    platform::setTextViewFactory(
        [this](const platform::RectF& f) { return std::make_unique<IrrTextView>(device, f); });
    CGUIText field(RECT_IOS{20, 380, 300, 32}, 1.0);
    field.creatTextFrame();
    platform::setTextViewFactory({});
    field.setFontSize(16);
    field.becomeFirstResponder();
    field.setText("输入 input");

    // A name plate in the 3-D scene, in front of the camera.
    smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, -100), core::vector3df(0, 0, 0));
    EngineBlock block;
    block.device = device;
    auto* plate = new TextSec(block, env->getSkin()->getFont(), L"名牌 Name");
    ASSERT_TRUE(plate->hasNode());
    plate->setPosition(0, -60, 0);
    plate->setTextColor(255, 255, 255, 0);

    // A text centred in a rectangle 101 pixels wide.
    CGUIFreetypeFont* f20 = fontcache::getFont(device, 20);
    const core::rect<s32> centreRect(20, 230, 121, 270);
    const s32 centreWidth = static_cast<s32>(f20->getDimension(L"中文").Width);

    for (int frame = 0; frame < 2; ++frame) {
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        smgr->drawAll();
        env->drawAll();
        f20->draw(L"中文", centreRect, video::SColor(255, 0, 255, 0), true, false);
        odd->draw(600, 420, 96, 40);
        driver->endScene();
    }
    shot = driver->createScreenShot();
    ASSERT_NE(shot, nullptr);
    const std::string out = testsupport::outputDir() + "/gui_draw.png";
    driver->writeImageToFile(shot, out.c_str());

    // Every text has ink inside its measured box, in both its Chinese and its
    // English part, and none just outside it.
    for (int i = 0; i < 3; ++i) {
        const Box& b = textBoxes[i];
        CGUIFreetypeFont* f = fontcache::getFont(device, sizes[i]);
        const s32 chineseEnd = b.x1 + static_cast<s32>(f->getDimension(L"中文汉字").Width);
        const s32 englishStart = b.x1 + static_cast<s32>(f->getDimension(L"中文汉字 ").Width);
        const s32 englishEnd = b.x1 + static_cast<s32>(f->getDimension(L"中文汉字 English").Width);
        EXPECT_GT(inkIn(Box{b.x1, b.y1, chineseEnd, b.y2}), sizes[i] * 4) << "Chinese, size " << sizes[i];
        EXPECT_GT(inkIn(Box{englishStart, b.y1, englishEnd, b.y2}), sizes[i] * 3) << "English, size " << sizes[i];
        EXPECT_EQ(inkAround(b, 2, 10), 0) << "size " << sizes[i];
    }

    // The centred text starts (101 - width) / 2 pixels in, plus its bearing.
    const CGUITTGlyph* first = f20->glyphOf(L'中');
    const s32 expectedX = 20 + ((101 - centreWidth) >> 1) + first->left;
    EXPECT_NEAR(firstInkColumn(Box{20, 230, 121, 270}), expectedX, 1);

    // The image fills its rectangle around its middle, nothing spills over.
    EXPECT_TRUE(ink(632, 340));
    EXPECT_EQ(inkAround(imageBox, 1, 12), 0);

    // The whole odd texture, doubled: frame corners at both ends.
    const video::SColor red(255, 255, 0, 0);
    for (auto [x, y] : {std::pair<s32, s32>{600, 420}, {695, 420}, {600, 459}, {695, 459}})
        EXPECT_EQ(shot->getPixel(x, y).color, red.color) << x << "," << y;
    EXPECT_EQ(shot->getPixel(640, 440).color, video::SColor(255, 0, 0, 255).color);
    EXPECT_EQ(inkAround(Box{600, 420, 696, 460}, 1, 10), 0);

    // The edit box: its dark text sits at the left of the white field.
    auto dark = [&](s32 x, s32 y) {
        video::SColor c = shot->getPixel(x, y);
        return c.getRed() + c.getGreen() + c.getBlue() < 200;
    };
    int darkLeft = 0, darkRight = 0;
    for (s32 y = 306; y < 334; ++y) {
        for (s32 x = 26; x < 120; ++x)
            darkLeft += dark(x, y) ? 1 : 0;
        for (s32 x = 200; x < 310; ++x)
            darkRight += dark(x, y) ? 1 : 0;
    }
    EXPECT_GT(darkLeft, 40);
    EXPECT_EQ(darkRight, 0);

    // The text field likewise, with its caret after the text.
    darkLeft = darkRight = 0;
    for (s32 y = 382; y < 410; ++y) {
        for (s32 x = 22; x < 110; ++x)
            darkLeft += dark(x, y) ? 1 : 0;
        for (s32 x = 160; x < 318; ++x)
            darkRight += dark(x, y) ? 1 : 0;
    }
    EXPECT_GT(darkLeft, 40);
    EXPECT_EQ(darkRight, 0);

    // The name plate is centred on its projected point.
    core::position2d<s32> at =
        smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(core::vector3df(0, -60, 0));
    gui::IGUIFont* skinFont = env->getSkin()->getFont();
    core::dimension2d<u32> pd = skinFont->getDimension(L"名牌 Name");
    const Box plateBox{at.X - static_cast<s32>(pd.Width) / 2, at.Y - static_cast<s32>(pd.Height) / 2,
                       at.X + static_cast<s32>(pd.Width) / 2 + 1, at.Y + static_cast<s32>(pd.Height) / 2 + 1};
    EXPECT_GT(inkIn(plateBox), 40);
    EXPECT_EQ(inkAround(plateBox, 3, 30), 0);

    plate->remove();
    image->remove();
    flame->release();
    odd->release();
    for (xText* t : texts)
        t->remove();
}
