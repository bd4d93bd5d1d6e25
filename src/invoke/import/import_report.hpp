// The "emit-import-report" event: what the user must know of a finished import besides its rows.
// Sent for every import that completes, with zero counts too, just before "emit-open":
// {table, file, encoding (its standard name), droppedLines, droppedLineNumbers (the first few),
// replacements, delimiter (",", "\t", ";" or "|")}.
#pragma once

#include "invoke/import/record_reader.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace tabvista {

nlohmann::json import_report_payload(const std::string& table, const std::string& file,
                                     const csv::ReadingReport& report);

} // namespace tabvista
