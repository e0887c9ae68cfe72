// The chest drawn in a real OpenGL window with the shipped tables and our
// generated pictures: the safe with its keypad, the typed digits shown as
// marks and the padlock, then unlocked, and a chest without lock. Kept as
// screenshots in test-output/ and checked for the colours where the layout
// puts them.
#include "PanelDraw.h"

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "engine/gEngine.h"
#include "inventory/PhoneKnapsack.h"
#include "net/NetClient.h"
#include "support/ScopedPublish.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

using namespace irr;

namespace {

using drawtest::count;

// A pixel can't count as both red and green: lockRed needs its green part below 90 and unlockGreen
// needs it above 150. The close switch is tested with lockRed as well.
bool lockRed(video::SColor c) { return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 80; }
bool unlockGreen(video::SColor c) { return c.getGreen() > 150 && c.getRed() < 130 && c.getBlue() < 110; }
bool labelWhite(video::SColor c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; }
// The safe's steel is bluish grey; the wooden chest is brown.
bool steel(video::SColor c) { return c.getBlue() > c.getRed() && c.getRed() > 40 && c.getRed() < 90; }
// Wood needs red above blue by more than 25 and steel needs blue above red, so no pixel passes
// both tests.
bool wood(video::SColor c) { return c.getRed() > c.getGreen() + 15 && c.getGreen() > c.getBlue() + 10; }

class ChestDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty resourceDir() selects the default resources, so the root is not left at a bare
        // slash.
        std::string built = testsupport::resourceDir();
        if (built.empty())
            built = testsupport::defaultResources();
        platform::setResourceRoot(built + "/");
        std::wcsncpy(block.uiMediaPath, utf8ToWide(built + "/media/ui/chinese/").c_str(), 511);
        block.threadedRender = false;
        // The earlier pointer is saved before engine.init can fail. TearDown runs even after a
        // failed SetUp and puts it back, since this block dies with the fixture.
        oldBlock = Plug::context()->engineBlock;
        Plug::context()->engineBlock = &block;
        engine.setRunLoopPump([] {});
        ASSERT_TRUE(engine.init(1280, 720, L"chest", false)) << "no OpenGL window (is DISPLAY set?)";
        block.engine = &engine;
        // Id 4 is the item put into the chest below, and id 3 is the definition handed out for ids
        // not in the map.
        for (int id : {3, 4, 6101}) {
            SItem s;
            s.id = id;
            s.type = 1;
            std::wcsncpy(s.name, L"物品", SItem::NameChars - 1);
            defs[id] = s;
        }
    }
    void TearDown() override
    {
        // The bag goes first, while the engine, the definitions and the block it was used with
        // still exist.
        bag.reset();
        PhoneKnapsack::resetShared();
        Plug::context()->engineBlock = oldBlock;
    }
    // The inventory with the chest open, bound to container 90 of owner 1.
    crossBox& open(bool lockOn)
    {
        PhoneKnapsack::resetShared();
        bag = std::make_unique<PhoneKnapsack>();
        // The answer is never null: an unknown id gets definition 3. The pointers stay valid
        // because a map does not move its elements when others are inserted.
        bag->getItemDef = [this](int id) -> SItem* { return defs.count(id) ? &defs[id] : &defs[3]; };
        bag->start();
        BoxType t;
        t.id = 4003;
        t.capacity = 27;
        t.lockOn = lockOn;
        crossBox& c = *bag->chestPanel();
        // The same number 4003 has to be the table key, the type's id, the kind given to
        // openContainer and the kind in the BoxInfo.
        c.setBoxTypes({{4003, t}});
        // Nothing is sent. The stub only reports success, so a test that confirms a code must
        // supply the answer itself through onCheckReply.
        c.sendCheck = [](int, const std::int32_t*) { return true; };
        // This is EXPECT and not ASSERT because a fatal assertion returns without a value, which a
        // function returning a reference does not allow.
        EXPECT_TRUE(bag->openContainer({1, 2, 3}, 4003));
        BoxInfo info;
        info.containerId = 90;
        info.kind = 4003;
        info.chestState = 1;
        bag->onBoxInit(&info);
        // Twelve of item 4 for container 90, the id that onBoxInit has just given to the open
        // chest.
        Prop p;
        p.kind = 5;
        p.containerId = 90;
        p.itemId = 4;
        p.count = 12;
        bag->onKnapsackProp(&p);
        // The panel belongs to the bag, so the reference ends with TearDown or with another call
        // of open().
        return c;
    }
    video::IImage* shoot(const std::string& name)
    {
        for (int i = 0; i < 3; ++i)
            engine.drawFrame();
        // The caller owns the image and must drop it. If there is none, no file is written and
        // null is passed on for the test to assert on.
        video::IImage* shot = engine.createScreenShot();
        if (shot)
            engine.device()->getVideoDriver()->writeImageToFile(shot,
                                                                (testsupport::outputDir() + "/" + name).c_str());
        return shot;
    }

    EngineBlock block;
    EngineBlock* oldBlock = nullptr;
    gEngine engine;
    TimerFactory timers;
    // Members are destroyed in reverse order, so each publisher must stand below the object it
    // publishes to be gone before it.
    testsupport::ScopedPublish publishTimers{svc::TimerFactory, static_cast<I_TimerFactory*>(&timers)};
    testsupport::ScopedPublish publishEngine{svc::gEngine, static_cast<I_gEngine*>(&engine)};
    NetClient net;
    testsupport::ScopedPublish publishNet{svc::NetClient, static_cast<I_NetClient*>(&net)};
    testsupport::ScopedPublish noUI{svc::UI, nullptr};
    std::map<int, SItem> defs;
    std::unique_ptr<PhoneKnapsack> bag;
};

