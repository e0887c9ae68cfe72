// What the held item does to the picked cube, through the gestures' mouse
// events on the local player (a press of the dig or the use button, then its
// release): operating with tool 7500, opening a container, the doors' sounds
// through the scripts, tilling, planting seeds and saplings, and filling a
// bottle or a bucket from water. One table of cases, each on a fresh player.
#include "PlayerFixture.h"

#include "engine/sound/I_Sound.h"
#include "contracts/I_Knapsack.h"
#include "support/NetDoubles.h"

#include <functional>

using namespace playertest;

namespace {

std::vector<std::string>& containersOpened()
{
    static std::vector<std::string> v;
    return v;
}

// An inventory whose cube type 4003 is a chest it can open.
class Chests : public testsupport::NullBag {
public:
    bool openContainer(pos_t<int> c, int type) override
    {
        containersOpened().push_back(str(c) + " t" + std::to_string(type));
        return type == 4003;
    }
};

// Scripts that take a right click on the four door kinds.
class DoorScripts : public FakeLuaApi {
public:
    bool onRightClick(int id, int, int, int) override { return id >= 1000 && id <= 1003; }
};

class RecordingSound : public testsupport::NullSound {
public:
    std::vector<int> played;
    void playById(int id) override { played.push_back(id); }
};

// The client's inventory view and cube operations, recorded.
class TapNet : public testsupport::RecordingNet, public testsupport::NullBackPack {
public:
    int used = 0; // message 178: the selected hotbar item used up
    I_BACK_PACK* getBackPack() override { return this; }
    bool useUpHotbarItem(const void*) override { return ++used, true; }
};

struct Expect {
    std::vector<std::string> map;     // the map layer's edits
    std::vector<pos_t<int>> operated; // cube operations sent
    std::vector<std::string> opened;  // containers asked to open
    std::vector<int> sounds;          // sounds by id
    int used = 0;                     // items used up (message 178)
    std::vector<int> tasks;           // task events: kind, id, count
};

struct Case {
    const char* what;
    int held;                                 // the held item
    int picked;                               // the type of the picked cube (10, 5, 10)
    int button;                               // 0 the dig press, 1 the use press
    std::function<void(FakeMapLayer&)> scene; // more cubes around
    Expect expect;
};

class TapActions : public Player {
protected:
    void SetUp() override
    {
        Player::SetUp();
        file("media/obj/线框/线框.X", "xof 0303txt 0032\nMesh frame {\n 3;\n 0.0;0.0;0.0;,\n 100.0;0.0;0.0;,\n"
                                      " 0.0;100.0;0.0;;\n 1;\n 3;0,1,2;;\n}\n");
        std::string rows;
        for (int id : {1, 2, 3, 877, 878, 1000, 1002, 4003, 8001, 8951, 7022, 7019, 7500}) {
            file("media/icon/true_life/" + std::to_string(id) + ".png");
            rows += "<kind id=\"" + std::to_string(id) + "\" Type=\"1\" 硬度=\"400\" icon=\"" +
                    std::to_string(id) + ".png\"/>";
        }
        file("media/icon/true_life/5002.png");
        rows += "<kind id=\"5002\" Type=\"5\" 破坏力=\"10\" icon=\"5002.png\"/>";
        items(rows);
        containersOpened().clear();
    }
    void mouse(int code, int x = 640, int y = 360)
    {
        xEvent::xMouseInput m;
        m.Event = code;
        m.X = x;
        m.Y = y;
        player->onMouse(m);
    }
    // A fresh player holding `held`, looking down from (10, 9, 10) at the cube (10, 5, 10).
    void ready(int held)
    {
        map.cubes.clear();
        map.calls.clear();
        ui.tasks.clear();
        player.reset();
        make();
        enterMap(0);
        player->pickSource = [](int x, int y, PickHit& out) {
            if (x < 0 || y < 0)
                return false;
            out.cube = {1000, 500, 1000};
            out.face = 4;
            out.rayEnd[0] = 1050, out.rayEnd[1] = 0, out.rayEnd[2] = 1050;
            out.onScreen = true;
            return true;
        };
        eye(1050, 950, 1050);
        player->setCurItem(held);
    }

