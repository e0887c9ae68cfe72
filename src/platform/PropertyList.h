// Property lists: the value tree of the SDK's stored files (stored accounts,
// pending purchases, preference suites, the secure store's services), read
// from XML or binary form by the kind and length of every value, and written
// in binary form (which keeps control characters; a text is kept up to a NUL
// or a byte that is not UTF-8), whole and atomically, mode 0600.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class PlistValue {
public:
    enum class Kind { String, Integer, Real, Boolean, Data, Array, Dictionary };
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue>;

    PlistValue() : kind_(Kind::Dictionary) {}
    static PlistValue string(std::string s);
    static PlistValue integer(std::int64_t v);
    static PlistValue real(double v);
    static PlistValue boolean(bool v);
    static PlistValue data(std::string bytes);
    static PlistValue array(Array items = {});
    static PlistValue dictionary(Dictionary items = {});

    Kind kind() const { return kind_; }
    bool is(Kind k) const { return kind_ == k; }

    // The text of a String, or of Data; "" otherwise.
    const std::string& text() const { return text_; }
    // An Integer, a Real truncated, a Boolean as 0/1; 0 otherwise.
    std::int64_t asInteger() const;
    double asReal() const;
    bool asBoolean() const { return asInteger() != 0; }

    // Empty containers for values of another kind.
    const Array& items() const { return array_; }
    Array& items() { return array_; }
    const Dictionary& entries() const { return dict_; }
    Dictionary& entries() { return dict_; }
    // The entry of a Dictionary, or null.
    const PlistValue* find(const std::string& key) const;

    bool operator==(const PlistValue& o) const;
    bool operator!=(const PlistValue& o) const { return !(*this == o); }

private:
    Kind kind_;
    std::string text_;
    std::int64_t integer_ = 0;
    double real_ = 0;
    Array array_;
    Dictionary dict_;
};

// Nothing for bytes that are no property list (or nest deeper than 64).
std::optional<PlistValue> parsePlist(const std::string& bytes);
std::string plistToXml(const PlistValue& value);
std::string plistToBinary(const PlistValue& value);

enum class PlistRead { Ok, Absent, Unreadable };

// Reads a file whose top value is a `top`. A damaged file (no property list,
// cut short, a text holding a NUL, another kind of value at its top) is moved
// aside as "<file>.bad" (then ".bad.2", ...), said on standard error, and
// reads as Absent: the caller starts from defaults. Unreadable covers a file
// that is there but not ours, not readable, or that could not be moved: a
// caller must not replace such a file without asking. `movedTo`, when given,
// gets the name a damaged file was moved to ("" when none was).
PlistRead readPlistFile(const std::string& path, PlistValue& out, PlistValue::Kind top,
                        std::string* movedTo = nullptr);
bool writePlistFile(const std::string& path, const PlistValue& value);

} // namespace platform
