#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "BuildPaths.h"  // paths of this build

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

namespace {

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Runs the program without a display, so a start that gets past its checks
// ends at the window.
int runProgram(const std::string& args, std::string& out)
{
    return run("env -u DISPLAY -u WAYLAND_DISPLAY '" CUBECLIENT_PROGRAM "' " + args, out);
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// A folder path of exactly `bytes` bytes (no trailing "/") under a fresh
// temporary folder, with its parents made.
std::string pathOfLength(std::size_t bytes)
{
    std::string path = testsupport::makeTempDir();
    while (path.size() + 1 < bytes) {
        const std::size_t part = std::min<std::size_t>(60, bytes - path.size() - 1);
        path += "/" + std::string(part, 'd');
        ::mkdir(path.c_str(), 0700);
    }
    return path;
}

} // namespace

// A folder the game cannot use stops the start with a sentence naming the
// folder and the reason, and a failure status. Nothing is written anywhere
// first: the install id used to be written before the folders were checked.
TEST(Program, UnusableFoldersAreNamedWithTheReasonAndNothingIsWritten)
{
    const std::string res = testsupport::resourceDir();
    const std::string tmp = testsupport::makeTempDir();
    const std::string file = tmp + "/a-file";
    {
        std::ofstream(file) << "not a folder";
    }
    const std::string emptyDir = testsupport::makeTempDir();
    // The real tree behind a root so long that its deepest files pass 250 bytes.
    const std::string longRoot = pathOfLength(236) + "/Bin";
    ASSERT_EQ(0, ::symlink(res.c_str(), longRoot.c_str()));
    std::string longData = tmp;
    for (int i = 0; i < 6; ++i)
        longData += "/" + std::string(100, 'd'); // more than the game keeps; never made
    // The keychain folder beside a fresh data folder: a file, and a link to a folder.
    const std::string fileKeychainData = testsupport::makeTempDir() + "/game";
    {
        std::ofstream(fileKeychainData + "-keychain") << "not a folder";
    }
    const std::string linkKeychainData = testsupport::makeTempDir() + "/game";
    ASSERT_EQ(0, ::symlink(testsupport::makeTempDir().c_str(), (linkKeychainData + "-keychain").c_str()));

    struct Case {
        std::string resources;
        std::string data;
        std::vector<std::string> said;
    };
    std::vector<Case> cases = {
        {"/nonexistent", "", {"resource folder '/nonexistent'", "does not exist"}},
        {file, "", {"resource folder '" + file + "'", "not a folder"}},
        {emptyDir, "", {"resource folder '" + emptyDir + "'", "has no config/"}},
        {longRoot, "", {"resource folder '" + longRoot + "'", "too long", "250"}},
        {res, file, {"data folder '" + file + "'", "not a folder"}},
        {res, file + "/sub", {"data folder '" + file + "/sub'", "cannot be created"}},
        {res, "/proc/x", {"data folder '/proc/x'", "cannot be created"}},
        {res, "/proc", {"data folder '/proc'", "cannot be written"}},
        {res, longData, {"data folder '" + longData + "'", "too long"}},
        {res, fileKeychainData, {"keychain folder '" + fileKeychainData + "-keychain'", "not a folder", "--data"}},
        {res, linkKeychainData, {"keychain folder '" + linkKeychainData + "-keychain'", "symbolic link", "--data"}},
    };
    if (::geteuid() != 0) { // root writes in a read-only folder all the same
        const std::string readOnly = testsupport::makeTempDir();
        ::chmod(readOnly.c_str(), 0500);
        cases.push_back({res, readOnly, {"data folder '" + readOnly + "'", "cannot be written"}});
    }
    for (const Case& c : cases) {
        const std::string data = c.data.empty() ? testsupport::makeTempDir() + "/fresh" : c.data;
        std::string out;
        const int status = runProgram("--resources " + quoted(c.resources) + " --data " + quoted(data), out);
        EXPECT_EQ(1, status) << out;
        for (const std::string& words : c.said)
            EXPECT_NE(std::string::npos, out.find(words)) << "wanted: " << words << "\n" << out;
        EXPECT_EQ(std::string::npos, out.find("set.")) << out; // no lookup key
        if (c.data.empty() || c.data == longData)
            EXPECT_FALSE(exists(data)) << "the data folder was made for " << c.resources;
    }
    for (const std::string& kept : {file, fileKeychainData + "-keychain"})
        EXPECT_EQ("not a folder", [&] {
            std::string s;
            std::getline(std::ifstream(kept), s);
            return s;
        }()) << kept;
}

// Language tables without the texts of the start (damaged, or from another
// version) still give the player words, not lookup keys.
TEST(Program, StartUpTextsHaveBuiltInWording)
{
    const std::string res = testsupport::resourceDir();
    const std::string root = testsupport::makeTempDir();
    ::mkdir((root + "/config").c_str(), 0700);
    ::mkdir((root + "/config/local").c_str(), 0700);
    std::string out;
    for (const char* name : {"config/global.txt", "config/strings.txt", "config/option.xml",
                             "config/user_option.xml", "config/terrain.jml"})
        ASSERT_EQ(0, run("cp '" + res + "/" + name + "' '" + root + "/" + name + "'", out)) << out;
    for (const char* name : {"config/local/cn.xml", "config/local/en.xml"}) {
        std::ofstream(root + "/" + name) << "<?xml version=\"1.0\" encoding=\"utf-8\"?><set></set>";
    }
    out.clear();
    const int status =
        runProgram("--resources " + quoted(root) + " --data " + quoted(testsupport::makeTempDir()), out);
    EXPECT_NE(0, status) << out;
    EXPECT_NE(std::string::npos, out.find("无法打开游戏窗口")) << out;
    EXPECT_EQ(std::string::npos, out.find("set.")) << out;
}

TEST(Program, FolderOptionsTakeTheirValueEitherWayAndSayWhenItIsMissing)
{
    const std::string res = testsupport::resourceDir();
    struct Missing {
        const char* args;
        const char* option;
    };
    for (const Missing& m : {Missing{"--data", "--data"}, Missing{"--resources", "--resources"},
                             Missing{"--data= --resources /x", "--data"},
                             Missing{"--data --resources /x", "--data"}, Missing{"--resources=", "--resources"}}) {
        std::string out;
        EXPECT_EQ(2, runProgram(m.args, out)) << m.args;
        EXPECT_NE(std::string::npos, out.find(std::string("option '") + m.option + "' needs a folder"))
            << m.args << ": " << out;
        EXPECT_EQ(std::string::npos, out.find("unknown option")) << out;
    }

    const std::string data = testsupport::makeTempDir() + "/given";
    std::string out;
    EXPECT_EQ(1, runProgram("--resources=" + quoted(res) + " --data=" + quoted(data), out)) << out;
    EXPECT_NE(std::string::npos, out.find("无法打开游戏窗口")) << out; // got as far as the window
    EXPECT_TRUE(exists(data + "/user_option.xml")) << out;
}

// A second start on a data folder that a running program holds is refused
// with a sentence naming the folder, and writes nothing there. A folder whose
// program ended, or died and left its lock file, is used as ever.
TEST(Program, ASecondStartOnADataFolderInUseIsRefused)
{
    const std::string res = testsupport::resourceDir();
    const std::string data = testsupport::makeTempDir();
    // The running program's hold of the folder.
    const int held = ::open((data + "/.cubeclient.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, ::flock(held, LOCK_EX | LOCK_NB));
    std::string out;
    EXPECT_EQ(1, runProgram("--resources " + quoted(res) + " --data " + quoted(data), out)) << out;
    EXPECT_NE(std::string::npos, out.find("data folder '" + data + "'")) << out;
    EXPECT_NE(std::string::npos, out.find("another cubeclient is running on it")) << out;
    EXPECT_FALSE(exists(data + "/user_option.xml")) << out;

    ::close(held); // it ended, or crashed: the lock file stays, unlocked
    out.clear();
    EXPECT_EQ(1, runProgram("--resources " + quoted(res) + " --data " + quoted(data), out)) << out;
    EXPECT_NE(std::string::npos, out.find("无法打开游戏窗口")) << out; // got as far as the window
    EXPECT_EQ(std::string::npos, out.find("running on it")) << out;

    // A folder or a link in the lock file's place: refused with what to remove,
    // not as a folder in use; a link's target is not made.
    const std::string target = testsupport::makeTempDir() + "/made-by-the-link";
    for (const char* kind : {"a folder", "a symbolic link"}) {
        const std::string dir = testsupport::makeTempDir(), lock = dir + "/.cubeclient.lock";
        ASSERT_EQ(0, kind[2] == 'f' ? ::mkdir(lock.c_str(), 0700) : ::symlink(target.c_str(), lock.c_str()));
        out.clear();
        EXPECT_EQ(1, runProgram("--resources " + quoted(res) + " --data " + quoted(dir), out)) << out;
        EXPECT_NE(std::string::npos, out.find("its lock file .cubeclient.lock is " + std::string(kind))) << out;
        EXPECT_NE(std::string::npos, out.find("remove '" + lock + "'")) << out;
        EXPECT_EQ(std::string::npos, out.find("close it first")) << out;
        EXPECT_FALSE(exists(dir + "/user_option.xml")) << out;
    }
    EXPECT_FALSE(exists(target));
}

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text of <set><key>, or "(none)"; "(no set root)" when the file is not one
// <set> element.
std::string valueOf(const std::string& xml, const std::string& key)
{
    const std::size_t open = xml.find("<set>"), close = xml.rfind("</set>");
    if (open == std::string::npos || close == std::string::npos || xml.find("<set>", open + 1) != std::string::npos ||
        xml.find_first_not_of(" \t\r\n", close + 6) != std::string::npos)
        return "(no set root)";
    const std::size_t at = xml.find("<" + key + ">");
    if (at == std::string::npos)
        return "(none)";
    const std::size_t from = at + key.size() + 2;
    return xml.substr(from, xml.find("</" + key + ">", from) - from);
}

} // namespace

// A damaged or odd option file gives the shipped options: a file that cannot be
// read as one <set> is moved aside and replaced by the shipped one, a missing
// key or a value the game cannot be played with takes the shipped value, and
// the file saved at the start holds them all.
TEST(Program, DamagedOrOddUserOptionsStartFromTheShippedOnes)
{
    const std::string res = testsupport::resourceDir();
    const std::string shipped = readAll(res + "/config/user_option.xml");
    const std::vector<std::string> keys = {"language",   "visibility",     "视角速度", "游戏声音",
                                           "背景声音", "operatorMethod", "gEngine"};
    struct Case {
        const char* name;
        std::string file;
        bool setAside;
        std::vector<std::pair<std::string, std::string>> kept; // keys that keep the player's value
    };
    const Case cases[] = {
        {"cut short", "<?xml version=\"1.0\"?><set><language>en</language><visibility>7</vis", true, {}},
        {"another root", "<options><language>en</language><visibility>7</visibility></options>", true, {}},
        {"two roots", "<set><language>en</language></set><set><visibility>7</visibility></set>", false,
         {{"language", "en"}, {"visibility", "7"}}},
        {"empty", "", true, {}},
        {"only the language", "<set><language>en</language></set>", false, {{"language", "en"}}},
        {"out of range",
         "<set><visibility>-7</visibility><视角速度>99999</视角速度><游戏声音>abc</游戏声音>"
         "<背景声音>101</背景声音><language>en</language></set>",
         false,
         {{"language", "en"}}},
        {"in range", "<set><visibility>11</visibility><视角速度>2</视角速度><游戏声音>0</游戏声音></set>", false,
         {{"visibility", "11"}, {"视角速度", "2"}, {"游戏声音", "0"}}},
    };
    for (const Case& c : cases) {
        const std::string data = testsupport::makeTempDir();
        const std::string file = data + "/user_option.xml";
        std::ofstream(file, std::ios::binary) << c.file;
        std::string out;
        EXPECT_EQ(1, runProgram("--resources " + quoted(res) + " --data " + quoted(data), out)) << c.name;
        // Started as far as the window, in the language the options chose.
        EXPECT_TRUE(out.find("无法打开游戏窗口") != std::string::npos ||
                    out.find("Cannot open the game window") != std::string::npos)
            << c.name << ": " << out;
        EXPECT_EQ(c.setAside, exists(file + ".bad")) << c.name << ": " << out;
        if (c.setAside) {
            EXPECT_EQ(c.file, readAll(file + ".bad")) << c.name;
            EXPECT_NE(std::string::npos, out.find("moved to " + file + ".bad")) << c.name << ": " << out;
        }
        const std::string saved = readAll(file);
        for (const std::string& key : keys) {
            std::string want = valueOf(shipped, key);
            for (const auto& [k, v] : c.kept)
                if (k == key)
                    want = v;
            EXPECT_EQ(want, valueOf(saved, key)) << c.name << ", key " << key << ":\n" << saved;
        }
    }
}
