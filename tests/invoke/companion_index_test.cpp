// Companion indexes built when a page first needs them, never for an empty companion: every page
// must read exactly what it read when the import indexed every companion.
#include "db_manager/sheet_layout.hpp"
#include "support/backend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

namespace tabvista {
namespace {

using testing::Backend;
using testing::filter;
using testing::json;
using testing::TempDir;

// Numbers with ties and some text (col_1), dates with ties and blanks (col_2), text only (col_3:
// both companions empty), decimals with ties (col_4), text with blanks (col_5).
std::string mixed_rows(int rows) {
    // The columns repeat at different cycle lengths, so rows that tie in one column differ in
    // another. Row 1 is "1,2024-01-02,w1,1.5,x1"; row 9 has n/a for its number, row 10 no date and
    // row 12 nothing in its last column.
    std::string content;
    for (int i = 1; i <= rows; ++i) {
        content += (i % 9 == 0 ? "n/a" : std::to_string(i % 7)) + ",";
        content += (i % 5 == 0 ? std::string() : "2024-01-0" + std::to_string(1 + i % 4)) + ",";
        content += "w" + std::to_string(i % 3) + ",";
        content += std::to_string(i % 4) + ".5,";
        content += (i % 6 == 0 ? std::string() : "x" + std::to_string(i % 2)) + "\n";
    }
    return content;
}

// Declared ahead because index_every_companion asks for the list before the definition further
// down.
json companion_indexes(Backend& backend, const std::string& table);

// What the import used to build before "emit-open": an index on every companion (here under names
// of its own, as a companion renamed by the console keeps its index and name).
void index_every_companion(Backend& backend, const std::string& table) {
    // Read once, before the loop creates anything. That is enough because a table lists each
    // column name once, so the loop cannot meet a companion it has just indexed.
    const json indexed = companion_indexes(backend, table);
    const json columns = backend.sql("SELECT name FROM pragma_table_info('" + table + "')");
    for (const json& row : columns) {
        const std::string name = row[0];
        // Each answer row is an array of one text, so the name is wrapped in an array before it is
        // looked for. A companion already indexed is skipped, which lets this be called again on
        // the same table after a write.
        if (is_companion_column_name(name) &&
            std::find(indexed.begin(), indexed.end(), json({name})) == indexed.end()) {
            // Static, so the count runs on over calls and over both databases: index names must be
            // unique within a SQLite database, and one fixture may put several sheets into the
            // same one.
            static int made = 0;
            backend.sql("CREATE INDEX " + quote_identifier("every_" + std::to_string(++made)) +
                        " ON " + quote_identifier(table) + " (" + quote_identifier(name) + ")");
        }
    }
}

json companion_indexes(Backend& backend, const std::string& table) {
    // Joins the indexes of the table to their columns, one row for each indexed column. The
    // backslash makes the underscore literal, since LIKE takes a bare one as any character. Rows
    // are sorted to compare with a fixed list, and duplicates are kept, so a companion indexed
    // twice would show twice.
    return backend.sql(
        "SELECT info.name FROM pragma_index_list('" + table +
        "') AS list, pragma_index_info(list.name) AS info WHERE info.name LIKE "
        "'%\\_real' ESCAPE '\\' OR info.name LIKE '%\\_date' ESCAPE '\\' ORDER BY 1");
}

// The same sheet in two databases: one indexed as the import used to index it, one left to the
// pages. Every write goes to both.
class TwoSheets : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the directory outlasts both databases that work
    // with files in it.
    TempDir dir;
    Backend every_index;
    Backend on_demand;
    // Each import gives its own table name, so the two are kept apart and neither is assumed to
    // equal the other.
    std::string indexed_table;
    std::string table;

