/*
 * Converts property lists to a tree of PlistValue and back, with libplist doing the parsing and
 * formatting. Input passes a size limit and a scan of its raw bytes before the library sees it;
 * the library's tree is then copied node by node, and one node that does not fit refuses the whole
 * document. Output goes the other way, through a temporary library tree that is freed once its
 * bytes are copied out. A file that proves damaged is moved aside and reported, so that the caller
 * can go on with defaults.
 */
#include "platform/PropertyList.h"

#include "platform/PrivateFile.h"

#include "core/config/DataFiles.h"
#include "core/text/TextConv.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace platform {

PlistValue PlistValue::string(std::string s)
{
    PlistValue v;
    v.kind_ = Kind::String;
    v.text_ = std::move(s);
    return v;
}

PlistValue PlistValue::integer(std::int64_t i)
{
    PlistValue v;
    v.kind_ = Kind::Integer;
    v.integer_ = i;
    return v;
}

PlistValue PlistValue::real(double r)
{
    PlistValue v;
    v.kind_ = Kind::Real;
    v.real_ = r;
    return v;
}

PlistValue PlistValue::boolean(bool b)
{
    PlistValue v;
    v.kind_ = Kind::Boolean;
    // Shares integer_ with the integers, so asInteger and the comparison treat both alike; kind_
    // keeps them apart.
    v.integer_ = b ? 1 : 0;
    return v;
}

PlistValue PlistValue::data(std::string bytes)
{
    PlistValue v;
    v.kind_ = Kind::Data;
    // Data shares text_ with the strings; only kind_ tells the two apart.
    v.text_ = std::move(bytes);
    return v;
}

PlistValue PlistValue::array(Array items)
{
    PlistValue v;
    v.kind_ = Kind::Array;
    v.array_ = std::move(items);
    return v;
}

PlistValue PlistValue::dictionary(Dictionary items)
{
    PlistValue v;
    v.kind_ = Kind::Dictionary;
    v.dict_ = std::move(items);
    return v;
}

std::int64_t PlistValue::asInteger() const
{
    switch (kind_) {
    case Kind::Integer:
    case Kind::Boolean:
        return integer_;
    case Kind::Real:
        // NaN is the one value unequal to itself. Casting it to an integer is undefined, so it
        // gives 0.
        if (!(real_ == real_))
            return 0;
        // The bounds lie a little inside the 64-bit range (about 9.223e18), which keeps the cast
        // below from overflowing; 9.21e18 already gives the maximum.
        if (real_ >= 9.2e18)
            return std::numeric_limits<std::int64_t>::max();
        if (real_ <= -9.2e18)
            return std::numeric_limits<std::int64_t>::min();
        // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<std::int64_t>(real_);
    default:
        return 0;
    }
}

// Kinds other than Real go through asInteger, so a text gives 0.0. Integers beyond 2^53 may be
// rounded.
double PlistValue::asReal() const { return kind_ == Kind::Real ? real_ : static_cast<double>(asInteger()); }

const PlistValue* PlistValue::find(const std::string& key) const
{
    // A value of another kind acts like a dictionary without the key. The pointer returned below
    // refers into this value and ends with the entry.
    if (kind_ != Kind::Dictionary)
        return nullptr;
    auto it = dict_.find(key);
    return it == dict_.end() ? nullptr : &it->second;
}

bool PlistValue::operator==(const PlistValue& o) const
{
    // Kinds are compared first: the integer 1 equals neither the boolean true nor the real 1.0.
    if (kind_ != o.kind_)
        return false;
    switch (kind_) {
    case Kind::String:
    case Kind::Data:
        return text_ == o.text_;
    case Kind::Integer:
    case Kind::Boolean:
        return integer_ == o.integer_;
    case Kind::Real:
        return real_ == o.real_;
    case Kind::Array:
        return array_ == o.array_;
    case Kind::Dictionary:
        return dict_ == o.dict_;
    }
    return false;
}

