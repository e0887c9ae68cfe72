/*
 * Checks how available memory is read and when a low reading raises a warning. The reader is
 * tested on small made-up proc and cgroup trees, then once on the real machine. The watch is
 * stepped through a table of readings on a manual clock, so its period and its low and recovered
 * states can be checked exactly. The last test runs the real main loop with a replaced reader. The
 * warning flag and that reader are shared by the whole process, so tests clear them before and
 * after use.
 */
#include "platform/App.h"
#include "platform/MemoryWatch.h"
#include "support/ManualClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t MiB = std::int64_t(1) << 20;

// MemFree is far below MemAvailable, so a reader that took the wrong line would fail. The kB
// figure must become bytes: 2000000 kB gives 2048000000.
const char* kMeminfo = "MemTotal:        8000000 kB\nMemFree:          100000 kB\nMemAvailable:    2000000 kB\n";

} // namespace

// What is left is the least of the system's MemAvailable and the room under
// every cgroup v2 limit from the process's group up to the root it can see.
TEST(AvailableMemory, IsTheLeastOfTheSystemAndEveryGroupLimit)
{
    // In the parent case the group itself has no limit but its parent leaves 250000000 - 200000000
    // = 50000000 bytes, less than the system's 2048000000, so that is the answer. Usage above a
    // limit gives 0 and not a negative number. An empty result means that no source could be read,
    // which differs from having nothing left.
    const struct {
        const char* what;
        std::map<std::string, std::string> files; // under proc/ and cg/
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"system only (v1 groups)",
         {{"proc/meminfo", kMeminfo}, {"proc/self/cgroup", "4:memory:/x\n1:name=systemd:/y\n"}},
         std::int64_t(2000000) * 1024},
        {"the group's own limit",
         {{"proc/meminfo", kMeminfo},
          {"proc/self/cgroup", "0::/app.slice/game.scope\n"},
          {"cg/app.slice/game.scope/memory.max", "500000000\n"},
          {"cg/app.slice/game.scope/memory.current", "300000000\n"}},
         200000000},
        {"a parent's limit is tighter",
         {{"proc/meminfo", kMeminfo},
          {"proc/self/cgroup", "0::/app.slice/game.scope\n"},
          {"cg/app.slice/game.scope/memory.max", "max\n"},
          {"cg/app.slice/game.scope/memory.current", "300000000\n"},
          {"cg/app.slice/memory.max", "250000000\n"},
          {"cg/app.slice/memory.current", "200000000\n"}},
         50000000},
        {"a container's root group",
         {{"proc/meminfo", kMeminfo},
          {"proc/self/cgroup", "0::/\n"},
          {"cg/memory.max", "1000000000\n"},
          {"cg/memory.current", "100000000\n"}},
         900000000},
        {"over the limit",
         {{"proc/meminfo", kMeminfo},
          {"proc/self/cgroup", "0::/g\n"},
          {"cg/g/memory.max", "100\n"},
          {"cg/g/memory.current", "200\n"}},
         0},
        {"no limit set",
         {{"proc/meminfo", kMeminfo},
          {"proc/self/cgroup", "0::/g\n"},
          {"cg/g/memory.max", "max\n"},
          {"cg/g/memory.current", "200\n"}},
         std::int64_t(2000000) * 1024},
        {"a group outside our namespace is not read",
         {{"proc/meminfo", kMeminfo},
          {"proc/self/cgroup", "0::/../g\n"},
          {"g/memory.max", "100\n"},
          {"g/memory.current", "50\n"}},
         std::int64_t(2000000) * 1024},
        {"the group alone",
         {{"proc/self/cgroup", "0::/g\n"}, {"cg/g/memory.max", "900\n"}, {"cg/g/memory.current", "100\n"}},
         800},
        {"no MemAvailable line, no limit", {{"proc/meminfo", "MemTotal: 8000000 kB\n"}}, std::nullopt},
        {"a damaged limit",
         {{"proc/self/cgroup", "0::/g\n"}, {"cg/g/memory.max", "12abc\n"}, {"cg/g/memory.current", "100\n"}},
         std::nullopt},
        {"nothing at all", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh tree, so files from one cannot turn up in the next.
        const fs::path root = testsupport::makeTempDir();
        ASSERT_FALSE(root.empty());
        fs::create_directories(root / "proc/self");
        fs::create_directories(root / "cg");
        for (const auto& [path, text] : c.files) {
            // Group paths are nested and an ofstream does not create directories, so the parents
            // are made first.
            fs::create_directories((root / path).parent_path());
            std::ofstream(root / path) << text;
        }
        EXPECT_EQ(c.expected, platform::readAvailableMemory((root / "proc").string(), (root / "cg").string()))
            << c.what;
        fs::remove_all(root);
    }
}