    // With `index_now` false the reference stays unindexed, so that a test can write first and
    // call index_every_companion itself. A further call overwrites sheet.csv and points both names
    // at the new tables; the earlier sheets are not removed here.
    void open(const std::string& content, bool index_now = true) {
        const auto path = dir / "sheet.csv";
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // imports below find the whole file. Binary mode keeps the line ends as they were written.
        std::ofstream(path, std::ios::binary) << content;
        const auto [reference, reference_end] = every_index.import(path.string());
        const auto [lazy, lazy_end] = on_demand.import(path.string());
        // The table names are stored only once both imports are known to have ended by opening
        // their sheet.
        ASSERT_EQ(reference_end.name, "emit-open");
        ASSERT_EQ(lazy_end.name, "emit-open");
        indexed_table = reference;
        table = lazy;
        if (index_now) {
            index_every_companion(every_index, indexed_table);
        }
    }

    // `statement` with {T} standing for the sheet's table, run on both through `command`.
    void write(const std::string& command, const std::string& statement) {
        const auto in = [&](const std::string& name) {
            std::string text = statement;
            // Searches from the start after each replacement and ends when no {T} is left, so a
            // statement may name its table more than once. This relies on the quoted name not
            // containing {T} itself.
            for (std::size_t at; (at = text.find("{T}")) != std::string::npos;) {
                text.replace(at, 3, quote_identifier(name));
            }
            return text;
        };
        // This command takes a list of statements, here a list of one, and each database gets its
        // own table name both as the argument and inside the text.
        if (command == "invoke_update") {
            every_index.ok(command, {{"table", indexed_table}, {"list", {in(indexed_table)}}});
            on_demand.ok(command, {{"table", table}, {"list", {in(table)}}});
        } else if (command == "invoke_console_run") {
            // The console window's way: a statement without rows has ended when it answers.
            every_index.sql(in(indexed_table));
            // `done` has to be true here, because the comparisons that follow a write expect it to
            // be complete in both databases.
            ASSERT_EQ(on_demand.ok(command, {{"query", in(table)}})["done"], true);
        } else {
            // Any other command name, in these tests invoke_query_console, is served by this
            // branch.
            every_index.sql(in(indexed_table));
            on_demand.sql(in(table));
        }
    }

    // The answers of both to `command` with `args` (the table added), which must be equal.
    void expect_same(const std::string& command, json args) {
        // `args` is a copy, so it can be pointed at one table and then at the other without
        // changing what the caller passes on to its next comparison.
        args["table"] = indexed_table;
        const Outcome expected = every_index.call(command, args);
        args["table"] = table;
        const Outcome actual = on_demand.call(command, args);
        // Checked on its own because two equal errors would otherwise pass as two equal answers.
        EXPECT_TRUE(expected.ok) << expected.text;
        EXPECT_EQ(actual.ok, expected.ok);
        // The raw texts are compared, not parsed values, so the order of tied rows must agree as
        // well as the set of rows.
        EXPECT_EQ(actual.text, expected.text);
    }

