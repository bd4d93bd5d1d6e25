// invoke_preview: the first rows of a file as the import would store them, read in a chosen
// encoding and delimiter (or those the import would detect), without touching any sheet.
//
// It reads the file through the import's own reading path (csv_source.hpp), so the encoding and
// delimiter it reports and the rows it gives are the import's: blank records and lines lost to a
// quote that never closes are left out alike. It stops after `limit` rows or kPreviewBytes of the
// file, whichever comes first, and never uses the database.
#pragma once

#include "invoke/import/csv_source.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace tabvista {

inline constexpr std::size_t kPreviewDefaultRows = 20;
inline constexpr std::size_t kPreviewMaxRows = 1000;
inline constexpr std::size_t kPreviewBytes = std::size_t{4} << 20;

struct Preview {
    encoding::Encoding encoding = encoding::Encoding::Utf8;
    char delimiter = ',';
    // Every row as wide as the widest of them, as the sheet shows them (missing cells empty).
    std::vector<std::vector<std::string>> rows;
};

// Throws with a Japanese sentence when the file cannot be read (missing, a folder, a pipe...).
Preview preview_csv(const std::string& path, const csv::ReadingChoice& choice, std::size_t limit);

// {encoding, delimiter, rows} as JSON text.
std::string preview_json(const Preview& preview);

} // namespace tabvista
