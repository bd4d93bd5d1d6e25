// The import worker: turns a CSV file into a filled sheet table on its own thread.
//
// Phases: create the table (configuration batch, table and its three indexes) → start the batch
// writer → read the file (splitter → decoder → parser), widening the table as lines grow and
// handing rows over in batches of about a thousand lines (before the first batch, the empty table
// is replaced by one created with every data column its lines reached; later widenings are ALTER
// TABLE statements) → wait for the writer → "emit-import-report" (import_report.hpp) →
// "emit-open". No companion is indexed here: a page that sorts or filters by one builds its index
// then, and only when the batches gave it a value (companion_index.hpp). A file that gives no data
// column at all (empty, or blank lines only) gets one, col_1 with its companions, and no rows. The
// file's encoding is chosen from its first mebibyte before any line is cut
// (encoding/detection.hpp), and its delimiter from the same head (delimiter_detection.hpp), unless
// the caller gives them (csv_source.hpp). A failure ends the import with "emit-error" {kind
// "import", table, file, message, reason}; the rows of the lines read before it stay. Among the
// failures: a path that is not a regular file (source_file.hpp), a line longer than the bound, a
// file that changed while it was read, and a record with more fields than a sheet has room for,
// which ends the import before the table is widened at all.
#pragma once

#include "db_manager/db_manager.hpp"
#include "invoke/event_sink.hpp"
#include "invoke/import/csv_source.hpp"
#include "invoke/import/line_splitter.hpp"
#include "invoke/original_files.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tabvista {

// The 19 bytes a path that does not exist is created with before it is imported.
extern const std::string kBlankTemplate;

// Points of an import where its file may change under it.
enum class ImportStep {
    // The path was found not to exist; the blank template is about to be created.
    BeforeTemplate,
    // A block was read; its lines are not handed over yet.
    AfterBlock,
};

struct ImportOptions {
    std::size_t block_size = std::size_t{1} << 20;
    // A longer line (in bytes, without its terminator) ends the import with "emit-error".
    std::size_t max_line_bytes = csv::LineSplitter::kMaxLineBytes;
    // Runs at each step on the import's thread, so that tests can change the file at a known
    // point rather than race the import.
    std::function<void(ImportStep)> at_step;
    // The least time between two "emit-progress" events while the file is read.
    std::chrono::steady_clock::duration progress_interval = std::chrono::milliseconds(250);
    // The encoding and delimiter the user chose; what is not chosen is detected.
    csv::ReadingChoice choice;
    // Where a complete import leaves what it found of its file (original_files.hpp).
    std::shared_ptr<OriginalFiles> originals;
};

// Runs on the worker's own thread. `claim` (from the command that started the import) is released
// once the table is complete or the import has failed, just before "emit-open" or "emit-error".
// When the sheet is closed meanwhile (DbManager::cancel_filling), the import stops within a
// block or a batch, drops its table and ends with "emit-cancelled" alone.
void import_csv(DbManager db, const std::string& table, const std::string& path,
                const std::shared_ptr<EventSink>& events, ImportOptions options = {},
                FillingClaim claim = {});

} // namespace tabvista
