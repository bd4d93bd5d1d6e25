// The import worker: turns a CSV file into a filled sheet table on its own thread.
//
// Phases: create the table (configuration batch, table and its three indexes) → start the batch
// writer → read the file (splitter → decoder → parser), widening the table as lines grow and
// handing rows over in batches of about a thousand lines (before the first batch, the empty table
// is replaced by one created with every data column its lines reached; later widenings are ALTER
// TABLE statements) → wait for the writer → one companion index per lock hold → "emit-open". A
// failure ends the import with "emit-error" {kind "import", table, file, message, reason}; rows
// committed before it stay. A record with more fields than a sheet has room for ends it before
// the table is widened at all.
#pragma once

#include "db_manager/db_manager.hpp"
#include "invoke/event_sink.hpp"

#include <cstddef>
#include <memory>
#include <string>

namespace tabvista {

// The 19 bytes a path that does not exist is created with before it is imported.
extern const std::string kBlankTemplate;

struct ImportOptions {
    std::size_t block_size = std::size_t{1} << 20;
};

void import_csv(DbManager db, const std::string& table, const std::string& path,
                const std::shared_ptr<EventSink>& events, ImportOptions options = {});

} // namespace tabvista
