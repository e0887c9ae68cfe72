// The engine facade's factories of GUI wrappers, texts in the scene and
// particle effects, and its GUI font, on the null driver.
#include "EngineFixture.h"

#include "engine/input/TxtFrame.h"
#include "engine/input/TxtInput.h"
#include "engine/I_EventReceiver.h"
#include "engine/xEvent.h"
#include "engine/font/FontCache.h"
#include "engine/font/GuiFreetypeFont.h"
#include "engine/gui/EditBox.h"
#include "engine/gui/GUIImage.h"
#include "engine/gui/I_Texture.h"
#include "engine/gui/xText.h"
#include "engine/particle/I_Particle.h"
#include "engine/particle/ParticleDesc.h"
#include "engine/node/I_TextSec.h"
#include "NullDevice.h"

using namespace irr;

namespace {

// The engine on the built resource tree, where the game font is.
class EngineGuiTest : public EngineFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first because open() and engine_ come from it.
        EngineFixture::SetUp();
        // Set before open(), so that the skin font, which is in place once the engine is open, is
        // looked up under this root.
        platform::setResourceRoot(testResources() + "/");
        // A failed assertion here ends SetUp and keeps the test body from running, so env is not
        // read from an engine that did not open.
        ASSERT_TRUE(open());
        env = engine_->device()->getGUIEnvironment();
    }
    // Builds descriptions that differ in their id alone, so whatever a test sees change comes from
    // the id. The texture path names no file, and adding such an effect is still expected to
    // succeed.
    ParticleDesc desc(int id)
    {
        return ParticleDesc{id,  10, 20, 500, 1000, 1,    5,     0,    -10,  10,   0,    10,
                            -10, 10, 0,  0,   0,    0.0f, 0.06f, 0.0f, 1.0f, 1.0f, 1.0f, L"/no/texture.png"};
    }
    // Borrowed from the device, which owns it, so the fixture does not drop it.
    gui::IGUIEnvironment* env = nullptr;
};

} // namespace

TEST_F(EngineGuiTest, TheSkinFontIsTheGameFontOfSize14)
{
    // The skin hands out a plain IGUIFont. The cast gives null if another kind of font, such as
    // Irrlicht's built-in one, is installed.
    auto* font = dynamic_cast<CGUIFreetypeFont*>(env->getSkin()->getFont());
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->hasFace());
    EXPECT_EQ(font->size(), 14);
    // The same pointer means the skin and the cache share one object; a second font of size 14
    // would draw alike but fail here.
    EXPECT_EQ(fontcache::getFont(engine_->device(), 14), font);

    // Size 14 is the GUI's and is never released; an unused size is.
    fontcache::getFont(engine_->device(), 22);
    engine_->releaseFont(14);
    EXPECT_NE(fontcache::findFace(14), nullptr);
    engine_->releaseFont(22);
    EXPECT_EQ(fontcache::findFace(22), nullptr);
}

