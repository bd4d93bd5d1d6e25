/*
 * Scans text for quotes twice over, once to tell whether a record goes on and once to cut it into
 * fields. Both scans must keep the same quote rule, or a record joined by the first could be
 * refused by the second.
 */
#include "invoke/import/field_parser.hpp"

namespace tabvista::csv {

bool ends_inside_quotes(std::string_view text, bool open_at_start) {
    bool open = open_at_start;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"') {
            continue;
        }
        if (!open) {
            open = true;
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            ++i;
        } else {
            open = false;
        }
    }
    return open;
}

bool parse_line(std::string_view text, std::vector<std::string>& fields, char delimiter) {
    std::size_t count = 0;
    const auto add_field = [&](std::string_view raw) {
        if (count == fields.size()) {
            fields.emplace_back();
        }
        std::string& field = fields[count++];
        // Enclosed in quotes: drop them and merge doubled quotes; otherwise the text as it is.
        if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
            // The five characters a""b inside outer quotes become a"b, while x"a" keeps its quotes
            // because it does not start with one.
            raw = raw.substr(1, raw.size() - 2);
            field.clear();
            for (std::size_t i = 0; i < raw.size(); ++i) {
                field.push_back(raw[i]);
                if (raw[i] == '"' && i + 1 < raw.size() && raw[i + 1] == '"') {
                    ++i;
                }
            }
        } else {
            field.assign(raw);
        }
    };

    bool open = false;
    std::size_t field_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!open) {
            if (c == delimiter) {
                add_field(text.substr(field_start, i - field_start));
                field_start = i + 1;
            } else if (c == '"') {
                // A quote opens in mid-field too: with a comma, a"b,c"d is one field.
                open = true;
            }
        } else if (c == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
                ++i;
            } else {
                open = false;
            }
        }
    }
    if (open) {
        return false;
    }
    // The rest is a field even when empty: "a," gives two fields and an empty line gives one.
    add_field(text.substr(field_start));
    // Drops strings left from a longer earlier line.
    fields.resize(count);
    return true;
}

} // namespace tabvista::csv
