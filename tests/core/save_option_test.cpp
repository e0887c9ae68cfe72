#include "core/config/SaveOption.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "CoreFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using coretest::readFile;
using coretest::ScopedEngineBlock;
using coretest::writeFile;

namespace {

std::wstring wide(const std::string& s) { return utf8ToWide(s); }

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

const char* kOptions = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<set><language>cn</language><visibility> 7 </visibility><bad>12abc</bad>"
                       "<scale>2.5</scale><角色名>玩家一号</角色名>"
                       "<auto_testing><enabled>1</enabled></auto_testing></set>";

} // namespace

TEST(SaveOption, TypedLookupsReturnTheirDefaultsForAbsentOrNonNumericKeys)
{
    const std::string dir = testsupport::makeTempDir();
    writeFile(dir + "/o.xml", kOptions);
    SaveOption o;
    ASSERT_TRUE(o.load(wide(dir + "/o.xml").c_str()));

    struct IntCase {
        const wchar_t* key;
        int expected;
    };
    for (const IntCase& c :
         {IntCase{L"set.visibility", 7}, IntCase{L"set.auto_testing.enabled", 1}, IntCase{L"set.language", 0},
          IntCase{L"set.bad", 0}, IntCase{L"set.missing", 0}, IntCase{L"other.visibility", 0}})
        EXPECT_EQ(c.expected, o.getInt(c.key)) << c.key;
    EXPECT_DOUBLE_EQ(2.5, o.getFloat(L"set.scale"));
    EXPECT_DOUBLE_EQ(0.0, o.getFloat(L"set.language"));
    EXPECT_DOUBLE_EQ(0.0, o.getFloat(L"set.missing"));

    const wchar_t* missing = o.getString(L"set.missing");
    ASSERT_NE(nullptr, missing);
    EXPECT_STREQ(L"", missing);
    const wchar_t* first = o.getString(L"set.language");
    EXPECT_STREQ(L"cn", first);
    o.getString(L"set.角色名");
    EXPECT_STREQ(L"玩家一号", first); // the first pointer now shows the second value
}

TEST(SaveOption, RoundTripsChineseTextAndNestedKeysThroughSave)
{
    const std::string dir = testsupport::makeTempDir();
    const std::string path = dir + "/user_option.xml";
    SaveOption o;
    EXPECT_FALSE(o.load(wide(path).c_str())); // missing: empty tree, path kept
    EXPECT_EQ(1, o.setInt(L"set.auto_testing.enabled", 1));
    EXPECT_EQ(1, o.setString(L"set.角色名", L"玩家一号 «Ünïcødé»"));
    EXPECT_EQ(1, o.setFloat(L"set.视角速度", 0.75));
    EXPECT_EQ(1, o.setInt(L"set.游戏声音", -3));
    EXPECT_EQ(1, o.save());

    const std::string text = readFile(path);
    EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    EXPECT_NE(std::string::npos, text.find("<set>\n  <auto_testing>\n    <enabled>1</enabled>\n  </auto_testing>"));
    EXPECT_NE(std::string::npos, text.find("玩家一号"));

    SaveOption back;
    ASSERT_TRUE(back.load(wide(path).c_str()));
    EXPECT_EQ(1, back.getInt(L"set.auto_testing.enabled"));
    EXPECT_STREQ(L"玩家一号 «Ünïcødé»", back.getString(L"set.角色名"));
    EXPECT_DOUBLE_EQ(0.75, back.getFloat(L"set.视角速度"));
    EXPECT_EQ(-3, back.getInt(L"set.游戏声音"));
}

