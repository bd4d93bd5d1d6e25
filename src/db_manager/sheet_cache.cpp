#include "db_manager/sheet_cache.hpp"

#include <algorithm>

namespace tabvista {

RowOrder::RowOrder(std::vector<std::int64_t> ids_in_order) : ids_(std::move(ids_in_order)) {
    positions_by_id_.reserve(ids_.size());
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        positions_by_id_.emplace_back(ids_[i], static_cast<std::int64_t>(i) + 1);
    }
    std::sort(positions_by_id_.begin(), positions_by_id_.end());
}

std::optional<std::int64_t> RowOrder::position_of(std::int64_t id) const {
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
