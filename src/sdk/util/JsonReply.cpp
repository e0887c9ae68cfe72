/*
 * Turns text into JSON and JSON values into bounded numbers, reporting failure as an empty
 * optional. parseJson runs the nesting check before the parser, and jsonIntegerIn adds a range to
 * the conversion of jsonInteger.
 */
#include "sdk/util/JsonReply.h"

#include "net/JsonText.h"
#include "sdk/util/Tools.h"

#include <cmath>

namespace sdk {

bool jsonNestingWithin(std::string_view text, int maxDepth) { return netjson::nestingWithin(text, maxDepth); }

std::optional<nlohmann::json> parseJson(std::string_view text)
{
    if (!jsonNestingWithin(text))
        return std::nullopt;
    // The last argument turns parse exceptions off; bad text then yields a discarded value, which
    // is tested next.
    nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded())
        return std::nullopt;
    return j;
}

std::optional<std::int64_t> jsonInteger(const nlohmann::json& v)
{
    // 2^63: the first double past the signed 64-bit range.
    constexpr double kLimit = 9223372036854775808.0;
    // Must come before is_number_integer, which is also true for unsigned values: one above
    // INT64_MAX would otherwise turn negative.
    if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The bounds differ because -2^63 fits the type and 2^63 does not.
        if (!std::isfinite(d) || d < -kLimit || d >= kLimit)
            return std::nullopt;
        return static_cast<std::int64_t>(std::trunc(d));
    }
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    if (v.is_string())
        return longLongValue(v.get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<std::int64_t> jsonIntegerIn(const nlohmann::json& v, std::int64_t lo, std::int64_t hi)
{
    const auto n = jsonInteger(v);
    if (!n || *n < lo || *n > hi)
        return std::nullopt;
    return n;
}

std::optional<double> jsonNumberIn(const nlohmann::json& v, double lo, double hi)
{
    if (!v.is_number())
        return std::nullopt;
    const double d = v.get<double>();
    // Written as a negated test so that NaN, which fails both comparisons, is refused.
    if (!(d >= lo && d <= hi))
        return std::nullopt;
    return d;
}

} // namespace sdk
