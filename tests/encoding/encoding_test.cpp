/*
 * Checks how LineDecoder turns lines of each encoding into UTF-8 and how encode turns UTF-8 into
 * Shift_JIS or EUC-JP, first with hand-written byte cases, then against a recorded table. Most
 * hand-written cases are rows of small structs run in a loop, with short outputs often compared as
 * hex so that a failure shows exact bytes. For the conformance tests, load_reference builds one
 * Reference per encoding from a text fixture, and both tests walk every 1- and 2-byte sequence:
 * one compares the decoded characters, the other encodes each single character and decodes it
 * again. code_points and utf8_of convert between UTF-8 and code points there without calling the
 * library.
 */
#include "encoding/encoding.hpp"
#include "support/hex.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tabvista::encoding {
namespace {

using testing::hex;
using testing::hex_of;

// Strict UTF-8 to code points; anything malformed shows up as 0xFFFFFFFF, which no reference
// value can equal.
std::vector<char32_t> code_points(std::string_view utf8) {
    constexpr char32_t malformed = 0xFFFFFFFF;
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // Stray continuation bytes (80..BF) also get length 2 here; the range check on the lead
        // below rejects them before the length is used to read further.
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // The mask keeps the payload bits of the lead: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
        // For E3 81 82, E3 leaves 3, then the loop gives 0xC1 and finally 0x3042.
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        // C0 and C1 could only start overlong forms and F5..FF would exceed U+10FFFF. The size
        // check has to come before the loop below, which reads utf8[i + k] without a bound of its
        // own. Each byte rejected here counts as one malformed entry.
        if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4 || i + length > utf8.size())) {
            out.push_back(malformed);
            ++i;
            continue;
        }
        bool ok = true;
        // A bad continuation byte does not stop the loop; ok remembers it, and the value computed
        // from it is discarded afterwards.
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            ok = ok && (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Indexed by sequence length, so entry 0 is just a filler. It catches overlong forms: E0
        // 80 80 computes to 0, below the 0x800 that three bytes must reach.
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            cp = malformed;
        }
        out.push_back(cp);
        // The full length is skipped even after a malformed sequence, so E3 41 42 yields a single
        // malformed entry and no "AB". The result is meant for equality checks, not for counting
        // errors.
        i += length;
    }
    return out;
}

// The inverse of code_points for one valid code point; surrogates and values above U+10FFFF are
// not checked. U+3042 takes the three-byte branch: 0x3042 >> 12 is 3, giving E3, the middle six
// bits are 1, giving 81, and the low six are 2, giving 82.
std::string utf8_of(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

// U+FFFD as UTF-8: what the decoding tests expect wherever input could not be decoded.
const std::string fffd = "\xEF\xBF\xBD";

TEST(EncodingName, StandardNames) {
    EXPECT_EQ(name(Encoding::Utf8), "UTF-8");
    EXPECT_EQ(name(Encoding::Utf16Le), "UTF-16LE");
    EXPECT_EQ(name(Encoding::Utf16Be), "UTF-16BE");
    EXPECT_EQ(name(Encoding::ShiftJis), "Shift_JIS");
    EXPECT_EQ(name(Encoding::EucJp), "EUC-JP");
}

// One line's raw bytes, without a line ending, and the UTF-8 that a new decoder has to return for
// them.
struct DecodeCase {
    const char* what;
    Encoding encoding;
    std::string bytes;
    std::string utf8;
};

// Every case gets its own decoder, so no case depends on the ones before it; reuse has a test of
// its own. Both sides are compared as hex, which keeps NULs and malformed bytes visible in a
// failure message.
void expect_decodes(const std::vector<DecodeCase>& cases) {
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " [" + hex_of(c.bytes) + "]");
        LineDecoder decoder(c.encoding);
        EXPECT_EQ(hex_of(decoder.decode(c.bytes)), hex_of(c.utf8));
    }
}

