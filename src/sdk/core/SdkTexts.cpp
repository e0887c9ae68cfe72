/*
 * Looks up the SDK's words and screen texts in a table loaded on first use and kept until
 * reloadSdkTexts. sdkText answers a word by its key; tr picks the text's row for the language,
 * then fills in "{Key}" words from that language's rows. Both take the language before locking,
 * then share the table and the set of gaps already logged under one mutex. Log lines about gaps
 * are written with that mutex held, so a log sink must not call back into these lookups.
 */
#include "sdk/core/SdkTexts.h"

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "sdk/core/SdkLog.h"
#include "sdk/util/Utf16.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace sdk {

namespace {

struct Table {
    std::map<std::string, std::string> zh, en; // the words' rows by key
    std::map<std::string, std::string> english; // the texts' English rows by their Chinese
};

std::mutex g_mutex;
std::optional<Table> g_table;
std::set<std::string> g_reported;
const std::string g_empty;

void readStrings(const nlohmann::json& j, std::map<std::string, std::string>& into)
{
    if (!j.is_object())
        return;
    for (const auto& [key, value] : j.items())
        if (value.is_string())
            into.emplace(key, value.get<std::string>());
}

Table load()
{
    Table table;
    std::string bytes;
    const std::string path = platform::getResourceDir() + "/DodevResource.bundle/Texts.json";
    if (!platform::readWholeFile(path, bytes)) {
        sdkLog("the SDK's text table is missing");
        return table;
    }
    // Parsing without exceptions: malformed text gives a discarded value, which is no object.
    const auto j = nlohmann::json::parse(bytes, nullptr, false);
    if (!j.is_object()) {
        sdkLog("the SDK's text table is malformed");
        return table;
    }
    // Each language is taken by itself, so a key with only one usable row is still found in that
    // language.
    if (auto words = j.find("words"); words != j.end() && words->is_object())
        for (const auto& [key, rows] : words->items())
            for (auto [lang, into] : {std::pair{"zh", &table.zh}, std::pair{"en", &table.en}})
                if (rows.is_object() && rows.contains(lang) && rows[lang].is_string())
                    into->emplace(key, rows[lang].get<std::string>());
    if (auto texts = j.find("texts"); texts != j.end())
        readStrings(*texts, table.english);
    return table;
}

// Call with g_mutex held. A failed load is kept as an empty table too, so the file is not tried
// again on each lookup.
Table& table()
{
    if (!g_table)
        g_table = load();
    return *g_table;
}

} // namespace

// Covers U+3000 to U+9FFF and the full-width forms: "中" (U+4E2D) counts, "×" (U+00D7) does not.
// Text that cannot be decoded counts as having none.
bool hasChineseLetter(const std::string& text)
{
    const auto points = utf::toCodePoints(text);
    return points && std::any_of(points->begin(), points->end(), [](char32_t c) {
               return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF);
           });
}

bool sdkEnglish()
{
    PlugContext* ctx = Plug::context();
    return ctx && ctx->engineBlock && ctx->engineBlock->language == 1;
}

// The reference points into the table or to g_empty; do not hold it across reloadSdkTexts, which
// destroys the table.
const std::string& sdkText(const std::string& key)
{
    const bool english = sdkEnglish();
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto& rows = english ? table().en : table().zh;
    if (auto it = rows.find(key); it != rows.end())
        return it->second;
    if (g_reported.insert(key).second)
        sdkLog("the SDK's text table has no \"" + key + "\"");
    return g_empty;
}

std::string tr(const std::string& chinese)
{
    const bool english = sdkEnglish();
    std::string text = chinese;
    std::lock_guard<std::mutex> lock(g_mutex);
    Table& t = table();
    if (english && hasChineseLetter(chinese)) {
        if (auto it = t.english.find(chinese); it != t.english.end())
            text = it->second;
        else if (g_reported.insert(chinese).second)
            sdkLog("the SDK's text table has no English for \"" + chinese + "\"");
    }
    // "{Key}" stands for the publisher's word of that key.
    const auto& words = english ? t.en : t.zh;
    for (std::size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at)) {
        const std::size_t end = text.find('}', at);
        if (end == std::string::npos)
            break;
        auto it = words.find(text.substr(at + 1, end - at - 1));
        if (it == words.end()) {
            // An unknown key stays as written, which leaves "{0}" for the overload below; stepping
            // past the brace keeps the search from finding it again.
            ++at;
            continue;
        }
        text.replace(at, end - at + 1, it->second);
        // Continues after the inserted word, so braces inside it are not expanded: "{A}" at 0 with
        // a word of 2 bytes resumes at 2.
        at += it->second.size();
    }
    return text;
}

std::string tr(const std::string& chinese, const std::string& value)
{
    // The words go in before the value, so a value containing "{Key}" is shown as it is. Only the
    // first "{0}" is filled.
    std::string text = tr(chinese);
    if (const std::size_t at = text.find("{0}"); at != std::string::npos)
        text.replace(at, 3, value);
    return text;
}

void reloadSdkTexts()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_table.reset();
    // Gaps are forgotten as well, so those of the new file are logged afresh.
    g_reported.clear();
}

} // namespace sdk