TEST(SaveOption, SaveReplacesTheFileAtomicallyAndFailsWithoutAPath)
{
    const std::string dir = testsupport::makeTempDir();
    const std::string path = dir + "/user_option.xml";
    writeFile(path, kOptions);
    // A second name for the old file: a write in place would change it too.
    ASSERT_EQ(0, ::link(path.c_str(), (dir + "/old.xml").c_str()));

    SaveOption o;
    ASSERT_TRUE(o.load(wide(path).c_str()));
    o.setString(L"set.language", L"en");
    ASSERT_EQ(1, o.save());
    EXPECT_EQ(std::string(kOptions), readFile(dir + "/old.xml"));
    EXPECT_NE(std::string::npos, readFile(path).find("<language>en</language>"));

    SaveOption fresh;
    fresh.setInt(L"set.x", 1);
    EXPECT_EQ(0, fresh.save()); // nothing loaded: no path

    SaveOption noFolder;
    noFolder.load(wide(dir + "/missing/dir/o.xml").c_str());
    EXPECT_EQ(0, noFolder.save());
}

TEST(SaveOption, RemoveKeyRemovesOnlyRootLevelChildrenOfThatExactName)
{
    const std::string dir = testsupport::makeTempDir();
    writeFile(dir + "/o.xml", kOptions);
    SaveOption o;
    ASSERT_TRUE(o.load(wide(dir + "/o.xml").c_str()));
    o.removeKey(L"set.language");
    EXPECT_STREQ(L"cn", o.getString(L"set.language"));
    o.removeKey(L"set");
    EXPECT_STREQ(L"", o.getString(L"set.language"));
    EXPECT_EQ(0, o.getInt(L"set.visibility"));
}

// A damaged file used to end the process at every start. It now reads as
// missing, and is moved aside so the next start begins from defaults.
TEST(SaveOption, AMalformedFileIsSetAsideAndReadsAsMissing)
{
    const std::string dir = testsupport::makeTempDir();
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"unclosed element", "<set><language>en</language><visibility>5</set>"},
        {"half written", std::string(kOptions).substr(0, 60)},
        {"not XML", "language = en"},
        {"invalid UTF-8", "<set><language>\xff\xfe</language></set>"},
    };
    // Each damaged file is kept: a later one takes the next free name.
    const std::string path = dir + "/user_option.xml";
    const std::string asides[] = {path + ".bad", path + ".bad.2", path + ".bad.3", path + ".bad.4"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        writeFile(path, c.bytes);
        SaveOption o;
        EXPECT_FALSE(o.load(wide(path).c_str())) << c.name;
        EXPECT_STREQ(L"", o.getString(L"set.language")) << c.name;
        EXPECT_FALSE(exists(path)) << c.name;
        for (std::size_t k = 0; k <= i; ++k)
            EXPECT_EQ(cases[k].bytes, readFile(asides[k])) << c.name << ", copy " << k;
    }

    // A failed load keeps what an earlier load read, and a later save writes a
    // sound file where the damaged one was.
    const std::string good = dir + "/good.xml";
    writeFile(good, kOptions);
    SaveOption o;
    ASSERT_TRUE(o.load(wide(good).c_str()));
    writeFile(dir + "/broken.xml", "<set>");
    EXPECT_FALSE(o.load(wide(dir + "/broken.xml").c_str()));
    EXPECT_STREQ(L"cn", o.getString(L"set.language"));
    ASSERT_EQ(1, o.save());
    SaveOption again;
    EXPECT_TRUE(again.load(wide(dir + "/broken.xml").c_str()));
    EXPECT_EQ(7, again.getInt(L"set.visibility"));

    // Nor is a file far too big to be options: it is not read at all.
    const std::string huge = dir + "/huge.xml";
    writeFile(huge, "<set>");
    ASSERT_EQ(0, ::truncate(huge.c_str(), 17 << 20));
    SaveOption h;
    EXPECT_FALSE(h.load(wide(huge).c_str()));
    EXPECT_TRUE(exists(huge));

    // A folder of that name is not a damaged file: it is left alone.
    ASSERT_EQ(0, ::mkdir((dir + "/folder.xml").c_str(), 0700));
    SaveOption f;
    EXPECT_FALSE(f.load(wide(dir + "/folder.xml").c_str()));
    EXPECT_TRUE(exists(dir + "/folder.xml"));
}

