// invoke_export: the exact bytes of every option, and failures.
#include "invoke/export.hpp"
#include "support/backend.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace tabvista {
namespace {

using testing::Backend;
using testing::json;
using testing::read_file;
using testing::TempDir;

// GoogleTest builds a new fixture object for each test, so tests share no backend, folder or
// sheet. The helpers share `table`: a test has to set it, through sheet() or by hand, before it
// calls exported().
class Export : public ::testing::Test {
protected:
    Backend backend;
    TempDir dir;
    std::string table;

    // A sheet of two columns holding `rows` in this order.
    void sheet(const std::vector<std::pair<std::string, std::string>>& rows) {
        // The WHERE clauses below address the rows as ids 1 to n, so they count on a new sheet
        // numbering its rows from 1. The pair at index 0 lands in id 1.
        table = backend.create_sheet(2, static_cast<std::uint32_t>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            backend.ok(
                "invoke_update",
                {{"table", table},
                 {"list",
                  {"UPDATE \"" + table + "\" SET col_1 = " + literal(rows[i].first) + ", col_2 = " +
                   literal(rows[i].second) + " WHERE id = " + std::to_string(i + 1)}}});
        }
    }

    // Turns cell text into an SQL literal. The marker <NULL> gives a real NULL, so that tests can
    // tell it from an empty string, which becomes ''. No cell can therefore hold the marker's own
    // text through this helper.
    static std::string literal(const std::string& text) {
        if (text == "<NULL>") {
            return "NULL";
        }
        std::string out = "'";
        for (char c : text) {
            out += c == '\'' ? "''" : std::string(1, c);
        }
        return out + "'";
    }

