// Staging names, their parse back, and the clean-up rule.
#include "platform/staging_names.h"

#include "platform/host_directory.h"

namespace dudi {

namespace {

// A decimal number without leading zeros, of at most 19 digits, at the start
// of `text`; its length is taken from `text`.
std::optional<unsigned long> leadingNumber(std::string_view& text) {
    std::size_t length = 0;
    unsigned long value = 0;
    while (length < text.size() && text[length] >= '0' && text[length] <= '9') {
        // Reached at the twentieth digit, so nineteen nines still pass; that value fits a 64-bit
        // unsigned long without wrapping.
        if (length == 19) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned long>(text[length] - '0');
        ++length;
    }
    // A lone 0 passes but 007 does not, so a number has one spelling, the one std::to_string gives
    // in stagingName.
    if (length == 0 || (length > 1 && text[0] == '0')) {
        return std::nullopt;
    }
    text.remove_prefix(length);
    return value;
}

}  // namespace

std::string stagingName(std::string_view name, unsigned long process, unsigned long count) {
    return "." + std::string(name) + "." + std::to_string(process) + "." + std::to_string(count);
}

std::optional<StagingName> parseStagingName(std::string_view name, std::string_view entry) {
    // The length test comes first because it keeps both index reads inside `entry`. The name is
    // matched by length, so its own dots do no harm: for A.B, the entry .A.B.12.3 leaves 12.3.
    if (entry.size() < name.size() + 2 || entry[0] != '.' || entry.substr(1, name.size()) != name ||
        entry[name.size() + 1] != '.') {
        return std::nullopt;
    }
    std::string_view rest = entry.substr(name.size() + 2);
    const std::optional<unsigned long> process = leadingNumber(rest);
    if (!process || rest.empty() || rest[0] != '.') {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    const std::optional<unsigned long> count = leadingNumber(rest);
    // Text after the count refuses the entry, as in .A.B.12.3.bak.
    if (!count || !rest.empty()) {
        return std::nullopt;
    }
    return StagingName{*process, *count};
}

bool isDeadRunsStaging(const LeftOverFacts& facts) {
    // Each fact starts out false, so one never established keeps the file.
    return facts.plainFile && facts.ownUser && facts.unheld && facts.notBeingMade &&
           facts.unchanged;
}

void sweepLeftOvers(HostDirectory& directory, std::string_view name) {
    for (const std::string& entry : directory.entryNames()) {
        // The form only picks candidates; the parsed numbers are not used.
        if (parseStagingName(name, entry)) {
            directory.removeIfDeadRunsStaging(entry);
        }
    }
}

}  // namespace dudi
