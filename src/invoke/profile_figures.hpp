// The figures of a column profile that follow from the values alone: the median, the histogram
// of numbers and the histogram of dates by calendar periods. Each bin carries the two strict
// bounds that select exactly its cells with the grid's ">" and "<" filters on the companion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tabvista {

template <class Value> struct ProfileBin {
    Value from{};
    Value to{};
    std::uint64_t count = 0;
    // The largest value below the bin among all values (none: no lower bound needed), and the
    // smallest value above it: `value > above AND value < below` holds for the bin's values only.
    std::optional<Value> above;
    std::optional<Value> below;
    // What the bar is called; only dates have one ("2024-03").
    std::string label;
};

// How many bins the numbers are split into when they are not all equal.
inline constexpr std::size_t kNumericBins = 20;
// The most bars a date histogram has.
inline constexpr std::int64_t kMostDateBars = 40;

// The middle value of `values`, or the mean of the two middle ones for an even count; reorders
// them. `values` is not empty.
double median_of(std::vector<double>& values);

// kNumericBins equal-width bins over [min, max] of `values` (one when min == max), empty bins
// included. Infinite values, which only a text of hundreds of digits gives, fall into the outer
// bins; the edges then span the finite values.
std::vector<ProfileBin<double>> numeric_bins(const std::vector<double>& values, double min,
                                             double max);

struct DateBins {
    // "day", "month" or "year": the shortest period giving at most kMostDateBars bars. A range
    // of more years than that has bars of several years each (1, 2, 5, 10, 20, 50, … years).
    std::string period;
    std::vector<ProfileBin<std::int64_t>> bins;
};

// Bars by period over the Unix seconds in `values`, read as UTC like the date companions; every
// period from the one holding `min` to the one holding `max`, empty ones included. `from` and
// `to` are the period's first second and the next period's.
DateBins date_bins(const std::vector<std::int64_t>& values, std::int64_t min, std::int64_t max);

} // namespace tabvista
