#include "encoding/detection.hpp"

#include "support/hex.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tabvista::encoding {
namespace {

using testing::hex;

// Text as its bytes in a legacy encoding, through our own encoder, so that the cases hold what
// any file written in that encoding holds.
std::string sjis(std::string_view utf8) {
    std::string out;
    encode(Encoding::ShiftJis, utf8, out);
    return out;
}

std::string euc(std::string_view utf8) {
    std::string out;
    encode(Encoding::EucJp, utf8, out);
    return out;
}

std::string utf16(std::string_view ascii_and_hex, bool little) {
    std::string out;
    for (char c : ascii_and_hex) {
        out += little ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
}

struct Case {
    const char* what;
    std::string head;
    Encoding encoding;
    std::size_t bom_length = 0;
    bool whole_file = true;
};

void expect_chosen(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileEncoding chosen = detect_file_encoding(c.head, c.whole_file);
        EXPECT_EQ(name(chosen.encoding), name(c.encoding));
        EXPECT_EQ(chosen.bom_length, c.bom_length);
    }
}

TEST(DetectFileEncoding, ByteOrderMarksDecideFirst) {
    expect_chosen({
        {"UTF-16LE BOM", hex("FF FE 41 00 2C 00"), Encoding::Utf16Le, 2},
        {"UTF-16LE BOM alone", hex("FF FE"), Encoding::Utf16Le, 2},
        {"UTF-16LE BOM before FE FF", hex("FF FE FE FF"), Encoding::Utf16Le, 2},
        {"UTF-16BE BOM", hex("FE FF 00 41 00 2C"), Encoding::Utf16Be, 2},
        {"UTF-8 BOM", hex("EF BB BF 61 2C 62"), Encoding::Utf8, 3},
        {"UTF-8 BOM before Shift_JIS bytes", hex("EF BB BF 82 A0"), Encoding::Utf8, 3},
        // The LF ends no line, so the first line (and its mark) starts after it.
        {"UTF-8 BOM after a leading LF", hex("0A EF BB BF 61"), Encoding::Utf8, 3},
    });
}

TEST(DetectFileEncoding, Utf16WithoutAMarkIsKnownByItsNulBytes) {
    // 名前,年齢 CR LF 東京,30 in UTF-16: few ASCII units, and U+3000 (a NUL low byte) among them.
    const std::string le = hex("0D 54 4D 52 2C 00 74 5E 62 9F 0D 00 0A 00 71 67 AC 4E 00 30 2C "
                               "00 33 00 30 00");
    std::string be;
    for (std::size_t i = 0; i + 1 < le.size(); i += 2) {
        be += le.substr(i + 1, 1) + le.substr(i, 1);
    }
    expect_chosen({
        {"Japanese UTF-16LE", le, Encoding::Utf16Le},
        {"Japanese UTF-16BE", be, Encoding::Utf16Be},
        {"ASCII UTF-16LE", utf16("id,name\r\n1,x\r\n", true), Encoding::Utf16Le},
        {"ASCII UTF-16BE", utf16("id,name\r\n1,x\r\n", false), Encoding::Utf16Be},
        // One stray NUL in ASCII text is no pattern.
        {"a NUL in ASCII", std::string("id,na\0me\n1,x\n", 13), Encoding::Utf8},
        // NULs on both sides: binary, not UTF-16.
        {"NULs at even and odd offsets", std::string("\0\0\0\0a,b\0\0", 9), Encoding::Utf8},
    });
}

TEST(DetectFileEncoding, AnAsciiFirstLineLeavesTheChoiceToTheFirstLineThatIsNot) {
    const std::string header = "id,name,city\r\n";
    expect_chosen({
        {"ASCII only", header + "1,x,y\r\n", Encoding::Utf8},
        {"empty", "", Encoding::Utf8},
        {"empty first line", "\n\n" + sjis("名前") + "\n", Encoding::ShiftJis},
        {"then Shift_JIS", header + "1," + sjis("山田太郎,東京都") + "\r\n", Encoding::ShiftJis},
        {"then EUC-JP", header + "1," + euc("山田太郎,東京都") + "\r\n", Encoding::EucJp},
        {"then UTF-8", header + "1,山田太郎,東京都\r\n", Encoding::Utf8},
        {"several ASCII lines, then Shift_JIS", header + "1,a,b\n2,c,d\r" + sjis("ひらがな") + "\n",
         Encoding::ShiftJis},
        // Latin-1 fits none of them; it still gets an encoding, and the import reports which.
        {"then Latin-1", header + "1,Jos\xE9,S\xE3o Paulo\r\n", Encoding::ShiftJis},
    });
}

TEST(DetectFileEncoding, OnlyTheHeadIsLookedAt) {
    // Lines of ASCII up to just short of the head's size, then a Japanese line.
    std::string prefix;
    while (prefix.size() < kDetectionHeadBytes - 100) {
        prefix += "0123456789,abcdefghij,ABCDEFGHIJ,klmnopqrst,KLMNOPQRST\n";
    }
    const std::string head_of_file =
        (prefix + sjis("名前,住所") + "\n").substr(0, kDetectionHeadBytes);
    std::string past_the_head = prefix;
    past_the_head.resize(kDetectionHeadBytes, 'x');
    expect_chosen({
        {"Shift_JIS line within the first MiB", head_of_file, Encoding::ShiftJis, 0, false},
        {"no byte >= 0x80 within the first MiB", past_the_head, Encoding::Utf8, 0, false},
    });
}

TEST(DetectFileEncoding, TheDecidingLineIsReadAsUtf8First) {
    // A line longer than the 2048-byte sample whose sample ends inside "あ" (E3 81 82).
    const std::string cut_after_two = std::string(2046, 'a') + "あ" + std::string(100, 'b');
    const std::string cut_after_one = std::string(2047, 'a') + "あ" + std::string(100, 'b');
    // The same cut, but a Shift_JIS "あ" (82 A0) early in the line is no UTF-8.
    const std::string cut_malformed_earlier =
        std::string(10, 'a') + hex("82 A0") + std::string(2034, 'a') + "あ" + "bbb";
    // E0 80 can never become UTF-8 (E0 needs A0..BF next), so the cut does not excuse it.
    const std::string cut_in_impossible =
        std::string(10, 'a') + hex("82 A0") + std::string(2034, 'a') + hex("E0 80") + "bbb";
    // Exactly 2048 bytes: the sample is the whole line, so an unfinished character at its end is
    // malformed.
    const std::string whole_line_unfinished = std::string(2046, 'a') + hex("E3 81");
    // A long ASCII start does not fill the sample: it begins at the first byte >= 0x80.
    const std::string long_ascii_start = std::string(5000, 'a') + sjis("名前,年齢");
    expect_chosen({
        {"UTF-8 Japanese", "名前,年齢,住所", Encoding::Utf8},
        {"UTF-8 U+FEFF not at the start", "a\uFEFFb", Encoding::Utf8},
        {"sample cut after 2 of 3 bytes", cut_after_two, Encoding::Utf8},
        {"sample cut after 1 of 3 bytes", cut_after_one, Encoding::Utf8},
        {"cut sample, malformed earlier", cut_malformed_earlier, Encoding::ShiftJis},
        {"cut sample ends in an impossible sequence", cut_in_impossible, Encoding::ShiftJis},
        {"unfinished character, line not cut", whole_line_unfinished, Encoding::ShiftJis},
        {"a head cut inside a UTF-8 character", "a,b," + std::string("あ").substr(0, 2),
         Encoding::Utf8, 0, false},
        {"Shift_JIS after 5000 ASCII bytes", long_ascii_start, Encoding::ShiftJis},
    });
}

TEST(DetectFileEncoding, FewerReplacementsDecideBetweenShiftJisAndEucJp) {
    // 東京都,大阪府 in EUC-JP: E0..FC leads with A1..FE trails are rarely valid Shift_JIS.
    // EUC-JP text in the line outweighs any amount of Shift_JIS after it.
    std::string euc_then_sjis = euc("東京都,大阪府,名前") + "\n";
    for (int i = 0; i < 100; ++i) {
        euc_then_sjis += sjis("名前") + "\n";
    }
    expect_chosen({
        {"Shift_JIS", sjis("名前,年齢"), Encoding::ShiftJis},
        {"Shift_JIS kana", sjis("ひらがな,カタカナ"), Encoding::ShiftJis},
        {"EUC-JP", euc("東京都,大阪府,名前"), Encoding::EucJp},
        {"EUC-JP line before Shift_JIS lines", euc_then_sjis, Encoding::EucJp},
    });
}

TEST(DetectFileEncoding, ATieIsCountedAgainOverTheLinesUpTo64KiB) {
    // Half-width katakana in Shift_JIS (B1 B2 …) are also EUC-JP kanji pairs: the first line
    // alone ties, the hiragana of the next lines do not fit EUC-JP.
    const std::string sjis_kana_first = sjis("ｱｲｳｴ") + "\r\n" + sjis("あいうえお,東京") + "\r\n";
    // "ﾄｳｷｮｳﾄ" in EUC-JP (8E C4 8E B3 …) is also Shift_JIS kanji; the next line's kanji are not.
    const std::string euc_kana_first =
        euc("\"ﾄｳｷｮｳﾄ\"") + "\n" + euc("\"東京都\",\"千代田区\"") + "\n";
    // The deciding line follows 64 KiB of tied lines: beyond the wider sample, so the tie stands
    // and Shift_JIS's hiragana do not count.
    std::string far = "";
    while (far.size() < 70 * 1024) {
        far += sjis("ｱｲｳｴ") + "\n";
    }
    far += sjis("あいうえお") + "\n";
    expect_chosen({
        {"Shift_JIS half-width first line", sjis_kana_first, Encoding::ShiftJis},
        {"EUC-JP half-width first line", euc_kana_first, Encoding::EucJp},
        // Not Shift_JIS by the counts, and the half-width katakana count against it.
        {"beyond 64 KiB", far, Encoding::EucJp},
    });
}

TEST(DetectFileEncoding, AStandingTieGoesToTheLikelierJapaneseText) {
    const std::string tokyo = hex("22 8E C4 8E B3 8E B7 8E AE 8E B3 8E C4 22");
    ASSERT_EQ(euc("\"ﾄｳｷｮｳﾄ\""), tokyo);
    expect_chosen({
        // As Shift_JIS: 柴宍執式宍柴, kanji whose bytes are EUC-JP half-width katakana.
        {"EUC-JP half-width katakana only", tokyo, Encoding::EucJp},
        // As Shift_JIS: half-width katakana only (､｢､､､ｦ).
        {"EUC-JP hiragana only", euc("あいう"), Encoding::EucJp},
        {"EUC-JP hiragana and level-1 kanji", euc("とうきょう,東京"), Encoding::EucJp},
        // As EUC-JP: 亜; as Shift_JIS: ｰ｡, which counts against it.
        {"one pair", hex("B0 A1"), Encoding::EucJp},
        // One U+FFFD either way, and nothing else: Shift_JIS as before.
        {"nothing tells them apart", hex("FF"), Encoding::ShiftJis},
        // Level-2 kanji both ways (Shift_JIS E0 A1, EUC-JP E0 A1): no signal either way.
        {"level-2 kanji both ways", hex("E0 A1"), Encoding::ShiftJis},
    });
}

} // namespace
} // namespace tabvista::encoding
