// libFuzzer target: one received frame body through the game-server client's
// parser and its named-message decoder, with handlers on the common routes.
#include "net/NetClient.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class FuzzClient : public NetClient {
public:
    FuzzClient()
    {
        init();
        for (int id = 0; id < 256; ++id)
            dispatcher_.addId(id, [this](void* p, int) { sink_ ^= p ? *static_cast<unsigned char*>(p) : 0; });
        regNetCallback(L"钱币数量同步", [this](void* d, int n) { touch(d, n); }, 0);
        regNetCallback(L"a", [this](void* d, int n) { touch(d, n); }, 3);
    }
    void touch(void* d, int n)
    {
        // Reading every byte lets the sanitizer see a length that lies.
        const unsigned char* p = static_cast<const unsigned char*>(d);
        for (int i = 0; i < n; ++i)
            sink_ ^= p[i];
    }
    unsigned sink_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzClient client;
    // An exact-size copy, as the transport hands it over.
    std::vector<char> frame(data, data + size);
    client.parseMsg(frame.empty() ? nullptr : frame.data(), static_cast<int>(frame.size()));
    return 0;
}
