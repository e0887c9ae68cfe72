// Every text key the program asks the language tables for stands in both of
// them: a missing key shows the player an empty line. The keys are read from
// the program's own sources (each whole L"set.<key>" literal); the keys of the
// option files (option.xml, user_option.xml) are settings, not texts.
#include "core/config/SaveOption.h"
#include "core/text/TextConv.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The keys of an option file, dotted from below its root ("model.player_AN").
// A plain scan of the tags: the files are the shipped, well-formed ones.
std::set<std::string> optionKeys(const std::string& path)
{
    std::set<std::string> keys;
    const std::string text = readAll(path);
    std::vector<std::string> open;
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        const std::size_t end = text.find('>', at);
        if (end == std::string::npos)
            break;
        std::string tag = text.substr(at + 1, end - at - 1);
        if (tag.empty() || tag[0] == '?' || tag[0] == '!')
            continue;
        if (tag[0] == '/') {
            if (!open.empty())
                open.pop_back();
            continue;
        }
        const bool selfClosing = tag.back() == '/';
        const std::string name = tag.substr(0, tag.find_first_of(" /\t\n"));
        std::string dotted;
        for (std::size_t i = 1; i < open.size(); ++i)
            dotted += open[i] + ".";
        if (!open.empty())
            keys.insert(dotted + name);
        if (!selfClosing)
            open.push_back(name);
    }
    return keys;
}

// Settings the program reads with a default of its own, absent from the shipped option files.
// The server list's choices are written by the start screen on first use.
const std::set<std::string> kUnshippedSettings = {"buy_link", "model.player_AN", "model.spirit_AN",
                                                 "隐藏服务器", "默认服务器索引"};

// key -> the first source file asking for it.
std::map<std::string, std::string> keysInSources(const fs::path& src)
{
    std::map<std::string, std::string> keys;
    static const std::string open = "L\"set.";
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        const std::string text = readAll(entry.path());
        for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
            const std::size_t begin = at + open.size(), end = text.find('"', begin);
            if (end == std::string::npos)
                break;
            const std::string key = text.substr(begin, end - begin);
            const std::size_t next = text.find_first_not_of(" \t\n", end + 1);
            const bool completed = next != std::string::npos && text[next] == '+';
            if (key.empty() || key.back() == '.' || completed) // a prefix the code completes
                continue;
            keys.emplace(key, fs::relative(entry.path(), src).string());
        }
    }
    return keys;
}

} // namespace

TEST(LanguageTables, HoldEveryTextKeyTheProgramAsksFor)
{
    const fs::path src = fs::path(testsupport::testSourceDir()) / ".." / "src";
    const std::string resources = testsupport::resourceDir() + "/";
    ASSERT_TRUE(fs::is_directory(src));
    std::set<std::string> settings = kUnshippedSettings;
    for (const char* file : {"config/option.xml", "config/user_option.xml"})
        settings.merge(optionKeys(resources + file));
    ASSERT_TRUE(settings.count("visibility")) << "the option files were not read";

    const auto keys = keysInSources(src);
    // The scan finds the texts it must (a death cause, the experience line).
    ASSERT_TRUE(keys.count("您摔死了"));
    ASSERT_TRUE(keys.count("获得经验"));
    for (const char* table : {"config/local/cn.xml", "config/local/en.xml"}) {
        SaveOption t;
        ASSERT_TRUE(t.load(utf8ToWide(resources + table).c_str())) << table;
        for (const auto& [key, file] : keys) {
            if (settings.count(key))
                continue;
            EXPECT_STRNE(L"", t.getString(utf8ToWide("set." + key).c_str()))
                << table << " lacks \"" << key << "\", asked for in " << file;
        }
    }
}
