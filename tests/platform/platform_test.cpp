#include "core/plug/Plug.h"
#include "platform/Analytics.h"
#include "platform/App.h"
#include "base/Platform.h"
#include "platform/DeviceIds.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <string>
#include <cstdio>
#include <vector>
#include <sstream>
#include <algorithm>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::makeTempDir;

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::string& path)
{
    std::string s;
    platform::readWholeFile(path, s);
    return s;
}

// What a forked child wrote to the pipe `fd` (read to its end; the pipe is
// closed) and its exit status once it ended: -1 when it did not exit by itself.
struct ChildOutput {
    std::string text;
    int status = -1;
};

ChildOutput readUntilExit(pid_t child, int fd)
{
    ChildOutput r;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        r.text.append(buf, std::size_t(n));
    ::close(fd);
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    return r;
}

} // namespace

TEST(FirstStart, CopiesTheWholeDefaultOnceAndLeavesItAfterwards)
{
    std::string dir = makeTempDir();
    std::string bundle = dir + "/default.xml";
    std::string docs = dir + "/user_option.xml";
    std::string big(12000, 'x'); // longer than any fixed copy buffer
    big += "<end/>";
    writeFile(bundle, big);

    ASSERT_TRUE(platform::copyDefaultUserOptions(bundle, docs));
    EXPECT_EQ(big, readFile(docs));

    writeFile(docs, "mine");
    ASSERT_TRUE(platform::copyDefaultUserOptions(bundle, docs));
    EXPECT_EQ("mine", readFile(docs));

    // A missing default leaves the documents file absent.
    std::string other = dir + "/other.xml";
    EXPECT_FALSE(platform::copyDefaultUserOptions(dir + "/missing.xml", other));
    EXPECT_NE(0, ::access(other.c_str(), F_OK));

    // A link to a missing file in its place: the copy takes the link's place
    // and says so once, naming the link's target (which is not made).
    const std::string linked = dir + "/linked.xml", target = dir + "/elsewhere/user_option.xml";
    ASSERT_EQ(0, ::symlink(target.c_str(), linked.c_str()));
    testing::internal::CaptureStderr();
    const bool copied = platform::copyDefaultUserOptions(bundle, linked);
    const bool again = platform::copyDefaultUserOptions(bundle, linked);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(copied);
    ASSERT_TRUE(again);
    EXPECT_EQ(big, readFile(linked));
    struct stat st {};
    ASSERT_EQ(0, ::lstat(linked.c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(0, ::access(target.c_str(), F_OK));
    const std::string words = linked + " was a link to " + target;
    const std::size_t at = said.find(words);
    EXPECT_NE(std::string::npos, at) << said;
    EXPECT_EQ(std::string::npos, said.find(words, at + 1)) << "said twice: " << said;
}

TEST(StartUp, PreparesDirectoriesFromOverrides)
{
    std::string dir = makeTempDir();
    std::string res = dir + "/Bin";
    ::mkdir(res.c_str(), 0700);
    ::mkdir((res + "/config").c_str(), 0700);
    ::mkdir((res + "/config/local").c_str(), 0700);
    for (const std::string& name : platform::requiredResourceFiles())
        writeFile(res + "/" + name, "<set/>");
    std::string data = dir + "/数据";

    // Only the directories matter here: take the game out of the registry.
    Plug::CreateModuleFn create = nullptr;
    Plug::FreeModuleFn free = nullptr;
    ASSERT_EQ(1, Plug::g_manager->findModule("GameMain", &create, &free));
    const std::type_info* iface = Plug::g_manager->interfaceOf("GameMain");
    Plug::g_manager->unregisterModule("GameMain");

    platform::setResourceDirOverride(res);
    platform::setDataDirOverride(data);
    auto result = platform::startUp();
    platform::setResourceDirOverride("");
    platform::setDataDirOverride("");
    Plug::g_manager->registerModule("GameMain", create, free, iface);

    EXPECT_EQ(platform::StartResult::NoGameMain, result);
    EXPECT_EQ(res + "/", platform::resourceRoot());
    EXPECT_EQ(std::wstring(L"/tmp/") + std::wstring(Plug::context()->writableDir).substr(5),
              std::wstring(Plug::context()->writableDir));
    EXPECT_NE(std::wstring::npos, std::wstring(Plug::context()->writableDir).find(L"/数据/"));
    EXPECT_EQ("<set/>", readFile(data + "/user_option.xml"));
}

TEST(StartUp, RefusesAResourceRootThatModulesWouldCut)
{
    platform::setResourceDirOverride("/tmp/" + std::string(300, 'a'));
    EXPECT_EQ(platform::StartResult::BadResourceDir, platform::startUp());
    platform::setResourceDirOverride("");
}

TEST(Lifecycle, Transitions)
{
    platform::setActive(true);
    platform::applicationWillResignActive();
    EXPECT_FALSE(platform::isActive());
    platform::applicationDidBecomeActive(); // back from an alert, no background trip
    EXPECT_TRUE(platform::isActive());

    platform::applicationWillResignActive();
    platform::applicationDidEnterBackground();
    EXPECT_FALSE(platform::isActive());
    platform::applicationWillEnterForeground();
    EXPECT_TRUE(platform::isActive());

    platform::clearMemoryWarning();
    platform::applicationDidReceiveMemoryWarning();
    EXPECT_TRUE(platform::memoryWarning());
    platform::clearMemoryWarning();
    EXPECT_FALSE(platform::memoryWarning());
}

// A thread with nothing to do while the program is active sleeps until it is
// not, or until it is told to stop; it is woken, not polling.
TEST(Lifecycle, WaitingForInactivityEndsOnResigningOrOnStop)
{
    platform::setActive(true);
    auto waiter = [](std::atomic<bool>& stop) {
        return std::async(std::launch::async,
                          [&stop] { return platform::waitUntilInactive([&] { return stop.load(); }); });
    };
    const auto deadline = std::chrono::seconds(30);

    std::atomic<bool> stop{false};
    auto resigned = waiter(stop);
    EXPECT_EQ(std::future_status::timeout, resigned.wait_for(std::chrono::milliseconds(20)));
    platform::applicationWillResignActive();
    ASSERT_EQ(std::future_status::ready, resigned.wait_for(deadline));
    EXPECT_TRUE(resigned.get());
    EXPECT_TRUE(platform::waitUntilInactive([] { return false; })) << "already inactive: no wait";

    platform::applicationDidBecomeActive();
    auto stopped = waiter(stop);
    stop = true;
    platform::wakeActivityWaiters();
    ASSERT_EQ(std::future_status::ready, stopped.wait_for(deadline));
    EXPECT_FALSE(stopped.get());
    platform::setActive(true);
}

TEST(Lifecycle, EventsPostedFromOtherThreadsRunInThePump)
{
    int ran = 0;
    std::thread t([&] {
        platform::postPlatformEvent([&] { ++ran; });
        platform::postPlatformEvent([&] { ++ran; });
    });
    t.join();
    platform::pumpRunLoop();
    EXPECT_EQ(2, ran);

    // The loop ends when quit is requested, e.g. by a posted window-close event.
    int turns = 0;
    platform::postPlatformEvent([] { platform::requestQuit(); });
    platform::mainLoop([&] { return ++turns < 100; });
    EXPECT_TRUE(platform::quitRequested());
    EXPECT_LT(turns, 5);
    platform::resetQuit();
}

// The restart's end of the loop: quit with status 0, the restart asked; a
// reset clears both.
TEST(Lifecycle, ARestartEndsTheLoopAndAResetForgetsIt)
{
    int turns = 0;
    platform::postPlatformEvent([] { platform::requestRestart(); });
    platform::mainLoop([&] { return ++turns < 100; });
    EXPECT_TRUE(platform::quitRequested());
    EXPECT_TRUE(platform::restartRequested());
    EXPECT_EQ(0, platform::exitStatus());
    EXPECT_LT(turns, 5);
    platform::resetQuit();
    EXPECT_FALSE(platform::restartRequested());
}

// Run by the test below as the new program: names itself as ps shows it and
// the descriptors it holds.
TEST(Lifecycle, DISABLED_NamesItsOpenDescriptors)
{
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    std::printf("named: %s\n", name.c_str());
    char self[4096] = {0};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) > 0)
        std::printf("file: %s\n", self);
    std::string line = "open descriptors:";
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* e = ::readdir(fds))
            if (e->d_name[0] != '.')
                line += std::string(" ") + e->d_name;
        ::closedir(fds);
    }
    std::printf("%s\n", line.c_str());
}

