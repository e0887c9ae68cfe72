// Reading JSON from outside (the publisher's web API, the game's middleware,
// the SDK's own files): texts nested deeper than any reply needs are refused
// before the parser sees them, and numbers are taken only within the range of
// the value they fill. A text or a number that fails is a malformed reply.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace sdk {

// The deepest nesting of objects and arrays any reply or file of ours uses,
// with room to spare. Deeper trees would be copied and written out
// recursively: a reply thousands deep would exhaust the stack.
constexpr int kMaxJsonDepth = 64;

// True when no object or array in text is nested deeper than maxDepth
// (brackets inside strings do not count). A linear scan without recursion.
bool jsonNestingWithin(std::string_view text, int maxDepth = kMaxJsonDepth);

// The JSON value of text; nothing when it is no JSON or nested too deep.
std::optional<nlohmann::json> parseJson(std::string_view text);

// The whole number a value holds: an integer within the signed 64-bit range,
// a float within it (truncated toward zero), a boolean as 0 or 1, or a text
// by its leading whole number (saturated, as the platform reads texts);
// nothing for anything else, or a number out of range.
std::optional<std::int64_t> jsonInteger(const nlohmann::json& v);

// The same within [lo, hi]; nothing outside.
std::optional<std::int64_t> jsonIntegerIn(const nlohmann::json& v, std::int64_t lo, std::int64_t hi);

// A number (integer or float) within [lo, hi] as a double; nothing otherwise.
std::optional<double> jsonNumberIn(const nlohmann::json& v, double lo, double hi);

} // namespace sdk
