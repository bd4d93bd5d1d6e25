#include "invoke/export.hpp"

#include "db_manager/sheet_layout.hpp"
#include "db_manager/utf8.hpp"
#include "encoding/encoding.hpp"
#include "invoke/export_report.hpp"
#include "invoke/failure_reason.hpp"
#include "invoke/file_descriptor.hpp"
#include "invoke/file_path.hpp"
#include "invoke/json_text.hpp"
#include "invoke/sheet_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tabvista {

namespace {

// Unicode 14's decimal digits (general category Nd), as ranges.
constexpr std::pair<char32_t, char32_t> kDecimalDigits[] = {
    {0x30, 0x39},       {0x660, 0x669},     {0x6F0, 0x6F9},     {0x7C0, 0x7C9},
    {0x966, 0x96F},     {0x9E6, 0x9EF},     {0xA66, 0xA6F},     {0xAE6, 0xAEF},
    {0xB66, 0xB6F},     {0xBE6, 0xBEF},     {0xC66, 0xC6F},     {0xCE6, 0xCEF},
    {0xD66, 0xD6F},     {0xDE6, 0xDEF},     {0xE50, 0xE59},     {0xED0, 0xED9},
    {0xF20, 0xF29},     {0x1040, 0x1049},   {0x1090, 0x1099},   {0x17E0, 0x17E9},
    {0x1810, 0x1819},   {0x1946, 0x194F},   {0x19D0, 0x19D9},   {0x1A80, 0x1A89},
    {0x1A90, 0x1A99},   {0x1B50, 0x1B59},   {0x1BB0, 0x1BB9},   {0x1C40, 0x1C49},
    {0x1C50, 0x1C59},   {0xA620, 0xA629},   {0xA8D0, 0xA8D9},   {0xA900, 0xA909},
    {0xA9D0, 0xA9D9},   {0xA9F0, 0xA9F9},   {0xAA50, 0xAA59},   {0xABF0, 0xABF9},
    {0xFF10, 0xFF19},   {0x104A0, 0x104A9}, {0x10D30, 0x10D39}, {0x11066, 0x1106F},
    {0x110F0, 0x110F9}, {0x11136, 0x1113F}, {0x111D0, 0x111D9}, {0x112F0, 0x112F9},
    {0x11450, 0x11459}, {0x114D0, 0x114D9}, {0x11650, 0x11659}, {0x116C0, 0x116C9},
    {0x11730, 0x11739}, {0x118E0, 0x118E9}, {0x11950, 0x11959}, {0x11C50, 0x11C59},
    {0x11D50, 0x11D59}, {0x11DA0, 0x11DA9}, {0x16A60, 0x16A69}, {0x16AC0, 0x16AC9},
    {0x16B50, 0x16B59}, {0x1D7CE, 0x1D7FF}, {0x1E140, 0x1E149}, {0x1E2F0, 0x1E2F9},
    {0x1E950, 0x1E959}, {0x1FBF0, 0x1FBF9},
};

bool is_decimal_digit(char32_t c) {
    const auto it =
        std::upper_bound(std::begin(kDecimalDigits), std::end(kDecimalDigits), c,
                         [](char32_t value, const std::pair<char32_t, char32_t>& range) {
                             return value < range.first;
                         });
    return it != std::begin(kDecimalDigits) && c <= std::prev(it)->second;
}

// Writes `text` with each line break (CR LF, LF or CR) as backslash and n; returns whether
// there was one. A CR LF pair is one break, so it becomes one \\n, not two.
bool escape_line_breaks(std::string_view text, std::string& out) {
    if (text.find_first_of("\r\n") == std::string_view::npos) {
        return false;
    }
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "\\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out.push_back(c);
        }
    }
    return true;
}

// Whether the field holds a comma, a line break or a double quote. One pass over the bytes:
// find_first_of looks the set up again for every byte, a tenth of an export's time.
bool has_csv_special(std::string_view field) {
    return std::any_of(field.begin(), field.end(),
                       [](char c) { return c == ',' || c == '\n' || c == '\r' || c == '"'; });
}