    // `n` goes into both file names, so each export of a test writes to files of its own and
    // cannot be compared with one left by an earlier round.
    void expect_same_export(json args, int n) {
        const auto reference = dir / ("reference" + std::to_string(n) + ".csv");
        const auto lazy = dir / ("lazy" + std::to_string(n) + ".csv");
        args["table"] = indexed_table;
        args["filename"] = reference.string();
        EXPECT_EQ(every_index.export_file(args).name, "emit-finish");
        args["table"] = table;
        args["filename"] = lazy.string();
        EXPECT_EQ(on_demand.export_file(args).name, "emit-finish");
        // Read only after both exports have reported emit-finish, then compared as whole files.
        EXPECT_EQ(testing::read_file(lazy), testing::read_file(reference));
    }
};

TEST_F(TwoSheets, EveryPageIsTheOneEveryIndexGave) {
    // Left unindexed for now: the reference gets its indexes after the writes below, over the rows
    // as they finally stand.
    open(mixed_rows(80), false);
    // Rows whose ids do not follow their ordinals, deleted rows and edited ones, as the grid
    // writes them.
    write("invoke_update", "UPDATE {T} SET deleted_at = 1700000000 WHERE id IN (5, 17, 60)");
    // The companions are written beside their texts, as the statement has to supply them itself:
    // 1704153600 is 2024-01-02 at midnight UTC, and 3 and 2.5 repeat numbers the import already
    // holds, which makes more ties.
    write("invoke_update", "INSERT INTO {T} (ordinal, col_1, col_2, col_3, col_4, col_5, "
                           "col_1_real, col_4_real, col_2_date) VALUES (10.5, '3', '2024-01-02', "
                           "'w1', '2.5', 'x1', 3, 2.5, 1704153600)");
    // Shares ordinal 10.5 with the row before it, so the ordinal alone cannot order the two. Its
    // number and date companions stay NULL.
    write("invoke_update", "INSERT INTO {T} (ordinal, col_1, col_3) VALUES (10.5, '', 'w0')");
    // Leaves col_1 NULL where the previous row has an empty text; SQLite sorts and compares the
    // two differently.
    write("invoke_update", "INSERT INTO {T} (ordinal) VALUES (40.25)");
    // Row 8 was imported with 8 % 7 = 1, so this moves it from the ties on 1 to the ties on 6.
    write("invoke_update", "UPDATE {T} SET col_1 = '6', col_1_real = 6 WHERE id = 8");
    index_every_companion(every_index, indexed_table);

    // Covers no order at all, filled and empty companions in both directions, a direction in
    // capitals, a plain text column and a sort on two keys.
    const std::vector<json> orders = {
        json::object(),
        {{"col_1_real", "asc"}},
        {{"col_1_real", "desc"}},
        {{"col_3_real", "asc"}},
        {{"col_3_real", "DESC"}},
        {{"col_5_date", "desc"}},
        {{"col_2_date", "asc"}},
        {{"col_2_date", "desc"}},
        {{"col_1", "asc"}},
        {{"col_4_real", "desc"}},
        {{"col_3_date", "asc"}, {"col_4_real", "desc"}},
    };
    // Each set is combined with each order, so a filter may fall on the sorted companion, on
    // another one, on an empty one or on a text column. The date range is open at both ends, from
    // 2024-01-01 to 2024-01-03, which leaves the rows of 2024-01-02.
    const std::vector<json> filter_sets = {
        json::array(),
        json::array({filter("col_1_real", ">", "2")}),
        // Closed on both sides, or an equality: SQLite would rather search that index than walk
        // the sort's.
        json::array({filter("col_1_real", ">", "1"), filter("col_1_real", "<", "5")}),
        json::array({filter("col_4_real", "=", "2.5")}),
        json::array(
            {filter("col_2_date", ">", "1704067200"), filter("col_2_date", "<", "1704240000")}),
        json::array({filter("col_2_date", ">", "0"), filter("col_1_real", "<", "4")}),
        json::array({filter("col_3_real", ">", "0")}),
        json::array({filter("col_1", "LIKE", "'%1%'"), filter("col_5_date", "<", "0")}),
        json::array({filter("col_1", "LIKE", "'%1%'")}),
        json::array({filter("col_5", "<>", "'x1'"), filter("col_3_real", "<>", "1")}),
    };
    // Pairs of offset and limit. A limit of 0 sets no limit here, so the first pair reads the
    // whole sheet; the short pages cut through groups of ties, where a different order among
    // equals changes which rows are shown.
    const std::vector<std::pair<int, int>> pages = {{0, 0}, {2, 7}, {0, 3}};
    const json columns = {"col_1", "col_2", "col_3", "col_4", "col_5"};
    int exports = 0;
    // 11 orders, 10 filter sets and 3 pages make 330 rounds, each compared through select, search
    // and two summaries.
    for (const json& order : orders) {
        for (const json& filters : filter_sets) {
            for (const auto& [offset, limit] : pages) {
                SCOPED_TRACE("order " + order.dump() + ", filters " + filters.dump() + ", offset " +
                             std::to_string(offset) + ", limit " + std::to_string(limit));
                const json page = {{"columns", columns},
                                   {"offset", offset},
                                   {"limit", limit},
                                   {"order", order},
                                   {"filters", filters}};
                json select = page;
                // Asks for the number of matching rows too, so the count is compared along with
                // the page.
                select["count"] = true;
                expect_same("invoke_select", select);
                json search = page;
                search["text"] = "1";
                expect_same("invoke_search", search);
                json summary = page;
                summary["columns"] = {"col_1", "col_4"};
                // The two ranges overlap, so some rows are asked for twice. Which rows the
                // positions mean depends on the sort, so a summary also shows a difference in
                // order.
                summary["ranges"] = {{0, 4}, {2, 3}};
                expect_same("invoke_summarize", summary);
                json whole = summary;
                // Reaches far past the 83 rows the sheet holds after the inserts, so the end of
                // the range has to be cut to what is there.
                whole["ranges"] = {{0, 1000}};
                expect_same("invoke_summarize", whole);
                // Just one of the three pages has this limit, so there is one export for each pair
                // of order and filters: 110 in all.
                if (limit == 7) {
                    json shown = page;
                    shown["encoding"] = "UTF-8";
                    expect_same_export(shown, exports++);
                }
            }
        }
    }
    // Only the companions holding values were indexed, and only those the pages used; and the
    // empty col_3_date as the first of two sort keys, whose ties only its index orders exactly.
    EXPECT_EQ(companion_indexes(on_demand, table),
              json({{"col_1_real"}, {"col_2_date"}, {"col_3_date"}, {"col_4_real"}}));
}

// Each case first asks for pages while col_3_real is empty, then gives it values by a different
// route and asks again. Whatever was concluded about the empty companion must not outlive the
// write.
TEST_F(TwoSheets, AnEmptyCompanionGivenAValueIsSortedAndFilteredLikeAnyOther) {
    struct Case {
        std::string name;
        std::string command;
        std::vector<std::string> statements;
    };
    // The id % 4 updates give ids 10, 20 and 30 the numbers 2, 0 and 2: a tie, and a zero that the
    // filter leaves out. ADD COLUMN with a default writes no rows in SQLite, yet afterwards each
    // row reads 2.5, so these values appear without any row being updated.
    const Case cases[] = {
        {"an edit typed in the grid",
         "invoke_update",
         {"UPDATE {T} SET col_3 = '5', col_3_real = 5, col_3_date = NULL WHERE id = 4"}},
        {"rows pasted past the last one",
         "invoke_update",
         {"INSERT INTO {T} (ordinal, col_1, col_3, col_3_real) VALUES (99, 'p', '7', 7)",
          "INSERT INTO {T} (ordinal, col_1, col_3, col_3_real) VALUES (100, 'q', '-1', -1)"}},
        {"an UPDATE from the console",
         "invoke_query_console",
         {"UPDATE {T} SET col_3_real = id % 4 WHERE id % 10 = 0"}},
        {"a column made again by the console with a value in every row",
         "invoke_query_console",
         {"ALTER TABLE {T} RENAME COLUMN col_3_real TO col_3_was",
          "ALTER TABLE {T} ADD COLUMN col_3_real REAL DEFAULT 2.5"}},
        {"an UPDATE run in the console window",
         "invoke_console_run",
         {"UPDATE {T} SET col_3_real = id % 4 WHERE id % 10 = 0"}},
        {"a column made again in the console window",
         "invoke_console_run",
         {"ALTER TABLE {T} RENAME COLUMN col_3_real TO col_3_was",
          "ALTER TABLE {T} ADD COLUMN col_3_real REAL DEFAULT 2.5"}},
    };
    const json page = {{"columns", {"col_1", "col_3"}},
                       {"offset", 0},
                       {"limit", 0},
                       {"order", {{"col_3_real", "desc"}}},
                       {"filters", json::array()}};
    // The same columns without a sort, so here the filter alone gives a reason to use the
    // companion.
    json filtered = page;
    filtered["order"] = json::object();
    filtered["filters"] = json::array({filter("col_3_real", ">", "0")});
    filtered["count"] = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case imports a fresh sheet into the same two databases, so values written by one
        // case cannot reach the next.
        open(mixed_rows(30));
        // Asked while the companion is empty: nothing is built for it.
        expect_same("invoke_select", page);
        expect_same("invoke_select", filtered);
        // The empty answer is the point: neither the sort nor the filter above may have built an
        // index.
        EXPECT_EQ(companion_indexes(on_demand, table), json::array());
        // Order matters for the columns made again: the rename has to free the name col_3_real
        // before ADD COLUMN can take it.
        for (const std::string& statement : c.statements) {
            write(c.command, statement);
        }
        // Needed again after a column is made anew: the old index follows the renamed column, so
        // the new col_3_real has none. In the other cases the companions are found indexed and
        // nothing is added.
        index_every_companion(every_index, indexed_table);
        expect_same("invoke_select", page);
        expect_same("invoke_select", filtered);
        EXPECT_EQ(companion_indexes(on_demand, table), json({{"col_3_real"}}));
        // Both databases could agree on an empty page, so this makes sure that the filter really
        // finds rows after the write.
        EXPECT_NE(on_demand.page(table, {"col_1"}, 0, 0, json::object(),
                                 json::array({filter("col_3_real", ">", "0")}))["data"],
                  json::array());
    }
}

