// Small helpers shared by the tests.
#pragma once

#include "core/plug/PlugModuleManage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace testsupport {

// Paths of this build (tests/support/BuildPaths.cpp): kept out of the headers so
// that a test's compile command and text are the same in every checkout.
const char* defaultResources(); // <build>/Bin
const char* testSourceDir();    // <source>/tests
const char* testOutputDir();    // <build>/test-output

// True when a module of that name was registered before main ran.
inline bool isRegistered(const char* name)
{
    auto names = Plug::g_manager->registeredNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The folders makeTempDir made, removed with what they hold when the test
// process ends (not by a forked child that exits: only the process that made
// them), so that a run of the suites leaves nothing under /tmp.
class TempDirs
{
public:
    void add(const std::string& dir) { dirs_.push_back(dir); }
    ~TempDirs()
    {
        if (::getpid() != owner_)
            return;
        for (const auto& dir : dirs_) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }

private:
    pid_t owner_ = ::getpid();
    std::vector<std::string> dirs_;
};

inline TempDirs& tempDirs()
{
    static TempDirs dirs;
    return dirs;
}

// A fresh empty folder under /tmp, removed when the test process ends.
inline std::string makeTempDir()
{
    char tmpl[] = "/tmp/cubeclient-test-XXXXXX";
    const char* d = ::mkdtemp(tmpl);
    if (!d)
        return "";
    tempDirs().add(d);
    return d;
}

// The built resource tree (<build>/Bin), as the tests' environment names it.
inline std::string resourceDir()
{
    const char* env = std::getenv("CUBECLIENT_RESOURCES");
    return env ? env : "";
}

// Where tests keep artefacts such as screenshots.
inline std::string outputDir()
{
    std::string dir = testOutputDir();
    std::string cmd = "mkdir -p '" + dir + "'";
    if (std::system(cmd.c_str()) != 0)
        return "/tmp";
    return dir;
}

} // namespace testsupport
