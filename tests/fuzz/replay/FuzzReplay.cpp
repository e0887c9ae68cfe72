// Replays inputs through the fuzz targets with the suite's own compiler and
// sanitizers, without clang or libFuzzer: every target of tests/fuzz is built
// into this one program, its entry points renamed per source at compile time
// (<target>_one and, where it has one, <target>_init).
//
//     fuzz_replay TARGET PATH...
//
// A PATH is an input file, or a folder whose files (and those of its folders)
// are read in name order. It fails when the target is unknown, a path is
// missing or no input was found; a crash or a sanitizer report ends it as it
// would end the fuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

#define FUZZ_TARGET(name)                                                                                        \
    extern "C" int name##_one(const std::uint8_t* data, std::size_t size);                                      \
    extern "C" __attribute__((weak)) int name##_init(int* argc, char*** argv);
#include "FuzzTargets.h"
#undef FUZZ_TARGET

namespace {

struct Target {
    const char* name;
    int (*one)(const std::uint8_t*, std::size_t);
    int (*init)(int*, char***);
};

#define FUZZ_TARGET(name) Target{#name, name##_one, name##_init},
const Target kTargets[] = {
#include "FuzzTargets.h"
};
#undef FUZZ_TARGET

bool collect(const fs::path& path, std::vector<fs::path>& out)
{
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        out.push_back(path);
        return true;
    }
    if (!fs::is_directory(path, ec))
        return false;
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(path, ec))
        if (entry.is_regular_file())
            found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
    return !ec;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_replay TARGET PATH...\n");
        return 2;
    }
    const Target* target = nullptr;
    for (const Target& t : kTargets)
        if (std::strcmp(t.name, argv[1]) == 0)
            target = &t;
    if (!target) {
        std::fprintf(stderr, "fuzz_replay: no target %s\n", argv[1]);
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 2; i < argc; ++i)
        if (!collect(argv[i], inputs)) {
            std::fprintf(stderr, "fuzz_replay: cannot read %s\n", argv[i]);
            return 1;
        }
    if (inputs.empty()) {
        std::fprintf(stderr, "fuzz_replay: no input for %s\n", target->name);
        return 1;
    }
    if (target->init) {
        int initArgc = 1;
        char** initArgv = argv;
        target->init(&initArgc, &initArgv);
    }
    for (const fs::path& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Each input in a buffer of its own size, as the fuzzer hands it over.
        std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        const std::uint8_t none = 0;
        target->one(data.empty() ? &none : data.data(), data.size());
    }
    std::printf("fuzz_replay: %zu inputs through %s\n", inputs.size(), target->name);
    return 0;
}
