// DOS file services over a map of resolved names to contents, for tests.
// Drives A to Z exist unless listed as missing or not ready; every drive's
// current directory is its root. Faults are set per test. Output files are
// replaced as the platforms replace them: a cut empties the file at once,
// writes are staged and become its content at a close that succeeds.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/dos_files.h"

namespace dudi::test {

class MemoryFiles : public DosFiles {
public:
    std::map<std::string, std::string> files;  // "C:\CONTROL.BAT" -> bytes
    std::set<std::string> readOnly;
    std::set<char> missingDrives;
    std::set<char> notReadyDrives;
    // Bytes that still fit on the disk before writes come up short.
    std::size_t spaceLeft = SIZE_MAX;
    int writeCalls = 0;
    // Error numbers that the next cut, write or close raises (0: none).
    int cutError = 0;
    int writeError = 0;
    int closeError = 0;
    // Writes that succeed before writeError applies.
    int writeErrorAfter = 0;

    char currentDrive() override { return 'C'; }
    std::string currentDirectory(char drive) override {
        check(drive);
        return "";
    }

    std::unique_ptr<DosFile> openInputSpelled(std::string_view resolvedName,
                                              std::string_view /*spelling*/) override {
        check(resolvedName.front());
        auto it = files.find(std::string(resolvedName));
        if (it == files.end()) {
            throw FileFailure{err::FileNotFound};
        }
        return std::make_unique<File>(*this, it->first, false);
    }

    std::unique_ptr<DosFile> openOutput(std::string_view resolvedName,
                                        std::string_view /*spelling*/) override {
        check(resolvedName.front());
        const std::string name(resolvedName);
        if (readOnly.count(name) != 0) {
            throw FileFailure{err::PathFileAccessError};
        }
        files.try_emplace(name);
        return std::make_unique<File>(*this, name, true);
    }

private:
    void check(char drive) const {
        if (missingDrives.count(drive) != 0) {
            throw FileFailure{err::DeviceUnavailable};
        }
        if (notReadyDrives.count(drive) != 0) {
            throw FileFailure{err::DiskNotReady};
        }
    }

    class File : public DosFile {
    public:
        File(MemoryFiles& owner, std::string name, bool) : owner_(owner), name_(std::move(name)) {}

        std::size_t read(std::span<std::uint8_t> buffer) override {
            const std::string& content = owner_.files[name_];
            const std::size_t n =
                std::min(buffer.size(), content.size() - std::min(content.size(), offset_));
            std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(offset_), n, buffer.begin());
            offset_ += n;
            return n;
        }
        std::size_t write(std::span<const std::uint8_t> bytes) override {
            if (++owner_.writeCalls > owner_.writeErrorAfter) {
                raise(owner_.writeError);
            }
            const std::size_t n = std::min(bytes.size(), owner_.spaceLeft);
            if (owner_.spaceLeft != SIZE_MAX) {
                owner_.spaceLeft -= n;
            }
            if (!staged_) {
                staged_.emplace();
            }
            staged_->append(reinterpret_cast<const char*>(bytes.data()), n);
            return n;
        }
        void truncate() override {
            raise(owner_.cutError);
            owner_.files[name_].clear();
            staged_.reset();
        }
        void close() override {
            std::optional<std::string> staged = std::move(staged_);
            staged_.reset();
            raise(owner_.closeError);
            if (staged) {
                owner_.files[name_] = std::move(*staged);
            }
        }

    private:
        static void raise(int errorNumber) {
            if (errorNumber != 0) {
                throw FileFailure{errorNumber};
            }
        }

        MemoryFiles& owner_;
        std::string name_;
        std::size_t offset_ = 0;
        std::optional<std::string> staged_;
    };
};

}  // namespace dudi::test
