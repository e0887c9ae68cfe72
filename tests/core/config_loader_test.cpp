#include "core/config/ConfigLoader.h"
#include "core/config/JmlCodec.h"
#include "core/text/TextConv.h"
#include "CoreFixtures.h"
#include "support/TestSupport.h"

#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <vector>

using coretest::readFile;
using coretest::ScopedEngineBlock;
using coretest::writeFile;
namespace pt = boost::property_tree;

namespace {

std::wstring wide(const std::string& s) { return utf8ToWide(s); }

std::string packed(std::string plain)
{
    jml::transform(plain);
    return plain;
}

const char* kTable = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                     "<terrain><cube id=\"1\" name=\"石头\"/><cube id=\"2\" name=\"草\"/></terrain>";

} // namespace

TEST(JmlCodec, LeavesTheTailAndTheHeadOfTheLastWholeBlockAsStored)
{
    // With key "123" (k = 3): whole blocks are XORed, then the first r = n mod k
    // bytes of the last whole block are XORed back; the last r bytes stay.
    const unsigned char x1 = '1', x2 = '2', x3 = '3';
    struct Case {
        std::size_t n;
        std::vector<unsigned char> mask;
    };
    const Case cases[] = {
        {0, {}},
        {2, {0, 0}},                       // shorter than the key
        {3, {x1, x2, x3}},                 // one whole block
        {6, {x1, x2, x3, x1, x2, x3}},     // a multiple of the key
        {7, {x1, x2, x3, 0, x2, x3, 0}},   // r = 1
        {8, {x1, x2, x3, 0, 0, x3, 0, 0}}, // r = 2
        {5, {0, 0, x3, 0, 0}},             // one block, r = 2
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> data(c.n, 0);
        jml::transform(data.data(), data.size(), "123");
        EXPECT_EQ(c.mask, data) << "n = " << c.n;
        jml::transform(data.data(), data.size(), "123");
        EXPECT_EQ(std::vector<unsigned char>(c.n, 0), data) << "its own inverse, n = " << c.n;
    }
}

TEST(JmlCodec, TheKeyIsAShortFixedDigitText)
{
    const std::string k = jml::key();
    EXPECT_EQ(k, jml::key());
    EXPECT_GE(k.size(), 4u);
    EXPECT_LE(k.size(), 12u);
    EXPECT_EQ(std::string::npos, k.find_first_not_of("0123456789"));
}

TEST(ConfigLoader, ReadsXmlAndJmlTablesAndRefusesOtherSuffixes)
{
    const std::string dir = testsupport::makeTempDir();
    ASSERT_EQ(0, ::mkdir((dir + "/v1.d").c_str(), 0700));
    for (const char* name : {"/t.xml", "/t.XML", "/t.txt", "/noext", "/v1.d/noext"})
        writeFile(dir + name, kTable);
    writeFile(dir + "/t.jml", packed(kTable));

    for (const char* name : {"/t.xml", "/t.jml"}) {
        pt::wptree t = loadConfigFile(wide(dir + name).c_str());
        EXPECT_EQ(2u, t.get_child(L"terrain").size()) << name;
        EXPECT_EQ(L"石头", t.get<std::wstring>(L"terrain.cube.<xmlattr>.name")) << name;
    }
    for (const char* name : {"/t.XML", "/t.txt", "/noext", "/v1.d/noext"})
        EXPECT_TRUE(loadConfigFile(wide(dir + name).c_str()).empty()) << name;
    EXPECT_TRUE(loadConfigFile(nullptr).empty());
}

TEST(ConfigLoader, ShortAndUnpackedJmlFilesAreParsedAsStored)
{
    const std::string dir = testsupport::makeTempDir();
    const std::string tiny = "<a/>"; // shorter than the key: never scrambled
    ASSERT_LT(tiny.size(), jml::key().size() + 1);
    writeFile(dir + "/tiny.jml", tiny);
    EXPECT_EQ(1u, loadConfigFile(wide(dir + "/tiny.jml").c_str()).count(L"a"));

    std::size_t n = 0;
    writeFile(dir + "/t.jml", packed(kTable));
    std::unique_ptr<char[]> bytes = readJmlFile(wide(dir + "/t.jml").c_str(), n);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(kTable), std::string(bytes.get(), n));
    EXPECT_EQ('\0', bytes[n]);
    EXPECT_FALSE(readJmlFile(wide(dir + "/missing.jml").c_str(), n));
    EXPECT_EQ(0u, n);
}

