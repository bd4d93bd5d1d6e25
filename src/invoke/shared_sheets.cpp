/*
 * Validates the `sheets` argument and rebuilds it as fresh JSON, so fields it does not know are
 * dropped on the way. shared_sheets walks the list, sheet_entry handles one sheet and column_entry
 * one of its columns; they fetch fields through field and text_field, which hold the shape checks.
 * The first mismatch at any depth ends the whole call through args.fail, reported under the one
 * key `sheets`.
 */
#include "invoke/shared_sheets.hpp"

#include "invoke/args.hpp"

#include <string>

namespace tabvista {

using nlohmann::json;

namespace {

constexpr const char* kKey = "sheets";
constexpr const char* kSheetShape = "a sheet with fields table, label, file and columns";
constexpr const char* kColumnShape = "a column with fields column and name";

// Returns a reference into `object`, which must outlive it. The code relies on args.fail not
// returning: past the second check `it` is dereferenced.
const json& field(const Args& args, const json& object, const char* name, const char* shape) {
    // Without this test a string or number would be reported as missing a field, since find on a
    // non-object gives end().
    if (!object.is_object()) {
        args.fail(kKey, "invalid type: " + describe_json_value(object) + ", expected " + shape);
    }
    const auto it = object.find(name);
    if (it == object.end()) {
        args.fail(kKey, std::string("missing field `") + name + "`");
    }
    return *it;
}

std::string text_field(const Args& args, const json& object, const char* name, const char* shape) {
    const json& value = field(args, object, name, shape);
    if (!value.is_string()) {
        args.fail(kKey, "invalid type: " + describe_json_value(value) + ", expected a string");
    }
    return value.get<std::string>();
}

json column_entry(const Args& args, const json& column) {
    const std::string origin = text_field(args, column, "column", kColumnShape);
    const json& name = field(args, column, "name", kColumnShape);
    // Null is a valid name, but the key must still be present: field has already refused a column
    // without it.
    if (!name.is_string() && !name.is_null()) {
        args.fail(kKey,
                  "invalid type: " + describe_json_value(name) + ", expected a string or null");
    }
    return {{"column", origin}, {"name", name}};
}

json sheet_entry(const Args& args, const json& sheet) {
    // Braced initializers run left to right, so a sheet lacking both table and file is reported
    // for table.
    json entry = {{"table", text_field(args, sheet, "table", kSheetShape)},
                  {"label", text_field(args, sheet, "label", kSheetShape)},
                  {"file", text_field(args, sheet, "file", kSheetShape)}};
    const json& columns = field(args, sheet, "columns", kSheetShape);
    if (!columns.is_array()) {
        args.fail(kKey, "invalid type: " + describe_json_value(columns) +
                            ", expected a sequence of columns");
    }
    // Starts as an array and not a default json, which is null, so a sheet without columns gives
    // [].
    json list = json::array();
    for (const json& column : columns) {
        list.push_back(column_entry(args, column));
    }
    entry["columns"] = std::move(list);
    return entry;
}

} // namespace

json shared_sheets(const Args& args) {
    const json& value = args.required(kKey);
    if (!value.is_array()) {
        args.fail(kKey, "invalid type: " + describe_json_value(value) +
                            ", expected a sequence of sheets");
    }
    json out = json::array();
    for (const json& sheet : value) {
        out.push_back(sheet_entry(args, sheet));
    }
    return out;
}

} // namespace tabvista
