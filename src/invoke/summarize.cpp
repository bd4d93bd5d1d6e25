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

// How many ranges cover each of the rows [0, rows), when that is the same number for all of them;
// 0 when it is not, or when a row is in no range. `steps` are sorted by row.
std::uint64_t even_cover(const std::vector<Step>& steps, std::uint64_t rows) {
    if (rows == 0 || steps.front().row != 0) {
        return 0;
    }
    std::int64_t covering = 0;
    std::int64_t even = -1;
    for (std::size_t i = 0; i < steps.size() && steps[i].row < rows;) {
        // Every step at this row, then the count holds up to the next step's row.
        for (const std::uint64_t row = steps[i].row; i < steps.size() && steps[i].row == row; ++i) {
            covering += steps[i].change;
        }
        if (covering == 0 || (even >= 0 && covering != even)) {
            return 0;
        }
        even = covering;
    }
    return static_cast<std::uint64_t>(even);
}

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

    const std::vector<std::string>& columns = page.columns;
    std::string repaired;
    // A row's cells, each counted as often as ranges cover the row.
    const auto add_row = [&](const sqlite::Statement& row, std::uint64_t covering) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // Result columns 0 and 1 are the row's id and ordinal.
            const std::optional<double> number =
                cell_number(page_cell_text(row, static_cast<int>(i) + 2, columns[i], repaired));
            summary.count += covering;
            if (number) {
                summary.converted += covering;
                for (std::uint64_t k = 0; k < covering; ++k) {
                    summary.sum += *number;
                }
            }
        }
    };

    auto locked = db.lock_for_reading();
    SheetReader sheet(locked, page.table);

    // Only the rows from the first range's start to the last one's end are read: the page's
    // statement with its offset moved and its limit cut to them. Without a limit the page
    // starts at the sheet's first row, whatever its offset says.
    const std::uint64_t from = steps.front().row;
    const std::uint64_t to = steps.back().row;
    SelectRequest span = page;
    span.offset = saturating_add(page.limit > 0 ? page.offset : 0, from);
    span.limit = to - from;
    sqlite::Statement rows = sheet.page(span);

    // A page holding every row that passes the filters, each covered alike (a whole column of
    // "全て"), is read in the table's own order: the figures do not depend on it, and a scan is
    // several times faster than walking the sort's index and looking up every row from there.
    if (page.limit == 0 || page.offset == 0) {
        const auto matched = static_cast<std::uint64_t>(sheet.matched(page.filters));
        if (page.limit == 0 || page.limit >= matched) {
            if (const std::uint64_t covering = even_cover(steps, matched); covering > 0) {
                // The ordered statement above stays unread: preparing it refused a sort key the
                // sheet lacks, as invoke_select does.
                SelectRequest every = page;
                every.offset = 0;
                every.limit = 0;
                sqlite::Statement all = sheet.page(every, SheetReader::RowOrderKind::Unordered);
                while (all.step()) {
                    add_row(all, covering);
                }
                return summary;
            }
        }
    }

    std::size_t next = 0;
    std::uint64_t covering = 0;
    for (std::uint64_t row = from; row < to && rows.step(); ++row) {
        for (; next < steps.size() && steps[next].row == row; ++next) {
            covering = static_cast<std::uint64_t>(static_cast<std::int64_t>(covering) +
                                                  steps[next].change);
        }
        if (covering > 0) {
            add_row(rows, covering);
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
