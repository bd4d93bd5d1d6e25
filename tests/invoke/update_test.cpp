// invoke_update: the edit buffer's statements, all or nothing.
#include "support/backend.hpp"
#include "support/fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tabvista {
namespace {

using testing::Backend;
using testing::json;
using testing::TempDir;

// Gives each test its own sheet with three rows, ids 1 to 3, whose col_1 reads r1, r2 and r3. A
// list that was undone must leave exactly these texts, and column_1() reads them back.
class Edits : public ::testing::Test {
protected:
    Backend backend;
    std::string table;
    // The name in double quotes, for use inside SQL text. The command's table argument takes the
    // bare name.
    std::string quoted;

    void SetUp() override {
        table = backend.create_sheet(2, 3);
        quoted = "\"" + table + "\"";
        backend.sql("UPDATE " + quoted + " SET col_1 = 'r' || id");
    }

    // Hands back the outcome without judging it, since the tests expect failures as often as
    // successes.
    Outcome update(const std::vector<std::string>& list) {
        return backend.call("invoke_update", {{"table", table}, {"list", list}});
    }

    // Reads the table itself rather than a page, in the order of ids, so neither a change of
    // ordinal nor a mark in deleted_at would hide a row from it.
    json column_1() { return backend.sql("SELECT col_1 FROM " + quoted + " ORDER BY id"); }
};

TEST_F(Edits, AFailingStatementUndoesTheWholeList) {
    // The first statement succeeds before the second names a missing column. Row 1 reading r1
    // afterwards shows that finished work was undone too, and row 3 that the list did not go on.
    const Outcome outcome = update({
        "UPDATE " + quoted + " SET col_1 = 'changed' WHERE id = 1",
        "UPDATE " + quoted + " SET nope = 'x' WHERE id = 2",
        "UPDATE " + quoted + " SET col_1 = 'changed' WHERE id = 3",
    });
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.text, "no such column: nope");
    EXPECT_EQ(column_1(), json::parse(R"([["r1"],["r2"],["r3"]])"));
}

TEST_F(Edits, ARetryAfterAFailureInsertsOnce) {
    // The ordinal 1.5 places the new row between r1 and r2.
    const std::string insert = "INSERT INTO " + quoted + " (ordinal, col_1) VALUES (1.5, 'new')";
    // The insert runs, then the unknown column nope makes the list fail. Had the insert stayed,
    // the retry would leave two rows reading new.
    EXPECT_FALSE(update({insert, "UPDATE " + quoted + " SET col_1 = 1/0 + nope"}).ok);
    EXPECT_TRUE(update({insert}).ok);
    EXPECT_EQ(backend.page(table, {"col_1"})["data"],
              json::parse(R"([["r1"],["new"],["r2"],["r3"]])"));
}

TEST_F(Edits, EachEntryMustBeOneStatementWithoutParametersOrRows) {
    struct Case {
        std::string sql;
        std::string error;
    };
    // The refusals come from different stages: some from the text alone, such as a second
    // statement or a COMMIT, others from SQLite, such as the duplicate id or the missing table.
    // Transaction words are recognised in small letters and behind a comment, and the message
    // quotes the entry unchanged, leading blanks included.
    const Case cases[] = {
        {"UPDATE " + quoted + " SET col_1 = 'a'; UPDATE " + quoted + " SET col_1 = 'b'",
         "the text holds more than one SQL statement; only one is allowed"},
        {"UPDATE " + quoted + " SET col_1 = ?",
         "the statement needs 1 parameter but none were given"},
        {"SELECT * FROM " + quoted, "the statement returned rows where none were expected"},
        {"COMMIT", "an edit statement must not control transactions: COMMIT"},
        {"  /* x */ begin", "an edit statement must not control transactions:   /* x */ begin"},
        {"ROLLBACK TO x", "an edit statement must not control transactions: ROLLBACK TO x"},
        {"UPDATE " + quoted + " SET id = 1 WHERE id = 2",
         "UNIQUE constraint failed: " + table + ".id"},
        {"UPDATE Tmissing SET col_1 = 'a'", "no such table: Tmissing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // The bad entry comes after a good one, so the check of column_1() covers undoing as well
        // as refusing.
        const Outcome outcome =
            update({"UPDATE " + quoted + " SET col_1 = 'first' WHERE id = 1", c.sql});
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.text, c.error);
        EXPECT_EQ(column_1(), json::parse(R"([["r1"],["r2"],["r3"]])"));
    }
}

