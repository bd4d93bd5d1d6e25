// invoke_create_sheet and its worker.
#include "invoke/blank_sheet.hpp"
#include "support/backend.hpp"

#include <gtest/gtest.h>

namespace tabvista {
namespace {

using testing::Backend;
using testing::json;
using testing::TempDir;

TEST(BlankRowsStatement, IsTheExactText) {
    // The arguments after the table are the column count, then the first and last ordinal, both
    // included. Ordinals are written with six decimals.
    EXPECT_EQ(blank_rows_statement("T1", 2, 1, 2),
              "INSERT INTO \"T1\" (ordinal, \"col_1\", \"col_2\") VALUES (1.000000, '', ''), "
              "(2.000000, '', '')");
    EXPECT_EQ(blank_rows_statement("T1", 1, 1, 1),
              "INSERT INTO \"T1\" (ordinal, \"col_1\") VALUES (1.000000, '')");
    // Without columns only the ordinal is inserted, and a range that starts at 9 numbers its rows
    // 9 and 10, as a later piece of a larger sheet needs.
    EXPECT_EQ(blank_rows_statement("T1", 0, 9, 10),
              "INSERT INTO \"T1\" (ordinal) VALUES (9.000000), (10.000000)");
    // The computed length must match the built text exactly, so the sizes sit where numbers gain a
    // digit. With no columns, rows 1 to 9 take 10 characters each, as in "(9.000000)", and row 10
    // takes 11. Fifty columns do the same for the names, from col_9 to col_10.
    for (std::uint32_t columns : {0u, 1u, 50u}) {
        for (std::uint64_t rows : {1u, 9u, 10u, 99u, 100u, 1234u}) {
            SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
            EXPECT_EQ(blank_rows_statement_length("Tabcdefgh", columns, rows),
                      blank_rows_statement("Tabcdefgh", columns, 1, rows).size());
        }
    }
}

TEST(BlankSheet, HasTheLayoutRowsAndIndexes) {
    Backend backend;
    const std::string table = backend.create_sheet(5, 4);
    EXPECT_EQ(backend.ok("invoke_info", {{"table", table}}),
              json::parse(R"({"total":4,"columns":["col_1","col_2","col_3","col_4","col_5"]})"));
    // The console returns each value as text. A NULL deleted_at and an empty col_1 both show as
    // "", so this comparison can't tell them apart.
    const json rows = backend.ok(
        "invoke_query_console",
        {{"query", "SELECT id, ordinal, deleted_at, col_1, col_1_real, col_1_date, col_5 FROM \"" +
                       table + "\""},
         {"header", true}});
    EXPECT_EQ(rows, json::parse(
                        R"([["id","ordinal","deleted_at","col_1","col_1_real","col_1_date","col_5"],
        ["1","1","","","","",""],["2","2","","","","",""],["3","3","","","","",""],["4","4","","","","",""]])"));
    // Each number's three columns are added together, one number after the other.
    EXPECT_EQ(backend.sql("SELECT group_concat(name, ' ') FROM pragma_table_info('" + table + "')"),
              json({{"id ordinal deleted_at col_1 col_1_real col_1_date col_2 col_2_real "
                     "col_2_date col_3 col_3_real col_3_date col_4 col_4_real col_4_date col_5 "
                     "col_5_real col_5_date"}}));
    // Its companions hold no value: only the system columns are indexed, and a sort by a
    // number or a date builds nothing.
    const std::string indexes = "SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                "tbl_name = '" +
                                table + "' ORDER BY name";
    // Listed in the order that ORDER BY name returns them, since the comparison is sensitive to
    // order.
    const json system =
        json({{table + "_deleted_at_index"}, {table + "_index"}, {table + "_ordinal_index"}});
    EXPECT_EQ(backend.sql(indexes), system);
    backend.page(table, {"col_1"}, 0, 2, {{"col_2_real", "desc"}});
    backend.page(table, {"col_1"}, 0, 2, {{"col_3_date", "asc"}});
    // The same list is read again after both sorts, so an index built by either of them would show
    // up here.
    EXPECT_EQ(backend.sql(indexes), system);
}

TEST(BlankSheet, EdgeSizes) {
    Backend backend;
    struct Case {
        std::uint32_t columns;
        std::uint32_t rows;
        // A null value marks the large sheet, which is checked with aggregates instead of a
        // literal answer.
        json info;
    };
    const Case cases[] = {
        {3, 0, json::parse(R"({"total":0,"columns":["col_1","col_2","col_3"]})")},
        {0, 3, json::parse(R"({"total":3,"columns":[]})")},
        {0, 0, json::parse(R"({"total":0,"columns":[]})")},
        // Larger than one statement piece: inserted in pieces, still all at once and in order.
        {50, 30000, json()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        const std::string table = backend.create_sheet(c.columns, c.rows);
        if (c.info.is_null()) {
            EXPECT_EQ(backend.ok("invoke_info", {{"table", table}})["total"], c.rows);
            // Ids running from 1 to 30000 with 30000 rows where ordinal equals id prove that no
            // piece was lost, repeated or put out of order. count() skips NULL, so the last figure
            // shows that the final column holds an empty string in each row.
            EXPECT_EQ(
                backend.sql("SELECT min(id), max(id), sum(ordinal = id), count(col_50) FROM \"" +
                            table + "\""),
                json({{"1", "30000", "30000", "30000"}}));
        } else {
            EXPECT_EQ(backend.ok("invoke_info", {{"table", table}}), c.info);
        }
    }
}

TEST(BlankSheet, FailuresAreReportedAndKeepWhatWasDone) {
    Backend backend;
    struct Case {
        std::uint32_t columns;
        std::uint32_t rows;
        std::string message;
        std::string reason;
        // The number of columns the table is left with after the failure, system columns included.
        std::int64_t table_columns;
    };
    // In the first case 665 complete columns give 3 + 3 * 665 = 1998, and two more reach SQLite's
    // default limit of 2000. In the second all 153 columns are added and only the rows are
    // refused.
    const Case cases[] = {
        // The 666th column's text and numeric columns fit; its date column is the 2001st.
        {666, 1, "too many columns on ", "シートの作成に失敗しました。", 2000},
        {50, 4294967295u, "is too large: its row statement would take",
         "50 列 × 4294967295 行のシートは大きすぎるため作成できませんでした。", 3 + 3 * 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The command itself succeeds and returns the table's name; the failure arrives later, as
        // an event from the worker.
        const std::string table =
            backend.ok("invoke_create_sheet", {{"column", c.columns}, {"record", c.rows}});
        const auto event = backend.sink->wait_for_table(table);
        EXPECT_EQ(event.name, "emit-error");
        EXPECT_EQ(event.payload["kind"], "create");
        // A blank sheet has no file, but the payload has the same fields as the others.
        EXPECT_EQ(event.payload.value("file", "<none>"), "") << event.payload.dump();
        // The technical message is only searched for a fragment, while the reason shown to the
        // user must match in full.
        EXPECT_NE(event.payload["message"].get<std::string>().find(c.message), std::string::npos)
            << event.payload.dump();
        EXPECT_EQ(event.payload.value("reason", ""), c.reason) << event.payload.dump();
        // Columns added before the failure stay, and the table can still be queried, with no rows
        // in it.
        EXPECT_EQ(backend.sql("SELECT count(*) FROM pragma_table_info('" + table + "')"),
                  json({{std::to_string(c.table_columns)}}));
        EXPECT_EQ(backend.ok("invoke_info", {{"table", table}})["total"], 0);
    }
    // Both failures have been waited for by now, so an emit-open for either sheet would be among
    // these events.
    for (const auto& event : backend.sink->events()) {
        EXPECT_NE(event.name, "emit-open") << event.payload.dump();
    }
}

TEST(BlankSheet, ModeSwitchesWhileItIsBeingCreatedLoseNothing) {
    Backend backend;
    TempDir dir;
    // The call returns while the worker may still be filling the table, which is what lets the
    // switches below overlap with it.
    const std::string table =
        backend.ok("invoke_create_sheet", {{"column", 50}, {"record", 10000}}).get<std::string>();
    // Switch back and forth until the worker is done, then once more.
    int switches = 0;
    const auto done = [&] {
        for (const auto& event : backend.sink->events()) {
            // The event for a finished sheet carries the bare table name as its payload, whereas
            // an emit-error carries an object with fields.
            if (event.payload == table) {
                return true;
            }
        }
        return false;
    };
    // A fast worker could finish before the first switch, so at least two are made: one to a file
    // and one back to memory.
    while (!done() || switches < 2) {
        // Even switches go to a file and odd ones back to memory. The counter in the name gives
        // each file switch a new file: base0, base2 and so on.
        const std::string target =
            switches % 2 == 0 ? (dir / ("base" + std::to_string(switches) + ".sqlite")).string()
                              : std::string(":memory:");
        if (switches % 2 == 0) {
            ASSERT_EQ(backend.ok("invoke_to_file_base", {{"file", target}}), nullptr);
        } else {
            ASSERT_EQ(backend.ok("invoke_to_memory_base"), nullptr);
        }
        ++switches;
    }
    EXPECT_EQ(backend.sink->wait_for_table(table).name, "emit-open");
    // Depending on how many switches were made, the sheet is now in a file or in memory; the rows,
    // columns and indexes must be complete either way.
    const json info = backend.ok("invoke_info", {{"table", table}});
    EXPECT_EQ(info["total"], 10000);
    EXPECT_EQ(info["columns"].size(), 50u);
    EXPECT_EQ(backend.sql("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                          "tbl_name = '" +
                          table + "'"),
              json({{"3"}}));
}

} // namespace
} // namespace tabvista
