// Chinese reaches a text field by pasting: another X11 program owns the
// clipboard (xclip here), Ctrl+V in the focused field takes its UTF-8 text.
#include "base/Platform.h"
#include "engine/gui/IrrTextView.h"
#include "platform/text/TextFieldElement.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdlib>

using namespace irr;

TEST(ClipboardPaste, ChineseFromAnotherProgramIsPastedIntoAField)
{
    if (std::system("command -v xclip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
    platform::setResourceRoot(testsupport::resourceDir() + "/");
    SIrrlichtCreationParameters p;
    p.DriverType = video::EDT_OPENGL;
    p.WindowSize = core::dimension2d<u32>(320, 120);
    p.LoggingLevel = ELL_NONE;
    IrrlichtDevice* device = createDeviceEx(p);
    ASSERT_NE(device, nullptr);
    {
        IrrTextView view(device, platform::RectF{10, 10, 300, 40});
        view.setFont("", 18);
        view.becomeFirstResponder();
        ASSERT_EQ(std::system("printf '粘贴的中文 text' | xclip -selection clipboard -i"), 0);

        SEvent e{};
        e.EventType = EET_KEY_INPUT_EVENT;
        e.KeyInput.Key = KEY_KEY_V;
        e.KeyInput.Char = L'v';
        e.KeyInput.Control = true;
        e.KeyInput.PressedDown = true;
        device->postEventFromUser(e);

        // Frames pump the window's events, where the clipboard's answer arrives.
        const u32 start = device->getTimer()->getRealTime();
        while (view.element()->pastePending() && device->getTimer()->getRealTime() - start < 3000 &&
               device->run()) {
            device->getVideoDriver()->beginScene(true, true, video::SColor(255, 0, 0, 0));
            device->getGUIEnvironment()->drawAll();
            device->getVideoDriver()->endScene();
        }
        EXPECT_EQ(view.text(), "粘贴的中文 text");
    }
    device->drop();
}
