#include "core/config/SaveOption.h"

#include "core/config/DataFiles.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "base/Platform.h"

#include <boost/property_tree/xml_parser.hpp>

#include <cstdio>
#include <sstream>

namespace pt = boost::property_tree;

namespace {

// A damaged file is kept for inspection and no longer read, so the next start
// begins from defaults (or a fresh copy of the shipped user options).
void setAside(const std::string& path, const std::string& why)
{
    const std::string aside = path + ".bad";
    const bool moved = std::rename(path.c_str(), aside.c_str()) == 0;
    datafiles::report(utf8ToWide("option file " + path + " is not valid XML (" + why + "); " +
                                 (moved ? "moved to " + aside : "could not move it aside") +
                                 "; using defaults"));
}

} // namespace

bool SaveOption::load(const wchar_t* path)
{
    std::string narrow;
    if (!datafiles::toUtf8Path(path, datafiles::kOptionPathBytes, narrow)) {
        datafiles::report(L"option file path refused (empty, invalid or too long)");
        return false;
    }
    path_ = narrow;
    std::string bytes;
    if (!datafiles::readRegularFile(path_, bytes))
        return false;
    const std::wstring text = utf8ToWide(bytes);
    if (wideToUtf8(text).size() != bytes.size()) {
        setAside(path_, "invalid UTF-8");
        return false;
    }
    std::wistringstream in(text);
    pt::wptree tree;
    try {
        pt::read_xml(in, tree);
    } catch (const pt::ptree_error& e) {
        setAside(path_, e.what());
        return false;
    }
    tree_ = std::move(tree);
    return true;
}

const wchar_t* SaveOption::getString(const wchar_t* key)
{
    const std::wstring value = key ? tree_.get<std::wstring>(key, std::wstring()) : std::wstring();
    // Copied into the reserved buffer rather than moved, so earlier pointers
    // keep pointing at the latest text.
    lastString_.assign(value.data(), value.size());
    return lastString_.c_str();
}

int SaveOption::setString(const wchar_t* key, const wchar_t* value)
{
    if (key)
        tree_.put(key, std::wstring(value ? value : L""));
    return 1;
}

int SaveOption::getInt(const wchar_t* key)
{
    return key ? tree_.get<int>(key, 0) : 0;
}

int SaveOption::setInt(const wchar_t* key, int value)
{
    if (key)
        tree_.put(key, value);
    return 1;
}

double SaveOption::getFloat(const wchar_t* key)
{
    return key ? tree_.get<double>(key, 0.0) : 0.0;
}

int SaveOption::setFloat(const wchar_t* key, double value)
{
    if (key)
        tree_.put(key, value);
    return 1;
}

int SaveOption::save()
{
    if (path_.empty())
        return 0;
    std::wostringstream out;
    try {
        pt::write_xml(out, tree_, pt::xml_writer_make_settings<std::wstring>(L' ', 0, L"utf-8"));
    } catch (const pt::ptree_error&) {
        return 0;
    }
    const std::wstring text = out.str();
    const std::string bytes = wideToUtf8(text);
    // A character that UTF-8 cannot hold would cut the file short: refuse it.
    if (utf8ToWide(bytes).size() != text.size())
        return 0;
    return platform::writeFileAtomically(path_, bytes) ? 1 : 0;
}

int SaveOption::removeKey(const wchar_t* key)
{
    if (key)
        tree_.erase(key);
    return 1;
}

PLUG_REGISTER_MODULE(SaveOption, I_SaveOption)