// How many U+FFFD appear depends on how far a sequence could still have become valid. E3 81 at the
// end is a valid beginning, so it gives one. E0 80, ED A0 and F4 90 are impossible from the second
// byte on, so every byte of those sequences is replaced separately: three, three and four.
TEST(EncodingLineDecoder, Utf8LinesAreValidatedAndRepaired) {
    expect_decodes({
        {"empty", Encoding::Utf8, "", ""},
        {"Japanese", Encoding::Utf8, "名前,ｶﾅ,😀", "名前,ｶﾅ,😀"},
        {"U+FEFF at the start is kept", Encoding::Utf8, hex("EF BB BF 61"), hex("EF BB BF 61")},
        {"U+FEFF kept on a repaired line", Encoding::Utf8, hex("EF BB BF 80"),
         hex("EF BB BF") + fffd},
        // One U+FFFD per maximal subpart: F1 80 80 | E1 80 | C2 | 80 | 80 | BF.
        {"maximal subparts", Encoding::Utf8, hex("61 F1 80 80 E1 80 C2 62 80 63 80 BF 64"),
         "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d"},
        {"overlong", Encoding::Utf8, hex("E0 80 AF"), fffd + fffd + fffd},
        {"surrogate", Encoding::Utf8, hex("ED A0 80 61"), fffd + fffd + fffd + "a"},
        {"beyond U+10FFFF", Encoding::Utf8, hex("F4 90 80 80"), fffd + fffd + fffd + fffd},
        {"unfinished at the end", Encoding::Utf8, hex("61 E3 81"), "a" + fffd},
        {"Shift_JIS bytes", Encoding::Utf8, hex("82 A0 2C"), fffd + fffd + ","},
    });
}

// Comparing the data pointers proves that the returned view points into the caller's line when
// nothing needs repair. Such a view is therefore valid only as long as that line is.
TEST(EncodingLineDecoder, ValidUtf8IsReturnedWithoutCopying) {
    LineDecoder decoder(Encoding::Utf8);
    const std::string line = "名前,年齢,😀";
    const std::string_view decoded = decoder.decode(line);
    EXPECT_EQ(decoded.data(), line.data());
    EXPECT_EQ(decoded.size(), line.size());
}

// The surrogate pair case is D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A lone surrogate
// costs only its own two bytes, so the "A" after it survives, and an odd last byte becomes one
// U+FFFD.
TEST(EncodingLineDecoder, Utf16Lines) {
    expect_decodes({
        {"LE", Encoding::Utf16Le, hex("41 00 2C 00 42 30"), "A,あ"},
        {"LE surrogate pair", Encoding::Utf16Le, hex("3D D8 00 DE"), "😀"},
        {"LE lone surrogate", Encoding::Utf16Le, hex("00 D8 41 00"), fffd + "A"},
        {"LE trailing odd byte", Encoding::Utf16Le, hex("41 00 42"), "A" + fffd},
        // The file's own mark is taken off before decoding: FF FE here is U+FEFF in the text.
        {"LE U+FEFF at the start is kept", Encoding::Utf16Le, hex("FF FE 41 00"), "\uFEFFA"},
        {"LE U+FEFF elsewhere is kept", Encoding::Utf16Le, hex("41 00 FF FE"), "A\uFEFF"},
        {"BE", Encoding::Utf16Be, hex("00 41 00 2C 30 42"), "A,あ"},
        {"BE trailing odd byte", Encoding::Utf16Be, hex("00 41 30"), "A" + fffd},
        {"BE U+FEFF at the start is kept", Encoding::Utf16Be, hex("FE FF 00 41"), "\uFEFFA"},
        {"empty", Encoding::Utf16Be, "", ""},
    });
}

