/*
 * Fixes the bound on how deeply configuration text may nest: 64 levels pass and 65 do not, in XML
 * and in INFO alike. Helpers generate text of a chosen depth, and the two scanning functions
 * return null for text they accept and a reason otherwise. Accepted XML is then parsed by boost
 * and the depth of its tree measured, which holds the scan against the reader itself. The last
 * test goes through loadConfigFile and Config, where a file nested too deeply has to come out
 * empty.
 */
#include "core/config/Config.h"
#include "core/config/ConfigLoader.h"
#include "core/config/JmlCodec.h"
#include "core/config/Nesting.h"
#include "core/text/TextConv.h"
#include "CoreFixtures.h"
#include "support/TestSupport.h"

#include <boost/property_tree/info_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <sys/stat.h>

using coretest::ScopedResourceRoot;
using coretest::writeFile;
namespace pt = boost::property_tree;

namespace {

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string nestedXml(int depth) { return repeat("<a>", depth) + "1" + repeat("</a>", depth); }

// For depth 2 this gives a { a { b 1 } } spread over lines; the innermost b has no brace and adds
// no level.
std::string nestedInfo(int depth) { return repeat("a {\n", depth) + "b 1\n" + repeat("}\n", depth); }

// The depth boost's XML reader actually builds, for texts it accepts.
int readerDepth(const pt::wptree& t)
{
    // A node without children counts 0, so the tree's own root is not a level and nestedXml(3)
    // measures 3. Boost stores attributes as a child named <xmlattr>, which is no element and is
    // passed over.
    int deepest = 0;
    for (const auto& child : t)
        if (child.first != L"<xmlattr>")
            deepest = std::max(deepest, 1 + readerDepth(child.second));
    return deepest;
}

} // namespace

// Markup the reader skips does not count; everything it opens does, including
// names a quote-aware scan would misread.
TEST(Nesting, XmlCountsTheElementsTheReaderOpens)
{
    struct Case {
        const char* name;
        std::string text;
        bool refused;
    };
    // A hundred open tags are well past the bound, so a row that contains them and is still
    // accepted proves that the scan skipped them.
    const std::string deep = repeat("<a>", 100);
    // Closing tags must lower the count: the row with two runs of 64 opens 128 elements but is at
    // no point deeper than 64. The zero-byte row gives its length, 5, because a plain literal
    // would end before the zero; the tags after it are not counted.
    const Case cases[] = {
        {"64 deep", nestedXml(64), false},
        {"65 deep", nestedXml(65), true},
        {"64 deep twice in a row", nestedXml(64) + nestedXml(64), false},
        {"siblings", "<r>" + repeat("<a/><b x='1'/>", 500) + "</r>", false},
        {"declaration and comments", "<?xml version=\"1.0\"?><!--" + deep + "--><r/>", false},
        {"CDATA", "<r><![CDATA[" + deep + "]]></r>", false},
        {"processing instruction", "<r><?pi " + deep + "?></r>", false},
        {"DOCTYPE with a subset", "<!DOCTYPE r [ <!ENTITY e '" + deep + "'> ]><r/>", false},
        {"attribute values", "<r a=\"" + deep + "\" b='>" + deep + "'/>", false},
        {"a quote inside a name", "<a\">" + deep + "\"", true},
        {"an apostrophe inside a name", "<a'>" + deep, true},
        {"text with '>' and '/'", "<r>1 > 0 / 2" + nestedXml(60) + "</r>", false},
        {"after a zero byte", std::string("<r/>\0", 5) + deep, false},
        {"40,000 unclosed", repeat("<a>", 40000), true},
    };
    for (const Case& c : cases) {
        const char* why = datafiles::xmlNestingProblem(c.text);
        EXPECT_EQ(c.refused, why != nullptr) << c.name;
        // Refused text is not given to the reader, which recurses once per level and would face
        // 40,000 of them in the last row.
        if (c.refused)
            continue;
        // What passes is within the bound as the reader builds it.
        std::wistringstream in(utf8ToWide(c.text));
        pt::wptree tree;
        try {
            pt::read_xml(in, tree);
        } catch (const pt::ptree_error&) {
            continue; // not XML at all: the bound held anyway
        }
        EXPECT_LE(readerDepth(tree), 64) << c.name;
    }
}

TEST(Nesting, InfoCountsBracesWhereTokensStart)
{
    struct Case {
        const char* name;
        std::wstring text;
        bool refused;
    };
    // The space after each brace makes every one of them the start of a token.
    const std::wstring braces = utf8ToWide(repeat("{ ", 100));
    // The include is refused without a single brace: the INFO reader would pull in the other file,
    // whose depth cannot be seen from this text. In the second quoted string an escaped quote
    // comes first, and the string must be taken to go on after it.
    const Case cases[] = {
        {"64 deep", utf8ToWide(nestedInfo(64)), false},
        {"65 deep", utf8ToWide(nestedInfo(65)), true},
        {"several on one line", utf8ToWide(repeat("a { ", 65)), true},
        {"quoted strings", L"a \"" + braces + L"\"\nb \"\\\"" + braces + L"\"", false},
        {"comments", L"a 1 ;" + braces, false},
        {"inside words", L"a x" + braces.substr(0, 1) + L"y\nb x{{{{", false},
        {"an include", L"#include \"other.txt\"\n", true},
        {"the shipped form", L"1\n{\n    cn \"确定\"\n    en \"OK {\"\n}\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.refused, datafiles::infoNestingProblem(c.text) != nullptr) << c.name;
}

// Tables too deep used to overflow the stack in the reader; they now read as
// broken tables do: an empty tree.
TEST(Nesting, DeepTablesAndSettingsReadAsBroken)
{
    const std::string dir = testsupport::makeTempDir();
    // Every tag is closed, so depth is the one thing wrong with this text.
    const std::string deep = repeat("<a>", 40000) + repeat("</a>", 40000);
    writeFile(dir + "/deep.xml", deep);
    std::string packed = deep;
    jml::transform(packed);
    writeFile(dir + "/deep.jml", packed);
    EXPECT_TRUE(loadConfigFile(utf8ToWide(dir + "/deep.xml").c_str()).empty());
    EXPECT_TRUE(loadConfigFile(utf8ToWide(dir + "/deep.jml").c_str()).empty());
    // The counterpart at exactly 64 levels shows that the empty results above come from the depth
    // and not from the loader.
    writeFile(dir + "/fine.xml", nestedXml(64));
    EXPECT_FALSE(loadConfigFile(utf8ToWide(dir + "/fine.xml").c_str()).empty());

    const std::string root = dir + "/";
    ::mkdir((root + "config").c_str(), 0700);
    // The conf block is well formed and stands before the deep part, yet its 800 must not arrive:
    // the file is refused as a whole and screenWidth stays 0.
    writeFile(root + "config/global.txt",
              "conf { screenWidth 800 }\n" + repeat("a {\n", 200000) + repeat("}\n", 200000));
    ScopedResourceRoot scoped(root);
    Config config;
    config.load();
    EXPECT_EQ(0, config.getConf()->screenWidth);
}
