/*
 * Counts the characters an encoder reports as missing from the target encoding, keeps a few
 * distinct ones, and turns that tally into the report event's JSON.
 */
#include "invoke/export/export_report.hpp"

#include "db_manager/utf8.hpp"

#include <algorithm>

namespace tabvista {

void UnmappableTally::unmappable(char32_t code_point) {
    ++count_;
    // The size test runs first, so a full list costs no search; a character met three times adds 3
    // to the count but one sample.
    if (samples_.size() < kMaxSamples &&
        std::find(samples_.begin(), samples_.end(), code_point) == samples_.end()) {
        samples_.push_back(code_point);
    }
}

nlohmann::json export_report_payload(const std::string& file, const std::string& table,
                                     const UnmappableTally& tally, std::uint64_t blank_rows) {
    nlohmann::json samples = nlohmann::json::array();
    for (const char32_t code_point : tally.samples()) {
        std::string text;
        utf8::append(text, code_point);
        samples.push_back(std::move(text));
    }
    return {
        {"file", file},
        {"table", table},
        {"unmappable", tally.count()},
        {"samples", std::move(samples)},
        {"blankRows", blank_rows},
    };
}

} // namespace tabvista
