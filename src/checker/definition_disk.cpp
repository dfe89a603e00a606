/*
 * Serves reads from bytes the caller owns: each open for input makes a new reader that starts at
 * the first byte, and opening for output throws.
 */
#include "checker/definition_disk.h"

#include <algorithm>

namespace dudi {

namespace {

class HeldFile : public DosInputFile {
public:
    explicit HeldFile(std::string_view bytes) : rest_(bytes) {}

    // The view shrinks from the front as bytes go out, so once it is empty every read returns 0.
    std::size_t read(std::span<std::uint8_t> buffer) override {
        const std::size_t n = std::min(buffer.size(), rest_.size());
        std::copy_n(rest_.begin(), n, buffer.begin());
        rest_.remove_prefix(n);
        return n;
    }
    void close() override {}

private:
    std::string_view rest_;
};

}  // namespace

std::unique_ptr<DosInputFile> DefinitionDisk::openInput(std::string_view /*resolvedName*/,
                                                        std::string_view /*spelling*/) {
    return std::make_unique<HeldFile>(bytes_);
}

std::unique_ptr<DosOutputFile> DefinitionDisk::openOutput(std::string_view /*resolvedName*/,
                                                          std::string_view /*spelling*/) {
    throw FileFailure{err::PermissionDenied};
}

}  // namespace dudi
