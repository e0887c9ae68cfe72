// The SDK's text table in both languages: every Chinese text its screens
// show (the scene files' titles, texts and placeholders, and the texts of its
// code, read from the sources) has an English row, every word of the
// publisher a Chinese and an English one; the game's language picks the row.
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "sdk/core/SdkTexts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes, so the UTF-8 texts and line ends come through unchanged. A
// file that cannot be opened gives the empty string, not an error: the source scan then finds no
// lines in it, while the JSON parser throws on it.
std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Both the texts collected here and the English rows go through the SDK's own test for Chinese, so
// the tests and the SDK agree on what counts as a Chinese text.
bool hasChinese(const std::string& text) { return sdk::hasChineseLetter(text); }

// The C++ literal's text: the escapes the SDK's texts use undone.
std::string unescaped(const std::string& literal)
{
    std::string out;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is by the other
        // branch.
        if (literal[i] == '\\' && i + 1 < literal.size()) {
            // Stepping i past the escaped character keeps it from being read again: the four
            // characters a, backslash, backslash, n become a, backslash, n and not a line break.
            const char c = literal[++i];
            // Only "n" turns into another character. After a backslash everything else stands for
            // itself, which is right for quotes and backslashes; a tab or hex escape is not
            // decoded.
            out += c == 'n' ? '\n' : c;
        } else {
            out += literal[i];
        }
    }
    return out;
}

// Chinese text -> where it stands first. Log lines and comments are not
// shown; the browser's landing page carries both languages itself; the
// special-character filter's list is no text.
std::map<std::string, std::string> textsInSources(const fs::path& src)
{
    // Keyed by the unescaped text, so a text used in several places is checked once.
    std::map<std::string, std::string> texts;
    // Group 1 is the body between the quotes. A backslash always takes the next character with it,
    // so an escaped quote does not end the literal. The raw string needs its own delimiter because
    // the pattern itself contains a parenthesis followed by a quote.
    static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string name = entry.path().filename().string();
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h") || name == "LoopbackLanding.cpp" ||
            name == "TextFilters.cpp")
            continue;
        // The scan goes line by line: a text split into adjacent literals on several lines is
        // collected as several texts, each needing its own row.
        std::istringstream lines(readAll(entry.path()));
        std::string line;
        for (int n = 1; std::getline(lines, line); ++n) {
            const std::size_t first = line.find_first_not_of(" \t");
            // Only lines that begin with "//" count as comments; a quoted text in a comment behind
            // code is still collected. The skip for log calls also looks at the one line alone, so
            // literals on a call's following lines are read.
            if (first == std::string::npos || line.compare(first, 2, "//") == 0 ||
                line.find("sdkLog(") != std::string::npos)
                continue;
            // The default-constructed iterator, declared beside m, is the end mark of the walk
            // over all literals of the line.
            for (std::sregex_iterator m(line.begin(), line.end(), literal), end; m != end; ++m) {
                // The position check comes first, as a literal in column 0 has no character before
                // it to look at.
                if (m->position() > 0 && line[m->position() - 1] == 'L')
                    continue; // a wide literal: the drawing's character classes, no text
                const std::string text = unescaped((*m)[1].str());
                // emplace leaves an existing entry alone, so the place reported for a repeated
                // text is the one the directory walk met first.
                if (hasChinese(text))
                    texts.emplace(text, fs::relative(entry.path(), src).string() + ":" + std::to_string(n));
            }
        }
    }
    return texts;
}

// Walks the whole tree depth first and adds to the caller's map, so the scene files and the
// sources end up in one collection. Scalars end the recursion without effect.
void sceneTexts(const nlohmann::json& j, const std::string& file, std::map<std::string, std::string>& into)
{
    if (j.is_object()) {
        for (const auto& [key, value] : j.items()) {
            // A "text" or "title" that holds an object or array is no text itself and is descended
            // into by the other branch.
            if (value.is_string() && (key == "title" || key == "text" || key == "placeholder")) {
                // A text already found in the code keeps its source place and does not make the
                // map larger.
                if (hasChinese(value.get<std::string>()))
                    into.emplace(value.get<std::string>(), file);
            } else {
                sceneTexts(value, file, into);
            }
        }
    } else if (j.is_array()) {
        for (const auto& v : j)
            sceneTexts(v, file, into);
    }
}

