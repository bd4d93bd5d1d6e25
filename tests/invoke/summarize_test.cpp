// invoke_summarize on real sheets, and the reading of a cell as a number it shares with the
// status bar: the table of cases in tests/fixtures/status-bar-numbers.json is also read by the
// page's own tests, so both sides read every cell alike.
#include "invoke/cell_number.hpp"
#include "support/backend.hpp"
#include "support/fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tabvista {
namespace {

using testing::Backend;
using testing::filter;
using testing::json;

TEST(CellNumber, ReadsEveryCellOfTheSharedTableAsThePageDoes) {
    const json cases = testing::json_fixture("status-bar-numbers.json");
    // Guards the loop below, which would pass without checking anything if the table were empty.
    ASSERT_GT(cases.size(), 50u);
    for (const json& c : cases) {
        SCOPED_TRACE(c.dump());
        testing::expect_same_number(cell_number(c["text"].get<std::string>()),
                                    testing::fixture_number(c["number"]));
    }
}

// Filled by position in the cases, as in {30, 5} for offset 30 and limit 5. The default columns
// leave out col_3, whose keys serve for sorting and filtering and would otherwise be counted as
// cells.
struct PageArgs {
    std::uint64_t offset = 0;
    std::uint64_t limit = 0;
    json order = json::object();
    json filters = json::array();
    json columns = {"col_1", "col_2"};
};

class Summarize : public ::testing::Test {
protected:
    Backend backend;
    std::string table;

    void SetUp() override {
        table = backend.create_sheet(3, 0);
        // col_1: numbers of many forms, text, blanks and NULLs; col_2: a second column of
        // numbers; col_3: what the filters and sorts use. Ordinals are shuffled against col_3's
        // order, so a sorted page is not the natural one.
        const char* col_1[] = {"'10'",  "'abc'",   "''",      "NULL",   "' 2.5 '", "'0x1F'",
                               "'1e3'", "'-4'",    "'1,234'", "'0b11'", "'.5'",    "'Infinity'",
                               "'7'",   "'12abc'", "'0.1'",   "'0.2'"};
        for (int i = 0; i < 40; ++i) {
            // 7 and 40 have no common factor, so the 40 ordinals are all different and cover 1 to
            // 40: row 0 gets 1, row 1 gets 8, and row 6 gets 42 % 40 + 1 = 3.
            const std::string ordinal = std::to_string((i * 7) % 40 + 1);
            // The leading zero makes the text order of the keys the order of i. Without it k10
            // would sort before k2.
            const std::string key = "'k" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "'";
            // Infinity only once, so that most sums stay finite.
            std::string first = col_1[i % 16];
            // The 16 forms repeat, so i = 27 would bring Infinity a second time; that row gets 3
            // instead and k11 keeps the single one.
            if (first == "'Infinity'" && i != 11) {
                first = "'3'";
            }
            backend.sql("INSERT INTO \"" + table + "\" (ordinal, col_1, col_2, col_3) VALUES (" +
                        ordinal + ", " + first + ", '" + std::to_string(i * 3) + "', " + key + ")");
        }
    }

    // The ranges are passed on as they come, so the tests of bad requests can send a string or a
    // triple through here.
    json args(const PageArgs& page, const json& ranges) const {
        return {{"table", table},      {"columns", page.columns}, {"offset", page.offset},
                {"limit", page.limit}, {"order", page.order},     {"filters", page.filters},
                {"ranges", ranges}};
    }

    json summarize(const PageArgs& page, const json& ranges) {
        return backend.ok("invoke_summarize", args(page, ranges));
    }

