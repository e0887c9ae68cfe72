#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

// Runs a shell command; its output (stdout and stderr) and exit status.
int run(const std::string& cmd, std::string& out)
{
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Without a display the game cannot open its window: it says so in the
// player's language and exits with a failure status, touching no device.
TEST(Program, WithoutADisplaySaysSoAndFails)
{
    const std::string data = testsupport::makeTempDir();
    std::string out;
    const int status = run("env -u DISPLAY -u WAYLAND_DISPLAY '" CUBECLIENT_PROGRAM "' --resources '" +
                               testsupport::resourceDir() + "' --data '" + data + "'",
                           out);
    EXPECT_NE(0, status) << out;
    EXPECT_NE(std::string::npos, out.find("无法打开游戏窗口")) << out;
}
