// Small helpers shared by the tests.
#pragma once

#include "core/plug/PlugModuleManage.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>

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

// A fresh empty folder under /tmp.
inline std::string makeTempDir()
{
    char tmpl[] = "/tmp/cubeclient-test-XXXXXX";
    const char* d = ::mkdtemp(tmpl);
    return d ? d : "";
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
