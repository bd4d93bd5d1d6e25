// Decoding of a command's argument object into typed values, one key at a time in the command's
// decoding order. The first key that fails ends decoding with
//   invalid args `key` for command `name`: reason
// and the handler does not run.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabvista {

class InvalidArgs : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Filter {
    std::string column;
    std::string op;
    std::string value;
};

// The sort map: column name → direction. The map has no order of its own; entries come in the
// order the JSON reader lists them.
using SortMap = std::vector<std::pair<std::string, std::string>>;

class Args {
public:
    // A value that is not an object counts as an empty object: commands without arguments
    // accept anything, and the others report their first missing key.
    Args(std::string_view command, const nlohmann::json& object);

    std::string string(std::string_view key) const;
    std::vector<std::string> strings(std::string_view key) const;
    std::uint32_t u32(std::string_view key) const;
    std::uint64_t u64(std::string_view key) const;
    std::vector<std::uint64_t> u64s(std::string_view key) const;
    // A list of two-element lists of unsigned 64-bit integers: [[a, b], …].
    std::vector<std::pair<std::uint64_t, std::uint64_t>> u64_pairs(std::string_view key) const;
    SortMap sort_map(std::string_view key) const;
    std::vector<Filter> filters(std::string_view key) const;

    // Optional keys: absent and null both mean "not given".
    std::optional<std::string> optional_string(std::string_view key) const;
    std::optional<bool> optional_bool(std::string_view key) const;
    std::optional<std::uint64_t> optional_u64(std::string_view key) const;
    // An unsigned 64-bit integer from 1 on.
    std::optional<std::uint64_t> optional_positive_u64(std::string_view key) const;
    std::optional<SortMap> optional_sort_map(std::string_view key) const;
    std::optional<std::vector<Filter>> optional_filters(std::string_view key) const;

    // For a module decoding a shape of its own: the key's raw value, and its error.
    const nlohmann::json& required(std::string_view key) const;
    [[noreturn]] void fail(std::string_view key, const std::string& reason) const;

private:
    const nlohmann::json* optional(std::string_view key) const;
    std::uint64_t unsigned_integer(std::string_view key, std::uint64_t min, std::uint64_t max,
                                   std::string_view expected) const;
    std::uint64_t unsigned_integer(std::string_view key, const nlohmann::json& value,
                                   std::uint64_t min, std::uint64_t max,
                                   std::string_view expected) const;

    std::string command_;
    const nlohmann::json* object_;
};

// How a JSON reader names a value it did not expect, e.g. "integer `-1`" or "string \"a\"".
std::string describe_json_value(const nlohmann::json& value);

} // namespace tabvista
