// The file an export writes, put in place whole or not at all.
//
// A regular file (or a name that does not exist yet) is written to a temporary file in the same
// folder and renamed over the target only when complete: a failed export leaves an existing
// file as it was, and two exports to one path never mix their bytes (the one asked for later
// wins, whichever ends last). Rename is atomic only within one file system, hence the same
// folder. A target that is a symbolic link is written through: the link stays and the file it
// points to changes. Anything else that already exists under the name (a device such as
// /dev/null, a named pipe) is written in place, since renaming over it would replace it; a named
// pipe that no program has open for reading fails at once.
#pragma once

#include "invoke/file_descriptor.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace tabvista::csv_export {

// Output through one large buffer: the file is written in big pieces, never held whole.
class OutputFile {
public:
    // `request`: the export's place among all exports in the order they were asked for.
    OutputFile(const std::string& path, std::uint64_t request);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes the temporary file of an export that did not commit.
    ~OutputFile();

    std::string& buffer() noexcept { return buffer_; }
    // The buffer holds a big enough piece to write.
    bool full() const noexcept { return buffer_.size() >= kBufferSize; }
    void flush();
    // Writes what is left and puts the file in place. Only after this returns is the export done.
    void commit();

private:
    void open_in_place(const std::filesystem::path& target, bool named_pipe);
    void create_temporary(std::optional<mode_t> existing_mode);
    void sync_folder() const noexcept;

    static constexpr std::size_t kBufferSize = std::size_t{1} << 20;
    std::string path_;
    std::uint64_t request_;
    // All empty when the target is written in place.
    std::filesystem::path target_;
    std::filesystem::path folder_;
    std::filesystem::path temporary_;
    FileDescriptor fd_;
    std::string buffer_;
};

} // namespace tabvista::csv_export