// A new run in the process's place is this same program with the command
// line given, under its own name, and it holds nothing of the old run but the
// terminal: a link left open would keep the old run's game session alive at
// its server.
TEST(Lifecycle, StartingAgainRunsTheProgramAnewWithNothingOfTheOldRunOpen)
{
    constexpr int kPlanted = 77;
    int out[2], planted[2];
    ASSERT_EQ(0, ::pipe(out));
    ASSERT_EQ(0, ::pipe(planted));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(planted[1], kPlanted); // as a socket of the old run: no close-on-exec
        char a0[] = "unit_tests", a1[] = "--gtest_filter=Lifecycle.DISABLED_NamesItsOpenDescriptors",
             a2[] = "--gtest_also_run_disabled_tests";
        char* argv[] = {a0, a1, a2, nullptr};
        // The new run is a whole run of the tests' program, not a shard of one.
        for (const char* v :
             {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT"})
            ::unsetenv(v);
        platform::startAgain(argv);
        ::_exit(3);
    }
    ::close(out[1]);
    ::close(planted[0]);
    ::close(planted[1]);
    const ChildOutput run = readUntilExit(child, out[0]);
    const std::string& text = run.text;
    ASSERT_NE(-1, run.status) << "the new run did not end by itself:\n" << text;
    EXPECT_EQ(0, run.status) << text;
    const std::size_t at = text.find("open descriptors:");
    ASSERT_NE(std::string::npos, at) << "the new run is not this program with the command line given:\n" << text;
    std::vector<std::string> open;
    std::istringstream list(text.substr(at + 17, text.find('\n', at) - at - 17));
    for (std::string fd; list >> fd;)
        open.push_back(fd);
    EXPECT_EQ(open.end(), std::find(open.begin(), open.end(), std::to_string(kPlanted))) << text.substr(at, 200);
    // The kernel's name of a process: the first 15 bytes of its file's name.
    char self[4096] = {0};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string file = std::string(self).substr(std::string(self).rfind('/') + 1);
    EXPECT_NE(std::string::npos, text.find("named: " + file.substr(0, 15) + "\n")) << text;
}

// Run by the test below as the new program: takes the data folder, says so,
// and holds it until its standard input ends.
TEST(Lifecycle, DISABLED_TakesTheDataFolder)
{
    const char* dir = std::getenv("CUBECLIENT_TEST_LOCKED_DIR");
    std::printf("data folder: [%s]\n", dir ? platform::dataDirInUse(dir).c_str() : "no folder");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
}

namespace {

// What a child wrote on fd up to and with a line it says (or all it wrote,
// when it ends before that).
std::string readUntilSaid(int fd, const char* said)
{
    std::string text;
    char buf[4096];
    while (text.find(said) == std::string::npos) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, std::size_t(n));
    }
    return text;
}

