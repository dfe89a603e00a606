// The statement lookup: every statement number of a program paired with the
// position at which its operations begin. A failure point lies just after the
// failing operation; it belongs to the entry with the greatest position below
// it, the greatest number on a tie, so a statement without operations of its
// own (entered with the position of the next statement) is never named.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace dudi {

struct StatementEntry {
    std::uint16_t number;
    std::uint32_t position;
};

class StatementTable {
public:
    constexpr explicit StatementTable(std::span<const StatementEntry> entries)
        : entries_(entries) {}

    // The statement holding the operation before `failurePoint`; none when no
    // entry lies below it.
    constexpr std::optional<std::uint16_t> lookup(std::uint32_t failurePoint) const {
        std::optional<StatementEntry> best;
        for (const StatementEntry& e : entries_) {
            if (e.position >= failurePoint) {
                continue;
            }
            if (!best || e.position > best->position ||
                (e.position == best->position && e.number > best->number)) {
                best = e;
            }
        }
        if (!best) {
            return std::nullopt;
        }
        return best->number;
    }

    constexpr std::uint32_t positionOf(std::uint16_t number) const {
        for (const StatementEntry& e : entries_) {
            if (e.number == number) {
                return e.position;
            }
        }
        return 0;
    }

private:
    std::span<const StatementEntry> entries_;
};

}  // namespace dudi