TEST_F(TwoSheets, AnImportWhoseLaterBatchGivesTheFirstValue) {
    // col_3 is text for the first 1,200 lines, past the first batch of 1,000.
    std::string content;
    for (int i = 1; i <= 2500; ++i) {
        content += std::to_string(i) + "," + (i == 1200 || i == 2400 ? "12" : "t") + "\n";
    }
    open(content);
    const json order = {{"col_2_real", "desc"}};
    // Without the filter the page of five holds the two numbered rows and then three whose
    // companion is NULL, as SQLite puts NULL last in a descending sort. With it, two rows remain.
    for (const json& filters : {json::array(), json::array({filter("col_2_real", ">", "0")})}) {
        SCOPED_TRACE(filters.dump());
        expect_same("invoke_select", {{"columns", {"col_1"}},
                                      {"offset", 0},
                                      {"limit", 5},
                                      {"order", order},
                                      {"filters", filters},
                                      {"count", true}});
    }
    // Equal numbers, walked backwards in the index: the later row first.
    EXPECT_EQ(on_demand.page(table, {"col_1"}, 0, 2, order)["data"], json({{"2400"}, {"1200"}}));
    // col_1_real holds a number in each row but no page sorted or filtered by it, so it has no
    // index.
    EXPECT_EQ(companion_indexes(on_demand, table), json({{"col_2_real"}}));
}

