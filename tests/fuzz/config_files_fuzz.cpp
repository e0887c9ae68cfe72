// libFuzzer target: the readers of our data and option files. The first byte
// picks one: 0 a ".xml" table and 1 a ".jml" table through loadConfigFile,
// 2 an option file through SaveOption (read, changed, saved and read back),
// 3 "global.txt" and 4 "strings.txt" through Config. The rest is the file's
// text; a ".jml" table is scrambled here, so one corpus serves both tables.
// Whatever a reader accepts must be no deeper than the nesting checks allow.
#include "base/Platform.h"
#include "core/config/Config.h"
#include "core/config/ConfigLoader.h"
#include "core/config/JmlCodec.h"
#include "core/config/Nesting.h"
#include "core/config/SaveOption.h"
#include "core/text/TextConv.h"
#include "fuzz/FuzzDefaults.h"

#include <boost/property_tree/info_parser.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace pt = boost::property_tree;
namespace fs = std::filesystem;

namespace {

std::string g_dir; // private to this process, removed at exit

// Levels of the tree, counted without recursion (a tree that slipped past a
// check would be deep enough to overflow the stack here too).
std::size_t depthOf(const pt::wptree& root)
{
    std::size_t deepest = 0;
    std::vector<std::pair<const pt::wptree*, std::size_t>> open{{&root, 0}};
    while (!open.empty()) {
        const auto [t, d] = open.back();
        open.pop_back();
        deepest = std::max(deepest, d);
        for (const auto& child : *t)
            open.push_back({&child.second, d + 1});
    }
    return deepest;
}

// An element adds one level, its attributes two ("<xmlattr>" and the name).
constexpr std::size_t kXmlLevels = datafiles::kMaxNesting + 2;
// A brace adds one level; the key in front of the first brace adds one more.
constexpr std::size_t kInfoLevels = datafiles::kMaxNesting + 1;

void check(bool ok, const char* what)
{
    if (ok)
        return;
    std::fprintf(stderr, "config_files_fuzz: %s\n", what);
    std::abort();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void table(const std::string& text, bool jml)
{
    const std::string path = g_dir + (jml ? "/table.jml" : "/table.xml");
    std::string bytes = text;
    if (jml)
        jml::transform(bytes);
    writeFile(path, bytes);
    const pt::wptree tree = loadConfigFile(utf8ToWide(path).c_str());
    check(depthOf(tree) <= kXmlLevels, "a table deeper than the nesting check allows was read");
}

// The name of the file's root element, its first element, as the reader
// takes it; "" when there is none.
std::wstring rootOf(const std::string& text)
{
    std::wistringstream in(utf8ToWide(text));
    pt::wptree tree;
    try {
        pt::read_xml(in, tree);
    } catch (const pt::ptree_error&) {
        return std::wstring();
    }
    for (const auto& child : tree)
        if (!child.first.empty() && child.first[0] != L'<')
            return child.first;
    return std::wstring();
}

void optionFile(const std::string& text)
{
    const std::string path = g_dir + "/user_option.xml";
    writeFile(path, text);
    const std::wstring wpath = utf8ToWide(path);
    SaveOption options;
    if (!options.load(wpath.c_str()))
        return; // set aside as damaged (or refused); the next read starts from defaults
    options.getString(L"set.language");
    options.getInt(L"set.visibility");
    options.getFloat(L"set.gEngine");
    // Keys live under the file's root ("set" in ours): a key under another
    // name is a stray element, which the next read moves into the root, as
    // it does with the files of older versions. A root whose name holds the
    // key separator cannot be named in a key.
    const std::wstring root = rootOf(text);
    const bool named = !root.empty() && root.find(L'.') == std::wstring::npos;
    const std::wstring fuzzKey = (named ? root : L"set") + L".fuzz", numberKey = (named ? root : L"set") + L".n";
    options.setString(fuzzKey.c_str(), L"<值 & \"x\">");
    options.setInt(numberKey.c_str(), -7);
    options.removeKey(L"set.main_account");
    // A file we read and changed is saved, and reads back as we left it.
    check(options.save() == 1, "an option file that was read could not be saved");
    SaveOption again;
    check(again.load(wpath.c_str()), "a saved option file does not read back");
    if (!named)
        return;
    check(std::wstring(again.getString(fuzzKey.c_str())) == L"<值 & \"x\">", "a saved option came back changed");
    check(again.getInt(numberKey.c_str()) == -7, "a saved number came back changed");
}

void infoFile(const std::string& text, bool strings)
{
    const std::string config = g_dir + "/config/";
    writeFile(config + (strings ? "strings.txt" : "global.txt"), text);
    if (strings)
        writeFile(config + "global.txt", "conf\n{\n  location en\n}\n");
    Config c;
    c.load();
    c.getString(1);
    c.getString(-1);
    // What the check lets through, the reader must hold within the bound.
    const std::wstring wide = utf8ToWide(text);
    if (datafiles::infoNestingProblem(wide))
        return;
    std::wistringstream in(wide);
    pt::wptree tree;
    try {
        pt::read_info(in, tree);
    } catch (const pt::ptree_error&) {
        return;
    }
    check(depthOf(tree) <= kInfoLevels, "an INFO file deeper than the nesting check allows was read");
}

void removeDir() { fs::remove_all(g_dir); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::prepend(argc, argv, {"-max_len=65536"});
    char dir[] = "/tmp/cubeclient-config-fuzz-XXXXXX";
    if (!::mkdtemp(dir))
        std::abort();
    g_dir = dir;
    fs::create_directories(g_dir + "/config");
    std::atexit(removeDir);
    platform::setResourceRoot(g_dir + "/");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
    case 0:
        table(text, false);
        break;
    case 1:
        table(text, true);
        break;
    case 2:
        optionFile(text);
        break;
    case 3:
        infoFile(text, false);
        break;
    default:
        infoFile(text, true);
        break;
    }
    // Damaged option files are moved aside under new names: start each input afresh.
    for (const auto& entry : fs::directory_iterator(g_dir))
        if (entry.path().filename() != "config")
            fs::remove_all(entry.path());
    return 0;
}
