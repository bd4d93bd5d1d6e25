// How often each distinct text occurs, for a column's profile: an open-addressing table over
// one buffer of the texts' bytes. A million distinct texts are counted several times faster than
// by a node-based map, whose every lookup and insert chases pointers through memory: here a
// new text costs one probe of a compact slot array and appends, and the texts are let go at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabvista {

class TextCounts {
public:
    // Room for about `texts` distinct texts before the table grows.
    void reserve(std::size_t texts);
    void add(std::string_view text);
    // Distinct texts counted.
    std::size_t size() const noexcept { return entries_.size(); }

    // Each distinct text and its count, in the order first seen.
    template <class Visit> void each(Visit visit) const {
        for (const Entry& entry : entries_) {
            visit(std::string_view(bytes_).substr(entry.offset, entry.size), entry.count);
        }
    }

private:
    struct Entry {
        std::uint64_t offset;
        std::uint64_t size;
        std::uint64_t count;
    };
    // A slot holds the entry's number from 1 (0: free) in its low half and the high half of the
    // text's hash in its high half, so that a probe compares texts only when those agree.
    std::uint64_t* find_slot(std::string_view text, std::uint64_t hash);
    void grow();

    std::vector<std::uint64_t> slots_ = std::vector<std::uint64_t>(16);
    std::vector<std::uint32_t> hashes_; // the low half of each entry's hash, for growing
    std::vector<Entry> entries_;
    std::string bytes_;
};

} // namespace tabvista