TEST_F(Edits, TransactionControlIsRefusedHoweverTheStatementBegins) {
    // Had any of these run, part of the list could have stayed applied after its last statement
    // failed: committed by it, or run after it outside the list's savepoint.
    const std::string cases[] = {
        ";COMMIT",
        "/* c */ COMMIT",
        "  ;;END",
        "-- c\n; ROLLBACK",
        "SAVEPOINT x",
        "RELEASE x",
        ";RELEASE tabvista_update",
        "ROLLBACK",
        "; ROLLBACK TO tabvista_update",
        "/**/;BEGIN",
    };
    // Numbers the cases, which gives each its own text, 'new 1', 'new 2' and so on. count() then
    // sees the rows of the current case alone, although those of earlier cases stay in the sheet.
    int n = 0;
    for (const std::string& control : cases) {
        SCOPED_TRACE(control);
        const std::string value = "'new " + std::to_string(++n) + "'";
        const std::string insert =
            "INSERT INTO " + quoted + " (ordinal, col_1) VALUES (9, " + value + ")";
        const auto count = [&] {
            return backend.sql("SELECT count(*) FROM " + quoted + " WHERE col_1 = " + value);
        };

        // The control statement stands between two inserts and a failing update follows. A COMMIT
        // that ran would keep the first insert, and a second insert outside the savepoint would
        // survive the failure, so count() would not be 0.
        const Outcome outcome =
            update({insert, control, insert, "UPDATE " + quoted + " SET nope = 1"});
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.text, "an edit statement must not control transactions: " + control);
        EXPECT_EQ(count(), json::parse(R"([["0"]])"));
        // The list's savepoint is gone, and no transaction of the list's making is left open.
        EXPECT_FALSE(backend.call("invoke_query_console", {{"query", "ROLLBACK"}}).ok);

        // The same insert, sent on its own, has to work at once: the refused list must not leave
        // the connection in a state that blocks later edits.
        ASSERT_TRUE(update({insert}).ok);
        EXPECT_EQ(count(), json::parse(R"([["1"]])"));
    }
    // Three rows from the start plus one successful insert for each of the ten cases.
    EXPECT_EQ(backend.ok("invoke_info", {{"table", table}})["total"], 3 + n);
}

TEST_F(Edits, OnlyRowsOfTheDatabasesTablesAreReadAndChanged) {
    const testing::TempDir dir;
    const std::string attached = (dir / "attached.db").string();
    const std::string vacuumed = (dir / "vacuumed.db").string();
    // Something outside the main database that exists, so the statements naming it are refused for
    // where it lives and not because it is missing.
    backend.sql("CREATE TEMP TABLE scratch (a)");
    // Taken before the cases run and compared after them, which would bring out a table, trigger
    // or column that slipped through.
    const std::string schema_before = backend.sql("SELECT sql FROM sqlite_master").dump();
    const std::string prefix =
        "an edit statement may only read and change rows of the database's tables, not ";
    struct Case {
        std::string sql;
        std::string error;
    };
    const auto refused = [&](const std::string& sql, const std::string& act) {
        return Case{sql, prefix + act + ": " + sql};
    };
    const Case cases[] = {
        // After this the next statement could rewrite sqlite_master, and the next mode switch
        // would carry the broken schema into the saved file.
        refused("PRAGMA writable_schema = 1", "run PRAGMA writable_schema"),
        refused("PRAGMA main.writable_schema = ON", "run PRAGMA writable_schema"),
        refused("PRAGMA journal_mode = OFF", "run PRAGMA journal_mode"),
        refused("DELETE FROM sqlite_sequence", "change main.sqlite_sequence"),
        refused("ATTACH '" + attached + "' AS other", "attach a database file (ATTACH or VACUUM)"),
        refused("INSERT INTO temp.scratch VALUES (1)", "change temp.scratch"),
        refused("UPDATE " + quoted + " SET col_1 = (SELECT a FROM temp.scratch)",
                "read temp.scratch"),
        refused("CREATE TABLE extra (a)", "change the database's schema"),
        refused("DROP TABLE " + quoted, "change the database's schema"),
        refused("ALTER TABLE " + quoted + " ADD COLUMN col_9 TEXT", "change the database's schema"),
        refused("CREATE TRIGGER stamp AFTER UPDATE ON " + quoted + " BEGIN SELECT 1; END",
                "change the database's schema"),
        refused("ANALYZE", "change the database's schema"),
        // SQLite refuses these two itself, inside the list's savepoint and without writable_schema.
        {"VACUUM INTO '" + vacuumed + "'", "cannot VACUUM from within a transaction"},
        {"UPDATE sqlite_master SET sql = 'x' WHERE name = '" + table + "'",
         "table sqlite_master may not be modified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // A good update stands on either side, so r1 shows that the earlier one was undone and r3
        // that the later one did not take effect.
        const Outcome outcome =
            update({"UPDATE " + quoted + " SET col_1 = 'first' WHERE id = 1", c.sql,
                    "UPDATE " + quoted + " SET col_1 = 'last' WHERE id = 3"});
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.text, c.error);
        EXPECT_EQ(column_1(), json::parse(R"([["r1"],["r2"],["r3"]])"));
    }
    EXPECT_EQ(backend.sql("PRAGMA writable_schema"), json({{"0"}}));
    EXPECT_EQ(backend.sql("SELECT sql FROM sqlite_master").dump(), schema_before);
    // A database left attached by a case would be a third entry here.
    EXPECT_EQ(backend.sql("PRAGMA database_list").size(), 2u); // main and temp
    EXPECT_FALSE(std::filesystem::exists(attached));
    EXPECT_FALSE(std::filesystem::exists(vacuumed));

    // What the grid writes, and reads of other sheets, still run; so does a DELETE.
    const std::string other = "\"" + backend.create_sheet(1, 1) + "\"";
    backend.sql("UPDATE " + other + " SET col_1 = 'elsewhere'");
    // The subquery reads another sheet, which is allowed because it belongs to the same database,
    // unlike temp.scratch above.
    ASSERT_TRUE(
        update({"UPDATE " + quoted + " SET col_1 = (SELECT col_1 FROM " + other + ") WHERE id = 1",
                "DELETE FROM " + quoted + " WHERE id = 2",
                "INSERT INTO " + quoted + " (ordinal, col_1) VALUES (4, upper('new'))"})
            .ok);
    // Row 2 is really gone from the table, not marked as deleted, so column_1() gives ids 1 and 3
    // and then the new row.
    EXPECT_EQ(column_1(), json::parse(R"([["elsewhere"],["r3"],["NEW"]])"));
    // The console is a full console still.
    EXPECT_EQ(backend.sql("PRAGMA writable_schema = 1"), json::array());
    // Switches the setting back off, so that the rest of the test runs without it.
    backend.sql("PRAGMA writable_schema = 0");
    EXPECT_EQ(backend.sql("ATTACH '" + attached + "' AS other"), json::array());
    // The same ATTACH does create the file when the console runs it, which gives the earlier check
    // for its absence its weight.
    EXPECT_TRUE(std::filesystem::exists(attached));
}