// Files with no options in them at all used to read as a file of no options;
// they are damaged like a file cut short.
TEST(SaveOption, AnEmptyFileIsSetAsideAndTheDefaultsStay)
{
    const std::string dir = testsupport::makeTempDir();
    const std::string path = dir + "/user_option.xml";
    for (const std::string& bytes : {std::string(), std::string(" \n\t\n"),
                                     std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- -->")}) {
        SCOPED_TRACE("\"" + bytes + "\"");
        ::unlink((path + ".bad").c_str());
        writeFile(path, bytes);
        SaveOption o;
        EXPECT_FALSE(o.load(wide(path).c_str()));
        EXPECT_FALSE(exists(path));
        EXPECT_EQ(bytes, readFile(path + ".bad"));
    }
    // An empty root is a file of no options, and sound.
    writeFile(path, "<set/>");
    SaveOption o;
    EXPECT_TRUE(o.load(wide(path).c_str()));
    EXPECT_TRUE(exists(path));
}

// Older versions wrote keys set without the root's name after its closing
// tag. Such a file is read with those keys inside the root, and written back
// well-formed.
TEST(SaveOption, ElementsBesideTheRootAreMovedIntoItAndSavedWellFormed)
{
    const std::string dir = testsupport::makeTempDir();
    const std::string path = dir + "/user_option.xml";
    writeFile(path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<set><language>en</language></set>\n"
                    "<默认服务器索引>3</默认服务器索引><language>cn</language>"
                    "<set><visibility>7</visibility><language>fr</language></set>");
    SaveOption o;
    ASSERT_TRUE(o.load(wide(path).c_str()));
    EXPECT_EQ(3, o.getInt(L"set.默认服务器索引"));
    EXPECT_STREQ(L"en", o.getString(L"set.language")) << "the root's own key wins";
    EXPECT_EQ(7, o.getInt(L"set.visibility")) << "a second <set> gives its keys";
    EXPECT_FALSE(o.has(L"set.set"));
    EXPECT_EQ(0, o.getInt(L"默认服务器索引"));
    ASSERT_EQ(1, o.save());
    const std::string saved = readFile(path);
    // One root, closed last: nothing after "</set>" but blanks.
    const std::size_t close = saved.find("</set>");
    ASSERT_NE(std::string::npos, close) << saved;
    EXPECT_EQ(std::string::npos, saved.find_first_not_of(" \n", close + 6)) << saved;
    SaveOption again;
    ASSERT_TRUE(again.load(wide(path).c_str()));
    EXPECT_EQ(3, again.getInt(L"set.默认服务器索引"));
}

// The readers recurse once per element: a file nested tens of thousands deep
// used to overflow the stack at every start. It is now refused as malformed.
TEST(SaveOption, AFileNestedTooDeepIsSetAsideLikeAnyDamagedFile)
{
    auto nested = [](int depth, bool closed) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<a>";
        text += "1";
        for (int i = 0; closed && i < depth; ++i)
            text += "</a>";
        return text;
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    const Case cases[] = {
        {"40,000 deep", nested(40000, true), false},
        {"40,000 opened, none closed", nested(40000, false), false},
        {"65 deep", nested(65, true), false},
        {"64 deep", nested(64, true), true},
    };
    for (const Case& c : cases) {
        const std::string path = testsupport::makeTempDir() + "/user_option.xml";
        writeFile(path, c.bytes);
        SaveOption o;
        EXPECT_EQ(c.loads, o.load(wide(path).c_str())) << c.name;
        EXPECT_EQ(c.loads, exists(path)) << c.name;
        EXPECT_EQ(!c.loads, exists(path + ".bad")) << c.name;
        if (c.loads) {
            std::wstring key = L"a";
            for (int i = 1; i < 64; ++i)
                key += L".a";
            EXPECT_EQ(1, o.getInt(key.c_str()));
        }
    }
}

// The reader takes a CDATA section beside the root element as text of the
// file itself; written back as plain text it made the saved file unreadable,
// so the next start set it aside and every option was lost.
TEST(SaveOption, WhatASaveWritesReadsBackWithEveryOption)
{
    const std::string body = "<set><language>en</language><visibility>9</visibility></set>";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"CDATA before the root", "<![CDATA[<note> & more]]>" + body},
        {"CDATA after the root", body + "<![CDATA[x]]>\n"},
        {"CDATA and a comment around it", "<!-- a --><![CDATA[1]]>" + body + "<![CDATA[2]]>"},
    };
    for (const Case& c : cases) {
        const std::string path = testsupport::makeTempDir() + "/user_option.xml";
        writeFile(path, c.bytes);
        SaveOption o;
        ASSERT_TRUE(o.load(wide(path).c_str())) << c.name;
        o.setInt(L"set.fullscreen", 1);
        ASSERT_EQ(1, o.save()) << c.name;

        SaveOption back;
        ASSERT_TRUE(back.load(wide(path).c_str())) << c.name << ":\n" << readFile(path);
        EXPECT_FALSE(exists(path + ".bad")) << c.name;
        EXPECT_STREQ(L"en", back.getString(L"set.language")) << c.name;
        EXPECT_EQ(9, back.getInt(L"set.visibility")) << c.name;
        EXPECT_EQ(1, back.getInt(L"set.fullscreen")) << c.name;
    }
}