// Whether another process could take the folder now: its lock file (when it
// exists) and the folder itself, each tried without waiting and let go at once.
bool folderFree(const std::string& dir)
{
    bool free = true;
    for (const std::string& path : {dir + "/" + platform::kDataLockFile, dir}) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::flock(fd, LOCK_UN);
        else
            free = false;
        ::close(fd);
    }
    return free;
}

} // namespace

// The run that starts again in the process's place holds its data folder
// from the exec on: a second program that tries all the while (as a launcher
// retrying does) never finds it free, and once the new run ends it is free.
TEST(Lifecycle, ANewRunInTheProcessPlaceHoldsItsDataFolderThroughout)
{
    const std::string dir = testsupport::makeTempDir();
    int out[2], in[2];
    ASSERT_EQ(0, ::pipe(out));
    ASSERT_EQ(0, ::pipe(in));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(in[0], 0);
        if (!platform::dataDirInUse(dir).empty() || !platform::dataDirInUse(dir).empty())
            ::_exit(4); // taken, and still this process's at a second check
        ::setenv("CUBECLIENT_TEST_LOCKED_DIR", dir.c_str(), 1);
        (void)!::write(1, "taken\n", 6);
        char a0[] = "unit_tests", a1[] = "--gtest_filter=Lifecycle.DISABLED_TakesTheDataFolder",
             a2[] = "--gtest_also_run_disabled_tests";
        char* argv[] = {a0, a1, a2, nullptr};
        for (const char* v :
             {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT"})
            ::unsetenv(v);
        platform::startAgain(argv);
        ::_exit(3);
    }
    ::close(out[1]);
    ::close(in[0]);
    // Tried about every millisecond from the old run's hold until the new run
    // says it holds the folder.
    std::string text = readUntilSaid(out[0], "taken\n");
    char buf[4096];
    ASSERT_NE(std::string::npos, text.find("taken\n")) << text;
    int tries = 0, freeAt = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (text.find("data folder:") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        ++tries;
        if (!freeAt && folderFree(dir))
            freeAt = tries;
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 1) > 0) {
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0)
                break;
            text.append(buf, std::size_t(n));
        }
    }
    EXPECT_EQ(0, freeAt) << "the folder was free at try " << freeAt << " of " << tries;
    EXPECT_FALSE(folderFree(dir)) << "held by the new run";
    ::close(in[1]);
    const ChildOutput run = readUntilExit(child, out[0]);
    text += run.text;
    ASSERT_NE(-1, run.status) << "the new run did not end by itself:\n" << text;
    EXPECT_EQ(0, run.status) << text;
    EXPECT_NE(std::string::npos, text.find("data folder: []")) << text;
    EXPECT_TRUE(folderFree(dir)) << "the run ended: the folder is free";
}

