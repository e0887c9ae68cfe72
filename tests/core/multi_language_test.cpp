/*
 * Checks the lookup of interface texts by dotted key, and the start-up texts that fall back on
 * built-in wording. The loaded table belongs to the process, not to a MultiLanguage object: the
 * first lookup picks it by the language in the engine block, and later ones reuse it. Hence the
 * order in the tests: reset the table, set the resource root and the language, then ask. Other
 * tests hold the shipped tables against the keys in use and against the built-in wording, which
 * must agree word for word.
 */
#include "core/lang/MultiLanguage.h"
#include "core/lang/StartUpText.h"
#include "core/config/SaveOption.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "CoreFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using coretest::ScopedEngineBlock;
using coretest::ScopedResourceRoot;
using coretest::writeFile;

namespace {

// Every text key the program looks up so far.
const wchar_t* const kKeysInUse[] = {L"set.游戏名", L"set.检查DirectX9", L"set.距离太近容易卡住不能放下",
                                     L"set.密码箱初始密码"};

// Clears the shared table at both ends of a scope, so that a test neither sees its predecessor's
// table nor leaves its own behind.
struct ResetTable {
    ResetTable() { MultiLanguage::resetTable(); }
    ~ResetTable() { MultiLanguage::resetTable(); }
};

std::string makeRoot()
{
    const std::string root = testsupport::makeTempDir() + "/";
    ::mkdir((root + "config").c_str(), 0700);
    ::mkdir((root + "config/local").c_str(), 0700);
    // The root element is the first part of a key: the name under set is asked for as "set." plus
    // the name.
    writeFile(root + "config/local/cn.xml", "<set><游戏名>方块</游戏名><确定>确定</确定></set>");
    writeFile(root + "config/local/en.xml", "<set><游戏名>Cubes</游戏名><确定>OK</确定></set>");
    return root;
}

} // namespace

TEST(MultiLanguage, LooksUpTheTableOfTheLanguageAtTheFirstCall)
{
    ResetTable reset;
    ScopedResourceRoot root(makeRoot());
    ScopedEngineBlock eb;
    eb.block.language = 1;
    MultiLanguage a, b;
    EXPECT_EQ(1, a.init());
    // The pointer is kept to show how long a result lasts: it reads Cubes now and OK after the
    // next lookup. A caller that needs the text for longer must copy it.
    const wchar_t* first = a.getText(L"set.游戏名");
    EXPECT_STREQ(L"Cubes", first);
    eb.block.language = 0;                       // too late: the table is loaded for the process
    EXPECT_STREQ(L"OK", b.getText(L"set.确定")); // shared by every instance
    EXPECT_STREQ(L"OK", first);                  // the last result is one shared text
    const wchar_t* missing = a.getText(L"set.没有这个");
    ASSERT_NE(nullptr, missing);
    EXPECT_STREQ(L"", missing);
}

TEST(MultiLanguage, ChineseByDefaultAndEmptyTextsWithoutATable)
{
    {
        // Each block resets for itself; otherwise the second would still find 方块 in the table
        // loaded by the first.
        ResetTable reset;
        ScopedResourceRoot root(makeRoot());
        ScopedEngineBlock eb;
        MultiLanguage m;
        EXPECT_STREQ(L"方块", m.getText(L"set.游戏名"));
    }
    {
        ResetTable reset;
        // The root has no config folder, yet the lookup returns an empty string.
        ScopedResourceRoot root(testsupport::makeTempDir() + "/");
        ScopedEngineBlock eb;
        MultiLanguage m;
        EXPECT_STREQ(L"", m.getText(L"set.游戏名"));
    }
    {
        ResetTable reset;
        ScopedResourceRoot root(makeRoot());
        ScopedEngineBlock eb;
        eb.block.language = 2; // no table for that: the root folder itself is "loaded"
        MultiLanguage m;
        EXPECT_STREQ(L"", m.getText(L"set.游戏名"));
    }
}

TEST(MultiLanguage, TheShippedTablesHoldEveryKeyInUse)
{
    const std::string root = testsupport::resourceDir() + "/";
    for (const char* table : {"config/local/cn.xml", "config/local/en.xml"}) {
        SaveOption o;
        // Both languages are read directly with SaveOption here, since the module itself would
        // load just one of them.
        ASSERT_TRUE(o.load(utf8ToWide(root + table).c_str())) << table;
        for (const wchar_t* key : kKeysInUse)
            EXPECT_STRNE(L"", o.getString(key)) << table << " " << wideToUtf8(key);
    }
    ResetTable reset;
    ScopedResourceRoot scoped(root);
    ScopedEngineBlock eb;
    auto m = Plug::createPrivate(mod::MultiLanguage);
    ASSERT_TRUE(m);
    EXPECT_STREQ(L"cubeclient", m->getText(L"set.游戏名"));
}

// What the player reads while the game starts is a sentence, from the tables
// when they hold it and from built-in wording when they do not; never a key.
TEST(StartUpText, ComesFromTheTablesElseFromBuiltInWordingInTheSameWords)
{
    const wchar_t* const keys[] = {L"set.游戏名", L"set.检查DirectX9", L"set.游戏暂不支持中文路径请重新安装"};
    const std::string shipped = testsupport::resourceDir() + "/";
    const char* tables[] = {"config/local/cn.xml", "config/local/en.xml"};
    for (int language = 0; language < 2; ++language) {
        SaveOption table;
        ASSERT_TRUE(table.load(utf8ToWide(shipped + tables[language]).c_str()));
        for (const wchar_t* key : keys) {
            // The index in tables doubles as the language number: 0 is cn.xml, 1 is en.xml.
            ASSERT_NE(nullptr, lang::builtInText(key, language)) << wideToUtf8(key);
            EXPECT_STREQ(table.getString(key), lang::builtInText(key, language)) << wideToUtf8(key);
        }
    }

    // startUpText finds the module through the service slot. The earlier entry is put back at the
    // end, because tablesModule is a local and the slot would otherwise point to a destroyed
    // object.
    auto* saved = Plug::find(svc::MultiLanguage);
    MultiLanguage tablesModule;
    Plug::publish(svc::MultiLanguage, &tablesModule);
    for (int language = 0; language < 2; ++language) {
        ResetTable reset;
        ScopedResourceRoot root(testsupport::makeTempDir() + "/"); // no tables at all
        ScopedEngineBlock eb;
        eb.block.language = language;
        for (const wchar_t* key : keys)
            EXPECT_EQ(lang::builtInText(key, language), lang::startUpText(key)) << wideToUtf8(key);
        // A key known to neither source still yields some wording, and the key itself must not
        // show in it.
        const std::wstring other = lang::startUpText(L"set.没有这个");
        EXPECT_FALSE(other.empty());
        EXPECT_EQ(std::wstring::npos, other.find(L"set.")) << wideToUtf8(other);
    }
    {
        ResetTable reset;
        ScopedResourceRoot root(makeRoot());
        ScopedEngineBlock eb;
        // The table wins where it has the key: the built-in Chinese wording would be cubeclient,
        // as in the shipped table.
        EXPECT_EQ(L"方块", lang::startUpText(L"set.游戏名"));
    }
    Plug::publish(svc::MultiLanguage, saved);
}