    // What the command must answer, worked out from the page invoke_select gives: each range's
    // rows that exist, every requested cell of them.
    json expected(const PageArgs& page, const json& ranges) {
        const json rows = backend.page(table, page.columns, page.offset, page.limit, page.order,
                                       page.filters)["data"];
        std::uint64_t count = 0;
        std::uint64_t converted = 0;
        double sum = 0;
        for (std::uint64_t row = 0; row < rows.size(); ++row) {
            // The ranges are gone through anew for each row, so a row lying in two of them adds
            // its cells twice.
            for (const json& range : ranges) {
                const std::uint64_t first = range[0];
                const std::uint64_t length = range[1];
                // The subtraction cannot wrap because row < first is tested before it. Comparing
                // with first + length would go wrong for the range {35, 2^64 - 1}, whose sum wraps
                // round to 34 and would shut out rows 35 to 39.
                if (row < first || row - first >= length) {
                    continue;
                }
                for (const json& cell : rows[row]) {
                    // Counted before the cell is read as a number, so a text such as abc adds to
                    // count but not to converted.
                    ++count;
                    if (const auto number = cell_number(cell.get<std::string>())) {
                        ++converted;
                        sum += *number;
                    }
                }
            }
        }
        json out = {{"count", count}, {"converted", converted}};
        // JSON has no infinite numbers, so they are given by name. A NaN is not named here, which
        // holds as long as the ranges compared through this function never meet both infinities;
        // the sheet as set up has just the positive one.
        out["sum"] = std::isinf(sum) ? json(sum > 0 ? "Infinity" : "-Infinity") : json(sum);
        return out;
    }
};

TEST_F(Summarize, FiguresAreThoseOfTheRangesOfThePageInvokeSelectGives) {
    const json sorted = {{"col_3", "desc"}};
    // Keys compare as text, so the first filter drops k00 to k05. The second drops k12 and k28,
    // the rows whose col_1 is 7.
    const json filtered =
        json::array({filter("col_3", ">", "'k05'"), filter("col_1", "<>", "'7'")});
    struct Case {
        std::string name;
        PageArgs page;
        json ranges;
    };
    // Many ranges reach past the page on purpose. On the page {30, 5}, which has five rows, {3,
    // 10} takes rows 3 and 4 and {8, 2} takes none, which makes four cells. The last case takes
    // rows 35 to 39, ten cells.
    const Case cases[] = {
        {"one range, natural order", {}, {{0, 40}}},
        // A page of every row that passes the filters, each row taken alike, is read unordered.
        {"every row of a sorted, filtered page", {0, 0, sorted, filtered}, {{0, 1000}}},
        {"every row twice", {0, 0, sorted}, {{0, 40}, {0, 20}, {20, 20}, {0, 40}}},
        {"every row of a page ended by its limit", {0, 40, sorted}, {{0, 40}}},
        {"all but the last row", {0, 0, sorted}, {{0, 39}}},
        {"every row but one twice", {0, 0, sorted}, {{0, 40}, {0, 39}}},
        {"several ranges of a sorted, filtered page",
         {0, 0, sorted, filtered},
         {{0, 3}, {5, 4}, {12, 1}, {20, 30}}},
        {"a sorted, filtered page inside the sheet",
         {4, 20, sorted, filtered},
         {{1, 2}, {6, 5}, {15, 100}}},
        // Without a limit the page starts at the first row, whatever the offset says.
        {"limit 0 with an offset", {7, 0, sorted, filtered}, {{0, 2}, {30, 5}}},
        {"ranges out of order and overlapping", {0, 0, sorted}, {{10, 5}, {2, 3}, {12, 6}}},
        {"one column", {3, 30, json::object(), filtered, {"col_2"}}, {{0, 4}, {10, 10}}},
        {"ranges past the page's end", {30, 5}, {{3, 10}, {8, 2}}},
        {"no ranges", {}, json::array()},
        {"empty ranges", {}, {{4, 0}}},
        {"a sheet-sized count", {}, {{35, std::numeric_limits<std::uint64_t>::max()}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json result = summarize(c.page, c.ranges);
        const json want = expected(c.page, c.ranges);
        EXPECT_EQ(result["count"], want["count"]);
        EXPECT_EQ(result["converted"], want["converted"]);
        if (want["sum"].is_number()) {
            // Adding the same numbers in another order can change the last digits, so the sums are
            // compared within a few units in the last place rather than exactly.
            EXPECT_DOUBLE_EQ(result["sum"].get<double>(), want["sum"].get<double>());
        } else {
            EXPECT_EQ(result["sum"], want["sum"]);
        }
    }
}

TEST_F(Summarize, CountsEachCellOfTheRangesOnce) {
    // In col_3's order rows 0…3 of col_1 are 10, abc, "", NULL; col_2 0, 3, 6, 9.
    const PageArgs page{0, 0, {{"col_3", "asc"}}};
    // Of the eight cells just abc is no number, as the empty and the NULL cell read as 0: 10 + 0 +
    // 0 + 3 + 6 + 9 = 28. In the next check row 1 comes twice, which gives six cells, abc left out
    // both times, and 10 + 0 + 3 + 3 = 16.
    EXPECT_EQ(summarize(page, {{0, 4}}), json::parse(R"({"count":8,"converted":7,"sum":28.0})"));
    // A row in two ranges counts twice.
    EXPECT_EQ(summarize(page, {{0, 2}, {1, 1}}),
              json::parse(R"({"count":6,"converted":4,"sum":16.0})"));
    // abc and 1,234.
    EXPECT_EQ(summarize({0, 0, {{"col_3", "asc"}}, json::array(), {"col_1"}}, {{1, 1}, {8, 1}}),
              json::parse(R"({"count":2,"converted":0,"sum":0.0})"));
}

TEST_F(Summarize, SumsThatAreNoFiniteNumberAreNamed) {
    // Sorted by key, the page has key k11 at row 11 and k12 at row 12, so the ranges below can
    // name the infinite cells directly.
    const PageArgs col_1{0, 0, {{"col_3", "asc"}}, json::array(), {"col_1"}};
    EXPECT_EQ(summarize(col_1, {{11, 1}})["sum"], "Infinity");
    backend.sql("UPDATE \"" + table + "\" SET col_1 = '-Infinity' WHERE col_3 = 'k12'");
    EXPECT_EQ(summarize(col_1, {{12, 1}})["sum"], "-Infinity");
    // Row 11 is Infinity and row 12 now -Infinity, and their sum is not a number.
    EXPECT_EQ(summarize(col_1, {{11, 2}})["sum"], "NaN");
}

TEST_F(Summarize, DeletedRowsAreNotThere) {
    backend.ok(
        "invoke_update",
        {{"table", table},
         {"list",
          {"UPDATE \"" + table + "\" SET deleted_at = 1700000000 WHERE col_3 IN ('k00', 'k13')"}}});
    const PageArgs page;
    // The first list covers the whole page and the second just parts of it. Both run past a
    // deleted row's old place, so the rows behind it must have moved up.
    for (const json& ranges : {json{{0, 40}}, json{{0, 5}, {10, 10}}}) {
        SCOPED_TRACE(ranges.dump());
        EXPECT_EQ(summarize(page, ranges), expected(page, ranges));
    }
    // 38 rows are left of the 40, with two cells each.
    EXPECT_EQ(summarize(page, {{0, 40}})["count"], 76);
}

TEST_F(Summarize, BadRequestsFailWithoutFigures) {
    const PageArgs page;
    struct Case {
        std::string name;
        json args;
        std::string error;
    };
    json pair_of_three = args(page, {{0, 1, 2}});
    json negative = args(page, {{-1, 2}});
    json not_a_list = args(page, "0-10");
    json missing = args(page, json::array());
    // Taking the key out differs from sending an empty list: the latter is a valid request,
    // covered by the case "no ranges" above.
    missing.erase("ranges");
    json no_column = args(page, {{0, 1}});
    no_column["columns"] = {"col_9"};
    json no_sort_key = args(page, {{0, 40}});
    no_sort_key["order"] = {{"col_9", "asc"}};
    const Case cases[] = {
        {"a sort key the sheet lacks", no_sort_key, "no such column: col_9"},
        {"a range of three numbers", pair_of_three,
         "invalid args `ranges` for command `invoke_summarize`: invalid type: sequence, expected "
         "a pair of unsigned 64-bit integers"},
        {"a negative start", negative,
         "invalid args `ranges` for command `invoke_summarize`: invalid value: integer `-1`, "
         "expected a pair of unsigned 64-bit integers"},
        {"ranges as a string", not_a_list,
         "invalid args `ranges` for command `invoke_summarize`: invalid type: string \"0-10\", "
         "expected a sequence of pairs of unsigned 64-bit integers"},
        {"no ranges", missing,
         "invalid args `ranges` for command `invoke_summarize`: command invoke_summarize missing "
         "required key ranges"},
        {"a column the sheet lacks", no_column, "no such column: col_9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(backend.err("invoke_summarize", c.args), c.error);
    }
    // A cell invoke_select refuses fails the summary alike; rows outside the ranges are not read.
    backend.sql("UPDATE \"" + table + "\" SET col_2 = x'ff' WHERE col_3 = 'k02'");
    const PageArgs sorted{0, 0, {{"col_3", "asc"}}};
    // In key order k02 is row 2, which lies inside the range.
    EXPECT_EQ(backend.err("invoke_summarize", args(sorted, {{0, 5}})),
              "invalid column type BLOB at column `col_2`: a cell must be text or NULL");
    // The page starts one row after the blob and holds k03 to k07, so invoke_select can still give
    // it.
    const PageArgs after_it{3, 5, {{"col_3", "asc"}}};
    EXPECT_EQ(summarize(after_it, {{0, 5}}), expected(after_it, {{0, 5}}));
    // The same five rows, this time as a range of a page that does contain the blob. The
    // expectation is taken from after_it because invoke_select would refuse the whole page.
    EXPECT_EQ(summarize(sorted, {{3, 5}}), expected(after_it, {{0, 5}}));
}

} // namespace
} // namespace tabvista
