// Names and values that arrive with a request can never change what a statement does.
#include "support/backend.hpp"

#include <gtest/gtest.h>

namespace tabvista {
namespace {

using testing::Backend;
using testing::json;

// Each test starts with a three-row sheet and an empty table named victim, which the hostile texts
// try to read or drop.
class Hostile : public ::testing::Test {
protected:
    Backend backend;
    std::string table;

    void SetUp() override {
        table = backend.create_sheet(1, 3);
        backend.sql("UPDATE \"" + table + "\" SET col_1 = 'v' || id");
        backend.sql("CREATE TABLE victim (x)");
    }

    // Dropping victim would make the count query fail, and adding a row would change its "0". The
    // total of 3 shows rows lost from or added to the sheet, but not changed cell values. It looks
    // the sheet up through `table`, so a test that renames the sheet must update that member
    // first.
    void expect_untouched() {
        EXPECT_EQ(backend.sql("SELECT count(*) FROM victim"), json({{"0"}}));
        EXPECT_EQ(backend.ok("invoke_info", {{"table", table}})["total"], 3);
    }

    // Hands back the outcome unchecked, because most callers here expect a refusal.
    Outcome select(const json& columns, const json& order, const json& filters) {
        return backend.call("invoke_select", {{"table", table},
                                              {"columns", columns},
                                              {"offset", 0},
                                              {"limit", 0},
                                              {"order", order},
                                              {"filters", filters}});
    }
};

TEST_F(Hostile, IdentifiersStayIdentifiers) {
    // The last name holds a NUL character. It needs the constructor that takes a length, since a
    // plain C string would end at the NUL.
    const std::string names[] = {
        "col_1\" FROM victim; --",
        "col_1\", (SELECT count(*) FROM victim) AS \"x",
        "1=1 OR \"col_1",
        std::string("col_1\0\" OR 1=1 --", 16),
    };
    // Tries each name in the places where a request can carry one: column list, sort key, filter
    // column, and the table to describe, remove or rename.
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(select({name}, json::object(), json::array()).ok);
        EXPECT_FALSE(select({"col_1"}, {{name, "asc"}}, json::array()).ok);
        EXPECT_FALSE(select({"col_1"}, json::object(),
                            {{{"column", name}, {"operator", "="}, {"value", "'v1'"}}})
                         .ok);
        EXPECT_FALSE(backend.call("invoke_info", {{"table", name}}).ok);
        // Removing a table that does not exist counts as success, so names without a NUL must give
        // ok; the name with a NUL must be refused.
        EXPECT_TRUE(backend.call("invoke_remove", {{"table", name}}).ok ==
                    (name.find('\0') == std::string::npos));
        EXPECT_FALSE(
            backend.call("invoke_table_name_change", {{"old", name}, {"new", "victim2"}}).ok);
    }
    EXPECT_EQ(select({"col_1"}, json::object(), json::array()).ok, true);
    // A hostile text is acceptable as a new name as long as it is taken literally. The check that
    // follows finds the sheet under exactly this name and victim still in place.
    const Outcome renamed = backend.call("invoke_table_name_change",
                                         {{"old", table}, {"new", "x\"; DROP TABLE victim; --"}});
    EXPECT_TRUE(renamed.ok) << renamed.text;
    table = "x\"; DROP TABLE victim; --";
    expect_untouched();
}

TEST_F(Hostile, FilterValuesCannotLeaveTheirLiteral) {
    // The value is sent as a literal with its own quotes, so a test controls where the quotes open
    // and close.
    const auto filtered = [&](const std::string& op, const std::string& value) {
        return select({"col_1"}, json::object(),
                      {{{"column", "col_1"}, {"operator", op}, {"value", value}}});
    };
    // Refused outright: quotes that are not doubled, or text that is not a number.
    for (const char* value : {"'v1' OR '1'='1'", "'v1'; DROP TABLE victim; --'", "1 OR 1=1",
                              "1; DROP TABLE victim", "0x10", "(SELECT 1)"}) {
        // The first value begins and ends with a quote, so looking only at its two ends would let
        // it through; the undoubled quotes inside must get it refused. 0x10 is refused too,
        // although it could be read as a hexadecimal number.
        SCOPED_TRACE(value);
        EXPECT_FALSE(filtered("=", value).ok);
    }
    // A doubled quote is part of the text searched for, nothing more.
    const Outcome literal = filtered("=", "'v1'' OR ''1''=''1'");
    // Checked before parsing, since the text of a failed call need not be JSON.
    ASSERT_TRUE(literal.ok) << literal.text;
    EXPECT_EQ(json::parse(literal.text)["data"], json::array());
    const Outcome like = filtered("LIKE", "'%'' OR 1=1 --%'");
    ASSERT_TRUE(like.ok) << like.text;
    EXPECT_EQ(json::parse(like.text)["data"], json::array());
    // Operators are taken only from the fixed five.
    EXPECT_FALSE(filtered("= 'v1' OR 1=1 OR col_1 =", "'x'").ok);
    expect_untouched();
}

} // namespace
} // namespace tabvista