// "{0}" and "{Key}" marks of a text, in order.
std::vector<std::string> marks(const std::string& text)
{
    std::vector<std::string> out;
    // The braces must hold at least one ASCII letter or digit and nothing else, so "{}" and "{a
    // b}" are no marks.
    static const std::regex mark(R"(\{[A-Za-z0-9]+\})");
    // Repeated marks are kept, so comparing two lists also compares how often each mark stands.
    for (std::sregex_iterator m(text.begin(), text.end(), mark), end; m != end; ++m)
        out.push_back(m->str());
    return out;
}

// The game in English (or Chinese) while it lives.
class GameLanguage {
public:
    // Remembers the engine block the context had, then points the context at its own block. Two of
    // these alive at once must end in reverse order, or the wrong block is put back.
    explicit GameLanguage(int language) : ctx_(Plug::context()), saved_(ctx_->engineBlock)
    {
        block_.language = language;
        ctx_->engineBlock = &block_;
    }
    // Must run before block_ goes away, since the context holds a pointer into this object.
    ~GameLanguage() { ctx_->engineBlock = saved_; }

private:
    // Declared before saved_, because members are initialised in this order and saved_ is read
    // through ctx_.
    PlugContext* ctx_;
    EngineBlock* saved_;
    EngineBlock block_;
};

const fs::path kBundle = "DodevResource.bundle";

} // namespace

TEST(SdkTextTable, HoldsAnEnglishRowForEveryChineseTextOfTheScreens)
{
    const fs::path root = fs::path(testsupport::testSourceDir()) / "..";
    const fs::path bundle = root / "res" / "Bin" / kBundle;
    ASSERT_TRUE(fs::is_directory(root / "src" / "sdk"));
    const auto table = nlohmann::json::parse(readAll(bundle / "Texts.json"));
    const auto& english = table.at("texts");

    auto texts = textsInSources(root / "src" / "sdk");
    // The scan finds the texts it must: a reply code's, an alert's, a button's.
    ASSERT_TRUE(texts.count("消息版本不匹配"));
    ASSERT_TRUE(texts.count("token无效，请重新登录"));
    ASSERT_TRUE(texts.count("验证码获取失败\n每日最多获取10条验证码"));
    std::size_t fromCode = texts.size();
    for (const auto& entry : fs::recursive_directory_iterator(bundle))
        if (entry.path().extension() == ".json" && entry.path().filename() != "Texts.json")
            sceneTexts(nlohmann::json::parse(readAll(entry.path())), fs::relative(entry.path(), bundle).string(),
                       texts);
    // The scenes must add more than 50 texts the code does not have: with 200 from the code, at
    // least 251 in all.
    ASSERT_GT(texts.size(), fromCode + 50) << "the scene files were not read";
    ASSERT_TRUE(texts.count("欢迎回来"));

    for (const auto& [chinese, where] : texts) {
        auto it = english.find(chinese);
        // A missing row is reported and skipped, so one run lists every gap instead of stopping at
        // the first.
        if (it == english.end() || !it->is_string()) {
            ADD_FAILURE() << "no English row for \"" << chinese << "\" (" << where << ")";
            continue;
        }
        const std::string row = it->get<std::string>();
        EXPECT_FALSE(row.empty()) << chinese;
        EXPECT_FALSE(hasChinese(row)) << "\"" << row << "\", the English of \"" << chinese << "\"";
        // The lists must agree in order too: "({0})秒" and "({0}s)" both give one "{0}", but an
        // English row that swapped two different marks would fail.
        EXPECT_EQ(marks(chinese), marks(row)) << "the marks of \"" << chinese << "\" and its English";
    }
}