bool needs_quotes(QuoteMode mode, std::string_view field) {
    switch (mode) {
    case QuoteMode::All:
        return true;
    case QuoteMode::Required:
        return has_csv_special(field);
    case QuoteMode::NonNumeric:
        return !is_numeric_text(field);
    }
    return true;
}

// Follows symbolic links from `path` to the name that is not a link (it may not exist yet).
// Renaming over a link would replace the link itself with a plain file; writing through it, as
// an editor saving through a link does, keeps the link and changes the file it points to, so the
// temporary file goes beside that file and the rename lands on it.
std::filesystem::path resolve_links(const std::filesystem::path& path) {
    // The kernel's own limit on links followed in one lookup; beyond it open() fails with ELOOP.
    constexpr int kMaxLinks = 40;
    std::filesystem::path current = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length < 0) {
            return current;
        }
        link.resize(static_cast<std::size_t>(length));
        current = current.parent_path() / std::filesystem::path(link);
    }
    throw std::system_error(ELOOP, std::generic_category(), "cannot create " + path.string());
}

std::string temporary_name() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::random_device entropy;
    std::string name = ".tabvista-export-";
    for (int i = 0; i < 12; ++i) {
        name.push_back(kAlphabet[entropy() % 36]);
    }
    return name + ".tmp";
}

// The export last put in place under each file name, by request number: of two exports to one
// file the later request must win whatever order they end in, and the renames alone would let
// the one that ends last win.
class PlacedExports {
public:
    // Renames `temporary` over `target` unless an export asked for after `request` has put its
    // file there already; returns whether it did. Throws std::system_error when the rename fails.
    bool place(const std::filesystem::path& temporary, const std::filesystem::path& target,
               std::uint64_t request, const std::string& path) {
        // One name for one file however the path was written ("./a.csv", a linked folder).
        std::error_code ignored;
        std::filesystem::path key = std::filesystem::weakly_canonical(target, ignored);
        if (key.empty()) {
            key = std::filesystem::absolute(target, ignored).lexically_normal();
        }
        std::lock_guard guard(lock_);
        std::uint64_t& latest = latest_[key.string()];
        if (latest > request) {
            return false;
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            throw std::system_error(errno, std::generic_category(), "cannot replace " + path);
        }
        latest = request;
        return true;
    }

private:
    std::mutex lock_;
    std::map<std::string, std::uint64_t> latest_;
};

PlacedExports& placed_exports() {
    static PlacedExports placed;
    return placed;
}

