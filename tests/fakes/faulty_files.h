// An in-memory DOS file system for tests, with faults on demand: a disk that
// fills after N bytes, and opens, reads, writes, cuts or closes that fail with
// a chosen error number. Output files are replaced as the platforms replace
// them: writes gather in `staged` (so a test sees exactly when the bytes left
// the channel's buffer) and become the file's content at a close that
// succeeds; a cut empties the file at once.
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
    // Bytes written to an output file and not yet made its content, by name.
    std::map<std::string, std::string, std::less<>> staged;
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

    std::unique_ptr<DosFile> openInputSpelled(std::string_view resolvedName,
                                              std::string_view /*spelling*/) override {
        checkDrive(resolvedName.at(0));
        fail(openError);
        const auto found = files.find(resolvedName);
        if (found == files.end()) {
            throw FileFailure{err::FileNotFound};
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
                owner_.staged.erase(name_);  // dropped, the file as it stands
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
            owner_.staged[name_].append(reinterpret_cast<const char*>(bytes.data()), count);
            return count;
        }

        void truncate() override {
            fail(owner_.truncateError);
            owner_.files.at(name_).clear();
            owner_.staged.erase(name_);
            position_ = 0;
        }

        void close() override {
            closed_ = true;
            --owner_.openFiles;
            const auto staged = owner_.staged.find(name_);
            if (staged == owner_.staged.end()) {
                fail(owner_.closeError);
                return;
            }
            const std::string content = std::move(staged->second);
            owner_.staged.erase(staged);
            fail(owner_.closeError);
            owner_.files.at(name_) = content;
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
            throw FileFailure{err::DeviceUnavailable};
        }
        if (notReady.contains(letter)) {
            throw FileFailure{err::DiskNotReady};
        }
    }
};

}  // namespace dudi::test
