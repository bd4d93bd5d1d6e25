#include "encoding/lowercase.hpp"
#include "support/hex.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tabvista::encoding {
namespace {

using testing::hex_of;

// Every expected value was printed by node 20 (ICU 78, Unicode 17) with
// String.prototype.toLowerCase, which the page's own search uses.
TEST(Lowercase, AgreesWithJavaScript) {
    struct Case {
        const char* text;
        const char* lower;
    };
    const Case cases[] = {
        {"", ""},
        {"Hello, World 123", "hello, world 123"},
        // Every printable ASCII character, the letters' neighbours '@', '[', '`' and '{'
        // included, read eight bytes at a time; then a control character and DEL.
        {" !\"#$%&'()*+,-./"
         "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~",
         " !\"#$%&'()*+,-./"
         "0123456789:;<=>?@abcdefghijklmnopqrstuvwxyz[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"},
        {"\tTAB\x7F DEL", "\ttab\x7F del"},
        // Non-ASCII text after a long ASCII run, and ASCII letters between non-ASCII ones.
        {"ABCDEFGHIJKLMNOP\u00C9", "abcdefghijklmnop\u00E9"},
        {"\u00C9A\u00C9B", "\u00E9a\u00E9b"},
        // Fullwidth Latin has lower-case letters of its own.
        {"\uFF21\uFF22\uFF43", "\uFF41\uFF42\uFF43"},
        // A capital sigma ending a word becomes the final form, elsewhere the medial one.
        {"ΟΔΟΣ", "οδος"},
        {"ΣΑ Σ", "σα σ"},
        {"ΑΣ.", "ας."},
        {"Σ", "σ"},
        // A combining accent after the sigma is skipped when looking for the word's end.
        {"ΑΣ\u0301Β", "ασ\u0301β"},
        // Capital I with dot above keeps its dot as a combining character.
        {"\u0130", "i\u0307"},
        {"\u0130STANBUL", "i\u0307stanbul"},
        // The Kelvin sign lower-cases to an ASCII k.
        {"\u212A", "k"},
        {"\u1E9E", "\u00DF"},
        {"ǅ", "ǆ"},
        // Outside the Basic Multilingual Plane (Deseret).
        {"\U00010400", "\U00010428"},
        {"東京都千代田区１２３", "東京都千代田区１２３"},
        {"カタカナ\uFF21", "カタカナ\uFF41"},
        {"Tabvista ÄÖÜ \u0130stanbul ΟΔΟΣ.", "tabvista äöü i\u0307stanbul οδος."},
    };
    std::string reused;
    for (const Case& c : cases) {
        SCOPED_TRACE(hex_of(c.text));
        EXPECT_EQ(hex_of(to_lowercase(c.text)), hex_of(c.lower));
        // A buffer that held a longer result before must hold exactly this one now.
        to_lowercase("\u0130\u0130\u0130\u0130\u0130\u0130\u0130\u0130 LONGER THAN ANY CASE",
                     reused);
        to_lowercase(c.text, reused);
        EXPECT_EQ(hex_of(reused), hex_of(c.lower));
    }
}

TEST(Lowercase, RefusesTextThatIsNotUtf8) {
    const std::string cases[] = {"\xFF", "abc\xC3", "\xED\xA0\x80", "\xC0\xAF", "ok \x80 ok"};
    for (const std::string& text : cases) {
        SCOPED_TRACE(hex_of(text));
        EXPECT_THROW(to_lowercase(text), std::invalid_argument);
    }
}

} // namespace
} // namespace tabvista::encoding
