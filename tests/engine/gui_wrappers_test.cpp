// The 2-D GUI wrappers on the null driver: colours, fonts by size, rectangles,
// children and textures.
#include "core/text/TextConv.h"
#include "engine/font/GuiFreetypeFont.h"
#include "engine/gui/EditBox.h"
#include "engine/gui/GUIImage.h"
#include "engine/gui/Texture.h"
#include "engine/gui/xText.h"
#include "NullDevice.h"

using namespace irr;

namespace {

class GuiWrapperTest : public NullDeviceTest {
protected:
    // `engineSize` supplies the font size reported until the text gets its own; left empty, there
    // is no such fallback.
    xText* makeText(const wchar_t* text, Rect2D r, std::function<int()> engineSize = {})
    {
        gui::IGUIStaticText* el =
            env->addStaticText(L"", core::rect<s32>(r.x1, r.y1, r.x2, r.y2), false, true, nullptr, -1, false);
        // The tests end this wrapper with remove() and do not delete it as well.
        auto* t = new xText(el, device, std::move(engineSize));
        t->setText(text);
        return t;
    }
    GUIImage* makeImage(I_GUIBase* parent)
    {
        // A null parent puts the image directly under the GUI's root. The rectangle starts empty,
        // so a test that needs a position calls setRect() afterwards.
        gui::IGUIImage* el =
            env->addImage(core::rect<s32>(0, 0, 0, 0), parent ? parent->guiElement() : nullptr, -1, nullptr);
        el->setUseAlphaChannel(true);
        return new GUIImage(el, env);
    }
};

} // namespace

TEST_F(GuiWrapperTest, ColoursArePackedAlphaFirstModulo256)
{
    xText* t = makeText(L"x", {0, 0, 50, 20});
    struct Case {
        int a, r, g, b;
        u32 argb;
    } cases[] = {
        {255, 255, 0, 0, 0xFFFF0000u},
        {256, 1, 2, 3, 0x00010203u},
        {255, 300, 0, 0, 0xFF2C0000u},
        {-1, 0, 0, 0, 0xFF000000u},
    };
    // Only the low eight bits of each channel count: 256 becomes 0, 300 becomes 300 - 256 = 44 =
    // 0x2C, and -1 becomes 0xFF. No channel spills into its neighbour or is clamped.
    for (const Case& c : cases) {
        t->setOverrideColor(c.a, c.r, c.g, c.b);
        EXPECT_EQ(t->element()->getOverrideColor().color, c.argb);
    }

    t->setColorStyle(5);
    EXPECT_EQ(t->element()->getOverrideColor().color, 0xFF7B5F5Bu);
    // Neither 8 nor -1 is a known style, so the colour set by style 5 has to stay.
    t->setColorStyle(8);
    t->setColorStyle(-1);
    EXPECT_EQ(t->element()->getOverrideColor().color, 0xFF7B5F5Bu);

    // Setting the colour also switches the background on, which makeText() left off. 128, 10, 20
    // and 30 pack to 80, 0A, 14 and 1E.
    t->setBackgroundColor(128, 10, 20, 30);
    EXPECT_TRUE(t->element()->isDrawBackgroundEnabled());
    EXPECT_EQ(t->element()->getBackgroundColor().color, 0x800A141Eu);
    t->remove();
}

TEST_F(GuiWrapperTest, TextsOfOneSizeShareOneFont)
{
    xText* a = makeText(L"甲", {0, 0, 100, 30}, [] { return 14; });
    xText* b = makeText(L"乙", {0, 40, 100, 70}, [] { return 14; });
    xText* c = makeText(L"丙", {0, 80, 100, 110});
    EXPECT_EQ(a->getFontSize(), 14); // the engine's size until one is set
    EXPECT_EQ(c->getFontSize(), 0);  // no engine: the wrapper's own value

    a->setFontSize(20);
    b->setFontSize(20);
    EXPECT_EQ(a->getFontSize(), 20);
    EXPECT_EQ(b->getFontSize(), 20);
    ASSERT_NE(a->element()->getOverrideFont(), nullptr);
    // The same pointer, not merely an equal font: wrappers asking for one size are given one font
    // object.
    EXPECT_EQ(a->element()->getOverrideFont(), b->element()->getOverrideFont());
    // The cast is unchecked and relies on setFontSize() having installed a font of this class.
    auto* font = static_cast<CGUIFreetypeFont*>(a->element()->getOverrideFont());
    EXPECT_EQ(font->size(), 20);

    // Measured in that font.
    a->setText(L"中文");
    EXPECT_EQ(a->getTextWidth(), static_cast<s32>(font->getDimension(L"中文").Width));
    a->remove();
    b->remove();
    c->remove();
}

