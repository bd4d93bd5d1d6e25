// The console's results kept by the backend: invoke_console_run answers with the first rows
// stored, the statement goes on alone, every row is read back a block at a time (in the
// statement's order or sorted), and a result is dropped with its tab.
#include "invoke/console_results.hpp"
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

// The numbers 1 to `rows` as a statement.
std::string counting(int rows, const std::string& select = "n") {
    // The first member is given without a test, so even a count below 1 yields one row. `select`
    // may shape the columns, as in "n, 'r' || n AS name", which gives 1 and r1 first.
    return "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < " +
           std::to_string(rows) + ") SELECT " + select + " FROM r";
}

// A read that takes seconds and gives 1,000 rows along the way.
const std::string kSlowRead =
    "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 6000000) "
    "SELECT n FROM r WHERE n % 6000 = 0";

json rows(Backend& backend, std::uint64_t result, std::uint64_t offset, std::uint64_t limit,
          json extra = json::object()) {
    // `extra` is a copy that carries optional arguments such as sortColumn; the three named ones
    // are set last and win over the same keys in it.
    extra["result"] = result;
    extra["offset"] = offset;
    extra["limit"] = limit;
    return backend.ok("invoke_console_rows", extra);
}

// Waits until the result's statement has ended; its state then.
json wait_until_done(Backend& backend, std::uint64_t result) {
    const auto give_up = Clock::now() + 60s;
    // A limit of 0 brings no rows, just the state: how many rows are stored, whether the statement
    // is done and its error.
    json state = rows(backend, result, 0, 0);
    // The two defaults differ on purpose: a state without `done` ends this loop at once and then
    // fails the check below it, instead of polling for a minute.
    while (!state.value("done", true) && Clock::now() < give_up) {
        std::this_thread::sleep_for(10ms);
        state = rows(backend, result, 0, 0);
    }
    EXPECT_TRUE(state.value("done", false)) << "the statement did not end";
    return state;
}

std::uint64_t run(Backend& backend, const std::string& query) {
    const json answer = backend.ok("invoke_console_run", {{"query", query}});
    // The answer comes when the first rows are stored, so the statement may still be running when
    // the number is returned. The typed 0 makes value() read the number as 64 bits wide.
    return answer.value("result", std::uint64_t{0});
}

TEST(ConsoleResult, AnswersWithTheFirstRowsAndKeepsEveryRowOfALongRead) {
    Backend backend;
    const json answer =
        backend.ok("invoke_console_run", {{"query", counting(300000, "n, 'r' || n AS name")}});
    EXPECT_EQ(answer["columns"], json::parse(R"(["n","name"])"));
    const std::uint64_t result = answer["result"];
    // The answer comes with a screen of rows stored, long before the statement's end.
    EXPECT_GE(answer["rows"].get<int>(), 256);
    // Shows that the answer did not wait for all 300,000 rows; the checks on complete blocks start
    // after wait_until_done.
    EXPECT_FALSE(answer["done"].get<bool>());

    const json done = wait_until_done(backend, result);
    EXPECT_EQ(done["rows"], 300000);
    EXPECT_EQ(done["error"], nullptr);
    struct Case {
        std::uint64_t offset;
        std::uint64_t limit;
        std::vector<int> numbers;
    };
    // Offsets count from 0 and ids from 1, so offset 150000 begins at row 150001. A block that
    // runs past the end is cut short, one that starts at the end is empty, and a limit of 0 gives
    // no rows, unlike on a sheet's page.
    const Case cases[] = {
        {0, 3, {1, 2, 3}},
        {150000, 2, {150001, 150002}},
        {299998, 10, {299999, 300000}},
        {300000, 10, {}},
        {5, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.limit));
        const json block = rows(backend, result, c.offset, c.limit);
        json data = json::array();
        json ids = json::array();
        // Cells come back as texts and ids as numbers, so the same n is stored in two forms.
        for (const int n : c.numbers) {
            data.push_back({std::to_string(n), "r" + std::to_string(n)});
            ids.push_back(n);
        }
        EXPECT_EQ(block["data"], data);
        EXPECT_EQ(block["ids"], ids);
        // The total is the whole result's, however few rows the block holds.
        EXPECT_EQ(block["rows"], 300000);
    }
}

