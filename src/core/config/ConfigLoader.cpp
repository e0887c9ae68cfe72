/*
 * Turns a data file into a wide property tree: the path is narrowed to UTF-8, the bytes are read
 * and, for a ".jml" file, unscrambled, then parseXml checks and parses them. loadConfigFile picks
 * the branch by suffix and turns whatever that branch throws into an empty tree. Both branches go
 * through loadCached, which returns copies, so a caller may change its tree without touching the
 * cached one.
 */
#include "core/config/ConfigLoader.h"

#include "core/EngineBlock.h"
#include "core/config/DataFiles.h"
#include "core/config/JmlCodec.h"
#include "core/config/Nesting.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

namespace pt = boost::property_tree;

namespace {

// The cache exists only once the engine block is published; earlier loads
// (module constructors) are neither looked up nor stored.
ConfigCache* cache()
{
    PlugContext* ctx = Plug::context();
    if (!ctx || !ctx->engineBlock)
        return nullptr;
    if (!ctx->engineBlock->configCache)
        ctx->engineBlock->configCache = new ConfigCache();
    return ctx->engineBlock->configCache;
}

std::string enginePath(const wchar_t* path)
{
    std::string narrow;
    if (!datafiles::toUtf8Path(path, datafiles::kEnginePathBytes, narrow))
        throw std::runtime_error("data file path refused");
    return narrow;
}

pt::wptree parseXml(const std::string& utf8)
{
    const std::wstring text = utf8ToWide(utf8);
    // The conversion stops at an invalid character, so converting back yields fewer bytes than
    // were read when part of the text was lost.
    if (wideToUtf8(text).size() != utf8.size())
        throw std::runtime_error("data file is not valid UTF-8");
    if (const char* why = datafiles::xmlNestingProblem(utf8))
        throw std::runtime_error(why);
    std::wistringstream in(text);
    pt::wptree tree;
    pt::read_xml(in, tree);
    return tree;
}

// When `parse` throws, nothing is stored, so a file that failed is read again on the next call.
template <class Parse>
pt::wptree loadCached(const wchar_t* path, Parse parse)
{
    ConfigCache* c = cache();
    if (c) {
        auto it = c->find(path);
        if (it != c->end())
            return it->second;
    }
    pt::wptree tree = parse();
    if (c)
        c->emplace(path, tree);
    return tree;
}

} // namespace

pt::wptree loadConfigFile(const wchar_t* path)
{
    if (!path)
        return pt::wptree();
    const wchar_t* dot = std::wcsrchr(path, L'.');
    // "config/a.xml" gives "xml". Without a dot the whole path is compared, and the comparison is
    // case-sensitive, so "a.XML" matches neither branch.
    const std::wstring suffix = dot ? dot + 1 : path;
    try {
        if (suffix == L"xml")
            return loadXmlConfig(path);
        if (suffix == L"jml")
            return loadJmlConfig(path);
    } catch (...) {
    }
    return pt::wptree();
}

pt::wptree loadXmlConfig(const wchar_t* path)
{
    return loadCached(path, [path] {
        std::string bytes;
        if (!datafiles::readRegularFile(enginePath(path), bytes))
            throw std::runtime_error("data file cannot be read");
        return parseXml(bytes);
    });
}

pt::wptree loadJmlConfig(const wchar_t* path)
{
    return loadCached(path, [path] {
        std::size_t n = 0;
        std::unique_ptr<char[]> bytes = readJmlFile(path, n);
        if (!bytes)
            throw std::runtime_error("data file cannot be read");
        // The count is passed on because the unscrambled bytes may hold a zero, where a plain C
        // string would end.
        return parseXml(std::string(bytes.get(), n));
    });
}

std::unique_ptr<char[]> readJmlFile(const wchar_t* path, std::size_t& length)
{
    // Set first, so that a null result comes with a length of 0.
    length = 0;
    std::string narrow;
    std::string bytes;
    if (!datafiles::toUtf8Path(path, datafiles::kEnginePathBytes, narrow) ||
        !datafiles::readRegularFile(narrow, bytes))
        return nullptr;
    jml::transform(bytes);
    std::unique_ptr<char[]> out(new char[bytes.size() + 1]);
    std::memcpy(out.get(), bytes.data(), bytes.size());
    out[bytes.size()] = '\0';
    length = bytes.size();
    return out;
}
