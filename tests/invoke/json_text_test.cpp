/*
 * Compares the output of the JSON text helpers and the console number formatter with tables of
 * expected strings. The tests share no state: the append helpers add to the string they are given,
 * so each case starts with an empty one, and SCOPED_TRACE names the case that failed where it is
 * used.
 */
#include "invoke/console.hpp"
#include "invoke/json_text.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace tabvista {
namespace {

TEST(JsonText, StringsRoundTripThroughAJsonReader) {
    // The embedded NUL needs the explicit length 8, since building the string from the bare
    // literal would stop at "nul".
    const std::string texts[] = {"",
                                 "plain",
                                 "quote \" and backslash \\",
                                 "line\nbreak\r\ttab",
                                 std::string("nul\0byte", 8),
                                 "\x01\x1f control",
                                 "日本語 ✓ 😀"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::string out;
        json_text::append_string(out, text);
        EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), text);
    }
}

TEST(JsonText, FloatsAlwaysReadAsFloatingPoint) {
    struct Case {
        double value;
        const char* text;
    };
    // A whole number keeps a fraction, so 1.0 gives "1.0" and not "1". The exponent in "1e+21"
    // already marks a float, so no ".0" follows, and infinity, which JSON cannot express, becomes
    // null.
    const Case cases[] = {{1.0, "1.0"},
                          {0.0, "0.0"},
                          {-3.0, "-3.0"},
                          {2.5, "2.5"},
                          {0.1, "0.1"},
                          {1e21, "1e+21"},
                          {4.333333333333333, "4.333333333333333"},
                          {std::numeric_limits<double>::infinity(), "null"}};
    for (const Case& c : cases) {
        std::string out;
        json_text::append_float(out, c.value);
        EXPECT_EQ(out, c.text);
    }
}

TEST(JsonText, Utf8ValidationAndReplacement) {
    struct Case {
        std::string input;
        bool valid;
        std::string replaced;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // Literals are split after some hex escapes because a following "b" or "A" would be read as
    // another hex digit. E6 97 begins a possible three-byte character and gives one replacement,
    // while in ED A0 80 the second byte cannot follow ED, so each byte is replaced separately.
    const Case cases[] = {
        {"abc", true, "abc"},
        {"日本", true, "日本"},
        {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         false, "a" + fffd + "b"},
        {"\xC0\xAF", false, fffd + fffd},            // overlong
        {"\xED\xA0\x80", false, fffd + fffd + fffd}, // surrogate
        {"\xE6\x97"
         "A",
         false, fffd + "A"},                                    // cut sequence is one replacement
        {"\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd}, // above U+10FFFF
        {"end\xE6", false, "end" + fffd},
        // ASCII is read eight bytes at a time: faults just past, across and inside such steps.
        {"abcdefghijklmnop", true, "abcdefghijklmnop"},
        {"abcdefgh\xFF", false, "abcdefgh" + fffd},
        {"abcdefg日本abcdefgh", true, "abcdefg日本abcdefgh"},
        {"abcdefgh\xC0\xAF"
         "abcdefgh",
         false, "abcdefgh" + fffd + fffd + "abcdefgh"},
        {"日本abcdefgh\xE6", false, "日本abcdefgh" + fffd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(json_text::is_valid_utf8(c.input), c.valid);
        EXPECT_EQ(json_text::to_valid_utf8(c.input), c.replaced);
    }
}

TEST(ConsoleText, RealsAreShortestPlainDecimals) {
    struct Case {
        double value;
        const char* text;
    };
    // Unlike the JSON form, whole numbers carry no ".0" and exponents are written out as digits.
    const Case cases[] = {
        {3.0, "3"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {-0.5, "-0.5"},
        {1e21, "1000000000000000000000"},
        {1e-7, "0.0000001"},
        {123456.789, "123456.789"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(real_to_text(c.value), c.text);
    }
    // The largest double is about 1.8e308, hence 309 digits without a point, and parsing them must
    // give back exactly the same value.
    const std::string largest = real_to_text(std::numeric_limits<double>::max());
    EXPECT_EQ(largest.size(), 309u);
    EXPECT_EQ(std::stod(largest), std::numeric_limits<double>::max());
}

} // namespace
} // namespace tabvista
