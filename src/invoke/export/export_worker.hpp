// The export worker: writes the live rows of a sheet as a CSV file on its own thread.
//
// Phases: create the output file (output_file.hpp: a temporary file beside the target, or the
// device or named pipe itself) and write the byte-order mark → under one hold of the lock, read
// the ids of the rows to write through the page statement (sheet_reader.hpp: every live row in
// natural order, or the page's slice with its sort and filters, in its order) → in blocks of at
// most 20 ms or 1 MiB of output, each under its own hold of the lock, read those rows by id and
// form and encode their lines (csv_line.hpp), counting the characters the encoding lacks and the
// blank rows left out, then write the block with the lock released, so that the window's commands
// use the database between blocks → fsync and close → rename over the target, unless an export to
// the same file asked for later has already put its own there → "emit-export-report"
// (export_report.hpp) → "emit-finish". A failure ends the worker with "emit-error" {kind
// "export", table, file, message, reason}; the temporary file is removed and an existing target
// keeps its old content. The request is decoded from the command's arguments in
// export_request.hpp.
#pragma once

#include "db_manager/db_manager.hpp"
#include "invoke/event_sink.hpp"
#include "invoke/export/export_report.hpp"
#include "invoke/export/export_request.hpp"

#include <functional>
#include <memory>

namespace tabvista {

// `written`, when given, runs once the file is in place, before "emit-export-report".
void export_csv(DbManager db, const ExportRequest& request,
                const std::shared_ptr<EventSink>& events,
                const std::function<void()>& written = {});

// The characters of the request's rows its encoding lacks, as the export would count them, read
// in the export's short turns of the database and written nowhere.
UnmappableTally count_unmappable(const DbManager& db, const ExportRequest& request);

} // namespace tabvista
