#include "checker/definition_disk.h"

#include <algorithm>

namespace dudi {

namespace {

class HeldFile : public DosFile {
public:
    explicit HeldFile(std::string_view bytes) : rest_(bytes) {}

    std::size_t read(std::span<std::uint8_t> buffer) override {
        const std::size_t n = std::min(buffer.size(), rest_.size());
        std::copy_n(rest_.begin(), n, buffer.begin());
        rest_.remove_prefix(n);
        return n;
    }
    std::size_t write(std::span<const std::uint8_t> /*bytes*/) override {
        throw FileFailure{err::PermissionDenied};
    }
    void truncate() override { throw FileFailure{err::PermissionDenied}; }
    void close() override {}

private:
    std::string_view rest_;
};

}  // namespace

std::unique_ptr<DosFile> DefinitionDisk::openInputSpelled(std::string_view /*resolvedName*/,
                                                          std::string_view /*spelling*/) {
    return std::make_unique<HeldFile>(bytes_);
}

std::unique_ptr<DosFile> DefinitionDisk::openOutput(std::string_view /*resolvedName*/,
                                                    std::string_view /*spelling*/) {
    throw FileFailure{err::PermissionDenied};
}

}  // namespace dudi
