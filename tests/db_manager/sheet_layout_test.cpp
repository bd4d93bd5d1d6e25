/*
 * Checks how cell text becomes a number or UTC seconds, and the exact SQL text that creates,
 * widens, indexes and drops a sheet's table. The value tests compare optionals, so a refused text
 * and a zero are different results. The SQL tests compare whole strings, so a changed space, quote
 * or column order fails them; the statements are only built here, not run against a database. The
 * tests share no state and can run in any order.
 */
#include "db_manager/sheet_layout.hpp"
#include "support/fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tabvista {
namespace {

// The table is read by the page's tests too: a text typed into the grid gets the number the
// import gives it.
TEST(NumericRule, ReadsEveryTextOfTheSharedTableAsTheGridDoes) {
    const auto cases = testing::json_fixture("companion-numbers.json");
    // An empty or cut-down table would let the loop below pass without checking anything, so the
    // size is asserted first.
    ASSERT_GT(cases.size(), 40u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dump());
        testing::expect_same_number(numeric_value(c["text"].get<std::string>()),
                                    testing::fixture_number(c["number"]));
    }
}

TEST(NumericRule, KeepsTheSignOfZeroAndSaturatesBeyondTheDoubleRange) {
    const auto negative_zero = numeric_value("-0");
    // The dereference below needs a value, so a refused "-0" has to stop the test here.
    ASSERT_TRUE(negative_zero);
    EXPECT_EQ(*negative_zero, 0.0);

    // This is 10^400, above the largest double of about 1.8e308. It must still yield a value,
    // since an empty optional equals no number, infinity included.
    const std::string huge = "1" + std::string(400, '0');
    EXPECT_EQ(numeric_value(huge), std::numeric_limits<double>::infinity());
    EXPECT_EQ(numeric_value("-" + huge), -std::numeric_limits<double>::infinity());
    // This is 10^-401, below the smallest subnormal double of about 4.9e-324, so it rounds to zero
    // rather than being refused.
    const std::string tiny = "0." + std::string(400, '0') + "1";
    EXPECT_EQ(numeric_value(tiny), 0.0);
}

