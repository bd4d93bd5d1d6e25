#include "db_manager/db_manager.hpp"

#include "db_manager/sheet_layout.hpp"

#include <random>
#include <stdexcept>

namespace tabvista {

const std::string kConfigurationBatch = "PRAGMA journal_mode = WAL;\n"
                                        "PRAGMA synchronous = NORMAL;\n"
                                        "PRAGMA temp_store = MEMORY;\n"
                                        "PRAGMA cache_size = -64000;\n"
                                        "PRAGMA locking_mode = EXCLUSIVE;";

DbManager DbManager::create_in_memory() {
    auto cell = std::make_shared<ConnectionCell>();
    cell->connection = sqlite::Connection::open(":memory:");
    return DbManager(std::move(cell));
}

LockedConnection DbManager::lock() const {
    LockedConnection locked(*cell_);
    locked.cache().clear();
    return locked;
}

LockedConnection DbManager::lock_for_reading() const {
    LockedConnection locked(*cell_);
    locked.cache().validate(locked->total_changes(), locked->data_version());
    return locked;
}

std::string DbManager::new_table_name() {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // random_device reads the operating system's entropy source; drawing the top 6 bits of a
    // 32-bit number and redrawing 62 and 63 keeps every character equally likely.
    thread_local std::random_device entropy;
    std::string name = "T";
    while (name.size() < 9) {
        const std::uint32_t bits = static_cast<std::uint32_t>(entropy()) >> 26;
        if (bits < 62) {
            name.push_back(kAlphabet[bits]);
        }
    }
    return name;
}

void DbManager::remove_table(std::string_view table) const {
    auto locked = lock();
    locked->prepare_single(drop_table_statement(table)).run_without_rows();
}

void DbManager::rename_table(std::string_view old_name, std::string_view new_name) const {
    auto locked = lock();
    locked
        ->prepare_single("ALTER TABLE " + quote_identifier(old_name) + " RENAME TO " +
                         quote_identifier(new_name) + ";")
        .run_without_rows();
}

void DbManager::switch_to_file(const std::string& path) const {
    // SQLite reads the path up to its first NUL, which would open a different file.
    if (path.find('\0') != std::string::npos) {
        throw std::invalid_argument("a database path must not contain a NUL character");
    }
    // SQLite gives an empty name a private temporary database, deleted when it closes.
    if (path.empty()) {
        throw std::invalid_argument("a database path must not be empty");
    }
    if (path == ":memory:") {
        throw std::invalid_argument(
            "a database path must name a file, not SQLite's in-memory database \":memory:\"");
    }
    // The system's SQLite is built to read every name starting with "file:" as a URI, whatever
    // the open flags say, and a URI may ask for memory (mode=memory) or other options.
    if (path.starts_with("file:")) {
        throw std::invalid_argument(
            "a database path must be a plain file path, not an SQLite URI starting with \"file:\"");
    }
    switch_to(path);
}

void DbManager::switch_to_memory() const {
    switch_to(":memory:");
}

void DbManager::switch_to(const std::string& target) const {
    auto locked = lock();
    sqlite::Connection fresh = sqlite::Connection::open(target);
    locked->backup_into(fresh);
    // Only a complete copy gets here; the old connection closes as it is replaced.
    locked.connection() = std::move(fresh);
}

} // namespace tabvista