TEST(ConsoleResult, ValuesAndShapesAreThoseOfTheConsoleQuery) {
    Backend backend;
    backend.sql("CREATE TABLE t (x)");
    // Between them these give values whose text form is easily altered (NULL, a blob, infinity,
    // bytes that are not valid UTF-8), columns without rows, a write with and without RETURNING,
    // no statement at all, and a name with a space before trailing blanks.
    const std::string cases[] = {
        "SELECT 1 AS a, 2.5, NULL, x'6869', 'a', 3.0, 1e21, -1e999, CAST(x'61ff62' AS TEXT)",
        "SELECT 1 AS a WHERE 0",
        "INSERT INTO t VALUES (1), (2)",
        "INSERT INTO t VALUES (3) RETURNING x, x * 2 AS twice",
        "  -- only a comment",
        "SELECT 'x' AS \"a b\";  \n",
    };
    for (const std::string& query : cases) {
        SCOPED_TRACE(query);
        const json answer = backend.ok("invoke_console_run", {{"query", query}});
        // Each of these ends within its first rows, so the state in the answer is already final.
        EXPECT_TRUE(answer["done"].get<bool>());
        const json block = rows(backend, answer["result"], 0, 100);
        // The same statement again on the old command, which gives the same rows and names.
        backend.sql("DELETE FROM t WHERE x = 3");
        const json expected =
            backend.ok("invoke_query_console", {{"query", query}, {"header", true}});
        // With `header` the old command puts the names in row 0. A statement without columns gives
        // an empty array, so there is no row 0 to read and the loop below, which starts at 1, does
        // not run.
        json names = expected.empty() ? json::array() : expected[0];
        json data = json::array();
        for (std::size_t i = 1; i < expected.size(); ++i) {
            data.push_back(expected[i]);
        }
        EXPECT_EQ(answer["columns"], names);
        EXPECT_EQ(block["data"], data);
        EXPECT_EQ(answer["rows"], data.size());
        EXPECT_EQ(block["rows"], data.size());
    }
    // Both inserts ran once each through the new command, and the one of the old command.
    EXPECT_EQ(backend.sql("SELECT group_concat(x) FROM t"), json::parse(R"([["1,2,1,2"]])"));
}

