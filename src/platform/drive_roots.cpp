#include "platform/drive_roots.h"

#include <string_view>

namespace dudi {

DriveRoots driveRootsOf(const char* const* environment) {
    constexpr std::string_view kPrefix = "DUDI_DRIVE_";
    DriveRoots roots;
    for (const char* const* entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        // "DUDI_DRIVE_" and one upper-case letter before the "=".
        if (text.size() <= kPrefix.size() + 1 || !text.starts_with(kPrefix) ||
            text[kPrefix.size() + 1] != '=') {
            continue;
        }
        const char letter = text[kPrefix.size()];
        if (letter < 'A' || letter > 'Z') {
            continue;
        }
        // The first entry of a name is the one the process sees (as getenv
        // finds it).
        std::optional<std::string>& root = roots[static_cast<std::size_t>(letter - 'A')];
        if (!root) {
            root = std::string(text.substr(kPrefix.size() + 2));
        }
    }
    return roots;
}

}  // namespace dudi