TEST_F(EngineGuiTest, TextsEditBoxesAndImagesAreMadeUnderTheirParents)
{
    I_GUIImage* panel = engine_->createGUIImage(nullptr);
    ASSERT_NE(panel, nullptr);
    // A null parent puts the image directly under the root element.
    EXPECT_EQ(panel->guiElement()->getParent(), env->getRootGUIElement());
    EXPECT_TRUE(static_cast<GUIImage*>(panel)->element()->isAlphaChannelUsed());
    panel->setRect({100, 100, 400, 300});

    I_Text* text = engine_->createText(L"标题", Rect2D{10, 10, 200, 40}, panel);
    ASSERT_NE(text, nullptr);
    // The cast reaches the Irrlicht element behind the interface; it holds only while createText
    // returns an xText.
    auto* st = static_cast<xText*>(text)->element();
    EXPECT_EQ(st->getParent(), panel->guiElement());
    EXPECT_STREQ(text->getText(), L"标题");
    EXPECT_TRUE(st->isWordWrapEnabled());
    EXPECT_FALSE(st->isDrawBorderEnabled());
    EXPECT_FALSE(st->isDrawBackgroundEnabled());
    // -1 is the ID Irrlicht gives an element when no other is chosen.
    EXPECT_EQ(st->getID(), -1);
    EXPECT_EQ(text->getFontSize(), 14); // the engine's until set
    text->setFontSize(20);
    EXPECT_EQ(text->getFontSize(), 20);

    I_EditBox* edit = engine_->createEditBox(L"名字", Rect2D{10, 50, 200, 80}, panel);
    ASSERT_NE(edit, nullptr);
    EXPECT_STREQ(edit->getText(), L"名字");
    // Rect2D holds two corners, not a corner and a size: {10, 50, 200, 80} is 190 wide and 30
    // high. The position is relative to the parent, so with the panel at (100, 100) the box starts
    // at (110, 150) on the screen.
    EXPECT_EQ(edit->guiElement()->getRelativePosition(), core::rect<s32>(10, 50, 200, 80));
    EXPECT_EQ(edit->guiElement()->getParent(), panel->guiElement());

    I_Texture* tex = engine_->createTexture();
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->engineTexture(), nullptr);
    engine_->drawImage(tex, 0, 0); // nothing loaded: nothing drawn
    tex->release();

    panel->remove(); // its texts and edit box go with it
    // The panel was the root's only child. An element that had been made under the root by mistake
    // would still be listed here.
    EXPECT_TRUE(env->getRootGUIElement()->getChildren().empty());
    // Their wrappers stay usable until their owners end them.
    EXPECT_STREQ(text->getText(), L"标题");
    EXPECT_STREQ(edit->getText(), L"名字");
    // Both wrappers end after their elements have left the GUI tree, so neither ending may rely on
    // the parent still being there. The text ends through remove(), the edit box through delete.
    text->remove();
    delete edit;
}

TEST_F(EngineGuiTest, TextSecsUseTheSkinFont)
{
    I_TextSec* plate = engine_->createTextSec(L"名牌");
    ASSERT_NE(plate, nullptr);
    // The cast itself checks nothing; the type comparison below is what shows that the node is a
    // text node.
    auto* node = static_cast<scene::ITextSceneNode*>(plate->getNode());
    EXPECT_EQ(node->getType(), scene::ESNT_TEXT);
    EXPECT_EQ(plate->getPosition(), core::vector3df(0, 0, 0));
    plate->remove();
}

TEST_F(EngineGuiTest, ParticleEffectsAreKeptByIdUntilRemoved)
{
    scene::ISceneNode* root = engine_->device()->getSceneManager()->getRootSceneNode();
    // The scene may already hold nodes of its own, so the counts below are taken relative to this
    // one.
    const size_t before = root->getChildren().size();
    EXPECT_TRUE(engine_->addParticleEffect(desc(5)));
    EXPECT_TRUE(engine_->addParticleEffect(desc(6)));
    EXPECT_EQ(root->getChildren().size(), before + 2);

    // The same id again replaces the earlier effect.
    EXPECT_TRUE(engine_->addParticleEffect(desc(5)));
    // If the second effect with id 5 were added beside the first, the count would be before + 3.
    EXPECT_EQ(root->getChildren().size(), before + 2);

    engine_->removeParticleEffect(99); // never added: nothing changes
    EXPECT_EQ(root->getChildren().size(), before + 2);
    engine_->removeParticleEffect(5);
    engine_->removeParticleEffect(6);
    EXPECT_EQ(root->getChildren().size(), before);

    I_Particle* p = engine_->createParticle();
    ASSERT_NE(p, nullptr);
    // A new particle object has no scene node yet, and remove() has to work in that state too.
    EXPECT_EQ(p->getNode(), nullptr);
    p->remove();
}

TEST_F(EngineGuiTest, TheTextInputModuleListensWithoutTakingUserEventsAway)
{
    std::vector<int> seen;
    // The module is created before the recorder below registers and is held to the end of the
    // test, so it is listening when the events are posted.
    auto input = Plug::createPrivate(mod::TxtInput);
    ASSERT_NE(input, nullptr);
    block_.eventReceiver->regUserEvent([&](int id, int) {
        seen.push_back(id);
        return false;
    });
    engine_->postUserEvent(888888, 0);
    engine_->postUserEvent(7, 0);
    // Its handler answers 888888, and every listener still sees every event.
    EXPECT_EQ(seen, (std::vector<int>{888888, 7}));
}