TEST(ConsoleResult, FailuresBeforeTheFirstRowsLeaveNoResultLaterOnesAreTold) {
    Backend backend;
    // Row n asks for abs of the smallest 64-bit integer, which has no positive counterpart, so
    // SQLite raises an error there. The rows before it are computed normally, which lets a test
    // choose how far a statement gets.
    const auto overflow_at = [](int n) {
        return counting(2000, "CASE WHEN n = " + std::to_string(n) +
                                  " THEN abs(-9223372036854775807 - 1) ELSE n END");
    };
    struct Case {
        std::string query;
        std::string error;
    };
    // The overflow at row 100 falls before the first 256 rows are complete, so no answer has gone
    // out and the command itself can fail, as it does for text that cannot be run.
    const Case refused[] = {
        {"SELEC 1", "near \"SELEC\": syntax error"},
        {"SELECT 1; SELECT 2", "the text holds more than one SQL statement; only one is allowed"},
        {"SELECT ?", "the statement needs 1 parameter but none were given"},
        {overflow_at(100), "integer overflow"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(backend.err("invoke_console_run", {{"query", c.query}}), c.error);
    }

    // Past the first rows the answer has gone: the result tells of the failure and holds none.
    const json answer = backend.ok("invoke_console_run", {{"query", overflow_at(1500)}});
    // Row 1500 lies past what the answer waited for, so the command succeeds and the failure can
    // be told only through the result.
    ASSERT_FALSE(answer["done"].get<bool>());
    const json failed = wait_until_done(backend, answer["result"]);
    EXPECT_EQ(failed["error"], "integer overflow");
    // The rows stored before row 1500 are given up too, so a failed result cannot be taken for a
    // short complete one.
    EXPECT_EQ(failed["rows"], 0);
    EXPECT_EQ(rows(backend, answer["result"], 0, 10)["data"], json::array());

    EXPECT_EQ(backend.ok("invoke_console_drop", {{"results", json::array({answer["result"]})}}),
              nullptr);
    // A dropped number gets an error of its own, not an empty block.
    EXPECT_EQ(backend.err("invoke_console_rows",
                          {{"result", answer["result"]}, {"offset", 0}, {"limit", 1}}),
              "there is no console result " + answer["result"].dump() + " (it was dropped)");
    // One bad number refuses the whole list.
    EXPECT_EQ(backend.err("invoke_console_drop", {{"results", {1, -2}}}),
              "invalid args `results` for command `invoke_console_drop`: invalid value: integer "
              "`-2`, expected an unsigned 64-bit integer");
}

TEST(ConsoleResult, SortsByAColumnOnceCompleteTiesInTheStatementsOrder) {
    Backend backend;
    backend.sql("CREATE TABLE t (v)");
    // 1 … 9 by row: b2, 10, "", a10, -2.5, A9, 9, a9, B1
    backend.sql("INSERT INTO t VALUES ('b2'), ('10'), (''), ('a10'), ('-2.5'), ('A9'), (9), "
                "('a9'), ('B1')");
    // Ordered by rowid, so a row's id in the result equals its rowid, which the second column
    // carries as a text. The lambda below relies on that.
    const std::uint64_t result = run(backend, "SELECT v, rowid FROM t ORDER BY rowid");
    const auto sorted = [&](std::uint64_t column, bool descending) {
        const json block =
            rows(backend, result, 0, 100, {{"sortColumn", column}, {"descending", descending}});
        std::vector<int> ids;
        for (const json& id : block["ids"]) {
            ids.push_back(id.get<int>());
        }
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // Each row comes whole: its own texts beside its number.
            EXPECT_EQ(block["data"][i][1], std::to_string(ids[i]));
        }
        return ids;
    };
    // The empty cell comes first, then the numbers by value (-2.5, 9, 10), then the texts, whose
    // digits count as numbers: A9, a9, a10, B1, b2.
    EXPECT_EQ(sorted(0, false), (std::vector<int>{3, 5, 7, 2, 6, 8, 4, 9, 1}));
    // The exact reverse, because no two of these values are equal; the ties further down behave
    // differently.
    EXPECT_EQ(sorted(0, true), (std::vector<int>{1, 9, 4, 8, 6, 2, 7, 5, 3}));
    EXPECT_EQ(sorted(1, true), (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    // A block further on in the sorted order.
    EXPECT_EQ(rows(backend, result, 7, 5, {{"sortColumn", 0}})["ids"], json::array({9, 1}));
    // Columns are counted from 0, so a result of two columns has 0 and 1.
    EXPECT_EQ(backend.err("invoke_console_rows",
                          {{"result", result}, {"offset", 0}, {"limit", 5}, {"sortColumn", 2}}),
              "the result has no column 2");

    // Ties keep the statement's order whichever way the column is sorted.
    const std::uint64_t ties = run(backend, "SELECT v % 2 FROM (" + counting(6, "n AS v") + ")");
    // 1 to 6 modulo 2 gives 1, 0, 1, 0, 1, 0: the zeros stand in rows 2, 4 and 6.
    EXPECT_EQ(rows(backend, ties, 0, 10, {{"sortColumn", 0}})["ids"],
              json::array({2, 4, 6, 1, 3, 5}));
    // The groups change places but the rows inside each keep rising, so reading the ascending
    // order backwards would not do.
    EXPECT_EQ(rows(backend, ties, 0, 10, {{"sortColumn", 0}, {"descending", true}})["ids"],
              json::array({1, 3, 5, 2, 4, 6}));
}

TEST(ConsoleResult, AResultStillBeingReadIsSortedOnlyOnceComplete) {
    Backend backend;
    const json answer = backend.ok("invoke_console_run", {{"query", kSlowRead}});
    ASSERT_FALSE(answer["done"].get<bool>()) << "the read ended before it could be sorted";
    // Refused, not sorted over the rows so far: later rows could still belong anywhere in the
    // order.
    EXPECT_EQ(
        backend.err("invoke_console_rows",
                    {{"result", answer["result"]}, {"offset", 0}, {"limit", 5}, {"sortColumn", 0}}),
        "the result is still being read: it can be sorted once it is complete");
    // Unsorted, the rows stored so far are there already.
    EXPECT_EQ(rows(backend, answer["result"], 0, 2)["data"],
              json::parse(R"([["6000"],["12000"]])"));
    // 6,000,000 numbers with one kept in 6,000 make 1,000 rows.
    EXPECT_EQ(wait_until_done(backend, answer["result"])["rows"], 1000);
    // The cells are texts but sort by value: compared as plain text, 996000 would come before
    // 6000000.
    EXPECT_EQ(
        rows(backend, answer["result"], 0, 2, {{"sortColumn", 0}, {"descending", true}})["data"],
        json::parse(R"([["6000000"],["5994000"]])"));
}

TEST(ConsoleResult, AHeldResultIsASnapshotThatBlocksNothing) {
    testing::TempDir dir;
    Backend backend;
    const std::string table = backend.create_sheet(2, 3000);
    const std::string quoted = "\"" + table + "\"";
    // Gives each row a text of its own, so a value read later can be traced to its row.
    backend.sql("UPDATE " + quoted + " SET col_1 = 'v' || id");
    const std::uint64_t result = run(backend, "SELECT id, col_1 FROM " + quoted);
    wait_until_done(backend, result);
    // Starts ten rows before the end, so the block holds rows 2991 to 3000 and its index 9 is the
    // last one.
    const json before = rows(backend, result, 2990, 20);

    // None of these waits for the result: it holds nothing on the sheets' connection.
    const auto asked = Clock::now();
    backend.sql("UPDATE " + quoted + " SET col_1 = 'changed'");
    EXPECT_EQ(backend.ok("invoke_to_file_base", {{"file", (dir / "base.db").string()}}), nullptr);
    // By now the table has been changed and moved to a file, and here it goes altogether; the
    // result must still give the old texts.
    EXPECT_EQ(backend.ok("invoke_remove", {{"table", table}}), nullptr);
    EXPECT_EQ(backend.ok("invoke_to_memory_base"), nullptr);
    EXPECT_LT(Clock::now() - asked, 5s);
    EXPECT_FALSE(backend.dispatcher.db().console_running());

    const json after = rows(backend, result, 2990, 20);
    EXPECT_EQ(after, before);
    EXPECT_EQ(after["data"][9], json::parse(R"(["3000","v3000"])"));

    // Reading a result never waits for the sheets' connection, whoever holds it.
    auto locked = backend.dispatcher.db().lock();
    // Read on another thread, so that its wait can be bounded while this thread goes on holding
    // the lock.
    auto read = std::async(std::launch::async, [&] { return rows(backend, result, 0, 1); });
    ASSERT_EQ(read.wait_for(5s), std::future_status::ready) << "the read waited for the database";
    // Parsed from text because nested braces around two strings would make an object, {"1": "v1"},
    // not an array of one row.
    EXPECT_EQ(read.get()["data"], json::parse(R"([["1","v1"]])"));
}

TEST(ConsoleResult, DroppingStopsAReadAndLetsAWriteRunToItsEnd) {
    Backend backend;
    const DbManager& db = backend.dispatcher.db();
    backend.sql("CREATE TABLE t (n)");
    struct Case {
        std::string what;
        std::string query;
        json drop;
    };
    // The 0 in the first case is replaced by the real result number once the statement has been
    // started. The write returns its rows, so it too answers before its end and can be dropped
    // while it runs.
    const Case cases[] = {
        {"a read, dropped by number", kSlowRead, {{"results", json::array({0})}}},
        {"a read, with every result", kSlowRead, {{"all", true}}},
        {"a write", "INSERT INTO t " + counting(200000) + " RETURNING n", {{"all", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A finished result from before: dropping by number must leave it alone, dropping all must
        // take it along.
        const std::uint64_t kept = run(backend, "SELECT 1");
        const json answer = backend.ok("invoke_console_run", {{"query", c.query}});
        ASSERT_FALSE(answer["done"].get<bool>()) << "the statement ended before the drop";
        json drop = c.drop;
        if (drop.contains("results")) {
            drop["results"] = json::array({answer["result"]});
        }
        EXPECT_EQ(backend.ok("invoke_console_drop", drop), nullptr);
        // The result is gone as soon as the drop has answered, even where the write behind it is
        // still running.
        EXPECT_FALSE(backend
                         .call("invoke_console_rows",
                               {{"result", answer["result"]}, {"offset", 0}, {"limit", 1}})
                         .ok);
        // The next statement waits for this one to end, which a stopped read does at once.
        const auto asked = Clock::now();
        // 200000 shows that the write ran to its end although its result was dropped; a read
        // leaves the table empty.
        EXPECT_EQ(backend.sql("SELECT count(*) FROM t"),
                  json::array({json::array({c.query == kSlowRead ? "0" : "200000"})}));
        // The write is not timed, as the count has to wait for all of its rows.
        if (c.query == kSlowRead) {
            EXPECT_LT(Clock::now() - asked, 1s) << "the dropped read was not stopped";
        }
        // `kept` can still be read exactly when the drop named a number.
        EXPECT_EQ(
            backend.call("invoke_console_rows", {{"result", kept}, {"offset", 0}, {"limit", 1}}).ok,
            !drop.contains("all"));
        EXPECT_FALSE(db.console_running());
        // Empties the table, so the count of a later case starts from 0.
        backend.sql("DELETE FROM t");
    }
}

TEST(ConsoleResult, AStopEndsTheStatementAndTheResultTellsOfIt) {
    Backend backend;
    const json answer = backend.ok("invoke_console_run", {{"query", kSlowRead}});
    ASSERT_FALSE(answer["done"].get<bool>());
    // True when there was a running statement to stop; the same call below answers false once none
    // is left.
    EXPECT_EQ(backend.ok("invoke_interrupt_console"), true);
    const json stopped = wait_until_done(backend, answer["result"]);
    EXPECT_EQ(stopped["error"], "interrupted");
    // As with an error in mid-read, the rows stored before the stop are not kept.
    EXPECT_EQ(stopped["rows"], 0);
    // Nothing is left running, and the connection serves the next statement.
    EXPECT_EQ(backend.ok("invoke_interrupt_console"), false);
    EXPECT_EQ(backend.sql("SELECT 2"), json::parse(R"([["2"]])"));
}

TEST(ConsoleResult, PagesOfTheWindowComeBetweenTheRowsOfAFillingRead) {
    Backend backend;
    const std::string table = backend.create_sheet(2, 300);
    // The subquery counts the very sheet the pages are read from, so the read and the pages share
    // a table. Its 300 in the last row shows that the count was right.
    const std::string query =
        "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 6000000) "
        "SELECT n, (SELECT count(*) FROM \"" +
        table + "\") FROM r WHERE n % 6000 = 0";
    const json answer = backend.ok("invoke_console_run", {{"query", query}});
    ASSERT_FALSE(answer["done"].get<bool>());
    // Five pages of 50, at offsets 0 to 200, all inside the 300 rows, so a full 50 ids is due each
    // time.
    for (int i = 0; i < 5; ++i) {
        const auto asked = Clock::now();
        EXPECT_EQ(
            backend.page(table, {"col_1"}, static_cast<std::uint64_t>(i) * 50, 50)["ids"].size(),
            50u);
        EXPECT_LT(Clock::now() - asked, 500ms) << "page " << i;
    }
    // Without this the time limits would prove nothing: a read already finished could not have
    // held up a page.
    EXPECT_FALSE(rows(backend, answer["result"], 0, 0)["done"].get<bool>())
        << "the read ended before the pages were all asked for";
    const json done = wait_until_done(backend, answer["result"]);
    EXPECT_EQ(done["rows"], 1000);
    EXPECT_EQ(rows(backend, answer["result"], 999, 1)["data"],
              json::parse(R"([["6000000","300"]])"));
}

TEST(ConsoleResult, AReadWaitingForABusyStoreLetsTheWindowsPagesIn) {
    Backend backend;
    const std::string table = backend.create_sheet(2, 300);
    // A long result whose first sort keeps the store busy for a second or more.
    const std::uint64_t sorted = run(backend, counting(600000, "n, 'x' || n"));
    wait_until_done(backend, sorted);
    const json filling = backend.ok("invoke_console_run", {{"query", counting(1500000)}});
    ASSERT_FALSE(filling["done"].get<bool>());
    // Sorts the finished result while the other one is still being filled, so both need the store
    // at the same time.
    auto sort = std::async(std::launch::async, [&] {
        return rows(backend, sorted, 0, 1, {{"sortColumn", 1}, {"descending", true}});
    });
    std::this_thread::sleep_for(100ms);
    for (int i = 0; i < 5; ++i) {
        const auto asked = Clock::now();
        EXPECT_EQ(backend.page(table, {"col_1"}, 0, 10)["ids"].size(), 10u);
        EXPECT_LT(Clock::now() - asked, 500ms) << "page " << i;
    }
    // A wait of zero only polls. The sort must still be running, or the pages did not overlap with
    // a busy store.
    EXPECT_NE(sort.wait_for(0s), std::future_status::ready)
        << "the sort ended before the pages were all asked for";
    // The digits after the x count as a number; compared as plain text, x99999 would come first.
    EXPECT_EQ(sort.get()["data"], json::parse(R"([["600000","x600000"]])"));
    // The filling statement had to wait for the store, yet no row may be lost: the total and the
    // last row are both checked.
    EXPECT_EQ(wait_until_done(backend, filling["result"])["rows"], 1500000);
    EXPECT_EQ(rows(backend, filling["result"], 1499999, 1)["data"],
              json::parse(R"([["1500000"]])"));
}

TEST(ConsoleResult, ALongResultIsReadAndCountedWhileItsRowsAreStored) {
    Backend backend;
    // Rows come as fast as SQLite makes them: the store takes batch after batch.
    const json filling = backend.ok("invoke_console_run", {{"query", counting(3000000)}});
    ASSERT_FALSE(filling["done"].get<bool>());
    const std::uint64_t result = filling["result"];
    std::uint64_t counted = 0;
    for (int i = 0; i < 3; ++i) {
        // Each ask comes in between two batches, not after the last one.
        const json first = rows(backend, result, 0, 1);
        // An ask that had waited for the store until the statement's end would find it done.
        ASSERT_FALSE(first["done"].get<bool>()) << "ask " << i << " waited for the whole result";
        EXPECT_EQ(first["data"], json::parse(R"([["1"]])"));
        const auto now = first["rows"].get<std::uint64_t>();
        // Rows are only added while the statement runs, so a later ask cannot report fewer.
        EXPECT_GE(now, counted);
        counted = now;
        std::this_thread::sleep_for(20ms);
    }
    // The last ask still came before the final row, so the counts above were taken from a growing
    // result.
    EXPECT_LT(counted, 3000000u);
    EXPECT_EQ(wait_until_done(backend, result)["rows"], 3000000);
}

TEST(ConsoleSortKey, OrdersEmptyCellsNumbersAndTextAsTheGridShowsThem) {
    // Each text sorts before the next.
    const std::vector<std::string> ascending = {
        "",    "-2.5", "-0",  "0.5",   "9",    "10",  "100", "+1", "-",   "-x", ".5",
        "1e2", "a",    "A1",  "a1",    "a01b", "a1c", "A2",  "a9", "a10", "ab", "B",
        "b2",  "b10",  "inf", "x.5.5", "Ω",    "あ",  "い",  "カ", "漢",
    };
    // Comparing neighbours is enough, as the order carries over from pair to pair. Written as i +
    // 1 < size() so that an empty list would not wrap the unsigned size around.
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        SCOPED_TRACE("\"" + ascending[i] + "\" before \"" + ascending[i + 1] + "\"");
        // Forms such as +1, .5 and 1e2 sort among the texts, after 100. Inside a text, digits
        // compare by value, so a01b stands between a1 and a1c and a9 before a10, while case
        // decides only between texts that are otherwise equal, as in A1 before a1.
        EXPECT_LT(console_sort_key(ascending[i]), console_sort_key(ascending[i + 1]));
    }
    // Numbers of one value are one key; texts equal but for case are not.
    EXPECT_EQ(console_sort_key("1"), console_sort_key("1.0"));
    // Equal keys leave such rows as ties, which a sorted result keeps in the statement's order.
    EXPECT_EQ(console_sort_key("0"), console_sort_key("-0"));
    EXPECT_NE(console_sort_key("a"), console_sort_key("A"));
}

} // namespace
} // namespace tabvista
