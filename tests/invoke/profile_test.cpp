// invoke_profile on real sheets: every figure against SQL written by hand over the same rows, the
// bins' bounds used as the grid's filters, the date periods, and the errors.
#include "db_manager/sheet_layout.hpp"
#include "invoke/profile_figures.hpp"
#include "invoke/text_counts.hpp"
#include "support/backend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace tabvista {
namespace {

using testing::Backend;
using testing::filter;
using testing::json;
using testing::TempDir;

// Column 1 empty everywhere; 2 text only, with ties; 3 numbers (negatives, decimals, ties, an
// even count of them); 4 dates and date-times over several months, some blank; 5 a mix of
// numbers, dates, text and blanks; 6 what the filters use.
std::string profile_rows(int rows) {
    // The values depend on the row number alone, so every run gets the same sheet. Row 1 is
    // ,banana,-3,2024-02-11,2024-05-01,odd. The cycle lengths 7 and 8 differ, so texts meet
    // different neighbours from row to row.
    const char* fruit[] = {"apple", "banana", "cherry", "apple", "date", "banana", "apple"};
    const char* mixed[] = {"12", "2024-05-01", "x", "", "-3.25", "2023-12-31 23:59:59", "12", "y"};
    std::string content;
    for (int i = 1; i <= rows; ++i) {
        content += ",";
        content += std::string(fruit[i % 7]) + (i % 11 == 0 ? " pie" : "") + ",";
        // The whole parts run from -40 to 60 and repeat after 101 rows, which makes the ties: rows
        // 2 and 103 both give 34. Every third row gets .5 appended, so row 3 is -30.5, and every
        // 13th row holds text instead of a number.
        content += (i % 13 == 0 ? std::string("n/a")
                                : std::to_string((i * 37) % 101 - 40) + (i % 3 == 0 ? ".5" : "")) +
                   ",";
        // Every sixth row is blank. Months stay within 01 to 05 and days within 10 to 26, so each
        // text is a real date; every fourth row that is not blank also has a time, as in
        // 2024-05-14 04:30:00 for row 4.
        content +=
            (i % 6 == 0 ? std::string()
                        : "2024-0" + std::to_string(1 + i % 5) + "-" + std::to_string(10 + i % 17) +
                              (i % 4 == 0 ? " 0" + std::to_string(i % 10) + ":30:00" : "")) +
            ",";
        content += std::string(mixed[i % 8]) + ",";
        content += i % 2 == 0 ? "even\n" : "odd\n";
    }
    return content;
}

// One figure of the hand-written SQL, read exactly.
double number(const json& cell) {
    return std::stod(cell.get<std::string>());
}

// Imports the generated sheet for each test and then changes it in the database, so that the
// profile meets deleted rows and NULL cells as well as imported ones. The tests ask for a profile
// through profile and work out the same figures with sql_row and where, which share nothing with
// the profile's own code but the table.
class Profile : public ::testing::Test {
protected:
    TempDir dir;
    Backend backend;
    std::string table;

    // Runs before each test, so a test may change its table freely. If the import fails, the
    // assertion ends the set-up and GoogleTest does not run the test body.
    void SetUp() override {
        const auto path = dir / "profile.csv";
        std::ofstream(path) << profile_rows(120);
        const auto [imported, event] = backend.import(path.string());
        ASSERT_EQ(event.name, "emit-open") << event.payload.dump();
        table = imported;
        // A few deleted rows, and rows the grid inserted without values (NULL cells).
        backend.sql("UPDATE \"" + table + "\" SET deleted_at = 1 WHERE id IN (3, 50, 51, 99)");
        // Only col_6 is given, so the other sheet columns and their companions are NULL. The empty
        // figure must count these cells together with the empty texts from the file.
        backend.sql("INSERT INTO \"" + table + "\" (ordinal, col_6) VALUES (500, 'even'), " +
                    "(501, 'odd')");
    }

    json profile(const std::string& column, const json& filters = json::array()) {
        return backend.ok("invoke_profile",
                          {{"table", table}, {"column", column}, {"filters", filters}});
    }

    // The rows' condition in SQL: live, and the filters written out by hand.
    static std::string where(const std::string& condition) {
        // The condition is appended without parentheses. One with a top-level OR would need its
        // own, because AND binds tighter and deleted rows would otherwise come back in.
        return " WHERE deleted_at IS NULL" + (condition.empty() ? "" : " AND " + condition);
    }

