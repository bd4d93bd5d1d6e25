/*
 * Works out the median and the histograms of a column's numbers and dates. numeric_bins cuts the
 * range into equal widths, while date_bins picks days, months or groups of years, whichever is the
 * finest that stays within kMostDateBars. Both leave the counting to fill_bins, giving it a
 * function from a value to its bin. The min and max passed in must be those of the values, since
 * the date bins are indexed without a bounds check.
 */
#include "invoke/profile_figures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tabvista {

namespace {

// Counts each value into the bin `index_of` gives it, then sets every bin's strict bounds from
// the values of the bins around it. `index_of` must not decrease as the value grows: then every
// value between the bounds of a bin is in that bin.
template <class Value, class IndexOf>
void fill_bins(std::vector<ProfileBin<Value>>& bins, const std::vector<Value>& values,
               IndexOf index_of) {
    // Lowest and highest value seen in each bin; both stay empty for a bin without values.
    std::vector<std::optional<Value>> lowest(bins.size());
    std::vector<std::optional<Value>> highest(bins.size());
    for (const Value value : values) {
        const std::size_t k = index_of(value);
        ++bins[k].count;
        if (!lowest[k] || value < *lowest[k]) {
            lowest[k] = value;
        }
        if (!highest[k] || value > *highest[k]) {
            highest[k] = value;
        }
    }
    // A bin's `above` is the highest value in the bins before it, and its `below` the lowest in
    // the bins after it. With {1, 2}, {} and {9}, the middle bin gets above 2 and below 9, the
    // first has no `above` and the last no `below`.
    std::optional<Value> below_all;
    for (std::size_t k = 0; k < bins.size(); ++k) {
        bins[k].above = below_all;
        if (highest[k]) {
            below_all = highest[k];
        }
    }
    std::optional<Value> above_all;
    // The test decrements k, so the body runs from the last bin down to 0 without the unsigned
    // index wrapping.
    for (std::size_t k = bins.size(); k-- > 0;) {
        bins[k].below = above_all;
        if (lowest[k]) {
            above_all = lowest[k];
        }
    }
}

// Rounds towards minus infinity where `/` rounds towards zero: second -1 belongs to day -1, not
// day 0. Callers pass a positive `b`.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct Civil {
    std::int64_t year;
    unsigned month; // 1–12
    unsigned day;   // 1–31
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms, in
// 64 bits so that any companion value, however far off, stays in range).
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before. 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306 and doe 135080, and 4
    // * 146097 + 135080 - 719468 is 0.
    year -= month <= 2;
    const std::int64_t era = floor_div(year, 400);
    const auto yoe = static_cast<unsigned>(year - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

Civil civil_from_days(std::int64_t days) {
    days += 719468;
    const std::int64_t era = floor_div(days, 146097);
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    // Months 1 and 2 close a year that began in March, so the calendar year is one higher. Day 0
    // gives yoe 369 in era 4 and month 1: 369 + 1600 + 1 = 1970.
    const std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2);
    return {year, month, day};
}

constexpr std::int64_t kDay = 86400;

// Seconds of the start of a day, held at the ends of the 64-bit range.
std::int64_t day_start(std::int64_t days) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // Checked before multiplying, as signed overflow is undefined. The end of the bin holding the
    // latest representable second lies past the range and is held at its maximum.
    if (days > kMax / kDay) {
        return kMax;
    }
    if (days < kMin / kDay) {
        return kMin;
    }
    return days * kDay;
}

std::int64_t day_of(std::int64_t seconds) {
    return floor_div(seconds, kDay);
}

// Months since year 0's January.
std::int64_t month_of(std::int64_t seconds) {
    const Civil date = civil_from_days(day_of(seconds));
    return date.year * 12 + static_cast<std::int64_t>(date.month) - 1;
}

std::int64_t year_of(std::int64_t seconds) {
    return civil_from_days(day_of(seconds)).year;
}

std::string year_text(std::int64_t year) {
    char text[32];
    // Pads to four characters, a minus sign included: 33 gives "0033" and -5 gives "-005".
    std::snprintf(text, sizeof text, "%04lld", static_cast<long long>(year));
    return text;
}

std::string two_digits(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02u", value);
    return text;
}

// The bins of periods first … last (numbers of `period_of`), each `step` periods long.
template <class PeriodOf, class StartOf, class LabelOf>
std::vector<ProfileBin<std::int64_t>>
period_bins(const std::vector<std::int64_t>& values, std::int64_t first, std::int64_t last,
            std::int64_t step, PeriodOf period_of, StartOf start_of, LabelOf label_of) {
    // `first` and `last` both get a bin, hence the + 1.
    std::vector<ProfileBin<std::int64_t>> bins(static_cast<std::size_t>((last - first) / step + 1));
    for (std::size_t k = 0; k < bins.size(); ++k) {
        const std::int64_t period = first + static_cast<std::int64_t>(k) * step;
        bins[k].from = start_of(period);
        // The start of the next bin, so `to` itself is normally outside this one.
        bins[k].to = start_of(period + step);
        bins[k].label = label_of(period);
    }
    fill_bins(bins, values, [&](std::int64_t value) {
        // With first 1990 and step 5, a value in 1997 gives 7 / 5 = 1, the bin starting in 1995.
        // No value may lie before `first`, or the index would wrap.
        return static_cast<std::size_t>((period_of(value) - first) / step);
    });
    return bins;
}

} // namespace

// Reorders the caller's vector, which must not be empty. Only a partial sort is done: nth_element
// puts the upper middle value in place with nothing greater before it, so for an even count the
// lower middle is the maximum of the front part. {4, 1, 3, 2} gives upper 3, lower 2 and median
// 2.5.
double median_of(std::vector<double>& values) {
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                     values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1) {
        return upper;
    }
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    const double mean = (lower + upper) / 2;
    // Two values near the largest double overflow when added.
    return std::isfinite(mean) ? mean : lower / 2 + upper / 2;
}

