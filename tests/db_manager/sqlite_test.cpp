/*
 * Checks the thin layer over SQLite: which error text reaches the caller, which SQL prepare_single
 * accepts, and what a Savepoint undoes. The tests run against a new in-memory database each, held
 * by the fixture, so tables with the same name do not meet.
 */
#include "db_manager/sqlite.hpp"

#include <gtest/gtest.h>

namespace tabvista::sqlite {
namespace {

class SqliteLayer : public ::testing::Test {
protected:
    Connection db = Connection::open(":memory:");

    // count(*) without grouping yields exactly one row, so a single step is enough. The table name
    // goes into the SQL unquoted and has to be a plain one.
    std::int64_t count(const std::string& table) {
        Statement statement = db.prepare("SELECT count(*) FROM " + table);
        statement.step();
        return statement.column_int64(0);
    }
};

TEST_F(SqliteLayer, FailuresCarrySqlitesOwnMessage) {
    try {
        db.prepare("SELECT * FROM Tx");
        FAIL() << "prepared a statement on a missing table";
    } catch (const SqliteError& error) {
        EXPECT_STREQ(error.what(), "no such table: Tx");
    }
    db.run("CREATE TABLE t (a INTEGER NOT NULL)");
    try {
        db.run("INSERT INTO t VALUES (NULL)");
        FAIL() << "inserted NULL into a NOT NULL column";
    } catch (const SqliteError& error) {
        EXPECT_STREQ(error.what(), "NOT NULL constraint failed: t.a");
    }
}

TEST_F(SqliteLayer, PrepareSingleAllowsOneStatementWithTrailingNoise) {
    // What follows the first statement may be blanks, comments or bare semicolons, since none of
    // these is a statement of its own.
    const char* accepted[] = {
        "SELECT 1",
        "SELECT 1;",
        "SELECT 1;  \n\t",
        "SELECT 1; -- a comment",
        "SELECT 1; /* block */ ;;",
    };
    for (const char* sql : accepted) {
        SCOPED_TRACE(sql);
        EXPECT_NO_THROW(db.prepare_single(sql));
    }
    // Trailing text is refused even when it is not valid SQL. Parameters are refused because
    // prepare_single takes no values to bind.
    const char* refused[] = {"SELECT 1; SELECT 2", "SELECT 1; nonsense", "SELECT ?",
                             "SELECT :a, ?"};
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(db.prepare_single(sql), SqliteError);
    }
    try {
        db.prepare_single("SELECT ?, ?");
    } catch (const SqliteError& error) {
        EXPECT_STREQ(error.what(), "the statement needs 2 parameters but none were given");
    }
    // Text without any statement is no error but gives an empty Statement, which a caller can test
    // for.
    EXPECT_TRUE(db.prepare_single("  -- only a comment").empty());
}

TEST_F(SqliteLayer, MultipleStatementsAreRefusedBeforeAnyRuns) {
    db.run("CREATE TABLE t (a)");
    EXPECT_THROW(db.prepare_single("INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)"),
                 SqliteError);
    // The error comes while preparing, so not even the first INSERT has run and the table stays
    // empty.
    EXPECT_EQ(count("t"), 0);
}

TEST_F(SqliteLayer, SavepointRollsBackUnlessReleased) {
    db.run("CREATE TABLE t (a)");
    {
        // Leaving the block without release() undoes the insert. The second block uses the same
        // name, so the rollback must also have removed the first savepoint.
        Savepoint savepoint(db, "s");
        db.run("INSERT INTO t VALUES (1)");
    }
    EXPECT_EQ(count("t"), 0);
    {
        Savepoint savepoint(db, "s");
        db.run("INSERT INTO t VALUES (1)");
        savepoint.release();
    }
    EXPECT_EQ(count("t"), 1);
}

TEST_F(SqliteLayer, RunRefusesAStatementThatProducesRows) {
    EXPECT_THROW(db.prepare_single("SELECT 1").run_without_rows(), SqliteError);
}

} // namespace
} // namespace tabvista::sqlite