// 8E introduces one half-width katakana byte in EUC-JP and 8F a two-byte JIS X 0212 character, so
// these characters take two and three bytes. In the malformed EUC-JP case A4 lacks a valid trail
// byte, and the 41 after it must still come out as "A".
TEST(EncodingLineDecoder, JapaneseLegacyLines) {
    expect_decodes({
        {"Shift_JIS", Encoding::ShiftJis, hex("96 BC 91 4F 2C 94 4E 97 EE"), "名前,年齢"},
        {"Shift_JIS half-width katakana", Encoding::ShiftJis, hex("B6 C0 B6 C5 B0"), "ｶﾀｶﾅｰ"},
        {"Shift_JIS backslash and tilde stay ASCII", Encoding::ShiftJis, hex("5C 7E"), "\\~"},
        {"Shift_JIS 80", Encoding::ShiftJis, hex("80"), "\u0080"},
        {"Shift_JIS user-defined area", Encoding::ShiftJis, hex("F0 40"), "\uE000"},
        // 82 41 has no character; the ASCII trail byte is not swallowed.
        {"Shift_JIS unmapped pair", Encoding::ShiftJis, hex("82 41 42"), fffd + "AB"},
        {"Shift_JIS lead at the end", Encoding::ShiftJis, hex("61 82"), "a" + fffd},
        {"EUC-JP", Encoding::EucJp, hex("CC BE C1 B0 2C C7 AF CE F0"), "名前,年齢"},
        {"EUC-JP half-width katakana", Encoding::EucJp, hex("8E B6 8E C0 8E B0"), "ｶﾀｰ"},
        {"EUC-JP JIS X 0212", Encoding::EucJp, hex("8F B0 A1"), "丂"},
        {"EUC-JP malformed", Encoding::EucJp, hex("A4 41 FF"), fffd + "A" + fffd},
    });
}

// Bytes that would be a byte-order mark at the start of a file are, at the start of a line, text
// in the file's encoding: a mark there must neither switch the encoding nor be dropped.
TEST(EncodingLineDecoder, ByteOrderMarkBytesAtTheStartOfALineAreText) {
    // The bytes of the first case come from our own encoder, so they are what an EUC-JP file
    // written by anyone holds for this text.
    std::string euc_jp;
    encode(Encoding::EucJp, "鏤食", euc_jp);
    // An assertion rather than an expectation: if the encoder gave other bytes, the first case
    // below would no longer stand for a real EUC-JP line, so the test stops here.
    ASSERT_EQ(hex_of(euc_jp), "EF BB BF A9");
    expect_decodes({
        {"EUC-JP 鏤食 (EF BB BF A9)", Encoding::EucJp, hex("EF BB BF A9 2C 61"), "鏤食,a"},
        {"EUC-JP FE FF (an unmapped pair)", Encoding::EucJp, hex("FE FF 54"), fffd + "T"},
        // EF has no characters in Shift_JIS: one U+FFFD for EF BB, then half-width ｿ and あ.
        {"Shift_JIS EF BB BF", Encoding::ShiftJis, hex("EF BB BF 82 A0"), fffd + "ｿあ"},
        {"Shift_JIS FF FE", Encoding::ShiftJis, hex("FF FE 41"), fffd + fffd + "A"},
        {"UTF-16LE 믯タ (EF BB BF 30)", Encoding::Utf16Le, hex("EF BB BF 30 2C 00"), "믯タ,"},
        {"UTF-16LE U+FFFE (FE FF)", Encoding::Utf16Le, hex("FE FF 41 00"), "\uFFFEA"},
        {"UTF-16BE U+EFBB U+BF30 (EF BB BF 30)", Encoding::Utf16Be, hex("EF BB BF 30"),
         "\uEFBB\uBF30"},
        {"UTF-16BE U+FFFE (FF FE)", Encoding::Utf16Be, hex("FF FE 00 41"), "\uFFFEA"},
    });
}

