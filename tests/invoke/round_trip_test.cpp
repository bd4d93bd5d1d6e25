// Export in Shift_JIS or EUC-JP, import again: the same cells, for sheets that hold only
// characters the encoding has and at least one line of ordinary Japanese text, whatever the
// quoting, the line ending, and a first row of ASCII or of half-width katakana only. And export
// with every delimiter, encoding and quoting, import again with that delimiter: the same cells,
// awkward values included; and the same for a save back over a UTF-16 file, the one writer of
// UTF-16.
#include "support/backend.hpp"
#include "support/utf16.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace tabvista {
namespace {

using testing::Backend;
using testing::json;
using testing::TempDir;

using Sheet = std::vector<std::vector<std::string>>;

// The sheets, as their cells; each is imported from a UTF-8 file written here.
const Sheet kPostalCodes = {
    {"code", "prefecture", "city", "town", "kana"},
    {"1000001", "東京都", "千代田区", "千代田", "ﾁﾖﾀﾞ"},
    {"0600000", "北海道", "札幌市中央区", "以下に掲載がない場合", "ｲｶﾆｹｲｻｲｶﾞﾅｲﾊﾞｱｲ"},
    {"9071801", "沖縄県", "八重山郡与那国町", "与那国", "ﾖﾅｸﾞﾆ"},
};
// In Shift_JIS, half-width katakana are single bytes in a range that EUC-JP uses for its two-byte
// characters, so the first line is weak evidence of the encoding and the later rows have to settle
// it. The last row adds doubled quotes, a comma and a CR LF inside a cell.
const Sheet kKanaFirst = {
    {"ﾄｳｷｮｳﾄ", "ﾁﾖﾀﾞｸ"},
    {"東京都", "千代田区丸の内一丁目"},
    {"ひらがなとカタカナ", "「引用」と、読点"},
    {"say \"hi\", twice", "二行の\r\nセル"},
};
// Full-width digits must come back as the same characters, not turned into ASCII digits. The sheet
// also holds an empty cell, a negative decimal and a bare LF inside a cell.
const Sheet kStatistics = {
    {"年度", "人口（人）", "世帯数", "備考"},
    {"2020", "１２３４５６", "-3.5", "【速報】"},
    {"2021", "", "42", "〒100-0001 東京都千代田区"},
    {"2022", "ｶﾅ", "0", "改行\nあり"},
};
// A header, 300 ASCII rows and one Japanese row make 302 rows. ASCII text has the same bytes in
// UTF-8 and EUC-JP, so just the last line can tell the encodings apart, and detection that stopped
// early would miss it. The lambda runs once, so that the sheet can be const.
const Sheet kLongAsciiStart = [] {
    Sheet sheet = {{"id", "name", "note"}};
    for (int i = 1; i <= 300; ++i) {
        sheet.push_back({std::to_string(i), "item " + std::to_string(i), "plain, ascii"});
    }
    sheet.push_back({"301", "最後の行", "ようやく日本語"});
    return sheet;
}();

// Every field is quoted and inner quotes are doubled, so commas and line breaks inside cells need
// no further care: say "hi" becomes "say ""hi""". Working byte by byte is sound in UTF-8, where
// the quote's byte does not occur inside a longer character.
std::string quoted_csv(const Sheet& sheet) {
    std::string out;
    for (const auto& row : sheet) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            out += c > 0 ? ",\"" : "\"";
            for (char ch : row[c]) {
                out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            }
            out += "\"";
        }
        out += "\n";
    }
    return out;
}

class RoundTrip : public ::testing::Test {
protected:
    Backend backend;
    TempDir dir;

    // Imports and expects success; returns the table and its "emit-import-report".
    std::pair<std::string, json> import(const std::filesystem::path& path) {
        // Taken before the import starts, so that the wait below looks past events left by earlier
        // imports.
        const std::size_t before = backend.sink->events().size();
        const auto [table, opened] = backend.import(path.string());
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // this method has to return one.
        EXPECT_EQ(opened.name, "emit-open") << opened.payload.dump();
        // The report is a separate event from "emit-open", so it is awaited on its own and matched
        // by table name.
        const testing::Event report = backend.sink->wait_for(
            [&](const testing::Event& event) {
                return event.name == "emit-import-report" &&
                       event.payload.value("table", "") == table;
            },
            before);
        return {table, report.payload};
    }

    // Takes the column names from invoke_info first, so a sheet of any width can be read and two
    // sheets compare as plain arrays of rows.
    json cells(const std::string& table) {
        const json info = backend.ok("invoke_info", {{"table", table}});
        return backend.page(table, info["columns"])["data"];
    }
};

