// What the import found of the file each sheet was opened from, kept so that the sheet can be
// written back over that file as it was (invoke_original, invoke_save_original): the path, the
// encoding, whether the file began with a byte-order mark, the delimiter, the line break most
// lines ended with, whether the last line ended with one, and the file's size and modification
// time when it was read (or last written back), by which an outside change is seen.
//
// The facts follow the sheet: a rename carries them to the new name, a removal drops them. Names
// compare as SQLite compares table names (ASCII letters in any case).
#pragma once

#include "db_manager/db_manager.hpp"
#include "encoding/encoding.hpp"

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tabvista {

struct OriginalFile {
    std::string path;
    encoding::Encoding encoding = encoding::Encoding::Utf8;
    bool bom = false;
    char delimiter = ',';
    // "\r\n", "\n" or "\r".
    std::string line_break = "\r\n";
    bool ends_with_line_break = true;
    std::uint64_t size = 0;
    timespec modified{};
};

// The file's size and modification time now; nullopt when it cannot be read (gone, say).
struct FileStamp {
    std::uint64_t size = 0;
    timespec modified{};
};
std::optional<FileStamp> file_stamp(const std::string& path);

class OriginalFiles {
public:
    // One sheet's facts, shared so that a worker writing the file back can renew them wherever
    // the sheet's name has gone meanwhile.
    using Entry = std::shared_ptr<OriginalFile>;

    void put(std::string_view table, OriginalFile facts);
    // A copy of the sheet's facts and the entry they came from; nullopt for a sheet that was not
    // opened from a file.
    std::optional<std::pair<OriginalFile, Entry>> find(std::string_view table) const;
    // Replaces the facts of an entry (a no-op once its sheet is removed).
    void renew(const Entry& entry, OriginalFile facts);
    void rename(std::string_view old_name, std::string_view new_name);
    void drop(std::string_view table);

private:
    mutable std::mutex lock_;
    std::map<std::string, Entry, SqlNameLess> entries_;
};

} // namespace tabvista