TEST_F(GuiWrapperTest, TextRectanglesMovesAndAlignments)
{
    xText* t = makeText(L"abc", {10, 20, 110, 50});
    // The arguments are offsets, not a position. Both corners shift by (5, -5), so the size stays
    // 100 x 30.
    t->move(5, -5);
    Rect2D r = t->getRect();
    EXPECT_EQ(r.x1, 15);
    EXPECT_EQ(r.y1, 15);
    EXPECT_EQ(r.x2, 115);
    EXPECT_EQ(r.y2, 45);
    t->setRect({1, 2, 3, 4});
    EXPECT_EQ(t->getRect().x2, 3);
    EXPECT_STREQ(t->getText(), L"abc");
    // Null text clears the element, and getText() then gives an empty string rather than null.
    t->setText(nullptr);
    EXPECT_STREQ(t->getText(), L"");

    t->setTextAlignment(2, 1);
    t->setTextAlignment(7, 0); // not an engine alignment: ignored
    t->setVisible(false);
    EXPECT_FALSE(t->element()->isVisible());
    t->remove();
    // remove() must also take the element out of the GUI tree, or the root would still list it.
    EXPECT_TRUE(env->getRootGUIElement()->getChildren().empty());
}

TEST_F(GuiWrapperTest, EditBoxKeepsTextRectangleAndColour)
{
    gui::IGUIEditBox* el = env->addEditBox(L"", core::rect<s32>(0, 0, 0, 0), true, nullptr, -1);
    // A local wrapper, so it ends with the test body, before the fixture is torn down.
    EditBox box(el);
    box.setText(L"名字 name");
    box.setRect({10, 10, 200, 40});
    box.setOverrideColor(255, 0, 0, 255);
    EXPECT_STREQ(box.getText(), L"名字 name");
    EXPECT_EQ(el->getRelativePosition(), core::rect<s32>(10, 10, 200, 40));
    EXPECT_EQ(el->getOverrideColor().color, 0xFF0000FFu);
}

TEST_F(GuiWrapperTest, ImagesNestMoveAndLoseTheirChildren)
{
    GUIImage* panel = makeImage(nullptr);
    panel->setRect({100, 100, 300, 200});
    GUIImage* icon = makeImage(panel);
    icon->setRect({10, 10, 42, 42});

    // A child's rectangle is relative to its parent: x1 is 100 + 10 = 110 and y2 is 100 + 42 =
    // 142.
    Rect2D abs = icon->getAbsoluteRect();
    EXPECT_EQ(abs.x1, 110);
    EXPECT_EQ(abs.y2, 142);
    Rect2D parent = icon->getParentRect();
    EXPECT_EQ(parent.x1, 100);
    EXPECT_EQ(parent.x2, 300);
    Rect2D none = panel->getParentRect(); // the root: its own full rectangle
    EXPECT_EQ(none.x1, 0);

    panel->move(-50, 0);
    // Moving the panel carries its child along: the panel now starts at 50, and 50 + 10 = 60.
    EXPECT_EQ(icon->getAbsoluteRect().x1, 60);
    icon->setVisible(false);
    EXPECT_FALSE(icon->isVisible());

    // Two more children, then all of them go; an empty element stays empty.
    GUIImage* more[] = {makeImage(panel), makeImage(panel)};
    EXPECT_EQ(panel->element()->getChildren().size(), 3u);
    panel->removeChildren(); // the wrappers of removed children are the callers' to forget
    EXPECT_TRUE(panel->element()->getChildren().empty());
    panel->removeChildren();
    EXPECT_TRUE(panel->element()->getChildren().empty());
    // These elements have already left the panel, so only the wrappers remain to be freed.
    delete icon;
    for (GUIImage* m : more)
        delete m;
    panel->remove();
}

