// What invoke_export asks for, with the defaults of absent options applied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tabvista {

struct ExportRequest {
    std::string filename;
    std::string table;
    std::vector<std::string> columns;
    std::uint64_t limit = 0;
    std::uint64_t offset = 0;
    std::string encoding = "UTF-8";
    // The escape text the page sends: "\\n", "\\r", or anything else for CR LF.
    std::string line_ending = "\r\n";
    std::string quote_mode = "all";
    bool bom = true;
    bool all = false;
    // Line breaks inside a value written as the two characters backslash and n, so that every
    // row stays on one line for programs that read a CSV file line by line.
    bool escape_newline = false;
};

} // namespace tabvista
