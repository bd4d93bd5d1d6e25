// invoke_export: the exact bytes of every option, and failures.
#include "invoke/export/csv_line.hpp"
#include "support/backend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tabvista {
namespace {

using testing::Backend;
using testing::Event;
using testing::json;
using testing::read_file;
using testing::TempDir;

// Each test gets a fresh fixture, so sheets and files do not carry over between tests. The table
// name is shared state: sheet() or the test itself must set it before exported() is called,
// because the export reads it from there.
class Export : public ::testing::Test {
protected:
    Backend backend;
    TempDir dir;
    std::string table;

    // A sheet of two columns holding `rows` in this order.
    void sheet(const std::vector<std::pair<std::string, std::string>>& rows) {
        // Every call makes another sheet and points `table` at it, so later exports use the newest
        // one. Ids start at 1, which is why rows[i] is written to id i + 1.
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

    // Turns a cell into an SQL literal by doubling each single quote: it's becomes 'it''s'. The
    // text "<NULL>" is reserved for a real NULL, so a test cannot use it as the content of a cell.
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
        // Every call writes the same out.csv, so each export after the first in a test also
        // replaces an existing file.
        const auto file = dir / "out.csv";
        json args = {{"filename", file.string()},
                     {"table", table},
                     {"columns", columns},
                     {"limit", 0},
                     {"offset", 0}};
        // update() overwrites keys that are already there, so an option can replace a default such
        // as limit or offset as well as add a new key.
        args.update(options);
        const auto event = backend.export_file(args);
        // The function returns a value, so it cannot use an ASSERT macro, which returns without
        // one. After a failed export it goes on and returns what the file holds, and the caller's
        // comparison may then fail as well.
        EXPECT_EQ(event.name, "emit-finish") << event.payload.dump();
        return read_file(file);
    }
};

// The UTF-8 byte-order mark. The tests expect it at the start of a UTF-8 export unless `bom` is
// false.
const std::string kBom = "\xEF\xBB\xBF";

TEST_F(Export, QuotingModes) {
    // The values sit on the edges of the quoting rules: separators, quotes and both line-break
    // characters, an empty cell, and number-like texts. The escaped bytes in the sixth row are the
    // full-width digits １２.
    sheet({{"a", "b"},
           {"1", "x,y"},
           {"say \"hi\"", ""},
           {"-3.5", "42"},
           {"3.", ".5"},
           {"1e5", "\xEF\xBC\x91\xEF\xBC\x92"},
           {"line\nbreak", "cr\rhere"}});
    // Without a mode every field is quoted, the empty one too, and a quote inside is doubled: say
    // "hi" becomes "say ""hi""". Line breaks inside a value are kept as they are and do not turn
    // into the row ending.
    EXPECT_EQ(exported(),
              kBom +
                  "\"a\",\"b\"\r\n\"1\",\"x,y\"\r\n\"say \"\"hi\"\"\",\"\"\r\n\"-3.5\",\"42\"\r\n"
                  "\"3.\",\".5\"\r\n\"1e5\",\"１２\"\r\n\"line\nbreak\",\"cr\rhere\"\r\n");
    // "required" quotes a field only if it holds the delimiter, a quote, a CR or an LF. An empty
    // cell is written as nothing, so the third row ends right after its comma.
    EXPECT_EQ(exported({{"quoteMode", "required"}}),
              kBom + "a,b\r\n1,\"x,y\"\r\n\"say \"\"hi\"\"\",\r\n-3.5,42\r\n3.,.5\r\n1e5,１２\r\n"
                     "\"line\nbreak\",\"cr\rhere\"\r\n");
    // "non-numeric" leaves only numeric text bare. 3., .5 and 1e5 do not count as numeric and keep
    // their quotes, while the full-width １２ counts and goes bare. An empty cell is not numeric
    // either, so it becomes "".
    EXPECT_EQ(exported({{"quoteMode", "non-numeric"}}),
              kBom + "\"a\",\"b\"\r\n1,\"x,y\"\r\n\"say \"\"hi\"\"\",\"\"\r\n-3.5,42\r\n"
                     "\"3.\",\".5\"\r\n\"1e5\",１２\r\n\"line\nbreak\",\"cr\rhere\"\r\n");
    // An unknown mode is not an error: it gives the same bytes as no mode at all.
    EXPECT_EQ(exported({{"quoteMode", "anything else"}}), exported());
}

TEST_F(Export, TheDelimiterSeparatesFieldsAndRequiredQuotingQuotesOnlyTheOneInUse) {
    sheet({{"x,y", "a;b"}, {"c|d", "e\tf"}, {"q\"", "1,5"}});
    struct Case {
        std::string delimiter;
        std::string required;
    };
    // Each cell holds one possible delimiter, so changing the delimiter moves the quotes. With ";"
    // the cell a;b is quoted and x,y is bare; with "," it is the other way round. The cell q" is
    // quoted under every delimiter because of its quote.
    const Case cases[] = {
        {",", "\"x,y\",a;b\r\nc|d,e\tf\r\n\"q\"\"\",\"1,5\"\r\n"},
        {";", "x,y;\"a;b\"\r\nc|d;e\tf\r\n\"q\"\"\";1,5\r\n"},
        {"|", "x,y|a;b\r\n\"c|d\"|e\tf\r\n\"q\"\"\"|1,5\r\n"},
        {"\t", "x,y\ta;b\r\nc|d\t\"e\tf\"\r\n\"q\"\"\"\t1,5\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delimiter);
        EXPECT_EQ(exported({{"delimiter", c.delimiter}, {"quoteMode", "required"}}),
                  kBom + c.required);
        // Quoting everything joins the same way.
        const std::string d = c.delimiter;
        EXPECT_EQ(exported({{"delimiter", d}, {"bom", false}}),
                  "\"x,y\"" + d + "\"a;b\"\r\n\"c|d\"" + d + "\"e\tf\"\r\n\"q\"\"\"" + d +
                      "\"1,5\"\r\n");
    }
    // Absent is comma.
    EXPECT_EQ(exported({{"quoteMode", "required"}}), kBom + cases[0].required);
    // Other characters, longer strings, the empty string and a space are refused. The error comes
    // from the command's own answer, not from a later event, and the absent file checked below
    // shows that nothing was opened for writing.
    for (const char* bad : {":", ",;", "", " "}) {
        SCOPED_TRACE(bad);
        const std::string error =
            backend.err("invoke_export", {{"filename", (dir / "bad.csv").string()},
                                          {"table", table},
                                          {"columns", {"col_1"}},
                                          {"limit", 0},
                                          {"offset", 0},
                                          {"delimiter", bad}});
        EXPECT_NE(error.find("区切り文字"), std::string::npos) << error;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.csv"));
}

TEST_F(Export, LineEndingsEncodingsAndByteOrderMarks) {
    sheet({{"a", "日本"}});
    struct Case {
        json options;
        std::string bytes;
    };
    // The line ending is named by its escape text, a backslash followed by a letter, though a real
    // CR LF is understood too. A null option counts as absent. Shift-JIS and EUC-JP files get no
    // byte-order mark, even when `bom` is true. The names shift_jis and euc-jp give UTF-8 bytes
    // without a mark, while utf-8 in lower case still gets one.
    const Case cases[] = {
        {{{"lineEnding", "\\n"}}, kBom + "\"a\",\"日本\"\n"},
        {{{"lineEnding", "\\r"}}, kBom + "\"a\",\"日本\"\r"},
        {{{"lineEnding", "\\r\\n"}}, kBom + "\"a\",\"日本\"\r\n"},
        {{{"lineEnding", "\r\n"}}, kBom + "\"a\",\"日本\"\r\n"},
        {{{"lineEnding", nullptr}, {"bom", nullptr}, {"encoding", nullptr}},
         kBom + "\"a\",\"日本\"\r\n"},
        {{{"encoding", "utf-8"}}, kBom + "\"a\",\"日本\"\r\n"},
        {{{"encoding", "UTF-8"}, {"bom", false}}, "\"a\",\"日本\"\r\n"},
        // The standard's name, as emit-import-report spells it, is Shift-JIS too; otherwise names
        // are exact.
        {{{"encoding", "Shift_JIS"}}, "\"a\",\"\x93\xfa\x96\x7b\"\r\n"},
        {{{"encoding", "shift_jis"}}, "\"a\",\"日本\"\r\n"},
        {{{"encoding", "Shift-JIS"}, {"bom", true}}, "\"a\",\"\x93\xfa\x96\x7b\"\r\n"},
        {{{"encoding", "EUC-JP"}, {"quoteMode", "required"}}, "a,\xc6\xfc\xcb\xdc\r\n"},
        {{{"encoding", "euc-jp"}}, "\"a\",\"日本\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.dump());
        EXPECT_EQ(exported(c.options), c.bytes);
    }
}

TEST_F(Export, EscapedLineBreaksInEveryQuoteModeAndEncoding) {
    // LF, CR LF and CR each become one backslash-n; a text backslash-n stays as it is. The
    // escape comes before quoting: a value quoted only for its line break is then bare in
    // "required" mode, and "2\n3" is not numeric text.
    sheet({{"a\nb", "日\r\n本"},
           {"x\ry", "1"},
           {"\n", "say \"hi\"\n"},
           {"2\r\n3", "c,d\r\r\n"},
           {"back\\nslash", "<NULL>"}});
    struct Mode {
        const char* name;
        std::string text;
    };
    // In these raw strings \n is two characters, a backslash and an n, just as the file must hold
    // them. A lone \n cell is bare in "required" mode, since no real line break is left in it. The
    // NULL cell is written like an empty one.
    const Mode modes[] = {
        {"all", R"("a\nb","日\n本"|"x\ny","1"|"\n","say ""hi""\n"|"2\n3","c,d\n\n"|)"
                R"("back\nslash",""|)"},
        {"required", R"(a\nb,日\n本|x\ny,1|\n,"say ""hi""\n"|2\n3,"c,d\n\n"|back\nslash,|)"},
        {"non-numeric", R"("a\nb","日\n本"|"x\ny",1|"\n","say ""hi""\n"|"2\n3","c,d\n\n"|)"
                        R"("back\nslash",""|)"},
    };
    // The names nichi and hon stand for the bytes of 日 and 本 in that encoding. These are the only
    // characters in the table whose bytes differ between the encodings.
    struct Encoding {
        const char* name;
        std::string bom;
        std::string nichi;
        std::string hon;
    };
    const Encoding encodings[] = {
        {"UTF-8", kBom, "日", "本"},
        {"Shift-JIS", "", "\x93\xfa", "\x96\x7b"},
        {"EUC-JP", "", "\xc6\xfc", "\xcb\xdc"},
    };
    for (const Mode& mode : modes) {
        for (const Encoding& encoding : encodings) {
            SCOPED_TRACE(std::string(mode.name) + " " + encoding.name);
            // The table writes rows as "|" and the two kanji as UTF-8; the file has LF after
            // each row and the kanji in the export's encoding.
            std::string expected = encoding.bom;
            // Walks through the expected text byte by byte and translates it for one encoding.
            // Both kanji take three bytes in UTF-8, so a match moves on by 3. No cell contains
            // "|", which leaves it free to mark the end of a row.
            for (std::size_t i = 0; i < mode.text.size();) {
                if (mode.text[i] == '|') {
                    expected += '\n';
                    i += 1;
                } else if (mode.text.compare(i, 3, "日") == 0) {
                    expected += encoding.nichi;
                    i += 3;
                } else if (mode.text.compare(i, 3, "本") == 0) {
                    expected += encoding.hon;
                    i += 3;
                } else {
                    expected += mode.text[i++];
                }
            }
            EXPECT_EQ(exported({{"quoteMode", mode.name},
                                {"encoding", encoding.name},
                                {"lineEnding", "\\n"},
                                {"escapeNewline", true}}),
                      expected);
        }
    }
    // Off, given as false or left out, line breaks are written as they are.
    sheet({{"a\nb", "c\r\nd"}});
    const std::string raw = kBom + "\"a\nb\",\"c\r\nd\"\r\n";
    EXPECT_EQ(exported({{"escapeNewline", false}}), raw);
    EXPECT_EQ(exported({{"escapeNewline", nullptr}}), raw);
    EXPECT_EQ(exported(), raw);
}

TEST_F(Export, UnmappableCharactersBecomeNumericCharacterReferences) {
    // The references are decimal code points: 😀 is U+1F600, or 128512, é is 233 and 한 is 54620.
    // They hold neither a comma nor a quote, so "required" mode leaves them bare. 表 exists in both
    // encodings and is written as its own bytes.
    sheet({{"😀", "é"}, {"한", "表"}});
    EXPECT_EQ(exported({{"encoding", "Shift-JIS"}, {"quoteMode", "required"}}),
              "&#128512;,&#233;\r\n&#54620;,\x95\x5c\r\n");
    EXPECT_EQ(exported({{"encoding", "EUC-JP"}, {"quoteMode", "required"}}),
              "&#128512;,&#233;\r\n&#54620;,\xc9\xbd\r\n");
}

TEST_F(Export, ReportsTheCharactersTheEncodingLacks) {
    // The third row holds a reference typed as text: it is not a character the encoding lacks.
    const std::vector<std::pair<std::string, std::string>> wave = {
        {"〜と😀", "é"}, {"〜", "表"}, {"&#12316;", "ʤ"}};
    // Twelve characters neither encoding has: only the first ten are named.
    const std::vector<std::pair<std::string, std::string>> many = {{"ÀÁÂÃÄÅ", "ÆÇÈÉÊË"},
                                                                   {"ÀÀÀ", "Ë"}};
    struct Case {
        // Points at one of the two lists above, which must therefore live as long as the cases do.
        const std::vector<std::pair<std::string, std::string>>* rows;
        std::string encoding;
        int count;
        json samples;
    };
    // The count covers every occurrence, while the samples are distinct and in order of first
    // appearance. `wave` gives 5: 〜, 😀 and é in the first row, 〜 again in the second, ʤ in the
    // third. `many` gives 12 in its first row and 4 repeats in its second, 16 in all. UTF-8 can
    // write everything and reports 0.
    const Case cases[] = {
        {&wave, "Shift-JIS", 5, {"〜", "😀", "é", "ʤ"}},
        {&wave, "EUC-JP", 5, {"〜", "😀", "é", "ʤ"}},
        {&wave, "UTF-8", 0, json::array()},
        {&wave, "Shift_JIS", 5, {"〜", "😀", "é", "ʤ"}},
        {&wave, "shift-jis", 0, json::array()}, // not a name we know: written as UTF-8
        {&many, "Shift-JIS", 16, {"À", "Á", "Â", "Ã", "Ä", "Å", "Æ", "Ç", "È", "É"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding + " " + std::to_string(c.rows->size()));
        sheet(*c.rows);
        exported({{"encoding", c.encoding}});
        // The report comes just before "emit-finish", for this export's file and sheet.
        const auto events = backend.sink->events();
        // Guards the index below: with fewer than two events, size() - 2 would wrap around to a
        // huge number.
        ASSERT_GE(events.size(), 2u);
        ASSERT_EQ(events.back().name, "emit-finish");
        const Event& report = events[events.size() - 2];
        ASSERT_EQ(report.name, "emit-export-report");
        EXPECT_EQ(report.payload.value("file", ""), (dir / "out.csv").string());
        EXPECT_EQ(report.payload.value("table", ""), table);
        // The default of -1 cannot equal any expected count, so a report without this field fails
        // even in the cases that expect 0.
        EXPECT_EQ(report.payload.value("unmappable", -1), c.count);
        EXPECT_EQ(report.payload["samples"], c.samples);
    }
}

TEST_F(Export, BlankAndDeletedRowsAreLeftOut) {
    // A row is blank when each exported cell is empty or NULL, so the second and third rows drop
    // out. The row with 2 stays because one of its cells has content.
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
    // Ordinals fall as ids rise: id 300 gets 700 and comes first, id 1 gets 999 and comes last.
    // Row k in natural order is therefore id 301 - k, and an export sorted by id would show up at
    // once.
    backend.sql("UPDATE \"" + table + "\" SET col_1 = 'r' || id, ordinal = 1000 - id");
    backend.sql("UPDATE \"" + table + "\" SET col_1 = '' WHERE id = 150");
    // Exports one column and cuts the text at each CR LF, starting after the byte-order mark. The
    // values here hold no line breaks, so every piece is one row; the pieces keep their quotes
    // unless the options say otherwise.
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
    // The slice is taken from the table's rows before blank ones are dropped, so the blank row
    // uses up one of the 100 places and is not made up for by the next row.
    ASSERT_EQ(slice.size(), 99u); // id 150 is blank
    EXPECT_EQ(slice.front(), "r200");
    EXPECT_EQ(slice.back(), "r101");
    // `all` overrides the offset and the limit that come with it: all 300 rows are taken, less the
    // blank one.
    EXPECT_EQ(lines({{"all", true}, {"offset", 100}, {"limit", 100}}).size(), 299u);
    // A limit of 0 without `all` writes every row, like the page size "all".
    EXPECT_EQ(lines({{"limit", 0}}).size(), 299u);
}

TEST_F(Export, TheShownPageIsTheRowsThePageSelectShowsInItsOrder) {
    table = backend.create_sheet(2, 14);
    // col_1 repeats (ties for the sort), col_2 is the id with its numeric companion; row 7 is
    // blank, row 3 deleted, and the ordinals run backwards so natural order is not id order.
    backend.sql("UPDATE \"" + table +
                "\" SET col_1 = substr('bac', id % 3 + 1, 1), col_2 = id, col_2_real = id, "
                "ordinal = 100 - id");
    // Row 7 loses its numeric companion too. Its empty text passes the filter "not c", while its
    // NULL fails "greater than 4", so the blank row is in some of the cases and out of others.
    backend.sql("UPDATE \"" + table +
                "\" SET col_1 = '', col_2 = '', col_2_real = NULL WHERE id = 7");
    backend.sql("UPDATE \"" + table + "\" SET deleted_at = 1 WHERE id = 3");
    const json columns = {"col_1", "col_2"};
    // The filter's value is SQL text and carries its own quotes, 'c', while the number in the next
    // filter has none.
    const json not_c = {{{"column", "col_1"}, {"operator", "<>"}, {"value", "'c'"}}};
    const json above_4 = {{{"column", "col_2_real"}, {"operator", ">"}, {"value", "4"}}};
    struct Case {
        std::string name;
        json order;
        json filters;
        std::uint64_t offset;
        std::uint64_t limit;
        bool all;
    };
    // The filter "not c" leaves 8 of the 13 live rows, so offset 5 with limit 5 runs past the end
    // and gets 3. The natural slice at offset 3 with limit 6 covers ids 11 down to 6. One of them
    // is the blank id 7, so the file has five lines and the report counts one blank row.
    const Case cases[] = {
        {"sorted", {{"col_1", "asc"}}, json::array(), 0, 0, false},
        {"filtered", json::object(), not_c, 0, 0, false},
        {"sorted and filtered", {{"col_1", "desc"}}, above_4, 0, 0, false},
        {"slice of the filtered rows", {{"col_1", "asc"}}, not_c, 2, 4, false},
        {"slice past the end", {{"col_2_real", "desc"}}, not_c, 5, 5, false},
        {"limit 0 takes every matching row", {{"col_1", "desc"}}, not_c, 5, 0, false},
        {"natural slice", json::object(), json::array(), 3, 6, false},
        {"all ignores sort, filters and slice", {{"col_1", "desc"}}, above_4, 2, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the page shows for the same arguments (every live row in natural order for all).
        const json page = c.all
                              ? backend.page(table, columns)
                              : backend.page(table, columns, c.offset, c.limit, c.order, c.filters);
        std::string expected = kBom;
        int blank = 0;
        for (const json& row : page["data"]) {
            const std::string first = row[0];
            const std::string second = row[1];
            if (first.empty() && second.empty()) {
                ++blank;
                continue;
            }
            // Joining with a bare comma is enough because the cells are single letters and whole
            // numbers, which "required" mode does not quote.
            expected += first + "," + second + "\r\n";
        }
        // Makes sure the case has at least one row to write; an empty page would match an empty
        // export without testing the order or the filter.
        ASSERT_GT(expected.size(), kBom.size());
        EXPECT_EQ(exported({{"order", c.order},
                            {"filters", c.filters},
                            {"offset", c.offset},
                            {"limit", c.limit},
                            {"all", c.all},
                            {"quoteMode", "required"}}),
                  expected);
        const auto events = backend.sink->events();
        // The report is the last event but one, directly before the finish event.
        const Event& report = events[events.size() - 2];
        ASSERT_EQ(report.name, "emit-export-report");
        EXPECT_EQ(report.payload.value("blankRows", -1), blank);
    }
    // The blank row is counted wherever the page holds it.
    exported({{"order", {{"col_2_real", "asc"}}}, {"filters", json::array()}});
    EXPECT_EQ(backend.sink->events().end()[-2].payload.value("blankRows", -1), 1);
    // Sort and filter arguments are refused as a page refuses them; nothing is written.
    const auto bad = backend.call("invoke_export", {{"filename", (dir / "bad.csv").string()},
                                                    {"table", table},
                                                    {"columns", columns},
                                                    {"limit", 0},
                                                    {"offset", 0},
                                                    {"order", {{"col_1", "sideways"}}}});
    // The command itself fails at once and names the bad direction. There is no export event to
    // wait for.
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.text.find("sideways"), std::string::npos) << bad.text;
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.csv"));
}

// The names in a folder, sorted: temporary files left behind show up here.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order, so the names are sorted to make comparison with a
    // literal list possible.
    std::sort(names.begin(), names.end());
    return names;
}

// Permission bits of a file (a link is followed).
unsigned mode_of(const std::filesystem::path& path) {
    // The mask keeps the permission bits, including set-id and sticky, and drops anything outside
    // them.
    return static_cast<unsigned>(std::filesystem::status(path).permissions() &
                                 std::filesystem::perms::all);
}

void set_mode(const std::filesystem::path& path, unsigned mode) {
    // Replaces all the bits rather than adding to them, so the file has exactly this mode whatever
    // the umask gave it.
    std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode));
}

// Matches the event that closes an export, whether it succeeded or failed. An error of another
// kind does not count, so a wait on this predicate is not ended by another command's failure.
bool is_export_end(const Event& event) {
    return event.name == "emit-finish" ||
           (event.name == "emit-error" && event.payload.value("kind", "") == "export");
}

TEST_F(Export, FailuresAreReported) {
    sheet({{"a", "b"}});
    struct Case {
        json args;
        std::string message;
        std::string reason;
    };
    const auto file = dir / "fail.csv";
    // The first three cases are failures of the target and the rest are failures of the request.
    // Only the former get a reason of their own in the message for the user. The file name with a
    // NUL is built with an explicit length of 2, since the literal would otherwise end at once.
    const Case cases[] = {
        {{{"filename", (dir / "missing" / "x.csv").string()}},
         "No such file or directory",
         "エクスポート先のファイルを作成できませんでした（ファイルまたはフォルダーが見つかりません"
         "）"
         "。"},
        {{{"filename", dir.path().string()}},
         "Is a directory",
         "エクスポート先のファイルを作成できませんでした（ファイルではなくフォルダーです）。"},
        // Every write to this device fails as on a full disk.
        {{{"filename", "/dev/full"}},
         "No space left on device",
         "エクスポート先のファイルに書き込めませんでした（ディスクの空き容量が不足しています）。"},
        {{{"filename", file.string()}, {"columns", {"col_1", "nope"}}},
         "no such column: nope",
         "エクスポートに失敗しました。"},
        {{{"filename", file.string()}, {"table", "Tmissing"}},
         "no such table: Tmissing",
         "エクスポートに失敗しました。"},
        {{{"filename", file.string() + std::string("\0x", 2)}},
         "NUL",
         "エクスポートに失敗しました。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        json args = {{"filename", ""},
                     {"table", table},
                     {"columns", {"col_1"}},
                     {"limit", 0},
                     {"offset", 0}};
        // Each case replaces only the arguments it is about; the rest form a valid export of one
        // column.
        args.update(c.args);
        const auto event = backend.export_file(args);
        EXPECT_EQ(event.name, "emit-error");
        EXPECT_EQ(event.payload["kind"], "export");
        // The technical message is matched in part, because it may carry more, such as a path. The
        // reason is the sentence shown to the user and must match exactly.
        EXPECT_NE(event.payload["message"].get<std::string>().find(c.message), std::string::npos)
            << event.payload.dump();
        EXPECT_EQ(event.payload.value("reason", ""), c.reason) << event.payload.dump();
        // After each failure the database must answer again, so a failed export may not keep its
        // hold on the connection.
        EXPECT_EQ(backend.sql("SELECT 1"), json({{"1"}}));
    }
    EXPECT_EQ(backend.sink->count("emit-finish"), 0u);
    // A failed export leaves nothing behind: neither a partial target nor a temporary file.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
}

TEST_F(Export, AFailedExportLeavesTheExistingFileAsItWas) {
    // More than the output buffer's 1 MiB comes before the failing value, so the failure comes
    // after the first bytes of the new content went out.
    table = backend.create_sheet(2, 20000);
    backend.sql("UPDATE \"" + table + "\" SET col_1 = printf('%0100d', id), col_2 = 'x'");
    // The blob sits in the last row in id order, so nearly all of the output has been produced
    // before the export meets a value it refuses.
    backend.sql("UPDATE \"" + table + "\" SET col_2 = X'00' WHERE id = 20000");
    const std::string old_content = "old,content\r\n";
    struct Case {
        std::string what;
        json columns;
        std::string message;
    };
    const Case cases[] = {
        {"a column that does not exist", {"col_1", "nope"}, "no such column: nope"},
        {"a value that is not text after 2 MB of rows",
         {"col_1", "col_2"},
         "column `col_2` holds a value of type BLOB, not text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "out.csv";
        // The temporary stream is closed at the end of this statement, so the old content is fully
        // on disk before the export starts.
        std::ofstream(file, std::ios::binary) << old_content;
        // Mode 0640 differs from what a new file usually gets, so a file put in its place without
        // the old bits would be noticed below.
        set_mode(file, 0640);
        const Event event = backend.export_file({{"filename", file.string()},
                                                 {"table", table},
                                                 {"columns", c.columns},
                                                 {"limit", 0},
                                                 {"offset", 0}});
        EXPECT_EQ(event.name, "emit-error");
        EXPECT_NE(event.payload.value("message", "").find(c.message), std::string::npos)
            << event.payload.dump();
        EXPECT_EQ(read_file(file), old_content);
        EXPECT_EQ(mode_of(file), 0640u);
        // No second name may remain in the folder, such as a half-written temporary file.
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.csv"});
    }
}

TEST_F(Export, OfTwoExportsToOnePathTheLaterRequestWinsWhole) {
    // Large enough that the first export is still writing when the second one starts.
    table = backend.create_sheet(2, 40000);
    // A long line takes 207 bytes and a short one 104, so the two exports come to about 8.3 MB and
    // 4.2 MB. The minus sign makes the second column differ from the first.
    backend.sql("UPDATE \"" + table +
                "\" SET col_1 = printf('%0100d', id), col_2 = printf('%0100d', -id)");
    const json long_columns = {"col_1", "col_2"};
    const json short_columns = {"col_1"};
    const auto args = [&](const std::filesystem::path& file, const json& columns) {
        return json{{"filename", file.string()},
                    {"table", table},
                    {"columns", columns},
                    {"limit", 0},
                    {"offset", 0}};
    };
    // The references go to a folder of their own, since the names in the work folders are compared
    // later.
    const TempDir references;
    // Runs one export on its own and keeps its bytes as the complete result to compare with.
    const auto reference = [&](const json& columns, const std::string& name) {
        const Event event = backend.export_file(args(references / name, columns));
        EXPECT_EQ(event.name, "emit-finish") << event.payload.dump();
        return read_file(references / name);
    };
    const std::string long_export = reference(long_columns, "long.csv");
    const std::string short_export = reference(short_columns, "short.csv");
    // The difference in size matters: if the short export were written over the long one in place,
    // more than a MiB of the long one would be left as a tail.
    ASSERT_GT(long_export.size(), short_export.size() + (std::size_t{1} << 20));

    // umask can only be read by setting it, so it is put back at once. It belongs to the whole
    // process, and a file created between the two calls would get wider permissions.
    const mode_t umask_now = ::umask(0);
    ::umask(umask_now);
    // The mode a newly created file gets: with a umask of 022 this is 0644.
    const unsigned created_mode = 0666u & ~static_cast<unsigned>(umask_now);

    enum class Target { New, Existing, Link };
    struct Case {
        std::string what;
        Target target;
        // The second export starts once the first has written a MiB, rather than at once.
        bool staggered;
        // The long export is asked for first: the short one, asked for later, ends first.
        bool long_first;
    };
    // The cases vary who starts first, who ends first and what stands at the target path. When the
    // long export is asked for last, it also ends last in all likelihood; when it is asked for
    // first, the result must still be the short one.
    const Case cases[] = {
        {"a new file, both at once", Target::New, false, true},
        {"a new file, the second while the first writes", Target::New, true, true},
        {"a new file, the long one asked for last", Target::New, false, false},
        {"an existing file of mode 0600", Target::Existing, true, true},
        {"a symbolic link to a file of mode 0640 in another folder", Target::Link, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir work;
        const TempDir elsewhere;
        const auto target = work / "out.csv";
        // The file whose content the exports replace.
        std::filesystem::path written = target;
        unsigned expected_mode = created_mode;
        if (c.target == Target::Existing) {
            std::ofstream(target, std::ios::binary) << "old\n";
            set_mode(target, 0600);
            expected_mode = 0600;
        } else if (c.target == Target::Link) {
            written = elsewhere / "real.csv";
            std::ofstream(written, std::ios::binary) << "old\n";
            set_mode(written, 0640);
            expected_mode = 0640;
            // The exports are given the link's path, but the content must land in the real file in
            // the other folder, which has a mode of its own to keep.
            std::filesystem::create_symlink(written, target);
        }

        // Remembers how many events there were, so that the wait below does not pick up the ends
        // of the reference exports or of earlier cases.
        const std::size_t before = backend.sink->events().size();
        const json& first_columns = c.long_first ? long_columns : short_columns;
        const json& second_columns = c.long_first ? short_columns : long_columns;
        EXPECT_EQ(backend.ok("invoke_export", args(target, first_columns)), nullptr);
        if (c.staggered) {
            // Looks for any file of at least 1 MiB in the folder of the real file, whatever its
            // name. That finds the first export's output whether it goes to the target itself or
            // to a temporary file next to it.
            const auto grown = [&] {
                for (const auto& entry :
                     std::filesystem::directory_iterator(written.parent_path())) {
                    if (entry.is_regular_file() && entry.file_size() >= (std::size_t{1} << 20)) {
                        return true;
                    }
                }
                return false;
            };
            // Bounds the wait. After 60 seconds the test goes on without the head start instead of
            // hanging.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!grown() && std::chrono::steady_clock::now() < give_up) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        EXPECT_EQ(backend.ok("invoke_export", args(target, second_columns)), nullptr);
        // Both report a complete export: the earlier one's file was written whole, then replaced.
        const std::vector<Event> ends = backend.sink->wait_for_each(is_export_end, 2, before);
        for (const Event& end : ends) {
            EXPECT_EQ(end.name, "emit-finish") << end.payload.dump();
        }

        const std::string content = read_file(written);
        const std::string& later = c.long_first ? short_export : long_export;
        // Printed by size: the files are megabytes long.
        EXPECT_TRUE(content == later)
            << content.size() << " bytes, first NUL at " << content.find('\0') << "; the later "
            << "export has " << later.size() << " bytes, the earlier "
            << (c.long_first ? long_export : short_export).size();
        // A replaced file must keep the old mode, and a new one must follow the umask.
        EXPECT_EQ(mode_of(written), expected_mode);
        EXPECT_EQ(names_in(work.path()), std::vector<std::string>{"out.csv"});
        if (c.target == Target::Link) {
            // The link must still be a link to the same file: an export that renamed its output
            // onto the link's path would have put a plain file here.
            EXPECT_TRUE(std::filesystem::is_symlink(target));
            EXPECT_EQ(std::filesystem::read_symlink(target), written);
            EXPECT_EQ(names_in(elsewhere.path()), std::vector<std::string>{"real.csv"});
        }
    }
}

TEST_F(Export, OfExportsAskedWhileTheDatabaseIsBusyTheLaterWins) {
    // Both wait for the database, then run side by side and may end in either order.
    sheet({{"first", "second"}, {"1", "2"}});
    const auto file = dir / "out.csv";
    const auto args = [&](const char* column) {
        return json{{"filename", file.string()},
                    {"table", table},
                    {"columns", {column}},
                    {"limit", 0},
                    {"offset", 0},
                    {"quoteMode", "required"}};
    };
    // The order in which the two exports end is left to the threads, so one round could pass by
    // luck. Twenty rounds, with the column asked for last changing each time, make a wrong winner
    // likely to show.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const bool col_1_last = round % 2 == 0;
        const std::size_t before = backend.sink->events().size();
        {
            // Holds the database until the block ends, so both requests have been accepted, in a
            // known order, before either can read a row.
            testing::LockHolder busy(backend.dispatcher.db());
            EXPECT_EQ(backend.ok("invoke_export", args(col_1_last ? "col_2" : "col_1")), nullptr);
            EXPECT_EQ(backend.ok("invoke_export", args(col_1_last ? "col_1" : "col_2")), nullptr);
        }
        for (const Event& end : backend.sink->wait_for_each(is_export_end, 2, before)) {
            EXPECT_EQ(end.name, "emit-finish") << end.payload.dump();
        }
        // The file must hold the column asked for last: in even rounds that is col_1, with "first"
        // and "1" below it.
        EXPECT_EQ(read_file(file), kBom + (col_1_last ? "first\r\n1\r\n" : "second\r\n2\r\n"));
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.csv"});
}

// The reading end of a named pipe, opened without waiting for a writer. Reads only when told to.
class PipeReader {
public:
    // O_NONBLOCK lets the reading end open at once although no writer is there; without it the
    // call would block until one came.
    explicit PipeReader(const std::filesystem::path& fifo)
        : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0) << std::strerror(errno);
    }
    // The object owns the descriptor. A copy would close the same number a second time, when it
    // might already belong to another file.
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    ~PipeReader() { close(); }

    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            // Marks the descriptor as gone, so that the destructor after an explicit close() does
            // nothing.
            fd_ = -1;
        }
    }

    // Waits until the pipe holds more than half of what it can take: the writer has written
    // rows, and is stuck in write() or about to be. (Not the whole capacity: each small write,
    // a byte-order mark say, takes a page of the pipe's buffer to itself.)
    bool wait_until_mostly_full() const {
        // Asks the kernel for this pipe's capacity instead of assuming one, since the size can
        // differ between systems.
        const int capacity = ::fcntl(fd_, F_GETPIPE_SZ);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int held = 0;
        // FIONREAD tells how many bytes are waiting without taking them out, so the pipe stays
        // full and the writer stays stuck. The loop also ends if the call fails or after 60
        // seconds, and the comparison below then decides the result.
        while (::ioctl(fd_, FIONREAD, &held) == 0 && held <= capacity / 2 &&
               std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return held > capacity / 2;
    }

    // Reads until every writer has closed the pipe.
    std::string read_to_end() const {
        std::string bytes;
        char block[65536];
        for (;;) {
            // Sleeps until there is data or a hang-up, at most 60 seconds at a time, so the loop
            // does not spin while the writer is busy.
            pollfd ready{fd_, POLLIN, 0};
            ::poll(&ready, 1, 60000);
            const ssize_t got = ::read(fd_, block, sizeof block);
            // A read of 0 bytes alone is not the end: a non-blocking pipe gives the same before
            // any writer has opened it. Only together with the hang-up flag does it mean that the
            // writers have been and gone.
            if (got == 0 && (ready.revents & POLLHUP) != 0) {
                return bytes;
            }
            if (got < 0 && errno != EAGAIN) {
                ADD_FAILURE() << std::strerror(errno);
                return bytes;
            }
            // EAGAIN leaves `got` at -1, which becomes a length of 0 here: nothing is appended and
            // the loop waits again.
            bytes.append(block, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        }
    }

private:
    int fd_;
};

TEST_F(Export, AStalledPipeHoldsUpTheExportAloneNotTheDatabase) {
    table = backend.create_sheet(1, 20000);
    // Each line takes 104 bytes, so the sheet makes about 2 MB. That is far more than a pipe
    // usually holds, and the export must get stuck partway.
    backend.sql("UPDATE \"" + table + "\" SET col_1 = printf('%0100d', id)");
    const json export_args = {
        {"table", table}, {"columns", {"col_1"}}, {"limit", 0}, {"offset", 0}};
    json to_file = export_args;
    to_file["filename"] = (dir / "reference.csv").string();
    ASSERT_EQ(backend.export_file(to_file).name, "emit-finish");
    const std::string reference = read_file(dir / "reference.csv");

    const auto fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader has to be open before the export is asked for, because an export to a pipe
    // without a reader is refused.
    PipeReader reader(fifo);
    const std::size_t before = backend.sink->events().size();
    json to_pipe = export_args;
    to_pipe["filename"] = fifo.string();
    EXPECT_EQ(backend.ok("invoke_export", to_pipe), nullptr);
    // The export has filled the pipe and waits for its reader, who reads nothing yet.
    EXPECT_TRUE(reader.wait_until_mostly_full());

    // Meanwhile the database answers as ever: a page, and an edit.
    auto page = std::async(std::launch::async, [&] {
        // Edits the very last row, which the stalled export has not reached yet. The page after it
        // asks for offset 19999, which is that same row.
        backend.ok("invoke_update",
                   {{"table", table},
                    {"list", {"UPDATE \"" + table + "\" SET col_1 = 'edited' WHERE id = 20000"}}});
        return backend.page(table, {"col_1"}, 19999, 1);
    });
    // The answer is only noted here. The pipe has to be drained either way, or the export would
    // keep waiting and the test could not end.
    const bool answered = page.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "a page waited for the export's reader";
    // Read by the pipe's reader at last, the export is whole and in order; the last row was
    // edited before the export read it.
    const std::string written = reader.read_to_end();
    EXPECT_EQ(page.get()["data"], json({{"edited"}}));
    const Event end = backend.sink->wait_for(is_export_end, before);
    EXPECT_EQ(end.name, "emit-finish") << end.payload.dump();
    std::string expected = reference;
    if (answered) {
        // Finds the opening quote of the last field and replaces 102 characters, the 100 digits
        // and the two quotes. Closing quotes are followed by CR LF, so the pattern cannot match
        // one of them. If the edit came too late, the reference is left as it was.
        expected.replace(expected.rfind("\"0000"), 102, "\"edited\"");
    }
    EXPECT_TRUE(written == expected)
        << written.size() << " bytes, " << expected.size() << " expected";
}

TEST_F(Export, ANamedPipeNobodyReadsFailsTheExportAtOnce) {
    sheet({{"a", "b"}});
    const auto fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::size_t before = backend.sink->events().size();
    EXPECT_EQ(backend.ok("invoke_export", {{"filename", fifo.string()},
                                           {"table", table},
                                           {"columns", {"col_1"}},
                                           {"limit", 0},
                                           {"offset", 0}}),
              nullptr);
    // Checks for an end event without blocking, so that the loop below can give up after ten
    // seconds instead of waiting with the export.
    const auto ended = [&] {
        for (std::size_t i = before; i < backend.sink->events().size(); ++i) {
            if (is_export_end(backend.sink->events()[i])) {
                return true;
            }
        }
        return false;
    };
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ended() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Runs only if the export is still waiting. Opening a reader and draining the pipe lets its
    // write go through, so an end event can arrive and the wait below can return.
    if (!ended()) {
        ADD_FAILURE() << "the export still waits for a reader";
        // Let it go, so that the test can end.
        PipeReader(fifo).read_to_end();
    }
    // Fetches the event itself. The message is compared whole, path included, and so is the
    // sentence for the user.
    const Event end = backend.sink->wait_for(is_export_end, before);
    EXPECT_EQ(end.name, "emit-error");
    EXPECT_EQ(end.payload.value("message", ""),
              "cannot write " + fifo.string() +
                  ": it is a named pipe that no program has open for reading");
    EXPECT_EQ(
        end.payload.value("reason", ""),
        "エクスポート先の名前付きパイプを読み取るプログラムがないため、書き出せませんでした。");
}

TEST_F(Export, WhatWeWriteImportsBackCellForCell) {
    // Holds values that a CSV reader can easily get wrong: quotes at the start, at the end and
    // alone, each kind of line break, surrounding spaces, delimiters and an empty cell.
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
            // For row 2, column 1 the index is (14 + 13 + 0) % 20 = 7, the value with a lone CR.
            // Within a row the four columns land on four different values, except in row 1. At
            // most one cell of a row is therefore empty, so no row is blank and the export leaves
            // none out, which the row count below depends on.
            const std::string& value = pool[pick];
            sql += (column > 1 ? ", " : "") + std::string("col_") + std::to_string(column) + " = " +
                   literal(value);
        }
        backend.ok("invoke_update",
                   {{"table", table}, {"list", {sql + " WHERE id = " + std::to_string(row)}}});
    }
    const json columns = {"col_1", "col_2", "col_3", "col_4"};
    // The cells are read back once as the page shows them, so both sides of the later comparison
    // have gone through the same command.
    const json original = backend.page(table, columns)["data"];
    // Three quote modes, three encodings and three line endings make 27 round trips, each
    // replacing the same file and importing it as another sheet.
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
                // Stops on a different number of rows, because the loop below uses the same index
                // for both lists.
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
    // Numeric text is an optional minus, digits, and at most one point with digits on both sides.
    // Full-width and Arabic-Indic digits count. A plus sign, an exponent, a thousands separator or
    // a space does not, and neither does 一, which is a word for one and not a decimal digit.
    const Case cases[] = {{"42", true},
                          {"-3.5", true},
                          {"１２", true},
                          {"٣.٥", true},
                          {"", false},
                          {"3.", false},
                          {".5", false},
                          {"1e5", false},
                          {"+1", false},
                          {"1,000", false},
                          {" 1", false},
                          {"-", false},
                          {"1.2.3", false},
                          {"一", false},
                          // Overlong forms of "1" and of "١" are not characters, so not digits.
                          {"\xC0\xB1", false},
                          {"\xE0\x99\xA1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Calls the test for numeric text directly. Since "non-numeric" quoting leaves numeric
        // text bare, a wrong answer here would put quotes on the wrong fields.
        EXPECT_EQ(is_numeric_text(c.text), c.numeric);
    }
}

} // namespace
} // namespace tabvista
