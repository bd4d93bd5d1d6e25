// The export task: writes the live rows of a sheet as a CSV file on its own thread.
//
// Phases: create a temporary file beside the target and write the byte-order mark → under one
// hold of the lock, read the ids of the rows to write (every live row in canonical order, or the
// page's slice with its sort and filters) through the page statement → in blocks of at most
// 20 ms or 1 MiB of output, each under its own hold of the lock, read those rows by id, form and
// encode them, counting the characters the encoding lacks and the blank rows left out, then write
// the block with the lock released → fsync and close → rename over the target, unless an export
// to the same file asked for later has already put its own there → "emit-export-report"
// (export_report.hpp) → "emit-finish". A failure ends the task with "emit-error" {kind "export",
// table, file, message, reason}; the temporary file is removed and an existing target keeps its
// old content. A target that is a symbolic link is written through (the link stays); a device or
// named pipe is written in place, and a named pipe that no program reads fails at once.
#pragma once

#include "db_manager/db_manager.hpp"
#include "invoke/event_sink.hpp"
#include "invoke/export_request.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace tabvista {

void export_csv(DbManager db, const ExportRequest& request,
                const std::shared_ptr<EventSink>& events);

// A field as numeric text for "non-numeric" quoting: -?digits(.digits)? with any Unicode decimal
// digit (full-width digits count).
bool is_numeric_text(std::string_view field);

} // namespace tabvista