namespace {

// Shared by the scans of the raw bytes and by fromNode. Sixty-four containers inside one another
// still pass, with a plain value in the innermost at depth 64.
constexpr int kMaxDepth = 64;
// A property list file of ours stays far below this.
constexpr std::size_t kMaxPlistBytes = 16u << 20;

// The length of the longest start of `s` that is strict UTF-8 (no overlong
// form, no surrogate, nothing past U+10FFFF) without a NUL.
std::size_t textPrefix(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        // least is the smallest code point that needs this many bytes; anything below it is an
        // overlong form.
        std::uint32_t cp = 0, least = 0;
        if (c == 0)
            break;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Bytes 0x80 to 0xBF only continue a character, and 0xC0 and 0xC1 could start only
        // overlong forms, so none of them is a valid start.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1, cp = c & 0x1F, least = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2, cp = c & 0x0F, least = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3, cp = c & 0x07, least = 0x10000;
        } else {
            break;
        }
        // n bytes must follow the first, so the last one read is s[i + n].
        if (i + n >= s.size())
            break; // cut short
        bool ok = true;
        // Each following byte adds six bits: for E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
        for (std::size_t k = 1; ok && k <= n; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            ok = (t & 0xC0) == 0x80;
            cp = (cp << 6) | (t & 0x3F);
        }
        // E0 80 AF, for example, yields 0x2F, which is below 0x800. Stopping here leaves i at the
        // start of the bad character, so the prefix ends on a whole one.
        if (!ok || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            break;
        i += n + 1;
    }
    return i;
}

// A text of ours is strict UTF-8 without a NUL: anything else is damage (and
// would not be written back as it was read).
bool isText(const std::string& s) { return textPrefix(s) == s.size(); }

// Copies a node and all below it. out is assigned only on success, and the node itself stays with
// the caller, who frees the whole tree through its root.
bool fromNode(plist_t node, PlistValue& out, int depth)
{
    if (!node || depth > kMaxDepth)
        return false;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        out = PlistValue::boolean(b != 0);
        return true;
    }
    case PLIST_UINT: {
        // Negative integers come back as their two's-complement pattern.
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // A pattern with all 64 bits set becomes -1.
        out = PlistValue::integer(static_cast<std::int64_t>(u));
        return true;
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        out = PlistValue::real(d);
        return true;
    }
    case PLIST_STRING: {
        // Read by its length: libplist's own copy would stop the program on a
        // text holding a NUL.
        uint64_t len = 0;
        // The pointer stays the node's property: it is copied and not freed, unlike the buffer of
        // the data case.
        const char* s = plist_get_string_ptr(node, &len);
        if (!s || len > kMaxPlistBytes)
            return false;
        std::string text(s, static_cast<std::size_t>(len));
        if (!isText(text))
            return false;
        out = PlistValue::string(std::move(text));
        return true;
    }
    case PLIST_DATA: {
        char* d = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &d, &len);
        out = PlistValue::data(d ? std::string(d, static_cast<std::size_t>(len)) : std::string());
        std::free(d);
        return true;
    }
    case PLIST_DATE: {
        // Kept as seconds since 2001 (the format's epoch); nothing of ours writes dates.
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // 10 seconds and 500000 microseconds give 10.5.
        out = PlistValue::real(sec + usec / 1e6);
        return true;
    }
    case PLIST_ARRAY: {
        PlistValue::Array items;
        const uint32_t n = plist_array_get_size(node);
        items.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            PlistValue item;
            // Leaving early loses nothing: the items so far are copies, and the nodes go with the
            // root.
            if (!fromNode(plist_array_get_item(node, i), item, depth + 1))
                return false;
            items.push_back(std::move(item));
        }
        out = PlistValue::array(std::move(items));
        return true;
    }
    case PLIST_DICT: {
        PlistValue::Dictionary entries;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        bool ok = true;
        for (;;) {
            char* key = nullptr;
            plist_t val = nullptr;
            plist_dict_next_item(node, it, &key, &val);
            // A null value marks the end of the dictionary.
            if (!val) {
                std::free(key);
                break;
            }
            PlistValue item;
            // The order matters: key must be known not to be null before isText makes a string of
            // it.
            ok = key && isText(key) && fromNode(val, item, depth + 1);
            if (ok)
                entries[key] = std::move(item);
            std::free(key);
            // Leaves the loop instead of the function, so that the iterator is still freed.
            if (!ok)
                break;
        }
        std::free(it);
        if (!ok)
            return false;
        out = PlistValue::dictionary(std::move(entries));
        return true;
    }
    default:
        // A kind without a counterpart here, such as a UID, refuses the document instead of
        // silently losing an entry.
        return false;
    }
}

