/*
 * Loads the settings and the text table from two INFO files in the resource root's config
 * directory, then answers string lookups by id. Call load before the getters: global.txt comes
 * first because its location decides the language, and strings.txt then fills the table behind
 * getString. Each lookup carries both texts plus the one for the current language.
 */
#include "core/config/Config.h"

#include "core/config/DataFiles.h"
#include "core/config/Nesting.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "base/Platform.h"

#include <boost/property_tree/info_parser.hpp>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace pt = boost::property_tree;

namespace {

// False means the file could not be read; text that is nested wrongly or does not parse throws
// instead, and load catches both. The nesting check must stay ahead of read_info so that refused
// text never reaches the parser.
bool readInfo(const std::string& path, pt::wptree& tree)
{
    std::string bytes;
    if (!datafiles::readRegularFile(path, bytes))
        return false;
    const std::wstring text = utf8ToWide(bytes);
    if (const char* why = datafiles::infoNestingProblem(text))
        throw std::runtime_error(why);
    std::wistringstream in(text);
    pt::read_info(in, tree);
    return true;
}

// A section name that is a whole decimal number.
bool parseId(const std::wstring& text, int& id)
{
    if (text.empty())
        return false;
    errno = 0;
    wchar_t* end = nullptr;
    const long v = std::wcstol(text.c_str(), &end, 10);
    // "12" passes, "12a" stops at the letter and is refused. ERANGE catches overflow where long
    // has 32 bits, the comparisons where it has 64.
    if (*end != L'\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    id = static_cast<int>(v);
    return true;
}

} // namespace

void Config::load()
{
    conf_.flag = 0;
    const std::string dir = std::string(platform::resourceRoot()) + "config/";
    try {
        if (!readInfo(dir + "global.txt", global_))
            return;
        location_ = global_.get<std::wstring>(L"conf.location", std::wstring());
        conf_.screenWidth = global_.get<int>(L"conf.screenWidth", 0);
        conf_.screenHeight = global_.get<int>(L"conf.screenHeight", 0);
        auto develop = global_.get_optional<int>(L"conf.develop");
        // A missing or non-numeric value counts as off.
        conf_.develop = develop && *develop != 0;
        conf_.language = location_ == L"en" ? 1 : 0;

        if (!readInfo(dir + "strings.txt", stringsSource_))
            return;
        for (const auto& entry : stringsSource_) {
            int id = 0;
            if (!parseId(entry.first, id))
                continue;
            // A repeated id overwrites the earlier row.
            StringEntry& row = strings_[id];
            row.id = id;
            row.cn = entry.second.get<std::wstring>(L"cn", std::wstring());
            row.en = entry.second.get<std::wstring>(L"en", std::wstring());
        }
    } catch (const std::exception&) {
        // Malformed text: what was stored so far stays.
    }
}

int Config::getLanguage() { return conf_.language; }

ConfString Config::lookup(StringTable& table, int id)
{
    // An unknown id inserts an empty row, so the caller gets empty texts, not an error.
    StringEntry& row = table[id];
    row.id = id;
    const wchar_t* text = conf_.language == 1 ? row.en.c_str() : row.cn.c_str();
    return ConfString{id, row.cn.c_str(), row.en.c_str(), text};
}

ConfString Config::getString(int id) { return lookup(strings_, id); }
ConfString Config::getString2(int id) { return lookup(strings2_, id); }
ConfInfo* Config::getConf() { return &conf_; }
const wchar_t* Config::getLocation() { return location_.c_str(); }
void Config::setFlag(int flag) { conf_.flag = flag; }

PLUG_REGISTER_MODULE(Config, I_Config)
