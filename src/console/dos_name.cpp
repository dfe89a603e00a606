// Name resolution: drive letter, current directory, folding, forbidden characters.
#include "console/dos_name.h"

#include <algorithm>

#include "console/run_error.h"
#include "platform/dos_letters.h"

namespace dudi {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Characters that no part of a name may hold once the drive is taken off.
bool isForbidden(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) {
        return true;
    }
    constexpr std::string_view kForbidden = "\"+,:;<=>[]|*?";
    return kForbidden.find(c) != std::string_view::npos;
}

// Calls `visit` with each part of `path` between separators, empty parts left out.
template <typename Visit>
void forEachPart(std::string_view path, Visit&& visit) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            if (i > start) {
                visit(path.substr(start, i - start));
            }
            start = i + 1;
        }
    }
}

std::string currentDirectoryOf(char drive, DosFiles& files) {
    try {
        return files.currentDirectory(drive);
    } catch (const FileFailure& failure) {
        throw RunError::numbered(failure.errorNumber);
    }
}

}  // namespace

DosName resolveDosName(std::string_view name, DosFiles& files) {
    if (name.empty()) {
        throw RunError::numbered(err::BadFileNameOrNumber);
    }

    char drive = 0;
    std::string_view path = name;
    if (name.size() >= 2 && name[1] == ':' && isLetter(name[0])) {
        drive = name[0];
        path = name.substr(2);
    } else {
        drive = files.currentDrive();
    }

    // The name is built in place: "D:\" and the parts, each after a backslash
    // but the first.
    DosName resolved;
    std::string& spelling = resolved.spelling;
    spelling.push_back(drive);
    spelling += ":\\";
    const std::size_t root = spelling.size();
    const auto append = [&](std::string_view part) {
        if (spelling.size() > root) {
            spelling += '\\';
        }
        spelling += part;
    };

    // The directory comes in the system's spelling; its characters are not the program's.
    if (path.empty() || !isSeparator(path.front())) {
        forEachPart(currentDirectoryOf(dosUpperCase(drive), files), append);
    }

    if (std::any_of(path.begin(), path.end(), isForbidden)) {
        throw RunError::numbered(err::BadFileName);
    }
    forEachPart(path, [&](std::string_view part) {
        if (part == ".") {
            return;
        }
        if (part == "..") {
            if (spelling.size() == root) {
                throw RunError::numbered(err::PathNotFound);
            }
            spelling.resize(std::max(spelling.rfind('\\'), root));  // the last part goes
            return;
        }
        if (std::count(part.begin(), part.end(), '.') > 1) {
            throw RunError::numbered(err::BadFileName);
        }
        append(part);
    });
    resolved.resolved = dosUpperCase(resolved.spelling);
    return resolved;
}

}  // namespace dudi
