// The "emit-export-report" event: which characters an export could not write in the chosen
// encoding. Shift_JIS and EUC-JP write them as numeric character references (&#NNNN;), which no
// reader can tell from the same text typed by a user, so the user is told instead. Sent for every
// export that completes (UTF-8 too, with a zero count), just before "emit-finish":
// {file, table, unmappable (how many were written so), samples (the first few distinct ones),
// blankRows (rows left out because every requested cell was empty)}.
#pragma once

#include "encoding/encoding.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tabvista {

class UnmappableTally final : public encoding::UnmappableObserver {
public:
    static constexpr std::size_t kMaxSamples = 10;

    void unmappable(char32_t code_point) override;
    std::uint64_t count() const noexcept { return count_; }
    // The first kMaxSamples distinct characters, in the order they were met.
    const std::vector<char32_t>& samples() const noexcept { return samples_; }

private:
    std::uint64_t count_ = 0;
    std::vector<char32_t> samples_;
};

nlohmann::json export_report_payload(const std::string& file, const std::string& table,
                                     const UnmappableTally& tally, std::uint64_t blank_rows);

} // namespace tabvista