TEST(AvailableMemory, ThisMachineHasAReading)
{
    // Without arguments the real system is read. The amount varies from run to run, so the test
    // asks just for a reading that is not negative.
    const auto available = platform::readAvailableMemory();
    ASSERT_TRUE(available.has_value());
    EXPECT_GE(*available, 0);
}

// Read at once, then every five seconds; one warning per low period.
TEST(MemoryWatch, WarnsOncePerLowPeriod)
{
    testsupport::ManualClock clock;
    platform::clearMemoryWarning();
    std::optional<std::int64_t> reading = 1024 * MiB;
    int reads = 0;
    // The lambda captures by reference: each step below changes what the watch will read next, and
    // reads counts how often it really asked.
    platform::MemoryWatch watch([&] {
        ++reads;
        return reading;
    });

    // The steps build on each other. 4999 ms after the first read nothing is read; 1 ms more
    // completes the 5000 and the low value is seen. The threshold is 256 MiB: 255 is low, while
    // exactly 256 ends the low period and lets the next low reading warn again. The unreadable
    // step leaves the period open, so the 200 MiB after it stays quiet.
    const struct {
        const char* what;
        long long afterMs;
        std::optional<std::int64_t> reading;
        int reads; // so far
        bool raised;
    } steps[] = {
        {"the first poll reads at once", 0, 1024 * MiB, 1, false},
        {"no new reading within the period", 4999, 100 * MiB, 1, false},
        {"low: the warning", 1, 100 * MiB, 2, true},
        {"still low: no second warning", 5000, 100 * MiB, 3, false},
        {"an unreadable reading ends nothing", 5000, std::nullopt, 4, false},
        {"the same low period", 5000, 200 * MiB, 5, false},
        {"back at the threshold", 5000, 256 * MiB, 6, false},
        {"low again: a new warning", 5000, 255 * MiB, 7, true},
    };
    for (const auto& s : steps) {
        clock.advanceMs(s.afterMs);
        reading = s.reading;
        platform::clearMemoryWarning(); // as the map updater does once it has acted
        // The return value and the shared flag must agree. As the flag was just cleared, it can
        // only have been raised by this poll.
        EXPECT_EQ(s.raised, watch.poll()) << s.what;
        EXPECT_EQ(s.raised, platform::memoryWarning()) << s.what;
        EXPECT_EQ(s.reads, reads) << s.what;
    }
    platform::clearMemoryWarning();
}

TEST(MemoryWatch, TheMainLoopRaisesTheWarningWhenMemoryRunsLow)
{
    // 64 MiB is well under the threshold, so the first reading the loop takes is already low.
    platform::setAvailableMemoryReader([] { return std::optional<std::int64_t>(64 * MiB); });
    platform::clearMemoryWarning();
    // Quit and active state belong to the process and may be left over from another test, so both
    // are set before the loop starts.
    platform::resetQuit();
    platform::setActive(true);
    // The loop runs on real time here. The deadline ends it after 30 seconds if no warning comes,
    // and the check after it then fails instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    platform::mainLoop([&] { return !platform::memoryWarning() && std::chrono::steady_clock::now() < deadline; });
    EXPECT_TRUE(platform::memoryWarning());
    // The replaced reader is dropped again, so later tests in this process do not see a machine
    // short of memory.
    platform::setAvailableMemoryReader(nullptr);
    platform::clearMemoryWarning();
}
