// Signals that would end the whole process for a failure of one write.
//
// A write past the file-size limit (ulimit -f) raises SIGXFSZ, a write into a pipe whose reader
// has gone raises SIGPIPE, and by default either ends the process: every in-memory sheet would
// be lost for one export or one file-base write. Caught by a handler that does nothing, the write
// instead fails with EFBIG or EPIPE, which the export, the import and SQLite report like any other
// failed write.
#pragma once

namespace tabvista {

// Call once at start-up, before any thread is started. A handler rather than SIG_IGN: an ignored
// signal stays ignored in every program the process starts (the web view's own processes, a file
// manager), while a handler is reset to the default when one is started.
void keep_write_failures_as_errors();

} // namespace tabvista
