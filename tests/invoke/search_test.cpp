// invoke_search on real sheets: its matches are the cells of the page invoke_select gives for
// the same arguments whose lower-cased text contains the lower-cased search text.
#include "encoding/lowercase.hpp"
#include "support/backend.hpp"

#include <gtest/gtest.h>

namespace tabvista {
namespace {

using testing::Backend;
using testing::filter;
using testing::json;

// Cases fill this by position, so {2, 3} is offset 2 and limit 3; reordering the fields would
// change their meaning without a compile error. Left at its defaults it asks for the whole sheet
// in its natural order, without filters.
struct PageArgs {
    std::uint64_t offset = 0;
    std::uint64_t limit = 0;
    json order = json::object();
    json filters = json::array();
};

// GoogleTest builds a new fixture object for each test, so the rows a test inserts, deletes or
// overwrites are not seen by the next one.
class Search : public ::testing::Test {
protected:
    Backend backend;
    // Read by args() at the time of the call. Two tests set it to a name no sheet has, and their
    // later requests go there.
    std::string table;
    // The column numbers in a search result are positions in this list: 0 is col_1 and 2 is col_3.
    const json columns = {"col_1", "col_2", "col_3"};

    void SetUp() override {
        // The sheet starts with three columns and no rows, so the seven rows inserted below are
        // its whole content, 21 cells.
        table = backend.create_sheet(3, 0);
        // Rows in ordinal order; NULL stands for a cell never written.
        insert(1, "'Alpha'", "'beta'", "NULL");
        insert(2, "'gamma'", "'ALPHABET'", "'x'");
        insert(3, "'delta'", "''", "'alphabetical'");
        insert(4, "'ALPHA'", "'alpha'", "'alpha'");
        insert(5, "'omega'", "'Bravo'", "'charlie'");
        insert(6, "'ΟΔΟΣ'", "'\u0130stanbul'", "'\u212A'");
        insert(7, "'\uFF21\uFF22'", "'\u1E9E'", "'東京都'");
    }

    // The cell arguments are spliced in as SQL expressions, not as texts. The caller writes the
    // quotes, which is what lets a test pass NULL or a blob such as x'ff'.
    void insert(double ordinal, const std::string& col_1, const std::string& col_2,
                const std::string& col_3) {
        backend.sql("INSERT INTO \"" + table + "\" (ordinal, col_1, col_2, col_3) VALUES (" +
                    std::to_string(ordinal) + ", " + col_1 + ", " + col_2 + ", " + col_3 + ")");
    }

    // Takes the arguments invoke_select gets and adds the search text. maxMatches is left out, and
    // search_capped() puts it in.
    json args(const PageArgs& page, const std::string& text) const {
        return {{"table", table},      {"columns", columns},  {"offset", page.offset},
                {"limit", page.limit}, {"order", page.order}, {"filters", page.filters},
                {"text", text}};
    }

    json search(const PageArgs& page, const std::string& text) {
        return backend.ok("invoke_search", args(page, text));
    }

    json search_capped(const PageArgs& page, const std::string& text, std::uint64_t max) {
        json request = args(page, text);
        request["maxMatches"] = max;
        return backend.ok("invoke_search", request);
    }

    // What the search must answer, worked out from the page invoke_select gives.
    json expected(const PageArgs& page, const std::string& text) {
        // The page is cut, sorted and filtered by invoke_select itself, so the row numbers counted
        // below start at 0 on the page's first row, not on the sheet's.
        const json rows =
            backend.page(table, columns, page.offset, page.limit, page.order, page.filters)["data"];
        // Both sides go through the same lower-casing. ALPHA becomes alpha, which is then found in
        // alphabet, the lower-cased form of the second row's ALPHABET.
        const std::string needle = encoding::to_lowercase(text);
        // The answer never reports a cap, so it fits just those searches whose matches stay within
        // their limit.
        json out = {{"rows", json::array()}, {"columns", json::array()}, {"capped", false}};
        for (std::size_t row = 0; row < rows.size(); ++row) {
            for (std::size_t column = 0; column < rows[row].size(); ++column) {
                // The conversion throws for anything but a JSON string, so a NULL cell has to
                // arrive from invoke_select as text, too.
                const std::string cell = rows[row][column];
                // An empty needle is found at position 0 of any string, even an empty one, so an
                // empty search text matches every cell of the page.
                if (encoding::to_lowercase(cell).find(needle) != std::string::npos) {
                    // The two lists run in parallel: entry i of both makes one match. A row with
                    // three matching cells therefore puts its number into the first list three
                    // times.
                    out["rows"].push_back(row);
                    out["columns"].push_back(column);
                }
            }
        }
        return out;
    }