// Output through one large buffer: the file is written in big pieces, never held whole.
//
// A regular file (or a name that does not exist yet) is written to a temporary file in the same
// folder and renamed over the target only when complete: a failed export leaves an existing
// file as it was, and two exports to one path never mix their bytes (the one asked for later
// wins, PlacedExports). Rename is atomic only within one file system, hence the same folder.
// Anything else that already exists under the name (a device such as /dev/null, a named pipe) is
// written in place: renaming over it would replace it.
class OutputFile {
public:
    OutputFile(const std::string& path, std::uint64_t request) : path_(path), request_(request) {
        const std::filesystem::path target = resolve_links(path);
        struct stat existing {};
        const bool exists = ::stat(target.c_str(), &existing) == 0;
        if (exists && !S_ISREG(existing.st_mode)) {
            open_in_place(target, S_ISFIFO(existing.st_mode));
        } else {
            target_ = target;
            folder_ = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
            create_temporary(exists ? std::optional<mode_t>(existing.st_mode) : std::nullopt);
        }
        buffer_.reserve(kBufferSize + 4096);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() {
        fd_ = FileDescriptor();
        if (!temporary_.empty()) {
            ::unlink(temporary_.c_str());
        }
    }

    std::string& buffer() noexcept { return buffer_; }
    // The buffer holds a big enough piece to write.
    bool full() const noexcept { return buffer_.size() >= kBufferSize; }
    void flush() {
        write_all(fd_.get(), buffer_, path_);
        buffer_.clear();
    }
    // Writes what is left and puts the file in place. Only after this returns is the export done.
    void commit() {
        flush();
        // The data must be on disk before the rename makes it the target: otherwise a crash
        // soon after could leave an empty or partial file under the target's name.
        if (!temporary_.empty() && ::fsync(fd_.get()) != 0) {
            throw std::system_error(errno, std::generic_category(), "cannot write " + path_);
        }
        // Closed here rather than by the destructor, so that a failure to close is seen.
        if (::close(fd_.release()) != 0) {
            throw std::system_error(errno, std::generic_category(), "cannot write " + path_);
        }
        if (temporary_.empty()) {
            return;
        }
        // An export asked for later is in place already: this one's file goes with the object.
        if (!placed_exports().place(temporary_, target_, request_, path_)) {
            return;
        }
        temporary_.clear();
        sync_folder();
    }

private:
    // Opens a device or a named pipe for writing. Non-blocking, so that a named pipe that no
    // program reads fails at once (ENXIO) instead of waiting in open() forever; then blocking
    // again, since a reader that is slow is no failure. O_NOCTTY: a terminal must not become
    // the process's controlling terminal.
    void open_in_place(const std::filesystem::path& target, bool named_pipe) {
        fd_ = FileDescriptor(
            ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                   0666));
        if (!fd_.is_open()) {
            if (errno == ENXIO && named_pipe) {
                throw ReasonedError("cannot write " + path_ +
                                        ": it is a named pipe that no program has open for reading",
                                    "エクスポート先の名前付きパイプを読み取るプログラムがないため"
                                    "、書き出せませんでした。");
            }
            throw std::system_error(errno, std::generic_category(), "cannot create " + path_);
        }
        const int flags = ::fcntl(fd_.get(), F_GETFL);
        if (flags < 0 || ::fcntl(fd_.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
            throw std::system_error(errno, std::generic_category(), "cannot create " + path_);
        }
    }

    void create_temporary(std::optional<mode_t> existing_mode) {
        // A clash with another export's (or anyone's) file is only retried, never opened:
        // O_EXCL makes the file ours alone.
        constexpr int kAttempts = 100;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            const std::filesystem::path candidate = folder_ / temporary_name();
            // 0666 less the umask, as for any file created plainly.
            fd_ = FileDescriptor(
                ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (fd_.is_open()) {
                temporary_ = candidate;
                break;
            }
            if (errno != EEXIST) {
                throw std::system_error(errno, std::generic_category(), "cannot create " + path_);
            }
        }
        if (!fd_.is_open()) {
            throw std::system_error(EEXIST, std::generic_category(), "cannot create " + path_);
        }
        // Overwriting a file in place kept its permissions; the replacement keeps them too, so
        // that a file the user made private does not become readable by others.
        if (existing_mode && ::fchmod(fd_.get(), *existing_mode & 0777) != 0) {
            throw std::system_error(errno, std::generic_category(), "cannot create " + path_);
        }
    }

    // Makes the rename itself durable. The file is already complete under its name, so a
    // failure here is not the export's failure and is not reported.
    void sync_folder() const noexcept {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }

    static constexpr std::size_t kBufferSize = std::size_t{1} << 20;
    std::string path_;
    std::uint64_t request_;
    // All empty when the target is written in place.
    std::filesystem::path target_;
    std::filesystem::path folder_;
    std::filesystem::path temporary_;
    FileDescriptor fd_;
    std::string buffer_;
};

// The rows to write, as the page statement reads them: every live row in natural order, or
// without `all` the rows the page with the same sort, filters, offset and limit shows (a limit of
// 0 means every row, as for a page).
SelectRequest rows_request(const ExportRequest& request) {
    SelectRequest rows;
    rows.table = request.table;
    rows.columns = request.columns;
    if (!request.all) {
        rows.offset = request.offset;
        rows.limit = request.limit;
        rows.order = request.order;
        rows.filters = request.filters;
    }
    return rows;
}

// Reads the current row's requested values, result columns `first` on, into `fields` (NULL as
// empty text, text that is not UTF-8 with U+FFFD for its bad bytes, repaired into `repaired`, as
// the page shows it); returns whether every one is empty. A value that is neither NULL nor text
// ends the export.
bool read_fields(sqlite::Statement& rows, int first, const ExportRequest& request,
                 std::vector<std::string_view>& fields, std::vector<std::string>& repaired) {
    bool blank = true;
    for (std::size_t c = 0; c < request.columns.size(); ++c) {
        const int index = first + static_cast<int>(c);
        switch (rows.column_type(index)) {
        case sqlite::ValueType::Null:
            fields[c] = {};
            break;
        case sqlite::ValueType::Text:
            fields[c] = rows.column_text(index);
            if (!json_text::is_valid_utf8(fields[c])) {
                json_text::to_valid_utf8(fields[c], repaired[c]);
                fields[c] = repaired[c];
            }
            break;
        default:
            throw std::runtime_error("column `" + request.columns[c] + "` holds a value of type " +
                                     std::string(sqlite::value_type_name(rows.column_type(index))) +
                                     ", not text");
        }
        blank = blank && fields[c].empty();
    }
    return blank;
}

// Forms one line of fields by the quoting rule and appends it in the request's encoding.
class LineWriter {
public:
    LineWriter(const ExportRequest& request, UnmappableTally& unmappable)
        : request_(request), ending_(line_ending_bytes(request.line_ending)),
          unmappable_(unmappable) {}

