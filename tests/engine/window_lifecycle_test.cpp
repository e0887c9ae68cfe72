#include "engine/WindowLifecycle.h"
#include "platform/App.h"

#include <gtest/gtest.h>

// Window focus and iconify drive the game's active flag as the phone's
// lifecycle does: focus loss pauses, iconify goes to the background.
TEST(WindowLifecycle, FocusAndIconifyDriveTheActiveFlag)
{
    platform::setActive(true);
    WindowLifecycle w;
    struct Step {
        bool focused, minimized, active;
    };
    const Step steps[] = {
        {false, false, true},                        // a new window without focus yet is no loss
        {true, false, true},  {false, false, false}, // focus lost
        {true, false, true},                         // and back
        {true, true, false},                         // iconified
        {false, true, false}, {false, false, true},  // de-iconified: foreground
        {false, false, true},                        // no change, no report
        {true, false, true},
    };
    int i = 0;
    for (const auto& s : steps) {
        w.update(s.focused, s.minimized);
        EXPECT_EQ(s.active, platform::isActive()) << "step " << i;
        ++i;
    }
    platform::setActive(true);
}
