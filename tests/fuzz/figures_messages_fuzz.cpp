// libFuzzer target: the other players and the creatures as the server tells
// of them. Frames of messages 134 (a player enters), 136 (leaves), 141 (many
// players move), 163 (a player holds an item), 157 (an object's state), 164
// (a creature enters), 165 (leaves), 166 (creatures move) and 168 (a creature
// died) go through the network client's parser into the player and creature
// managers, wired as the world wires them, with time passing between them;
// messages 175 and 180 (items dropped) into the dropped items on the null
// driver, as the local player wires them.
//
// Input: steps of an op byte, a little-endian u16 length and that many
// bytes. Ops 0-8 deliver the bytes as the payload of the messages above, in
// that order; op 9 lets the timers run for a u16 number of milliseconds (at
// most 6 s), the drops settling and ageing each second; ops 10 and 11
// deliver messages 175 and 180.
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/timer/TimerFactory.h"
#include "fuzz/FuzzDefaults.h"
#include "net/NetClient.h"
#include "net/NetSubInterfaces.h"
#include "base/SItem.h"
#include "player/DropRecover.h"
#include "player/PlayerMgr.h"
#include "player/SpiritMgr.h"
#include "support/ManualClock.h"

#include <irrlicht.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// No engine: the managers keep their records and skip the models.
FigureEnv bareEnv()
{
    FigureEnv env;
    env.idleRoll = [] { return 0; };
    env.random = [] { return 7; };
    env.mapReady = [] { return true; };
    return env;
}

struct Kit {
    EngineBlock block;
    testsupport::ManualClock clock;
    TimerFactory timers;
    irr::IrrlichtDevice* device = irr::createDevice(irr::video::EDT_NULL);
    SItem item;
    Kit()
    {
        block.log = [](const wchar_t*) {};
        Plug::context()->engineBlock = &block;
        device->getLogger()->setLogLevel(irr::ELL_NONE); // every drop's missing icon
        item.id = 1;
    }
};

void feed(NetClient& client, int id, const std::uint8_t* payload, int len)
{
    std::vector<char> body(std::size_t(len) + 5);
    body[0] = char(id);
    const std::uint32_t n = std::uint32_t(len);
    std::memcpy(body.data() + 1, &n, 4);
    if (len)
        std::memcpy(body.data() + 5, payload, std::size_t(len));
    client.parseMsg(body.data(), int(body.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::prepend(argc, argv, {"-max_len=16384"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Kit* kit = new Kit();
    NetClient client;
    client.init();
    PlayerMgr players(bareEnv());
    SpiritMgr spirits(bareEnv(), &kit->timers);
    players.init();
    spirits.init();
    if (I_SCENE* scene = client.getScene()) {
        scene->regOnPlayerEnter([&](playerEnterInfo info) { players.onPlayerEnter(info); });
        scene->regOnPlayerLeave([&](int id) { players.onPlayerLeave(id); });
        scene->regOnOffLine([&](int id) { players.onPlayerOffline(id); });
        scene->regOnRecvMulPos([&](playerPos* list, int count) {
            for (int i = 0; i < count; ++i) {
                playerPos p;
                std::memcpy(&p, reinterpret_cast<const char*>(list) + std::size_t(i) * sizeof p, sizeof p);
                players.movePlayer(p);
            }
        });
        scene->regOnSpiritEnter([&](int id, int type, pos_t<int> pos) { spirits.addSpirit(id, type, pos); });
        scene->regOnSpiritLeave([&](int id) { spirits.onSpiritLeave(id); });
        scene->regOnRecvMulSpiritMove([&](SpriteMove* list, int count) { spirits.moveSpirits(list, count); });
        scene->regOnSpiritDied([&](SpiritDied died) { spirits.onSpiritDied(died); });
    }
    if (I_BACK_PACK* pack = client.getBackPack())
        pack->regOnPlayerCurEquipChange([&](int id, int slot, int item) { players.onPlayerHold(id, slot, item); });
    client.onAvatarState = [&](ObjStat stat) { players.onObjStat(stat); };
    // Every item has a definition, so each drop gets a node.
    auto drops = std::make_unique<DropRecover>(kit->device);
    drops->getItemDef = [](int id, SItem& out) {
        out = kit->item;
        out.id = id;
        return true;
    };
    if (I_BACK_PACK* pack = client.getBackPack())
        pack->regOnItemDrop([&](DropItem d) { drops->addDrop(d); });
    if (I_SCENE* scene = client.getScene())
        scene->regOnItemVanish([&](int id) { drops->removeDrop(id); });

    static const int kMessages[] = {134, 136, 141, 163, 157, 164, 165, 166, 168, 0, 175, 180};
    std::size_t at = 0;
    while (at + 3 <= size) {
        const int op = data[at] % 12;
        const std::size_t len = std::size_t(data[at + 1] | (data[at + 2] << 8));
        at += 3;
        if (len > size - at)
            break;
        const std::uint8_t* p = data + at;
        at += len;
        if (op != 9) {
            feed(client, kMessages[op], p, int(len));
        } else if (len >= 2) {
            const int ms = std::min(6000, p[0] | (p[1] << 8));
            for (int t = 0; t < ms; t += 50) {
                kit->clock.advanceMs(50);
                kit->timers.update();
                if (t % 1000 == 0) {
                    drops->settleDrops();
                    drops->expireDrops();
                }
            }
        }
    }
    spirits.clearSpirits();
    drops.reset();
    kit->device->getSceneManager()->clear(); // nodes waiting for their delete animator
    return 0;
}