// The file is laid out one element a line, children indented, whatever layout
// it was read in: the shipped one, one long line, or the blank lines an older
// save left. A value's own spaces stay.
TEST(SaveOption, ASaveWritesOneElementALineFromEveryOldLayout)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    const std::string expected = head + "<set>\n  <language>cn</language>\n  <角色名> a b </角色名>\n"
                                        "  <fullscreen>1</fullscreen>\n</set>\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"indented", head + "<set>\n  <language>cn</language>\n  <角色名> a b </角色名>\n</set>\n"},
        {"one line", head + "<set><language>cn</language><角色名> a b </角色名></set>"},
        {"blank lines of an older save", head + "<set>\n  \n  \n\n  <language>cn</language><角色名> a b </角色名></set>"},
        {"tabs and CRLF", head + "<set>\r\n\t<language>cn</language>\r\n\t<角色名> a b </角色名>\r\n</set>\r\n"},
    };
    for (const Case& c : cases) {
        const std::string path = testsupport::makeTempDir() + "/user_option.xml";
        writeFile(path, c.bytes);
        SaveOption o;
        ASSERT_TRUE(o.load(wide(path).c_str())) << c.name;
        o.setInt(L"set.fullscreen", 1);
        ASSERT_EQ(1, o.save()) << c.name;
        EXPECT_EQ(expected, readFile(path)) << c.name;
        SaveOption back;
        ASSERT_TRUE(back.load(wide(path).c_str())) << c.name;
        EXPECT_STREQ(L" a b ", back.getString(L"set.角色名")) << c.name;
        ASSERT_EQ(1, back.save()) << c.name;
        EXPECT_EQ(expected, readFile(path)) << c.name << ": a second save writes the same";
    }
}

// A character reference can name NUL, which no text file holds. Such a file used
// to load, and then every save failed: no change of an option was kept again.
// It is now damaged like any file that is not XML.
TEST(SaveOption, ACharacterReferenceNoFileCanHoldMakesTheFileDamaged)
{
    for (const char* ref : {"&#0;", "&#x0;", "&#;"}) {
        const std::string path = testsupport::makeTempDir() + "/user_option.xml";
        const std::string bytes =
            std::string("<set><角色名>a") + ref + "b</角色名><visibility>9</visibility></set>";
        writeFile(path, bytes);
        SaveOption o;
        EXPECT_FALSE(o.load(wide(path).c_str())) << ref;
        EXPECT_EQ(bytes, readFile(path + ".bad")) << ref;

        o.setInt(L"set.visibility", 5);
        ASSERT_EQ(1, o.save()) << ref;
        SaveOption back;
        ASSERT_TRUE(back.load(wide(path).c_str())) << ref;
        EXPECT_EQ(5, back.getInt(L"set.visibility")) << ref;
    }
}

