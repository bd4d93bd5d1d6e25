#include "invoke/import/delimiter_detection.hpp"

#include "encoding/encoding.hpp"
#include "invoke/file_format_args.hpp"

#include <algorithm>
#include <map>
#include <vector>

namespace tabvista::csv {

namespace {

// The field count of every non-blank record of `text` for delimiter `d`.
std::vector<std::size_t> field_counts(std::string_view text, char d, bool whole_file) {
    std::vector<std::size_t> counts;
    std::size_t fields = 1;
    bool open = false;
    bool blank = true;
    const auto end_record = [&] {
        if (!blank) {
            counts.push_back(fields);
        }
        fields = 1;
        blank = true;
    };
    for (std::size_t i = 0; i < text.size() && counts.size() < kMaxDelimiterRecords; ++i) {
        const char c = text[i];
        if (open) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    ++i;
                } else {
                    open = false;
                }
            }
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            end_record();
            continue;
        }
        // A record of delimiters alone gives empty fields only: blank, as the import sees it.
        if (c == d) {
            ++fields;
        } else {
            blank = false;
            if (c == '"') {
                open = true;
            }
        }
    }
    // The last record counts when the text is the whole file and its quotes closed; otherwise
    // it may be cut short.
    if (whole_file && !open && counts.size() < kMaxDelimiterRecords) {
        end_record();
    }
    return counts;
}

struct Score {
    std::size_t agreeing = 0;
    std::size_t records = 0;
};

Score score(const std::vector<std::size_t>& counts) {
    std::map<std::size_t, std::size_t> frequency;
    for (const std::size_t n : counts) {
        if (n > 1) {
            ++frequency[n];
        }
    }
    Score result;
    result.records = counts.size();
    for (const auto& [n, records] : frequency) {
        // Ascending counts: >= gives the larger count on a tie.
        if (records >= result.agreeing) {
            result.agreeing = records;
        }
    }
    return result;
}

} // namespace

char detect_delimiter(std::string_view text, bool whole_file) {
    char best = ',';
    std::size_t best_agreeing = 0;
    for (const char d : kFieldDelimiters) {
        const Score s = score(field_counts(text, d, whole_file));
        const bool consistent = s.agreeing > 0 && s.agreeing * 2 >= s.records;
        // Strictly more: a tie keeps the candidate met first.
        if (consistent && s.agreeing > best_agreeing) {
            best = d;
            best_agreeing = s.agreeing;
        }
    }
    return best;
}

char detect_delimiter(std::string_view head, encoding::FileEncoding chosen, bool whole_file) {
    head.remove_prefix(std::min(chosen.bom_length, head.size()));
    encoding::LineDecoder decoder(chosen.encoding);
    return detect_delimiter(decoder.decode(head), whole_file);
}

} // namespace tabvista::csv
