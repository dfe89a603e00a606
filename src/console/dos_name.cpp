// Name resolution: drive letter, current directory, folding, forbidden characters.
#include "console/dos_name.h"

#include <algorithm>
#include <vector>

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

std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            if (i > start) {
                parts.push_back(path.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return parts;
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

    // The directory comes in the system's spelling; its characters are not the program's.
    std::vector<std::string> parts;
    if (path.empty() || !isSeparator(path.front())) {
        const std::string directory = currentDirectoryOf(dosUpperCase(drive), files);
        for (std::string_view part : splitPath(directory)) {
            parts.emplace_back(part);
        }
    }

    if (std::any_of(path.begin(), path.end(), isForbidden)) {
        throw RunError::numbered(err::BadFileName);
    }
    for (std::string_view part : splitPath(path)) {
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            if (parts.empty()) {
                throw RunError::numbered(err::PathNotFound);
            }
            parts.pop_back();
            continue;
        }
        if (std::count(part.begin(), part.end(), '.') > 1) {
            throw RunError::numbered(err::BadFileName);
        }
        parts.emplace_back(part);
    }

    DosName resolved;
    resolved.spelling.push_back(drive);
    resolved.spelling += ":\\";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            resolved.spelling += '\\';
        }
        resolved.spelling += parts[i];
    }
    resolved.resolved = dosUpperCase(resolved.spelling);
    return resolved;
}

}  // namespace dudi