    // Meant for aggregates: without GROUP BY they give exactly one row even when nothing matches,
    // so taking the first row works for empty selections too.
    json sql_row(const std::string& select, const std::string& condition) {
        return backend.sql("SELECT " + select + " FROM \"" + table + "\"" + where(condition))[0];
    }
};

// numeric and date tell whether the profile must hold that object or null for the filtered rows,
// not what the column as a whole contains.
struct Case {
    std::string column;
    json filters;
    std::string condition; // the same filters in SQL
    bool numeric;
    bool date;
};

TEST_F(Profile, FiguresAgreeWithSqlWrittenByHand) {
    // col_5 mixes numbers and dates, so it must have both objects. The last case asks for numbers
    // below -1000, while the smallest possible is about -40; no row is left, and even the number
    // column must give null.
    const std::vector<Case> cases = {
        {"col_1", json::array(), "", false, false},
        {"col_2", json::array(), "", false, false},
        {"col_3", json::array(), "", true, false},
        {"col_4", json::array(), "", false, true},
        {"col_5", json::array(), "", true, true},
        {"col_6", json::array(), "", false, false},
        {"col_3", json::array({filter("col_6", "=", "'even'")}), "col_6 = 'even'", true, false},
        {"col_5", json::array({filter("col_2", "<>", "'apple'"), filter("col_3_real", ">", "0")}),
         "col_2 <> 'apple' AND col_3_real > 0", true, true},
        {"col_4", json::array({filter("col_2", "LIKE", "'%an%'")}), "col_2 LIKE '%an%'", false,
         true},
        {"col_3", json::array({filter("col_3_real", "<", "-1000")}), "col_3_real < -1000", false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column + " " + c.filters.dump());
        const json profile = this->profile(c.column, c.filters);
        const std::string& col = c.column;
        // The distinct count sits in a subquery with its own WHERE, so the filters have to be
        // repeated there. A NULL cell makes the comparison with '' NULL and is dropped along with
        // the empty texts, which is why no separate NULL test is needed.
        const json counts = sql_row(
            "count(*), count(CASE WHEN " + col + " IS NULL OR " + col +
                " = '' THEN 1 END), (SELECT count(DISTINCT " + col + ") FROM \"" + table + "\"" +
                where(c.condition.empty() ? col + " <> ''"
                                          : c.condition + " AND " + col + " <> ''") +
                ")",
            c.condition);
        EXPECT_EQ(profile["rows"], number(counts[0]));
        EXPECT_EQ(profile["empty"], number(counts[1]));
        EXPECT_EQ(profile["distinct"], number(counts[2]));

        // Equal counts are ordered by the text itself. Without that second key SQLite could return
        // ties in any order, and the comparison position by position below would not be reliable.
        const json common =
            backend.sql("SELECT " + col + ", count(*) AS n FROM \"" + table + "\"" +
                        where((c.condition.empty() ? "" : c.condition + " AND ") + col + " <> ''") +
                        " GROUP BY " + col + " ORDER BY n DESC, " + col + " ASC LIMIT 10");
        ASSERT_EQ(profile["common"].size(), common.size());
        for (std::size_t i = 0; i < common.size(); ++i) {
            EXPECT_EQ(profile["common"][i]["value"], common[i][0]);
            EXPECT_EQ(profile["common"][i]["count"], number(common[i][1]));
        }

        const std::string real = col + "_real";
        // Fatal on a mismatch, because the figures below would otherwise be read from null.
        ASSERT_EQ(profile["numeric"].is_object(), c.numeric) << profile["numeric"].dump();
        if (c.numeric) {
            const json& numeric = profile["numeric"];
            // 17 significant digits are enough to read a double back exactly, so min and max can
            // be compared for equality. The mean gets a small tolerance because its rounding
            // depends on how the sum is formed.
            const json figures = sql_row("count(" + real + "), printf('%.17g', min(" + real +
                                             ")), printf('%.17g', max(" + real +
                                             ")), printf('%.17g', avg(" + real + "))",
                                         c.condition);
            const double count = number(figures[0]);
            EXPECT_EQ(numeric["count"], count);
            EXPECT_EQ(numeric["min"], number(figures[1]));
            EXPECT_EQ(numeric["max"], number(figures[2]));
            EXPECT_NEAR(numeric["mean"].get<double>(), number(figures[3]), 1e-12);
            // The median by ORDER BY: the middle value, or the mean of the two middle ones.
            const auto n = static_cast<long long>(count);
            // With 5 numbers this reads one row at offset 2, the third value. With 6 it reads two
            // rows from offset 2, the third and fourth, and their mean is the median.
            const json middle = backend.sql(
                "SELECT printf('%.17g', " + real + ") FROM \"" + table + "\"" +
                where((c.condition.empty() ? "" : c.condition + " AND ") + real + " IS NOT NULL") +
                " ORDER BY " + real + " LIMIT " + std::to_string(n % 2 ? 1 : 2) + " OFFSET " +
                std::to_string((n - 1) / 2));
            const double median =
                n % 2 ? number(middle[0][0]) : (number(middle[0][0]) + number(middle[1][0])) / 2;
            EXPECT_EQ(numeric["median"], median);
            const json& bins = numeric["bins"];
            // The full number of bins is expected because these cases hold at least two different
            // numbers; a column of equal numbers gives a single bin.
            ASSERT_EQ(bins.size(), kNumericBins);
            double total = 0;
            for (const json& bin : bins) {
                total += bin["count"].get<double>();
            }
            // No number may be lost between two bins or counted in both.
            EXPECT_EQ(total, count);
            EXPECT_EQ(bins.front()["from"], numeric["min"]);
            EXPECT_EQ(bins.back()["to"], numeric["max"]);
            // The outer bins leave out their outer bound. The bounds are strict, so a filter for
            // more than the minimum would drop the minimum itself, and the same holds for the
            // maximum.
            EXPECT_EQ(bins.front()["above"], nullptr);
            EXPECT_EQ(bins.back()["below"], nullptr);
        }

        const std::string date = col + "_date";
        ASSERT_EQ(profile["date"].is_object(), c.date) << profile["date"].dump();
        if (c.date) {
            const json& dates = profile["date"];
            const json figures =
                sql_row("count(" + date + "), min(" + date + "), max(" + date + ")", c.condition);
            EXPECT_EQ(dates["count"], number(figures[0]));
            EXPECT_EQ(dates["min"], number(figures[1]));
            EXPECT_EQ(dates["max"], number(figures[2]));
            // Each bar counts the dates of its period, read by hand with the periods' own edges.
            for (const json& bin : dates["bins"]) {
                SCOPED_TRACE(bin.dump());
                // A period includes its start and excludes its end, so a date exactly on an edge
                // belongs to the later bar only.
                const json in_period =
                    sql_row("count(*)", (c.condition.empty() ? "" : c.condition + " AND ") + date +
                                            " >= " + bin["from"].dump() + " AND " + date + " < " +
                                            bin["to"].dump());
                EXPECT_EQ(bin["count"], number(in_period[0]));
            }
        }
    }
}

// What the panel does with a bar: filter the companion by the bar's two bounds (only those that
// are there) beside the profile's own filters. The rows that come back must be the bar's cells.
TEST_F(Profile, EveryBinsBoundsSelectExactlyItsCells) {
    const std::vector<std::pair<std::string, json>> cases = {
        {"col_3", json::array()},
        {"col_5", json::array()},
        {"col_4", json::array()},
        {"col_3", json::array({filter("col_6", "=", "'odd'")})},
    };
    for (const auto& [column, filters] : cases) {
        for (const char* kind : {"numeric", "date"}) {
            const json profile = this->profile(column, filters);
            // A column without numbers or without dates has null here and no bars to try: col_3
            // has no dates and col_4 no numbers.
            if (profile[kind].is_null()) {
                continue;
            }
            const std::string companion =
                column + (std::string(kind) == "numeric" ? "_real" : "_date");
            for (const json& bin : profile[kind]["bins"]) {
                SCOPED_TRACE(column + " " + kind + " " + filters.dump() + " " + bin.dump());
                json bin_filters = filters;
                // A missing bound adds no filter, so the outer bars are open on that side. The
                // bounds go into the filter as the profile printed them, so digits lost in the
                // JSON would show up as wrong rows.
                if (!bin["above"].is_null()) {
                    bin_filters.push_back(filter(companion, ">", bin["above"].dump()));
                }
                if (!bin["below"].is_null()) {
                    bin_filters.push_back(filter(companion, "<", bin["below"].dump()));
                }
                // No row data is requested, since only the ids matter. The size check below
                // expects ids to cover all matching rows and not just the requested page.
                const json page = backend.page(table, {column}, 0, 0, json::object(), bin_filters);
                ASSERT_EQ(page["ids"].size(), bin["count"].get<std::size_t>());
                // Without rows, min and max would be NULL and the comparisons below could not give
                // 1.
                if (page["ids"].empty()) {
                    continue;
                }
                // The rows are those whose companion lies in the bin's range, [from, to].
                const json range = sql_row(
                    "count(*), min(" + companion + ") >= " + bin["from"].dump() + ", max(" +
                        companion + ") <= " + bin["to"].dump(),
                    "id IN (" +
                        [&] {
                            // Joins the ids into a list for IN, so 4 and 9 become 4,9.
                            std::string ids;
                            for (const json& id : page["ids"]) {
                                ids += (ids.empty() ? "" : ",") + id.dump();
                            }
                            return ids;
                        }() +
                        ")");
                // The size check alone would accept a wrong set of the same size; the smallest and
                // largest companion values show that the right rows were picked.
                EXPECT_EQ(range[1], "1");
                EXPECT_EQ(range[2], "1");
            }
        }
    }
}

// A profile only reads: filtering by a companion column must leave the table's set of indexes as
// it was.
TEST_F(Profile, BuildsNoCompanionIndexForItsFilters) {
    const auto indexes = [&] {
        return backend.sql("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                           "tbl_name = '" +
                           table + "'")[0][0];
    };
    const json before = indexes();
    profile("col_2", {filter("col_3_real", ">", "5"), filter("col_4_date", "<", "1712000000")});
    EXPECT_EQ(indexes(), before);
}

TEST_F(Profile, AllEqualNumbersMakeOneBinAndAllRowsDeletedMakeNoFigures) {
    // Only the companion changes and the text in col_3 stays, so the sevens below can only come
    // from the companion column.
    backend.sql("UPDATE \"" + table + "\" SET col_3_real = 7 WHERE col_3_real IS NOT NULL");
    const json numeric = profile("col_3")["numeric"];
    // Equal numbers leave no range to divide. The one bin runs from 7 to 7 and has no bounds, as
    // strict ones at 7 would exclude every value.
    ASSERT_EQ(numeric["bins"].size(), 1u);
    EXPECT_EQ(numeric["bins"][0], json({{"from", 7.0},
                                        {"to", 7.0},
                                        {"count", numeric["count"]},
                                        {"above", nullptr},
                                        {"below", nullptr}}));
    EXPECT_EQ(numeric["median"], 7.0);

    backend.sql("UPDATE \"" + table + "\" SET deleted_at = 1");
    // col_5 had both numbers and dates before. With no live row the counts are 0 and both objects
    // become null, not objects full of zeros.
    EXPECT_EQ(profile("col_5"), json({{"rows", 0},
                                      {"empty", 0},
                                      {"distinct", 0},
                                      {"numeric", nullptr},
                                      {"date", nullptr},
                                      {"common", json::array()}}));
}

TEST_F(Profile, RefusesWhatAPageRefuses) {
    // The companion and id columns exist in the table but are refused as profile columns. Filters
    // are checked as well: an unknown column, an unknown operator and a value that is no complete
    // literal each have their own message. The last case leaves out the column argument.
    const std::vector<std::pair<json, std::string>> cases = {
        {{{"table", "nothing"}, {"column", "col_1"}}, "no such table: nothing"},
        {{{"table", table}, {"column", "col_9"}}, "no such column: col_9"},
        {{{"table", table}, {"column", "col_1_real"}}, "col_1_real"},
        {{{"table", table}, {"column", "id"}}, "「id」"},
        {{{"table", table},
          {"column", "col_1"},
          {"filters", json::array({filter("col_9", "=", "'a'")})}},
         "no such column: col_9"},
        {{{"table", table},
          {"column", "col_1"},
          {"filters", json::array({filter("col_2", "~", "'a'")})}},
         "filter operator `~`"},
        {{{"table", table},
          {"column", "col_1"},
          {"filters", json::array({filter("col_2", "=", "a'b")})}},
         "neither an SQL string literal nor a number"},
        {{{"table", table}}, "column"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args.dump());
        // Only a part of each message is compared, so the wording around it may change.
        EXPECT_NE(backend.err("invoke_profile", args).find(message), std::string::npos);
    }
    // Absent filters read every live row.
    EXPECT_EQ(backend.ok("invoke_profile", {{"table", table}, {"column", "col_6"}}),
              profile("col_6"));
}

// The periods' rule on its own: the shortest period with at most 40 bars, bars of several years
// for longer ranges, dates before 1970, and the labels.
TEST(ProfileDateBins, ChoosesThePeriodAndLabelsTheBars) {
    struct DateCase {
        std::vector<std::string> texts;
        std::string period;
        std::size_t bars;
        std::string first_label;
        std::string last_label;
    };
    // The pairs sit on both sides of the 40-bar limit. January 1 to February 9, 2024 is 31 + 9 =
    // 40 days; one day more gives months. February 2021 to May 2024 is 11 + 12 + 12 + 5 = 40
    // months; one month more gives years. Longer ranges use aligned groups of years: from 1984 to
    // 2024 is 41 years, so pairs give 21 bars, and 1800 to 2024 would need 45 bars of five years
    // but takes 23 of ten.
    const std::vector<DateCase> cases = {
        {{"2024-03-05 10:00:00"}, "day", 1, "2024-03-05", "2024-03-05"},
        {{"1969-12-30", "1970-01-01 00:00:00", "1969-12-31 23:59:59"},
         "day",
         3,
         "1969-12-30",
         "1970-01-01"},
        {{"2024-01-01", "2024-02-09 23:59:59"}, "day", 40, "2024-01-01", "2024-02-09"},
        {{"2024-01-01", "2024-02-10"}, "month", 2, "2024-01", "2024-02"},
        {{"2021-02-28", "2024-05-01"}, "month", 40, "2021-02", "2024-05"},
        {{"2021-01-31", "2024-05-01"}, "year", 4, "2021", "2024"},
        {{"1985-06-01", "2024-12-31"}, "year", 40, "1985", "2024"},
        {{"1984-06-01", "2024-12-31"}, "year", 21, "1984–1985", "2024–2025"},
        {{"1800-01-01", "2024-12-31"}, "year", 23, "1800–1809", "2020–2029"},
        {{"0001-01-01", "9999-12-31"}, "year", 20, "0000–0499", "9500–9999"},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.texts.front() + " … " + c.texts.back());
        std::vector<std::int64_t> values;
        for (const std::string& text : c.texts) {
            // The result is dereferenced without a check, so each text in the cases must be one
            // that date_value can read.
            values.push_back(*date_value(text));
        }
        // The texts need not be sorted, as the second case shows; date_bins receives the values in
        // the given order with their smallest and largest.
        const auto [min, max] = std::minmax_element(values.begin(), values.end());
        const DateBins bins = date_bins(values, *min, *max);
        EXPECT_EQ(bins.period, c.period);
        ASSERT_EQ(bins.bins.size(), c.bars);
        EXPECT_EQ(bins.bins.front().label, c.first_label);
        EXPECT_EQ(bins.bins.back().label, c.last_label);
        std::uint64_t counted = 0;
        for (std::size_t k = 0; k < bins.bins.size(); ++k) {
            const auto& bin = bins.bins[k];
            counted += bin.count;
            EXPECT_LT(bin.from, bin.to);
            if (k > 0) {
                // Each bar starts where the one before ends, so there is neither a gap nor an
                // overlap.
                EXPECT_EQ(bin.from, bins.bins[k - 1].to);
            }
            for (const std::int64_t value : values) {
                // The bar's range includes from, while its filter bounds are both strict. For
                // whole numbers the two can agree, as value >= 100 is the same as value > 99, and
                // this must hold for every value against every bar.
                const bool inside = value >= bin.from && value < bin.to;
                const bool selected =
                    (!bin.above || value > *bin.above) && (!bin.below || value < *bin.below);
                EXPECT_EQ(inside, selected) << value;
            }
        }
        EXPECT_EQ(counted, values.size());
        EXPECT_LE(bins.bins.front().from, *min);
        // Strictly greater, because the end is not part of the bar and the latest date must still
        // fall inside it.
        EXPECT_GT(bins.bins.back().to, *max);
    }
}