// SQLite calls an update hook for changes made through its own connection, and not for tables
// WITHOUT ROWID. Each case takes one of these two gaps, so the new value has to be noticed some
// other way.
TEST(CompanionFacts, WritesTheUpdateHookNeverSeesAreFoundToo) {
    struct Case {
        std::string name;
        // Makes the sheet, returns its table.
        std::function<std::string(Backend&, const std::filesystem::path&)> make;
        // Puts a number in row 2's col_2_real.
        std::function<void(Backend&, const std::string&, const std::filesystem::path&)> write;
    };
    // The second column is text in all three lines, so col_2_real starts out empty.
    const auto imported = [](Backend& backend, const std::filesystem::path& dir) {
        std::ofstream(dir / "sheet.csv", std::ios::binary) << "a,x\nb,y\nc,z\n";
        return backend.import((dir / "sheet.csv").string()).first;
    };
    const Case cases[] = {
        {"another connection to the file base",
         [&](Backend& backend, const std::filesystem::path& dir) {
             // The sheet is moved to a file base because a second connection can open a file by
             // its path; the table keeps its name through the move.
             const std::string table = imported(backend, dir);
             backend.ok("invoke_to_file_base", {{"file", (dir / "base.sqlite").string()}});
             return table;
         },
         [](Backend&, const std::string& table, const std::filesystem::path& dir) {
             // The statement runs outside a transaction, so it is committed when it ends and the
             // backend's next read can see it.
             sqlite::Connection other = sqlite::Connection::open((dir / "base.sqlite").string());
             other.run("UPDATE \"" + table + "\" SET col_2_real = 5 WHERE id = 2");
         }},
        {"a table without rowids made by the console",
         [](Backend& backend, const std::filesystem::path&) {
             // Made by hand with the id, ordinal and deleted_at columns of a sheet, so the page
             // command can read it like an imported one.
             backend.sql("CREATE TABLE sheet (id INTEGER PRIMARY KEY, ordinal REAL, deleted_at "
                         "INTEGER, col_1 TEXT, col_2 TEXT, col_2_real REAL) WITHOUT ROWID");
             backend.sql("INSERT INTO sheet (id, ordinal, col_1) VALUES (1, 1, 'a'), (2, 2, "
                         "'b'), (3, 3, 'c')");
             return std::string("sheet");
         },
         [](Backend& backend, const std::string& table, const std::filesystem::path&) {
             backend.sql("UPDATE " + table + " SET col_2_real = 5 WHERE id = 2");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Backend backend;
        TempDir dir;
        const std::string table = c.make(backend, dir.path());
        const json filters = json::array({filter("col_2_real", ">", "0")});
        // Asked before the write on purpose: the page has to meet the companion empty once, so
        // that the same question below tests whether that finding was given up.
        EXPECT_EQ(backend.page(table, {"col_1"}, 0, 0, json::object(), filters)["data"],
                  json::array());
        c.write(backend, table, dir.path());
        EXPECT_EQ(backend.page(table, {"col_1"}, 0, 0, json::object(), filters)["data"],
                  json({{"b"}}));
        // The sort has to see the value as well: row b holds 5 and the others NULL, so it comes
        // first in descending order.
        EXPECT_EQ(backend.page(table, {"col_1"}, 0, 1, {{"col_2_real", "desc"}})["data"],
                  json({{"b"}}));
    }
}

// A sheet large enough that building one of its indexes takes a good part of a second.
std::string numbers(int rows) {
    std::string content;
    // The counter is 64 bits wide because the product outgrows 32: 400,000 * 7919 is about 3.2
    // billion. 100003 is prime, so the first column does not repeat within 100,003 rows, yet looks
    // shuffled: 0, 7919, 15838 and so on.
    for (std::int64_t i = 0; i < rows; ++i) {
        content += std::to_string(i * 7919 % 100003) + "," + std::to_string(i % 1000) + "," +
                   "2024-01-0" + std::to_string(1 + i % 9) + "\n";
    }
    return content;
}

json sorted_page(const std::string& table, const std::string& key, const std::string& direction) {
    // Nested braces of two strings become a JSON object, so `order` reads {"col_1_real": "desc"}.
    // The offset of 1,000 puts the page well inside the sorted rows.
    return {{"table", table}, {"columns", {"col_1", "col_2"}}, {"offset", 1000},
            {"limit", 20},    {"order", {{key, direction}}},   {"filters", json::array()},
            {"count", true}};
}

TEST(CompanionIndexBuilds, ASortAskedWhileAnotherSortsIndexBuildsGetsItsOwn) {
    Backend backend;
    TempDir dir;
    std::ofstream(dir / "large.csv", std::ios::binary) << numbers(400000);
    const auto [table, end] = backend.import((dir / "large.csv").string());
    ASSERT_EQ(end.name, "emit-open");

    // A future from std::async waits in its destructor. Declared after the backend, it is
    // destroyed first, so the call has ended before the backend goes, even when an ASSERT leaves
    // the test early.
    auto first = std::async(std::launch::async, [&] {
        return backend.call("invoke_select", sorted_page(table, "col_1_real", "desc"));
    });
    // Gives the first call time to start its build, so that the second arrives during it. The
    // checks below hold whichever finishes first.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto second = std::async(std::launch::async, [&] {
        return backend.call("invoke_select", sorted_page(table, "col_3_date", "asc"));
    });
    const Outcome by_number = first.get();
    const Outcome by_date = second.get();
    ASSERT_TRUE(by_number.ok) << by_number.text;
    ASSERT_TRUE(by_date.ok) << by_date.text;
    // Each the page its index gives, now that both are built.
    EXPECT_EQ(json::parse(by_number.text),
              backend.ok("invoke_select", sorted_page(table, "col_1_real", "desc")));
    EXPECT_EQ(json::parse(by_date.text),
              backend.ok("invoke_select", sorted_page(table, "col_3_date", "asc")));
    // One entry for each key: a repeated build would show as a duplicate, and the unused
    // col_2_real has none.
    EXPECT_EQ(companion_indexes(backend, table), json({{"col_1_real"}, {"col_3_date"}}));
}