TEST_F(RoundTrip, ShiftJisAndEucJpExportsImportBackCellForCell) {
    struct Named {
        const char* name;
        const Sheet* sheet;
    };
    const Named sheets[] = {{"postal codes, ASCII header", &kPostalCodes},
                            {"half-width katakana first row", &kKanaFirst},
                            {"statistics", &kStatistics},
                            {"Japanese only on the last of 301 rows", &kLongAsciiStart}};
    struct Target {
        const char* request;
        const char* reported;
    };
    // The name used in the request and the one in the import report can differ: "Shift-JIS" goes
    // in, "Shift_JIS" comes back.
    const Target targets[] = {{"Shift-JIS", "Shift_JIS"}, {"EUC-JP", "EUC-JP"}};
    for (const Named& named : sheets) {
        const auto source = dir / "source.csv";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is imported.
        std::ofstream(source, std::ios::binary) << quoted_csv(*named.sheet);
        const std::string table = import(source).first;
        // Later imports are compared with this first one, read through the same requests, and not
        // with the Sheet itself.
        const json original = cells(table);
        const json columns = backend.ok("invoke_info", {{"table", table}})["columns"];
        // Guards that reference: rows lost in the first import could be lost again later and still
        // compare equal. The first line counts as a row too, so the sizes match without an
        // adjustment.
        ASSERT_EQ(original.size(), named.sheet->size());
        for (const Target& target : targets) {
            for (const char* mode : {"all", "required", "non-numeric"}) {
                // These are backslashes followed by letters, as the request expects them, not
                // control characters: "\\r\\n" is four characters long.
                for (const char* ending : {"\\r\\n", "\\n", "\\r"}) {
                    SCOPED_TRACE(std::string(named.name) + " / " + target.request + " / " + mode +
                                 " / " + ending);
                    const auto file = dir / "round.csv";
                    const auto event = backend.export_file({{"filename", file.string()},
                                                            {"table", table},
                                                            {"columns", columns},
                                                            {"limit", 0},
                                                            {"offset", 0},
                                                            {"quoteMode", mode},
                                                            {"encoding", target.request},
                                                            {"lineEnding", ending}});
                    ASSERT_EQ(event.name, "emit-finish") << event.payload.dump();
                    // No encoding is passed, so the import has to find it from the bytes; the
                    // report then shows which one it took.
                    const auto [back, report] = import(file);
                    EXPECT_EQ(report.value("encoding", ""), target.reported);
                    // The default of -1 makes an absent field fail the check instead of passing as
                    // 0.
                    EXPECT_EQ(report.value("replacements", -1), 0);
                    EXPECT_EQ(report.value("droppedLines", -1), 0);
                    const json imported = cells(back);
                    // Must stop on a mismatch, since the loop below indexes both arrays up to the
                    // original's size.
                    ASSERT_EQ(imported.size(), original.size());
                    // Compared row by row so that a failure names the row instead of printing two
                    // whole sheets, the largest having 302 rows.
                    for (std::size_t i = 0; i < original.size(); ++i) {
                        EXPECT_EQ(imported[i], original[i]) << "row " << i + 1;
                    }
                    // Four sheets, two encodings, three quotings and three line endings make 72
                    // imports; each is dropped once it has been compared.
                    backend.ok("invoke_remove", {{"table", back}});
                }
            }
        }
    }
}

// Values that test the writer's quoting: every delimiter, quotes, line breaks of each kind,
// Japanese text and empty cells.
const Sheet kAwkward = {
    {"名前", "値", "備考", "空"},
    {"a,b", "c;d", "e|f", ""},
    {"g\th", "\"引用\"", "say \"hi\", twice", ""},
    {"", "改行\r\nあり", "LF\nだけ", "CR\rだけ"},
    {"1,5", "-3.5", "42", "\""},
    {"", "", "末尾", ""},
    {" 前後の空白 ", "\"\"", ",;|\t", "東京都千代田区"},
};

