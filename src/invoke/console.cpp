#include "invoke/console.hpp"

#include "invoke/json_text.hpp"

#include <charconv>
#include <cmath>

namespace tabvista {

std::string real_to_text(double value) {
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    // Fixed notation without a precision is the shortest text that reads back exactly; the
    // largest double needs 309 digits.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

namespace {

std::string value_to_text(const sqlite::Statement& row, int column) {
    switch (row.column_type(column)) {
    case sqlite::ValueType::Null:
        return {};
    case sqlite::ValueType::Integer:
        return std::to_string(row.column_int64(column));
    case sqlite::ValueType::Real:
        return real_to_text(row.column_double(column));
    case sqlite::ValueType::Text:
        return json_text::to_valid_utf8(row.column_text(column));
    case sqlite::ValueType::Blob: {
        const std::string_view bytes = row.column_blob(column);
        std::string text = "[";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0) {
                text += ", ";
            }
            text += std::to_string(static_cast<unsigned char>(bytes[i]));
        }
        return text + "]";
    }
    }
    return {};
}

} // namespace

std::string run_console_query(const DbManager& db, const std::string& query, bool header,
                              std::optional<std::uint64_t> limit) {
    auto locked = db.lock();
    sqlite::Statement statement = locked->prepare_single(query);
    if (statement.empty()) {
        return "[]";
    }
    // Marked after the statement, so that it is unmarked before it is finalized.
    ConsoleRun running = db.start_console_run(locked);
    // A reading statement stops at the limit; one that writes runs to its end, so that what it
    // does never depends on how many of its rows the caller wanted to see.
    const bool reading = statement.read_only();
    // What a writing statement does to the schema is looked at when it ends.
    std::optional<OutsideStatements> outside;
    if (!reading) {
        outside.emplace(locked.connection(), locked.companions());
    }
    const bool stop_at_limit = reading;
    const int columns = statement.column_count();
    std::string out = "[";
    bool first_row = true;
    const auto append_row = [&](auto&& cell) {
        out += first_row ? "[" : ",[";
        first_row = false;
        for (int c = 0; c < columns; ++c) {
            if (c > 0) {
                out.push_back(',');
            }
            json_text::append_string(out, cell(c));
        }
        out.push_back(']');
    };
    if (header && columns > 0) {
        append_row([&](int c) { return json_text::to_valid_utf8(statement.column_name(c)); });
    }
    std::uint64_t rows = 0;
    while ((!limit || rows < *limit || !stop_at_limit) && statement.step()) {
        if (!limit || rows < *limit) {
            append_row([&](int c) { return value_to_text(statement, c); });
        }
        ++rows;
        // A long read must not keep the window's pages waiting: between its rows it lets waiting
        // commands run, its statement left pending. A writing statement keeps the connection to
        // its end, so that nothing runs inside its changes.
        if (reading && db.commands_waiting()) {
            db.give_way_to_commands(locked, running);
        }
    }
    out.push_back(']');
    return out;
}

} // namespace tabvista
