/*
 * Counts texts by probing a slot array from the hash's low bits until a free slot or an equal text
 * turns up. A known text only has its count raised; a new one appends an entry, its low hash half
 * and its bytes. The slot count stays a power of two, so a mask wraps the probe, and at least half
 * the slots stay free, so the probe ends.
 */
#include "invoke/text_counts.hpp"

#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

namespace tabvista {

namespace {

constexpr std::uint64_t kLowHalf = 0xffffffffu;

// `number` starts at 1, so a taken slot is never 0 even when the hash's high half is.
std::uint64_t slot_of(std::uint64_t number, std::uint64_t hash) {
    return (hash & ~kLowHalf) | number;
}

} // namespace

void TextCounts::reserve(std::size_t texts) {
    entries_.reserve(texts);
    hashes_.reserve(texts);
    // At most half the slots taken.
    const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(16, texts * 2));
    while (slots_.size() < wanted) {
        grow();
    }
}

std::uint64_t* TextCounts::find_slot(std::string_view text, std::uint64_t hash) {
    const std::size_t mask = slots_.size() - 1;
    // Slots are placed by the hash's low half, and tell entries apart by its high half.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        std::uint64_t& slot = slots_[i];
        if (slot == 0) {
            return &slot;
        }
        if ((slot & ~kLowHalf) == (hash & ~kLowHalf)) {
            const Entry& entry = entries_[(slot & kLowHalf) - 1];
            if (entry.size == text.size() &&
                std::memcmp(bytes_.data() + entry.offset, text.data(), text.size()) == 0) {
                return &slot;
            }
        }
    }
}

void TextCounts::add(std::string_view text) {
    const std::uint64_t hash = std::hash<std::string_view>{}(text);
    std::uint64_t* slot = find_slot(text, hash);
    if (*slot != 0) {
        ++entries_[(*slot & kLowHalf) - 1].count;
        return;
    }
    if (entries_.size() >= kLowHalf - 1) {
        throw std::length_error("too many distinct texts to count");
    }
    // The offset is the buffer's end before this text is appended.
    entries_.push_back({bytes_.size(), text.size(), 1});
    hashes_.push_back(static_cast<std::uint32_t>(hash & kLowHalf));
    bytes_.append(text);
    *slot = slot_of(entries_.size(), hash);
    // The ninth text in 16 slots gives 18 > 16 and doubles them to 32. This comes last because
    // growing replaces the array `slot` points into.
    if (entries_.size() * 2 > slots_.size()) {
        grow();
    }
}

void TextCounts::grow() {
    std::vector<std::uint64_t> slots(slots_.size() * 2);
    const std::size_t mask = slots.size() - 1;
    for (const std::uint64_t slot : slots_) {
        if (slot == 0) {
            continue;
        }
        // The whole hash again: its high half is in the slot, its low half kept beside.
        const std::uint64_t hash = (slot & ~kLowHalf) | hashes_[(slot & kLowHalf) - 1];
        // The entries are already distinct, so the first free slot will do and no text is
        // compared.
        std::size_t i = hash & mask;
        while (slots[i] != 0) {
            i = (i + 1) & mask;
        }
        slots[i] = slot;
    }
    slots_ = std::move(slots);
}

} // namespace tabvista
