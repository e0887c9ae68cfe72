// libFuzzer target: the server's inventory messages as the game receives them.
// Frames of messages 161 (one item record), 162 (a batch of them), 182 (a
// container's box record) and 140 (a furnace's fire) go through the network
// client's parser into the started inventory, between the bag actions a
// player takes (opening a container, asking where an item would go, taking
// material slots, closing).
//
// Input: steps of an op byte, a little-endian u16 length and that many bytes.
// Ops 0-3 deliver the bytes as the payload of 161, 162, 182 and 140; op 4
// opens the container at the first 12 bytes (three i32) with the type of the
// next four; op 5 asks for a bag place for the item id of the first four
// bytes (stacking or not by the fifth); op 6 closes the inventory.
#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "fuzz/FuzzDefaults.h"
#include "inventory/BagKit.h"
#include "net/NetClient.h"
#include "support/ModuleDoubles.h"
#include "support/ScopedPublish.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::int32_t i32(const std::uint8_t* p)
{
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The item definitions and the engine block stay for the run; the client
// and the inventory are made afresh for each input (the inventory registers
// its handlers on the client when it is made).
struct Kit : bagtest::BagKit {
    EngineBlock block;
    testsupport::NullUI ui;
    testsupport::ScopedPublish publishUi{svc::UI, static_cast<I_UI*>(&ui)};

    Kit()
    {
        block.log = [](const wchar_t*) {};
        Plug::context()->engineBlock = &block;
        defineItem(1, 1, L"stone");
        defineItem(3, 1, L"dirt");
        defineItem(5001, 5, L"hoe");
        defineItem(6101, 4, L"apple");
        defineItem(4002, 1, L"furnace");
        defineItem(4003, 1, L"chest");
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
    testsupport::ScopedPublish publishNet{svc::NetClient, static_cast<I_NetClient*>(&client)};
    PhoneKnapsack::resetShared();
    PhoneKnapsack& bag = kit->makeBag(1);
    static const int kMessages[] = {161, 162, 182, 140};
    std::size_t at = 0;
    while (at + 3 <= size) {
        const int op = data[at] % 7;
        const std::size_t len = std::size_t(data[at + 1] | (data[at + 2] << 8));
        at += 3;
        if (len > size - at)
            break;
        const std::uint8_t* p = data + at;
        at += len;
        if (op < 4) {
            feed(client, kMessages[op], p, int(len));
        } else if (op == 4 && len >= 16) {
            bag.openContainer({i32(p), i32(p + 4), i32(p + 8)}, i32(p + 12));
        } else if (op == 5 && len >= 5) {
            BagItem item;
            item.itemId = i32(p);
            item.stackable = p[4] & 1;
            item.count = 1;
            std::unique_ptr<BagItem> place(bag.findBagPlace(&item, {}));
            bag.takeMaterialSlots({item.itemId, item.itemId});
        } else if (op == 6) {
            bag.closeKnapsack();
        }
    }
    kit->bag.reset();
    return 0;
}