// One decoder takes short, long, empty and again short lines, so text or state left over from an
// earlier line would show up in a later one.
TEST(EncodingLineDecoder, ReusedAcrossLinesOfAnySize) {
    LineDecoder decoder(Encoding::ShiftJis);
    std::string long_line;
    std::string long_expected;
    for (int i = 0; i < 100000; ++i) {
        // Four bytes in become seven bytes of UTF-8 (3 + 3 + 1), so the long line grows from
        // 400,000 to 700,000 bytes and the output cannot fit in a space the size of the input.
        long_line += hex("96 BC B6 2C");
        long_expected += "名ｶ,";
    }
    struct Step {
        std::string bytes;
        std::string utf8;
    };
    const Step steps[] = {
        {hex("82 A0"), "あ"},
        {long_line, long_expected},
        {"abc", "abc"},
        {"", ""},
        // Bytes of a UTF-16LE mark are Shift_JIS like every other line, and so is the next.
        {hex("FF FE 41 00"), fffd + fffd + "A" + std::string(1, '\0')},
        {hex("82 A2"), "い"},
        {long_line, long_expected},
    };
    for (const Step& step : steps) {
        // Only the first 16 bytes identify the step; the whole long line would flood the trace.
        SCOPED_TRACE(hex_of(step.bytes.substr(0, 16)));
        const std::string_view decoded = decoder.decode(step.bytes);
        EXPECT_EQ(decoded.size(), step.utf8.size());
        // EXPECT_TRUE on the comparison keeps a failure from printing both 700,000-byte strings,
        // as EXPECT_EQ would. The size check above still gives a useful hint.
        EXPECT_TRUE(decoded == step.utf8);
    }
}

