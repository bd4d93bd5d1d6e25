#include "invoke/profile.hpp"

#include "db_manager/sheet_layout.hpp"
#include "invoke/json_dump.hpp"
#include "invoke/json_text.hpp"
#include "invoke/sheet_reader.hpp"
#include "invoke/text_counts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace tabvista {

namespace {

using Clock = std::chrono::steady_clock;

// Result columns of a turn's statement.
constexpr int kText = 0;
constexpr int kNumber = 1;
constexpr int kDate = 2;

// The first turn's range of ids; later ones are sized by how long the one before took.
constexpr std::int64_t kFirstTurnIds = 4096;
constexpr std::int64_t kFewestTurnIds = 256;

// A sum of many doubles that keeps the low bits a plain running sum drops (Neumaier's).
class Sum {
public:
    void add(double value) {
        const double next = sum_ + value;
        compensation_ +=
            std::abs(sum_) >= std::abs(value) ? (sum_ - next) + value : (value - next) + sum_;
        sum_ = next;
    }
    double value() const {
        // An infinite term leaves NaN in the compensation; the sum says what it is.
        return std::isfinite(sum_) ? sum_ + compensation_ : sum_;
    }

private:
    double sum_ = 0;
    double compensation_ = 0;
};

// Everything a profile gathers from the cells, one row at a time.
class Tally {
public:
    // `rows` is how many rows there are at most to read: the table of texts is made that large at
    // once rather than grown step by step.
    Tally(const std::string& column, std::uint64_t rows) : column_(column) {
        counts_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(rows, kMostReserved)));
    }

    void add(const sqlite::Statement& row) {
        ++rows_;
        const std::string_view text = page_cell_bytes(row, kText, column_);
        if (text.empty()) {
            ++empty_;
        } else {
            counts_.add(text);
        }
        if (row.column_type(kNumber) != sqlite::ValueType::Null) {
            const double number = row.column_double(kNumber);
            numbers_.push_back(number);
            number_min_ = std::min(number_min_, number);
            number_max_ = std::max(number_max_, number);
            sum_.add(number);
        }
        if (row.column_type(kDate) != sqlite::ValueType::Null) {
            const std::int64_t date = row.column_int64(kDate);
            dates_.push_back(date);
            date_min_ = std::min(date_min_, date);
            date_max_ = std::max(date_max_, date);
        }
    }

    ColumnProfile finish() {
        ColumnProfile profile;
        profile.rows = rows_;
        profile.empty = empty_;
        profile.distinct = counts_.size();
        profile.common = most_common();
        if (!numbers_.empty()) {
            NumericProfile numeric;
            numeric.count = numbers_.size();
            numeric.min = number_min_;
            numeric.max = number_max_;
            numeric.mean = sum_.value() / static_cast<double>(numbers_.size());
            numeric.bins = numeric_bins(numbers_, number_min_, number_max_);
            numeric.median = median_of(numbers_);
            profile.numeric = std::move(numeric);
        }
        if (!dates_.empty()) {
            profile.date = DateProfile{dates_.size(), date_min_, date_max_,
                                       date_bins(dates_, date_min_, date_max_)};
        }
        return profile;
    }

private:
    std::vector<CommonValue> most_common() const {
        // The best so far, best first: a text enters when it beats the last one.
        std::vector<std::pair<std::string_view, std::uint64_t>> best;
        const auto before = [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        };
        counts_.each([&](std::string_view text, std::uint64_t count) {
            const std::pair<std::string_view, std::uint64_t> entry{text, count};
            if (best.size() == kCommonValues) {
                if (!before(entry, best.back())) {
                    return;
                }
                best.pop_back();
            }
            best.insert(std::upper_bound(best.begin(), best.end(), entry, before), entry);
        });
        std::vector<CommonValue> common;
        for (const auto& [text, count] : best) {
            // Shown as the page shows the cell: bytes that are not UTF-8 as U+FFFD.
            common.push_back({json_text::to_valid_utf8(text), count});
        }
        return common;
    }

    const std::string& column_;
    std::uint64_t rows_ = 0;
    std::uint64_t empty_ = 0;
    static constexpr std::uint64_t kMostReserved = 1 << 22;
    TextCounts counts_;
    std::vector<double> numbers_;
    double number_min_ = std::numeric_limits<double>::infinity();
    double number_max_ = -std::numeric_limits<double>::infinity();
    Sum sum_;
    std::vector<std::int64_t> dates_;
    std::int64_t date_min_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t date_max_ = std::numeric_limits<std::int64_t>::min();
};

