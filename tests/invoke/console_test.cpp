// invoke_query_console: one statement, every value as text.
#include "support/backend.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace tabvista {
namespace {

using testing::Backend;
using testing::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A read that takes seconds and gives a row every few milliseconds: one row per 30,000 numbers
// counted, each with the number of rows in `table`.
std::string slow_read(const std::string& table) {
    // The recursive part counts to 3,000,000 and the filter passes 100 of those numbers, so most
    // of the time goes by between rows. The subquery has no condition of its own and counts
    // deleted rows too. The name goes between double quotes unescaped, so it must not hold a
    // double quote itself.
    return "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 3000000) "
           "SELECT n, (SELECT count(*) FROM \"" +
           table + "\") FROM r WHERE n % 30000 = 0";
}

// Builds the answer slow_read must give: 100 pairs from 30000 up to 3000000, with numbers as
// strings because the console returns text. The step and the end mirror the SQL, so a change to
// one needs the same change to the other.
json slow_read_rows(int table_rows) {
    json rows = json::array();
    for (int n = 30000; n <= 3000000; n += 30000) {
        // As `rows` is an array, the two strings are appended as an inner array such as
        // ["30000","300"], not as a key and its value.
        rows.push_back({std::to_string(n), std::to_string(table_rows)});
    }
    return rows;
}

// The console's statement on a thread of its own, as the window's shell runs it.
std::future<Outcome> run_in_console(Backend& backend, const std::string& query) {
    // The query is copied into the thread, while the backend is only referenced and so must
    // outlive the future. A future from std::async waits in its destructor for the thread to end.
    // A test that declares its backend before the future therefore stays valid even when an
    // assertion returns early.
    auto answer = std::async(std::launch::async, [&backend, query] {
        return backend.call("invoke_query_console", {{"query", query}});
    });
    // Long enough for the statement to have taken the connection.
    std::this_thread::sleep_for(200ms);
    return answer;
}

bool ended(std::future<Outcome>& answer) {
    // A wait of zero only polls and leaves the result in place for a later get(). With
    // std::launch::async the status cannot be "deferred", so anything other than ready means the
    // statement is still running.
    return answer.wait_for(0s) == std::future_status::ready;
}

TEST(Console, ValuesBecomeTextByTheirStoredType) {
    Backend backend;
    struct Case {
        std::string query;
        json rows;
    };
    // NULL becomes an empty string, a blob the list of its byte values (x'6869' gives "[104,
    // 105]"), and a whole real loses its fraction (3.0 gives "3"). A byte that is not UTF-8, here
    // ff, turns into U+FFFD. The infinities go through json::parse because braces around one pair
    // of strings would build an object {"inf":"-inf"} instead of a row.
    const Case cases[] = {
        {"SELECT 1, 2.5, NULL, x'6869', 'a'", {{"1", "2.5", "", "[104, 105]", "a"}}},
        {"SELECT 3.0, -0.25, 1e21, x'', -9223372036854775808",
         {{"3", "-0.25", "1000000000000000000000", "[]", "-9223372036854775808"}}},
        {"SELECT 1e999, -1e999", json::parse(R"([["inf","-inf"]])")},
        {"SELECT CAST(x'61ff62' AS TEXT)",
         {{"a\xEF\xBF\xBD"
           "b"}}},
        {"SELECT NULL", {{""}}},
        {"SELECT 1 WHERE 0", json::array()},
        {"SELECT value FROM json_each('[1,2,3]')", {{"1"}, {"2"}, {"3"}}},
        {"  -- only a comment", json::array()},
        {"SELECT 'x';  \n", {{"x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(backend.sql(c.query), c.rows);
    }
}

TEST(Console, HeaderRowNamesTheColumnsWhenAskedFor) {
    Backend backend;
    const auto run = [&](const std::string& query) {
        return backend.ok("invoke_query_console", {{"query", query}, {"header", true}});
    };
    EXPECT_EQ(run("SELECT 1 AS a, 'x' AS \"b c\""), json::parse(R"([["a","b c"],["1","x"]])"));
    // The header depends on the statement having columns, not on rows being found: an empty SELECT
    // still gives its names, while the CREATE TABLE below has no columns and gives no row at all.
    EXPECT_EQ(run("SELECT 1 AS a WHERE 0"), json::parse(R"([["a"]])"));
    EXPECT_EQ(run("CREATE TABLE t (x)"), json::array());
    EXPECT_EQ(backend.ok("invoke_query_console", {{"query", "SELECT 1 AS a"}, {"header", false}}),
              json::parse(R"([["1"]])"));
}

TEST(Console, ALimitKeepsTheFirstRowsAndAWritingStatementStillRunsToItsEnd) {
    Backend backend;
    backend.sql("CREATE TABLE t (n)");
    // Yields 1 to 10. The text ends in "FROM r", so a case can append a WHERE to the outer SELECT,
    // or put INSERT INTO in front and RETURNING behind.
    const std::string ten = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
                            "WHERE n < 10) SELECT n FROM r";
    struct Case {
        std::string query;
        json args;
        json rows;
    };
    // The limit counts data rows only: 3 with a header gives four rows. Zero gives no rows rather
    // than all of them, and a limit above the number of rows (5 for the two rows 9 and 10) changes
    // nothing.
    const Case cases[] = {
        {ten, {{"limit", 3}}, json::parse(R"([["1"],["2"],["3"]])")},
        {ten, {{"limit", 3}, {"header", true}}, json::parse(R"([["n"],["1"],["2"],["3"]])")},
        {ten, {{"limit", 0}}, json::array()},
        {ten + " WHERE n > 8", {{"limit", 5}}, json::parse(R"([["9"],["10"]])")},
        {"INSERT INTO t " + ten + " RETURNING n", {{"limit", 2}}, json::parse(R"([["1"],["2"]])")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query + " " + c.args.dump());
        json args = c.args;
        args["query"] = c.query;
        EXPECT_EQ(backend.ok("invoke_query_console", args), c.rows);
    }
    // Every row of the insert was written although only two came back.
    EXPECT_EQ(backend.sql("SELECT count(*), sum(n) FROM t"), json::parse(R"([["10","55"]])"));
    // A negative limit is refused as a bad argument. In SQLite's own LIMIT clause a negative
    // number would mean no limit, so letting it through would turn a mistake into a full result.
    EXPECT_EQ(backend.err("invoke_query_console", {{"query", "SELECT 1"}, {"limit", -1}}),
              "invalid args `limit` for command `invoke_query_console`: invalid value: integer "
              "`-1`, expected an unsigned 64-bit integer");
}

TEST(Console, AStopReachesOnlyTheConsoleStatement) {
    Backend backend;
    // Nothing runs: nothing is stopped, and the next statement is not hurt by the request.
    EXPECT_EQ(backend.ok("invoke_interrupt_console"), false);
    EXPECT_EQ(backend.sql("SELECT 1"), json::parse(R"([["1"]])"));

    // Work of another kind holding the connection (a page for the window, an import's batch)
    // is never stopped.
    const DbManager& db = backend.dispatcher.db();
    {
        // The hold lasts to the end of this block. With no console statement running, the stop
        // must answer false and leave the connection alone, which the step on the next line shows
        // by still reaching its row.
        auto locked = db.lock();
        EXPECT_FALSE(db.interrupt_console());
        EXPECT_EQ(locked->prepare_single("SELECT 2").step(), true);
    }
}

TEST(Console, WritesAreCommittedAndReportNoRows) {
    Backend backend;
    const std::string table = backend.create_sheet(1, 2);
    const std::string quoted = "\"" + table + "\"";
    EXPECT_EQ(backend.sql("UPDATE " + quoted + " SET col_1 = 'v'"), json::array());
    // Marks row 2 as deleted through the console itself. The SELECT below must still show it, with
    // its deleted_at of 5, and show the empty companion columns as empty strings.
    backend.sql("UPDATE " + quoted + " SET deleted_at = 5 WHERE id = 2");
    // No live-row condition is added: deleted rows and every column come back.
    EXPECT_EQ(backend.ok("invoke_query_console",
                         {{"query", "SELECT * FROM " + quoted}, {"header", true}}),
              json::parse(R"([["id","ordinal","deleted_at","col_1","col_1_real","col_1_date"],
                              ["1","1","","v","",""],["2","2","5","v","",""]])"));
    EXPECT_EQ(backend.sql("DROP TABLE " + quoted), json::array());
    // Asks through another command, so the DROP must have taken effect outside the console's own
    // call.
    EXPECT_EQ(backend.err("invoke_info", {{"table", table}}), "no such table: " + table);
}

TEST(Console, FailuresRunNothingOrUndoTheStatement) {
    Backend backend;
    backend.sql("CREATE TABLE t (x INTEGER UNIQUE)");
    struct Case {
        std::string query;
        std::string error;
    };
    // The cases fail at different moments: before anything runs (two statements, a missing
    // parameter, a syntax error), in the middle of a write (7 and 8 go in, then the second 7
    // breaks the UNIQUE rule), and after a read has already produced rows 1 and 2. In each case
    // the answer is the error alone, without partial rows.
    const Case cases[] = {
        {"INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)",
         "the text holds more than one SQL statement; only one is allowed"},
        {"SELECT ?", "the statement needs 1 parameter but none were given"},
        {"SELEC 1", "near \"SELEC\": syntax error"},
        {"INSERT INTO t VALUES (7), (8), (7)", "UNIQUE constraint failed: t.x"},
        {"SELECT CASE WHEN value = 3 THEN abs(-9223372036854775807 - 1) ELSE value END "
         "FROM json_each('[1,2,3]')",
         "integer overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(backend.err("invoke_query_console", {{"query", c.query}}), c.error);
    }
    // A count of 0 covers all the cases at once: neither of the two joined inserts ran, and the
    // rows 7 and 8 of the failed insert were taken back.
    EXPECT_EQ(backend.sql("SELECT count(*) FROM t"), json::parse(R"([["0"]])"));
}

TEST(Console, AStatementHoldingANulIsRefusedAndNothingRuns) {
    using namespace std::string_literals;
    Backend backend;
    backend.sql("CREATE TABLE t (x)");
    backend.sql("INSERT INTO t VALUES (1), (2), (3)");
    // The s suffix keeps the length of each literal, without which the string would end at its
    // NUL. Cut at that point, the first text would read "DELETE FROM t" and empty the table
    // instead of removing one row.
    const std::string cases[] = {
        "DELETE FROM t\0 WHERE x = 3"s,
        "\0DELETE FROM t"s,
        "DELETE FROM t WHERE x = 3;\0"s,
    };
    for (const std::string& query : cases) {
        SCOPED_TRACE(json(query).dump());
        // The position counts bytes from 0: 13, 0 and 26 for the three cases.
        EXPECT_EQ(backend.err("invoke_query_console", {{"query", query}}),
                  "the SQL text holds a NUL character (at byte " +
                      std::to_string(query.find('\0')) +
                      "); SQLite would ignore everything after it");
        EXPECT_EQ(backend.sql("SELECT group_concat(x) FROM t"), json::parse(R"([["1,2,3"]])"));
    }
}

TEST(ConsoleBesideCommands, AReadLetsPagesInBetweenItsRowsAWriteKeepsTheDatabase) {
    struct Case {
        std::string what;
        bool reading;
    };
    const Case cases[] = {{"a read", true}, {"a write", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Backend backend;
        const std::string table = backend.create_sheet(2, 300);
        backend.sql("CREATE TABLE written (n, rows)");
        // The write uses the same slow SELECT as its source, so both cases take about as long and
        // differ only in whether the database is being changed.
        const std::string query =
            c.reading ? slow_read(table) : "INSERT INTO written " + slow_read(table);
        auto console = run_in_console(backend, query);
        // Without this check a statement that had already ended would let every later expectation
        // pass while proving nothing about running side by side.
        ASSERT_FALSE(ended(console)) << "the statement ended before the pages were asked for";

        // Asks for five pages of 50 at offsets 0 to 200, all inside the 300 rows, so each must
        // come back full.
        for (int i = 0; i < 5; ++i) {
            const auto asked = Clock::now();
            const json page =
                backend.page(table, {"col_1"}, static_cast<std::uint64_t>(i) * 50, 50);
            const auto waited = Clock::now() - asked;
            EXPECT_EQ(page["ids"].size(), 50u);
            // For a read, both halves matter: the page came quickly, and the statement was still
            // running afterwards, so the page was served between its rows and not after its end.
            if (c.reading) {
                EXPECT_LT(waited, 500ms) << "page " << i;
                EXPECT_FALSE(ended(console)) << "page " << i << " came after the statement";
            } else {
                // Nothing runs inside a writing statement's changes: by the first page the
                // write has written every row.
                auto locked = backend.dispatcher.db().lock();
                sqlite::Statement written = locked->prepare_single("SELECT count(*) FROM written");
                ASSERT_TRUE(written.step());
                // The INSERT adds 100 rows. A smaller count would mean that the page, and this
                // query after it, got the connection halfway through the write.
                EXPECT_EQ(written.column_int64(0), 100) << "page " << i << " ran inside the write";
            }
        }
        const Outcome outcome = console.get();
        ASSERT_TRUE(outcome.ok) << outcome.text;
        if (c.reading) {
            EXPECT_EQ(json::parse(outcome.text), slow_read_rows(300));
        } else {
            // Each of the 100 written rows holds the table's 300, hence the sum of 30000.
            EXPECT_EQ(backend.sql("SELECT count(*), sum(rows) FROM written"),
                      json::parse(R"([["100","30000"]])"));
        }
    }
}

TEST(ConsoleBesideCommands, ChangesToTheDatabaseDuringAReadAreSafe) {
    testing::TempDir dir;
    struct Case {
        std::string what;
        // Sends the command, returns its table's name afterwards (empty once removed).
        std::function<std::string(Backend&, const std::string&)> command;
        // The command waits for the statement to end rather than run beside it.
        bool waits;
    };
    // Removal and the two moves of the whole database wait for the read to end, while the rename
    // and the edit run between its rows. The lambdas return the name the table has afterwards, so
    // that the checks below can find it.
    const Case cases[] = {
        {"removal",
         [](Backend& backend, const std::string& table) {
             EXPECT_EQ(backend.ok("invoke_remove", {{"table", table}}), nullptr);
             return std::string();
         },
         true},
        {"rename",
         [](Backend& backend, const std::string& table) {
             EXPECT_EQ(backend.ok("invoke_table_name_change", {{"old", table}, {"new", "改名"}}),
                       nullptr);
             return std::string("改名");
         },
         false},
        {"to a file",
         [&dir](Backend& backend, const std::string& table) {
             EXPECT_EQ(backend.ok("invoke_to_file_base", {{"file", (dir / "base.db").string()}}),
                       nullptr);
             return table;
         },
         true},
        {"to memory",
         [](Backend& backend, const std::string& table) {
             EXPECT_EQ(backend.ok("invoke_to_memory_base"), nullptr);
             return table;
         },
         true},
        {"an edit",
         [](Backend& backend, const std::string& table) {
             EXPECT_EQ(
                 backend.ok("invoke_update",
                            {{"table", table},
                             {"list", {"UPDATE \"" + table + "\" SET col_1 = '済' WHERE id = 7"}}}),
                 nullptr);
             return table;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Backend backend;
        const std::string table = backend.create_sheet(2, 300);
        auto console = run_in_console(backend, slow_read(table));
        ASSERT_FALSE(ended(console)) << "the statement ended before the command was sent";
        const std::string after = c.command(backend, table);
        // Looks at the moment the command has returned: the statement must be over if the command
        // waits for it, and still be running if it does not.
        EXPECT_EQ(backend.dispatcher.db().console_running(), !c.waits);

        const Outcome outcome = console.get();
        ASSERT_TRUE(outcome.ok) << outcome.text;
        // The read gives its full 100 rows with a count of 300 whatever the command did, even when
        // the table was renamed or removed.
        EXPECT_EQ(json::parse(outcome.text), slow_read_rows(300));
        if (after.empty()) {
            EXPECT_EQ(backend.err("invoke_info", {{"table", table}}), "no such table: " + table);
            continue;
        }
        EXPECT_EQ(backend.sql("SELECT count(*), max(id) FROM \"" + after + "\""),
                  json::parse(R"([["300","300"]])"));
        // Offset 6 with a limit of 1 is the seventh row, the one the edit touched. It must keep
        // its place in the order.
        EXPECT_EQ(backend.page(after, {"col_1"}, 6, 1)["ids"], json::array({7}));
    }
}

TEST(ConsoleBesideCommands, AStopEndsTheReadAndNeverTheCommandBetweenItsRows) {
    for (const bool command_holds : {false, true}) {
        SCOPED_TRACE(command_holds ? "asked while a command holds the connection"
                                   : "asked while the statement holds it");
        Backend backend;
        const std::string table = backend.create_sheet(2, 300);
        const DbManager& db = backend.dispatcher.db();
        auto console = run_in_console(backend, slow_read(table));
        ASSERT_FALSE(ended(console));
        if (command_holds) {
            // The statement gives way to this hold between two rows and stays pending.
            auto locked = db.lock();
            // The statement must still be pending while the lock is held. Had it ended, the stop
            // would have nothing to act on.
            ASSERT_FALSE(ended(console));
            EXPECT_TRUE(db.interrupt_console());
            // The command's own statements are not stopped by the request.
            sqlite::Statement count =
                locked->prepare_single("SELECT count(*) FROM \"" + table + "\"");
            ASSERT_TRUE(count.step());
            EXPECT_EQ(count.column_int64(0), 300);
        } else {
            EXPECT_TRUE(db.interrupt_console());
        }
        // The read takes seconds if left alone, so ending within two seconds after the stop shows
        // that it was cut short.
        ASSERT_EQ(console.wait_for(2s), std::future_status::ready) << "the stop did not end it";
        const Outcome outcome = console.get();
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.text, "interrupted");
        // A second stop finds nothing running. The page that follows then works, so the earlier
        // request does not linger on the connection; offset 290 of 300 rows leaves 10.
        EXPECT_FALSE(db.interrupt_console());
        EXPECT_EQ(backend.page(table, {"col_1"}, 290, 50)["ids"].size(), 10u);
    }
}

} // namespace
} // namespace tabvista
