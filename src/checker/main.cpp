// dudicheck: checks a definition file of the Dudi selector and shows the
// menu a build draws for it. See checker_run.h.
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <system_error>
#include <vector>

#include "checker/checker_run.h"
#include "checker/printable_text.h"

#ifdef _WIN32
#include <windows.h>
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

// A Windows console shows the report's UTF-8 and the preview's colours once
// it is switched to UTF-8 output and to virtual-terminal processing; a
// console that has no virtual-terminal processing gets the preview as plain
// text. Output to a file or a pipe is left as it is.
dudi::PreviewStyle prepareOutput() {
#ifdef _WIN32
    const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) {
        return dudi::PreviewStyle::Colour;
    }
    SetConsoleOutputCP(CP_UTF8);
    if (SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
        return dudi::PreviewStyle::Plain;
    }
#endif
    return dudi::PreviewStyle::Colour;
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever happens, the status is 0, 1 or 2.
    try {
        const std::vector<std::string_view> arguments(argv + 1, argv + argc);
        HostFiles files;
        const dudi::PreviewStyle style = prepareOutput();
        const int status = dudi::runChecker(arguments, files, std::cout, std::cerr, style);
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "dudicheck: the output could not be written\n";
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
