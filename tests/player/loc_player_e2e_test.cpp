// The local player on the real map layer and network client, against the
// protocol test peer: its edits reach the server exactly where the map it
// stands in allows them, with the item table and pictures of the build.
#include "PlayerFixture.h"

#include "world/LayerFixture.h"
#include "world/MapUpdate.h"

using namespace layertest;

namespace {

struct PlayerOnMap : Layer {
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
    void feed(int id, const std::string& payload)
    {
        std::string body = nettest::body(id, payload);
        client.parseMsg(body.data(), int(body.size()));
    }
    void enterMap(int type) { feed(183, nettest::le32(type) + std::string(136, '\0')); }
    std::vector<int> ids(const std::vector<Sent>& s)
    {
        std::vector<int> out;
        for (const Sent& f : s)
            out.push_back(f.id);
        return out;
    }

    ScopedPublish publishLayer{svc::MapLayer, static_cast<I_MapLayer*>(nullptr)};
    std::unique_ptr<playertest::OpenPlayer> player;
};

} // namespace

TEST_F(PlayerOnMap, EditsReachTheServerOnlyWhereTheMapAllowsThem)
{
    player->setCurItem(5);
    ASSERT_EQ(5, player->getCurItem().id) << "the build's item table is loaded";

    EXPECT_FALSE(player->placeAt({16850, 6450, 17050})) << "no map entered yet";
    EXPECT_TRUE(sent().empty());

    enterMap(0);
    ASSERT_TRUE(player->placeAt({16850, 6450, 17050}));
    std::vector<Sent> s = sent();
    ASSERT_EQ(std::vector<int>{12}, ids(s));
    EXPECT_EQ(168, s[0].fields.value("x", -1));
    EXPECT_EQ(64, s[0].fields.value("y", -1));
    EXPECT_EQ(170, s[0].fields.value("z", -1));
    EXPECT_EQ(5, s[0].fields.value("type", -1));
    EXPECT_EQ(5, layer->getCube(168, 64, 170)->type());

    // The dungeon-copy entrance is announced before it is placed.
    player->setCurItem(3101);
    ASSERT_TRUE(player->placeAt({16850, 6450, 17150}));
    s = sent();
    ASSERT_EQ((std::vector<int>{26, 12}), ids(s));
    EXPECT_EQ("狼骨堆", s[0].fields.value("name", std::string()));

    ASSERT_TRUE(player->digHook_({16850, 6450, 17050}));
    EXPECT_EQ(std::vector<int>{13}, ids(sent()));
    EXPECT_FALSE(layer->getCube(168, 64, 170)->present());

    // A safe zone over the next cube: refused, nothing leaves.
    std::wstring ctx = L"{\\\"size\\\":1,\\\"item0\\\":{\\\"start\\\":{\\\"x\\\":168,\\\"y\\\":60,\\\"z\\\":172},"
                       L"\\\"end\\\":{\\\"x\\\":168,\\\"y\\\":70,\\\"z\\\":172}}}";
    feed(160, nettest::utf16z(L"{\"cmdType\":\"地图安全区设定\",\"context\":\"" + ctx + L"\"}"));
    player->setCurItem(5);
    EXPECT_FALSE(player->placeAt({16850, 6450, 17250}));
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(layer->getCube(168, 64, 172)->present());
}
