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
#include <regex>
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
std::set<std::string> optionKeys(const std::string& path)
{
    std::set<std::string> keys;
    const std::string text = readAll(path);
    std::vector<std::string> open;
    static const std::regex tag("<(/?)([^<>!?/ ]+)[^<>]*?(/?)>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), tag); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[2];
        if ((*it)[1].length()) {
            if (!open.empty())
                open.pop_back();
            continue;
        }
        std::string dotted;
        for (std::size_t i = 1; i < open.size(); ++i)
            dotted += open[i] + ".";
        if (!open.empty())
            keys.insert(dotted + name);
        if (!(*it)[3].length())
            open.push_back(name);
    }
    return keys;
}

// Settings the program reads with a default of its own, absent from the shipped option files.
const std::set<std::string> kUnshippedSettings = {"buy_link", "model.player_AN", "model.spirit_AN"};

// key -> the first source file asking for it.
std::map<std::string, std::string> keysInSources(const fs::path& src)
{
    std::map<std::string, std::string> keys;
    static const std::regex literal("L\"set\\.([^\"]+)\"");
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        const std::string text = readAll(entry.path());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), literal); it != std::sregex_iterator(); ++it) {
            const std::string key = (*it)[1];
            if (key.back() == '.') // a prefix the code completes
                continue;
            keys.emplace(key, fs::relative(entry.path(), src).string());
        }
    }
    return keys;
}

} // namespace

TEST(LanguageTables, HoldEveryTextKeyTheProgramAsksFor)
{
    const fs::path src = fs::path(CUBECLIENT_TEST_SOURCE_DIR) / ".." / "src";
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