// Every value is selected by the strict bounds of exactly one bin, the one whose range holds it,
// also for ranges near the ends of the doubles and for infinities (a text of 400 digits).
TEST(ProfileNumericBins, EachValueIsSelectedByItsOwnBinAlone) {
    const double inf = std::numeric_limits<double>::infinity();
    // The cases stress rounding and range: neighbouring doubles such as 0.3 and
    // 0.30000000000000004, both zeros, and a span of 3.4e308 that is itself too large for a
    // double. Each case has different smallest and largest values, so the full number of bins is
    // expected.
    const std::vector<std::vector<double>> cases = {
        {0.1, 0.2, 0.30000000000000004, 0.3, 0.7, 1.0, 1.0, 1.0},
        {-50, -40, 60, 150, 149.99999999999997, 0, -0.0},
        {-1.7e308, 1.7e308, 0, 1e307, -1e-320},
        {-inf, 3, inf, 4, 5},
        {1e-300, 2e-300, 3e-300},
    };
    for (const std::vector<double>& values : cases) {
        SCOPED_TRACE(::testing::PrintToString(values));
        const auto [min, max] = std::minmax_element(values.begin(), values.end());
        const std::vector<ProfileBin<double>> bins = numeric_bins(values, *min, *max);
        ASSERT_EQ(bins.size(), kNumericBins);
        std::uint64_t counted = 0;
        for (std::size_t k = 0; k < bins.size(); ++k) {
            SCOPED_TRACE(k);
            counted += bins[k].count;
            // The edges must be finite even when the smallest or largest value is infinite; such
            // values are reached through the outer bins' missing bounds.
            EXPECT_TRUE(std::isfinite(bins[k].from) && std::isfinite(bins[k].to));
            EXPECT_LT(bins[k].from, bins[k].to);
            if (k > 0) {
                EXPECT_EQ(bins[k].from, bins[k - 1].to);
            }
            std::uint64_t selected = 0;
            for (const double value : values) {
                // An absent bound lets everything through on its side, so infinity is picked by
                // the last bin although it lies beyond that bin's upper edge.
                if ((!bins[k].above || value > *bins[k].above) &&
                    (!bins[k].below || value < *bins[k].below)) {
                    ++selected;
                    // Within the edges, but for the edges' own rounding.
                    const double slack = (bins[k].to - bins[k].from) * 1e-9;
                    // Infinite values lie outside the finite edges by design, so only finite ones
                    // are held to them.
                    if (std::isfinite(value)) {
                        EXPECT_GE(value, bins[k].from - slack);
                        EXPECT_LE(value, bins[k].to + slack);
                    }
                }
            }
            EXPECT_EQ(selected, bins[k].count);
        }
        // Each bin's count already equals what its bounds select, so a value picked by no bin or
        // by two would shift this total.
        EXPECT_EQ(counted, values.size());
    }
}

