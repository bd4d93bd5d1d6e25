/*
 * Keeps the file facts of sheets in a map behind one mutex, and reads the stamp by which a changed
 * file is noticed. find hands out a copy of the facts together with the shared entry; renew later
 * writes through that entry, whatever name the sheet has by then.
 */
#include "invoke/original_files.hpp"

#include <sys/stat.h>

namespace tabvista {

std::optional<FileStamp> file_stamp(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileStamp{static_cast<std::uint64_t>(status.st_size), status.st_mtim};
}

void OriginalFiles::put(std::string_view table, OriginalFile facts) {
    std::lock_guard guard(lock_);
    // A new entry instead of an assignment to the old one: a handle from an earlier find then
    // cannot overwrite these facts through renew.
    entries_.erase(std::string(table));
    entries_.emplace(std::string(table), std::make_shared<OriginalFile>(std::move(facts)));
}

std::optional<std::pair<OriginalFile, OriginalFiles::Entry>>
OriginalFiles::find(std::string_view table) const {
    std::lock_guard guard(lock_);
    const auto it = entries_.find(table);
    if (it == entries_.end()) {
        return std::nullopt;
    }
    return std::make_pair(*it->second, it->second);
}

void OriginalFiles::renew(const Entry& entry, OriginalFile facts) {
    std::lock_guard guard(lock_);
    *entry = std::move(facts);
}

void OriginalFiles::rename(std::string_view old_name, std::string_view new_name) {
    std::lock_guard guard(lock_);
    const auto it = entries_.find(old_name);
    if (it == entries_.end()) {
        return;
    }
    Entry entry = it->second;
    // Erased before the new name, because a rename that only changes letter case has one key for
    // both: the other order would leave `it` dangling.
    entries_.erase(it);
    entries_.erase(std::string(new_name));
    entries_.emplace(std::string(new_name), std::move(entry));
}

void OriginalFiles::drop(std::string_view table) {
    std::lock_guard guard(lock_);
    const auto it = entries_.find(table);
    if (it != entries_.end()) {
        entries_.erase(it);
    }
}

} // namespace tabvista
