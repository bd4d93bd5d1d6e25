// Which companion columns hold a value at all. A text column's numeric and date companions are
// usually empty, and an index on an empty companion is never worth its build: a sort by it is the
// order of its index of NULLs, and a comparison with it matches nothing. So the page side asks
// here before it builds an index.
//
// What is known comes from three sources:
//   - our own writers: a table this process creates starts with every companion empty, and the
//     import tells which companions its batches gave a value (note_values);
//   - rows written by statements we did not write (the grid's edits, the console): SQLite's update
//     hook notes their row ids, and the empty companions are looked at in those rows only, the
//     next time a page asks;
//   - otherwise, for a table we know nothing of, the whole column is looked at once.
// A change of the schema by such statements (a column added with a default value, a table
// renamed over another), or any write by another connection to a file base, makes every
// companion not known to hold a value unknown again.
//
// Everything here is used under the connection lock, like the connection itself.
#pragma once

#include "db_manager/sqlite.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tabvista {

enum class CompanionContent { Values, Empty };

class CompanionFacts {
public:
    CompanionFacts() = default;
    CompanionFacts(const CompanionFacts&) = delete;
    CompanionFacts& operator=(const CompanionFacts&) = delete;

    // Notes the rows that statements write on `connection` from now on (its update hook).
    void watch(sqlite::Connection& connection);

    // `table` was just created by us: none of its companions holds a value.
    void start_table(const std::string& table);
    // Our own writer stored at least one value in each of `companions` of `table`.
    void note_values(std::string_view table, const std::vector<std::string>& companions);
    void forget_table(std::string_view table);
    void rename_table(std::string_view from, std::string_view to);
    // Statements we did not write changed the schema.
    void forget_empty_companions();

    // Whether `column` (an existing companion of `table`) holds a value now. May read the rows
    // written since the last look, or the whole column when nothing is known of it.
    CompanionContent content(sqlite::Connection& connection, const std::string& table,
                             const std::string& column);

    // While alive, rows written on the connection are not noted: the writer (an import's batch, a
    // blank sheet's rows) accounts for the values it stores itself.
    class OwnWrites {
    public:
        explicit OwnWrites(CompanionFacts& facts) : facts_(facts) { facts_.noting_ = false; }
        OwnWrites(const OwnWrites&) = delete;
        OwnWrites& operator=(const OwnWrites&) = delete;
        ~OwnWrites() { facts_.noting_ = true; }

    private:
        CompanionFacts& facts_;
    };

private:
    struct Table {
        // Companions known to hold a value. One stays here even if its values are removed again:
        // its index then costs a build, never a wrong page.
        std::set<std::string, std::less<>> holding;
        // Every companion not in `holding` is empty (a table filled by our writers alone so far);
        // otherwise only those in `empty` are known to be.
        bool rest_empty = false;
        std::set<std::string, std::less<>> empty;
        // Rows written by statements we did not write since the empty companions were looked at.
        std::vector<std::int64_t> written;
        // More rows were written than are worth looking at one by one.
        bool written_overflow = false;
    };

    static void row_written(void* self, int operation, const char* database, const char* table,
                            long long rowid);
    // Moves the empty companions that the written rows gave a value to `holding`.
    void look_at_written(sqlite::Connection& connection, const std::string& table, Table& facts);

    std::map<std::string, Table, std::less<>> tables_;
    bool noting_ = true;
    // The connection's data version when it was last looked at: it changes when another
    // connection writes to the database file.
    std::int64_t data_version_ = 0;
};

// Around statements whose text came from outside (the grid's edits, the console), under the lock
// they run in: when they changed the schema, what was known of empty companions is dropped.
class OutsideStatements {
public:
    OutsideStatements(sqlite::Connection& connection, CompanionFacts& facts);
    OutsideStatements(const OutsideStatements&) = delete;
    OutsideStatements& operator=(const OutsideStatements&) = delete;
    ~OutsideStatements();

private:
    sqlite::Connection& connection_;
    CompanionFacts& facts_;
    std::int64_t schema_version_;
};

} // namespace tabvista