// A file that is there but cannot be read still holds the player's options:
// saving the keys set since would lose every other one. The load says so
// once, saves included; a session saves many times.
TEST(SaveOption, AFileThatCannotBeReadIsNeverOverwrittenAndSaidOnce)
{
    ScopedEngineBlock eb;
    std::vector<std::string> logged;
    eb.block.log = [&](const wchar_t* text) { logged.push_back(wideToUtf8(text)); };

    const std::string dir = testsupport::makeTempDir();
    const std::string big = dir + "/big.xml"; // over the size cap
    writeFile(big, kOptions);
    ASSERT_EQ(0, ::truncate(big.c_str(), 17 << 20));
    const std::string folder = dir + "/folder.xml"; // a folder in its place
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    writeFile(folder + "/inside", "kept");
    const std::string endless = dir + "/endless.xml"; // a link to a device that never ends
    ASSERT_EQ(0, ::symlink("/dev/zero", endless.c_str()));

    for (const std::string& path : {big, folder, endless}) {
        struct stat before {};
        ASSERT_EQ(0, ::lstat(path.c_str(), &before));
        logged.clear();
        SaveOption o;
        EXPECT_FALSE(o.load(wide(path).c_str())) << path;
        for (int change = 0; change < 10; ++change) {
            o.setInt(L"set.visibility", change);
            EXPECT_EQ(0, o.save()) << path;
        }
        struct stat after {};
        ASSERT_EQ(0, ::lstat(path.c_str(), &after));
        EXPECT_EQ(before.st_ino, after.st_ino) << path;
        EXPECT_EQ(before.st_size, after.st_size) << path;
        ASSERT_EQ(1u, logged.size()) << path << (logged.empty() ? "" : "; last: " + logged.back());
        EXPECT_NE(std::string::npos, logged[0].find(path)) << logged[0];
        EXPECT_NE(std::string::npos, logged[0].find("not saved")) << logged[0];
    }
    EXPECT_EQ(std::string(kOptions), readFile(big).substr(0, std::strlen(kOptions)));
    EXPECT_EQ("kept", readFile(folder + "/inside"));

    // A later load of a readable file makes the instance save again.
    SaveOption o;
    EXPECT_FALSE(o.load(wide(big).c_str()));
    const std::string fine = dir + "/fine.xml";
    writeFile(fine, kOptions);
    ASSERT_TRUE(o.load(wide(fine).c_str()));
    EXPECT_EQ(1, o.save());
}