// The next turn's range of ids: as many as fit in kProfileHold at the pace of the turn that took
// `taken` for `ids`, grown or shrunk at most twofold at a time.
std::int64_t next_turn_ids(std::int64_t ids, Clock::duration taken) {
    const double target = std::chrono::duration<double>(kProfileHold).count();
    const double took = std::chrono::duration<double>(taken).count();
    const double factor = took <= 0 ? 2.0 : std::clamp(target / took, 0.5, 2.0);
    const double next = static_cast<double>(ids) * factor;
    constexpr auto kMost = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 4);
    return std::max(kFewestTurnIds, static_cast<std::int64_t>(std::min(next, kMost)));
}

nlohmann::json optional_number(const std::optional<double>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

nlohmann::json optional_number(const std::optional<std::int64_t>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

template <class Value> nlohmann::json bin_json(const ProfileBin<Value>& bin, bool labelled) {
    nlohmann::json json = {{"from", bin.from},
                           {"to", bin.to},
                           {"count", bin.count},
                           {"above", optional_number(bin.above)},
                           {"below", optional_number(bin.below)}};
    if (labelled) {
        json["label"] = bin.label;
    }
    return json;
}

} // namespace

ProfileRequest decode_profile_request(const Args& args) {
    ProfileRequest request;
    request.table = args.string("table");
    request.column = args.string("column");
    request.filters =
        decode_page_filters(args.optional_filters("filters").value_or(std::vector<Filter>{}));
    return request;
}

ColumnProfile profile_column(const DbManager& db, const ProfileRequest& request) {
    if (!is_text_column_name(request.column)) {
        throw std::invalid_argument("列「" + request.column +
                                    "」はシートのデータ列ではありません（col_1 などを指定して"
                                    "ください）。");
    }
    SelectRequest rows;
    rows.table = request.table;
    rows.columns = {request.column, request.column + "_real", request.column + "_date"};
    rows.filters = request.filters;

    std::optional<std::pair<std::int64_t, std::int64_t>> span;
    std::uint64_t live_rows = 0;
    {
        auto locked = db.lock_for_reading();
        SheetReader sheet(locked, request.table);
        live_rows = static_cast<std::uint64_t>(sheet.total());
        span = sheet.id_span();
        // Prepared once, so that a column the sheet lacks fails with SQLite's message even when
        // the sheet has no row to read.
        sheet.id_range(rows, 1, 0);
    }

    Tally tally(request.column, live_rows);
    if (span) {
        const auto [first_id, last_id] = *span;
        std::int64_t ids = kFirstTurnIds;
        for (std::int64_t first = first_id;;) {
            // The distance in unsigned arithmetic: ids written by the console may span the whole
            // 64-bit range.
            const auto left =
                static_cast<std::uint64_t>(last_id) - static_cast<std::uint64_t>(first);
            const std::int64_t last =
                left < static_cast<std::uint64_t>(ids) ? last_id : first + (ids - 1);
            {
                auto locked = db.lock_for_reading_after_commands();
                const auto started = Clock::now();
                SheetReader sheet(locked, request.table);
                sqlite::Statement turn = sheet.id_range(rows, first, last);
                while (turn.step()) {
                    tally.add(turn);
                }
                ids = next_turn_ids(last - first + 1, Clock::now() - started);
            }
            if (last == last_id) {
                break;
            }
            first = last + 1;
        }
    }
    return tally.finish();
}

std::string profile_json(const ColumnProfile& profile) {
    nlohmann::json numeric = nullptr;
    if (profile.numeric) {
        const NumericProfile& figures = *profile.numeric;
        nlohmann::json bins = nlohmann::json::array();
        for (const ProfileBin<double>& bin : figures.bins) {
            bins.push_back(bin_json(bin, false));
        }
        numeric = {{"count", figures.count}, {"min", figures.min},       {"max", figures.max},
                   {"mean", figures.mean},   {"median", figures.median}, {"bins", std::move(bins)}};
    }
    nlohmann::json date = nullptr;
    if (profile.date) {
        const DateProfile& figures = *profile.date;
        nlohmann::json bins = nlohmann::json::array();
        for (const ProfileBin<std::int64_t>& bin : figures.bins.bins) {
            bins.push_back(bin_json(bin, true));
        }
        date = {{"count", figures.count},
                {"min", figures.min},
                {"max", figures.max},
                {"period", figures.bins.period},
                {"bins", std::move(bins)}};
    }
    nlohmann::json common = nlohmann::json::array();
    for (const CommonValue& value : profile.common) {
        common.push_back({{"value", value.value}, {"count", value.count}});
    }
    return dump_json({{"rows", profile.rows},
                      {"empty", profile.empty},
                      {"distinct", profile.distinct},
                      {"numeric", std::move(numeric)},
                      {"date", std::move(date)},
                      {"common", std::move(common)}});
}

} // namespace tabvista
