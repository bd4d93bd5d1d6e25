// invoke_summarize: the status bar's figures (how many cells, how many of them numbers, their
// sum) over runs of rows of one page, without sending the rows. The page is the one
// invoke_select gives for the same arguments, so the grid can sum a whole column of a page it
// holds only in part.
#pragma once

#include "db_manager/db_manager.hpp"
#include "invoke/args.hpp"
#include "invoke/select_request.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tabvista {

struct RowRun {
    std::uint64_t first = 0; // counted from the page's first row
    std::uint64_t count = 0;
};

struct SummarizeRequest {
    SelectRequest page;
    std::vector<RowRun> ranges;
};

// The page's arguments as invoke_select decodes them, then `ranges`: [first, count] pairs.
SummarizeRequest decode_summarize_request(const Args& args);

struct CellSummary {
    std::uint64_t count = 0;     // cells taken: rows × requested columns
    std::uint64_t converted = 0; // those that are numbers (cell_number)
    double sum = 0;              // their total
};

// The figures over the page's rows in the ranges, in the requested columns. Rows past the page's
// end are not there and count for nothing; a row in two ranges counts twice, as a cell selected
// twice does in the status bar. Values are added in page order, except when every row passing
// the filters is taken alike: then in the table's own order, which may change the sum's last bits.
// A cell invoke_select would refuse fails the request with the same error.
CellSummary summarize_page(const DbManager& db, const SummarizeRequest& request);

// {"count": …, "converted": …, "sum": …} as JSON text; a sum that is not finite is written as
// the string "Infinity", "-Infinity" or "NaN".
std::string summary_json(const CellSummary& summary);

} // namespace tabvista
