// An in-memory DOS file system for tests, with faults on demand: a disk that
// fills after N bytes, and opens, reads, writes, cuts or closes that fail with
// a chosen error number. Writes reach `files` at once, so a test sees exactly
// when the bytes left the channel's buffer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"

namespace dudi::test {

class FaultyFiles : public DosFiles {
public:
    // Contents by resolved name ("C:\CONTROL.BAT").
    std::map<std::string, std::string, std::less<>> files;
    // The spelling each created file was given.
    std::map<std::string, std::string, std::less<>> createdSpelling;

    char drive = 'C';
    // The drives that exist, with their current directory; others give 68.
    std::map<char, std::string> directories{{'A', ""}, {'B', ""}, {'C', ""}};
    std::set<char> notReady;  // these give 71

    // Faults: an error number other than 0 makes every such call fail with it.
    int openError = 0;
    int readError = 0;
    int writeError = 0;
    int truncateError = 0;
    int closeError = 0;
    // Bytes the disk still takes; a write beyond them stores what fits.
    std::optional<std::size_t> diskSpace;

    // What the channel asked: sizes of reads and of writes, in order.
    std::vector<std::size_t> readRequests;
    std::vector<std::size_t> writeSizes;
    std::size_t bytesRead = 0;
    int openFiles = 0;

    char currentDrive() override { return drive; }

    std::string currentDirectory(char letter) override {
        checkDrive(letter);
        return directories.at(letter);
    }

    std::unique_ptr<DosFile> openInput(std::string_view resolvedName) override {
        checkDrive(resolvedName.at(0));
        fail(openError);
        const auto found = files.find(resolvedName);
        if (found == files.end()) {
            throw FileFailure{53};
        }
        return std::make_unique<File>(*this, found->first);
    }

    std::unique_ptr<DosFile> openOutput(std::string_view resolvedName,
                                        std::string_view spelling) override {
        checkDrive(resolvedName.at(0));
        fail(openError);
        auto found = files.find(resolvedName);
        if (found == files.end()) {
            found = files.emplace(std::string(resolvedName), std::string()).first;
            createdSpelling[found->first] = std::string(spelling);
        }
        return std::make_unique<File>(*this, found->first);
    }

private:
    class File : public DosFile {
    public:
        File(FaultyFiles& owner, std::string name) : owner_(owner), name_(std::move(name)) {
            ++owner_.openFiles;
        }
        ~File() override {
            if (!closed_) {
                --owner_.openFiles;
            }
        }

        std::size_t read(std::span<std::uint8_t> buffer) override {
            owner_.readRequests.push_back(buffer.size());
            fail(owner_.readError);
            const std::string& content = owner_.files.at(name_);
            const std::size_t count =
                std::min(buffer.size(), content.size() - std::min(position_, content.size()));
            std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(position_), count,
                        buffer.begin());
            position_ += count;
            owner_.bytesRead += count;
            return count;
        }

        std::size_t write(std::span<const std::uint8_t> bytes) override {
            fail(owner_.writeError);
            std::size_t count = bytes.size();
            if (owner_.diskSpace) {
                count = std::min(count, *owner_.diskSpace);
                *owner_.diskSpace -= count;
            }
            owner_.writeSizes.push_back(count);
            std::string& content = owner_.files.at(name_);
            if (content.size() < position_ + count) {
                content.resize(position_ + count);
            }
            std::copy_n(bytes.begin(), count,
                        content.begin() + static_cast<std::ptrdiff_t>(position_));
            position_ += count;
            return count;
        }

        void truncate() override {
            fail(owner_.truncateError);
            owner_.files.at(name_).clear();
            position_ = 0;
        }

        void close() override {
            closed_ = true;
            --owner_.openFiles;
            fail(owner_.closeError);
        }

    private:
        FaultyFiles& owner_;
        std::string name_;
        std::size_t position_ = 0;
        bool closed_ = false;
    };

    static void fail(int errorNumber) {
        if (errorNumber != 0) {
            throw FileFailure{errorNumber};
        }
    }

    void checkDrive(char letter) const {
        if (!directories.contains(letter)) {
            throw FileFailure{68};
        }
        if (notReady.contains(letter)) {
            throw FileFailure{71};
        }
    }
};

}  // namespace dudi::test