// The part of a text that reads back as written: up to its first NUL or
// byte that is not UTF-8 (a server's text may hold either).
std::string writableText(const std::string& s) { return s.substr(0, textPrefix(s)); }

// Builds a library tree that the caller must free. Children belong to the container they are added
// to, so freeing the root frees them all.
plist_t toNode(const PlistValue& v)
{
    switch (v.kind()) {
    case PlistValue::Kind::String:
        return plist_new_string(writableText(v.text()).c_str());
    case PlistValue::Kind::Integer:
        return plist_new_uint(static_cast<uint64_t>(v.asInteger()));
    case PlistValue::Kind::Real:
        return plist_new_real(v.asReal());
    case PlistValue::Kind::Boolean:
        return plist_new_bool(v.asBoolean() ? 1 : 0);
    case PlistValue::Kind::Data:
        // Data goes out by pointer and length, so NUL bytes in it are kept; the text cases pass C
        // strings, which is why writableText cuts them first.
        return plist_new_data(v.text().data(), v.text().size());
    case PlistValue::Kind::Array: {
        plist_t a = plist_new_array();
        for (const auto& item : v.items())
            plist_array_append_item(a, toNode(item));
        return a;
    }
    case PlistValue::Kind::Dictionary: {
        plist_t d = plist_new_dict();
        for (const auto& [key, item] : v.entries())
            plist_dict_set_item(d, writableText(key).c_str(), toNode(item));
        return d;
    }
    }
    return plist_new_dict();
}

// libplist reads and frees nested containers recursively, so a deep file
// would overflow the stack before fromNode could refuse it: the nesting is
// measured first, without recursion.

bool skipPast(const std::string& s, std::size_t& i, const char* end)
{
    // On success i lands just behind the end mark; without one it stays where it was.
    const std::size_t at = s.find(end, i);
    if (at == std::string::npos)
        return false;
    i = at + std::strlen(end);
    return true;
}

// Counts open array and dict tags with a plain counter. True says only that the limit was not
// passed, not that the markup is well formed.
bool xmlDepthWithin(const std::string& s, int limit)
{
    int depth = 0;
    for (std::size_t i = 0; (i = s.find('<', i)) != std::string::npos;) {
        // Comments and CDATA are skipped whole, since a tag written inside them opens nothing.
        if (s.compare(i, 4, "<!--") == 0) {
            if (!skipPast(s, i, "-->"))
                return true; // unterminated: the parser refuses it
            continue;
        }
        if (s.compare(i, 9, "<![CDATA[") == 0) {
            if (!skipPast(s, i, "]]>"))
                return true;
            continue;
        }
        const std::size_t close = s.find('>', i);
        if (close == std::string::npos)
            return true;
        const bool closing = s.compare(i, 2, "</") == 0;
        const std::size_t nameAt = i + (closing ? 2 : 1);
        // Only the start of the name is compared, so tags with blanks or a slash after the name
        // count as well.
        const bool container = s.compare(nameAt, 5, "array") == 0 || s.compare(nameAt, 4, "dict") == 0;
        // A stray closing tag stops at zero; a negative depth would let as many later levels go
        // uncounted. A tag ending in "/>" opens nothing and is left out of the count.
        if (container && closing)
            depth = std::max(0, depth - 1);
        else if (container && s[close - 1] != '/' && ++depth > limit)
            return false;
        i = close + 1;
    }
    return true;
}