TEST(EncodingLineDecoder, CountsTheReplacementsItMakes) {
    struct Case {
        const char* what;
        Encoding encoding;
        // All lines of a case go through the same decoder, because the count is a running total:
        // FF, "ok" and FE FE give 1 + 0 + 2 = 3.
        std::vector<std::string> lines;
        std::uint64_t replacements;
    };
    const std::vector<Case> cases = {
        {"valid UTF-8", Encoding::Utf8, {"名前", "", "abc"}, 0},
        // A U+FFFD the text holds was not made by decoding, also on a line that needs repair.
        {"UTF-8 holding U+FFFD", Encoding::Utf8, {fffd + "a", fffd + hex("FF")}, 1},
        // One per maximal subpart: F1 80 80 | E1 80 | C2 | 80 | 80 | BF.
        {"UTF-8 maximal subparts",
         Encoding::Utf8,
         {hex("61 F1 80 80 E1 80 C2 62 80 63 80 BF 64")},
         6},
        {"counted across lines", Encoding::Utf8, {hex("FF"), "ok", hex("FE FE")}, 3},
        {"Shift_JIS lead before ASCII", Encoding::ShiftJis, {hex("82 20 78")}, 1},
        {"EUC-JP", Encoding::EucJp, {hex("A4 41 FF"), hex("CC BE")}, 2},
        {"UTF-16LE odd byte", Encoding::Utf16Le, {hex("41 00 42")}, 1},
        {"UTF-16BE U+FFFD in the text", Encoding::Utf16Be, {hex("FF FD 00 41")}, 0},
        {"UTF-16LE lone surrogate", Encoding::Utf16Le, {hex("00 D8 41 00")}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineDecoder decoder(c.encoding);
        for (const std::string& line : c.lines) {
            // The decoded text is ignored here; only the effect on the counter is of interest.
            decoder.decode(line);
        }
        EXPECT_EQ(decoder.replacements(), c.replacements);
    }
}

TEST(EncodingLineDecoder, RefusesAnUnknownEncoding) {
    // The constructor itself has to throw; no line is decoded.
    EXPECT_THROW(LineDecoder(static_cast<Encoding>(42)), std::invalid_argument);
}

// encode appends to its output, so this wrapper starts from an empty string to return just the
// bytes of this one text.
std::string encoded(Encoding target, std::string_view utf8) {
    std::string out;
    encode(target, utf8, out);
    return out;
}

// The yen sign and the overline are written as 5C and 7E, the bytes of ASCII backslash and tilde.
// That direction is lossy: decoding 5C 7E gives "\\~", as the Shift_JIS decoding case above shows.
// CSV quotes, commas and line ends must pass through unchanged in both targets.
TEST(Encode, MapsJapaneseAndSpecialCases) {
    struct Case {
        const char* what;
        Encoding target;
        std::string utf8;
        std::string bytes;
    };
    const Case cases[] = {
        {"Shift_JIS kanji", Encoding::ShiftJis, "名前,年齢", hex("96 BC 91 4F 2C 94 4E 97 EE")},
        {"Shift_JIS kana", Encoding::ShiftJis, "あア", hex("82 A0 83 41")},
        {"Shift_JIS half-width", Encoding::ShiftJis, "ｶﾀ", hex("B6 C0")},
        {"Shift_JIS yen sign and overline", Encoding::ShiftJis, "¥‾", hex("5C 7E")},
        {"Shift_JIS minus sign", Encoding::ShiftJis, "\u2212", hex("81 7C")},
        {"Shift_JIS IBM extension", Encoding::ShiftJis, "髙", hex("FB FC")},
        {"EUC-JP kanji", Encoding::EucJp, "名前,年齢", hex("CC BE C1 B0 2C C7 AF CE F0")},
        {"EUC-JP half-width", Encoding::EucJp, "ｶﾀ", hex("8E B6 8E C0")},
        {"EUC-JP yen sign and overline", Encoding::EucJp, "¥‾", hex("5C 7E")},
        {"EUC-JP minus sign", Encoding::EucJp, "\u2212", hex("A1 DD")},
        {"ASCII with CSV syntax", Encoding::ShiftJis, "a,\"b\"\"c\"\r\n", "a,\"b\"\"c\"\r\n"},
        {"ASCII with CSV syntax", Encoding::EucJp, "a,\"b\"\"c\"\r\n", "a,\"b\"\"c\"\r\n"},
        {"empty", Encoding::ShiftJis, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::string(name(c.target)));
        EXPECT_EQ(hex_of(encoded(c.target, c.utf8)), hex_of(c.bytes));
    }
}

// References carry the code point in decimal: U+1F600 is 128512. Text that already looks like a
// reference, such as "&#1;", is plain ASCII and is not escaped, so the output alone cannot tell it
// from one the encoder wrote.
TEST(Encode, UnmappableCharactersBecomeDecimalReferences) {
    struct Case {
        std::string utf8;
        std::string out;
    };
    const Case cases[] = {
        {"😀", "&#128512;"},
        {"é", "&#233;"},
        // JIS X 0212 decodes in EUC-JP but is never encoded.
        {"丂", "&#19970;"},
        // The user-defined area decodes from Shift_JIS F0 40..F9 FC, but no encoder maps it.
        {"\uE000", "&#57344;"},
        {"\uE757", "&#59223;"},
        {"a😀,é\n", "a&#128512;,&#233;\n"},
        {"&#1;", "&#1;"},
    };
    // The expected strings are pure ASCII, which both encodings write with the same bytes, so one
    // table serves both targets.
    for (Encoding target : {Encoding::ShiftJis, Encoding::EucJp}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name(target)) + " " + c.utf8);
            EXPECT_EQ(encoded(target, c.utf8), c.out);
        }
    }
}

TEST(Encode, AppendsAndGrowsForLongReferenceRuns) {
    // References are up to five times longer than the characters: the output has to grow while
    // encoding, also with mappable text in between.
    std::string utf8;
    std::string expected = "kept:";
    for (int i = 0; i < 20000; ++i) {
        // Nine bytes of UTF-8 (2 + 4 + 3) become 6 + 9 + 2 = 17 bytes, so 180,000 bytes of input
        // produce 340,000 bytes of output.
        utf8 += "é😀あ";
        expected += "&#233;&#128512;" + hex("82 A0");
    }
    // The text already in the output must still be there after every growth; overwriting or losing
    // it would change the size and the comparison.
    std::string out = "kept:";
    encode(Encoding::ShiftJis, utf8, out);
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected);
}

