// Tables of cases under tests/fixtures/ that the page's own tests read too, so that both sides of
// the bridge are held to the same answers.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string_view>

namespace tabvista::testing {

inline nlohmann::json json_fixture(std::string_view name) {
    const auto path =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / name;
    std::ifstream file(path);
    EXPECT_TRUE(file) << path;
    return nlohmann::json::parse(file);
}

// A number of such a table: JSON has no word for negative zero and the infinities, so they are
// written as the strings "-0", "Infinity" and "-Infinity"; null is no number.
inline std::optional<double> fixture_number(const nlohmann::json& value) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    if (value.is_null()) {
        return std::nullopt;
    }
    if (value == "-0") {
        return -0.0;
    }
    if (value == "Infinity") {
        return kInfinity;
    }
    if (value == "-Infinity") {
        return -kInfinity;
    }
    return value.get<double>();
}

// The same number with the same sign, zero included.
inline void expect_same_number(std::optional<double> actual, std::optional<double> expected) {
    ASSERT_EQ(actual.has_value(), expected.has_value())
        << (actual ? *actual : std::nan("")) << " against "
        << (expected ? *expected : std::nan(""));
    if (expected) {
        EXPECT_EQ(*actual, *expected);
        EXPECT_EQ(std::signbit(*actual), std::signbit(*expected)) << *actual;
    }
}

} // namespace tabvista::testing