// A link to a file that is not there reads as a first start; the save then
// puts a file of its own in the link's place (the link's target is never
// made), and the load says so, once.
TEST(SaveOption, ALinkToAMissingFileIsToldOnceAndTheSaveReplacesIt)
{
    ScopedEngineBlock eb;
    std::vector<std::string> logged;
    eb.block.log = [&](const wchar_t* text) { logged.push_back(wideToUtf8(text)); };

    const std::string dir = testsupport::makeTempDir();
    const std::string path = dir + "/user_option.xml", target = dir + "/gone/options.xml";
    ASSERT_EQ(0, ::symlink(target.c_str(), path.c_str()));
    SaveOption o;
    EXPECT_FALSE(o.load(wide(path).c_str()));
    ASSERT_EQ(1u, logged.size());
    EXPECT_NE(std::string::npos, logged[0].find(path + " is a link to " + target)) << logged[0];
    for (int change = 0; change < 3; ++change) {
        o.setInt(L"set.visibility", change);
        EXPECT_EQ(1, o.save());
    }
    EXPECT_EQ(1u, logged.size()) << logged.back();
    struct stat st {};
    ASSERT_EQ(0, ::lstat(path.c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(std::string::npos, readFile(path).find("<visibility>2</visibility>"));
    EXPECT_FALSE(exists(target));

    // A file that is simply missing is a first start: nothing to say.
    logged.clear();
    SaveOption fresh;
    EXPECT_FALSE(fresh.load(wide(dir + "/new.xml").c_str()));
    EXPECT_EQ(std::vector<std::string>{}, logged);
}

// A save replaces the file; the new one used to get 0666 & ~umask, so a
// private file became readable by everyone.
TEST(SaveOption, SaveKeepsTheFilesPermissionsAndNewFilesFollowTheUmask)
{
    const std::string dir = testsupport::makeTempDir();
    for (mode_t mode : {0600, 0640, 0604, 0666}) {
        const std::string path = dir + "/o.xml";
        writeFile(path, kOptions);
        ASSERT_EQ(0, ::chmod(path.c_str(), mode));
        SaveOption o;
        ASSERT_TRUE(o.load(wide(path).c_str()));
        o.setInt(L"set.visibility", 9);
        ASSERT_EQ(1, o.save());
        struct stat st {};
        ASSERT_EQ(0, ::stat(path.c_str(), &st));
        EXPECT_EQ(mode, st.st_mode & 07777) << std::oct << mode;
        EXPECT_NE(std::string::npos, readFile(path).find("<visibility>9</visibility>"));
    }

    const mode_t saved = ::umask(027);
    SaveOption fresh;
    fresh.load(wide(dir + "/new.xml").c_str());
    fresh.setInt(L"set.x", 1);
    const int result = fresh.save();
    ::umask(saved);
    ASSERT_EQ(1, result);
    struct stat st {};
    ASSERT_EQ(0, ::stat((dir + "/new.xml").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
}

// A save that cannot be written (here the file size limit stands in for a
// full disk) keeps the old file whole and says so on the terminal, once.
TEST(SaveOption, AFailedSaveKeepsTheOldFileAndSaysWhyOnce)
{
    const std::string dir = testsupport::makeTempDir();
    const std::string path = dir + "/user_option.xml";
    writeFile(path, kOptions);
    SaveOption o;
    ASSERT_TRUE(o.load(wide(path).c_str()));
    o.setString(L"set.long", std::wstring(4096, L'x').c_str());

    rlimit saved {};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    rlimit small = saved;
    small.rlim_cur = 1024;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    testing::internal::CaptureStderr();
    const int first = o.save(), second = o.save();
    const std::string said = testing::internal::GetCapturedStderr();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(0, first);
    EXPECT_EQ(0, second);
    EXPECT_EQ(kOptions, readFile(path));
    const std::string why = "could not be saved (" + std::string(std::strerror(EFBIG)) + ")";
    const std::size_t at = said.find(path + " " + why);
    EXPECT_NE(std::string::npos, at) << said;
    EXPECT_EQ(std::string::npos, said.find(why, at + path.size() + 1 + why.size())) << "said twice: " << said;
    std::vector<std::string> left; // no temporary file stays behind
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename() != "user_option.xml")
            left.push_back(entry.path().filename());
    EXPECT_EQ(std::vector<std::string>{}, left);

    o.setString(L"set.long", L"short");
    EXPECT_EQ(1, o.save());
}

TEST(SaveOption, RefusesPathsThatWouldBeCut)
{
    const std::string dir = testsupport::makeTempDir();
    std::string longPath = dir + "/";
    while (longPath.size() <= 4095)
        longPath += "长"; // three bytes each
    longPath += ".xml";
    SaveOption o;
    EXPECT_FALSE(o.load(wide(longPath).c_str()));
    o.setInt(L"set.x", 1);
    EXPECT_EQ(0, o.save()); // never writes to a cut path
    EXPECT_FALSE(o.load(nullptr));
    EXPECT_FALSE(o.load(L""));
}

TEST(SaveOptionModule, AnInstanceFromTheManagerStartsEmpty)
{
    auto o = Plug::createPrivate(mod::SaveOption);
    ASSERT_TRUE(o);
    EXPECT_EQ(0, o->getInt(L"set.anything"));
}
