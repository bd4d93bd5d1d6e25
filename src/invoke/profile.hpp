// invoke_profile: what one column of a sheet holds, over the live rows that pass a page's
// filters: how many rows and empty cells, how many distinct texts, the range, mean, median and
// histogram of its numbers and of its dates, and its most common texts.
//
// The rows are read in short turns of the connection, each a range of ids read under one hold
// of about kProfileHold, so that the window's pages are answered between them; the figures are
// worked out in one pass over the cells as they come.
#pragma once

#include "db_manager/db_manager.hpp"
#include "invoke/args.hpp"
#include "invoke/profile_figures.hpp"
#include "invoke/select_request.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tabvista {

struct ProfileRequest {
    std::string table;
    std::string column; // a text column, "col_3"
    std::vector<PageFilter> filters;
};

// `table`, `column`, then optional `filters` as invoke_select reads them.
ProfileRequest decode_profile_request(const Args& args);

struct NumericProfile {
    std::uint64_t count = 0;
    double min = 0;
    double max = 0;
    double mean = 0;
    double median = 0;
    std::vector<ProfileBin<double>> bins;
};

struct DateProfile {
    std::uint64_t count = 0;
    std::int64_t min = 0;
    std::int64_t max = 0;
    DateBins bins;
};

struct CommonValue {
    std::string value;
    std::uint64_t count = 0;
};

struct ColumnProfile {
    std::uint64_t rows = 0;
    std::uint64_t empty = 0; // NULL or ""
    std::uint64_t distinct = 0;
    std::optional<NumericProfile> numeric;
    std::optional<DateProfile> date;
    std::vector<CommonValue> common; // count descending, then value ascending
};

// How many common values a profile lists.
inline constexpr std::size_t kCommonValues = 10;
// How long one turn may hold the connection.
inline constexpr auto kProfileHold = std::chrono::milliseconds(20);

// A missing table or column, a column that is not a text column, a filter's column the sheet
// lacks and a cell invoke_select would refuse fail with an exception.
ColumnProfile profile_column(const DbManager& db, const ProfileRequest& request);

std::string profile_json(const ColumnProfile& profile);

} // namespace tabvista