TEST_F(Edits, AStatementHoldingANulIsRefusedBeforeAnythingRuns) {
    using namespace std::string_literals;
    // The s suffix builds the strings with their full length; as plain C strings they would end at
    // the NUL. In the first case the part before it is a complete DELETE without its WHERE, which
    // would empty the sheet.
    const std::string cases[] = {
        "DELETE FROM " + quoted + "\0 WHERE id = 3"s,
        "\0DELETE FROM "s + quoted,
        "DELETE FROM " + quoted + " WHERE id = 3\0"s,
    };
    for (const std::string& sql : cases) {
        // The dump writes the NUL as an escape, so the trace shows the whole statement.
        SCOPED_TRACE(json(sql).dump());
        const Outcome outcome =
            update({"UPDATE " + quoted + " SET col_1 = 'first' WHERE id = 1", sql});
        EXPECT_FALSE(outcome.ok);
        // The position counts bytes from 0, so the second case, which begins with the NUL, reports
        // byte 0.
        EXPECT_EQ(outcome.text, "the SQL text holds a NUL character (at byte " +
                                    std::to_string(sql.find('\0')) +
                                    "); SQLite would ignore everything after it");
        EXPECT_EQ(column_1(), json::parse(R"([["r1"],["r2"],["r3"]])"));
    }
}