    ScopedModule bag_{"PhoneKnapsack", [] { return static_cast<void*>(static_cast<I_Knapsack*>(new Chests)); },
                      [](void* p) { delete static_cast<I_Knapsack*>(p); }};
    ScopedModule scripts_{"LuaApi", [] { return static_cast<void*>(static_cast<I_LuaApi*>(new DoorScripts)); },
                          [](void* p) { delete static_cast<I_LuaApi*>(p); }};
};

TEST_F(TapActions, TheHeldItemActsOnThePickedCube)
{
    auto water = [](int x, int y, int z) { return [=](FakeMapLayer& m) { m.put(x, y, z, 8); }; };
    const Case cases[] = {
        {"tool 7500 operates the cube", 7500, 3, 0, nullptr, {{}, {{10, 5, 10}}, {}, {}, 0, {}}},
        {"a tap opens a chest", 1, 4003, 1, nullptr, {{}, {}, {"10,5,10 t4003"}, {}, 0, {}}},
        {"a wooden door's script plays its sound", 1, 1000, 1, nullptr, {{}, {}, {"10,5,10 t1000"}, {20}, 0, {}}},
        {"an iron door's script plays its sound", 1, 1002, 1, nullptr, {{}, {}, {"10,5,10 t1002"}, {19}, 0, {}}},
        {"a hoe tills dirt into dry soil",
         5002,
         2,
         1,
         nullptr,
         {{"modify 10,5,10 t877 d0 v0"}, {}, {"10,5,10 t2"}, {}, 0, {}}},
        {"a hoe tills grass near water into wet soil",
         5002,
         3,
         1,
         water(12, 5, 10),
         {{"modify 10,5,10 t878 d0 v0"}, {}, {"10,5,10 t3"}, {}, 0, {}}},
        {"a seed is planted on soil",
         8001,
         877,
         1,
         nullptr,
         {{"insert 10,6,10 t8001 d0 flags"}, {}, {"10,5,10 t877"}, {}, 0, {2, 8001, 1}}},
        {"a sapling is planted on grass",
         8951,
         2,
         1,
         nullptr,
         {{"insert 10,6,10 t8951 d0 flags"}, {}, {"10,5,10 t2"}, {}, 0, {2, 8951, 1}}},
        {"a sapling is not planted on stone", 8951, 1, 1, nullptr, {{}, {}, {"10,5,10 t1"}, {}, 0, {}}},
        {"a bottle fills from the water below", 7022, 3, 1, water(10, 7, 10), {{}, {}, {"10,5,10 t3"}, {}, 1, {}}},
        {"a bucket fills from the water below", 7019, 3, 1, water(10, 7, 10), {{}, {}, {"10,5,10 t3"}, {}, 1, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ready(c.held);
        map.put(10, 5, 10, c.picked);
        if (c.scene)
            c.scene(map);
        containersOpened().clear();
        TapNet net;
        ScopedPublish publishNet{svc::NetClient, static_cast<I_NetClient*>(&net)};
        RecordingSound sound;
        ScopedPublish publishSound{svc::Sound, static_cast<I_Sound*>(&sound)};

        mouse(mouseevent::Aim);
        mouse(c.button);
        mouse(c.button == 0 ? 3 : 4);

        EXPECT_EQ(c.expect.map, map.calls);
        ASSERT_EQ(c.expect.operated.size(), net.operated.size());
        for (std::size_t i = 0; i < net.operated.size(); ++i)
            EXPECT_EQ(c.expect.operated[i], net.operated[i]);
        EXPECT_EQ(c.expect.opened, containersOpened());
        EXPECT_EQ(c.expect.sounds, sound.played);
        EXPECT_EQ(c.expect.used, net.used);
        EXPECT_EQ(c.expect.tasks, ui.tasks);
    }
}

} // namespace