// A parent's remove or removeChildren takes the children out of the GUI;
// their wrappers still answer, and end cleanly, afterwards.
TEST_F(GuiWrapperTest, ChildWrappersOutliveTheirParentsRemoval)
{
    // Runs once for each way of losing the parent; what the child wrappers must still do is the
    // same in both.
    for (bool wholeParent : {true, false}) {
        SCOPED_TRACE(wholeParent ? "remove" : "removeChildren");
        GUIImage* panel = makeImage(nullptr);
        panel->setRect({100, 100, 300, 200});
        const core::rect<s32> r(10, 10, 90, 40);
        auto* text = new xText(env->addStaticText(L"", r, false, true, panel->element(), -1, false), device);
        auto* edit = new EditBox(env->addEditBox(L"", r, true, panel->element(), -1));
        GUIImage* icon = makeImage(panel);
        GUIImage* grandchild = makeImage(icon);
        text->setText(L"标题");
        edit->setText(L"名字");

        if (wholeParent)
            panel->remove();
        else
            panel->removeChildren();

        // The parent has let go of its children by now, so each wrapper needs a reference of its
        // own to keep its element alive for the calls below.
        EXPECT_STREQ(text->getText(), L"标题");
        text->setRect({1, 2, 3, 4});
        EXPECT_EQ(text->getRect().x2, 3);
        text->setFontSize(20);
        text->bringToFront();
        EXPECT_STREQ(edit->getText(), L"名字");
        edit->setOverrideColor(255, 1, 2, 3);
        EXPECT_EQ(edit->element()->getOverrideColor().color, 0xFF010203u);
        EXPECT_EQ(icon->element()->getParent(), nullptr);
        EXPECT_EQ(icon->getParentRect().x2, 0) << "no parent any more";
        icon->setVisible(false);
        EXPECT_FALSE(icon->isVisible());
        icon->bringToFront();
        // Only the link to the removed parent is cut; links further down the tree stay as they
        // were.
        EXPECT_EQ(grandchild->element()->getParent(), icon->element()) << "the icon keeps its own child";

        text->remove();
        // Deleting through the interface depends on I_EditBox having a virtual destructor.
        delete static_cast<I_EditBox*>(edit); // its owner ends it through the interface
        grandchild->remove();
        icon->remove();
        // When the whole parent went, remove() has already ended the panel's wrapper, and it must
        // not be used again.
        if (!wholeParent)
            panel->remove();
        EXPECT_TRUE(env->getRootGUIElement()->getChildren().empty());
    }
}

TEST_F(GuiWrapperTest, TextureLoadsFromTheResourceTreeAndReleases)
{
    const std::wstring flame = utf8ToWide(testResources()) + L"/media/icon/particle/火苗.png";
    auto* tex = new Texture(driver);
    EXPECT_FALSE(tex->load(L"/no/such/picture.png"));
    EXPECT_EQ(tex->engineTexture(), nullptr);
    // Starting at -1 shows that getSize() really writes zeros when no texture is loaded.
    int w = -1, h = -1;
    tex->getSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // Either output may be null when the caller does not want it.
    tex->getSize(nullptr, nullptr);
    // A path longer than the engine's 250 bytes is not opened at all.
    const std::wstring longPath = L"/tmp/" + std::wstring(200, L'长') + L".png";
    // The limit is in bytes, not characters: 200 characters of three UTF-8 bytes each make 600,
    // although the wide string is only 209 long.
    EXPECT_FALSE(tex->load(longPath.c_str()));

    ASSERT_TRUE(tex->load(flame.c_str()));
    // Counted after the first load. The second load adds no entry, so the release below must leave
    // exactly one fewer.
    const s32 before = static_cast<s32>(driver->getTextureCount());
    // A second wrapper of the same picture shares the driver's texture and
    // survives the first one's release.
    auto* other = new Texture(driver);
    ASSERT_TRUE(other->load(flame.c_str()));
    EXPECT_EQ(other->engineTexture(), tex->engineTexture());
    // release() takes the texture off the driver's list even though `other` still uses it.
    tex->release();
    EXPECT_EQ(static_cast<s32>(driver->getTextureCount()), before - 1);
    // Reading the name needs a live texture, which now rests on the reference `other` holds.
    EXPECT_NE(other->engineTexture()->getName().getPath().size(), 0u);
    delete other;
}