// The page waiting for its index fails as any page of a closed sheet does, or, had it finished
// first, read its rows; either way nothing of the sheet is left.
void expect_closed(Backend& backend, const std::string& table, const Outcome& page) {
    // A page that succeeded is accepted as it is; a failed one must name the missing table, not an
    // interrupted statement.
    if (!page.ok) {
        EXPECT_NE(page.text.find("no such table"), std::string::npos) << page.text;
    }
    // sqlite_master lists a table and its indexes under the same tbl_name, so a count of 0 rules
    // out a half-built index as well as the table.
    EXPECT_EQ(backend.sql("SELECT count(*) FROM sqlite_master WHERE tbl_name = '" + table + "'"),
              json({{"0"}}));
}

TEST(CompanionIndexBuilds, ClosingTheSheetStopsTheBuildItsPageWaitsFor) {
    Backend backend;
    TempDir dir;
    std::ofstream(dir / "large.csv", std::ios::binary) << numbers(400000);
    const auto [table, end] = backend.import((dir / "large.csv").string());
    ASSERT_EQ(end.name, "emit-open");

    auto page = std::async(std::launch::async, [&] {
        return backend.call("invoke_select", sorted_page(table, "col_1_real", "asc"));
    });
    // Long enough for the page to reach its build, short against the build itself, so the removal
    // comes while the index is being made.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(backend.ok("invoke_remove", {{"table", table}}), nullptr);
    // get() waits for the page's thread to end, so the tables are counted when nothing can still
    // be writing.
    expect_closed(backend, table, page.get());
    // The database goes on working.
    const auto [other, other_end] = backend.import((dir / "large.csv").string());
    // Sorting the new sheet by a companion needs a build of its own, which shows that stopping the
    // earlier one did not block later builds.
    EXPECT_EQ(backend.page(other, {"col_1"}, 0, 1, {{"col_2_real", "desc"}})["data"].size(), 1u);
}