TEST(Encode, MalformedInputBecomesReplacementReferences) {
    // Not UTF-8 despite the contract: each malformed subsequence is written as U+FFFD's
    // reference instead of being passed through as raw bytes.
    for (Encoding target : {Encoding::ShiftJis, Encoding::EucJp}) {
        SCOPED_TRACE(std::string(name(target)));
        // FF gives one reference, and so does E3 81 before the comma. 82 and A0 are continuation
        // bytes without a lead, giving one each, and the unfinished E3 81 at the end gives the
        // last: five in total.
        EXPECT_EQ(encoded(target, hex("61 FF 62 E3 81 2C 82 A0 E3 81")),
                  "a&#65533;b&#65533;,&#65533;&#65533;&#65533;");
    }
}

// Records what an encode wrote as references.
struct Unmappables final : UnmappableObserver {
    // Keeps order and repeats, so the tests can check both the sequence of calls and their number.
    std::vector<char32_t> seen;
    void unmappable(char32_t code_point) override { seen.push_back(code_point); }
};

TEST(Encode, TellsTheObserverOfEveryReferenceItWrites) {
    // The unmappable characters are missing from both target encodings, so the expected list is
    // the same for each. "&#12316;" typed as text has the very bytes that the wave dash U+301C
    // would be written as, yet it must not be reported: the observer is what tells the two apart.
    struct Case {
        const char* what;
        std::string utf8;
        std::vector<char32_t> seen;
    };
    const Case cases[] = {
        {"all mappable", "名前,あア,ｶﾀ", {}},
        {"in order, repeats too", "a😀,é\n😀", {0x1F600, 0xE9, 0x1F600}},
        {"wave dash and ʤ", "〜ʤ", {0x301C, 0x2A4}},
        {"a reference typed as text", "&#12316;", {}},
        {"malformed input is U+FFFD", hex("61 FF 62"), {0xFFFD}},
    };
    for (Encoding target : {Encoding::ShiftJis, Encoding::EucJp}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name(target)) + " " + c.what);
            // A new observer per case, since it only ever accumulates.
            Unmappables observer;
            std::string out;
            encode(target, c.utf8, out, &observer);
            EXPECT_EQ(observer.seen, c.seen);
            // Told or not, the bytes are the same.
            EXPECT_EQ(out, encoded(target, c.utf8));
        }
    }
    // Through the output's growth: every reference of a long run is told once.
    std::string run;
    for (int i = 0; i < 20000; ++i) {
        run += "é😀あ";
    }
    Unmappables observer;
    std::string out;
    encode(Encoding::EucJp, run, out, &observer);
    // Each round holds two unmappable characters, é and 😀, while あ has a code of its own: 2 ×
    // 20,000. A conversion that restarted after growing the output would report some of them
    // twice.
    EXPECT_EQ(observer.seen.size(), 40000u);
}

// The text is a single ASCII letter that would need no conversion, so the refusal must depend on
// the target and not on the content.
TEST(Encode, RefusesOtherTargets) {
    std::string out;
    for (Encoding target : {Encoding::Utf8, Encoding::Utf16Le, Encoding::Utf16Be}) {
        SCOPED_TRACE(std::string(name(target)));
        EXPECT_THROW(encode(target, "a", out), std::invalid_argument);
    }
}

// What Chromium's TextDecoder makes of every 1- and 2-byte sequence (see the fixture's
// generate-reference.mjs for how it was made and for the format).
struct Reference {
    // single is indexed by the byte and pairs by lead * 256 + trail, so 82 A0 is entry 0x82A0. An
    // empty entry can mean that nothing was decoded or that nothing was loaded; leads counts the
    // complete lead records so that a test can rule out the second.
    std::array<std::vector<char32_t>, 256> single;
    std::vector<std::vector<char32_t>> pairs = std::vector<std::vector<char32_t>>(65536);
    std::size_t leads = 0;
};

