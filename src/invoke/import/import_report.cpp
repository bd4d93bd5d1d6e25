/*
 * Flattens the facts of one finished reading into the JSON object sent to the page.
 */
#include "invoke/import/import_report.hpp"

namespace tabvista {

nlohmann::json import_report_payload(const std::string& table, const std::string& file,
                                     const csv::ReadingReport& report) {
    // The delimiter goes in as a one-character string, since nlohmann::json stores a bare char as
    // a number.
    return {
        {"table", table},
        {"file", file},
        {"encoding", std::string(encoding::name(report.encoding))},
        {"droppedLines", report.dropped_lines},
        {"droppedLineNumbers", report.dropped_line_numbers},
        {"replacements", report.replacements},
        {"delimiter", std::string(1, report.delimiter)},
    };
}

} // namespace tabvista