TEST(ConfigLoader, BadTablesGiveAnEmptyTreeAndAreNotCached)
{
    ScopedEngineBlock eb;
    const std::string dir = testsupport::makeTempDir();
    const std::string table(kTable);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"/missing.xml", ""},
        {"/cut.xml", table.substr(0, table.size() / 2)},
        {"/text.xml", "just words"},
        {"/cut.jml", packed(table).substr(0, table.size() - 9)},
        {"/plain.jml", table}, // never packed: garbage once unscrambled
        {"/badutf8.xml", "<a>\xc3</a>"},
    };
    for (const Case& c : cases) {
        const std::string path = dir + c.name;
        if (std::string(c.name) != "/missing.xml")
            writeFile(path, c.bytes);
        EXPECT_TRUE(loadConfigFile(wide(path).c_str()).empty()) << c.name;
    }
    EXPECT_TRUE(eb.block.configCache == nullptr || eb.block.configCache->empty());

    // An empty file is an empty document to the XML reader: an empty tree.
    writeFile(dir + "/empty.jml", "");
    EXPECT_TRUE(loadConfigFile(wide(dir + "/empty.jml").c_str()).empty());

    // A folder with the suffix is not a table either.
    ASSERT_EQ(0, ::mkdir((dir + "/folder.xml").c_str(), 0700));
    EXPECT_TRUE(loadConfigFile(wide(dir + "/folder.xml").c_str()).empty());

    // Mended files load next time: failures were not cached.
    writeFile(dir + "/cut.xml", table);
    EXPECT_FALSE(loadConfigFile(wide(dir + "/cut.xml").c_str()).empty());
}

TEST(ConfigLoader, CachesByTheExactPathTextOnceTheEngineBlockExists)
{
    const std::string dir = testsupport::makeTempDir();
    const std::string path = dir + "/t.xml";
    writeFile(path, kTable);

    // Before the engine block is published nothing is cached.
    EXPECT_FALSE(loadConfigFile(wide(path).c_str()).empty());
    writeFile(path, "<other/>");
    EXPECT_EQ(1u, loadConfigFile(wide(path).c_str()).count(L"other"));

    ScopedEngineBlock eb;
    writeFile(path, kTable);
    pt::wptree first = loadConfigFile(wide(path).c_str());
    writeFile(path, "<other/>"); // a cached file is not read again
    first.put(L"terrain.changed", 1);
    pt::wptree second = loadConfigFile(wide(path).c_str());
    EXPECT_EQ(2u, second.get_child(L"terrain").size());
    EXPECT_EQ(0u, second.get_child(L"terrain").count(L"changed"));

    // Another spelling of the same file is parsed and cached on its own.
    const std::string spelling = dir + "//t.xml";
    EXPECT_EQ(1u, loadConfigFile(wide(spelling).c_str()).count(L"other"));
    ASSERT_NE(nullptr, eb.block.configCache);
    EXPECT_EQ(2u, eb.block.configCache->size());
}

// Paths used to be cut at 250 bytes, which could open another file. A path
// whose first 250 bytes name a real table is now refused.
TEST(ConfigLoader, RefusesPathsLongerThanTheEngineLimit)
{
    const std::string dir = testsupport::makeTempDir();
    std::string real = dir + "/";
    while (real.size() < 250 - 4)
        real += "a";
    real += ".xml";
    ASSERT_EQ(250u, real.size());
    writeFile(real, kTable);
    EXPECT_FALSE(loadConfigFile(wide(real).c_str()).empty());
    EXPECT_TRUE(loadConfigFile(wide(real + ".xml").c_str()).empty());
    std::size_t n = 0;
    writeFile(real + ".jml", packed(kTable));
    EXPECT_FALSE(readJmlFile(wide(real + ".jml").c_str(), n));
}

// The build packs every table source of res/Bin; the tree the program reads
// holds only the packed form, and it unpacks to the source.
TEST(ConfigLoader, TheBuiltResourceTreeHoldsPackedTables)
{
    const std::string bin = testsupport::resourceDir() + "/config";
    const std::string src = std::string(testsupport::testSourceDir()) + "/../res/Bin/config";
    DIR* d = ::opendir(bin.c_str());
    ASSERT_NE(nullptr, d);
    int tables = 0;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        EXPECT_EQ(std::string::npos, name.find(".jml.xml")) << name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jml") == 0) {
            ++tables;
            std::size_t n = 0;
            auto bytes = readJmlFile(wide(bin + "/" + name).c_str(), n);
            ASSERT_TRUE(bytes) << name;
            EXPECT_EQ(readFile(src + "/" + name + ".xml"), std::string(bytes.get(), n)) << name;
            EXPECT_FALSE(loadConfigFile(wide(bin + "/" + name).c_str()).empty()) << name;
        }
    }
    ::closedir(d);
    EXPECT_GE(tables, 2);
}