std::vector<ProfileBin<double>> numeric_bins(const std::vector<double>& values, double min,
                                             double max) {
    double low = min;
    double high = max;
    // An infinite end would make every width infinite, so the edges come from the finite values
    // alone; infinities are counted in the first or last bin.
    if (!std::isfinite(low) || !std::isfinite(high)) {
        low = std::numeric_limits<double>::infinity();
        high = -low;
        for (const double value : values) {
            if (std::isfinite(value)) {
                low = std::min(low, value);
                high = std::max(high, value);
            }
        }
    }
    // True when all finite values are equal, and also when there are none, as low is then still
    // above high. Dividing by a zero width is avoided, and the single bin shows the original min
    // and max, infinite or not.
    if (!(low < high)) {
        std::vector<ProfileBin<double>> one(1);
        one[0].from = min;
        one[0].to = max;
        fill_bins(one, values, [](double) { return std::size_t{0}; });
        return one;
    }
    // Multiplying before dividing keeps round edges round: -50 + 200 * 11 / 20 is 60 exactly.
    // A range spanning nearly all doubles would overflow that; it is worked out from halved
    // values and one bin's width instead.
    const auto n = static_cast<double>(kNumericBins);
    const double width = high - low;
    const bool halved = !std::isfinite(width * n);
    // Half of one bin's width, since the halved range is divided by n; `edge` therefore adds it
    // twice per place.
    const double half_step = halved ? (high / 2 - low / 2) / n : 0;
    const auto edge = [&](std::size_t k) {
        const auto place = static_cast<double>(k);
        // The outer edges are returned as they are, so that rounding cannot move them off low and
        // high.
        if (k == 0 || k == kNumericBins) {
            return k == 0 ? low : high;
        }
        return halved ? low + half_step * place + half_step * place : low + width * place / n;
    };
    std::vector<ProfileBin<double>> bins(kNumericBins);
    for (std::size_t k = 0; k < kNumericBins; ++k) {
        bins[k].from = edge(k);
        bins[k].to = edge(k + 1);
    }
    fill_bins(bins, values, [&](double value) {
        // Every step rounds monotonically, so a larger value never gets a lower bin.
        const double place = halved ? (value / 2 - low / 2) / half_step : (value - low) * n / width;
        // Written as a negation so that NaN lands in bin 0 too, and never reaches the cast.
        if (!(place > 0)) {
            return std::size_t{0};
        }
        // Capped at n before the cast, which is undefined for an infinite or huge double. The
        // maximum itself gives place n and is moved back into the last bin. With 20 bins over -50
        // to 150, the value 60 gives 110 * 20 / 200 = 11, whose bin starts at 60.
        return std::min(kNumericBins - 1, static_cast<std::size_t>(std::min(place, n)));
    });
    return bins;
}

DateBins date_bins(const std::vector<std::int64_t>& values, std::int64_t min, std::int64_t max) {
    // A difference below the limit means at most kMostDateBars bars, as both end days are counted.
    // Days are small enough that subtracting them cannot overflow, unlike the seconds.
    if (day_of(max) - day_of(min) < kMostDateBars) {
        return {"day", period_bins(values, day_of(min), day_of(max), 1, day_of, day_start,
                                   [](std::int64_t day) {
                                       const Civil date = civil_from_days(day);
                                       return year_text(date.year) + "-" + two_digits(date.month) +
                                              "-" + two_digits(date.day);
                                   })};
    }
    const auto month_start = [](std::int64_t month) {
        // Undoes month_of: 23640 is year 1970, month 1. Flooring keeps the month within 1 to 12
        // before year 0 as well: -1 is December of year -1.
        return day_start(days_from_civil(
            floor_div(month, 12), static_cast<unsigned>(month - floor_div(month, 12) * 12) + 1, 1));
    };
    if (month_of(max) - month_of(min) < kMostDateBars) {
        return {"month",
                period_bins(values, month_of(min), month_of(max), 1, month_of, month_start,
                            [](std::int64_t month) {
                                const std::int64_t year = floor_div(month, 12);
                                return year_text(year) + "-" +
                                       two_digits(static_cast<unsigned>(month - year * 12 + 1));
                            })};
    }
    // Bars of 1, 2, 5, 10, 20, 50, … years, each starting at a multiple of its length.
    constexpr std::int64_t kLeading[] = {1, 2, 5};
    std::int64_t step = 1;
    for (std::int64_t i = 0, power = 1;
         floor_div(year_of(max), step) - floor_div(year_of(min), step) >= kMostDateBars; ++i) {
        // Each pass sets the step that follows i: 2, 5, then 10 once i is 2 and the power has
        // grown, then 20, 50, 100.
        if (i % 3 == 2) {
            power *= 10;
        }
        step = kLeading[(i + 1) % 3] * power;
    }
    // Rounded down to a multiple of the step: 1987 to 2024 in steps of 10 gives bars from 1980 to
    // 2020, five in all, the first labelled 1980–1989.
    const std::int64_t first = floor_div(year_of(min), step) * step;
    const std::int64_t last = floor_div(year_of(max), step) * step;
    return {"year", period_bins(
                        values, first, last, step, year_of,
                        [](std::int64_t year) { return day_start(days_from_civil(year, 1, 1)); },
                        [step](std::int64_t year) {
                            return step == 1 ? year_text(year)
                                             : year_text(year) + "–" + year_text(year + step - 1);
                        })};
}

} // namespace tabvista
