#include "invoke/search.hpp"

#include "encoding/lowercase.hpp"
#include "invoke/json_text.hpp"
#include "invoke/sheet_reader.hpp"

#include <stdexcept>
#include <vector>

namespace tabvista {

SearchRequest decode_search_request(const Args& args) {
    SearchRequest request;
    request.page = decode_select_request(args);
    request.text = args.string("text");
    request.max_matches = args.optional_positive_u64("maxMatches").value_or(kDefaultMaxMatches);
    return request;
}

std::string search_page(const DbManager& db, const SearchRequest& request) {
    const std::string needle = encoding::to_lowercase(request.text);
    const std::vector<std::string>& columns = request.page.columns;
    std::vector<std::int64_t> rows;
    std::vector<std::int64_t> row_columns;
    bool capped = false;
    {
        auto locked = db.lock_for_reading();
        SheetReader sheet(locked, request.page.table);
        sqlite::Statement page = sheet.page(request.page);
        // One buffer for every cell: a search may read ten million of them.
        std::string lowered;
        std::string repaired;
        std::int64_t row = 0;
        // Scanning stops at the first match past the cap: what the page holds beyond it is never
        // read, so a capped search of a million rows ends early.
        while (!capped && page.step()) {
            for (std::size_t i = 0; i < columns.size(); ++i) {
                // Result columns 0 and 1 are the row's id and ordinal. Lower-casing reads every
                // byte and refuses text that is not UTF-8, which is what page_cell_text would
                // have checked in a pass of its own; such a cell is searched as the page shows
                // it, with U+FFFD for its bad bytes.
                const std::string_view cell =
                    page_cell_bytes(page, static_cast<int>(i) + 2, columns[i]);
                try {
                    encoding::to_lowercase(cell, lowered);
                } catch (const std::invalid_argument&) {
                    json_text::to_valid_utf8(cell, repaired);
                    encoding::to_lowercase(repaired, lowered);
                }
                if (lowered.find(needle) == std::string::npos) {
                    continue;
                }
                if (rows.size() == request.max_matches) {
                    capped = true;
                    break;
                }
                rows.push_back(row);
                row_columns.push_back(static_cast<std::int64_t>(i));
            }
            ++row;
        }
    }
    std::string out = "{\"rows\":";
    json_text::append_list(out, rows, json_text::append_integer);
    out += ",\"columns\":";
    json_text::append_list(out, row_columns, json_text::append_integer);
    out += capped ? ",\"capped\":true}" : ",\"capped\":false}";
    return out;
}

} // namespace tabvista