// A program file replaced since the start (an update): the new run is the
// file now at the program's path, under the program's name.
TEST(Lifecycle, StartingAgainAfterAnUpdateRunsTheProgramNowAtItsPath)
{
    char self[4096] = {0};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string program = testsupport::makeTempDir() + "/cubeprog";
    // Linked, not copied (the test program is large): removing the link and
    // making it again is, for the running program, its file replaced.
    if (::link(self, program.c_str()) != 0)
        GTEST_SKIP() << "the test program cannot be linked beside the temporary folder";
    int out[2], in[2];
    ASSERT_EQ(0, ::pipe(out));
    ASSERT_EQ(0, ::pipe(in));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(in[0], 0);
        for (const char* v :
             {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT"})
            ::unsetenv(v);
        ::execl(program.c_str(), program.c_str(), "--gtest_filter=Lifecycle.DISABLED_StartsAgainWhenTold",
                "--gtest_also_run_disabled_tests", nullptr);
        ::_exit(3);
    }
    ::close(out[1]);
    ::close(in[0]);
    std::string text = readUntilSaid(out[0], "waiting\n");
    ASSERT_NE(std::string::npos, text.find("waiting\n")) << text;
    ASSERT_EQ(0, ::unlink(program.c_str()));
    ASSERT_EQ(0, ::link(self, program.c_str()));
    ASSERT_EQ(1, ::write(in[1], "\n", 1));
    ::close(in[1]);
    const ChildOutput run = readUntilExit(child, out[0]);
    text += run.text;
    ASSERT_NE(-1, run.status) << text;
    EXPECT_EQ(0, run.status) << text;
    EXPECT_NE(std::string::npos, text.find("named: cubeprog\n")) << text;
    EXPECT_NE(std::string::npos, text.find("file: " + program + "\n")) << text;
}

// A program removed while it runs, started by its bare name through PATH:
// the new run is still the program's own file, never another program of that
// name further on PATH.
TEST(Lifecycle, StartingAgainAfterItsFileIsRemovedRunsItselfNotAnotherOnThePath)
{
    char self[4096] = {0};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string bin = testsupport::makeTempDir(), elsewhere = testsupport::makeTempDir();
    const std::string program = bin + "/cubeclient", other = elsewhere + "/cubeclient";
    if (::link(self, program.c_str()) != 0)
        GTEST_SKIP() << "the test program cannot be linked beside the temporary folder";
    writeFile(other, "#!/bin/sh\necho 'another program'\n");
    ASSERT_EQ(0, ::chmod(other.c_str(), 0755));
    int out[2], in[2];
    ASSERT_EQ(0, ::pipe(out));
    ASSERT_EQ(0, ::pipe(in));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(in[0], 0);
        for (const char* v :
             {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT"})
            ::unsetenv(v);
        ::setenv("PATH", (bin + ":" + elsewhere).c_str(), 1);
        ::execlp("cubeclient", "cubeclient", "--gtest_filter=Lifecycle.DISABLED_StartsAgainWhenTold",
                 "--gtest_also_run_disabled_tests", nullptr);
        ::_exit(3);
    }
    ::close(out[1]);
    ::close(in[0]);
    std::string text = readUntilSaid(out[0], "waiting\n");
    ASSERT_NE(std::string::npos, text.find("waiting\n")) << text;
    ASSERT_EQ(0, ::unlink(program.c_str()));
    ASSERT_EQ(1, ::write(in[1], "\n", 1));
    ::close(in[1]);
    const ChildOutput run = readUntilExit(child, out[0]);
    text += run.text;
    ASSERT_NE(-1, run.status) << text;
    EXPECT_EQ(0, run.status) << text;
    EXPECT_EQ(std::string::npos, text.find("another program")) << text;
    EXPECT_NE(std::string::npos, text.find("open descriptors:")) << text;
    EXPECT_NE(std::string::npos, text.find("file: " + program + " (deleted)\n")) << text;
}

// Run by the tests above: starts again under the name it was started by once
// a line comes on its standard input.
TEST(Lifecycle, DISABLED_StartsAgainWhenTold)
{
    std::printf("waiting\n");
    std::fflush(stdout);
    char c;
    if (::read(0, &c, 1) != 1)
        return;
    std::string name;
    std::getline(std::ifstream("/proc/self/cmdline"), name, '\0');
    std::vector<char> a0(name.begin(), name.end());
    a0.push_back('\0');
    char a1[] = "--gtest_filter=Lifecycle.DISABLED_NamesItsOpenDescriptors", a2[] = "--gtest_also_run_disabled_tests";
    char* argv[] = {a0.data(), a1, a2, nullptr};
    platform::startAgain(argv);
    std::printf("did not start again\n");
}

// A lock file removed or replaced under the program that holds the folder
// does not let a second one in; the lock file is never made through a link.
TEST(DataFolderLock, AFolderHeldStaysHeldAndTheLockFileIsNeverFollowed)
{
    const std::string dir = testsupport::makeTempDir();
    int out[2], in[2];
    ASSERT_EQ(0, ::pipe(out));
    ASSERT_EQ(0, ::pipe(in));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(out[0]);
        ::close(in[1]);
        const bool took = platform::dataDirInUse(dir).empty();
        ::unlink((dir + "/" + platform::kDataLockFile).c_str()); // someone tidies the folder
        (void)!::write(out[1], took ? "y" : "n", 1);
        char c;
        while (::read(in[0], &c, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(out[1]);
    ::close(in[0]);
    char took = 0;
    ASSERT_EQ(1, ::read(out[0], &took, 1));
    ASSERT_EQ('y', took);
    EXPECT_EQ(platform::kDataDirTaken, platform::dataDirInUse(dir)) << "a second one beside the first";
    ::close(in[1]);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ("", platform::dataDirInUse(dir)) << "free once the first ended";

    // A dangling link in the lock file's place: refused, its target not made.
    const std::string other = testsupport::makeTempDir(), target = testsupport::makeTempDir() + "/made";
    ASSERT_EQ(0, ::symlink(target.c_str(), (other + "/" + platform::kDataLockFile).c_str()));
    const std::string said = platform::dataDirInUse(other);
    EXPECT_NE(std::string::npos, said.find("symbolic link")) << said;
    EXPECT_NE(0, ::access(target.c_str(), F_OK)) << "the link's target was made";
}

TEST(PlatformQueries, MemoryAndIdentity)
{
    EXPECT_GT(platform::getPhysicalMemoryMB(), 0);
    auto rss = platform::getResidentMemoryMB();
    ASSERT_TRUE(rss.has_value());
    EXPECT_GT(*rss, 0.0);

    std::string dir = makeTempDir();
    platform::setDataDirOverride(dir);
    std::string id = platform::getAdvertisingId();
    EXPECT_TRUE(
        std::regex_match(id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")));
    EXPECT_EQ(id, platform::getAdvertisingId()); // kept across calls and starts
    platform::setDataDirOverride("");

    platform::Analytics::start("APP", "213700000");
    auto calls = platform::Analytics::calls();
    EXPECT_EQ("start APP 213700000", calls.back());
}

namespace {

// The id of a process that has ended.
pid_t endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

bool present(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Files beside `file` named like a killed write's temporary file, each with
// whether a write of the program makes that very name for a process that is
// gone. Only those may go.
std::vector<std::pair<std::string, bool>> leftoversBeside(const std::string& file, pid_t gone)
{
    const std::string id = std::to_string(gone);
    const std::string dir = file.substr(0, file.find_last_of('/'));
    const std::string target = dir + "/not-ours";
    writeFile(target, "not ours");
    std::vector<std::pair<std::string, bool>> names = {
        {file + ".tmp" + id, true},
        {file + ".tmp0" + id, false},
        {file + ".tmp00" + id, false},
        {file + ".tmp+" + id, false},
        {file + ".tmp-" + id, false},
        {file + ".tmp" + id + ".bak", false},
        {file + ".tmp" + id + "0000000000", false}, // no process id has that many digits
        {file + ".tmp", false},
        {file + ".tmp0", false},
        {file + ".tmp" + std::to_string(::getppid()), false}, // a writer still running
    };
    for (const auto& [name, ours] : names)
        writeFile(name, "half a write");
    // A link and a folder by the name a write makes: not a write's file.
    const std::string link = file + ".tmp" + std::to_string(gone + 1), folder = file + ".tmp" + std::to_string(gone + 2);
    EXPECT_EQ(0, ::symlink(target.c_str(), link.c_str()));
    EXPECT_EQ(0, ::mkdir(folder.c_str(), 0700));
    names.push_back({link, false});
    names.push_back({folder, false});
    return names;
}

void expectOnlyTheWritesOwnGone(const std::vector<std::pair<std::string, bool>>& names)
{
    for (const auto& [name, ours] : names)
        EXPECT_EQ(!ours, present(name)) << name << (ours ? " outlived" : " was removed");
}

} // namespace

// A write removes the temporary files of its file's earlier writes killed
// before their rename: only names it makes itself, of a process that is
// gone; another file's go with that file's next write.
TEST(AtomicWrite, RemovesOnlyTheTemporaryNamesItsWritesMake)
{
    const std::string dir = makeTempDir(), file = dir + "/store_credits.txt", other = dir + "/accounts.txt";
    const pid_t gone = endedProcess();
    const auto names = leftoversBeside(file, gone);
    const std::string othersLeftover = other + ".tmp" + std::to_string(gone);
    writeFile(othersLeftover, "half a write");

    ASSERT_TRUE(platform::writeFileAtomically(file, "kept\n", 0600));
    EXPECT_EQ("kept\n", readFile(file));
    expectOnlyTheWritesOwnGone(names);
    EXPECT_EQ("not ours", readFile(dir + "/not-ours"));
    EXPECT_TRUE(present(othersLeftover)) << "another file's temporary went with this file's write";

    ASSERT_TRUE(platform::writeFileAtomically(other, "a\n"));
    EXPECT_FALSE(present(othersLeftover));
}

// A run killed in the middle of a write leaves its temporary file; the next
// start removes it, in the data folder, its preferences and caches and the
// keychain folder, though the start writes nothing to that file.
TEST(StartUp, RemovesTheTemporaryFilesOfAKilledRunsWrites)
{
    const std::string dir = makeTempDir(), res = dir + "/Bin", data = dir + "/data";
    for (const std::string& d : {res, res + "/config", res + "/config/local", data, data + "/Preferences",
                                 data + "/Caches", data + "-keychain"})
        ASSERT_EQ(0, ::mkdir(d.c_str(), 0700)) << d;
    for (const std::string& name : platform::requiredResourceFiles())
        writeFile(res + "/" + name, "<set/>");
    const pid_t gone = endedProcess();
    auto names = leftoversBeside(data + "/store_credits.txt", gone);
    for (const std::string& file : {data + "/Preferences/quenrix-userinfo.plist", data + "/Caches/x.plist",
                                    data + "-keychain/service.plist"}) {
        names.push_back({file + ".tmp" + std::to_string(gone), true});
        names.push_back({file + ".tmp0" + std::to_string(gone), false});
        for (std::size_t i = names.size() - 2; i < names.size(); ++i)
            writeFile(names[i].first, "half a write");
    }

    const std::wstring writable = Plug::context()->writableDir;
    platform::setResourceDirOverride(res);
    platform::setDataDirOverride(data);
    const platform::StartResult result = platform::prepareFolders();
    platform::setResourceDirOverride("");
    platform::setDataDirOverride("");
    std::wcsncpy(Plug::context()->writableDir, writable.c_str(), 511);
    ASSERT_EQ(platform::StartResult::Ok, result);
    expectOnlyTheWritesOwnGone(names);
    EXPECT_EQ("not ours", readFile(data + "/not-ours"));
}
