/*
 * Tests the database manager directly, for table names and the fairness of its lock, and through
 * Backend's commands, for removing, renaming and moving the whole database between memory and a
 * file. ok gives a command's result and err its error text, so a test states which of the two it
 * expects. What the program itself sees is read through the backend; what a move left on disk is
 * read by file_rows after the program has gone back to memory.
 */
#include "db_manager/db_manager.hpp"
#include "support/backend.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <regex>
#include <set>
#include <thread>
#include <vector>

namespace tabvista {
namespace {

using testing::Backend;
using testing::json;
using testing::read_file;
using testing::TempDir;

// Reads a database file through a connection of its own.
json file_rows(const std::filesystem::path& file, const std::string& query) {
    // A separate connection sees only what the file itself holds, not what the backend has in
    // memory.
    sqlite::Connection db = sqlite::Connection::open(file.string());
    sqlite::Statement statement = db.prepare(query);
    json rows = json::array();
    while (statement.step()) {
        json row = json::array();
        for (int c = 0; c < statement.column_count(); ++c) {
            // Every value becomes a string, so a count of zero is compared as "0" and not as 0.
            row.push_back(std::string(statement.column_text(c)));
        }
        rows.push_back(row);
    }
    return rows;
}

// With 62 to the power of 8 possible endings, 2000 uniform draws hold about two million pairs and
// repeat with a chance of about one in a hundred million, so a repeat here means a fault in the
// drawing.
TEST(TableNames, AreNineCharactersFromTheAlphabetAndDoNotRepeat) {
    const std::regex shape("T[A-Za-z0-9]{8}");
    std::set<std::string> names;
    std::set<char> characters;
    for (int i = 0; i < 2000; ++i) {
        const std::string name = DbManager::new_table_name();
        ASSERT_TRUE(std::regex_match(name, shape)) << name;
        names.insert(name);
        // Skips the leading T, which is fixed: counted, it would hide a generator that never draws
        // a T.
        characters.insert(name.begin() + 1, name.end());
    }
    EXPECT_EQ(names.size(), 2000u);
    // 16,000 uniform draws leave none of the 62 characters out.
    EXPECT_EQ(characters.size(), 62u);
}

// A worker that asks for the connection again right after each unit of work must still let a
// command in after at most the unit it is in: a plain mutex lets the worker win every time.
TEST(DatabaseManager, AWorkerLetsAWaitingCommandInBeforeItsNextUnit) {
    const DbManager db = DbManager::create_in_memory();
    constexpr int kUnits = 200;
    std::atomic<int> unit{0};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        for (int i = 0; i < kUnits && !stop; ++i) {
            // Held until the end of the round, so the sleep below is the unit of work done under
            // the lock, and the next round asks again at once.
            auto locked = db.lock_after_commands();
            unit = i;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::vector<int> passed;
    for (int round = 0; round < 10; ++round) {
        // Gives the worker time for a few units between two commands. Ten rounds take roughly 100
        // ms, while 200 units of at least 2 ms need 400 ms or more, so the worker is normally
        // still busy in the last round.
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
        // Read before asking for the lock. If the worker is in unit 5 and the command comes next,
        // the difference is 0; if the worker slips into unit 6 between this line and the request,
        // it is 1, which is why 1 is allowed.
        const int asked_at = unit;
        auto locked = db.lock_for_reading();
        // Read while the command holds the lock; the worker changes the number only under its own,
        // so it stands still here.
        passed.push_back(unit - asked_at);
    }
    // Ends the worker after its current unit instead of letting it run through the rest of the
    // 200.
    stop = true;
    worker.join();
    for (const int units : passed) {
        EXPECT_LE(units, 1) << "the command waited for " << units << " units of work";
    }
}

TEST(DatabaseManager, ANewDatabaseHoldsNoSheets) {
    Backend backend;
    EXPECT_EQ(backend.err("invoke_info", {{"table", "Tx"}}), "no such table: Tx");
}

TEST(DatabaseManager, RemoveIsQuietForMissingTablesAndDropsExistingOnes) {
    Backend backend;
    EXPECT_EQ(backend.ok("invoke_remove", {{"table", "Tnever"}}), nullptr);
    // The first number is the columns, the second the rows: this sheet has col_1 and col_2 and
    // three rows.
    const std::string table = backend.create_sheet(2, 3);
    EXPECT_EQ(backend.ok("invoke_remove", {{"table", table}}), nullptr);
    // The second removal meets a table that did exist once, unlike Tnever above, and must be just
    // as quiet.
    EXPECT_EQ(backend.ok("invoke_remove", {{"table", table}}), nullptr);
    EXPECT_EQ(backend.err("invoke_info", {{"table", table}}), "no such table: " + table);
    // Its indexes went with it.
    EXPECT_EQ(backend.sql("SELECT count(*) FROM sqlite_master WHERE tbl_name = '" + table + "'"),
              json::parse(R"([["0"]])"));
}

// The names carry what breaks careless quoting: blanks, double quotes, brackets, a single quote
// with a statement behind it, letters outside ASCII, and the name of one of the sheet's own
// columns.
TEST(DatabaseManager, RenameToOddNamesKeepsTheRowsReachable) {
    Backend backend;
    std::string current = backend.create_sheet(2, 3);
    backend.sql("UPDATE \"" + current + "\" SET col_1 = 'x' || id");
    const char* names[] = {"with blank", "with \"quote\"",      "bracket]", "[both]",
                           "表シート",   "'; DROP TABLE x; --", "\"",       "col_1"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(backend.ok("invoke_table_name_change", {{"old", current}, {"new", name}}),
                  nullptr);
        // The next round renames from this name, so every odd name but the last is tried both as
        // the new name and as the old one.
        current = name;
        EXPECT_EQ(backend.ok("invoke_info", {{"table", current}}),
                  json::parse(R"({"total":3,"columns":["col_1","col_2"]})"));
        EXPECT_EQ(backend.page(current, {"col_1"})["data"],
                  json::parse(R"([["x1"],["x2"],["x3"]])"));
    }
    EXPECT_EQ(backend.ok("invoke_remove", {{"table", current}}), nullptr);
    // No table is left over from the eight renames. The pattern leaves out SQLite's own tables,
    // such as sqlite_sequence.
    EXPECT_EQ(backend.sql("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name "
                          "NOT LIKE 'sqlite%'"),
              json::parse(R"([["0"]])"));
}

// The two sheets differ in their number of rows, 1 and 2, so the totals at the end also show that
// neither took the other's place.
TEST(DatabaseManager, RenameOntoAnExistingTableFailsAndChangesNothing) {
    Backend backend;
    const std::string first = backend.create_sheet(1, 1);
    const std::string second = backend.create_sheet(1, 2);
    const std::string error =
        backend.err("invoke_table_name_change", {{"old", first}, {"new", second}});
    // Only this part is looked for, as SQLite's message also names the table.
    EXPECT_NE(error.find("there is already another table or index with this name"),
              std::string::npos)
        << error;
    EXPECT_EQ(backend.ok("invoke_info", {{"table", first}})["total"], 1);
    EXPECT_EQ(backend.ok("invoke_info", {{"table", second}})["total"], 2);
    EXPECT_EQ(backend.err("invoke_table_name_change", {{"old", "Tmissing"}, {"new", "x"}}),
              "no such table: Tmissing");
}

// Gives each test a fresh backend with one sheet of three rows, whose col_1 holds row1, row2 and
// row3, and a folder for its files. The backend starts in memory.
class ModeSwitch : public ::testing::Test {
protected:
    Backend backend;
    TempDir dir;
    std::string table;

    void SetUp() override {
        table = backend.create_sheet(2, 3);
        backend.sql("UPDATE \"" + table + "\" SET col_1 = 'row' || id");
    }

    // Goes through the backend and so reads whichever database is in use at that moment; a test
    // calls it after a switch to see that the sheet came along, or after a failed one to see that
    // it stayed.
    json first_column() { return backend.page(table, {"col_1"})["data"]; }
    json expected_rows() { return json::parse(R"([["row1"],["row2"],["row3"]])"); }
};

TEST_F(ModeSwitch, ToANewFileCopiesEverySheetAndKeepsWorking) {
    const auto file = dir / "base.sqlite";
    EXPECT_EQ(backend.ok("invoke_to_file_base", {{"file", file.string()}}), nullptr);
    EXPECT_EQ(first_column(), expected_rows());
    // Rows keep their ids and the id sequence carries on after the copy.
    backend.ok("invoke_update",
               {{"table", table},
                {"list", {"INSERT INTO \"" + table + "\" (ordinal, col_1) VALUES (4, 'row4')"}}});
    // The copied rows have the ids 1 to 3, so the row added after the move must get 4.
    EXPECT_EQ(backend.sql("SELECT max(id) FROM \"" + table + "\""), json::parse(R"([["4"]])"));

    // Back to memory: the file keeps the state of that moment, later changes stay in memory.
    EXPECT_EQ(backend.ok("invoke_to_memory_base"), nullptr);
    backend.sql("DELETE FROM \"" + table + "\"");
    EXPECT_EQ(file_rows(file, "SELECT col_1 FROM \"" + table + "\" ORDER BY id"),
              json::parse(R"([["row1"],["row2"],["row3"],["row4"]])"));
    EXPECT_EQ(backend.ok("invoke_info", {{"table", table}})["total"], 0);
}

TEST_F(ModeSwitch, ToAnExistingSqliteFileReplacesItsContent) {
    const auto file = dir / "old.sqlite";
    {
        // The connection lives only inside this block, so it is gone before the backend takes over
        // the file.
        sqlite::Connection old = sqlite::Connection::open(file.string());
        old.run("CREATE TABLE former (x)");
        old.run("INSERT INTO former VALUES ('gone')");
    }
    EXPECT_EQ(backend.ok("invoke_to_file_base", {{"file", file.string()}}), nullptr);
    EXPECT_EQ(backend.sql("SELECT count(*) FROM sqlite_master WHERE name = 'former'"),
              json::parse(R"([["0"]])"));
    EXPECT_EQ(backend.ok("invoke_to_memory_base"), nullptr);
    // Looked up once more from outside, after the backend has left the file: the old table is gone
    // from the disk too, not just from the backend's view.
    EXPECT_EQ(file_rows(file, "SELECT count(*) FROM sqlite_master WHERE name = 'former'"),
              json::parse(R"([["0"]])"));
    EXPECT_EQ(file_rows(file, "SELECT col_1 FROM \"" + table + "\" ORDER BY id"), expected_rows());
}

TEST_F(ModeSwitch, FailuresLeaveTheCurrentDatabaseInUse) {
    const auto not_sqlite = dir / "notes.txt";
    const std::string text(4096, 'x');
    std::ofstream(not_sqlite, std::ios::binary) << text;

    struct Case {
        std::string target;
        std::string error;
    };
    // In order: a folder that does not exist, a file that is no database, a folder in place of a
    // file, and a name with a NUL inside. The last needs its length of 5 given, the NUL and four
    // characters, because a plain C string would end at the NUL and leave an ordinary path to
    // good.sqlite.
    const Case cases[] = {
        {(dir / "missing" / "base.sqlite").string(), "unable to open database file"},
        {not_sqlite.string(), "file is not a database"},
        {dir.path().string(), "unable to open database file"},
        {(dir / "good.sqlite").string() + std::string("\0.txt", 5),
         "a database path must not contain a NUL character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(backend.err("invoke_to_file_base", {{"file", c.target}}), c.error);
        EXPECT_EQ(first_column(), expected_rows());
    }
    // The refused file must keep its bytes: a switch replaces the content of a real database, but
    // not of a file that is something else.
    EXPECT_EQ(read_file(not_sqlite), text);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    // Still the in-memory database: a later switch to a good file works as usual.
    const auto file = dir / "good.sqlite";
    EXPECT_EQ(backend.ok("invoke_to_file_base", {{"file", file.string()}}), nullptr);
    EXPECT_EQ(first_column(), expected_rows());
}

TEST_F(ModeSwitch, RefusesNamesThatAreNotPlainFilePaths) {
    const std::string not_a_uri = "a database path must be a plain file path, not an SQLite URI "
                                  "starting with \"file:\"";
    struct Case {
        std::string target;
        std::string error;
    };
    const Case cases[] = {
        // SQLite would open a private temporary database for it.
        {"", "a database path must not be empty"},
        {":memory:",
         "a database path must name a file, not SQLite's in-memory database \":memory:\""},
        {"file::memory:", not_a_uri},
        {"file:base.sqlite?mode=memory", not_a_uri},
        {"file:base.sqlite?mode=memory&cache=shared", not_a_uri},
        // Even a URI naming a real file: the name is what the user gave, not a plain path.
        {"file:" + (dir / "uri.sqlite").string(), not_a_uri},
    };
    // The sheet is read after each refusal, so a name that did switch the database shows up at its
    // own case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(backend.err("invoke_to_file_base", {{"file", c.target}}), c.error);
        EXPECT_EQ(first_column(), expected_rows());
    }
    // Nothing was created in the folder, so the last case did not open uri.sqlite before refusing
    // it.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // A plain path may hold "file:" and ":memory:" anywhere but at the start of the name.
    const auto file = dir / "file:base:memory:.sqlite";
    EXPECT_EQ(backend.ok("invoke_to_file_base", {{"file", file.string()}}), nullptr);
    // Written after the switch and read back below from the disk, which shows that the backend
    // really worked in the named file and not in some temporary database.
    backend.sql("UPDATE \"" + table + "\" SET col_2 = 'in the file'");
    EXPECT_EQ(backend.ok("invoke_to_memory_base"), nullptr);
    EXPECT_EQ(file_rows(file, "SELECT col_1, col_2 FROM \"" + table + "\" ORDER BY id"),
              json::parse(R"([["row1","in the file"],["row2","in the file"],
                              ["row3","in the file"]])"));
}

TEST_F(ModeSwitch, ATargetLockedByAnotherConnectionIsNotPutInPlace) {
    const auto file = dir / "locked.sqlite";
    sqlite::Connection other = sqlite::Connection::open(file.string());
    other.run("CREATE TABLE other (x)");
    // Holds the file's lock until the rollback, so that the switch meets a target it cannot write.
    other.run("BEGIN EXCLUSIVE");
    const std::string error = backend.err("invoke_to_file_base", {{"file", file.string()}});
    EXPECT_NE(error.find("locked"), std::string::npos) << error;
    other.run("ROLLBACK");
    // The memory base is still the one in use, with its sheet.
    EXPECT_EQ(first_column(), expected_rows());
    // A table called other would mean that the backend had moved to the locked file after all.
    EXPECT_EQ(backend.sql("SELECT count(*) FROM sqlite_master WHERE name = 'other'"),
              json::parse(R"([["0"]])"));
}

// The filler is what makes the copy long: 200,000 rows of 64 random bytes, written as 128 hex
// digits each, come to 25.6 million characters.
TEST_F(ModeSwitch, EditsMadeWhileTheDatabaseMovesAreInItsNewPlace) {
    // Tens of megabytes: the copy takes many steps, between which the edits come in.
    backend.sql("CREATE TABLE filler AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                "FROM r WHERE n < 200000) SELECT n, hex(randomblob(64)) AS bytes FROM r");
    const auto file = dir / "base.sqlite";
    // Counts over both moves and is not reset, so the sheet must hold 3 + edits rows after each:
    // an edit lost on the way to the file would still be missed on the way back.
    int edits = 0;
    for (const std::string command : {"invoke_to_file_base", "invoke_to_memory_base"}) {
        SCOPED_TRACE(command);
        // The launch policy matters: a deferred call would not start until get(), wait_for would
        // never report it ready, and the loop below would not end.
        auto moved = std::async(std::launch::async, [&] {
            return backend.call(command, command == "invoke_to_file_base"
                                             ? json{{"file", file.string()}}
                                             : json::object());
        });
        // At least one edit is made in each round, even if the move is over before the first
        // check. ok waits for the command's answer, so each edit counted has been accepted.
        do {
            ++edits;
            backend.ok("invoke_update",
                       {{"table", table},
                        {"list",
                         {"INSERT INTO \"" + table + "\" (ordinal, col_1) VALUES (" +
                          std::to_string(3 + edits) + ", 'edit')"}}});
        } while (moved.wait_for(std::chrono::seconds(0)) != std::future_status::ready);
        // Taken before the counts, so that they are read when the move is finished; a move that
        // failed ends the test here with its message.
        const Outcome outcome = moved.get();
        ASSERT_TRUE(outcome.ok) << outcome.text;
        EXPECT_EQ(backend.ok("invoke_info", {{"table", table}})["total"], 3 + edits);
        EXPECT_EQ(backend.sql("SELECT count(*) FROM filler"), json({{"200000"}}));
    }
}

// Asking for memory when the database is already there is no error, and doing it twice shows that
// the result of such a move can itself be moved, with rows and columns intact.
TEST_F(ModeSwitch, MemoryToMemoryCopiesTheDatabase) {
    EXPECT_EQ(backend.ok("invoke_to_memory_base"), nullptr);
    EXPECT_EQ(first_column(), expected_rows());
    EXPECT_EQ(backend.ok("invoke_to_memory_base"), nullptr);
    EXPECT_EQ(backend.ok("invoke_info", {{"table", table}}),
              json::parse(R"({"total":3,"columns":["col_1","col_2"]})"));
}

} // namespace
} // namespace tabvista
