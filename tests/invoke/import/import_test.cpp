// invoke_open end to end: a real file, the real workers, a real in-memory database.
#include "db_manager/sheet_layout.hpp"
#include "encoding/encoding.hpp"
#include "invoke/import/batch_writer.hpp"
#include "invoke/import/import_worker.hpp"
#include "invoke/import/record_reader.hpp"
#include "support/backend.hpp"
#include "support/utf16.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace tabvista {
namespace {

using testing::Backend;
using testing::json;
using testing::read_file;
using testing::TempDir;

// Fixture that gives each test a backend and a temporary directory of its own, so tables, events
// and files never carry over between tests. Tests either go through backend.import, which hands
// back the table name and the final event of the run, or call import_csv directly on the test
// thread when they need ImportOptions. Results are then read back by SQL or through the commands,
// and the order of events is read from the recording sink.
class Import : public ::testing::Test {
protected:
    Backend backend;
    TempDir dir;

    // The stream is a temporary, so the file is flushed and closed at the end of that statement,
    // before the path is handed to an import. Binary mode keeps CR LF and NUL bytes as given.
    // Writing the same name again truncates the earlier file.
    std::filesystem::path write(const std::string& name, const std::string& content) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // Imports and expects success; returns the table.
    std::string open(const std::string& content) {
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The table name comes back even when the import failed, so later checks of the
        // caller still run and may fail as well.
        const auto [table, event] = backend.import(write("in.csv", content).string());
        EXPECT_EQ(event.name, "emit-open") << event.payload.dump();
        return table;
    }

    // Cells come back as strings, numbers included, so expected rows are written as "1" and not 1.
    // Ordering by id gives insertion order. Aggregates fit too, since they yield a single row.
    json rows(const std::string& table, const std::string& columns) {
        return backend.sql("SELECT " + columns + " FROM \"" + table + "\" ORDER BY id");
    }

