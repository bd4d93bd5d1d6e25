// Writing a sheet back over the file it was opened from (invoke_save_original), and what the page
// asks before it does (invoke_original).
//
// A save back is an export (export_worker.hpp): every live row in natural order, every data
// column in column order, in the file's encoding, byte-order mark, delimiter and line ending as
// the import found them (original_files.hpp), quoting only where required, with a line break
// after the last line exactly when the file had one, through the export's temporary file and
// rename. So a sheet nobody edited comes out byte for byte as its file was, whenever that file was
// regular: one line ending throughout, quotes only where required, no ragged lines and no blank
// lines. The user may choose UTF-8 (with a byte-order mark) instead when the file's encoding
// lacks some characters. Once the file is in place the sheet's facts become those of the file
// written, so the next save back does not take its own write for an outside change.
#pragma once

#include "db_manager/db_manager.hpp"
#include "invoke/event_sink.hpp"
#include "invoke/original_files.hpp"
#include "invoke/workers.hpp"

#include <memory>
#include <string>

namespace tabvista {

// invoke_original's answer for a sheet opened from a file, as JSON text: {file, encoding, bom,
// delimiter, lineEnding, rows, changed, unmappable, samples}.
std::string original_file_json(const DbManager& db, const std::string& table,
                               const OriginalFile& facts);

// Reads the sheet's columns now and starts the save back in `workers`; throws (a Japanese
// sentence) for a sheet that was not opened from a file. `as_utf8`: UTF-8 with a byte-order mark
// instead of the file's encoding.
void start_save_back(const DbManager& db, const std::string& table,
                     const std::shared_ptr<OriginalFiles>& originals, bool as_utf8,
                     const std::shared_ptr<EventSink>& events, Workers& workers);

} // namespace tabvista
