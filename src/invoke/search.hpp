// invoke_search: the cells of one page of a sheet that contain a text, ignoring case, without
// sending the page. The page is the one invoke_select gives for the same arguments, so the grid
// can search a page it loads lazily, in blocks, as if it held all of it.
#pragma once

#include "db_manager/db_manager.hpp"
#include "invoke/args.hpp"
#include "invoke/select_request.hpp"

#include <cstdint>
#include <string>

namespace tabvista {

inline constexpr std::uint64_t kDefaultMaxMatches = 100000;

struct SearchRequest {
    SelectRequest page;
    std::string text;
    std::uint64_t max_matches = kDefaultMaxMatches;
};

// The page's arguments as invoke_select decodes them, then `text` and the optional
// `maxMatches` (a positive integer).
SearchRequest decode_search_request(const Args& args);

// {"rows": [...], "columns": [...], "capped": bool} as JSON text: every cell of the page, row by
// row and in the order of the requested columns, whose text lower-cased (a NULL reads as "")
// contains the request's text lower-cased; rows[i] counts from the page's first row, columns[i]
// indexes the requested columns. At most max_matches are given, and "capped" tells whether the
// page holds more. Lower-casing is JavaScript's (encoding/lowercase.hpp), which the grid uses on
// the rows it edits. A cell invoke_select would refuse fails the search with the same error.
std::string search_page(const DbManager& db, const SearchRequest& request);

} // namespace tabvista
