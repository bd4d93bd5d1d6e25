// The layout every sheet table has, and the two conversions that fill its companion columns.
//
// A sheet table holds the system columns id, ordinal and deleted_at, then for every data column n
// the text column col_n with its numeric companion col_n_real and date companion col_n_date. The
// statement texts below are fixed: other tools and stored file bases rely on them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabvista {

// Most data columns a sheet can have: SQLite allows 2000 columns, three are system columns and
// every data column takes three.
inline constexpr std::uint32_t kMaxDataColumns = 665;

// "name" with every inner double quote doubled. Refuses a name holding a NUL character, which
// SQLite would take for the end of the statement text.
std::string quote_identifier(std::string_view name);
// 'text' with every inner single quote doubled.
std::string sql_string_literal(std::string_view text);

std::string text_column(std::uint32_t n);
std::string numeric_column(std::uint32_t n);
std::string date_column(std::uint32_t n);

// CREATE TABLE and its three indexes, in the order they must run.
std::vector<std::string> create_table_statements(std::string_view table);
// The same for a table created with data columns: the table that create_table_statements(table)
// and then widen_statements to each of `widths` in turn would leave, column order and stored
// CREATE TABLE text included. `widths` ascend.
std::vector<std::string> create_table_statements(std::string_view table,
                                                 const std::vector<std::uint32_t>& widths);
// The three ALTER TABLE statements of data column n: text, numeric, date.
std::vector<std::string> add_column_statements(std::string_view table, std::uint32_t n);
// The ALTER TABLE statements widening a table from `from` to `to` data columns: every new text
// column, then every numeric, then every date companion.
std::vector<std::string> widen_statements(std::string_view table, std::uint32_t from,
                                          std::uint32_t to);
std::string companion_index_statement(std::string_view table, std::string_view column);
std::string drop_table_statement(std::string_view table);

// SQL fragments every statement about rows uses alike: the canonical row order (ordinal, then
// id for rows of equal ordinal), and the conditions for live and for soft-deleted rows.
inline constexpr std::string_view kCanonicalOrder = "ordinal ASC, id ASC";
inline constexpr std::string_view kLiveRow = "deleted_at IS NULL";
inline constexpr std::string_view kDeletedRow = "deleted_at IS NOT NULL";

// True for a name that is neither a system column (begins with id, ordinal or deleted_at) nor a
// companion (ends with _real or _date). These are tests of the name's beginning and end only.
bool is_text_column_name(std::string_view name);
// True for a numeric or date companion: a name ending with _real or _date that is not a system
// column's.
bool is_companion_column_name(std::string_view name);

// The numeric rule: the whole text is -?[0-9]+(\.[0-9]+)? and the value is the nearest double.
std::optional<double> numeric_value(std::string_view text);
// The date rule: the text, trimmed of Unicode white space, is exactly "YYYY-MM-DD HH:MM:SS" or
// "YYYY-MM-DD" naming a real calendar moment; the value is Unix seconds, read as UTC.
std::optional<std::int64_t> date_value(std::string_view text);

} // namespace tabvista