std::uint64_t bigEndian(const std::string& s, std::size_t at, std::size_t n)
{
    // The bytes 01 02 give 258. The caller makes sure that the range lies inside s and that n is
    // at most 8, which is all the result can hold.
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < n; ++k)
        v = (v << 8) | static_cast<unsigned char>(s[at + k]);
    return v;
}

// Also refuses a text (a value or a dictionary's key) holding a NUL: libplist
// would stop the program when it hands such a key out.
bool binaryDepthWithin(const std::string& s, int limit)
{
    if (s.size() < 8 + 32)
        return true; // too short to be one: the parser refuses it
    // The last 32 bytes are the trailer: the widths of offsets and references, the number of
    // objects, the top object and the place of the offset table. Everything else must lie before
    // t.
    const std::size_t t = s.size() - 32;
    const std::size_t offsetSize = static_cast<unsigned char>(s[t + 6]);
    const std::size_t refSize = static_cast<unsigned char>(s[t + 7]);
    const std::uint64_t count = bigEndian(s, t + 8, 8);
    const std::uint64_t top = bigEndian(s, t + 16, 8);
    const std::uint64_t table = bigEndian(s, t + 24, 8);
    // Limiting count by the file's size first keeps count * offsetSize from overflowing, and table
    // > t is ruled out before t - table is formed.
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || count == 0 || count > s.size() ||
        top >= count || table > t || count * offsetSize > t - table)
        return false;
    // Valid only for obj below count; top is checked above and each child before it is pushed.
    auto offsetOf = [&](std::uint64_t obj) { return bigEndian(s, table + obj * offsetSize, offsetSize); };
    // A text may be referenced from many places; marking it spares scanning a long one again for
    // each reference.
    std::vector<bool> textChecked(static_cast<std::size_t>(count), false);
    std::vector<std::pair<std::uint64_t, int>> stack{{top, 0}};
    std::size_t visits = 0;
    while (!stack.empty()) {
        const auto [obj, depth] = stack.back();
        stack.pop_back();
        // Depth grows with each reference followed, so a cycle ends at the limit. The count of
        // visits stops wide sharing: 40 levels that each refer twice to the next would mean 2^40
        // visits at a permitted depth.
        if (depth > limit || ++visits > 1000000)
            return false;
        std::uint64_t at = offsetOf(obj);
        if (at >= t)
            return false;
        const unsigned char marker = static_cast<unsigned char>(s[at]);
        // The high half of the marker byte is the type, the low half the count or size.
        const unsigned type = marker >> 4;
        const bool text = type == 0x5 || type == 0x6; // ASCII or UTF-16
        // Other types hold neither references nor text, so there is nothing to follow or check.
        if (!text && type != 0xA && type != 0xB && type != 0xC && type != 0xD)
            continue;
        if (text && textChecked[static_cast<std::size_t>(obj)])
            continue;
        std::uint64_t n = marker & 0x0F;
        ++at;
        // A low half of 15 says that the count follows as an integer object: 5F 10 14 starts an
        // ASCII text of 20 characters, with a count one byte wide.
        if (n == 0x0F) {
            if (at >= t)
                return false;
            const unsigned char intMarker = static_cast<unsigned char>(s[at]);
            const std::size_t width = std::size_t(1) << (intMarker & 0x0F);
            if ((intMarker >> 4) != 0x1 || width > 8 || at + 1 + width > t)
                return false;
            n = bigEndian(s, at + 1, width);
            at += 1 + width;
        }
        if (text) {
            textChecked[static_cast<std::size_t>(obj)] = true;
            const std::uint64_t unit = type == 0x6 ? 2 : 1;
            // n > t is tested first so that the product cannot overflow. at is no greater than t
            // here, so the subtraction does not wrap.
            if (n > t || n * unit > t - at)
                return false;
            // Compared by whole units: in UTF-16 the bytes 00 41 are an "A", and only 00 00 is a
            // NUL.
            for (std::uint64_t k = 0; k < n; ++k)
                if (bigEndian(s, at + k * unit, unit) == 0)
                    return false;
            continue;
        }
        // A dictionary stores n key references and then n value references. Both are followed, so
        // its keys get the text check too.
        const std::uint64_t refs = type == 0xD ? n * 2 : n;
        if (n > t || refs * refSize > t - at)
            return false;
        for (std::uint64_t k = 0; k < refs; ++k) {
            const std::uint64_t child = bigEndian(s, at + k * refSize, refSize);
            // Must come before the push, as the number later indexes the offset table and
            // textChecked.
            if (child >= count)
                return false;
            stack.push_back({child, depth + 1});
        }
    }
    return true;
}

} // namespace

