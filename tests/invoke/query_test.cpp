// invoke_info and invoke_select on real sheets.
#include "db_manager/sheet_layout.hpp"
#include "support/backend.hpp"

#include <gtest/gtest.h>

namespace tabvista {
namespace {

using testing::Backend;
using testing::filter;
using testing::json;
using testing::TempDir;

// A sheet of two columns whose rows are given as (ordinal, col_1, col_2) with numeric companions
// filled by the import's rule where col_2 is a number.
class Paging : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each TEST_F, so sheets, ids and kept counts do
    // not carry over from one test to the next.
    Backend backend;
    // The helpers read this name at the time of the call, so a test that assigns another name
    // sends its later requests to that sheet.
    std::string table;

    void SetUp() override { table = backend.create_sheet(2, 0); }

    // Row ids follow the order of the calls: on the fresh sheet the first insert gets id 1, the
    // second id 2, whatever their ordinals. Tests that name an id or rely on the tie-break between
    // equal ordinals depend on this.
    void insert(double ordinal, const json& col_1, const json& col_2) {
        // A JSON null becomes SQL NULL; other values must be JSON strings, because
        // get<std::string>() throws on a number. Numeric cells are therefore passed as "30", not
        // 30.
        const auto literal = [](const json& value) {
            return value.is_null() ? std::string("NULL")
                                   : sql_string_literal(value.get<std::string>());
        };
        // "30" fills col_2_real with 30, while "x" or a null cell leaves it NULL. Filters and
        // sorts on col_2_real depend on that difference.
        const auto number =
            col_2.is_null() ? std::nullopt : numeric_value(col_2.get<std::string>());
        backend.sql("INSERT INTO \"" + table + "\" (ordinal, col_1, col_2, col_2_real) VALUES (" +
                    std::to_string(ordinal) + ", " + literal(col_1) + ", " + literal(col_2) + ", " +
                    (number ? std::to_string(*number) : "NULL") + ")");
    }

    // With offset and limit both 0 the whole sheet comes back, which is how most tests look at
    // order and positions without slicing.
    json page(std::uint64_t offset, std::uint64_t limit, const json& order = json::object(),
              const json& filters = json::array()) {
        return backend.page(table, {"col_1", "col_2"}, offset, limit, order, filters);
    }

    // For requests expected to fail: returns the error message, so a test can compare it word for
    // word.
    std::string select_error(const json& columns, const json& order, const json& filters) {
        return backend.err("invoke_select", {{"table", table},
                                             {"columns", columns},
                                             {"offset", 0},
                                             {"limit", 0},
                                             {"order", order},
                                             {"filters", filters}});
    }

    // The first column of each row of a page.
    static json firsts(const json& result) {
        // A NULL cell arrives in the page as an empty string, so "" in an expected list can stand
        // for a row whose col_1 is NULL.
        json out = json::array();
        for (const json& row : result["data"]) {
            out.push_back(row[0]);
        }
        return out;
    }