// The table grows from its smallest size through many doublings, with texts that differ only in
// their last bytes, a text that is a prefix of another, the empty text and bytes that are not
// UTF-8; every count must match a plain ordered map's.
TEST(TextCounts, CountsLikeAnOrderedMapWhileGrowing) {
    TextCounts counts;
    std::map<std::string, std::uint64_t> expected;
    for (int i = 0; i < 200000; ++i) {
        // 7919 shares no factor with 60000, so the numbers pass through all 60000 values before
        // repeating. The largest product is about 1.58 billion and fits a 32-bit int; much beyond
        // 271000 rounds it would overflow.
        std::string text = "value " + std::to_string((i * 7919) % 60000);
        if (i % 7 == 0) {
            // Texts of 7 to 11 characters are halved to val, valu or value. These three are
            // prefixes of the full texts and gather very high counts.
            text.resize(text.size() / 2);
        }
        if (i % 1000 == 0) {
            // Replaces the text 200 times, half of them with the empty text. The explicit length
            // of 3 keeps a zero byte in the other text, which a plain C string would lose.
            text = i % 2000 == 0 ? std::string() : std::string("\xff\x00a", 3);
        }
        counts.add(text);
        ++expected[text];
    }
    ASSERT_EQ(counts.size(), expected.size());
    std::size_t seen = 0;
    counts.each([&](std::string_view text, std::uint64_t count) {
        ++seen;
        // An unknown text makes at throw, which fails the test. Together with the number of calls
        // checked below, this catches both invented and missing entries.
        EXPECT_EQ(count, expected.at(std::string(text))) << text;
    });
    EXPECT_EQ(seen, expected.size());
}

} // namespace
} // namespace tabvista
