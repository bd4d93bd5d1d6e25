// The dispatcher's side of every command: names, argument decoding and its error texts.
#include "support/backend.hpp"

#include <gtest/gtest.h>

namespace tabvista {
namespace {

using testing::Backend;
using testing::json;

// Sends good, malformed and boundary requests to the command dispatcher and compares the exact
// error text or answer that comes back. Two builders give argument objects that decode completely
// for selecting and exporting, and two helpers return altered copies, so a case differs from a
// good request just in the keys it is about. Backend::err is used where the command must be
// refused and Backend::ok where it must succeed. The decoding errors are expected although the
// table "T" is not created here, so decoding has to come before the table is looked up.
json select_args() {
    return {{"table", "T"}, {"columns", {"col_1"}},    {"offset", 0},
            {"limit", 10},  {"order", json::object()}, {"filters", json::array()}};
}

// The path points into a folder that is not expected to exist, so a request that gets past
// decoding leaves no file behind.
json export_args() {
    return {{"filename", "/nonexistent/out.csv"},
            {"table", "T"},
            {"columns", {"col_1"}},
            {"limit", 0},
            {"offset", 0}};
}

// Works on its own copy, so calls can be nested to spoil two keys at once. A key that is not there
// yet is added, which is how "count" and "bom" get into the requests.
json with(json args, const std::string& key, const json& value) {
    args[key] = value;
    return args;
}

// Removing a key is not the same as setting it to null: an absent required key is reported as
// "missing required key", a null one as "invalid type: null".
json without(json args, const std::string& key) {
    args.erase(key);
    return args;
}

// The lookup neither folds case, nor trims blanks, nor adds the prefix. The name is echoed
// unchanged, so the empty name gives two blanks in a row between "Command" and "not found".
TEST(Dispatch, CommandNamesMatchExactly) {
    Backend backend;
    for (const char* name : {"invoke_Info", "INVOKE_INFO", "invoke_info ", "", "info"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(backend.err(name, {{"table", "T"}}),
                  std::string("Command ") + name + " not found");
    }
}

TEST(Dispatch, InvokeInitReturnsTheCommandLinePathsInOrder) {
    // The paths are deliberately not in alphabetical order, so sorting them would show, and the
    // blank in the second one must not split it.
    Backend with_paths({"/tmp/b.csv", "/tmp/a b.csv"});
    EXPECT_EQ(with_paths.ok("invoke_init"), json::parse(R"(["/tmp/b.csv","/tmp/a b.csv"])"));
    // Commands without arguments accept any object.
    EXPECT_EQ(with_paths.ok("invoke_init", {{"unused", 1}}).size(), 2u);
    // Without paths the command answers with an error, not with an empty array.
    Backend without_paths;
    EXPECT_EQ(without_paths.err("invoke_init"), "引数にファイルパスを指定してください");
}

// Decoding stops at the first bad key, in an order that belongs to the command: with offset -1 and
// limit 2.5 both wrong, invoke_select names offset but invoke_export names limit. A missing
// "filters" is likewise reported before a bad "count".
TEST(ArgumentDecoding, ReportsTheFirstFailingKeyInDecodingOrder) {
    Backend backend;
    // The arguments are sent as they stand and need not be an object: an empty array is reported
    // like an object that lacks the key.
    struct Case {
        std::string command;
        json args;
        std::string error;
    };
    // A negative integer is an "invalid value", while a number held as floating point is an
    // "invalid type", even 1.0. 18446744073709551616 is 2^64, one more than the type holds; the
    // JSON parser can keep it just as floating point, so it too becomes a type error.
    const std::string u64 = "an unsigned 64-bit integer";
    // 4294967296 is 2^32, one too many for this type, but the parser still holds it as an integer.
    // It is therefore an "invalid value", unlike the overflow of the 64-bit range.
    const std::string u32 = "an unsigned 32-bit integer";
    // The braces decide which JSON kind is built: {"col_1", 2} is an array, {{"col_1", 1}} is an
    // object, and one more pair around an object makes an array holding it.
    const Case cases[] = {
        {"invoke_info", json::object(),
         "invalid args `table` for command `invoke_info`: command invoke_info missing required key "
         "table"},
        {"invoke_info", json::array(),
         "invalid args `table` for command `invoke_info`: command invoke_info missing required key "
         "table"},
        {"invoke_info",
         {{"table", 5}},
         "invalid args `table` for command `invoke_info`: invalid type: integer `5`, expected a "
         "string"},
        {"invoke_info",
         {{"table", nullptr}},
         "invalid args `table` for command `invoke_info`: invalid type: null, expected a string"},
        {"invoke_select", with(select_args(), "offset", -1),
         "invalid args `offset` for command `invoke_select`: invalid value: integer `-1`, "
         "expected " +
             u64},
        {"invoke_select", with(select_args(), "limit", 2.5),
         "invalid args `limit` for command `invoke_select`: invalid type: floating point `2.5`, "
         "expected " +
             u64},
        {"invoke_select", with(with(select_args(), "offset", -1), "limit", 2.5),
         "invalid args `offset` for command `invoke_select`: invalid value: integer `-1`, "
         "expected " +
             u64},
        {"invoke_select", with(select_args(), "limit", 1.0),
         "invalid args `limit` for command `invoke_select`: invalid type: floating point `1.0`, "
         "expected " +
             u64},
        {"invoke_select", with(select_args(), "offset", json::parse("18446744073709551616")),
         "invalid args `offset` for command `invoke_select`: invalid type: floating point "
         "`1.8446744073709552e+19`, expected " +
             u64},
        {"invoke_select", with(select_args(), "limit", "10"),
         "invalid args `limit` for command `invoke_select`: invalid type: string \"10\", "
         "expected " +
             u64},
        {"invoke_select", with(select_args(), "columns", {"col_1", 2}),
         "invalid args `columns` for command `invoke_select`: invalid type: integer `2`, expected "
         "a "
         "string"},
        {"invoke_select", with(select_args(), "columns", "col_1"),
         "invalid args `columns` for command `invoke_select`: invalid type: string \"col_1\", "
         "expected a sequence of strings"},
        {"invoke_select", with(select_args(), "order", {{"col_1", 1}}),
         "invalid args `order` for command `invoke_select`: invalid type: integer `1`, expected a "
         "string"},
        {"invoke_select", with(select_args(), "order", json::array()),
         "invalid args `order` for command `invoke_select`: invalid type: sequence, expected a map "
         "of column names to directions"},
        {"invoke_select",
         with(select_args(), "filters", {{{"column", "col_1"}, {"operator", "="}}}),
         "invalid args `filters` for command `invoke_select`: missing field `value`"},
        {"invoke_select",
         with(select_args(), "filters", {{{"column", "col_1"}, {"operator", "="}, {"value", 1}}}),
         "invalid args `filters` for command `invoke_select`: invalid type: integer `1`, expected "
         "a string"},
        {"invoke_select", without(select_args(), "filters"),
         "invalid args `filters` for command `invoke_select`: command invoke_select missing "
         "required key filters"},
        {"invoke_select", with(select_args(), "count", "yes"),
         "invalid args `count` for command `invoke_select`: invalid type: string \"yes\", "
         "expected a boolean"},
        {"invoke_select", with(select_args(), "count", 1),
         "invalid args `count` for command `invoke_select`: invalid type: integer `1`, expected a "
         "boolean"},
        {"invoke_select", with(without(select_args(), "filters"), "count", 1),
         "invalid args `filters` for command `invoke_select`: command invoke_select missing "
         "required key filters"},
        {"invoke_export", with(with(export_args(), "offset", -1), "limit", 2.5),
         "invalid args `limit` for command `invoke_export`: invalid type: floating point `2.5`, "
         "expected " +
             u64},
        {"invoke_export", with(export_args(), "bom", "yes"),
         "invalid args `bom` for command `invoke_export`: invalid type: string \"yes\", expected a "
         "boolean"},
        {"invoke_export", with(export_args(), "escapeNewline", 1),
         "invalid args `escapeNewline` for command `invoke_export`: invalid type: integer `1`, "
         "expected a boolean"},
        {"invoke_export", with(export_args(), "encoding", false),
         "invalid args `encoding` for command `invoke_export`: invalid type: boolean `false`, "
         "expected a string"},
        {"invoke_create_sheet",
         {{"column", json::parse("4294967296")}, {"record", 1}},
         "invalid args `column` for command `invoke_create_sheet`: invalid value: integer "
         "`4294967296`, expected " +
             u32},
        {"invoke_create_sheet",
         {{"column", 1}, {"record", -3}},
         "invalid args `record` for command `invoke_create_sheet`: invalid value: integer `-3`, "
         "expected " +
             u32},
        {"invoke_create_sheet",
         {{"column", 1e30}, {"record", 1}},
         "invalid args `column` for command `invoke_create_sheet`: invalid type: floating point "
         "`1e+30`, expected " +
             u32},
        {"invoke_create_sheet",
         {{"column", true}, {"record", 1}},
         "invalid args `column` for command `invoke_create_sheet`: invalid type: boolean `true`, "
         "expected " +
             u32},
        {"invoke_update",
         {{"table", "T"}, {"list", {"x", nullptr}}},
         "invalid args `list` for command `invoke_update`: invalid type: null, expected a string"},
        {"invoke_table_name_change",
         {{"new", "b"}},
         "invalid args `old` for command `invoke_table_name_change`: command "
         "invoke_table_name_change missing required key old"},
        {"invoke_query_console",
         {{"query", "SELECT 1"}, {"header", 1}},
         "invalid args `header` for command `invoke_query_console`: invalid type: integer `1`, "
         "expected a boolean"},
        {"invoke_open",
         {{"file", json::object()}},
         "invalid args `file` for command `invoke_open`: invalid type: map, expected a string"},
        {"invoke_to_file_base", json::object(),
         "invalid args `file` for command `invoke_to_file_base`: command invoke_to_file_base "
         "missing required key file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " " + c.args.dump());
        EXPECT_EQ(backend.err(c.command, c.args), c.error);
    }
}

TEST(ArgumentDecoding, AcceptsTheWholeUnsignedRangesAndNullForOptionalKeys) {
    Backend backend;
    // One column and two rows: "col_1" from select_args exists, and two ids are there to be found.
    const std::string table = backend.create_sheet(1, 2);
    json args = select_args();
    args["table"] = table;
    // With both numbers at 2^64 - 1 their sum does not fit 64 bits. The answer must still be an
    // empty page, because the offset lies far behind the two rows.
    args["offset"] = std::numeric_limits<std::uint64_t>::max();
    args["limit"] = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(backend.ok("invoke_select", args)["ids"], json::array());
    // The limit stays at its maximum, so from offset 0 both rows must come back; a limit that
    // wrapped around would lose them.
    args["offset"] = 0;
    args["order"] = json::object();
    args["extra"] = "ignored";
    EXPECT_EQ(backend.ok("invoke_select", args)["ids"].size(), 2u);

    // Optional keys given as null decode like absent ones: the request gets past decoding.
    json exporting = export_args();
    for (const char* key : {"encoding", "lineEnding", "quoteMode", "bom", "all", "escapeNewline"}) {
        exporting[key] = nullptr;
    }
    // Null is the answer although neither the table nor the folder exists: the command just
    // accepts the work, and how the export ended is told by an event.
    EXPECT_EQ(backend.ok("invoke_export", exporting), nullptr);
    // A null header counts as not asked for: the one row returned is the value, without a row of
    // names before it.
    EXPECT_EQ(backend.ok("invoke_query_console", {{"query", "SELECT 1"}, {"header", nullptr}}),
              json::parse(R"([["1"]])"));
}

} // namespace
} // namespace tabvista