TEST(DateRule, ReadsBothFormsAsUtcSecondsAndRefusesEverythingElse) {
    constexpr std::int64_t kJan5 = 1704412800; // 2024-01-05 00:00:00 UTC
    struct Case {
        const char* text;
        // An empty value means the text is refused. It can't be confused with 0, which is the
        // correct answer for 1970-01-01.
        std::optional<std::int64_t> value;
    };
    // 12:30:00 adds 12 * 3600 + 30 * 60 = 45000 seconds, and dates before 1970 are negative. White
    // space is dropped around the text but not tolerated inside it, so two spaces before the time
    // are refused. The ideographic space is a literal of its own because the digits of the year
    // would otherwise be read as part of its last hex escape.
    const Case cases[] = {
        {"2024-01-05", kJan5},
        {"2024-01-05 12:30:00", kJan5 + 45000},
        {"1970-01-01", 0},
        {"1969-12-31", -86400},
        {"2024-02-29", 1709164800},
        {"0001-01-01", -62135596800},
        {"2024-12-31 23:59:59", 1735689599},
        {"  2024-01-05  ", kJan5},
        {"\t2024-01-05\n", kJan5},
        {"\xE3\x80\x80"
         "2024-01-05"
         "\xC2\xA0",
         kJan5}, // ideographic space, no-break space
        {"2024-02-30", std::nullopt},
        {"2023-02-29", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-00-10", std::nullopt},
        {"2024-01-00", std::nullopt},
        {"2024-01-05T12:30:00", std::nullopt},
        {"2024-01-05 12:30", std::nullopt},
        {"2024-01-05 12:30:00Z", std::nullopt},
        {"2024-01-05 24:00:00", std::nullopt},
        {"2024-01-05 12:60:00", std::nullopt},
        {"2024-01-05  12:30:00", std::nullopt},
        {"2024/01/05", std::nullopt},
        {"24-01-05", std::nullopt},
        {"2024-1-05", std::nullopt},
        {"x2024-01-05", std::nullopt},
        {"", std::nullopt},
        {"12", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(date_value(c.text), c.value);
    }
}

TEST(SheetLayout, StatementTextsAreExact) {
    EXPECT_EQ(create_table_statements("T1"),
              (std::vector<std::string>{
                  "CREATE TABLE \"T1\" (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, "
                  "deleted_at INTEGER DEFAULT NULL);",
                  "CREATE INDEX \"T1_index\" ON \"T1\" (id);",
                  "CREATE INDEX \"T1_ordinal_index\" ON \"T1\" (ordinal);",
                  "CREATE INDEX \"T1_deleted_at_index\" ON \"T1\" (deleted_at);",
              }));
    // One column number yields three columns: the text, its numeric companion and its date
    // companion.
    EXPECT_EQ(add_column_statements("T1", 12),
              (std::vector<std::string>{
                  "ALTER TABLE \"T1\" ADD COLUMN \"col_12\" TEXT;",
                  "ALTER TABLE \"T1\" ADD COLUMN \"col_12_real\" REAL;",
                  "ALTER TABLE \"T1\" ADD COLUMN \"col_12_date\" INTEGER;",
              }));
    // The index name is joined from the table and column names and stands unquoted, unlike the two
    // names after it. IF NOT EXISTS lets the statement be repeated.
    EXPECT_EQ(companion_index_statement("T1", "col_3_real"),
              "CREATE INDEX IF NOT EXISTS index_T1_col_3_real ON \"T1\"(\"col_3_real\")");
    EXPECT_EQ(drop_table_statement("a\"b"), "DROP TABLE IF EXISTS \"a\"\"b\";");
}

TEST(SheetLayout, AWideningAddsItsTextColumnsThenNumericThenDate) {
    // The arguments are the present and the wanted column count, so 1 to 3 adds columns 2 and 3.
    // They are grouped by kind, whereas add_column_statements keeps the three columns of one
    // number together.
    EXPECT_EQ(widen_statements("T1", 1, 3),
              (std::vector<std::string>{
                  "ALTER TABLE \"T1\" ADD COLUMN \"col_2\" TEXT;",
                  "ALTER TABLE \"T1\" ADD COLUMN \"col_3\" TEXT;",
                  "ALTER TABLE \"T1\" ADD COLUMN \"col_2_real\" REAL;",
                  "ALTER TABLE \"T1\" ADD COLUMN \"col_3_real\" REAL;",
                  "ALTER TABLE \"T1\" ADD COLUMN \"col_2_date\" INTEGER;",
                  "ALTER TABLE \"T1\" ADD COLUMN \"col_3_date\" INTEGER;",
              }));
    EXPECT_EQ(widen_statements("T1", 3, 3), std::vector<std::string>{});
    // Created with the columns of widening to 1 and then to 3: the text ADD COLUMN leaves.
    const std::vector<std::string> created = create_table_statements("T1", {1, 3});
    // The size is asserted before created[0] and the iterator ranges below rely on it.
    ASSERT_EQ(created.size(), 4u);
    // The column order follows the widening steps, not the numbers: step 1 puts col_1 and its
    // companions together, then step 3 adds both texts, both numerics and both dates.
    EXPECT_EQ(created[0],
              "CREATE TABLE \"T1\" (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, "
              "deleted_at INTEGER DEFAULT NULL, \"col_1\" TEXT, \"col_1_real\" REAL, "
              "\"col_1_date\" INTEGER, \"col_2\" TEXT, \"col_3\" TEXT, \"col_2_real\" REAL, "
              "\"col_3_real\" REAL, \"col_2_date\" INTEGER, \"col_3_date\" INTEGER);");
    const std::vector<std::string> plain = create_table_statements("T1");
    // Everything after the CREATE TABLE, that is the three index statements, must not depend on
    // the columns given.
    EXPECT_EQ(std::vector<std::string>(created.begin() + 1, created.end()),
              std::vector<std::string>(plain.begin() + 1, plain.end()));
}

TEST(SheetLayout, QuotingDoublesTheQuoteAndRefusesNul) {
    EXPECT_EQ(quote_identifier("plain"), "\"plain\"");
    EXPECT_EQ(quote_identifier("a\"b\"\""), "\"a\"\"b\"\"\"\"\"");
    EXPECT_EQ(sql_string_literal("O'Brien"), "'O''Brien'");
    // The length is passed explicitly because a string built from the bare literal would end at
    // the NUL and hold just "a".
    EXPECT_THROW(quote_identifier(std::string("a\0b", 3)), std::invalid_argument);
}

TEST(SheetLayout, TextColumnsAreToldApartByTheBeginningAndEndOfTheName) {
    struct Case {
        const char* name;
        bool text;
    };
    // "identifier" and "ordinal_id" are ruled out by how they begin, "x_date" by how it ends.
    // "col_real_1" stays a text column because "_real" is not at its end.
    const Case cases[] = {
        {"col_1", true},       {"col_10", true},      {"name", true},        {"id", false},
        {"identifier", false}, {"ordinal", false},    {"ordinal_id", false}, {"deleted_at", false},
        {"col_1_real", false}, {"col_1_date", false}, {"x_date", false},     {"col_real_1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_text_column_name(c.name), c.text);
    }
}

} // namespace
} // namespace tabvista