// Runs 4 delimiters by 4 targets by 3 quotings, 48 round trips. The encoding and the delimiter are
// both named on reopening, so a difference points to writing or parsing and not to detection.
TEST_F(RoundTrip, EveryDelimiterEncodingAndQuotingGivesBackTheSameCells) {
    const auto source = dir / "source.csv";
    std::ofstream(source, std::ios::binary) << quoted_csv(kAwkward);
    const std::string table = import(source).first;
    const json original = cells(table);
    ASSERT_EQ(original.size(), kAwkward.size());
    const json columns = backend.ok("invoke_info", {{"table", table}})["columns"];
    struct Target {
        const char* request;
        bool bom;
        const char* reported;
    };
    // UTF-8 appears with and without a BOM; a BOM left in the text would alter the first cell.
    // Shift_JIS is written with an underscore here, so both spellings are covered across the
    // tests.
    const Target targets[] = {{"UTF-8", true, "UTF-8"},
                              {"UTF-8", false, "UTF-8"},
                              {"Shift_JIS", false, "Shift_JIS"},
                              {"EUC-JP", false, "EUC-JP"}};
    // The tab is a real tab character, unlike the line endings above, which are sent as escaped
    // text.
    for (const char* delimiter : {",", "\t", ";", "|"}) {
        for (const Target& target : targets) {
            for (const char* mode : {"all", "required", "non-numeric"}) {
                SCOPED_TRACE(std::string(delimiter) + " / " + target.request +
                             (target.bom ? " with BOM" : "") + " / " + mode);
                const auto file = dir / "round.csv";
                const auto event = backend.export_file({{"filename", file.string()},
                                                        {"table", table},
                                                        {"columns", columns},
                                                        {"limit", 0},
                                                        {"offset", 0},
                                                        {"quoteMode", mode},
                                                        {"encoding", target.request},
                                                        {"bom", target.bom},
                                                        {"delimiter", delimiter}});
                ASSERT_EQ(event.name, "emit-finish") << event.payload.dump();
                const std::string back = backend
                                             .ok("invoke_open", {{"file", file.string()},
                                                                 {"encoding", target.reported},
                                                                 {"delimiter", delimiter}})
                                             .get<std::string>();
                // invoke_open returns the table's name before the sheet is known to be filled, so
                // the closing event is awaited before any cell is read.
                ASSERT_EQ(backend.sink->wait_for_table(back).name, "emit-open");
                EXPECT_EQ(cells(back), original);
                backend.ok("invoke_remove", {{"table", back}});
            }
        }
    }
}

// kAwkward quoted throughout, fields joined by `delimiter`, lines by CR LF.
std::string delimited(const Sheet& sheet, const std::string& delimiter) {
    std::string out;
    for (const auto& row : sheet) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            // The one difference from quoted_csv besides the line ending: the separator is a
            // parameter, written before each field but the first.
            out += c > 0 ? delimiter + "\"" : "\"";
            for (char ch : row[c]) {
                out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            }
            out += "\"";
        }
        out += "\r\n";
    }
    return out;
}

// Sixteen combinations of delimiter, byte order and BOM. Each writes a UTF-16 file, opens it,
// saves it back over itself and opens the result as a second sheet.
TEST_F(RoundTrip, SavedBackAsUtf16WithEveryDelimiterTheCellsComeBack) {
    for (const char* delimiter : {",", "\t", ";", "|"}) {
        for (const bool little : {true, false}) {
            for (const bool bom : {true, false}) {
                SCOPED_TRACE(std::string(delimiter) + (little ? " / UTF-16LE" : " / UTF-16BE") +
                             (bom ? " with BOM" : ""));
                const auto file = dir / "utf16.csv";
                std::ofstream(file, std::ios::binary)
                    << testing::utf16(delimited(kAwkward, delimiter), little, bom);
                // The delimiter is given but not the encoding, so UTF-16 and its byte order must
                // be recognised from the bytes, even in the passes without a BOM.
                const std::string first =
                    backend.ok("invoke_open", {{"file", file.string()}, {"delimiter", delimiter}})
                        .get<std::string>();
                ASSERT_EQ(backend.sink->wait_for_table(first).name, "emit-open");
                const json original = cells(first);
                ASSERT_EQ(original.size(), kAwkward.size());
                // Quoted only where required now: a file of other bytes, the same cells.
                const std::size_t before = backend.sink->events().size();
                // A null reply just means that the save was accepted; its outcome arrives later as
                // an event.
                ASSERT_EQ(backend.ok("invoke_save_original", {{"table", first}}), nullptr);
                ASSERT_EQ(backend.sink
                              ->wait_for(
                                  [](const testing::Event& event) {
                                      // Waits for either outcome, so a failed save ends the wait
                                      // at once and shows as a wrong event name. Starting from
                                      // `before` keeps events of earlier passes from matching.
                                      return event.name == "emit-finish" ||
                                             event.name == "emit-error";
                                  },
                                  before)
                              .name,
                          "emit-finish");
                // The saved file is read into a new sheet while the first one still exists, so the
                // comparison uses what was written to disk.
                const std::string back =
                    backend.ok("invoke_open", {{"file", file.string()}, {"delimiter", delimiter}})
                        .get<std::string>();
                ASSERT_EQ(backend.sink->wait_for_table(back).name, "emit-open");
                EXPECT_EQ(cells(back), original);
                // The facts come from the reopened file, so they show that the save kept the byte
                // order and neither added nor dropped a BOM.
                const json facts = backend.ok("invoke_original", {{"table", back}});
                EXPECT_EQ(facts["encoding"], little ? "UTF-16LE" : "UTF-16BE");
                EXPECT_EQ(facts["bom"], bom);
                // Both sheets go before the next pass writes a new file to the same path.
                backend.ok("invoke_remove", {{"table", first}});
                backend.ok("invoke_remove", {{"table", back}});
            }
        }
    }
}

} // namespace
} // namespace tabvista
