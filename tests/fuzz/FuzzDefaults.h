// Default libFuzzer flags of one target, so a bare run explores what the
// target is for (chunk records are larger than libFuzzer's default input
// length). They go in front of the command line's own: libFuzzer reads flags
// in order and the last value wins, so a flag given on the command line
// still decides.
#pragma once

#include <initializer_list>
#include <vector>

namespace fuzzdefaults {

inline void prepend(int* argc, char*** argv, std::initializer_list<const char*> flags)
{
    if (*argc < 1)
        return;
    static std::vector<char*> args;
    args.assign(*argv, *argv + 1);
    for (const char* f : flags)
        args.push_back(const_cast<char*>(f));
    args.insert(args.end(), *argv + 1, *argv + *argc);
    args.push_back(nullptr); // argv[argc] stays a null pointer
    *argc = int(args.size()) - 1;
    *argv = args.data();
}

} // namespace fuzzdefaults
