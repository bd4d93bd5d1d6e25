/*
 * Turns a list of row ids into a lookup from id to 1-based position, and drops cached table facts
 * once the database has changed. The RowOrder constructor fills one of two tables, and position_of
 * picks the one to search by whether the dense one is empty. An empty list fills neither, so every
 * lookup finds nothing.
 */
#include "db_manager/sheet_cache.hpp"

#include <algorithm>

namespace tabvista {

RowOrder::RowOrder(std::vector<std::int64_t> ids_in_order)
    : size_(static_cast<std::int64_t>(ids_in_order.size())) {
    if (ids_in_order.empty()) {
        return;
    }
    const auto [low, high] = std::minmax_element(ids_in_order.begin(), ids_in_order.end());
    // Unsigned subtraction gives the right distance even when a negative and a large positive id
    // lie too far apart for a signed result.
    const std::uint64_t span = static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(*low);
    // Ids 5, 9, 7 span 4, so the table has five slots holding 1, 0, 3, 0, 2.
    if (span < 4 * ids_in_order.size() + 1024) {
        first_id_ = *low;
        positions_by_dense_id_.assign(span + 1, 0);
        for (std::size_t i = 0; i < ids_in_order.size(); ++i) {
            positions_by_dense_id_[static_cast<std::size_t>(ids_in_order[i] - first_id_)] =
                static_cast<std::int64_t>(i) + 1;
        }
        return;
    }
    positions_by_id_.reserve(ids_in_order.size());
    for (std::size_t i = 0; i < ids_in_order.size(); ++i) {
        positions_by_id_.emplace_back(ids_in_order[i], static_cast<std::int64_t>(i) + 1);
    }
    std::sort(positions_by_id_.begin(), positions_by_id_.end());
}

std::optional<std::int64_t> RowOrder::position_of(std::int64_t id) const {
    if (!positions_by_dense_id_.empty()) {
        if (id < first_id_ ||
            static_cast<std::uint64_t>(id - first_id_) >= positions_by_dense_id_.size()) {
            return std::nullopt;
        }
        const std::int64_t position =
            positions_by_dense_id_[static_cast<std::size_t>(id - first_id_)];
        return position > 0 ? std::optional<std::int64_t>(position) : std::nullopt;
    }
    // Positions start at 1, so a pair with position 0 sorts just before the entry for the same id.
    auto it = std::lower_bound(positions_by_id_.begin(), positions_by_id_.end(),
                               std::pair<std::int64_t, std::int64_t>{id, 0});
    if (it == positions_by_id_.end() || it->first != id) {
        return std::nullopt;
    }
    return it->second;
}

void SheetCache::validate(std::int64_t total_changes, std::int64_t data_version) {
    if (total_changes != total_changes_ || data_version != data_version_) {
        tables_.clear();
        total_changes_ = total_changes;
        data_version_ = data_version;
    }
}

} // namespace tabvista
