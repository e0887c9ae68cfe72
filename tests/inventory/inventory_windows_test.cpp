// What all inventory windows share: camera input and cursor switched once
// for every open window, and items dropped in front of the camera.
#include "engine/EngineFixture.h"
#include "inventory/InventoryWindows.h"
#include "inventory/KnapsackFixture.h"

#include "engine/camera/I_Camera.h"

#include <cmath>
#include <vector>

namespace {

// Fixture that opens a 1280 x 720 engine with one camera and publishes it, along with a HotbarUI
// and a null net client, through the svc slots for the length of a test. The count of open windows
// lives outside the fixture, so it is reset both before and after each test.
class Windows : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_TRUE(open(1280, 720));
        camera_ = engine_->createCamera();
        ASSERT_NE(nullptr, camera_);
        inventory::resetInventoryFocus();
        published_ =
            std::make_unique<testsupport::ScopedPublish>(svc::gEngine, static_cast<I_gEngine*>(engine_.get()));
    }
    void TearDown() override
    {
        inventory::resetInventoryFocus();
        // Withdrawn before the base class tears the engine down, so the published pointer does not
        // outlast the engine it refers to.
        published_.reset();
        EngineFixture::TearDown();
    }
    bool cameraTakesInput() { return scene()->getActiveCamera()->isInputReceiverEnabled(); }

    I_Camera* camera_ = nullptr;
    knapsacktest::HotbarUI ui;
    testsupport::ScopedPublish publishUI{svc::UI, static_cast<I_UI*>(&ui)};
    testsupport::ScopedPublish noNet{svc::NetClient, nullptr};
    std::unique_ptr<testsupport::ScopedPublish> published_;
};

TEST_F(Windows, OnlyTheFirstOpeningAndTheLastClosingSwitchTheCamera)
{
    struct Step {
        bool open;
        bool dead;
        int windows;
        bool cameraInput;
    };
    // The steps share one running count, so their order matters: it goes 1, 2, 1, 0, 0, 1, 0. In
    // this table input is on only after a closing that ends at 0 while ui.dead is false.
    const Step steps[] = {
        {true, false, 1, false}, {true, false, 2, false}, {false, false, 1, false},
        {false, false, 0, true}, {false, false, 0, true}, // a closing at 0 stays at 0 and acts as the last one
        {true, false, 1, false}, {false, true, 0, false}, // dead: input stays off
    };
    for (const Step& s : steps) {
        ui.dead = s.dead;
        inventory::setInventoryFocus(s.open, 1);
        EXPECT_EQ(s.windows, inventory::openInventoryWindows());
        EXPECT_EQ(s.cameraInput, cameraTakesInput()) << (s.open ? "open" : "close") << " to " << s.windows;
    }
}

TEST_F(Windows, AnItemDropsInFrontOfTheCameraWhicheverWayItFaces)
{
    PhoneKnapsack bag; // the inventory the windows drop through
    std::vector<DropItem> drops;
    bag.onItemDrop = [&](DropItem d) { drops.push_back(d); };
    BagItem item;
    item.itemId = 3;
    item.count = 12;

    struct Case {
        float yaw; // degrees
        float dx, dz;
    };
    const Case cases[] = {{0, 0, 350}, {90, 350, 0}, {180, 0, -350}, {-90, -350, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        camera_->setPosition(1000, 500, -200);
        camera_->setRotation(0, c.yaw, 0);
        // Repeated because the check lets each drop land up to 11 units off on each axis. At yaw
        // 90 the expected centre is x 1000 + 350 = 1350, y 450 and z -200.
        for (int i = 0; i < 20; ++i) {
            drops.clear();
            inventory::dropItemToWorld(&item);
            ASSERT_EQ(1u, drops.size());
            const DropItem& d = drops[0];
            EXPECT_NEAR(1000 + c.dx, d.x, 11);
            EXPECT_NEAR(450, d.y, 11);
            EXPECT_NEAR(-200 + c.dz, d.z, 11);
            EXPECT_EQ(3, d.itemId);
            EXPECT_EQ(12, d.count);
        }
    }
    // A null item must drop nothing: drops still holds the single entry from the loop's last pass,
    // so its size stays 1.
    inventory::dropItemToWorld(nullptr);
    EXPECT_EQ(1u, drops.size());
}

} // namespace