// These are screen coordinates for the 1280 x 720 window made in SetUp; a change of layout or
// window size means measuring them again.
const Rect2D kLockIcon{860, 376, 910, 400}; // the padlock's body
const Rect2D kPlainFrame{60, 100, 560, 600}; // frame with nothing on it
const Rect2D kKeypad{639, 480, 1139, 668};
// The wells of the four typed digits' marks.
Rect2D digitWell(int n) { return {639 + 187 + 65 * n, 408 + 20, 639 + 207 + 65 * n, 408 + 50}; }

} // namespace

TEST_F(ChestDraw, TheSafeShowsItsKeypadMarksForTypedDigitsAndThePadlock)
{
    crossBox& c = open(true);
    // Three digits of four, so one picture shows both filled wells and an empty one.
    for (int k : {3, 5, 8})
        c.onKey(k);
    ASSERT_TRUE(c.lockShown());

    video::IImage* shot = shoot("chest_locked.png");
    ASSERT_NE(nullptr, shot);
    // The area is 500 x 500, about 250,000 pixels, so 100,000 asks for 40 percent of it in the
    // steel colour.
    EXPECT_GT(count(shot, kPlainFrame, steel), 100000) << "the safe's frame";
    EXPECT_GT(count(shot, kLockIcon, lockRed), 400) << "the closed padlock";
    // For n = 1 the well spans x 891 to 911 and y 428 to 458; each further digit lies 65 pixels to
    // the right.
    for (int n = 1; n <= 3; ++n)
        EXPECT_GT(count(shot, digitWell(n), labelWhite), 8) << "a mark for typed digit " << n;
    EXPECT_EQ(0, count(shot, digitWell(4), labelWhite)) << "nothing for the fourth place yet";
    EXPECT_GT(count(shot, kKeypad, labelWhite), 300) << "the keys' labels";
    shot->drop();

    // The fourth digit completes the code before it is confirmed. The reply then plays the server:
    // a four-byte integer 1, passed with its length, which must unlock the chest.
    c.onKey(1);
    c.onConfirm();
    const std::int32_t yes = 1;
    c.onCheckReply(&yes, 4);
    ASSERT_FALSE(c.isLocked());
    // From here on the name open means this image and hides the fixture's method.
    video::IImage* open = shoot("chest_unlocked.png");
    ASSERT_NE(nullptr, open);
    EXPECT_GT(count(open, kLockIcon, unlockGreen), 400) << "the open padlock";
    EXPECT_EQ(0, count(open, kLockIcon, lockRed));
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(0, count(open, digitWell(n), labelWhite)) << "the entry left the screen";
    open->drop();

    bag->closeKnapsack();
    video::IImage* closed = shoot("chest_closed.png");
    ASSERT_NE(nullptr, closed);
    // A small remainder is allowed, since whatever lies behind the panel may have a few pixels of
    // the same colour.
    EXPECT_LT(count(closed, kPlainFrame, steel), 1000) << "the panel's pictures are gone";
    closed->drop();
}

TEST_F(ChestDraw, AChestWithoutLockIsTheWoodenChestWithItsTwoLists)
{
    crossBox& c = open(false);
    EXPECT_FALSE(c.lockShown());
    video::IImage* shot = shoot("chest_open.png");
    ASSERT_NE(nullptr, shot);
    EXPECT_GT(count(shot, kPlainFrame, wood), 100000) << "the chest's frame";
    EXPECT_EQ(0, count(shot, kLockIcon, lockRed)) << "no padlock";
    EXPECT_GT(count(shot, {1091, 0, 1181, 90}, lockRed), 1000) << "the close switch";
    // A disc pushed over the top edge would leave red in the first two rows, so they must have
    // none.
    EXPECT_EQ(0, count(shot, {1091, 0, 1181, 2}, lockRed)) << "the close switch cut by the screen's top edge";
    shot->drop();
}