    void write(const std::vector<std::string_view>& fields, std::string& out) {
        for (std::size_t c = 0; c < fields.size(); ++c) {
            if (c > 0) {
                out.push_back(',');
            }
            append_encoded(formed(fields[c]), out);
        }
        out.append(ending_);
    }

private:
    // The field as written before encoding: quoted, with inner quotes doubled, when the quoting
    // rule asks for it.
    std::string_view formed(std::string_view text) {
        // Escaped first: a value whose only reason for quotes was a line break needs none.
        if (request_.escape_newline && escape_line_breaks(text, escaped_)) {
            text = escaped_;
        }
        if (!needs_quotes(request_.quote_mode, text)) {
            return text;
        }
        quoted_.assign(1, '"');
        for (char ch : text) {
            quoted_.push_back(ch);
            if (ch == '"') {
                quoted_.push_back('"');
            }
        }
        quoted_.push_back('"');
        return quoted_;
    }

    void append_encoded(std::string_view text, std::string& out) {
        switch (request_.encoding) {
        case ExportEncoding::ShiftJis:
            encoding::encode(encoding::Encoding::ShiftJis, text, out, &unmappable_);
            break;
        case ExportEncoding::EucJp:
            encoding::encode(encoding::Encoding::EucJp, text, out, &unmappable_);
            break;
        case ExportEncoding::Utf8:
            out.append(text);
            break;
        }
    }

    const ExportRequest& request_;
    std::string_view ending_;
    UnmappableTally& unmappable_;
    std::string escaped_;
    std::string quoted_;
};

// The ids of the rows to write, in the order they are written, read by the page statement under
// one hold of the lock: the sort happens once, and a sort key or a requested column the sheet
// lacks fails here with SQLite's message, before any row is written.
std::vector<std::int64_t> rows_to_write(const DbManager& db, const ExportRequest& request) {
    auto locked = db.lock_for_reading_after_commands();
    SheetReader sheet(locked, request.table);
    SelectRequest rows = rows_request(request);
    sheet.page(rows);
    // The ids alone: the page statement then walks an index without visiting the table.
    rows.columns.clear();
    sqlite::Statement page = sheet.page(rows);
    std::vector<std::int64_t> ids;
    while (page.step()) {
        ids.push_back(page.column_int64(0));
    }
    return ids;
}

// How long one block of rows may hold the connection: a page the window asks for meanwhile
// waits at most about this long, and the lock is let go between blocks.
constexpr auto kBlockHold = std::chrono::milliseconds(20);
// The most rows one block reads: one statement reads them all, by id.
constexpr std::size_t kBlockRows = 4096;

// The statement reading a block's rows by id: result column 0 the id, then the requested
// columns, in the order of the ids in its one parameter, a JSON list (json_each yields the list
// in order, and CROSS JOIN keeps it as the outer loop). One statement for a block of rows rather
// than one per row: a statement run per row costs twice the export.
std::string block_statement(const ExportRequest& request) {
    std::string sql = "SELECT sheet.id";
    for (const std::string& column : request.columns) {
        sql += ", sheet." + quote_identifier(column);
    }
    return sql + " FROM json_each(?) AS list CROSS JOIN " + quote_identifier(request.table) +
           " AS sheet ON sheet.id = list.value WHERE sheet." + std::string(kLiveRow);
}

std::string json_list(const std::int64_t* ids, std::size_t count) {
    std::string list = "[";
    char digits[24];
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            list.push_back(',');
        }
        list.append(digits, std::to_chars(digits, digits + sizeof digits, ids[i]).ptr);
    }
    list.push_back(']');
    return list;
}