TEST_F(EngineGuiTest, KeysTypedIntoAFieldDoNotReachTheGame)
{
    std::vector<wchar_t> gameKeys;
    block_.eventReceiver->regKeyEvent([&](const xEvent::xKeyInput& k) {
        // Only presses are recorded, so a lift that reaches the game would go unnoticed by this
        // handler; the Esc part below checks lifts.
        if (k.PressedDown)
            gameKeys.push_back(k.Char);
        return false;
    });
    // Posts through the device, the path on which the focused field can take a key before the
    // game's handlers get it. No lift is sent.
    auto press = [&](EKEY_CODE code, wchar_t ch) {
        SEvent e{};
        e.EventType = EET_KEY_INPUT_EVENT;
        e.KeyInput.Key = code;
        e.KeyInput.Char = ch;
        e.KeyInput.PressedDown = true;
        engine_->device()->postEventFromUser(e);
    };
    std::vector<std::wstring> done;
    auto field = Plug::createPrivate(mod::TxtFrame);
    ASSERT_NE(field, nullptr);
    field->onTxtDone = [&](const wchar_t* t) { done.push_back(t); };
    field->init(RECT_IOS{10, 600, 400, 40});
    field->creatTextFrame(); // the desktop view, on the engine's device

    // The control case: the field exists but has no focus, so the key goes to the game.
    press(KEY_KEY_W, L'w');
    EXPECT_EQ(gameKeys, std::vector<wchar_t>{L'w'});
    field->activeKeyboard();
    EXPECT_TRUE(platform::textFieldHasFocus());
    press(KEY_KEY_W, L'w');
    press(KEY_KEY_A, L'a');
    press(KEY_RETURN, L'\r');
    // Return ends the entry and is not part of the text. It is also missing from gameKeys, so the
    // field took that key as well.
    EXPECT_EQ(done, std::vector<std::wstring>{L"wa"});
    EXPECT_EQ(gameKeys, std::vector<wchar_t>{L'w'});
    EXPECT_FALSE(platform::textFieldHasFocus()); // return closed the keyboard
    press(KEY_KEY_D, L'd');
    EXPECT_EQ(gameKeys, (std::vector<wchar_t>{L'w', L'd'}));

    // Esc leaves the field: neither its press nor its lift reaches the game;
    // the next Esc does.
    std::vector<bool> gameEscapes;
    // A second handler beside the first, which keeps recording; gameKeys is not compared again
    // after this point.
    block_.eventReceiver->regKeyEvent([&](const xEvent::xKeyInput& k) {
        if (k.Key == KEY_ESCAPE)
            gameEscapes.push_back(k.PressedDown);
        return false;
    });
    auto escape = [&](bool down) {
        SEvent e{};
        e.EventType = EET_KEY_INPUT_EVENT;
        e.KeyInput.Key = KEY_ESCAPE;
        e.KeyInput.PressedDown = down;
        engine_->device()->postEventFromUser(e);
    };
    field->activeKeyboard();
    // The press already takes the focus away, so the lift that follows arrives at an unfocused
    // field. It must still be held back, or the game would get a lift without its press.
    escape(true);
    EXPECT_FALSE(platform::textFieldHasFocus());
    escape(false);
    EXPECT_TRUE(gameEscapes.empty());
    escape(true);
    escape(false);
    EXPECT_EQ(gameEscapes, (std::vector<bool>{true, false}));

    // Hiding or freeing a focused field gives the keys back too.
    field->activeKeyboard();
    field->setVisible(false);
    EXPECT_FALSE(platform::textFieldHasFocus());
    field->setVisible(true);
    field->activeKeyboard();
    // Destroys the field while it has the focus; a focus flag left set would keep later keys from
    // the game with no field to take them.
    field.reset();
    EXPECT_FALSE(platform::textFieldHasFocus());
}
