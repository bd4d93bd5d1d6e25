// Facts about sheet tables that are costly to derive on every page request of a large sheet: the
// live-row count, which rows are soft-deleted, the canonical order of the live rows (ordinal, then
// id), from which every row position follows, and how many live rows pass a set of filters.
// Entries belong to the state of the database they were read from: the whole cache is dropped
// whenever the lock is taken for work that may write, when rows change on the connection, and
// when another connection commits to the database file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tabvista {

// The live rows of one sheet in canonical order.
class RowOrder {
public:
    explicit RowOrder(std::vector<std::int64_t> ids_in_order);

    std::int64_t size() const noexcept { return size_; }
    // The 1-based row position of a live row, or nothing for an id that is not live.
    std::optional<std::int64_t> position_of(std::int64_t id) const;

private:
    std::int64_t size_ = 0;
    // Ids handed out by AUTOINCREMENT are nearly dense: then a table indexed by id - first_id_
    // (0 for ids that are not live) answers in one step and is built without sorting.
    std::int64_t first_id_ = 0;
    std::vector<std::int64_t> positions_by_dense_id_;
    // Otherwise (id, position) sorted by id.
    std::vector<std::pair<std::int64_t, std::int64_t>> positions_by_id_;
};

struct SheetFacts {
    std::optional<std::int64_t> total;
    // Ids of the soft-deleted rows, ascending.
    std::optional<std::vector<std::int64_t>> deleted_ids;
    std::shared_ptr<const RowOrder> order;
    // Live rows passing a set of page filters, keyed by a text that stands for the set.
    std::unordered_map<std::string, std::int64_t> matched;
    // For page statements sorted by a companion that holds no value, keyed by their text: whether
    // SQLite would walk that companion's index, were it built.
    std::unordered_map<std::string, bool> sort_walks_index;
};

class SheetCache {
public:
    // Drops every entry unless the connection is in the same state as when they were read.
    void validate(std::int64_t total_changes, std::int64_t data_version);
    void clear() noexcept { tables_.clear(); }
    SheetFacts& facts(const std::string& table) { return tables_[table]; }
    bool empty() const noexcept { return tables_.empty(); }

private:
    std::int64_t total_changes_ = -1;
    std::int64_t data_version_ = 0;
    std::unordered_map<std::string, SheetFacts> tables_;
};

} // namespace tabvista