    // Exports with the given options on top of the required ones; returns the file's bytes.
    std::string exported(const json& options = json::object(),
                         const json& columns = {"col_1", "col_2"}) {
        const auto file = dir / "out.csv";
        json args = {{"filename", file.string()},
                     {"table", table},
                     {"columns", columns},
                     {"limit", 0},
                     {"offset", 0}};
        // update() overwrites keys and keeps null values, so a test that passes nullptr sends a
        // null option, which is not the same as leaving the key out.
        args.update(options);
        const auto event = backend.export_file(args);
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile
        // in a function that returns a string.
        EXPECT_EQ(event.name, "emit-finish") << event.payload.dump();
        return read_file(file);
    }
};

const std::string kBom = "\xEF\xBB\xBF";

TEST_F(Export, QuotingModes) {
    sheet({{"a", "b"},
           {"1", "x,y"},
           {"say \"hi\"", ""},
           {"-3.5", "42"},
           {"3.", ".5"},
           {"1e5", "\xEF\xBC\x91\xEF\xBC\x92"},
           {"line\nbreak", "cr\rhere"}});
    // Without quoteMode each field is quoted, the empty one too, and quotes inside are doubled:
    // say "hi" becomes "say ""hi""". Breaks inside cells keep their own bytes while rows end in CR
    // LF.
    EXPECT_EQ(exported(),
              kBom +
                  "\"a\",\"b\"\r\n\"1\",\"x,y\"\r\n\"say \"\"hi\"\"\",\"\"\r\n\"-3.5\",\"42\"\r\n"
                  "\"3.\",\".5\"\r\n\"1e5\",\"１２\"\r\n\"line\nbreak\",\"cr\rhere\"\r\n");
    // Here quotes appear just around fields with a comma, a quote, CR or LF, so the empty cell
    // leaves nothing after its comma.
    EXPECT_EQ(exported({{"quoteMode", "required"}}),
              kBom + "a,b\r\n1,\"x,y\"\r\n\"say \"\"hi\"\"\",\r\n-3.5,42\r\n3.,.5\r\n1e5,１２\r\n"
                     "\"line\nbreak\",\"cr\rhere\"\r\n");
    // The bare fields are those is_numeric_text accepts: 1, -3.5, 42 and １２. The texts 3., .5 and
    // 1e5 stay quoted, as does the empty cell.
    EXPECT_EQ(exported({{"quoteMode", "non-numeric"}}),
              kBom + "\"a\",\"b\"\r\n1,\"x,y\"\r\n\"say \"\"hi\"\"\",\"\"\r\n-3.5,42\r\n"
                     "\"3.\",\".5\"\r\n\"1e5\",１２\r\n\"line\nbreak\",\"cr\rhere\"\r\n");
    EXPECT_EQ(exported({{"quoteMode", "anything else"}}), exported());
}

TEST_F(Export, LineEndingsEncodingsAndByteOrderMarks) {
    sheet({{"a", "日本"}});
    struct Case {
        json options;
        std::string bytes;
    };
    const Case cases[] = {
        {{{"lineEnding", "\\n"}}, kBom + "\"a\",\"日本\"\n"},
        {{{"lineEnding", "\\r"}}, kBom + "\"a\",\"日本\"\r"},
        {{{"lineEnding", "\\r\\n"}}, kBom + "\"a\",\"日本\"\r\n"},
        {{{"lineEnding", "\r\n"}}, kBom + "\"a\",\"日本\"\r\n"},
        {{{"lineEnding", nullptr}, {"bom", nullptr}, {"encoding", nullptr}},
         kBom + "\"a\",\"日本\"\r\n"},
        {{{"encoding", "utf-8"}}, kBom + "\"a\",\"日本\"\r\n"},
        {{{"encoding", "UTF-8"}, {"bom", false}}, "\"a\",\"日本\"\r\n"},
        // Names are exact: Shift_JIS with an underscore is not the Shift-JIS option.
        {{{"encoding", "Shift_JIS"}}, "\"a\",\"日本\"\r\n"},
        {{{"encoding", "Shift-JIS"}, {"bom", true}}, "\"a\",\"\x93\xfa\x96\x7b\"\r\n"},
        {{{"encoding", "EUC-JP"}, {"quoteMode", "required"}}, "a,\xc6\xfc\xcb\xdc\r\n"},
        {{{"encoding", "euc-jp"}}, "\"a\",\"日本\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.dump());
        EXPECT_EQ(exported(c.options), c.bytes);
    }
}

TEST_F(Export, UnmappableCharactersBecomeNumericCharacterReferences) {
    // Each reference holds the code point in decimal: é is U+00E9, hence &#233;, and 😀 gives one
    // reference for U+1F600, not two for its UTF-16 halves. The second Shift-JIS byte of 表 is 5C,
    // the code of a backslash, and must pass through unescaped.
    sheet({{"😀", "é"}, {"한", "表"}});
    EXPECT_EQ(exported({{"encoding", "Shift-JIS"}, {"quoteMode", "required"}}),
              "&#128512;,&#233;\r\n&#54620;,\x95\x5c\r\n");
    EXPECT_EQ(exported({{"encoding", "EUC-JP"}, {"quoteMode", "required"}}),
              "&#128512;,&#233;\r\n&#54620;,\xc9\xbd\r\n");
}

TEST_F(Export, BlankAndDeletedRowsAreLeftOut) {
    // A row counts as blank when its exported cells are all empty or NULL, so the second and third
    // go, while 2 with an empty neighbour stays and ends in a bare comma.
    sheet({{"1", "a"}, {"", ""}, {"<NULL>", "<NULL>"}, {"2", ""}, {"gone", "x"}, {"3", "c"}});
    backend.sql("UPDATE \"" + table + "\" SET deleted_at = 1 WHERE col_1 = 'gone'");
    EXPECT_EQ(exported({{"quoteMode", "required"}}), kBom + "1,a\r\n2,\r\n3,c\r\n");
    // No columns: every row is blank.
    EXPECT_EQ(exported(json::object(), json::array()), kBom);
    // Columns in the order asked for, also twice.
    EXPECT_EQ(exported({{"quoteMode", "required"}}, {"col_2", "col_1", "col_2"}),
              kBom + "a,1,a\r\n,2,\r\nc,3,c\r\n");
}

TEST_F(Export, SlicesFollowTheNaturalOrder) {
    table = backend.create_sheet(1, 300);
    // Id 300 gets ordinal 700 and comes first, id 1 gets 999 and comes last. An export sorted by
    // id would thus fail the checks below.
    backend.sql("UPDATE \"" + table + "\" SET col_1 = 'r' || id, ordinal = 1000 - id");
    backend.sql("UPDATE \"" + table + "\" SET col_1 = '' WHERE id = 150");
    const auto lines = [&](const json& options) {
        std::string text = exported(options, {"col_1"});
        std::vector<std::string> out;
        std::size_t start = kBom.size();
        for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
            out.push_back(text.substr(start, at - start));
        }
        return out;
    };
    // Ordinals run backwards: the 101st to 200th rows in natural order are ids 200 down to 101.
    const auto slice = lines({{"offset", 100}, {"limit", 100}, {"quoteMode", "required"}});
    // Offset and limit count blank rows too, and the blank one is dropped afterwards. Were blanks
    // skipped first, the slice would hold 100 lines and end with r100.
    ASSERT_EQ(slice.size(), 99u); // id 150 is blank
    EXPECT_EQ(slice.front(), "r200");
    EXPECT_EQ(slice.back(), "r101");
    EXPECT_EQ(lines({{"all", true}, {"offset", 100}, {"limit", 100}}).size(), 299u);
    // A limit of 0 without `all` writes every row, like the page size "all".
    EXPECT_EQ(lines({{"limit", 0}}).size(), 299u);
}

TEST_F(Export, FailuresAreReported) {
    sheet({{"a", "b"}});
    struct Case {
        json args;
        std::string message;
        std::string reason;
        std::optional<std::string> file_content;
    };
    const auto file = dir / "fail.csv";
    // The file is created before the query fails: an unknown column or table leaves a file holding
    // just the byte-order mark. In the NUL case the length 2 is needed, since a plain literal
    // would end at the NUL and name the ordinary file.
    const Case cases[] = {
        {{{"filename", (dir / "missing" / "x.csv").string()}},
         "No such file or directory",
         "エクスポート先のファイルを作成できませんでした（ファイルまたはフォルダーが見つかりません"
         "）"
         "。",
         std::nullopt},
        {{{"filename", dir.path().string()}},
         "Is a directory",
         "エクスポート先のファイルを作成できませんでした（ファイルではなくフォルダーです）。",
         std::nullopt},
        // Every write to this device fails as on a full disk.
        {{{"filename", "/dev/full"}},
         "No space left on device",
         "エクスポート先のファイルに書き込めませんでした（ディスクの空き容量が不足しています）。",
         std::nullopt},
        {{{"filename", file.string()}, {"columns", {"col_1", "nope"}}},
         "no such column: nope",
         "エクスポートに失敗しました。",
         kBom},
        {{{"filename", file.string()}, {"table", "Tmissing"}},
         "no such table: Tmissing",
         "エクスポートに失敗しました。",
         kBom},
        {{{"filename", file.string() + std::string("\0x", 2)}},
         "NUL",
         "エクスポートに失敗しました。",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        json args = {{"filename", ""},
                     {"table", table},
                     {"columns", {"col_1"}},
                     {"limit", 0},
                     {"offset", 0}};
        args.update(c.args);
        const auto event = backend.export_file(args);
        EXPECT_EQ(event.name, "emit-error");
        EXPECT_EQ(event.payload["kind"], "export");
        EXPECT_NE(event.payload["message"].get<std::string>().find(c.message), std::string::npos)
            << event.payload.dump();
        EXPECT_EQ(event.payload.value("reason", ""), c.reason) << event.payload.dump();
        if (c.file_content) {
            EXPECT_EQ(read_file(args["filename"].get<std::string>()), *c.file_content);
        }
        EXPECT_EQ(backend.sql("SELECT 1"), json({{"1"}}));
    }
    EXPECT_EQ(backend.sink->count("emit-finish"), 0u);
}

TEST_F(Export, WhatWeWriteImportsBackCellForCell) {
    // Each value can be written in all three encodings. A character outside Shift-JIS or EUC-JP
    // would come back as its numeric reference and break the comparison. Index 8, used for the
    // first row, is the Japanese text, so the order matters when values are added.
    const std::vector<std::string> pool = {
        "plain",
        "with, comma",
        "say \"hi\"",
        "\"",
        "\"\"",
        "two\r\nlines",
        "lf\nonly",
        "cr\ronly",
        "日本語のテキスト",
        "東京,大阪",
        "-3.5",
        "42",
        "１２",
        "",
        " padded ",
        "end quote\"",
        ",",
        "\"start",
        "a\"\"b",
        "x\n\"y\",z\r\n",
    };
    table = backend.create_sheet(4, 500);
    for (int row = 1; row <= 500; ++row) {
        std::string sql = "UPDATE \"" + table + "\" SET ";
        for (int column = 1; column <= 4; ++column) {
            // The first line decides the encoding on import: it carries Japanese text, as a
            // Shift_JIS or EUC-JP file must for its encoding to be recognised.
            const std::size_t pick = row == 1 ? 8 : (row * 7 + column * 13 + row / 9) % pool.size();
            // Row 2, column 1 gives 14 + 13 + 0 = 27, modulo 20 is 7: "cr\ronly". The term row / 9
            // shifts the pattern, which would otherwise repeat after 20 rows. From row 2 on, the
            // four cells of a row are four different values; with one empty string in the pool, no
            // row is blank and left out by the export.
            const std::string& value = pool[pick];
            sql += (column > 1 ? ", " : "") + std::string("col_") + std::to_string(column) + " = " +
                   literal(value);
        }
        backend.ok("invoke_update",
                   {{"table", table}, {"list", {sql + " WHERE id = " + std::to_string(row)}}});
    }
    const json columns = {"col_1", "col_2", "col_3", "col_4"};
    const json original = backend.page(table, columns)["data"];
    for (const char* mode : {"all", "required", "non-numeric"}) {
        for (const char* encoding : {"UTF-8", "Shift-JIS", "EUC-JP"}) {
            for (const char* ending : {"\\r\\n", "\\n", "\\r"}) {
                SCOPED_TRACE(std::string(mode) + " " + encoding + " " + ending);
                const auto file = dir / "round.csv";
                const auto event = backend.export_file({{"filename", file.string()},
                                                        {"table", table},
                                                        {"columns", columns},
                                                        {"limit", 0},
                                                        {"offset", 0},
                                                        {"quoteMode", mode},
                                                        {"encoding", encoding},
                                                        {"lineEnding", ending}});
                ASSERT_EQ(event.name, "emit-finish") << event.payload.dump();
                const auto [back, opened] = backend.import(file.string());
                ASSERT_EQ(opened.name, "emit-open") << opened.payload.dump();
                // Compared row by row: a mismatch prints one row, not the whole sheet.
                const json imported = backend.page(back, columns)["data"];
                ASSERT_EQ(imported.size(), original.size());
                for (std::size_t i = 0; i < original.size(); ++i) {
                    ASSERT_EQ(imported[i], original[i]) << "row " << i + 1;
                }
            }
        }
    }
}

TEST(NumericText, AcceptsAnyDecimalDigits) {
    struct Case {
        const char* text;
        bool numeric;
    };
    // Decimal digits count whatever their script, with a leading minus and one point between
    // digits. A plus, a grouping comma, a space, an exponent or a point without digits on both
    // sides make the text non-numeric, and so does 一, a numeral that is no decimal digit.
    const Case cases[] = {{"42", true},     {"-3.5", true},   {"１２", true}, {"٣.٥", true},
                          {"", false},      {"3.", false},    {".5", false},  {"1e5", false},
                          {"+1", false},    {"1,000", false}, {" 1", false},  {"-", false},
                          {"1.2.3", false}, {"一", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_numeric_text(c.text), c.numeric);
    }
}

} // namespace
} // namespace tabvista