TEST_F(Edits, TheGridsStatementFormsWork) {
    // An empty list is a success, not an error.
    EXPECT_TRUE(update({}).ok);
    const Outcome outcome = update({
        // A trailing semicolon and white space are fine.
        "UPDATE " + quoted + " SET \"col_1\" = 'O''Brien', \"col_1_real\" = NULL WHERE id = 1;  \n",
        "INSERT INTO " + quoted + " (ordinal, \"col_1\", \"col_2\") VALUES (2.5, 'between', '')",
        "INSERT INTO " + quoted + " (ordinal) VALUES (2.5)",
        // An edit matched by ordinal reaches every live row with that ordinal.
        "UPDATE " + quoted + " SET \"col_2\" = 'both' WHERE ordinal = 2.5 AND deleted_at IS NULL",
        "UPDATE " + quoted + " SET deleted_at = 1700000000 WHERE id = 3",
    });
    ASSERT_TRUE(outcome.ok) << outcome.text;
    // The command has no result of its own, and its success reads as the JSON text null.
    EXPECT_EQ(outcome.text, "null");
    const json page = backend.page(table, {"col_1", "col_2"});
    // Three rows, plus two inserted, less the one with id 3, make four. The second insert gave no
    // texts, so its col_1 shows as empty, and the update by ordinal wrote both into the two rows
    // at 2.5.
    EXPECT_EQ(page["data"],
              json::parse(R"([["O'Brien",""],["r2",""],["between","both"],["","both"]])"));
    // The page numbers its rows 1 to 4 without gaps, while storedOrdinals keeps what the table
    // holds, the repeated 2.5 included.
    EXPECT_EQ(page["ordinals"], json({1.0, 2.0, 3.0, 4.0}));
    EXPECT_EQ(page["storedOrdinals"], json({1.0, 2.0, 2.5, 2.5}));
    EXPECT_EQ(page["total"], 4);
}

TEST_F(Edits, ListsNestInsideATransactionTheConsoleLeftOpen) {
    backend.sql("BEGIN");
    backend.sql("UPDATE " + quoted + " SET col_1 = 'console' WHERE id = 1");
    // The second entry is no SQL at all. Undoing this list must stop at its own start and leave
    // the open transaction, with the console's change to row 1, as it was.
    EXPECT_FALSE(update({"UPDATE " + quoted + " SET col_1 = 'x' WHERE id = 2", "nonsense"}).ok);
    EXPECT_TRUE(update({"UPDATE " + quoted + " SET col_1 = 'edit' WHERE id = 3"}).ok);
    EXPECT_EQ(column_1(), json::parse(R"([["console"],["r2"],["edit"]])"));
    // Takes back the successful list as well, which shows that the list did not commit the
    // console's transaction.
    backend.sql("ROLLBACK");
    EXPECT_EQ(column_1(), json::parse(R"([["r1"],["r2"],["r3"]])"));
}

// The grid writes a text's numeric companion as an SQL literal (the page's tests hold it to the
// "literal" of each case of the shared table); stored, it must be the very value the import
// stores for the same text, so that the text sorts and filters alike whoever wrote it.
TEST(GridCompanions, TheGridsLiteralStoresWhatTheImportStores) {
    const json cases = testing::json_fixture("companion-numbers.json");
    TempDir dir;
    const auto path = dir / "numbers.csv";
    {
        // The block around the stream closes the file before the import reads it. Binary mode
        // keeps line breaks inside the texts as the table gives them.
        std::ofstream csv(path, std::ios::binary);
        // A first line of its own: the file's byte-order mark, were a text to begin with one,
        // would not be the text's.
        csv << "first,x\n";
        for (const json& c : cases) {
            std::string quoted_text = "\"";
            for (const char ch : c["text"].get<std::string>()) {
                // A quote inside a quoted CSV field is written twice, so a"b becomes "a""b".
                // Quoting the field also keeps commas and line breaks within the text.
                quoted_text += ch == '"' ? "\"\"" : std::string(1, ch);
            }
            csv << quoted_text << "\",x\n";
        }
    }
    Backend backend;
    const auto [table, event] = backend.import(path.string());
    ASSERT_EQ(event.name, "emit-open") << event.payload.dump();
    const std::string quoted = "\"" + table + "\"";

    // By id: a text holding a line break takes two lines, so ordinals do not count the cases.
    const json ids = backend.sql("SELECT id FROM " + quoted + " ORDER BY ordinal");
    // One row more than there are cases: the line "first,x" is imported as a row, too. That is why
    // case i is found at index i + 1 from here on.
    ASSERT_EQ(ids.size(), cases.size() + 1);
    std::vector<std::string> list;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The grid's literal goes into col_2_real of the row whose col_1_real the import filled
        // for the same text, so both values can be compared within one row.
        list.push_back("UPDATE " + quoted +
                       " SET col_2_real = " + cases[i]["literal"].get<std::string>() +
                       " WHERE id = " + ids[i + 1][0].get<std::string>());
    }
    ASSERT_TRUE(backend.call("invoke_update", {{"table", table}, {"list", list}}).ok);

    // IS is needed for texts without a number: NULL IS NULL gives 1, where = would give NULL.
    const json rows = backend.sql("SELECT col_1, col_1_real IS col_2_real, typeof(col_1_real), "
                                  "typeof(col_2_real) FROM " +
                                  quoted + " ORDER BY ordinal");
    ASSERT_EQ(rows.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].dump());
        const json& row = rows[i + 1];
        EXPECT_EQ(row[0], cases[i]["text"]);
        EXPECT_EQ(row[1], "1");
        // Equal values are not enough, as SQLite holds the integer 1 and the real 1.0 to be equal.
        // The storage types have to agree as well.
        EXPECT_EQ(row[2], row[3]);
        // A text without a number must store NULL, and any other a real, even when the number is
        // whole.
        EXPECT_EQ(row[2], cases[i]["number"].is_null() ? "null" : "real");
    }
}

} // namespace
} // namespace tabvista
