// invoke_query_console: one statement, every value as text.
#include "support/backend.hpp"

#include <gtest/gtest.h>

namespace tabvista {
namespace {

using testing::Backend;
using testing::json;

// Runs SQL text through the console and compares the rows it returns, in which each value is a
// text whatever its stored type. backend.sql is the short way for a plain statement; tests that
// pass a header or limit, or expect a refusal, call the command itself. Besides the answers, the
// tests look at the data afterwards: a finished write is there for the next statement, a refused
// or failed one leaves the table as it was, and a limit shortens the answer but not the work. Each
// test has its own Backend, so several can create a table t.
TEST(Console, ValuesBecomeTextByTheirStoredType) {
    Backend backend;
    struct Case {
        std::string query;
        json rows;
    };
    // A row of exactly two texts is parsed from JSON, because {{"inf", "-inf"}} in braces would
    // build an object with the key "inf". A blob is listed by its byte values: hex 68 and 69 are
    // 104 and 105. 1e999 is beyond the range of a double and becomes infinity. The invalid byte ff
    // turns into U+FFFD, and that literal is split since "\xBD" followed by b would be read as one
    // longer escape.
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
    // The names come from the statement and not from its rows, so an empty result still has its
    // header row.
    EXPECT_EQ(run("SELECT 1 AS a WHERE 0"), json::parse(R"([["a"]])"));
    // A statement without result columns has no names to give, so even the header row is missing.
    EXPECT_EQ(run("CREATE TABLE t (x)"), json::array());
    EXPECT_EQ(backend.ok("invoke_query_console", {{"query", "SELECT 1 AS a"}, {"header", false}}),
              json::parse(R"([["1"]])"));
}

TEST(Console, ALimitKeepsTheFirstRowsAndAWritingStatementStillRunsToItsEnd) {
    Backend backend;
    backend.sql("CREATE TABLE t (n)");
    // Yields 1 to 10 in a column n. It ends in a plain FROM, so a case can append a WHERE to it or
    // put an INSERT in front.
    const std::string ten = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
                            "WHERE n < 10) SELECT n FROM r";
    struct Case {
        std::string query;
        json args;
        json rows;
    };
    // The header row does not count towards the limit: limit 3 with a header gives four rows. A
    // limit of 0 returns nothing, unlike in an export, where 0 stands for all rows.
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
        // This thread holds the connection while it asks for the stop, so interrupt_console has to
        // answer without waiting for the lock to be released.
        auto locked = db.lock();
        EXPECT_FALSE(db.interrupt_console());
        // A true result means that a row came back: the statement runs normally although a stop
        // was requested just before.
        EXPECT_EQ(locked->prepare_single("SELECT 2").step(), true);
    }
}

TEST(Console, WritesAreCommittedAndReportNoRows) {
    Backend backend;
    const std::string table = backend.create_sheet(1, 2);
    const std::string quoted = "\"" + table + "\"";
    EXPECT_EQ(backend.sql("UPDATE " + quoted + " SET col_1 = 'v'"), json::array());
    backend.sql("UPDATE " + quoted + " SET deleted_at = 5 WHERE id = 2");
    // No live-row condition is added: deleted rows and every column come back.
    EXPECT_EQ(backend.ok("invoke_query_console",
                         {{"query", "SELECT * FROM " + quoted}, {"header", true}}),
              json::parse(R"([["id","ordinal","deleted_at","col_1","col_1_real","col_1_date"],
                              ["1","1","","v","",""],["2","2","5","v","",""]])"));
    // The next command no longer finds the table, so the drop has taken effect when the console
    // answers.
    EXPECT_EQ(backend.sql("DROP TABLE " + quoted), json::array());
    EXPECT_EQ(backend.err("invoke_info", {{"table", table}}), "no such table: " + table);
}

TEST(Console, FailuresRunNothingOrUndoTheStatement) {
    Backend backend;
    backend.sql("CREATE TABLE t (x INTEGER UNIQUE)");
    struct Case {
        std::string query;
        std::string error;
    };
    // The second statement in a text is noticed before the first one runs. In (7), (8), (7) the
    // third row fails after two were inserted, and these are undone. The overflow comes at the
    // third row of a SELECT, since the smallest 64-bit integer has no positive counterpart; the
    // two rows already read are not returned.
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
    // Covers both inserts above: neither the 1 of the refused pair nor the 7 and 8 before the
    // duplicate may remain.
    EXPECT_EQ(backend.sql("SELECT count(*) FROM t"), json::parse(R"([["0"]])"));
}

TEST(Console, AStatementHoldingANulIsRefusedAndNothingRuns) {
    using namespace std::string_literals;
    Backend backend;
    backend.sql("CREATE TABLE t (x)");
    backend.sql("INSERT INTO t VALUES (1), (2), (3)");
    // The s suffix keeps the characters behind the NUL, where a plain literal would end. Cut at
    // its NUL, the first text would be "DELETE FROM t" and would empty the table.
    const std::string cases[] = {
        "DELETE FROM t\0 WHERE x = 3"s,
        "\0DELETE FROM t"s,
        "DELETE FROM t WHERE x = 3;\0"s,
    };
    for (const std::string& query : cases) {
        SCOPED_TRACE(json(query).dump());
        // The position counts from 0: the three texts hold their NUL at bytes 13, 0 and 26. The
        // last one is refused although nothing follows its NUL.
        EXPECT_EQ(backend.err("invoke_query_console", {{"query", query}}),
                  "the SQL text holds a NUL character (at byte " +
                      std::to_string(query.find('\0')) +
                      "); SQLite would ignore everything after it");
        EXPECT_EQ(backend.sql("SELECT group_concat(x) FROM t"), json::parse(R"([["1,2,3"]])"));
    }
}

} // namespace
} // namespace tabvista
