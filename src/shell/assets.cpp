/*
 * Maps a request path to an embedded file and returns its inflated body with a MIME type. Page
 * paths become index.html, and other paths lose their leading slashes before an exact lookup in
 * the asset table. If that misses, the part from the last "assets/" is tried. The type comes from
 * the matched asset's path, not from the request.
 */
#include "shell/assets.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <utility>

namespace tabvista::shell {

namespace {

constexpr std::string_view kIndex = "index.html";
constexpr std::array<std::string_view, 2> kPagePaths = {"/", "/editor/sql"};

const Asset* find(std::string_view path) {
    for (const Asset& asset : embedded_assets()) {
        if (path == asset.path) {
            return &asset;
        }
    }
    return nullptr;
}

std::optional<std::string> inflate_asset(const Asset& asset) {
    std::string body(asset.raw_size, '\0');
    // Goes in as the buffer's capacity and comes back as the bytes written, so a stream shorter
    // than raw_size is refused below as well.
    uLongf length = static_cast<uLongf>(asset.raw_size);
    const int status = uncompress(reinterpret_cast<Bytef*>(body.data()), &length, asset.data,
                                  static_cast<uLong>(asset.size));
    if (status != Z_OK || length != asset.raw_size) {
        return std::nullopt;
    }
    return body;
}

} // namespace

std::string_view mime_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes = {{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".wasm", "application/wasm"},
    }};
    for (const auto& [suffix, type] : kTypes) {
        if (path.ends_with(suffix)) {
            return type;
        }
    }
    return "application/octet-stream";
}

std::optional<ServedFile> serve_asset(std::string_view request_path) {
    std::string_view path = request_path;
    if (std::find(kPagePaths.begin(), kPagePaths.end(), path) != kPagePaths.end() ||
        path == "/index.html") {
        path = kIndex;
    } else {
        // "/assets/app.js" becomes "assets/app.js". For an empty path or one of slashes alone the
        // search gives npos, which min cuts to the path's size, since remove_prefix must not
        // exceed it.
        path.remove_prefix(std::min<std::size_t>(path.find_first_not_of('/'), path.size()));
    }
    const Asset* asset = find(path);
    if (asset == nullptr) {
        // "assets/x.js" asked for from the page "/editor/sql" arrives as "editor/assets/x.js".
        const std::size_t folder = path.rfind("assets/");
        // In "editor/assets/x.js" the folder starts at 7 and a slash stands at 6, so "assets/x.js"
        // is looked up; "myassets/x.js" fails the slash test. At 0 the suffix would be the path
        // that just missed.
        if (folder != std::string_view::npos && folder > 0 && path[folder - 1] == '/') {
            asset = find(path.substr(folder));
        }
    }
    if (asset == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> body = inflate_asset(*asset);
    if (!body) {
        return std::nullopt;
    }
    return ServedFile{std::string(mime_type_for(asset->path)), std::move(*body)};
}

} // namespace tabvista::shell
