// The user interface's files, compiled into the program compressed with zlib and inflated when
// the web view asks for them. Nothing of the interface is read from disk at run time.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tabvista::shell {

// Where the pages are served from, on a scheme of the program's own: nothing else may be shown.
inline constexpr const char* kAppOrigin = "app://localhost";

// The response headers of every served file. The pages load nothing from outside the program:
// no remote scripts, styles, fonts or images, and no requests anywhere else.
inline constexpr std::pair<const char*, const char*> kServedHeaders[] = {
    {"Content-Security-Policy",
     "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
     "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; "
     "object-src 'none'; base-uri 'self'; form-action 'none'"},
    {"Cache-Control", "no-store"},
};

struct Asset {
    const char* path; // relative to the interface's root, e.g. "index.html", "assets/app.js"
    const unsigned char* data;
    std::size_t size;     // compressed
    std::size_t raw_size; // inflated
};

// The generated table of every embedded file.
std::span<const Asset> embedded_assets();

struct ServedFile {
    std::string mime_type;
    std::string body;
};

// The file a request path names: "/" and every page path ("/editor/sql") serve index.html, which
// picks its screen by the path; files of the bundle are found from any page path, since the page
// names them relative to its own location. Empty when nothing matches.
std::optional<ServedFile> serve_asset(std::string_view request_path);

std::string_view mime_type_for(std::string_view path);

} // namespace tabvista::shell