    // The row stays in the table and is just marked through deleted_at. The comparison takes ALPHA
    // and leaves Alpha, on which DeletedRowsAreSkipped relies.
    void delete_row(const std::string& col_1) {
        backend.ok("invoke_update",
                   {{"table", table},
                    {"list",
                     {"UPDATE \"" + table + "\" SET deleted_at = 1700000000 WHERE col_1 = '" +
                      col_1 + "'"}}});
    }
};

// The expectation comes from expected(), so this test ties the search to invoke_select without
// fixing figures. The next test holds literal answers.
TEST_F(Search, MatchesAreTheContainingCellsOfTheSelectedPageInRowMajorOrder) {
    struct Case {
        std::string name;
        PageArgs page;
        std::string text;
    };
    // Take the page {2, 3}: it holds the delta, ALPHA and omega rows, so alpha is found at row 0
    // column 2 and in the three cells of row 1. The page {5, 10} has just the last two rows, and
    // its one Latin a is in the second cell of its first row.
    const Case cases[] = {
        {"whole sheet", {}, "alpha"},
        {"search text in capitals", {}, "ALPHA"},
        {"one letter", {}, "a"},
        {"a page inside the sheet", {2, 3}, "alpha"},
        {"a page running past the end", {5, 10}, "a"},
        {"a page past the end", {100, 10}, "a"},
        // A limit of 0 is every row, and the offset is not applied.
        {"limit 0 with an offset", {5, 0}, "al"},
        {"sorted", {0, 0, {{"col_1", "desc"}}}, "al"},
        {"sorted page", {1, 3, {{"col_3", "asc"}, {"col_1", "desc"}}}, "a"},
        {"filtered",
         {0, 0, json::object(), json::array({filter("col_1", "LIKE", "'%a%'")})},
         "alpha"},
        {"filtered, sorted page",
         {1, 2, {{"col_2", "desc"}}, json::array({filter("col_3", "<>", "'x'")})},
         "a"},
        {"final sigma", {}, "οδος"},
        {"capital sigma", {}, "ΟΔΟΣ"},
        {"dotted capital I", {}, "i\u0307st"},
        {"Kelvin sign", {}, "k"},
        {"capital sharp s", {}, "ß"},
        {"fullwidth", {}, "\uFF41\uFF42"},
        {"Japanese", {}, "京都"},
        {"nothing matches", {}, "zulu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(search(c.page, c.text), expected(c.page, c.text));
    }
}

// The answers are literals here, so a wrong encoding::to_lowercase, on which expected() relies,
// would show up in this test although the comparison above might still hold.
TEST_F(Search, RowsCountFromThePagesFirstRow) {
    EXPECT_EQ(search({}, "alpha"), json::parse(R"({"rows":[0,1,2,3,3,3],"columns":[0,1,2,0,1,2],)"
                                               R"("capped":false})"));
    // The page starts at the third row: its matches move up by two.
    EXPECT_EQ(search({2, 2}, "alpha"),
              json::parse(R"({"rows":[0,1,1,1],"columns":[2,0,1,2],"capped":false})"));
    // Cells the JavaScript lower-casing maps onto the text: 'İ' → "i̇", 'K' (Kelvin) → "k",
    // 'ẞ' → "ß", fullwidth 'ＡＢ' → "ａｂ"; a sigma ending a word becomes 'ς', not 'σ'.
    const struct {
        std::string text;
        json matches;
    } cases[] = {
        {"i\u0307stanbul", R"({"rows":[5],"columns":[1],"capped":false})"_json},
        {"k", R"({"rows":[5],"columns":[2],"capped":false})"_json},
        {"ß", R"({"rows":[6],"columns":[1],"capped":false})"_json},
        {"\uFF41\uFF42", R"({"rows":[6],"columns":[0],"capped":false})"_json},
        {"οδος", R"({"rows":[5],"columns":[0],"capped":false})"_json},
        {"οδοσ", R"({"rows":[],"columns":[],"capped":false})"_json},
    };
    // The last case finds nothing because a small σ in the search text is already lower case and
    // stays as it is, while the cell ends in ς. The capital spelling ΟΔΟΣ does match, since its
    // last letter is turned into ς like the cell's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(search({}, c.text), c.matches);
    }
}

TEST_F(Search, MatchesStopAtTheCap) {
    const json all = search({}, "alpha");
    // This has to be an ASSERT: the slices below step up to six places from the start of these
    // lists and would run past the end of shorter ones.
    ASSERT_EQ(all["rows"].size(), 6u);
    struct Case {
        std::uint64_t max;
        std::size_t returned;
        bool capped;
    };
    // A result counts as capped when a further match exists beyond the limit, not when the limit
    // is merely reached. With six matches a limit of 6 gives all six and false, while 5 gives five
    // and true.
    const Case cases[] = {{1, 1, true}, {5, 5, true}, {6, 6, false}, {7, 6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        const json result = search_capped({}, "alpha", c.max);
        EXPECT_EQ(result["capped"], c.capped);
        // The first matches in row-major order.
        const auto first = [&](const json& list) {
            // Going through a vector keeps the slice a JSON array even when it has a single entry,
            // as for a limit of 1.
            return json(std::vector<json>(list.begin(), list.begin() + c.returned));
        };
        EXPECT_EQ(result["rows"], first(all["rows"]));
        EXPECT_EQ(result["columns"], first(all["columns"]));
    }
    // Scanning ends at the first match past the cap: a later cell that would fail the search is
    // never read.
    insert(8, "x'ff'", "'alpha'", "NULL");
    // The sixth match is the third cell of the fourth row, so a limit of 5 is exceeded there, four
    // rows before the blob.
    EXPECT_TRUE(search_capped({}, "alpha", 5)["capped"]);
    // Without maxMatches the same search goes on to the eighth row and meets the blob in its first
    // cell.
    EXPECT_EQ(backend.err("invoke_search", args({}, "alpha")),
              "invalid column type BLOB at column `col_1`: a cell must be text or NULL");
}

TEST_F(Search, NullCellsReadAsEmptyText) {
    // The empty text is in every cell, NULL ones included.
    const json every = search({}, "");
    // Seven rows of three columns give 21 matches.
    EXPECT_EQ(every["rows"].size(), 21u);
    EXPECT_EQ(every, expected({}, ""));
    // In row-major order match number 2 is the third cell of the first row, the NULL one.
    EXPECT_EQ(every["rows"][2], 0);
    EXPECT_EQ(every["columns"][2], 2);
    // The first row's third cell is NULL and holds no letter.
    EXPECT_EQ(search({0, 1}, "a"), json::parse(R"({"rows":[0,0],"columns":[0,1],"capped":false})"));
}

// The deleted row held three of the six alpha matches, which leaves the one in each of the first
// three rows.
TEST_F(Search, DeletedRowsAreSkipped) {
    delete_row("ALPHA");
    EXPECT_EQ(search({}, "alpha"),
              json::parse(R"({"rows":[0,1,2],"columns":[0,1,2],"capped":false})"));
    // The row after the deleted one moves up to its place.
    EXPECT_EQ(search({3, 1}, "omega"), json::parse(R"({"rows":[0],"columns":[0],"capped":false})"));
    // After the deletion this page holds the omega row and the one that follows it.
    EXPECT_EQ(search({3, 2}, "o"), expected({3, 2}, "o"));
}

TEST_F(Search, CellsInvokeSelectRefusesFailTheSearchAlike) {
    // Captures by reference, so each call asks for the sheet as it is at that moment. The
    // arguments are those args({}, ...) sends, less the search text.
    const auto select_error = [&] {
        return backend.err("invoke_select", {{"table", table},
                                             {"columns", columns},
                                             {"offset", 0},
                                             {"limit", 0},
                                             {"order", json::object()},
                                             {"filters", json::array()}});
    };
    struct Case {
        std::string name;
        std::string value;
    };
    const Case cases[] = {
        // A TEXT column turns numbers into text, but a blob stays a blob.
        {"a blob", "x'01'"},
        {"an empty blob", "x''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.sql("UPDATE \"" + table + "\" SET col_3 = " + c.value + " WHERE col_1 = 'omega'");
        const std::string error = select_error();
        // Makes sure invoke_select really refused the cell; comparing the two messages means
        // little if there was no error to begin with.
        EXPECT_NE(error, "");
        // No cell contains zulu, so no number of matches can end the scan before it gets to the
        // blob.
        EXPECT_EQ(backend.err("invoke_search", args({}, "zulu")), error);
        // Puts the readable text back for the next case. The row can still be found by col_1, as
        // just col_3 was overwritten.
        backend.sql("UPDATE \"" + table + "\" SET col_3 = 'charlie' WHERE col_1 = 'omega'");
    }
    table = "Tmissing";
    EXPECT_EQ(backend.err("invoke_search", args({}, "a")), "no such table: Tmissing");
}

TEST_F(Search, RequestsAreCheckedBeforeAnyStatementRuns) {
    // Any statement on this table would answer "no such table: Tmissing". Getting the argument's
    // own error instead shows that the check came first.
    table = "Tmissing";
    const std::string prefix = "invalid args `maxMatches` for command `invoke_search`: ";
    struct Case {
        json request;
        std::string error;
    };
    // Starts from a request that is well formed and changes one key, so the error can be put down
    // to that key alone.
    const auto with = [&](const std::string& key, const json& value) {
        json request = args({}, "a");
        request[key] = value;
        return request;
    };
    const auto without = [&](const std::string& key) {
        json request = args({}, "a");
        request.erase(key);
        return request;
    };
    // For maxMatches an integer out of range, 0 or -5, is an invalid value, whereas a fraction or
    // a string is an invalid type, even when the string reads as a number.
    const Case cases[] = {
        {with("maxMatches", 0),
         prefix + "invalid value: integer `0`, expected a positive 64-bit integer"},
        {with("maxMatches", -5),
         prefix + "invalid value: integer `-5`, expected a positive 64-bit integer"},
        {with("maxMatches", 1.5),
         prefix + "invalid type: floating point `1.5`, expected a positive 64-bit integer"},
        {with("maxMatches", "10"),
         prefix + "invalid type: string \"10\", expected a positive 64-bit integer"},
        {without("text"), "invalid args `text` for command `invoke_search`: command "
                          "invoke_search missing required key text"},
        {with("text", 1), "invalid args `text` for command `invoke_search`: invalid type: "
                          "integer `1`, expected a string"},
        // The page's arguments are decoded first, exactly as invoke_select decodes them.
        {with("filters", json::array({filter("col_1", "like", "'a'")})),
         "filter operator `like` is not one of =, <>, LIKE, >, <"},
        {with("columns", json::array()), "columns must name at least one column"},
        {without("order"), "invalid args `order` for command `invoke_search`: command "
                           "invoke_search missing required key order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.dump());
        EXPECT_EQ(backend.err("invoke_search", c.request), c.error);
    }
}

} // namespace
} // namespace tabvista
