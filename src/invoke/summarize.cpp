#include "invoke/summarize.hpp"

#include "invoke/cell_number.hpp"
#include "invoke/json_text.hpp"
#include "invoke/sheet_reader.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tabvista {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return b > kMax - a ? kMax : a + b;
}

// Where the number of ranges covering a row changes: +1 at a range's first row, -1 past its last.
struct Step {
    std::uint64_t row;
    int change;
};

} // namespace

SummarizeRequest decode_summarize_request(const Args& args) {
    SummarizeRequest request;
    request.page = decode_select_request(args);
    for (const auto& [first, count] : args.u64_pairs("ranges")) {
        request.ranges.push_back({first, count});
    }
    return request;
}

CellSummary summarize_page(const DbManager& db, const SummarizeRequest& request) {
    const SelectRequest& page = request.page;
    // The page's own rows are [0, end): a limit ends it; without one it runs to the sheet's end.
    const std::uint64_t end = page.limit > 0 ? page.limit : kMax;
    std::vector<Step> steps;
    for (const RowRun& run : request.ranges) {
        const std::uint64_t last = std::min(saturating_add(run.first, run.count), end);
        if (run.first < last) {
            steps.push_back({run.first, 1});
            steps.push_back({last, -1});
        }
    }
    CellSummary summary;
    if (steps.empty()) {
        return summary;
    }
    std::sort(steps.begin(), steps.end(),
              [](const Step& a, const Step& b) { return a.row < b.row; });
    const std::uint64_t from = steps.front().row;
    const std::uint64_t to = steps.back().row;

    // Only the rows from the first range's start to the last one's end are read: the page's
    // statement with its offset moved and its limit cut to them. Without a limit the page
    // starts at the sheet's first row, whatever its offset says.
    SelectRequest span = page;
    span.offset = saturating_add(page.limit > 0 ? page.offset : 0, from);
    span.limit = to - from;

    const std::vector<std::string>& columns = page.columns;
    auto locked = db.lock_for_reading();
    SheetReader sheet(locked, page.table);
    sqlite::Statement rows = sheet.page(span);
    std::size_t next = 0;
    std::uint64_t covering = 0;
    for (std::uint64_t row = from; row < to && rows.step(); ++row) {
        for (; next < steps.size() && steps[next].row == row; ++next) {
            covering = static_cast<std::uint64_t>(static_cast<std::int64_t>(covering) +
                                                  steps[next].change);
        }
        if (covering == 0) {
            continue;
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // Result columns 0 and 1 are the row's id and ordinal.
            const std::optional<double> number =
                cell_number(page_cell_text(rows, static_cast<int>(i) + 2, columns[i]));
            summary.count += covering;
            if (number) {
                summary.converted += covering;
                for (std::uint64_t k = 0; k < covering; ++k) {
                    summary.sum += *number;
                }
            }
        }
    }
    return summary;
}

std::string summary_json(const CellSummary& summary) {
    std::string out = "{\"count\":";
    json_text::append_integer(out, static_cast<std::int64_t>(summary.count));
    out += ",\"converted\":";
    json_text::append_integer(out, static_cast<std::int64_t>(summary.converted));
    out += ",\"sum\":";
    if (std::isnan(summary.sum)) {
        out += "\"NaN\"";
    } else if (std::isinf(summary.sum)) {
        out += summary.sum > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    } else {
        json_text::append_float(out, summary.sum);
    }
    out += '}';
    return out;
}

} // namespace tabvista