    // Asks for the column list first and then for a page of exactly those columns. invoke_info
    // lists the text columns without their _real and _date companions, so the result holds the
    // decoded cells and nothing derived from them.
    json texts(const std::string& table) {
        const json info = backend.ok("invoke_info", {{"table", table}});
        return backend.page(table, info["columns"])["data"];
    }
};

TEST_F(Import, WidensTheTableAndKeepsLineNumbersAsOrdinals) {
    const std::string table = open("a,b\n1,2,3\nx\n");
    EXPECT_EQ(backend.ok("invoke_info", {{"table", table}}),
              json::parse(R"({"total":3,"columns":["col_1","col_2","col_3"]})"));
    // Row 1 was built before col_3 existed: NULL there, not an empty text.
    EXPECT_EQ(backend.ok("invoke_query_console",
                         {{"query", "SELECT ordinal, col_1, col_2, quote(col_3), col_1_real, "
                                    "col_2_real, col_3_real FROM \"" +
                                        table + "\" ORDER BY id"},
                          {"header", false}}),
              json::parse(R"([["1","a","b","NULL","","",""],["2","1","2","'3'","1","2","3"],
                              ["3","x","","''","","",""]])"));
    // Text columns are added first, then numeric, then date companions.
    EXPECT_EQ(
        backend.sql("SELECT group_concat(name, ' ') FROM pragma_table_info('" + table + "')"),
        json({{"id ordinal deleted_at col_1 col_2 col_1_real col_2_real col_1_date col_2_date "
               "col_3 col_3_real col_3_date"}}));
}

TEST_F(Import, BlankLinesUseUpLineNumbersAndCompanionsFollowTheRules) {
    const std::string table =
        open("x\n\n,,\ny\n12,2024-01-05,abc\n 2024-01-05 12:30:00 ,-0.5,1e3\n");
    EXPECT_EQ(rows(table, "ordinal, col_1, col_1_real, col_1_date, col_2, col_2_real, col_2_date, "
                          "col_3, col_3_real, col_3_date"),
              json::parse(R"([
                  ["1","x","","","","","","","",""],
                  ["4","y","","","","","","","",""],
                  ["5","12","12","","2024-01-05","","1704412800","abc","",""],
                  ["6"," 2024-01-05 12:30:00 ","","1704457800","-0.5","-0.5","","1e3","",""]])"));
    // No companion is indexed until a page sorts or filters by it.
    EXPECT_EQ(backend.sql("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE "
                          "'index_%' AND tbl_name = '" +
                          table + "'"),
              json({{"0"}}));
}

TEST_F(Import, RowsArriveInBatchesWithOneEmitFirst) {
    std::string content;
    // 2500 rows span several batches of 1000, the last one partly filled, so both the hand-over
    // between batches and the final short batch are exercised.
    for (int i = 1; i <= 2500; ++i) {
        content += std::to_string(i) + ",v" + std::to_string(i) + "\r\n";
    }
    const std::string table = open(content);
    EXPECT_EQ(backend.ok("invoke_info", {{"table", table}})["total"], 2500);
    EXPECT_EQ(backend.sink->count("emit-first"), 1u);
    const auto events = backend.sink->events();
    // The exact count matters: a second emit-first, one for each batch, would show up here. With
    // the default interval such a short import is expected to send a single progress event, the
    // closing one.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].name, "emit-first");
    EXPECT_EQ(events[1].name, "emit-progress");
    EXPECT_EQ(events[2].name, "emit-import-report");
    EXPECT_EQ(events[3].name, "emit-open");
    // The first field of each line is its line number, so col_1_real = ordinal is 1 for a row in
    // the right place. A sum of 2500 shows that no row was lost, doubled or given another line's
    // number.
    EXPECT_EQ(rows(table, "min(ordinal), max(ordinal), sum(col_1_real = ordinal)"),
              json({{"1", "2500", "2500"}}));
}

TEST_F(Import, EmptyFilesAndMissingPathsGiveOneEmptyColumn) {
    // Without any column the sheet would have no cell to type into.
    const json one_column = json::parse(R"({"total":0,"columns":["col_1"]})");
    for (const std::string content : {"", "\n", "\n\n\r\n", "\r\r", ",,,\n,"}) {
        SCOPED_TRACE(json(content).dump());
        const std::string table = open(content);
        EXPECT_EQ(backend.ok("invoke_info", {{"table", table}}), one_column);
        EXPECT_EQ(backend.sql("SELECT name FROM pragma_table_info('" + table +
                              "') WHERE name LIKE 'col_%' ORDER BY cid"),
                  json::parse(R"([["col_1"],["col_1_real"],["col_1_date"]])"));
        // A row typed into it is stored like any other.
        backend.ok("invoke_update", {{"table", table},
                                     {"list",
                                      {"INSERT INTO \"" + table +
                                       "\" (ordinal, col_1, col_1_real) VALUES (1, '7', 7)"}}});
        EXPECT_EQ(backend.page(table, {"col_1"})["data"], json::parse(R"([["7"]])"));
    }
    EXPECT_EQ(backend.sink->count("emit-first"), 0u);

    const auto missing = dir / "new.csv";
    const auto [table, event] = backend.import(missing.string());
    EXPECT_EQ(event.name, "emit-open");
    EXPECT_EQ(read_file(missing), ",,,,\n,,,,\n,,,,\n,,,,");
    EXPECT_EQ(read_file(missing), kBlankTemplate);
    EXPECT_EQ(backend.ok("invoke_info", {{"table", table}}), one_column);
}

// Each case fails at a different point: opening a directory, opening a path whose folder is
// missing, a path with a NUL inside, and the first record. The message is matched in part, as it
// also carries other text, while the reason shown to the user must match exactly.
TEST_F(Import, FailuresAreReportedAndLeaveTheDatabaseUsable) {
    struct Case {
        std::string path;
        std::string message;
        std::string reason;
    };
    std::string wide;
    // 666 is one more than fits. A sheet has 3 fixed columns and 3 for each data column, so 665
    // data columns make 1998, within SQLite's default limit of 2000, and 666 would make 2001.
    for (int i = 1; i <= 666; ++i) {
        wide += (i > 1 ? "," : "") + std::to_string(i);
    }
    // The third path needs the explicit length 5: without it the literal would end at its leading
    // NUL and the path would be plain x.csv.
    const Case cases[] = {
        {dir.path().string(), "Is a directory",
         "ファイルを開けませんでした（ファイルではなくフォルダーです）。"},
        {(dir / "no" / "such" / "folder.csv").string(), "No such file or directory",
         "ファイルを開けませんでした（ファイルまたはフォルダーが見つかりません）。"},
        {(dir / "x.csv").string() + std::string("\0.txt", 5), "NUL",
         "ファイルの読み込みに失敗しました。"},
        {write("wide.csv", wide + "\n" + wide + "\n").string(), "line 1 has 666 fields",
         "このファイルには 666 列のデータがありますが、1 つのシートに読み込める列は最大 665 "
         "列です（1 行目）。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto [table, event] = backend.import(c.path);
        EXPECT_EQ(event.name, "emit-error");
        EXPECT_EQ(event.payload["kind"], "import");
        // The path must come back unchanged, also when it holds a NUL.
        EXPECT_EQ(event.payload["file"], c.path);
        EXPECT_NE(event.payload["message"].get<std::string>().find(c.message), std::string::npos)
            << event.payload.dump();
        EXPECT_EQ(event.payload.value("reason", ""), c.reason) << event.payload.dump();
        // The lock was released: other commands go on.
        EXPECT_EQ(backend.sql("SELECT 1"), json({{"1"}}));
    }
    // A failed import ends with its error alone. An emit-open as well would present the sheet as
    // complete.
    for (const auto& event : backend.sink->events()) {
        EXPECT_NE(event.name, "emit-open");
    }
    // The 666-field first line is refused before any data column is added.
    const std::string wide_table = backend.sink->events().back().payload["table"];
    // The three columns are id, ordinal and deleted_at. The table itself exists, since it is
    // created before the first record is judged.
    EXPECT_EQ(backend.sql("SELECT count(*) FROM pragma_table_info('" + wide_table + "')"),
              json({{"3"}}));
    // The sheet of a failed import still answers commands, here with no rows.
    EXPECT_EQ(backend.ok("invoke_info", {{"table", wide_table}})["total"], 0);
}

// The column count is checked after success and after failure, because the refusal must come
// before any ALTER TABLE for the wide record. The columns that earlier lines reached stay: two of
// them give 3 + 3 * 2 = 9.
TEST_F(Import, ARecordWiderThanASheetFailsBeforeTheTableIsWidened) {
    // Gives "v1,v2,...,vn" without a line break, so the caller can put other fields before it, as
    // the 701-field case does with a quoted one.
    const auto fields = [](int n) {
        std::string line;
        for (int i = 1; i <= n; ++i) {
            line += (i > 1 ? ",v" : "v") + std::to_string(i);
        }
        return line;
    };
    struct Case {
        std::string name;
        std::string content;
        std::string message; // empty: the import succeeds
        std::string reason;
        int table_columns;
    };
    const Case cases[] = {
        {"700 fields on line 3", "a,b\nc,d\n" + fields(700) + "\ne,f\n",
         "line 3 has 700 fields; at most 665 data columns fit in a sheet",
         "このファイルには 700 列のデータがありますが、1 つのシートに読み込める列は最大 665 "
         "列です（3 行目）。",
         3 + 3 * 2},
        // A record is numbered by its first line.
        {"701 fields from line 2 to 3", "a\n\"x\ny\"," + fields(700) + "\n",
         "line 2 has 701 fields; at most 665 data columns fit in a sheet",
         "このファイルには 701 列のデータがありますが、1 つのシートに読み込める列は最大 665 "
         "列です（2 行目）。",
         3 + 3 * 1},
        {"exactly 665 fields", "a\n" + fields(665) + "\n", "", "", 3 + 3 * 665},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [table, event] = backend.import(write("wide.csv", c.content).string());
        if (c.message.empty()) {
            EXPECT_EQ(event.name, "emit-open") << event.payload.dump();
            EXPECT_EQ(backend.ok("invoke_info", {{"table", table}})["total"], 2);
        } else {
            EXPECT_EQ(event.name, "emit-error");
            EXPECT_EQ(event.payload.value("message", ""), c.message) << event.payload.dump();
            EXPECT_EQ(event.payload.value("reason", ""), c.reason) << event.payload.dump();
        }
        // Runs for both outcomes. A wide record that had been partly applied would leave more
        // columns than table_columns.
        EXPECT_EQ(backend.sql("SELECT count(*) FROM pragma_table_info('" + table + "')"),
                  json({{std::to_string(c.table_columns)}}));
    }
}

TEST_F(Import, AFullDatabaseIsReportedAsAFullDisk) {
    // The database may grow by a few pages only: the first batch of rows cannot be written.
    const int pages = std::stoi(backend.sql("PRAGMA page_count")[0][0].get<std::string>());
    // At SQLite's default page size of 4096 bytes, 40 pages are about 160 KB. That leaves room to
    // create the table, but a batch of 1000 rows with 200 characters each needs more than 200 KB.
    backend.sql("PRAGMA max_page_count = " + std::to_string(pages + 40));
    std::string content;
    for (int i = 1; i <= 3000; ++i) {
        content += std::to_string(i) + "," + std::string(200, 'x') + "\n";
    }
    const auto [table, event] = backend.import(write("big.csv", content).string());
    EXPECT_EQ(event.name, "emit-error");
    // The message carries SQLite's own text, so it is searched for, while the reason is compared
    // whole: it must name the lack of disk space and not just a failed write.
    EXPECT_NE(event.payload.value("message", "").find("database or disk is full"),
              std::string::npos)
        << event.payload.dump();
    EXPECT_EQ(event.payload.value("reason", ""),
              "データベースへの書き込みに失敗しました（ディスクの空き容量が不足しています）。");
}

TEST_F(Import, DetectsAndDecodesEveryEncoding) {
    // The source literal is itself UTF-8, so it serves both as the bytes of the first two cases
    // and as the text the other encodings must decode to.
    const std::string utf8 = "日本語,表";
    struct Case {
        std::string name;
        std::string bytes;
        json rows;
    };
    const json japanese = json::parse(R"([["日本語","表"],["x","y"]])");
    // Literals with NUL bytes carry an explicit length, since they would otherwise end at the
    // first NUL. The counts include the two bytes of the byte-order mark, hence 22 and 20 for the
    // little-endian text with and without it. One literal is split before "b" because b is a hex
    // digit and would be taken into the \xBF escape.
    const Case cases[] = {
        {"UTF-8", utf8 + "\nx,y\n", japanese},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8 + "\r\nx,y", japanese},
        {"UTF-16LE with BOM",
         std::string("\xFF\xFE\xE5\x65\x2C\x67\x9E\x8A,\0\x68\x88\r\0\n\0x\0,\0y\0", 22), japanese},
        {"UTF-16BE with BOM",
         std::string("\xFE\xFF\x65\xE5\x67\x2C\x8A\x9E\0,\x88\x68\0\n\0x\0,\0y", 20), japanese},
        {"Shift_JIS", "\x93\xfa\x96\x7b\x8c\xea,\x95\x5c\nx,y\n", japanese},
        {"EUC-JP", "\xc6\xfc\xcb\xdc\xb8\xec,\xc9\xbd\nx,y\n", japanese},
        {"half-width katakana in Shift_JIS", "\xb6\xc0\xb6\xc5,\x95\x5c\nx,y\n",
         json::parse(R"([["ｶﾀｶﾅ","表"],["x","y"]])")},
        // An ASCII first line (an English header) leaves the choice to the lines after it.
        {"ASCII then Shift_JIS", "name,city\n\x93\xfa\x96\x7b,x\n",
         json::parse(R"([["name","city"],["日本","x"]])")},
        {"ASCII then EUC-JP", "name,city\n\xc6\xfc\xcb\xdc,x\n",
         json::parse(R"([["name","city"],["日本","x"]])")},
        // UTF-16 without a byte-order mark, known by its NUL bytes and cut on whole units.
        {"UTF-16LE without BOM",
         std::string("\xE5\x65\x2C\x67\x9E\x8A,\0\x68\x88\r\0\n\0x\0,\0y\0", 20), japanese},
        {"UTF-16BE without BOM",
         std::string("\x65\xE5\x67\x2C\x8A\x9E\0,\x88\x68\0\n\0x\0,\0y", 18), japanese},
        // A U+FEFF on a later UTF-8 line is text.
        {"BOM on a later UTF-8 line",
         "a\n\xEF\xBB\xBF"
         "b\n",
         json::parse(R"([["a"],["\uFEFFb"]])")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The encoding is not asked for here. A wrong choice shows as wrong text in the cells.
        EXPECT_EQ(texts(open(c.bytes)), c.rows);
    }
    // A first line longer than 2048 bytes whose 2048th byte is inside a character: still UTF-8.
    std::string long_line = "a";
    // Each 日 takes three bytes after the leading "a", so characters start at offsets 1, 4, 7 and
    // so on. Offset 2047 is 1 + 3 * 682, the start of a character, and a cut after 2048 bytes
    // leaves one byte of its three.
    while (long_line.size() < 3000) {
        long_line += "日";
    }
    // Guards the setup: if the length of the prefix changed, the cut could fall between characters
    // and the test would pass without testing anything. The mask holds for lead bytes (11xxxxxx)
    // but not for continuation bytes (10xxxxxx).
    ASSERT_EQ(static_cast<unsigned char>(long_line[2047]) & 0xC0, 0xC0); // a lead byte, cut
    EXPECT_EQ(texts(open(long_line + ",end\n")), json::array({json::array({long_line, "end"})}));
}

// UTF-16 bytes of a text, in either byte order.
std::string utf16(std::u16string_view text, bool big_endian) {
    std::string out;
    // Works on code units, so a surrogate pair would come out as two units in order. No byte-order
    // mark is added; callers that want one put it in front.
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

// The "emit-import-report" of an import that must succeed; it comes just before its "emit-open".
json import_report(Backend& backend, const std::string& path) {
    // backend.import returns after the final event, so the report is already in the sink when the
    // events are copied below.
    const auto [table, opened] = backend.import(path);
    EXPECT_EQ(opened.name, "emit-open") << opened.payload.dump();
    const auto events = backend.sink->events();
    // Starts at 1 because the event before is read. The match is on the table name, which is the
    // whole payload of emit-open, so the right report is found even when several imports share the
    // sink.
    for (std::size_t i = 1; i < events.size(); ++i) {
        if (events[i].name == "emit-open" && events[i].payload == table) {
            EXPECT_EQ(events[i - 1].name, "emit-import-report");
            EXPECT_EQ(events[i - 1].payload.value("table", ""), table);
            EXPECT_EQ(events[i - 1].payload.value("file", ""), path);
            return events[i - 1].payload;
        }
    }
    // Reached when the import failed. The failure is recorded here with the table name, as the
    // null value returned says nothing about the cause.
    ADD_FAILURE() << "no emit-open for " << table;
    return {};
}

// CSV lines 1 to `last` of the form "n,text", where the lines in `unclosed` open a quote that
// never closes. A quote stays open only until the next line with a quote, so each of them gives
// no row only when the next is more lines away than a record may span, or the file ends first.
std::string numbered_lines(int last, const std::vector<int>& unclosed) {
    std::string out;
    for (int n = 1; n <= last; ++n) {
        // With last = 3 and unclosed = {2} the text is "1,text", "2,"never closed" and "3,text",
        // each ending in a line break.
        const bool open = std::find(unclosed.begin(), unclosed.end(), n) != unclosed.end();
        out += std::to_string(n) + (open ? ",\"never closed\n" : ",text\n");
    }
    return out;
}

TEST_F(Import, ReportsTheEncodingDroppedLinesAndReplacements) {
    // numbers holds the line numbers expected in the report, which stops at ten, while dropped is
    // the full count. The two differ in the case with twelve unclosed quotes.
    struct Case {
        std::string name;
        std::string bytes;
        std::string encoding;
        int dropped;
        std::vector<int> numbers;
        int replacements;
    };
    // Lines apart by more than the 10,000 lines a record may span.
    const int apart = static_cast<int>(csv::RecordReader::kMaxRecordLines) + 7;
    std::vector<int> twelve;
    // Gives 17, 10024, 20031 and so on up to 110094, each too far from the one before to close its
    // quote.
    for (int n = 0; n < 12; ++n) {
        twelve.push_back(17 + n * apart);
    }
    // A replacement is counted for each U+FFFD made by decoding, not for each bad byte: \xFF\xFE
    // gives two, but the cut sequence \xE3\x81 gives one, hence 3. In the big-endian case the
    // ninth byte has no partner and counts as one.
    const Case cases[] = {
        {"ASCII", "a,b\n1,2\n", "UTF-8", 0, {}, 0},
        {"empty file", "", "UTF-8", 0, {}, 0},
        {"unclosed quotes",
         numbered_lines(2 * apart + 100, {17, 17 + apart, 17 + 2 * apart}),
         "UTF-8",
         3,
         {17, 17 + apart, 17 + 2 * apart},
         0},
        // The quote of line 2 closes on line 4: one record of three lines, nothing dropped.
        {"a quote closed lines later", "1,a\n2,\"b\n3,c\n4,d\"\n", "UTF-8", 0, {}, 0},
        {"a quote open at the end of the file", "a\n\"b\nc\n", "UTF-8", 1, {2}, 0},
        {"only the first ten line numbers", numbered_lines(twelve.back() + 5, twelve), "UTF-8", 12,
         std::vector<int>(twelve.begin(), twelve.begin() + 10), 0},
        {"UTF-8 with malformed bytes", "日本,x\na,\xFF\xFE\n\xE3\x81,b\n", "UTF-8", 0, {}, 3},
        // U+FFFD that the file itself holds was not made by decoding.
        {"UTF-8 holding U+FFFD", "a,\xEF\xBF\xBD\nb,\xEF\xBF\xBD\xFF\n", "UTF-8", 0, {}, 1},
        {"Shift_JIS with a malformed pair", "\x93\xfa\x96\x7b\n\x82\x20x\n", "Shift_JIS", 0, {}, 1},
        {"EUC-JP half-width katakana",
         "\"\x8E\xC4\x8E\xB3\x8E\xB7\x8E\xAE\x8E\xB3\x8E\xC4\"\n",
         "EUC-JP",
         0,
         {},
         0},
        {"UTF-16LE without BOM", std::string("a\0,\0b\0\n\0", 8), "UTF-16LE", 0, {}, 0},
        {"UTF-16BE with BOM and an odd byte",
         std::string("\xFE\xFF\0a\0,\0b\0", 9),
         "UTF-16BE",
         0,
         {},
         1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file name for each case, so the file checked in import_report belongs to this case
        // and not to an earlier one.
        const auto path = write("report" + std::to_string(n++) + ".csv", c.bytes);
        const json report = import_report(backend, path.string());
        EXPECT_EQ(report.value("encoding", ""), c.encoding);
        // The default -1 is never an expected value, so a key absent from the report fails the
        // check instead of passing as 0.
        EXPECT_EQ(report.value("droppedLines", -1), c.dropped);
        EXPECT_EQ(report["droppedLineNumbers"], json(c.numbers));
        EXPECT_EQ(report.value("replacements", -1), c.replacements);
    }
}

TEST_F(Import, AnAsciiStartUpToOneMebibyteLeavesTheChoiceToTheJapaneseLinesAfterIt) {
    std::string prefix;
    // Each line is 55 bytes. The loop stops at 19,062 lines or 1,048,410 bytes, which leaves 166
    // bytes before the 1 MiB mark, enough for the 8-byte Japanese line.
    while (prefix.size() < (std::size_t{1} << 20) - 200) {
        prefix += "0123456789,abcdefghij,ABCDEFGHIJ,klmnopqrst,KLMNOPQRST\n";
    }
    const std::string sjis_line = "\x93\xfa\x96\x7b,\x95\x5c\n"; // 日本,表
    struct Case {
        std::string name;
        std::string bytes;
        std::string encoding;
        json last_row;
    };
    // The second case adds 20 more lines, 1100 bytes, which moves the Japanese line past the mark.
    // Read as UTF-8, its bytes above 0x7F become U+FFFD one by one, while 0x7B and 0x5C, the
    // second halves of two characters, are ASCII and stay as { and \.
    const Case cases[] = {
        {"Japanese within the first MiB", prefix + sjis_line, "Shift_JIS",
         json::array({"日本", "表"})},
        // Beyond the first MiB nothing is looked at: UTF-8, as an ASCII file is, and the user is
        // told of the replacements.
        {"Japanese after the first MiB", prefix + prefix.substr(0, 55 * 20) + sjis_line, "UTF-8",
         json::array({"\uFFFD\uFFFD\uFFFD{", "\uFFFD\\"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = write("prefix.csv", c.bytes);
        const json report = import_report(backend, path.string());
        EXPECT_EQ(report.value("encoding", ""), c.encoding);
        const std::string table = report.value("table", "");
        // The Japanese line is the last one, so the highest id finds it without reading the
        // thousands of ASCII rows.
        EXPECT_EQ(
            backend.sql("SELECT col_1, col_2 FROM \"" + table + "\" ORDER BY id DESC LIMIT 1")[0],
            c.last_row);
    }
}

TEST_F(Import, LaterLinesThatBeginLikeAByteOrderMarkKeepTheirText) {
    // Written by our own encoder: the EUC-JP of 鏤食 is EF BB BF A9, a UTF-8 mark and more.
    std::string euc_jp;
    encoding::encode(encoding::Encoding::EucJp, "日本語,表\n鏤食,x\n", euc_jp);
    // Makes sure that the second line really starts with those three bytes. Otherwise the EUC-JP
    // case would prove nothing.
    ASSERT_NE(euc_jp.find("\n\xEF\xBB\xBF"), std::string::npos);
    struct Case {
        std::string name;
        std::string bytes;
        json rows;
    };
    // A mark counts at the start of the file alone. Both U+FEFF in little-endian and U+FFFE in
    // big-endian are the bytes FF FE, so a check of the bytes at every line start would wrongly
    // drop them or change the byte order in mid-file.
    const Case cases[] = {
        {"EUC-JP", euc_jp, json::parse(R"([["日本語","表"],["鏤食","x"]])")},
        // 믯 is U+BBEF and タ U+30BF: EF BB BF 30 in UTF-16LE.
        {"UTF-16LE", "\xFF\xFE" + utf16(u"日本語,表\r\n믯タ,x\r\n", false),
         json::parse(R"([["日本語","表"],["믯タ","x"]])")},
        {"UTF-16LE, a later line starting with U+FEFF",
         "\xFF\xFE" + utf16(u"a,b\n\uFEFFc,d\n", false),
         json::parse(R"([["a","b"],["\uFEFFc","d"]])")},
        {"UTF-16BE, a later line starting with U+FFFE",
         "\xFE\xFF" + utf16(u"a,b\n\uFFFEc,d\n", true),
         json::parse(R"([["a","b"],["\uFFFEc","d"]])")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(open(c.bytes)), c.rows);
    }
}

TEST_F(Import, QuotedLineBreaksStayInTheirCell) {
    const std::string table =
        open("id,note\r\n1,\"two\r\nlines\"\r\n2,\"a \"\"quote\"\", a comma\"\r\n"
             "3,\"never closed\r\n4,after\r\n");
    EXPECT_EQ(rows(table, "ordinal, col_1, col_2"),
              json::parse(R"([["1","id","note"],["2","1","two\r\nlines"],
                              ["4","2","a \"quote\", a comma"],["6","4","after"]])"));
}

TEST_F(Import, BadInputFinishesOrFailsCleanly) {
    // An empty outcome accepts either ending, for input where success or failure is not the point,
    // as long as the import does end.
    struct Case {
        std::string name;
        std::string bytes;
        std::string outcome; // the final event
    };
    std::string garbage;
    // A fixed formula instead of random numbers, so a failure can be repeated. The largest
    // product, 199999 * 7919, is about 1.58 billion and still fits a 32-bit int.
    for (int i = 0; i < 200000; ++i) {
        garbage.push_back(static_cast<char>((i * 7919 + i / 13) % 256));
    }
    std::string many_fields;
    // Far more fields than the 665 that fit, and on the first line, so the import ends in an
    // error.
    for (int i = 0; i < 10000; ++i) {
        many_fields += "f,";
    }
    // The truncated UTF-16 text has 7 bytes, so its last unit is cut in half. Its literal is split
    // after \xFE because the a that follows is a hex digit and would be read as part of the
    // escape. The 50 MB line must succeed, so the default bound on a line has to stay above that.
    const Case cases[] = {
        {"binary garbage", garbage, ""},
        {"NUL bytes", std::string("a\0b,c\0\nd,\0\n", 11), "emit-open"},
        {"a line of 10,000 fields", many_fields + "\n", "emit-error"},
        {"truncated UTF-16",
         std::string("\xFF\xFE"
                     "a\0,\0b",
                     7),
         "emit-open"},
        {"invalid UTF-8 everywhere", "\xC3\x28,\xE2\x82\n\xF0\x28\x8C\xBC,\xFF\n", "emit-open"},
        {"a 50 MB line", std::string(50 << 20, 'z') + ",end", "emit-open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [table, event] = backend.import(write("bad.csv", c.bytes).string());
        if (!c.outcome.empty()) {
            EXPECT_EQ(event.name, c.outcome) << event.payload.dump();
        } else {
            EXPECT_TRUE(event.name == "emit-open" || event.name == "emit-error");
        }
        if (event.name == "emit-open") {
            // Whatever was imported reads back as valid text.
            EXPECT_TRUE(
                backend.call("invoke_query_console", {{"query", "SELECT * FROM \"" + table + "\""}})
                    .ok);
        }
    }
    const auto [nul_table, nul_event] =
        backend.import(write("nul.csv", std::string("a\0b,c\n", 6)).string());
    // hex() shows the whole cell: 61 00 62 means that the NUL was stored and that the text after
    // it was not cut off.
    EXPECT_EQ(rows(nul_table, "hex(col_1)"), json({{"610062"}}));
}

// The result must not depend on where a read ends. With blocks of one byte, a block border falls
// inside each CR LF, the quoted cell and the three bytes of U+FEFF, while the 1 MiB block takes
// the file whole.
TEST_F(Import, TinyBlocksGiveTheSameSheet) {
    const std::string content = "a,\"b\r\nc\"\r\n\xEF\xBB\xBFx,y\r\n\r\n1,2\r";
    const auto path = write("blocks.csv", content);
    std::vector<json> results;
    for (std::size_t block :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1} << 20}) {
        SCOPED_TRACE(block);
        const std::string table = "Tblock" + std::to_string(block);
        ImportOptions options;
        options.block_size = block;
        // Called directly and not through invoke_open, since the block size is set in the options.
        // It runs the import on this thread, so the rows can be read as soon as it returns.
        import_csv(backend.dispatcher.db(), table, path.string(), backend.sink, options);
        results.push_back(rows(table, "ordinal, col_1, col_2"));
    }
    // Compared with written-out rows first. Equality among the results alone would also hold if
    // all block sizes were wrong in the same way.
    EXPECT_EQ(results.front(),
              json::parse(R"([["1","a","b\r\nc"],["3","\uFEFFx","y"],["5","1","2"]])"));
    for (const json& result : results) {
        EXPECT_EQ(result, results.front());
    }
}

} // namespace
} // namespace tabvista

namespace tabvista {
namespace {

TEST_F(Import, AModeSwitchDuringAnImportLosesNoRow) {
    std::string content;
    for (int i = 1; i <= 30000; ++i) {
        content += std::to_string(i) + ",2024-01-05,text " + std::to_string(i) + "\n";
    }
    // invoke_open returns the table name while the worker is still importing, which leaves time to
    // switch the database under it. backend.import would wait for the end.
    const std::string table =
        backend.ok("invoke_open", {{"file", write("switch.csv", content).string()}})
            .get<std::string>();
    int switches = 0;
    // True once an event names the table, either as its whole payload, as in emit-open, or under
    // the key "table" of an object payload. The type is tested first because value() throws on a
    // payload that is not an object.
    const auto done = [&] {
        for (const auto& event : backend.sink->events()) {
            if (event.payload == table ||
                (event.payload.is_object() && event.payload.value("table", "") == table)) {
                return true;
            }
        }
        return false;
    };
    // Even switches go to a new file base, odd ones back to memory. At least two are made however
    // quickly done() turns true, so the database moves out to a file and back at least once.
    while (!done() || switches < 2) {
        if (switches % 2 == 0) {
            ASSERT_EQ(backend.ok("invoke_to_file_base",
                                 {{"file", (dir / ("base" + std::to_string(switches))).string()}}),
                      nullptr);
        } else {
            ASSERT_EQ(backend.ok("invoke_to_memory_base"), nullptr);
        }
        ++switches;
    }
    // The loop may end before the import does, so the final event is awaited here before the rows
    // are counted.
    EXPECT_EQ(backend.sink->wait_for_table(table).name, "emit-open");
    // All three numbers must be 30000: rows present, rows whose number matches their line, and
    // rows with a date. A batch lost or written twice by a switch would change them.
    EXPECT_EQ(rows(table, "count(*), sum(col_1_real = ordinal), count(col_2_date)"),
              json({{"30000", "30000", "30000"}}));
}

TEST(BatchWriter, AFailedBatchIsRolledBackWholeAndStopsTheWriter) {
    auto sink = std::make_shared<testing::RecordingSink>();
    DbManager db = DbManager::create_in_memory();
    {
        // The lock lives in this block alone. It has to be released before writer.run(), which
        // works on the same database from this very thread.
        auto locked = db.lock();
        for (const std::string& sql : create_table_statements("T")) {
            locked->run(sql);
        }
        // For one column the statements are its text, _real and _date column, in that order,
        // matching the three lists in names below.
        locked->run(add_column_statements("T", 1)[0]);
        locked->run(add_column_statements("T", 1)[1]);
        locked->run(add_column_statements("T", 1)[2]);
        // Ordinal 1500 lies in the middle of the second batch, so 499 of its rows are already
        // inserted when the trigger aborts. Those are the rows the rollback has to remove.
        locked->run("CREATE TRIGGER refuse BEFORE INSERT ON \"T\" WHEN NEW.ordinal = 1500 "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    auto names = std::make_shared<import::ColumnNames>(
        import::ColumnNames{{"col_1"}, {"col_1_real"}, {"col_1_date"}});
    import::BatchQueue queue(64);
    // Three batches of 1000 rows: 1 to 1000, 1001 to 2000 and 2001 to 3000. They are queued before
    // the writer runs, so the third is waiting when the second fails.
    for (int first : {1, 1001, 2001}) {
        import::RowBatch batch;
        for (int line = first; line < first + 1000; ++line) {
            batch.add_row(line, names);
            batch.add_cell("v", std::nullopt, std::nullopt);
        }
        ASSERT_TRUE(queue.push(std::move(batch)));
    }
    queue.close();
    import::BatchWriter writer(db, "T", sink, queue);
    writer.run();
    ASSERT_TRUE(writer.failure());
    EXPECT_NE(writer.failure()->find("refused"), std::string::npos);
    auto locked = db.lock();
    auto count = locked->prepare("SELECT count(*), max(ordinal) FROM \"T\"");
    count.step();
    // Exactly the first batch remains. A higher count would mean that part of the second batch
    // survived or that the third was written after the failure.
    EXPECT_EQ(count.column_int64(0), 1000);
    EXPECT_EQ(count.column_int64(1), 1000);
    EXPECT_EQ(sink->count("emit-first"), 1u);
    // The worker's next hand-over learns that the writer stopped.
    EXPECT_FALSE(queue.push(import::RowBatch()));
}

} // namespace
} // namespace tabvista

namespace tabvista {
namespace {

TEST_F(Import, IntoAFileBaseKeepsTheConsolesTemporaryTables) {
    ASSERT_EQ(backend.ok("invoke_to_file_base", {{"file", (dir / "base.sqlite").string()}}),
              nullptr);
    // An index build sorts into temporary files there; the temporary tables stay meanwhile.
    const std::string plain = open("1,a\n2,b\n");
    backend.page(plain, {"col_1"}, 0, 0, {{"col_1_real", "desc"}});
    EXPECT_EQ(
        backend.sql("SELECT count(*) FROM sqlite_master WHERE name LIKE 'index_" + plain + "_%'"),
        json({{"1"}}));
    backend.sql("CREATE TEMP TABLE scratch (x)");
    backend.sql("INSERT INTO scratch VALUES ('kept')");
    const std::string table = open("3,c\n");
    backend.page(table, {"col_1"}, 0, 0, {{"col_1_real", "desc"}});
    EXPECT_EQ(backend.sql("SELECT x FROM scratch"), json({{"kept"}}));
    EXPECT_EQ(
        backend.sql("SELECT count(*) FROM sqlite_master WHERE name LIKE 'index_" + table + "_%'"),
        json({{"1"}}));
    EXPECT_EQ(backend.sql("PRAGMA temp_store"), json({{"2"}}));
}

} // namespace
} // namespace tabvista

namespace tabvista {
namespace {

// Values are bound by position, so the order of the column groups is a contract: ordinal, then
// texts, then numbers, then dates. Two data columns need 1 + 3 * 2 = 7 placeholders.
TEST(BatchWriter, InsertStatementTextIsExact) {
    const import::ColumnNames names{
        {"col_1", "col_2"}, {"col_1_real", "col_2_real"}, {"col_1_date", "col_2_date"}};
    EXPECT_EQ(import::insert_statement("T1", names),
              "INSERT INTO \"T1\" (ordinal, col_1, col_2, col_1_real, col_2_real, col_1_date, "
              "col_2_date) VALUES (?, ?, ?, ?, ?, ?, ?);");
    EXPECT_EQ(import::insert_statement("T1", import::ColumnNames{}),
              "INSERT INTO \"T1\" (ordinal) VALUES (?);");
}

} // namespace
} // namespace tabvista

namespace tabvista {
namespace {

// The final event of an import run on the test's own thread by import_csv.
testing::Event last_event(const Backend& backend) {
    const auto events = backend.sink->events();
    // back() on an empty list would be undefined, so a run without events gives a default Event,
    // and the check of its name then fails in the normal way.
    return events.empty() ? testing::Event{} : events.back();
}

// A text field of an "emit-error" payload; "" for any other payload (the table of "emit-open").
std::string field(const json& payload, const std::string& key) {
    // value() throws on a string, and emit-open carries the table name as a plain string.
    // Returning "" lets an unexpected success fail a comparison instead of ending the test with an
    // exception.
    return payload.is_object() ? payload.value(key, "") : "";
}

TEST_F(Import, ALineLongerThanTheBoundEndsTheImportAndKeepsTheRowsBefore) {
    const auto path = write("long.csv", "a,1\nb,2\n" + std::string(5000, 'x') + "\nc,3\n");
    ImportOptions options;
    options.block_size = 64;
    options.max_line_bytes = 1000;
    import_csv(backend.dispatcher.db(), "Tlong", path.string(), backend.sink, options);
    const testing::Event event = last_event(backend);
    EXPECT_EQ(event.name, "emit-error");
    EXPECT_EQ(
        event.payload,
        json({{"kind", "import"},
              {"table", "Tlong"},
              {"file", path.string()},
              {"message", "line 3 has no line break within 1000 bytes, the most one line may hold"},
              {"reason", "3 行目が改行のないまま 1000 バイトを超えたため、読み込みを中止し"
                         "ました（1 行は最大 1000 バイトです）。"}}));
    EXPECT_EQ(rows("Tlong", "ordinal, substr(col_1, 1, 10), col_2"),
              json::parse(R"([["1","a","1"],["2","b","2"]])"));
    EXPECT_EQ(backend.sink->count("emit-open"), 0u);
}

timespec change_time(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_ctim;
}

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

TEST_F(Import, AFileThatChangesWhileItIsReadEndsInAnErrorAndKeepsItsRows) {
    // 1000 lines of 16 bytes: blocks of 4096 bytes hold exactly 256 lines.
    std::string content;
    for (int i = 1; i <= 1000; ++i) {
        char line[17];
        std::snprintf(line, sizeof line, "%07d,abcdefg\n", i);
        content += line;
    }
    ASSERT_EQ(content.size(), 16000u);
    const std::string cut =
        "読み込み中にファイルが短くなったため、途中までしか読み込めませんでした。";
    const std::string changed =
        "読み込み中にファイルが変更されたため、正しく読み込めませんでした。";
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path&)> change;
        std::string message;
        std::string reason;
        int rows;
    };
    const Case cases[] = {
        {"cut short", [](const auto& path) { std::filesystem::resize_file(path, 1000); },
         "ended after 4096 bytes, short of the 16000 bytes it had when the import began", cut, 256},
        {"cut to nothing", [](const auto& path) { std::filesystem::resize_file(path, 0); },
         "ended after 4096 bytes, short of the 16000 bytes", cut, 256},
        {"grown",
         [](const auto& path) {
             std::ofstream(path, std::ios::binary | std::ios::app) << "0001001,appended\n";
         },
         "changed size while being read: 16000 bytes when the import began, 16017 bytes at its "
         "end",
         changed, 1001},
        {"rewritten in place",
         [](const auto& path) {
             std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(8192);
             file << "9999999";
             file.close();
             // The clock may not have moved since the file was written: set the time apart.
             const auto modified = std::filesystem::last_write_time(path);
             std::filesystem::last_write_time(path, modified - std::chrono::seconds(10));
         },
         "was modified while being read", changed, 1000},
        {"rewritten in place with its modification time put back",
         [](const auto& path) {
             const auto modified = std::filesystem::last_write_time(path);
             const timespec changed = change_time(path);
             std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(8192);
             file << "9999999";
             file.close();
             // Putting the time back sets the change time to now; the file system's clock may
             // not have moved since the file was written, so until it has, put it back again.
             const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             do {
                 std::filesystem::last_write_time(path, modified);
             } while (same_time(change_time(path), changed) &&
                      std::chrono::steady_clock::now() < give_up);
             ASSERT_EQ(std::filesystem::last_write_time(path), modified);
         },
         "was modified while being read", changed, 1000},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = write("changing" + std::to_string(n) + ".csv", content);
        const std::string table = "Tchanging" + std::to_string(n++);
        ImportOptions options;
        options.block_size = 4096;
        bool changed_once = false;
        options.at_step = [&](ImportStep step) {
            if (step == ImportStep::AfterBlock && !changed_once) {
                changed_once = true;
                c.change(path);
            }
        };
        const std::size_t before = backend.sink->events().size();
        import_csv(backend.dispatcher.db(), table, path.string(), backend.sink, options);
        ASSERT_TRUE(changed_once);
        const auto events = backend.sink->events();
        ASSERT_GT(events.size(), before);
        const testing::Event& event = events.back();
        EXPECT_EQ(event.name, "emit-error");
        EXPECT_NE(field(event.payload, "message").find(c.message), std::string::npos)
            << event.payload.dump();
        EXPECT_EQ(field(event.payload, "reason"), c.reason);
        // The rows of the lines read before the end stay, in their order.
        EXPECT_EQ(rows(table, "count(*), min(ordinal), max(ordinal)"),
                  json({{std::to_string(c.rows), "1", std::to_string(c.rows)}}));
    }
    EXPECT_EQ(backend.sink->count("emit-open"), 0u);
}

std::string lower_ascii(std::string text) {
    for (char& c : text) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return text;
}

std::string upper_ascii(std::string text) {
    for (char& c : text) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return text;
}

TEST_F(Import, RenameAndRemoveWaitUntilTheWorkerFillingTheSheetHasEnded) {
    const std::string other = backend.create_sheet(1, 1);
    struct Case {
        std::string name;
        std::string command;
        json args;
        std::string final_event;
        int total;
    };
    const Case cases[] = {
        {"import",
         "invoke_open",
         {{"file", write("three.csv", "a\nb\nc\n").string()}},
         "emit-open",
         3},
        {"blank sheet", "invoke_create_sheet", {{"column", 2}, {"record", 4}}, "emit-open", 4},
        {"failing import", "invoke_open", {{"file", dir.path().string()}}, "emit-error", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string renamed = "Trenamed" + std::to_string(n++);
        std::string table;
        {
            testing::LockHolder holder(backend.dispatcher.db());
            table = backend.ok(c.command, c.args).get<std::string>();
            // SQLite reads a name in any ASCII letter case as the same table's.
            for (const std::string& name : {table, lower_ascii(table), upper_ascii(table)}) {
                SCOPED_TRACE(name);
                const std::string refusal = "the sheet \"" + name +
                                            "\" is still loading: it cannot be renamed or "
                                            "removed until its import or creation has ended";
                EXPECT_EQ(
                    backend.err("invoke_table_name_change", {{"old", name}, {"new", renamed}}),
                    refusal);
                EXPECT_EQ(backend.err("invoke_remove", {{"table", name}}), refusal);
                // Nor may another sheet take its name before its worker has created the table.
                EXPECT_EQ(backend.err("invoke_table_name_change", {{"old", other}, {"new", name}}),
                          refusal);
            }
        }
        EXPECT_EQ(backend.sink->wait_for_table(table).name, c.final_event);
        // However the worker ended, the sheet is free now.
        EXPECT_EQ(backend.ok("invoke_table_name_change", {{"old", table}, {"new", renamed}}),
                  nullptr);
        EXPECT_EQ(backend.ok("invoke_info", {{"table", renamed}})["total"], c.total);
        EXPECT_EQ(backend.ok("invoke_remove", {{"table", renamed}}), nullptr);
    }
    EXPECT_EQ(backend.ok("invoke_info", {{"table", other}})["total"], 1);
}

bool is_cancelled(const testing::Event& event, const std::string& table) {
    return event.name == "emit-cancelled" && event.payload.value("table", "") == table;
}

// Whether any event other than "emit-first" or a progress word before the end names `table`.
std::vector<std::string> closing_events_of(const std::vector<testing::Event>& events,
                                           const std::string& table) {
    std::vector<std::string> names;
    for (const testing::Event& event : events) {
        const bool named = event.payload == table ||
                           (event.payload.is_object() && event.payload.value("table", "") == table);
        const bool last_progress =
            event.name == "emit-progress" && named &&
            event.payload.value("bytesRead", 0) == event.payload.value("bytesTotal", 1);
        if (named && (event.name == "emit-open" || event.name == "emit-error" ||
                      event.name == "emit-import-report" || last_progress)) {
            names.push_back(event.name);
        }
    }
    return names;
}

bool table_exists(Backend& backend, const std::string& table) {
    return !backend.sql("SELECT 1 FROM sqlite_master WHERE name = '" + table + "'").empty();
}

TEST_F(Import, ClosingALargeImportStopsItWithinASecondAndDropsItsTable) {
    // About 15 MB: seconds of import, so the cancel lands while rows come in.
    std::string content;
    for (int i = 0; i < 400000; ++i) {
        content += std::to_string(i) + ",text " + std::to_string(i) + ",2024-01-05,あいうえお\n";
    }
    const std::string path = write("large.csv", content).string();
    const std::string table = backend.ok("invoke_open", {{"file", path}}).get<std::string>();
    backend.sink->wait_for([](const testing::Event& event) { return event.name == "emit-first"; });

    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(backend.ok("invoke_cancel_import", {{"table", table}}), true);
    const testing::Event cancelled = backend.sink->wait_for(
        [&](const testing::Event& event) { return is_cancelled(event, table); });
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - asked);
    EXPECT_LT(took.count(), 1000) << "the import went on for " << took.count() << " ms";
    EXPECT_EQ(cancelled.payload, json({{"table", table}, {"kind", "import"}}));
    backend.dispatcher.wait_for_workers();

    // Nothing that ends an import, not even the last progress word.
    EXPECT_EQ(closing_events_of(backend.sink->events(), table), std::vector<std::string>{});
    EXPECT_FALSE(table_exists(backend, table));
    EXPECT_NE(backend.err("invoke_info", {{"table", table}}).find("no such table"),
              std::string::npos);
    // Nothing runs under the name any more.
    EXPECT_EQ(backend.ok("invoke_cancel_import", {{"table", table}}), false);
    // The database goes on working.
    EXPECT_EQ(open("a,b\n").size(), 9u);
}

TEST_F(Import, ACancelStopsAnImportOrABlankSheetAtAnyStepAndOnlyWhileItRuns) {
    struct Case {
        std::string name;
        std::string command;
        json args;
        std::string kind;
    };
    const Case cases[] = {
        {"import", "invoke_open", {{"file", write("small.csv", "a,b\nc,d\n").string()}}, "import"},
        {"missing file", "invoke_open", {{"file", (dir / "new.csv").string()}}, "import"},
        {"blank sheet", "invoke_create_sheet", {{"column", 3}, {"record", 100}}, "create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = backend.sink->events().size();
        std::string table;
        {
            // The worker waits for the lock to create its table: the cancel comes before any step.
            testing::LockHolder holder(backend.dispatcher.db());
            table = backend.ok(c.command, c.args).get<std::string>();
            EXPECT_EQ(backend.ok("invoke_cancel_import", {{"table", table}}), true);
        }
        const testing::Event cancelled = backend.sink->wait_for(
            [&](const testing::Event& event) { return is_cancelled(event, table); }, before);
        EXPECT_EQ(cancelled.payload.value("kind", ""), c.kind);
        backend.dispatcher.wait_for_workers();
        EXPECT_EQ(closing_events_of(backend.sink->events(), table), std::vector<std::string>{});
        EXPECT_FALSE(table_exists(backend, table));
        // The name is free again: nothing refuses it as still loading.
        EXPECT_EQ(backend.ok("invoke_remove", {{"table", table}}), nullptr);
    }
    // A sheet that finished, and a name nobody uses, have nothing to stop.
    const std::string done = open("x\n");
    EXPECT_EQ(backend.ok("invoke_cancel_import", {{"table", done}}), false);
    EXPECT_EQ(backend.ok("invoke_info", {{"table", done}})["total"], 1);
    EXPECT_EQ(backend.ok("invoke_cancel_import", {{"table", "Tnothing1"}}), false);
    EXPECT_NE(backend.err("invoke_cancel_import", json::object()).find("table"), std::string::npos);
}

TEST_F(Import, ADanglingLinkIsRefusedAndItsTargetNeverCreated) {
    const auto target = dir / "target.csv";
    const auto link = dir / "link.csv";
    // The link exists but its target does not. Opening it looks like a missing file, for which an
    // import normally writes the template, and writing through the link would create the target.
    std::filesystem::create_symlink(target, link);
    const auto [table, event] = backend.import(link.string());
    // symlink_status does not follow links, so this also notices a link left in the target's
    // place. The next check makes sure that the link itself was not replaced by a file.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target)));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(event.name, "emit-error");
    EXPECT_EQ(field(event.payload, "message"),
              "cannot import " + link.string() +
                  ": it is a symbolic link to a file that does not exist");
    EXPECT_EQ(field(event.payload, "reason"),
              "ファイルを開けませんでした（リンク先のファイルが見つかりません）。");
}

TEST_F(Import, AFileThatAppearsBeforeTheTemplateIsReadAndNeverOverwritten) {
    const auto path = dir / "late.csv";
    ImportOptions options;
    // The step comes after the import found no file and before it writes the template. Creating
    // the file at that moment plays another program that gets there first, so the template must
    // not replace its content.
    options.at_step = [&](ImportStep step) {
        if (step == ImportStep::BeforeTemplate) {
            std::ofstream(path, std::ios::binary) << "mine,1\n";
        }
    };
    import_csv(backend.dispatcher.db(), "Tlate", path.string(), backend.sink, options);
    EXPECT_EQ(last_event(backend).name, "emit-open") << last_event(backend).payload.dump();
    EXPECT_EQ(read_file(path), "mine,1\n");
    EXPECT_EQ(rows("Tlate", "col_1, col_2"), json::parse(R"([["mine","1"]])"));
}

// The definition a sheet got when every column was added by ALTER TABLE as soon as a line reached
// it: the same table built in another database by those statements, written out here.
json reference_definition(const std::string& table, const std::vector<int>& widths) {
    // A database of its own, so the reference table can have the same name as the imported one.
    // The names must agree because they appear inside the SQL texts compared.
    Backend reference;
    const std::string t = "\"" + table + "\"";
    reference.sql("CREATE TABLE " + t +
                  " (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, deleted_at INTEGER "
                  "DEFAULT NULL);");
    reference.sql("CREATE INDEX \"" + table + "_index\" ON " + t + " (id);");
    reference.sql("CREATE INDEX \"" + table + "_ordinal_index\" ON " + t + " (ordinal);");
    reference.sql("CREATE INDEX \"" + table + "_deleted_at_index\" ON " + t + " (deleted_at);");
    int from = 0;
    // For each width the new text columns come first, then their numbers, then their dates. Widths
    // {2, 3} give col_1, col_2, both _real, both _date, and after that col_3, col_3_real and
    // col_3_date. The suffixes carry the closing quote of the column name.
    for (const int to : widths) {
        for (const std::string suffix : {"\" TEXT;", "_real\" REAL;", "_date\" INTEGER;"}) {
            for (int n = from + 1; n <= to; ++n) {
                reference.sql("ALTER TABLE " + t + " ADD COLUMN \"col_" + std::to_string(n) +
                              suffix);
            }
        }
        from = to;
    }
    // SQLite keeps the text of CREATE TABLE and extends it on ADD COLUMN, so comparing sql covers
    // spacing and quoting too. Ordering by rowid compares the order in which the objects were
    // made.
    return {
        {"schema", reference.sql("SELECT type, name, sql FROM sqlite_master WHERE tbl_name = '" +
                                 table + "' ORDER BY rowid")},
        {"columns", reference.sql("SELECT cid, name, type, \"notnull\", quote(dflt_value), "
                                  "pk FROM pragma_table_info('" +
                                  table + "')")}};
}

// The same read from the import's database, leaving out any companion index.
json definition(Backend& backend, const std::string& table) {
    // In LIKE a bare underscore matches any character, hence the escape. The three fixed indexes
    // start with the table name and stay in the comparison. The reference has no companion indexes
    // to leave out.
    return {{"schema",
             backend.sql("SELECT type, name, sql FROM sqlite_master WHERE tbl_name = '" + table +
                         "' AND name NOT LIKE 'index\\_%' ESCAPE '\\' ORDER BY rowid")},
            {"columns", backend.sql("SELECT cid, name, type, \"notnull\", quote(dflt_value), pk "
                                    "FROM pragma_table_info('" +
                                    table + "')")}};
}

TEST_F(Import, TheTableDefinitionIsTheOneAddingColumnsOneByOneGave) {
    const auto line = [](int fields) {
        std::string text;
        for (int i = 1; i <= fields; ++i) {
            text += (i > 1 ? ",v" : "v") + std::to_string(i);
        }
        return text + "\n";
    };
    const auto lines = [&](int count, int fields) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += line(fields);
        }
        return text;
    };
    struct Case {
        std::string name;
        std::string content;
        // The widths the records reached, in order: the columns the old import added at each.
        std::vector<int> widths;
        std::string outcome;
    };
    const Case cases[] = {
        {"later lines wider", "a,b\n1,2,3\nx\n", {2, 3}, "emit-open"},
        {"later lines narrower", "a,b,c\n1,2\nx\n", {3}, "emit-open"},
        {"every line as wide", "a,b\nc,d\ne,f\n", {2}, "emit-open"},
        {"wider three times before the first batch",
         "\n,,\na\n1,2\n1,2,3,4\n1,2,3\n",
         {1, 2, 4},
         "emit-open"},
        {"wider on the first batch's last line, then twice later",
         lines(999, 2) + line(3) + lines(500, 1) + line(5) + line(4) + line(6),
         {2, 3, 5, 6},
         "emit-open"},
        {"wider in the first line of the second batch",
         lines(1000, 2) + line(4),
         {2, 4},
         "emit-open"},
        {"650 fields, then narrower", line(650) + lines(3, 10), {650}, "emit-open"},
        {"blank lines only", "\n,,\n", {1}, "emit-open"},
        // A failed import keeps the columns its lines had reached.
        {"a line too wide before the first batch", "a\nb,c\n" + line(700), {1, 2}, "emit-error"},
        {"a line too wide after the first batch",
         lines(1000, 2) + line(3) + line(700),
         {2, 3},
         "emit-error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [table, event] = backend.import(write("layout.csv", c.content).string());
        EXPECT_EQ(event.name, c.outcome) << event.payload.dump();
        EXPECT_EQ(definition(backend, table), reference_definition(table, c.widths));
    }
}

} // namespace
} // namespace tabvista

namespace tabvista {
namespace {

// The "emit-progress" payloads of one table, in order, and where the import's last events came.
struct ProgressSeen {
    std::vector<json> payloads;
    // Positions in the sink's event list, comparable with each other. Zero in first_end also
    // stands for "not seen yet".
    std::size_t last_progress = 0;
    std::size_t first_end = 0;
};

ProgressSeen progress_of(const Backend& backend, const std::string& table) {
    ProgressSeen seen;
    const auto events = backend.sink->events();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const testing::Event& event = events[i];
        if (event.name == "emit-progress" && event.payload.value("table", "") == table) {
            seen.payloads.push_back(event.payload);
            // Overwritten by each later progress event, so the last one remains, while first_end
            // below keeps the first. The report is matched by name alone, so first_end belongs to
            // this table when the sink has seen a single import.
            seen.last_progress = i;
        } else if ((event.name == "emit-open" && event.payload == table) ||
                   event.name == "emit-import-report") {
            if (seen.first_end == 0) {
                seen.first_end = i;
            }
        }
    }
    return seen;
}

TEST_F(Import, ProgressIsToldAsTheFileIsReadAndEndsWithEveryByteBeforeTheSheetOpens) {
    std::string content;
    // The file comes to 28,896 bytes, a little over seven blocks of 4096, so there are enough
    // reads for several progress events.
    for (int i = 1; i <= 3000; ++i) {
        content += "row" + std::to_string(i) + ",x\n";
    }
    // Blank lines give no row: the count is of rows, not lines.
    content += "\n,\n";
    const auto path = write("progress.csv", content);
    ImportOptions options;
    options.block_size = 4096;
    // An interval of zero means that no progress event is held back for coming too soon. With the
    // default a file this small would be told once.
    options.progress_interval = std::chrono::steady_clock::duration::zero();
    import_csv(backend.dispatcher.db(), "Tprogress", path.string(), backend.sink, options);
    ASSERT_EQ(last_event(backend).name, "emit-open");

    const ProgressSeen seen = progress_of(backend, "Tprogress");
    ASSERT_GT(seen.payloads.size(), 3u);
    std::uint64_t bytes = 0;
    std::uint64_t rows = 0;
    for (const json& payload : seen.payloads) {
        EXPECT_EQ(payload["bytesTotal"], content.size());
        // Neither count may go back from one event to the next, though both may stay the same, for
        // instance when no further rows were written in between.
        EXPECT_GE(payload["bytesRead"].get<std::uint64_t>(), bytes);
        EXPECT_GE(payload["rows"].get<std::uint64_t>(), rows);
        bytes = payload["bytesRead"];
        rows = payload["rows"];
    }
    // The closing event has bytesRead equal to bytesTotal, the two blank lines included, but 3000
    // rows, as those lines give none.
    EXPECT_EQ(seen.payloads.back(), json({{"table", "Tprogress"},
                                          {"bytesRead", content.size()},
                                          {"bytesTotal", content.size()},
                                          {"rows", 3000}}));
    // The last progress event must precede both the report and emit-open, so the bar is full
    // before the sheet is shown.
    EXPECT_LT(seen.last_progress, seen.first_end);
}

TEST_F(Import, ASmallFileIsToldOnceAndAFailedImportNeverCompletesTheBar) {
    ImportOptions options;
    import_csv(backend.dispatcher.db(), "Tsmall", write("small.csv", "a,b\n").string(),
               backend.sink, options);
    EXPECT_EQ(progress_of(backend, "Tsmall").payloads,
              (std::vector<json>{
                  {{"table", "Tsmall"}, {"bytesRead", 4}, {"bytesTotal", 4}, {"rows", 1}}}));

    options.max_line_bytes = 10;
    import_csv(backend.dispatcher.db(), "Tlong",
               write("long.csv", "a\n" + std::string(50, 'x')).string(), backend.sink, options);
    EXPECT_EQ(last_event(backend).name, "emit-error");
    for (const json& payload : progress_of(backend, "Tlong").payloads) {
        EXPECT_LT(payload["bytesRead"], payload["bytesTotal"]);
    }
}

} // namespace
} // namespace tabvista

namespace tabvista {
namespace {

// Rows of cells as a JSON list of lists (two-element lists would read as an object).
json grid(const std::vector<std::vector<std::string>>& rows) {
    json out = json::array();
    for (const auto& row : rows) {
        out.push_back(row);
    }
    return out;
}

// Opens `path` with invoke_open's options and waits for the end; returns the table, the final
// event and the "emit-import-report" (null when none came).
struct Opened {
    std::string table;
    testing::Event end;
    json report;
};
Opened open_with(Backend& backend, const std::string& path, const json& options) {
    json args = options;
    args["file"] = path;
    const std::size_t before = backend.sink->events().size();
    const std::string table = backend.ok("invoke_open", args).get<std::string>();
    Opened opened{table, backend.sink->wait_for_table(table), nullptr};
    const auto events = backend.sink->events();
    for (std::size_t i = before; i < events.size(); ++i) {
        if (events[i].name == "emit-import-report" && events[i].payload["table"] == table) {
            opened.report = events[i].payload;
        }
    }
    return opened;
}

TEST_F(Import, ParsesTheWholeFileWithTheDetectedOrChosenDelimiterAndEncoding) {
    // UTF-16LE with a mark and tabs, the spreadsheet's "Unicode text"; past the head too.
    std::string text = "名前\t値\r\n\"タブ\tを含む\"\t\"改行\r\nを含む\"\r\n";
    for (int i = 0; i < 60000; ++i) {
        text += "行" + std::to_string(i) + "\t1,5\r\n";
    }
    const auto tab_file = write("unicode.txt", testing::utf16(text, true, true));
    const Opened tabs = open_with(backend, tab_file.string(), json::object());
    ASSERT_EQ(tabs.end.name, "emit-open") << tabs.end.payload.dump();
    EXPECT_EQ(tabs.report["delimiter"], "\t");
    EXPECT_EQ(tabs.report["encoding"], "UTF-16LE");
    EXPECT_EQ(backend.ok("invoke_info", {{"table", tabs.table}})["total"], 60002);
    const json first = backend.page(tabs.table, {"col_1", "col_2"}, 0, 2)["data"];
    EXPECT_EQ(first, grid({{"名前", "値"}, {"タブ\tを含む", "改行\r\nを含む"}}));
    const json last = backend.page(tabs.table, {"col_1", "col_2"}, 60001, 1)["data"];
    EXPECT_EQ(last, grid({{"行59999", "1,5"}}));

    const auto semicolons = write("semi.csv", "名前;値\nA;1,5\nB;2,25\n");
    const Opened semi = open_with(backend, semicolons.string(), json::object());
    EXPECT_EQ(semi.report["delimiter"], ";");
    EXPECT_EQ(texts(semi.table), grid({{"名前", "値"}, {"A", "1,5"}, {"B", "2,25"}}));

    // Chosen: comma instead of the semicolon detected, and an encoding that detection would not
    // take.
    const Opened commas = open_with(backend, semicolons.string(), {{"delimiter", ","}});
    EXPECT_EQ(commas.report["delimiter"], ",");
    EXPECT_EQ(texts(commas.table), grid({{"名前;値", ""}, {"A;1", "5"}, {"B;2", "25"}}));

    // "日本" in EUC-JP, read as Shift_JIS when told so; a UTF-8 mark is dropped only when UTF-8 is
    // the encoding chosen.
    const auto euc = write("euc.csv", "\xC6\xFC\xCB\xDC,x\n");
    const Opened as_euc = open_with(backend, euc.string(), {{"encoding", "EUC-JP"}});
    EXPECT_EQ(as_euc.report["encoding"], "EUC-JP");
    EXPECT_EQ(texts(as_euc.table), grid({{"日本", "x"}}));
    const Opened as_sjis = open_with(backend, euc.string(), {{"encoding", "Shift_JIS"}});
    EXPECT_EQ(as_sjis.report["encoding"], "Shift_JIS");
    EXPECT_NE(texts(as_sjis.table), grid({{"日本", "x"}}));
    const auto marked = write("marked.csv", "\xEF\xBB\xBF"
                                            "a|b\n");
    EXPECT_EQ(texts(open_with(backend, marked.string(), {{"encoding", "UTF-8"}}).table),
              grid({{"a", "b"}}));
    const Opened marked_sjis = open_with(backend, marked.string(), {{"encoding", "Shift_JIS"}});
    EXPECT_EQ(marked_sjis.report["delimiter"], "|");
    EXPECT_NE(texts(marked_sjis.table)[0][0], "a");
    EXPECT_EQ(texts(marked_sjis.table)[0][1], "b");
}

TEST_F(Import, AnUnknownEncodingOrDelimiterIsTheCommandsErrorAndStartsNothing) {
    const auto path = write("in.csv", "a,b\n");
    for (const json& options :
         {json{{"encoding", "utf-8"}}, json{{"encoding", "Shift-JIS"}}, json{{"delimiter", ":"}},
          json{{"delimiter", ",,"}}, json{{"delimiter", ""}}}) {
        SCOPED_TRACE(options.dump());
        json args = options;
        args["file"] = path.string();
        const std::string error = backend.err("invoke_open", args);
        EXPECT_NE(error.find("指定できません"), std::string::npos) << error;
    }
    backend.dispatcher.wait_for_workers();
    EXPECT_EQ(backend.sink->events().size(), 0U);
    EXPECT_EQ(backend.sql("SELECT count(*) FROM sqlite_master WHERE type = 'table'"),
              grid({{"0"}}));
}

} // namespace
} // namespace tabvista
