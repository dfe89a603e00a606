// dudicheck: checks a definition file of the Dudi selector and shows the
// menu a build draws for it. See checker_run.h.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <system_error>
#include <vector>

#include "checker/checker_run.h"
#include "checker/printable_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace {

// What a path that is no regular file names, for the error.
std::string kindOf(std::filesystem::file_type type) {
    switch (type) {
        case std::filesystem::file_type::directory:
            return std::make_error_code(std::errc::is_a_directory).message();
        case std::filesystem::file_type::fifo:
            return "a FIFO (named pipe), not a file: dudicheck reads regular files only";
        case std::filesystem::file_type::character:
            return "a character device, not a file: dudicheck reads regular files only";
        case std::filesystem::file_type::block:
            return "a block device, not a file: dudicheck reads regular files only";
        case std::filesystem::file_type::socket:
            return "a socket, not a file: dudicheck reads regular files only";
        default:
            return "not a regular file: dudicheck reads regular files only";
    }
}

class HostFiles : public dudi::CheckerFiles {
public:
    std::optional<std::string> read(const std::string& path, std::string& error) override {
        // Checked before the file is opened: opening a FIFO would wait for a writer.
        std::error_code code;
        const std::filesystem::file_status status = std::filesystem::status(path, code);
        if (code) {
            error = code.message();
            return std::nullopt;
        }
        if (status.type() != std::filesystem::file_type::regular) {
            error = kindOf(status.type());
            return std::nullopt;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = std::strerror(errno);
            return std::nullopt;
        }
        // At most one byte more than the largest file taken: a file that grows
        // while it is read costs no more.
        std::string bytes(dudi::kLargestDefinition + 1, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (in.bad()) {
            error = std::strerror(errno);
            return std::nullopt;
        }
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > dudi::kLargestDefinition) {
            error = "larger than " + std::to_string(dudi::kLargestDefinition) +
                    " bytes, more than any definition file holds (the selector keeps about "
                    "60,000 bytes of text)";
            return std::nullopt;
        }
        bytes.shrink_to_fit();
        return bytes;
    }

    bool write(const std::string& path, std::string_view bytes, std::string& error) override {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.close();
        }
        if (!out) {
            error = std::strerror(errno != 0 ? errno : EIO);
            return false;
        }
        return true;
    }

    bool same(const std::string& a, const std::string& b) override {
        std::error_code code;
        return std::filesystem::equivalent(a, b, code) && !code;
    }
};

// A Windows console takes the text as UTF-16 (WriteConsoleW), since the
// bytes of a file write would be read in the console's code page; its
// virtual-terminal processing shows the preview's colours, and a console
// without it gets the preview as plain text. Elsewhere (a POSIX system, a
// file, a pipe) the UTF-8 goes out as it is.
dudi::PreviewStyle prepareOutput() {
#ifdef _WIN32
    const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) {
        return dudi::PreviewStyle::Colour;
    }
    if (SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
        return dudi::PreviewStyle::Plain;
    }
#endif
    return dudi::PreviewStyle::Colour;
}

// Writes the text to standard output or standard error; false when it fails.
bool emit(bool toError, const std::string& text) {
    if (text.empty()) {
        return true;
    }
#ifdef _WIN32
    const HANDLE handle = GetStdHandle(toError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0) {
        const int size = static_cast<int>(text.size());
        const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
        DWORD written = 0;
        return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                             nullptr) != 0;
    }
#endif
    std::FILE* stream = toError ? stderr : stdout;
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
           std::fflush(stream) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever happens, the status is 0, 1 or 2: a reader that has gone away
    // is a failed write, not a death by SIGPIPE.
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN);
#endif
    try {
        const std::vector<std::string_view> arguments(argv + 1, argv + argc);
        HostFiles files;
        const dudi::PreviewStyle style = prepareOutput();
        std::ostringstream out;
        std::ostringstream err;
        const int status = dudi::runChecker(arguments, files, out, err, style);
        const bool written = emit(false, out.str());
        emit(true, err.str());
        if (!written) {
            emit(true, "dudicheck: the output could not be written\n");
            return dudi::kCheckUsage;
        }
        return status;
    } catch (const std::bad_alloc&) {
        std::cerr << "dudicheck: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "dudicheck: " << dudi::printableText(e.what()) << "\n";
    } catch (...) {
        std::cerr << "dudicheck: failed\n";
    }
    return dudi::kCheckUsage;
}
