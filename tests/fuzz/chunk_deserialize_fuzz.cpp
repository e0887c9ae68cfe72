// libFuzzer target: chunk records as they come off the network.
#include "world/Chunk.h"
#include "fuzz/FuzzDefaults.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// Whole records of both formats, and a little more.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::prepend(argc, argv, {"-max_len=262144"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto chunk = std::make_unique<Chunk>();
    const int len = size > std::size_t(INT_MAX) ? INT_MAX : int(size);
    if (chunk->deserialize(data, len) != 1)
        return 0;
    // An accepted record was whole: format 7 must come back byte for byte.
    std::vector<char> out(chunkfmt::Format7Size);
    chunk->serialize(out.data());
    if (data[0] == 7 && std::memcmp(out.data(), data, chunkfmt::Format7Size) != 0)
        std::abort();
    if (data[0] != 7 && data[0] != 6)
        std::abort();
    return 0;
}