std::optional<PlistValue> parsePlist(const std::string& bytes)
{
    if (bytes.empty() || bytes.size() > kMaxPlistBytes)
        return std::nullopt;
    // The first bytes decide the format, and with it which of the two scans applies.
    const bool binary = bytes.compare(0, 6, "bplist") == 0;
    // A text property list holds no NUL byte; one that does is damaged.
    if (!binary && bytes.find('\0') != std::string::npos)
        return std::nullopt;
    if (!(binary ? binaryDepthWithin(bytes, kMaxDepth) : xmlDepthWithin(bytes, kMaxDepth)))
        return std::nullopt;
    plist_t root = nullptr;
    // The size limit above makes the cast to 32 bits lossless.
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    PlistValue value;
    const bool ok = fromNode(root, value, 0);
    // Freed before ok is looked at, so both outcomes release the tree; value holds copies only.
    plist_free(root);
    if (!ok)
        return std::nullopt;
    return value;
}

std::string plistToXml(const PlistValue& value)
{
    plist_t root = toNode(value);
    char* xml = nullptr;
    uint32_t len = 0;
    plist_to_xml(root, &xml, &len);
    // A null buffer means that formatting failed and gives an empty string. Otherwise the text is
    // copied, since libplist's buffer is freed next.
    std::string out = xml ? std::string(xml, len) : std::string();
    plist_to_xml_free(xml);
    plist_free(root);
    return out;
}

// Changes out only when it returns Ok. Absent tells the caller that the path is free for a new
// file, Unreadable that something is still there.
PlistRead readPlistFile(const std::string& path, PlistValue& out, PlistValue::Kind top, std::string* movedTo)
{
    if (movedTo)
        movedTo->clear();
    std::string bytes;
    switch (readPrivateFile(path, bytes, kMaxPlistBytes)) {
    case FileRead::Absent:
        return PlistRead::Absent;
    case FileRead::Unreadable:
        return PlistRead::Unreadable;
    case FileRead::Ok:
        break;
    }
    auto value = parsePlist(bytes);
    // A list that parses but has another kind at its top is treated as damaged as well.
    if (value && value->is(top)) {
        out = std::move(*value);
        return PlistRead::Ok;
    }
    const std::string aside = datafiles::moveAside(path);
    if (movedTo)
        *movedTo = aside;
    datafiles::report(utf8ToWide("property list " + path + " is damaged (" +
                                 (value ? "another kind of value at its top" : "not a property list") + "); " +
                                 (aside.empty() ? "could not move it aside" : "moved to " + aside) +
                                 "; using defaults"));
    // If the file could not be moved it is still at the path, and Unreadable keeps a caller such
    // as a preference suite from writing over it.
    return aside.empty() ? PlistRead::Unreadable : PlistRead::Absent;
}

std::string plistToBinary(const PlistValue& value)
{
    plist_t root = toNode(value);
    char* bin = nullptr;
    uint32_t len = 0;
    plist_to_bin(root, &bin, &len);
    std::string out = bin ? std::string(bin, len) : std::string();
    plist_to_bin_free(bin);
    plist_free(root);
    return out;
}

bool writePlistFile(const std::string& path, const PlistValue& value)
{
    const std::string bytes = plistToBinary(value);
    // Empty bytes mean that formatting failed: nothing is written, and the file already there
    // stays as it was.
    return !bytes.empty() && writePrivateFile(path, bytes);
}

} // namespace platform