TEST(SdkTextTable, EveryRowHasAChineseAndAnEnglishSide)
{
    const auto table =
        nlohmann::json::parse(readAll(fs::path(testsupport::testSourceDir()) / ".." / "res" / "Bin" / kBundle /
                                      "Texts.json"));
    std::set<std::string> words;
    for (const auto& [key, rows] : table.at("words").items()) {
        words.insert(key);
        // Fatal, because the lookups by language below need an object.
        ASSERT_TRUE(rows.is_object()) << key;
        for (const char* lang : {"zh", "en"})
            EXPECT_TRUE(rows.contains(lang) && rows[lang].is_string() && !rows[lang].get<std::string>().empty())
                << key << " lacks its " << lang << " row";
        EXPECT_FALSE(hasChinese(rows.value("en", ""))) << key;
    }
    // These are the keys the code asks for by constant; the loop above only checks the keys that
    // are there.
    for (const char* key : {sdk::textkey::CurrencyName, sdk::textkey::AccountBrand, sdk::textkey::AccountAgreement,
                            sdk::textkey::ServiceAgreement})
        EXPECT_TRUE(words.count(key)) << key;
    for (const auto& [chinese, row] : table.at("texts").items()) {
        EXPECT_TRUE(hasChinese(chinese)) << "\"" << chinese << "\" is no Chinese text";
        EXPECT_TRUE(row.is_string() && !row.get<std::string>().empty()) << chinese;
        // Cutting off the braces turns "{AccountBrand}" into the word key AccountBrand. "{0}" is
        // the place of the value given at run time and needs no word.
        for (const std::string& m : marks(chinese))
            EXPECT_TRUE(m == "{0}" || words.count(m.substr(1, m.size() - 2))) << m << " in \"" << chinese << "\"";
    }
}

TEST(SdkTextTable, TheGamesLanguagePicksTheRow)
{
    sdk::reloadSdkTexts();
    struct Case {
        int language;
        std::string chinese, value, shown;
    };
    const Case cases[] = {
        {0, "进入游戏", "", "进入游戏"},
        {1, "进入游戏", "", "Enter Game"},
        {0, "第三方账号已绑定其他{AccountBrand}账号", "", "第三方账号已绑定其他岚途账号"},
        {1, "第三方账号已绑定其他{AccountBrand}账号", "", "This third-party account is bound to another Lantu account"},
        {0, "({0})秒", "09", "(09)秒"},
        {1, "({0})秒", "09", "(09s)"},
        {1, "其他错误,Error Code:{0}", "12", "Other error, Error Code:12"},
        // A text the table lacks stays as it is; so does one without Chinese.
        {1, "服务器说的话", "", "服务器说的话"},
        {1, "QQ", "", "QQ"},
    };
    // An empty value selects the one-argument form, so a case cannot ask for an empty text to be
    // put in. With the value "09" in language 1, "({0})秒" must give "(09s)".
    for (const Case& c : cases) {
        // Lives for one round only; the context has its former block back before the next case.
        GameLanguage game(c.language);
        EXPECT_EQ(c.shown, c.value.empty() ? sdk::tr(c.chinese) : sdk::tr(c.chinese, c.value))
            << c.chinese << " in language " << c.language;
    }
    {
        // The inner block ends this one before the Chinese one below is made, so each saves and
        // restores the original block.
        GameLanguage game(1);
        EXPECT_TRUE(sdk::sdkEnglish());
        EXPECT_EQ("Lanxing Coins", sdk::sdkText(sdk::textkey::CurrencyName));
    }
    GameLanguage game(0);
    EXPECT_FALSE(sdk::sdkEnglish());
    EXPECT_EQ("澜星币", sdk::sdkText(sdk::textkey::CurrencyName));
}
