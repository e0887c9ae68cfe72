// Data files under "config/" and beside the media: plain ".xml" tables and
// scrambled ".jml" tables, read into wide property trees. Parsed files are kept
// in the engine block's cache by the exact path text, so a table that many
// modules read is parsed once. User options go through SaveOption instead.
#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstddef>
#include <memory>

// The parsed file, or an empty tree when it cannot be read or parsed, when its
// path is longer than 250 UTF-8 bytes, or when its suffix (after the last ".")
// is not exactly "xml" or "jml". Never throws.
boost::property_tree::wptree loadConfigFile(const wchar_t* path);

// The two branches of loadConfigFile; they throw when the file cannot be
// opened or parsed.
boost::property_tree::wptree loadXmlConfig(const wchar_t* path);
boost::property_tree::wptree loadJmlConfig(const wchar_t* path);

// The unscrambled bytes of a ".jml" file followed by one zero byte, and their
// count in `length`; null when the file cannot be read.
std::unique_ptr<char[]> readJmlFile(const wchar_t* path, std::size_t& length);