// "-" stands for no characters; otherwise hexadecimal code points are separated by dots, so
// "FFFD.41" gives U+FFFD and "A". A part that does not start as a number makes std::stoul throw.
std::vector<char32_t> parse_token(const std::string& token) {
    std::vector<char32_t> cps;
    if (token == "-") {
        return cps;
    }
    std::istringstream in(token);
    std::string part;
    while (std::getline(in, part, '.')) {
        cps.push_back(static_cast<char32_t>(std::stoul(part, nullptr, 16)));
    }
    return cps;
}

// Reads the fixture record by record. An "encoding" line selects the Reference that the following
// "single" and "lead" lines fill; records before the first such line, and lines of any other kind,
// are skipped.
std::map<std::string, Reference> load_reference() {
    // Built from this source file's path as the compiler was given it: two levels up is the tests
    // directory.
    const auto path = std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" /
                      "encoding" / "chromium-decode-reference.txt";
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::map<std::string, Reference> references;
    Reference* current = nullptr;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "encoding") {
            std::string label;
            in >> label;
            // The pointer stays valid when later encodings are added, because std::map does not
            // move its elements on insertion.
            current = &references[label];
        } else if (kind == "single" && current != nullptr) {
            for (auto& cps : current->single) {
                std::string token;
                in >> token;
                cps = parse_token(token);
            }
        } else if (kind == "lead" && current != nullptr) {
            std::string lead_hex;
            in >> lead_hex;
            const unsigned lead = std::stoul(lead_hex, nullptr, 16);
            unsigned trail = 0;
            std::string token;
            while (in >> token && trail < 256) {
                auto& target = current->pairs[lead * 256 + trail];
                // "=N" covers N consecutive trail bytes, with N in decimal unlike the other
                // numbers. For those, the pair decodes as its two bytes would separately: with
                // lead 41, trail 42 becomes single[0x41] followed by single[0x42], "AB". The
                // "single" record therefore has to come before the "lead" records of its encoding.
                if (token[0] == '=') {
                    const unsigned run = std::stoul(token.substr(1));
                    for (unsigned k = 0; k < run && trail < 256; ++k, ++trail) {
                        auto& split = current->pairs[lead * 256 + trail];
                        split = current->single[lead];
                        split.insert(split.end(), current->single[trail].begin(),
                                     current->single[trail].end());
                    }
                } else {
                    target = parse_token(token);
                    ++trail;
                }
            }
            // All 256 trails must be filled; a gap would otherwise be compared as if the browser
            // had decoded nothing.
            if (trail != 256) {
                throw std::runtime_error("short record: " + line.substr(0, 40));
            }
            ++current->leads;
        }
    }
    return references;
}

std::string hex_of_cps(const std::vector<char32_t>& cps) {
    std::ostringstream out;
    out << std::hex << std::uppercase;
    for (char32_t cp : cps) {
        // The cast makes the code point print as a number; C++20 deletes stream output of char32_t
        // to a narrow stream. A malformed result from code_points shows as U+FFFFFFFF.
        out << "U+" << static_cast<std::uint32_t>(cp) << ' ';
    }
    return out.str();
}

// The label has to match the one on the fixture's "encoding" line exactly, since it is the key
// into the loaded map.
struct ReferenceEncoding {
    const char* label;
    Encoding encoding;
};
constexpr ReferenceEncoding reference_encodings[] = {{"shift_jis", Encoding::ShiftJis},
                                                     {"euc-jp", Encoding::EucJp}};