// Writes the rows of `ids` in blocks; returns the number of blank rows left out. Each block is
// read, formed and encoded under one hold of the lock and written to the file with the lock
// released: a slow disk or a named pipe whose reader stalls holds up this export alone, never
// the window. A row deleted since `ids` were read is left out; one edited meanwhile is written
// as it is now.
std::uint64_t write_rows(const DbManager& db, const ExportRequest& request,
                         const std::vector<std::int64_t>& ids, OutputFile& out,
                         UnmappableTally& unmappable) {
    // Without columns every row is blank.
    if (request.columns.empty()) {
        return ids.size();
    }
    const std::string sql = block_statement(request);
    LineWriter lines(request, unmappable);
    std::vector<std::string_view> fields(request.columns.size());
    std::vector<std::string> repaired(request.columns.size());
    std::uint64_t blank_rows = 0;
    std::size_t next = 0;
    while (next < ids.size()) {
        const std::size_t end = std::min(ids.size(), next + kBlockRows);
        {
            auto locked = db.lock_for_reading_after_commands();
            const auto hold_until = std::chrono::steady_clock::now() + kBlockHold;
            sqlite::Statement rows = locked->prepare(sql);
            rows.bind(1, json_list(ids.data() + next, end - next));
            bool stopped = false;
            for (std::size_t read = 1; !stopped && rows.step(); ++read) {
                // Rows deleted since the ids were read are not there: their ids are passed over.
                const std::int64_t id = rows.column_int64(0);
                while (next < end && ids[next] != id) {
                    ++next;
                }
                if (next == end) {
                    throw std::logic_error("the rows of a block came out of order");
                }
                ++next;
                // Blank rows are left out: a file of them would read back as nothing anyway.
                if (read_fields(rows, 1, request, fields, repaired)) {
                    ++blank_rows;
                } else {
                    lines.write(fields, out.buffer());
                }
                // The clock is read every 64 rows: a row takes a microsecond or two.
                stopped = out.full() ||
                          (read % 64 == 0 && std::chrono::steady_clock::now() >= hold_until);
            }
            // Read to its end, the block's other ids were deleted rows.
            if (!stopped) {
                next = end;
            }
        }
        out.flush();
    }
    return blank_rows;
}

} // namespace

bool is_numeric_text(std::string_view field) {
    std::size_t i = 0;
    if (i < field.size() && field[i] == '-') {
        ++i;
    }
    const auto digits = [&] {
        std::size_t count = 0;
        while (i < field.size()) {
            const auto [code, length] = utf8::decode(field, i);
            if (length == 0 || !is_decimal_digit(code)) {
                break;
            }
            i += length;
            ++count;
        }
        return count;
    };
    if (digits() == 0) {
        return false;
    }
    if (i < field.size() && field[i] == '.') {
        ++i;
        if (digits() == 0) {
            return false;
        }
    }
    return i == field.size();
}

void export_csv(DbManager db, const ExportRequest& request,
                const std::shared_ptr<EventSink>& events) {
    try {
        require_plain_path(request.filename);
        OutputFile out(request.filename, request.sequence);
        if (request.bom) {
            out.buffer() += "\xEF\xBB\xBF";
            out.flush();
        }
        const std::vector<std::int64_t> ids = rows_to_write(db, request);
        UnmappableTally unmappable;
        const std::uint64_t blank_rows = write_rows(db, request, ids, out, unmappable);
        out.commit();
        events->emit("emit-export-report", export_report_payload(request.filename, request.table,
                                                                 unmappable, blank_rows));
        events->emit("emit-finish", nullptr);
    } catch (const std::exception& error) {
        const WorkerEvent failed =
            failure_event(FailureKind::Export, request.table, request.filename, error);
        events->emit(failed.name, failed.payload);
    }
}

} // namespace tabvista