    // Positions equal the stored ordinals 1 to 5 here. By number, col_2 runs none, -2, 5, 30, 100;
    // as text it runs "-2", "100", "30", "5", "x". The two orders differ, so a sort or filter that
    // used the wrong column would show.
    void five_rows() {
        insert(1, "a", "30");
        insert(2, "b", "5");
        insert(3, "c", "x");
        insert(4, "d", "100");
        insert(5, "e", "-2");
    }
};

TEST_F(Paging, InfoListsTextColumnsInTableOrderAndCountsLiveRows) {
    five_rows();
    // This column and ordinal_id are of type TEXT like the data columns, yet the reply must leave
    // them out: type alone does not decide what is listed.
    backend.sql("ALTER TABLE \"" + table + "\" ADD COLUMN identifier TEXT");
    backend.sql("ALTER TABLE \"" + table + "\" ADD COLUMN ordinal_id TEXT");
    // Left out for its type and suffix, while the text column note, added after it, is listed.
    backend.sql("ALTER TABLE \"" + table + "\" ADD COLUMN note_real REAL");
    backend.sql("ALTER TABLE \"" + table + "\" ADD COLUMN note TEXT");
    // Any non-NULL deleted_at takes a row out of the count, so five rows become a total of 4.
    backend.sql("UPDATE \"" + table + "\" SET deleted_at = 1 WHERE col_1 = 'c'");
    EXPECT_EQ(backend.ok("invoke_info", {{"table", table}}),
              json::parse(R"({"total":4,"columns":["col_1","col_2","note"]})"));
}

// Compares the raw reply, not parsed JSON: this also fixes the order of the fields and requires
// empty arrays instead of null when there are no rows.
TEST_F(Paging, AnEmptySheetGivesAnEmptyPage) {
    const Outcome outcome = backend.call("invoke_select", {{"table", table},
                                                           {"columns", {"col_1"}},
                                                           {"offset", 0},
                                                           {"limit", 100},
                                                           {"order", json::object()},
                                                           {"filters", json::array()}});
    EXPECT_EQ(outcome.text, R"({"total":0,"data":[],"ids":[],"ordinals":[],"storedOrdinals":[]})");
}

// The ordinals 10, 2.5, 7 and 1 belong to ids 1 to 4, so the natural order is d, b, c, a. Skipping
// one row and taking two gives b and c: ids 2 and 3, positions 2 and 3, stored ordinals 2.5 and 7.
TEST_F(Paging, NaturalOrderPagesCarryPositionsAndStoredOrdinals) {
    insert(10, "a", "1");
    insert(2.5, "b", "2");
    insert(7, "c", "3");
    insert(1, "d", "4");
    // The columns are asked for in reverse table order; each row must follow the request, giving
    // ["2","b"] and not ["b","2"].
    const Outcome outcome = backend.call("invoke_select", {{"table", table},
                                                           {"columns", {"col_2", "col_1"}},
                                                           {"offset", 1},
                                                           {"limit", 2},
                                                           {"order", json::object()},
                                                           {"filters", json::array()}});
    // Stops here on failure and prints the error text, which would otherwise show up as a
    // confusing mismatch of the reply below.
    ASSERT_TRUE(outcome.ok) << outcome.text;
    EXPECT_EQ(outcome.text, R"({"total":4,"data":[["2","b"],["3","c"]],"ids":[2,3],)"
                            R"("ordinals":[2.0,3.0],"storedOrdinals":[2.5,7.0]})");
}

// The total stays 5 for every slice, including those that start at or past the end.
TEST_F(Paging, OffsetAndLimitSlices) {
    five_rows();
    struct Case {
        std::uint64_t offset;
        std::uint64_t limit;
        json firsts;
        json ordinals;
    };
    // With 3/10 the limit runs past the last row and the two remaining rows come back. An offset
    // equal to the row count, 5/1, is already past the end and gives an empty page, not an error.
    const Case cases[] = {
        {0, 2, {"a", "b"}, {1.0, 2.0}},
        {3, 10, {"d", "e"}, {4.0, 5.0}},
        {5, 1, json::array(), json::array()},
        {100, 1, json::array(), json::array()},
        // A limit of 0 returns every row and ignores the offset.
        {5, 0, {"a", "b", "c", "d", "e"}, {1.0, 2.0, 3.0, 4.0, 5.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "/" + std::to_string(c.limit));
        const json result = page(c.offset, c.limit);
        EXPECT_EQ(result["total"], 5);
        EXPECT_EQ(firsts(result), c.firsts);
        EXPECT_EQ(result["ordinals"], c.ordinals);
    }
}

// Ids 1 and 3 share ordinal 2, and id 2 has ordinal 1. The order is therefore second, first,
// third, with the lower id leading inside the tie.
TEST_F(Paging, EqualOrdinalsArePositionedById) {
    insert(2, "first", "");
    insert(1, "second", "");
    insert(2, "third", "");
    const json result = page(0, 0);
    EXPECT_EQ(firsts(result), json({"second", "first", "third"}));
    EXPECT_EQ(result["ordinals"], json({1.0, 2.0, 3.0}));
    // With a filter the same rows keep their positions among all rows.
    const json filtered =
        page(0, 0, json::object(), json::array({filter("col_1", "<>", "'second'")}));
    EXPECT_EQ(firsts(filtered), json({"first", "third"}));
    EXPECT_EQ(filtered["ordinals"], json({2.0, 3.0}));
}

// The "ordinals" field holds a row's place in the natural order, not its place in the sorted page,
// so sorting permutes these numbers together with the rows.
TEST_F(Paging, SortedPagesKeepRowPositions) {
    five_rows();
    struct Case {
        json order;
        json firsts;
        json ordinals;
    };
    // For col_2_real ascending, c has no number and leads, then -2, 5, 30 and 100 give e, b, a, d.
    // Descending is the exact reverse, and its direction is written "DeSc" to show that letter
    // case does not matter there.
    const Case cases[] = {
        // Rows without a number sort first in ascending order.
        {{{"col_2_real", "asc"}}, {"c", "e", "b", "a", "d"}, {3.0, 5.0, 2.0, 1.0, 4.0}},
        {{{"col_2_real", "DeSc"}}, {"d", "a", "b", "e", "c"}, {4.0, 1.0, 2.0, 5.0, 3.0}},
        // Text order is byte order.
        {{{"col_2", "ASC"}}, {"e", "d", "a", "b", "c"}, {5.0, 4.0, 1.0, 2.0, 3.0}},
        {{{"col_1", "desc"}}, {"e", "d", "c", "b", "a"}, {5.0, 4.0, 3.0, 2.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order.dump());
        const json result = page(0, 0, c.order);
        EXPECT_EQ(firsts(result), c.firsts);
        EXPECT_EQ(result["ordinals"], c.ordinals);
    }
    // The slice is cut after sorting: d, a, b, e, c from offset 1 with limit 2 leaves a and b,
    // which still carry their natural positions 1 and 2.
    const json second_page = page(1, 2, {{"col_2_real", "desc"}});
    EXPECT_EQ(firsts(second_page), json({"a", "b"}));
    EXPECT_EQ(second_page["ordinals"], json({1.0, 2.0}));
}

TEST_F(Paging, FiltersSelectRowsButNotTheTotal) {
    five_rows();
    // Holds a single quote, so both the INSERT and the filter literal must double it.
    insert(6, "it's", "7");
    insert(7, "ABC", "8");
    // A NULL in col_1 with a number in col_2: numeric filters can select this row, and the page
    // then shows its first column as "".
    insert(8, nullptr, "9");
    struct Case {
        json filters;
        json firsts;
        json ordinals;
    };
    // LIKE ignores the case of ASCII letters, so '%b%' finds both b and ABC, whereas = 'abc' finds
    // nothing. The bound in > 7 is strict: it's, with exactly 7, stays out. Two filters must both
    // hold: > 4 keeps a, b, d, it's, ABC and the NULL row, then <> 'd' drops d and the NULL row.
    const Case cases[] = {
        {json::array({filter("col_1", "=", "'it''s'")}), {"it's"}, {6.0}},
        {json::array({filter("col_1", "=", "'abc'")}), json::array(), json::array()},
        // A NULL cell passes neither = nor <>.
        {json::array({filter("col_1", "<>", "'a'")}),
         {"b", "c", "d", "e", "it's", "ABC"},
         {2.0, 3.0, 4.0, 5.0, 6.0, 7.0}},
        {json::array({filter("col_1", "LIKE", "'%b%'")}), {"b", "ABC"}, {2.0, 7.0}},
        // Numeric comparison skips rows without a number.
        {json::array({filter("col_2_real", ">", "7")}),
         {"a", "d", "ABC", ""},
         {1.0, 4.0, 7.0, 8.0}},
        {json::array({filter("col_2_real", "<", "1e1")}),
         {"b", "e", "it's", "ABC", ""},
         {2.0, 5.0, 6.0, 7.0, 8.0}},
        // Text comparison follows byte order; sorted descending here.
        {json::array({filter("col_2", ">", "'5'")}),
         {"c", "", "ABC", "it's"},
         {3.0, 8.0, 7.0, 6.0}},
        {json::array({filter("col_2_real", ">", "4"), filter("col_1", "<>", "'d'")}),
         {"a", "b", "it's", "ABC"},
         {1.0, 2.0, 6.0, 7.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filters.dump());
        // The case comparing text with '5' is the one that runs sorted, which shows a filter and
        // an order working in one request. Its matches "x", "9", "8", "7" come back in that order;
        // "5" itself is not greater.
        const json order =
            c.filters[0]["value"] == "'5'" ? json{{"col_2", "desc"}} : json::object();
        const json result = page(0, 0, order, c.filters);
        // Filters narrow the rows but not this number, which counts all live rows of the sheet.
        EXPECT_EQ(result["total"], 8);
        EXPECT_EQ(firsts(result), c.firsts);
        EXPECT_EQ(result["ordinals"], c.ordinals);
    }
}

// With b soft-deleted, six of the seven rows are live. "matched" must count the rows that pass the
// filters before offset and limit cut the page.
TEST_F(Paging, MatchedCountsTheLiveRowsPassingTheFiltersWhateverThePage) {
    five_rows();
    insert(6, "ABC", "8");
    insert(7, nullptr, "9");
    backend.sql("UPDATE \"" + table + "\" SET deleted_at = 1 WHERE col_1 = 'b'");
    struct Case {
        json filters;
        std::uint64_t offset;
        std::uint64_t limit;
        json order;
    };
    // Offsets and limits are chosen so that the page size differs from the count wherever rows
    // match. LIKE '%b%' with offset 5 returns an empty page though ABC matches: the count is 1,
    // because the deleted b is left out.
    const Case cases[] = {
        // Without filters the count is the total.
        {json::array(), 0, 0, json::object()},
        {json::array(), 2, 1, json::object()},
        {json::array({filter("col_1", "<>", "'a'")}), 0, 2, json::object()},
        {json::array({filter("col_1", "LIKE", "'%b%'")}), 5, 10, json::object()},
        {json::array({filter("col_2_real", ">", "4")}), 1, 1, {{"col_2_real", "desc"}}},
        {json::array({filter("col_2_real", ">", "4"), filter("col_1", "<>", "'d'")}), 0, 1,
         json::object()},
        {json::array({filter("col_1", "=", "'nothing'")}), 0, 5, json::object()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filters.dump() + " " + std::to_string(c.offset) + "/" +
                     std::to_string(c.limit));
        // An unpaged request with the same filters supplies the expected number, so the count is
        // checked against rows really returned and not against a constant.
        const json everything = page(0, 0, json::object(), c.filters);
        json args = {{"table", table},     {"columns", {"col_1", "col_2"}},
                     {"offset", c.offset}, {"limit", c.limit},
                     {"order", c.order},   {"filters", c.filters},
                     {"count", true}};
        const json result = backend.ok("invoke_select", args);
        EXPECT_EQ(result["matched"], everything["data"].size());
        EXPECT_EQ(result["total"], 6);
    }
}

// Replies are compared as text, so an added field, a changed order or a different number format
// would fail even where the parsed values agree.
TEST_F(Paging, WithoutCountTheReplyIsUnchanged) {
    five_rows();
    const json filters[] = {json::array(), json::array({filter("col_1", "<>", "'c'")})};
    for (const json& filtered : filters) {
        SCOPED_TRACE(filtered.dump());
        json args = {{"table", table}, {"columns", {"col_1", "col_2"}}, {"offset", 1},
                     {"limit", 2},     {"order", json::object()},       {"filters", filtered}};
        const Outcome plain = backend.call("invoke_select", args);
        ASSERT_TRUE(plain.ok) << plain.text;
        EXPECT_EQ(plain.text.find("matched"), std::string::npos);
        // An explicit false or null must act as if "count" had been left out.
        for (const json& no : {json(false), json(nullptr)}) {
            args["count"] = no;
            EXPECT_EQ(backend.call("invoke_select", args).text, plain.text);
        }
        // With count, the one field "matched" follows all the others.
        args["count"] = true;
        // All five rows pass the empty filter list; <> 'c' removes one and leaves 4.
        const std::string matched = filtered.empty() ? "5" : "4";
        // Cuts the closing brace off the plain reply and appends the extra field, so everything
        // before it has to be identical byte for byte.
        EXPECT_EQ(backend.call("invoke_select", args).text,
                  plain.text.substr(0, plain.text.size() - 1) + ",\"matched\":" + matched + "}");
    }
}

// The grid asks for the count with every page it loads: a page of the same filters must take it
// from the cache, and any write must drop it.
TEST_F(Paging, MatchedCountIsKeptPerFilterSetUntilTheSheetIsWritten) {
    five_rows();
    const json like_a = filter("col_1", "LIKE", "'%a%'");
    const json over_four = filter("col_2_real", ">", "4");
    // Columns, limit and order stay fixed, so two calls differ just in the page start and the
    // filter set.
    const auto matched = [&](std::uint64_t offset, const json& filters) {
        return backend.ok("invoke_select", {{"table", table},
                                            {"columns", {"col_1"}},
                                            {"offset", offset},
                                            {"limit", 1},
                                            {"order", json::object()},
                                            {"filters", filters},
                                            {"count", true}})["matched"];
    };
    // Of the five rows, a alone contains the letter, and its number 30 is above 4. This first
    // request also puts the count into the cache.
    EXPECT_EQ(matched(0, json::array({like_a, over_four})), 1);
    // Change the kept count behind the cache's back: what a request reads from now on shows
    // whether it counted again.
    {
        // Held inside its own block so that it is released before the next request goes to the
        // dispatcher.
        auto locked = backend.dispatcher.db().lock_for_reading();
        auto& counts = locked.cache().facts(table).matched;
        // Exactly one filter set has been counted so far, which makes begin() below the entry for
        // this pair of filters.
        ASSERT_EQ(counts.size(), 1u);
        // Five rows cannot give 999, so seeing it in a reply proves that the count came from the
        // cache.
        counts.begin()->second = 999;
    }
    // A different offset with the same filters is the same set, so the altered count comes back.
    EXPECT_EQ(matched(1, json::array({like_a, over_four})), 999);
    // The filters hold together, so their order does not make another set.
    EXPECT_EQ(matched(0, json::array({over_four, like_a})), 999);
    // Another value makes another set, which is counted afresh: a has 30, not more than 40, so
    // nothing matches.
    EXPECT_EQ(matched(0, json::array({like_a, filter("col_2_real", ">", "40")})), 0);
    EXPECT_EQ(matched(0, json::array({like_a})), 1);
    // '%A%' selects the same row as '%a%' but is different text, so it is a set of its own and
    // yields the true 1 instead of 999.
    EXPECT_EQ(matched(0, json::array({filter("col_1", "LIKE", "'%A%'"), over_four})), 1);

    // A row inserted the way the grid applies edits is counted by the next request.
    backend.ok("invoke_update",
               {{"table", table},
                {"list",
                 {"INSERT INTO \"" + table +
                  "\" (ordinal, col_1, col_2, col_2_real) VALUES (6, 'zeta', '50', 50)"}}});
    // The write dropped the altered 999. The new count finds a with 30 and zeta with 50, since
    // zeta also contains an a.
    EXPECT_EQ(matched(0, json::array({like_a, over_four})), 2);
}

TEST_F(Paging, SoftDeletedRowsDisappearAndLaterRowsMoveUp) {
    five_rows();
    // Id 2 is b, the second row inserted by five_rows().
    backend.ok("invoke_update",
               {{"table", table},
                {"list", {"UPDATE \"" + table + "\" SET deleted_at = 1700000000 WHERE id = 2"}}});
    const json result = page(0, 0);
    EXPECT_EQ(result["total"], 4);
    EXPECT_EQ(firsts(result), json({"a", "c", "d", "e"}));
    // Positions close up to 1 to 4, so they are counted over live rows and are not read from the
    // stored ordinals, which still run 1, 3, 4, 5.
    EXPECT_EQ(result["ordinals"], json({1.0, 2.0, 3.0, 4.0}));
    // The sorted page must use the same renumbered positions: e is now 4, where it was 5 before
    // the deletion.
    EXPECT_EQ(page(0, 0, {{"col_1", "desc"}})["ordinals"], json({4.0, 3.0, 2.0, 1.0}));
}

TEST_F(Paging, RequestsAreCheckedBeforeAnyStatementRuns) {
    // The table does not even exist: these must fail on the request, not on the database.
    table = "Tmissing";
    struct Case {
        json columns;
        json order;
        json filters;
        std::string error;
    };
    // Operators are matched exactly, so lower-case like is refused although sort directions accept
    // any case. A string literal needs an opening and a closing quote, so a lone ' is no literal,
    // and a quote inside must be doubled, which 'a'b' fails. NaN and the empty string do not pass
    // as numbers.
    const Case cases[] = {
        {json::array(), json::object(), json::array(), "columns must name at least one column"},
        {{"col_1"},
         {{"col_1", "up"}},
         json::array(),
         "sort direction `up` is neither asc nor desc"},
        {{"col_1"},
         json::object(),
         json::array({filter("col_1", "like", "'a'")}),
         "filter operator `like` is not one of =, <>, LIKE, >, <"},
        {{"col_1"},
         json::object(),
         json::array({filter("col_1", "=", "a")}),
         "filter value `a` is neither an SQL string literal nor a number"},
        {{"col_1"},
         json::object(),
         json::array({filter("col_1", ">", "")}),
         "filter value `` is neither an SQL string literal nor a number"},
        {{"col_1"},
         json::object(),
         json::array({filter("col_1", "=", "'a'b'")}),
         "filter value 'a'b' has an undoubled single quote inside its quotes"},
        {{"col_1"},
         json::object(),
         json::array({filter("col_1", "=", "'")}),
         "filter value `'` is neither an SQL string literal nor a number"},
        {{"col_1"},
         json::object(),
         json::array({filter("col_1", ">", "NaN")}),
         "filter value `NaN` is neither an SQL string literal nor a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(select_error(c.columns, c.order, c.filters), c.error);
    }
    // The counterpart to the cases above: a well-formed request gets as far as the database, which
    // confirms that the table is absent and that the earlier errors came from checking the
    // request.
    EXPECT_EQ(select_error({"col_1"}, json::object(), json::array()), "no such table: Tmissing");
}

// Unknown names in the columns, the order and the filters pass the request checks, and SQLite's
// own message must reach the caller unaltered.
TEST_F(Paging, DatabaseErrorsCarrySqlitesMessages) {
    five_rows();
    EXPECT_EQ(select_error({"col_9"}, json::object(), json::array()), "no such column: col_9");
    EXPECT_EQ(select_error({"col_1"}, {{"col_9_real", "asc"}}, json::array()),
              "no such column: col_9_real");
    EXPECT_EQ(select_error({"col_1"}, json::object(), json::array({filter("nope", "=", "'a'")})),
              "no such column: nope");
}

TEST_F(Paging, CellsThatAreNotTextFailThePage) {
    five_rows();
    // A TEXT column turns numbers into text, but a blob stays a blob.
    backend.sql("UPDATE \"" + table + "\" SET col_2 = x'01' WHERE col_1 = 'b'");
    // One such cell fails the whole request instead of being skipped or shown empty, and the
    // message names the column to look at.
    EXPECT_EQ(select_error({"col_1", "col_2"}, json::object(), json::array()),
              "invalid column type BLOB at column `col_2`: a cell must be text or NULL");
    // Other columns of the same rows still read.
    EXPECT_EQ(backend.page(table, {"col_1"})["total"], 5);
}

TEST_F(Paging, TextThatIsNotUtf8ReadsWithReplacementCharactersEverywhere) {
    five_rows();
    // Bytes as the console or another program writing a file base may leave them: a stray byte,
    // a surrogate's encoding, a sequence cut short. Each malformed piece is one U+FFFD, as a
    // browser decodes them.
    backend.sql("UPDATE \"" + table + "\" SET col_1 = CAST(x'41ff42' AS TEXT) WHERE col_1 = 'b'");
    // The three bytes of a surrogate's encoding count as three malformed pieces, so this cell
    // shows three replacement characters; the cut sequence in the next statement is one piece and
    // shows one.
    backend.sql("UPDATE \"" + table + "\" SET col_1 = CAST(x'eda080' AS TEXT) WHERE col_1 = 'c'");
    backend.sql("UPDATE \"" + table + "\" SET col_2 = CAST(x'31e381' AS TEXT) WHERE col_1 = 'd'");
    const std::string fffd = "\xEF\xBF\xBD";
    EXPECT_EQ(page(0, 0)["data"],
              json::array({json::array({"a", "30"}), json::array({"A" + fffd + "B", "5"}),
                           json::array({fffd + fffd + fffd, "x"}), json::array({"d", "1" + fffd}),
                           json::array({"e", "-2"})}));
    // Shared by the search and the summary below, so the row numbers of both refer to this
    // descending text order.
    const json request = {
        {"table", table}, {"columns", {"col_1", "col_2"}}, {"offset", 0},
        {"limit", 0},     {"order", {{"col_2", "desc"}}},  {"filters", json::array()}};
    // The search reads the cells as the page shows them: sorted by col_2 as text, descending, the
    // rows are x, 5, 30, 1\uFFFD, -2.
    json search = request;
    search["text"] = fffd;
    // "rows" and "columns" run in parallel and count from 0: the hits are (0,0), (1,0) and (3,1).
    // Rows are numbered in the sorted view, not by sheet position, and the cell with three marks
    // is reported once.
    EXPECT_EQ(backend.ok("invoke_search", search),
              json::parse(R"({"rows":[0,1,3],"columns":[0,0,1],"capped":false})"));
    search["text"] = "b";
    // The search ignores case: b finds the B that follows the mark in row 1.
    EXPECT_EQ(backend.ok("invoke_search", search),
              json::parse(R"({"rows":[1],"columns":[0],"capped":false})"));
    // The footer counts such a cell and takes no number from it.
    json summary = request;
    summary["columns"] = {"col_2"};
    summary["ranges"] = {{0, 5}};
    // The numbers are 30, 5 and -2, which make 33; x and the damaged cell are counted but not
    // converted. The UPDATE above changed col_2 alone, so col_2_real of row d still holds 100, and
    // a sum taken from there would be 133.
    EXPECT_EQ(backend.ok("invoke_summarize", summary),
              json::parse(R"({"count":5,"converted":3,"sum":33.0})"));
    // An export writes what the page shows, in every encoding.
    const TempDir dir;
    // Both passes write the same path, so the second also has to replace the first file
    // completely.
    for (const char* encoding : {"UTF-8", "Shift-JIS"}) {
        SCOPED_TRACE(encoding);
        const auto file = dir / "out.csv";
        const testing::Event end = backend.export_file({{"filename", file.string()},
                                                        {"table", table},
                                                        {"columns", {"col_1", "col_2"}},
                                                        {"limit", 0},
                                                        {"offset", 0},
                                                        {"bom", false},
                                                        {"encoding", encoding},
                                                        {"quoteMode", "required"}});
        ASSERT_EQ(end.name, "emit-finish") << end.payload.dump();
        // Shift_JIS has no U+FFFD: the encoder writes its reference.
        const std::string mark = encoding == std::string("UTF-8") ? fffd : "&#65533;";
        // No header line is written, and lines end in CR LF though the request names no line
        // ending. None of these cells needs quotes under "required".
        EXPECT_EQ(testing::read_file(file), "a,30\r\nA" + mark + "B,5\r\n" + mark + mark + mark +
                                                ",x\r\nd,1" + mark + "\r\ne,-2\r\n");
    }
}

TEST_F(Paging, StoredOrdinalsAreNullWhereNoNumberIsStored) {
    insert(1, "a", "");
    // Written as plain SQL because insert() takes a double and cannot pass NULL for the ordinal.
    backend.sql("INSERT INTO \"" + table + "\" (ordinal, col_1) VALUES (NULL, 'n')");
    const json result = page(0, 0);
    // NULL sorts before every number, so n comes first although it was inserted last. It still
    // gets position 1, while its stored ordinal is reported as null.
    EXPECT_EQ(firsts(result), json({"n", "a"}));
    EXPECT_EQ(result["storedOrdinals"], json({nullptr, 1.0}));
    EXPECT_EQ(result["ordinals"], json({1.0, 2.0}));
}

// Counts and row orders are kept between page requests; every way of changing the database must
// make the next page reflect the change.
TEST_F(Paging, EveryChangeIsSeenByTheNextPage) {
    five_rows();
    // Requests a sorted page and the totals so that counts and row orders are already kept when
    // the next change comes. Without this step a stale entry could not show up, and the checks
    // after each change would prove little.
    const auto warm = [&] {
        page(0, 0, {{"col_1", "asc"}});
        backend.ok("invoke_info", {{"table", table}});
    };
    warm();
    backend.ok(
        "invoke_update",
        {{"table", table},
         {"list", {"INSERT INTO \"" + table + "\" (ordinal, col_1) VALUES (0.5, 'first')"}}});
    EXPECT_EQ(backend.ok("invoke_info", {{"table", table}})["total"], 6);
    // Ordinal 0.5 sorts before a's 1, so the new row must lead the natural order.
    EXPECT_EQ(page(0, 1)["data"][0][0], "first");

    warm();
    // Changes the order but not the number of rows, so noticing a different count would not be
    // enough to catch it.
    backend.sql("UPDATE \"" + table + "\" SET ordinal = 100 WHERE col_1 = 'first'");
    EXPECT_EQ(page(0, 1)["data"][0][0], "a");
    // "first" is the greatest text in col_1, so it leads the descending sort; with ordinal 100 its
    // natural position is now the last of six.
    EXPECT_EQ(page(0, 0, {{"col_1", "desc"}})["ordinals"][0], 6.0);

    warm();
    backend.sql("UPDATE \"" + table + "\" SET deleted_at = 1 WHERE col_1 = 'a'");
    EXPECT_EQ(page(0, 1)["data"][0][0], "b");
    EXPECT_EQ(backend.ok("invoke_info", {{"table", table}})["total"], 5);

    // A DROP changes no rows, but must still be seen.
    warm();
    backend.sql("DROP TABLE \"" + table + "\"");
    EXPECT_EQ(backend.err("invoke_info", {{"table", table}}), "no such table: " + table);
    // The dropped sheet is replaced by a new one with rows, and the fixture's name is pointed at
    // it so that warm() has something to read.
    table = backend.create_sheet(2, 2);
    warm();
    backend.ok("invoke_table_name_change", {{"old", table}, {"new", "renamed"}});
    // Facts kept under the old name must not answer for a table that has moved to another name.
    EXPECT_EQ(backend.err("invoke_info", {{"table", table}}), "no such table: " + table);
    // Renames it back so that warm() and the removal below can use the same name again.
    backend.ok("invoke_table_name_change", {{"old", "renamed"}, {"new", table}});
    warm();
    backend.ok("invoke_remove", {{"table", table}});
    EXPECT_EQ(backend.err("invoke_info", {{"table", table}}), "no such table: " + table);
}

TEST_F(Paging, ChangesByAnotherConnectionToTheFileBaseAreSeen) {
    five_rows();
    TempDir dir;
    const auto file = dir / "base.sqlite";
    backend.ok("invoke_to_file_base", {{"file", file.string()}});
    // Besides checking the move to the file, this read lets the backend keep its count and order
    // before the other connection writes.
    EXPECT_EQ(page(0, 0)["total"], 5);
    {
        // The write bypasses the backend entirely, so the change has to be noticed from the
        // database itself. The block closes this connection before the next page is read.
        sqlite::Connection other = sqlite::Connection::open(file.string());
        other.run("UPDATE \"" + table + "\" SET deleted_at = 1 WHERE col_1 IN ('a', 'b')");
    }
    const json result = page(0, 0);
    EXPECT_EQ(result["total"], 3);
    EXPECT_EQ(firsts(result), json({"c", "d", "e"}));
    EXPECT_EQ(backend.ok("invoke_info", {{"table", table}})["total"], 3);
}

} // namespace
} // namespace tabvista