TEST(EncodingConformance, DecodesEveryShortSequenceLikeChromium) {
    const auto references = load_reference();
    for (const auto& [label, encoding] : reference_encodings) {
        SCOPED_TRACE(label);
        const auto found = references.find(label);
        ASSERT_NE(found, references.end());
        const Reference& reference = found->second;
        // Checked before the loops, so that a truncated fixture is reported once and not as
        // thousands of mismatches.
        ASSERT_EQ(reference.leads, 256u) << "incomplete fixture";

        // The same decoder handles all 65,792 sequences, so an unfinished lead in one must not
        // affect the next.
        LineDecoder decoder(encoding);
        std::size_t mismatches = 0;
        auto check = [&](const std::string& bytes, const std::vector<char32_t>& expected) {
            const auto actual = code_points(decoder.decode(bytes));
            // Every mismatch is counted, but only the first 20 are printed; the final check on the
            // count still fails the test if there are more.
            if (actual != expected && ++mismatches <= 20) {
                ADD_FAILURE() << "[" << hex_of(bytes) << "] decodes to " << hex_of_cps(actual)
                              << "instead of " << hex_of_cps(expected);
            }
        };
        // A byte on its own is also the end of its line, so this covers lead bytes left without a
        // trail.
        for (unsigned b = 0; b < 256; ++b) {
            check(std::string(1, static_cast<char>(b)), reference.single[b]);
        }
        for (unsigned seq = 0; seq < 65536; ++seq) {
            // The high byte is the lead and the low byte the trail, the same layout as the index
            // into pairs.
            const std::string bytes{static_cast<char>(seq >> 8), static_cast<char>(seq & 0xFF)};
            check(bytes, reference.pairs[seq]);
        }
        EXPECT_EQ(mismatches, 0u);
    }
}

TEST(EncodingConformance, EveryDecodedCharacterEncodesBackToItself) {
    const auto references = load_reference();
    for (const auto& [label, encoding] : reference_encodings) {
        SCOPED_TRACE(label);
        const Reference& reference = references.at(label);
        LineDecoder decoder(encoding);
        std::size_t checked = 0;
        std::size_t failures = 0;
        std::string out;
        // Compares characters, not bytes: Shift_JIS has some characters at more than one code, and
        // the encoder can write only one of them, so the bytes may rightly differ from the source.
        auto check = [&](const std::string& source, const std::vector<char32_t>& cps) {
            // Sequences that decode to several characters or to U+FFFD have no single character to
            // send back, so they are left out and do not count as checked.
            if (cps.size() != 1 || cps[0] == 0xFFFD) {
                return;
            }
            ++checked;
            // The buffer is shared by all calls and encode appends, so without this the previous
            // character's bytes would be decoded too.
            out.clear();
            encode(encoding, utf8_of(cps[0]), out);
            // The Shift_JIS user-defined area (F0 40..F9 FC) decodes to U+E000..U+E757 but the
            // encoder has no way back: those come out as references.
            const bool one_way = cps[0] >= 0xE000 && cps[0] <= 0xE757;
            // A reference is plain ASCII and is read directly: U+E000 must give the characters of
            // "&#57344;". Everything else goes back through the decoder and must give the original
            // character.
            const auto back = one_way ? code_points(out) : code_points(decoder.decode(out));
            const auto expected = one_way ? code_points("&#" + std::to_string(cps[0]) + ";") : cps;
            if (back != expected && ++failures <= 20) {
                ADD_FAILURE() << hex_of_cps(cps) << "(from [" << hex_of(source) << "]) encodes to ["
                              << hex_of(out) << "], which decodes to " << hex_of_cps(back);
            }
        };
        for (unsigned b = 0; b < 256; ++b) {
            check(std::string(1, static_cast<char>(b)), reference.single[b]);
        }
        for (unsigned seq = 0; seq < 65536; ++seq) {
            const std::string bytes{static_cast<char>(seq >> 8), static_cast<char>(seq & 0xFF)};
            check(bytes, reference.pairs[seq]);
        }
        EXPECT_EQ(failures, 0u);
        // The reference must actually hold the kanji tables, or the loop above proved nothing.
        EXPECT_GT(checked, 6000u);
    }
}

} // namespace
} // namespace tabvista::encoding
