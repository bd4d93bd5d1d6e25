/*
 * Reads one key at a time from a command's JSON object and returns a typed copy, or throws
 * InvalidArgs naming the key and the command. The public getters find their value through
 * required() or optional(), check its JSON type and send each mismatch to fail(), which words the
 * error. Most optional getters only test for presence and then call the getter for the required
 * key, so both forms accept the same values. Args keeps a pointer to the caller's object rather
 * than a copy, so that object must outlive it.
 */
#include "invoke/args.hpp"

#include "invoke/json_dump.hpp"

#include <limits>

namespace tabvista {

using nlohmann::json;

namespace {

// Static because an Args keeps a pointer to it after its constructor has returned.
const json& empty_object() {
    static const json kEmpty = json::object();
    return kEmpty;
}

// For the number 5 where text was wanted: "invalid type: integer `5`, expected a string".
std::string invalid_type(const json& found, std::string_view expected) {
    return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

// Knows neither key nor command, so it throws a plain invalid_argument; the callers catch that and
// pass its text to fail().
std::string expect_string(const json& value, std::string_view expected) {
    if (!value.is_string()) {
        throw std::invalid_argument(invalid_type(value, expected));
    }
    return value.get<std::string>();
}

} // namespace

std::string describe_json_value(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return "integer `" + value.dump() + "`";
    case json::value_t::number_float:
        return "floating point `" + value.dump() + "`";
    case json::value_t::string:
        return "string " + dump_json(value);
    case json::value_t::array:
        return "sequence";
    case json::value_t::object:
        return "map";
    default:
        return "unexpected value";
    }
}

// The command name is copied, but the object is only pointed to: a temporary passed here would
// leave object_ dangling.
Args::Args(std::string_view command, const json& object)
    : command_(command), object_(object.is_object() ? &object : &empty_object()) {}

void Args::fail(std::string_view key, const std::string& reason) const {
    throw InvalidArgs("invalid args `" + std::string(key) + "` for command `" + command_ +
                      "`: " + reason);
}

// A key that is present with null counts as found; the getter's own type check then rejects it as
// "invalid type: null". The reference points into the caller's object.
const json& Args::required(std::string_view key) const {
    const auto it = object_->find(key);
    if (it == object_->end()) {
        fail(key, "command " + command_ + " missing required key " + std::string(key));
    }
    return *it;
}

const json* Args::optional(std::string_view key) const {
    const auto it = object_->find(key);
    if (it == object_->end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

std::string Args::string(std::string_view key) const {
    try {
        // InvalidArgs derives from runtime_error, not invalid_argument, so a missing key reported
        // by required() passes the catch below and is not wrapped a second time.
        return expect_string(required(key), "a string");
    } catch (const std::invalid_argument& error) {
        fail(key, error.what());
    }
}

// One element of the wrong type fails the whole list; an empty array gives an empty vector.
std::vector<std::string> Args::strings(std::string_view key) const {
    const json& value = required(key);
    if (!value.is_array()) {
        fail(key, invalid_type(value, "a sequence of strings"));
    }
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const json& element : value) {
        if (!element.is_string()) {
            fail(key, invalid_type(element, "a string"));
        }
        out.push_back(element.get<std::string>());
    }
    return out;
}

std::uint64_t Args::unsigned_integer(std::string_view key, std::uint64_t min, std::uint64_t max,
                                     std::string_view expected) const {
    return unsigned_integer(key, required(key), min, max, expected);
}

// Takes the value separately from the key, so that an element of a list can be checked and still
// be reported under the list's key.
std::uint64_t Args::unsigned_integer(std::string_view key, const json& value, std::uint64_t min,
                                     std::uint64_t max, std::string_view expected) const {
    // A number written with a fraction (1.0 included) or beyond 64 bits arrives as a float.
    if (value.is_number_integer()) {
        // The sign is tested first because -1 read as unsigned is 18446744073709551615, which
        // would pass the u64 range. Only signed storage is read as int64_t, since an unsigned
        // value above its maximum would look negative.
        const bool negative = !value.is_number_unsigned() && value.get<std::int64_t>() < 0;
        if (negative || value.get<std::uint64_t>() < min || value.get<std::uint64_t>() > max) {
            fail(key, "invalid value: integer `" + value.dump() + "`, expected " +
                          std::string(expected));
        }
        return value.get<std::uint64_t>();
    }
    fail(key, invalid_type(value, expected));
}

// The range check makes the narrowing lossless: 4294967295 passes, 4294967296 fails.
std::uint32_t Args::u32(std::string_view key) const {
    return static_cast<std::uint32_t>(unsigned_integer(
        key, 0, std::numeric_limits<std::uint32_t>::max(), "an unsigned 32-bit integer"));
}

std::uint64_t Args::u64(std::string_view key) const {
    return unsigned_integer(key, 0, std::numeric_limits<std::uint64_t>::max(),
                            "an unsigned 64-bit integer");
}

std::vector<std::uint64_t> Args::u64s(std::string_view key) const {
    const json& value = required(key);
    constexpr std::string_view kNumber = "an unsigned 64-bit integer";
    if (!value.is_array()) {
        fail(key, invalid_type(value, "a sequence of unsigned 64-bit integers"));
    }
    std::vector<std::uint64_t> out;
    out.reserve(value.size());
    for (const json& element : value) {
        out.push_back(
            unsigned_integer(key, element, 0, std::numeric_limits<std::uint64_t>::max(), kNumber));
    }
    return out;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> Args::u64_pairs(std::string_view key) const {
    const json& value = required(key);
    constexpr std::string_view kPair = "a pair of unsigned 64-bit integers";
    if (!value.is_array()) {
        fail(key, invalid_type(value, "a sequence of pairs of unsigned 64-bit integers"));
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    out.reserve(value.size());
    for (const json& element : value) {
        // [[1, 2], [3]] fails at its second element with "invalid type: sequence, expected a pair
        // of unsigned 64-bit integers".
        if (!element.is_array() || element.size() != 2) {
            fail(key, invalid_type(element, kPair));
        }
        const auto max = std::numeric_limits<std::uint64_t>::max();
        out.emplace_back(unsigned_integer(key, element[0], 0, max, kPair),
                         unsigned_integer(key, element[1], 0, max, kPair));
    }
    return out;
}

SortMap Args::sort_map(std::string_view key) const {
    const json& value = required(key);
    if (!value.is_object()) {
        fail(key, invalid_type(value, "a map of column names to directions"));
    }
    SortMap out;
    // nlohmann::json keeps object keys sorted, so {"b": "asc", "a": "desc"} yields a before b. Any
    // string passes as a direction here; its meaning is not checked.
    for (const auto& [column, direction] : value.items()) {
        if (!direction.is_string()) {
            fail(key, invalid_type(direction, "a string"));
        }
        out.emplace_back(column, direction.get<std::string>());
    }
    return out;
}

std::vector<Filter> Args::filters(std::string_view key) const {
    const json& value = required(key);
    if (!value.is_array()) {
        fail(key, invalid_type(value, "a sequence of filters"));
    }
    std::vector<Filter> out;
    out.reserve(value.size());
    for (const json& element : value) {
        if (!element.is_object()) {
            fail(key, invalid_type(element, "a filter with fields column, operator and value"));
        }
        Filter filter;
        // Each field name is paired with the member it fills, so the three share one check. The
        // first missing or mistyped field in this order is the one reported; other fields of the
        // element are ignored.
        for (auto [field, target] :
             {std::pair{"column", &filter.column}, std::pair{"operator", &filter.op},
              std::pair{"value", &filter.value}}) {
            const auto it = element.find(field);
            if (it == element.end()) {
                // The error carries the key of the whole list; only the reason names the field.
                fail(key, std::string("missing field `") + field + "`");
            }
            try {
                *target = expect_string(*it, "a string");
            } catch (const std::invalid_argument& error) {
                fail(key, error.what());
            }
        }
        out.push_back(std::move(filter));
    }
    return out;
}

std::optional<std::string> Args::optional_string(std::string_view key) const {
    const json* value = optional(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    try {
        return expect_string(*value, "a string");
    } catch (const std::invalid_argument& error) {
        fail(key, error.what());
    }
}

// Nothing is converted: 0, 1 and "true" are all refused.
std::optional<bool> Args::optional_bool(std::string_view key) const {
    const json* value = optional(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        fail(key, invalid_type(*value, "a boolean"));
    }
    return value->get<bool>();
}

// The value is looked up again by u64(), which cannot miss it after this test.
std::optional<std::uint64_t> Args::optional_u64(std::string_view key) const {
    if (optional(key) == nullptr) {
        return std::nullopt;
    }
    return u64(key);
}

std::optional<std::uint64_t> Args::optional_positive_u64(std::string_view key) const {
    if (optional(key) == nullptr) {
        return std::nullopt;
    }
    // The minimum of 1 turns 0 into "invalid value: integer `0`, expected a positive 64-bit
    // integer".
    return unsigned_integer(key, 1, std::numeric_limits<std::uint64_t>::max(),
                            "a positive 64-bit integer");
}

// An empty map is still a given value: {} returns an empty SortMap, not nullopt.
std::optional<SortMap> Args::optional_sort_map(std::string_view key) const {
    if (optional(key) == nullptr) {
        return std::nullopt;
    }
    return sort_map(key);
}

// Likewise [] returns an empty list, which a caller can tell from an absent key.
std::optional<std::vector<Filter>> Args::optional_filters(std::string_view key) const {
    if (optional(key) == nullptr) {
        return std::nullopt;
    }
    return filters(key);
}

} // namespace tabvista
