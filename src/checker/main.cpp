// dudicheck: checks a definition file of the Dudi selector and shows the
// menu a build draws for it. See checker_run.h.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>
#include <vector>

#include "checker/checker_run.h"

namespace {

class HostFiles : public dudi::CheckerFiles {
public:
    std::optional<std::string> read(const std::string& path, std::string& error) override {
        std::error_code code;
        if (std::filesystem::is_directory(path, code)) {
            error = std::make_error_code(std::errc::is_a_directory).message();
            return std::nullopt;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = std::strerror(errno);
            return std::nullopt;
        }
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) {
            error = std::strerror(errno);
            return std::nullopt;
        }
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
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    HostFiles files;
    return dudi::runChecker(arguments, files, std::cout, std::cerr);
}
