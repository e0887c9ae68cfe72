// The local player with the real script host and our own scripts, on the real
// map layer and network client against the protocol test peer: a cube the
// player places runs its script callback, and the edit the script makes
// reaches the server.
#include "player/PlayerFixture.h"
#include "world/LayerFixture.h"

using namespace layertest;

namespace {

struct ScriptedPlayer : Layer {
    void SetUp() override
    {
        Layer::SetUp();
        loadAround(10, 10, 2);
        layer->updater()->init(7, {int(camX), int(camY), int(camZ)});
        Plug::publish(svc::MapLayer, static_cast<I_MapLayer*>(layer.get())); // put back by publishLayer
        player = std::make_unique<playertest::OpenPlayer>();
        player->start();
    }
    void TearDown() override
    {
        player.reset();
        Layer::TearDown();
    }
    void enterMap(int type)
    {
        std::string body = nettest::body(183, nettest::le32(type) + std::string(136, '\0'));
        client.parseMsg(body.data(), int(body.size()));
    }

    ScopedPublish publishLayer{svc::MapLayer, static_cast<I_MapLayer*>(nullptr)};
    std::unique_ptr<playertest::OpenPlayer> player;
};

bool isInsert(const Sent& s) { return s.id == 12 || s.id == 35; }

} // namespace

TEST_F(ScriptedPlayer, ADoorPlacedByThePlayerGetsItsUpperHalfFromTheScript)
{
    I_LuaApi* script = Plug::find(svc::LuaApi);
    ASSERT_NE(nullptr, script) << "the player made and published the script host";
    ASSERT_TRUE(script->isTrans(18)) << "our start script ran";

    enterMap(0);
    player->setCurItem(1000);
    ASSERT_EQ(1000, player->getCurItem().id);
    ASSERT_TRUE(player->placeAt({16850, 6450, 17050}));
    std::vector<Sent> s = sent();
    ASSERT_EQ(1u, s.size());
    EXPECT_TRUE(isInsert(s[0]));
    EXPECT_EQ(1000, s[0].fields.value("type", -1));
    EXPECT_EQ(64, s[0].fields.value("y", -1));

    // The door's on_create queued the upper half; the block-operation tick places it.
    run(50);
    s = sent();
    ASSERT_EQ(1u, s.size());
    EXPECT_TRUE(isInsert(s[0]));
    EXPECT_EQ(168, s[0].fields.value("x", -1));
    EXPECT_EQ(65, s[0].fields.value("y", -1));
    EXPECT_EQ(170, s[0].fields.value("z", -1));
    EXPECT_EQ(1001, s[0].fields.value("type", -1));
    EXPECT_EQ(1001, layer->getCube(168, 65, 170)->type());
}