TEST(CompanionIndexBuilds, ClosingALoadingSheetStopsTheBuildItsPageWaitsFor) {
    Backend backend;
    TempDir dir;
    // Large enough that rows are still coming in when 400,000 of them have been reported.
    std::ofstream(dir / "large.csv", std::ios::binary) << numbers(1500000);
    const std::string table =
        backend.ok("invoke_open", {{"file", (dir / "large.csv").string()}}).get<std::string>();
    // Sorted while its rows come in: the index is built over the rows stored so far, enough of
    // them that the cancel comes while it builds.
    backend.sink->wait_for([](const testing::Event& event) {
        // A progress event without a row count reads as 0 and does not end the wait.
        return event.name == "emit-progress" && event.payload.value("rows", 0) >= 400000;
    });
    auto page = std::async(std::launch::async, [&] {
        return backend.call("invoke_select", sorted_page(table, "col_1_real", "asc"));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(backend.ok("invoke_cancel_import", {{"table", table}}), true);
    // The cancel is complete when its event for this table arrives; until then the sheet may still
    // be there.
    backend.sink->wait_for([&](const testing::Event& event) {
        return event.name == "emit-cancelled" && event.payload["table"] == table;
    });
    expect_closed(backend, table, page.get());
}

} // namespace
} // namespace tabvista
