/*
 * Decides which files may be read or made and words each refusal, leaving the file work itself to
 * CheckerFiles. Reading caps the size and turns a failed read into one message; writing asks
 * outputRefusal first and reaches replace only when that returns none. Nothing is remembered
 * between calls, so each one asks CheckerFiles again.
 */
#include "checker/output_file.h"

namespace dudi {

namespace {

std::string kindText(FileKind kind) {
    switch (kind) {
        case FileKind::Missing:
            return "No such file or directory";
        case FileKind::Directory:
            return "Is a directory";
        case FileKind::SymbolicLink:
            return "a symbolic link";
        case FileKind::Fifo:
            return "a FIFO (named pipe), not a file";
        case FileKind::CharacterDevice:
            return "a character device, not a file";
        case FileKind::BlockDevice:
            return "a block device, not a file";
        case FileKind::Socket:
            return "a socket, not a file";
        case FileKind::Regular:
        case FileKind::Other:
            break;
    }
    return "not a regular file";
}

}  // namespace

std::optional<std::string> readDefinitionFile(CheckerFiles& files, const std::string& path,
                                              std::string& error) {
    // At most one byte more than the largest file taken: a file that grows
    // while it is read costs no more.
    CheckerFiles::Read read = files.read(path, kLargestDefinition + 1);
    if (!read.bytes) {
        // The read's own message goes before the kind's. A FIFO without one gives "a FIFO (named
        // pipe), not a file: dudicheck reads regular files only".
        error = !read.error.empty() ? read.error : kindText(read.kind);
        if (read.kind != FileKind::Missing && read.kind != FileKind::Regular &&
            read.kind != FileKind::Directory) {
            error += ": dudicheck reads regular files only";
        }
        return std::nullopt;
    }
    // The limit is 1,048,576 bytes and the read asked for one more, so a file of exactly the limit
    // passes and 1,048,577 bytes mean too large.
    if (read.bytes->size() > kLargestDefinition) {
        error = "larger than " + std::to_string(kLargestDefinition) +
                " bytes, more than any definition file holds (the selector keeps about "
                "60,000 bytes of text)";
        return std::nullopt;
    }
    return read.bytes;
}

std::optional<std::string> outputRefusal(CheckerFiles& files, const std::string& path,
                                         const std::string& input) {
    // Comes before the kind test, which would accept the definition file as Regular. Equal names
    // are refused without asking same.
    if (path == input || files.same(path, input)) {
        return "the definition file itself: the output goes to another file";
    }
    const FileKind kind = files.kindOf(path);
    if (kind == FileKind::SymbolicLink) {
        return "a symbolic link: dudicheck writes no file through a link (name its target)";
    }
    // Missing passes, since the output may be a new file.
    if (kind != FileKind::Missing && kind != FileKind::Regular) {
        return kindText(kind) + ": dudicheck writes regular files only";
    }
    return std::nullopt;
}

bool writeOutputFile(CheckerFiles& files, const std::string& path, const std::string& input,
                     std::string_view bytes, std::string& error) {
    if (std::optional<std::string> refusal = outputRefusal(files, path, input)) {
        error = std::move(*refusal);
        return false;
    }
    return files.replace(path, bytes, error);
}

}  // namespace dudi
