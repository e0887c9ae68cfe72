/*
 * Checks Config against small settings files written for the purpose. A test builds a temporary
 * resource root, makes it current through ScopedResourceRoot, calls load() and compares what the
 * getters return, so the root has to be in place before load() runs. Between them the tests fix
 * the values that stand in for absent or unreadable settings and the way numbered texts are looked
 * up. The last test loads the shipped settings through an instance made by Plug.
 */
#include "core/config/Config.h"
#include "core/plug/Plug.h"
#include "CoreFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using coretest::ScopedResourceRoot;
using coretest::writeFile;

namespace {

// A resource root with the given "global.txt" and "strings.txt" (null: absent).
std::string makeRoot(const char* global, const char* strings)
{
    // Later paths are made by plain concatenation, so the slash belongs to the value: without it
    // root + "config" would name a sibling of the directory.
    const std::string root = testsupport::makeTempDir() + "/";
    ::mkdir((root + "config").c_str(), 0700);
    // Null writes no file at all, which differs from an empty string: that would leave an empty
    // file.
    if (global)
        writeFile(root + "config/global.txt", global);
    if (strings)
        writeFile(root + "config/strings.txt", strings);
    return root;
}

const char* kStrings = "1 { cn \"确定\" en \"OK\" }\n"
                       "2x { cn \"跳过\" en \"skipped\" }\n"
                       "3 { cn \"只有中文\" }\n"
                       "1 { cn \"好\" en \"Fine\" }\n";

} // namespace

TEST(Config, ReadsTheGlobalSettings)
{
    struct Case {
        const char* global;
        int language;
        int w;
        int h;
        bool develop;
        const wchar_t* location;
    };
    // Language is 1 for the exact word en; EN is kept as the location but gives 0. Text where a
    // number belongs (wide, yes) reads as 0 or false, the same as a setting left out.
    const Case cases[] = {
        {"conf { location en\n screenWidth 1280\n screenHeight 720\n develop 1 }", 1, 1280, 720, true, L"en"},
        {"conf { location cn\n screenWidth 960\n develop 0 }", 0, 960, 0, false, L"cn"},
        {"conf { location EN\n screenHeight wide\n develop yes }", 0, 0, 0, false, L"EN"},
        {"conf { screenWidth 800 }", 0, 800, 0, false, L""},
    };
    for (const Case& c : cases) {
        ScopedResourceRoot root(makeRoot(c.global, kStrings));
        Config config;
        config.load();
        EXPECT_EQ(c.language, config.getLanguage()) << c.global;
        EXPECT_EQ(c.w, config.getConf()->screenWidth) << c.global;
        EXPECT_EQ(c.h, config.getConf()->screenHeight) << c.global;
        EXPECT_EQ(c.develop, config.getConf()->develop) << c.global;
        EXPECT_STREQ(c.location, config.getLocation()) << c.global;
        EXPECT_EQ(0, config.getConf()->flag);
        // None of the files sets flag, so it starts at 0; the setter's change shows through
        // getConf().
        config.setFlag(3);
        EXPECT_EQ(3, config.getConf()->flag);
    }
}

TEST(Config, NumberedTextsSkipBadNamesAndAddRowsForUnknownIds)
{
    ScopedResourceRoot root(makeRoot("conf { location en }", kStrings));
    Config config;
    config.load();

    ConfString one = config.getString(1); // the later entry of the same number wins
    EXPECT_EQ(1, one.id);
    EXPECT_STREQ(L"好", one.cn);
    EXPECT_STREQ(L"Fine", one.en);
    EXPECT_STREQ(L"Fine", one.text);

    ConfString three = config.getString(3);
    EXPECT_STREQ(L"只有中文", three.cn);
    EXPECT_STREQ(L"", three.en);

    // Asking for a number without a row yields a record with that number and empty texts, not null
    // pointers.
    ConfString unknown = config.getString(2); // "2x" was skipped
    EXPECT_EQ(2, unknown.id);
    EXPECT_STREQ(L"", unknown.cn);
    EXPECT_STREQ(L"", unknown.en);
    EXPECT_STREQ(L"", unknown.text);
    EXPECT_STREQ(L"", config.getString2(1).cn);  // the second table is never filled
    EXPECT_STREQ(L"好", config.getString(1).cn); // earlier pointers stay valid as rows are added
    EXPECT_STREQ(L"好", one.cn);
}

TEST(Config, MissingOrMalformedFilesKeepWhatWasReadSoFar)
{
    {
        ScopedResourceRoot root(makeRoot(nullptr, kStrings)); // no global.txt: strings not read either
        Config config;
        config.load();
        EXPECT_EQ(0, config.getConf()->screenWidth);
        EXPECT_STREQ(L"", config.getString(1).cn);
    }
    {
        ScopedResourceRoot root(makeRoot("conf { location en\n screenWidth 640 }", nullptr));
        Config config;
        config.load();
        EXPECT_EQ(640, config.getConf()->screenWidth);
        EXPECT_STREQ(L"", config.getString(1).en);
    }
    {
        // The brace of row 1 is not closed, so even its complete cn text is dropped, while the
        // settings read before it stay.
        ScopedResourceRoot root(makeRoot("conf { location en\n screenWidth 640 }", "1 { cn \"x\" \n"));
        Config config;
        config.load();
        EXPECT_EQ(1, config.getLanguage());
        EXPECT_STREQ(L"", config.getString(1).cn);
    }
}

TEST(Config, TheShippedSettingsGiveTheDesktopWindow)
{
    ScopedResourceRoot root(testsupport::resourceDir() + "/");
    auto config = Plug::createPrivate(mod::Config);
    ASSERT_TRUE(config);
    config->load();
    EXPECT_EQ(1280, config->getConf()->screenWidth);
    EXPECT_EQ(720, config->getConf()->screenHeight);
    EXPECT_FALSE(config->getConf()->develop);
    EXPECT_EQ(0, config->getLanguage());
}
