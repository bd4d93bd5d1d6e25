// The main window's list of open sheets, passed on to the console window through the backend.

#include "support/backend.hpp"

#include <gtest/gtest.h>

namespace tabvista::testing {
namespace {

// The command itself answers null, and the list travels as an event. The fields extra and width
// are dropped on the way, while an empty file, a null column name and an empty column list must
// come through unchanged.
TEST(SharedSheets, TheListGoesToEveryWindowWithOnlyItsKnownFields) {
    Backend backend;
    const json sheets = json::parse(R"([
        {"table": "T1", "label": "売上.csv", "file": "/tmp/売上.csv", "extra": 1,
         "columns": [{"column": "col_1", "name": "価格", "width": 9},
                     {"column": "col_2", "name": null}]},
        {"table": "T2", "label": "新規シート", "file": "", "columns": []}
    ])");
    EXPECT_EQ(backend.ok("invoke_share_sheets", {{"sheets", sheets}}), nullptr);
    // The event is picked by its name, so another one reaching the sink first would not be
    // mistaken for it.
    const Event event =
        backend.sink->wait_for([](const Event& event) { return event.name == "emit-sheets"; });
    EXPECT_EQ(event.payload, json::parse(R"({"sheets": [
        {"table": "T1", "label": "売上.csv", "file": "/tmp/売上.csv",
         "columns": [{"column": "col_1", "name": "価格"}, {"column": "col_2", "name": null}]},
        {"table": "T2", "label": "新規シート", "file": "", "columns": []}
    ]})"));
}

// The request carries no data in either direction: the command takes no arguments and the event's
// payload is an empty object.
TEST(SharedSheets, AConsoleAsksTheMainWindowForTheList) {
    Backend backend;
    EXPECT_EQ(backend.ok("invoke_console_sheets"), nullptr);
    const Event event = backend.sink->wait_for(
        [](const Event& event) { return event.name == "emit-sheets-wanted"; });
    EXPECT_EQ(event.payload, json::object());
}

TEST(SharedSheets, AMalformedListIsRefusedAndSendsNothing) {
    // The faults go from the outside in: the list, a sheet, a sheet's field, a column. A column's
    // name may be null, as in the first test, but the key has to be present.
    const struct {
        const char* sheets;
        const char* reason;
    } cases[] = {
        {R"("T1")", "invalid type: string \"T1\", expected a sequence of sheets"},
        {R"([1])", "invalid type: integer `1`, expected a sheet with fields table, label, file "
                   "and columns"},
        {R"([{"table": "T1", "label": "a", "columns": []}])", "missing field `file`"},
        {R"([{"table": 5, "label": "a", "file": "", "columns": []}])",
         "invalid type: integer `5`, expected a string"},
        {R"([{"table": "T1", "label": "a", "file": "", "columns": {}}])",
         "invalid type: map, expected a sequence of columns"},
        {R"([{"table": "T1", "label": "a", "file": "", "columns": [{"column": "col_1"}]}])",
         "missing field `name`"},
        {R"([{"table": "T1", "label": "a", "file": "", "columns": [{"column": "c", "name": 2}]}])",
         "invalid type: integer `2`, expected a string or null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheets);
        // A new backend for each case keeps its sink free of earlier events, so the emptiness
        // check below speaks for this list alone.
        Backend backend;
        EXPECT_EQ(backend.err("invoke_share_sheets", {{"sheets", json::parse(c.sheets)}}),
                  std::string("invalid args `sheets` for command `invoke_share_sheets`: ") +
                      c.reason);
        EXPECT_TRUE(backend.sink->events().empty());
    }
}

} // namespace
} // namespace tabvista::testing
