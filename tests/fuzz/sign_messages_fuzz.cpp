// libFuzzer target: sign texts as the game receives them. Frames of message
// 185 go through the network client's parser into the local player, wired as
// it wires itself, on the engine over Irrlicht's null driver: each text
// becomes a text node that the once-a-second pass places in front of its
// sign and shows when the camera can read it. The player also writes texts
// of its own, which go out to the (unconnected) client.
//
// Input: steps of an op byte, a little-endian u16 length and that many
// bytes. Op 0 delivers the bytes as the payload of 185; op 1 puts the camera
// at the cube of the first twelve bytes (three i32, in engine units), turned
// by the next byte, and runs the sign pass; op 2 writes the text after the
// first twelve bytes (GBK) for the sign at the cube they give.
#include "base/CubeTypes.h"
#include "base/Platform.h"
#include "base/oCube.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "engine/camera/I_Camera.h"
#include "engine/gEngine.h"
#include "fuzz/FuzzDefaults.h"
#include "net/NetClient.h"
#include "player/LocPlayer.h"
#include "support/ManualClock.h"
#include "support/ModuleDoubles.h"
#include "support/ScopedPublish.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::int32_t i32(const std::uint8_t* p)
{
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Every other cube is a sign, facing and hanging by its coordinates.
class SignMap : public testsupport::NullMapLayer {
public:
    const oCube* getCube(int x, int y, int z) override
    {
        cube = oCube();
        if (((x ^ y ^ z) & 1) == 0) {
            cube.setType(cubetype::Sign);
            cube.setDirection(x & 3);
            cube.setSubId(y & 1);
        }
        return &cube;
    }
    oCube cube;
};

// The player as it starts its network side, on the map above.
class SignPlayer : public LocPlayer {
public:
    explicit SignPlayer(I_MapLayer* map)
    {
        mapLayer_ = map;
        initNetClient();
    }
    void write(pos_t<int> c, const std::wstring& text)
    {
        signPos_ = c;
        setSignText(text.c_str());
    }
};

// The engine for the run; the client and the player are made for each input.
struct Kit {
    testsupport::ManualClock clock;
    TimerFactory timers;
    testsupport::ScopedPublish publishTimers{svc::TimerFactory, static_cast<I_TimerFactory*>(&timers)};
    EngineBlock block;
    gEngine engine;
    I_Camera* camera = nullptr;
    SignMap map;

    Kit()
    {
        block.log = [](const wchar_t*) {};
        Plug::context()->engineBlock = &block;
        gEngine::useDriver(irr::video::EDT_NULL);
        engine.setRunLoopPump([] {});
        if (!engine.init(320, 240, L"signs", false))
            std::abort();
        block.engine = &engine;
        camera = engine.createCamera();
        if (!camera)
            std::abort();
    }
};

void feed(NetClient& client, int id, const std::uint8_t* payload, std::size_t len)
{
    std::vector<char> body(5 + len);
    body[0] = char(id);
    const std::uint32_t n = std::uint32_t(len);
    std::memcpy(body.data() + 1, &n, 4);
    if (len)
        std::memcpy(body.data() + 5, payload, len);
    client.parseMsg(body.data(), int(body.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::prepend(argc, argv, {"-max_len=4096"});
    platform::setResourceRoot(platform::getResourceDir() + "/");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Kit* kit = new Kit();
    NetClient client;
    client.init();
    testsupport::ScopedPublish publishNet{svc::NetClient, static_cast<I_NetClient*>(&client)};
    SignPlayer player(&kit->map);
    std::size_t at = 0;
    while (at + 3 <= size) {
        const int op = data[at] % 3;
        const std::uint16_t len = std::uint16_t(std::min<std::size_t>(u16(data + at + 1), size - at - 3));
        const std::uint8_t* p = data + at + 3;
        at += 3 + len;
        if (op == 0) {
            feed(client, 185, p, len);
        } else if (op == 1 && len >= 13) {
            kit->camera->setPosition(float(i32(p)), float(i32(p + 4)), float(i32(p + 8)));
            kit->camera->setRotation(0, float(p[12]) * 2.f, 0);
            player.signPass();
        } else if (op == 2 && len >= 12) {
            const std::string gbk(reinterpret_cast<const char*>(p + 12), len - 12u);
            player.write({i32(p), i32(p + 4), i32(p + 8)}, gbkToWide(gbk));
        }
    }
    return 0;
}
