// DOS file services in memory, for tests: one flat directory of files keyed
// by resolved name ("C:\CONTROL.BAT"), under the real replacement rule
// (openReplacedOutput) with a fault at any primitive and any call.
//
// Drives A to Z exist unless listed as missing or not ready; a drive's
// current directory is its root unless `directories` names another.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_files.h"
#include "platform/host_directory.h"
#include "platform/output_replacement.h"

namespace dudi::test {

// The primitives of a HostDirectory and its files, for faults.
enum class Primitive {
    Facts,
    NewFileRefusal,
    CreateEmpty,
    MakeStaging,
    RenameOver,
    OpenInPlace,
    Write,
    Empty,
    Close,
    Hold,
};
inline constexpr std::size_t kPrimitives = 10;

class MemoryFiles : public DosFiles {
public:
    // Plain files and their content.
    std::map<std::string, std::string, std::less<>> files;
    // Names that are not plain files: symbolic links, and directories or devices.
    std::set<std::string, std::less<>> links;
    std::set<std::string, std::less<>> others;
    std::set<std::string, std::less<>> readOnly;
    // A second name of the same file, both ways: a hard link, kept in step
    // until one of the names is replaced.
    std::map<std::string, std::string, std::less<>> otherName;
    // The directory takes no new file, for this reason (the replacement
    // then writes in place where it may).
    std::optional<StepNumbers> refusesNewFiles;
    // Bytes the disk still takes; a write beyond them stores what fits.
    std::optional<std::size_t> spaceLeft;
    // Or the size of a drive's disk: the files at their names and the
    // staging files take its room, and a file replaced or emptied gives its
    // room back.
    std::map<char, std::size_t> capacity;
    // Called as a staging file is about to take its name (another program's
    // moment).
    std::function<void()> beforeRename;
    // Called after each write to a file written in place, and each
    // reservation of room for it.
    std::function<void()> afterInPlaceStep;

    std::set<char> missingDrives;  // 68
    std::set<char> notReady;       // 71
    std::set<char> writeProtected;
    std::map<char, std::string> directories;  // current directories other than the root
    char drive = 'C';

    // Faults of the input side: every open, every read.
    int openError = 0;
    int readError = 0;

    // Staging files alive, by number, with what they hold.
    std::map<int, std::string> staged;
    // The marks each staging file was made with (nothing: a new file's).
    std::map<int, std::optional<KeptMarks>> stagingMarks;
    std::map<std::string, std::string, std::less<>> createdSpelling;
    // What the channel asked: sizes of reads and of writes, in order.
    std::vector<std::size_t> readRequests;
    std::vector<std::size_t> writeSizes;
    std::size_t bytesRead = 0;
    int openFiles = 0;      // input files and output directories held
    int holds = 0;          // files held against other runs (written in place)
    int unheldChanges = 0;  // writes and cuts of a file in place that was not held

    // Makes call number `call` (counted from 1 over the whole test) of a
    // primitive fail with `kind`; call 0: every call.
    void failAt(Primitive primitive, StepNumbers kind, int call = 0) {
        faults_.push_back({primitive, call, kind});
    }
    // Every call of the primitive fails with the number.
    void failAt(Primitive primitive, int number) { failAt(primitive, StepNumbers(number)); }
    void clearFaults() { faults_.clear(); }
    int calls(Primitive primitive) const { return calls_[index(primitive)]; }

    // Makes `second` another name of the plain file `first`.
    void link(const std::string& first, const std::string& second) {
        files[second] = files[first];
        otherName[first] = second;
        otherName[second] = first;
    }
    // Another program moves the file at `from` to `to`, and puts a new file
    // at `from` with `content`.
    void moveAway(const std::string& from, const std::string& to, const std::string& content) {
        files[to] = files[from];
        identities_[to] = identityOf(from);
        files[from] = content;
        identities_[from] = ++lastIdentity_;
    }

    char currentDrive() override { return drive; }

    std::string currentDirectory(char letter) override {
        checkDrive(letter);
        const auto found = directories.find(letter);
        return found == directories.end() ? "" : found->second;
    }

    std::unique_ptr<DosInputFile> openInput(std::string_view resolvedName,
                                            std::string_view /*spelling*/) override {
        checkDrive(resolvedName.at(0));
        raise(openError);
        const auto found = files.find(resolvedName);
        if (found == files.end()) {
            throw FileFailure{others.contains(resolvedName) ? err::PathFileAccessError
                                                            : err::FileNotFound};
        }
        return std::make_unique<InputFile>(*this, found->first);
    }

    std::unique_ptr<DosOutputFile> openOutput(std::string_view resolvedName,
                                              std::string_view spelling) override {
        checkDrive(resolvedName.at(0));
        raise(openError);
        const std::string name(resolvedName);
        const bool existed = files.contains(name) || links.contains(name) || others.contains(name);
        auto file = openReplacedOutput(std::make_unique<Directory>(*this), name,
                                       writeProtected.contains(resolvedName.at(0)));
        if (!existed) {
            createdSpelling[name] = std::string(spelling);
        }
        return file;
    }

private:
    struct Fault {
        Primitive primitive;
        int call;
        StepNumbers kind;
    };

    static std::size_t index(Primitive primitive) { return static_cast<std::size_t>(primitive); }

    // Counts the call and raises the fault set for it.
    void enter(Primitive primitive) {
        const int call = ++calls_[index(primitive)];
        for (const Fault& fault : faults_) {
            if (fault.primitive == primitive && (fault.call == 0 || fault.call == call)) {
                throw HostFailure{fault.kind};
            }
        }
    }

    static void raise(int errorNumber) {
        if (errorNumber != 0) {
            throw FileFailure{errorNumber};
        }
    }

    void checkDrive(char letter) const {
        if (missingDrives.contains(letter) || letter < 'A' || letter > 'Z') {
            throw FileFailure{err::DeviceUnavailable};
        }
        if (notReady.contains(letter)) {
            throw FileFailure{err::DiskNotReady};
        }
    }

    // Content of a plain file, kept the same under its other name.
    void setContent(const std::string& name, const std::string& content) {
        files[name] = content;
        if (const auto other = otherName.find(name); other != otherName.end()) {
            files[other->second] = content;
        }
    }

    class InputFile final : public DosInputFile {
    public:
        InputFile(MemoryFiles& owner, std::string name) : owner_(owner), name_(std::move(name)) {
            ++owner_.openFiles;
        }
        ~InputFile() override { --owner_.openFiles; }
        InputFile(const InputFile&) = delete;
        InputFile& operator=(const InputFile&) = delete;

        std::size_t read(std::span<std::uint8_t> buffer) override {
            owner_.readRequests.push_back(buffer.size());
            raise(owner_.readError);
            const std::string& content = owner_.files.at(name_);
            const std::size_t count =
                std::min(buffer.size(), content.size() - std::min(position_, content.size()));
            std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(position_), count,
                        buffer.begin());
            position_ += count;
            owner_.bytesRead += count;
            return count;
        }
        void close() override {}

    private:
        MemoryFiles& owner_;
        std::string name_;
        std::size_t position_ = 0;
    };

    void afterStep() {
        if (afterInPlaceStep) {
            afterInPlaceStep();
        }
    }

    // The number that stands for the file at `name`, given at its first use.
    std::uint64_t identityOf(const std::string& name) {
        std::uint64_t& identity = identities_[name];
        if (identity == 0) {
            identity = ++lastIdentity_;
        }
        return identity;
    }

    // The room a write of `count` bytes finds on the drive of `name`.
    std::size_t room(const std::string& name, std::size_t count) {
        count = std::min(count, available(name));
        if (spaceLeft) {
            *spaceLeft -= count;
        }
        return count;
    }

    // The bytes the drive of `name` still takes.
    std::size_t available(const std::string& name) {
        std::size_t count = spaceLeft.value_or(SIZE_MAX);
        const auto size = capacity.find(name.at(0));
        if (size != capacity.end()) {
            std::size_t used = 0;
            for (const auto& [file, content] : files) {
                const auto other = otherName.find(file);
                if (file[0] == name[0] && (other == otherName.end() || file < other->second)) {
                    used += content.size();
                }
            }
            for (const auto& [number, content] : staged) {
                used += stagedFor_.at(number)[0] == name[0] ? content.size() : 0;
            }
            count = std::min(count, size->second - std::min(size->second, used));
        }
        return count;
    }

    // A new file that takes a name at the end.
    class Staging final : public StagingFile {
    public:
        Staging(MemoryFiles& owner, int number, std::string name)
            : owner_(owner), number_(number), name_(std::move(name)) {}
        ~Staging() override { owner_.staged.erase(number_); }
        Staging(const Staging&) = delete;
        Staging& operator=(const Staging&) = delete;

        std::size_t write(std::span<const std::uint8_t> bytes) override {
            owner_.enter(Primitive::Write);
            const std::size_t count = owner_.room(name_, bytes.size());
            owner_.writeSizes.push_back(count);
            owner_.staged[number_].append(reinterpret_cast<const char*>(bytes.data()), count);
            return count;
        }
        void empty() override {
            owner_.enter(Primitive::Empty);
            owner_.staged[number_].clear();
        }
        void close() override { owner_.enter(Primitive::Close); }
        void takeName() override {
            close();
            if (owner_.beforeRename) {
                owner_.beforeRename();
            }
            owner_.enter(Primitive::RenameOver);
            if (const auto other = owner_.otherName.find(name_); other != owner_.otherName.end()) {
                owner_.otherName.erase(other->second);
                owner_.otherName.erase(other);
            }
            owner_.links.erase(name_);
            owner_.readOnly.erase(name_);
            owner_.files[name_] = owner_.staged.at(number_);
            owner_.identities_[name_] = ++owner_.lastIdentity_;
        }

    private:
        MemoryFiles& owner_;
        int number_;
        std::string name_;
    };

    // A plain file written where it stands: the file, wherever it has moved.
    class InPlace final : public InPlaceFile {
    public:
        InPlace(MemoryFiles& owner, std::string name)
            : owner_(owner), name_(std::move(name)), identity_(owner_.identityOf(name_)) {}
        ~InPlace() override { owner_.holds -= held_ ? 1 : 0; }
        InPlace(const InPlace&) = delete;
        InPlace& operator=(const InPlace&) = delete;

        std::size_t write(std::span<const std::uint8_t> bytes) override {
            owner_.enter(Primitive::Write);
            owner_.unheldChanges += held_ ? 0 : 1;
            const std::string name = whereItIs();
            const std::size_t count = owner_.room(name, bytes.size());
            owner_.writeSizes.push_back(count);
            owner_.setContent(name,
                              owner_.files.at(name) +
                                  std::string(reinterpret_cast<const char*>(bytes.data()), count));
            return count;
        }
        void empty() override {
            owner_.enter(Primitive::Empty);
            owner_.unheldChanges += held_ ? 0 : 1;
            owner_.setContent(whereItIs(), "");
        }
        void close() override {
            owner_.enter(Primitive::Close);
            owner_.holds -= std::exchange(held_, false) ? 1 : 0;
        }
        void holdAgainstOtherRuns() override {
            owner_.enter(Primitive::Hold);
            owner_.holds += std::exchange(held_, true) ? 0 : 1;
        }
        bool reserve(std::uint64_t bytes) override {
            owner_.unheldChanges += held_ ? 0 : 1;
            const std::string name = whereItIs();
            const std::size_t have = owner_.files.at(name).size();
            const bool fits = bytes <= have || bytes - have <= owner_.available(name);
            owner_.afterStep();
            return fits;
        }
        bool aloneAtItsName() override {
            return owner_.files.contains(name_) && owner_.identityOf(name_) == identity_ &&
                   !owner_.otherName.contains(name_);
        }

    private:
        std::string whereItIs() const {
            for (const auto& [name, identity] : owner_.identities_) {
                if (identity == identity_ && owner_.files.contains(name)) {
                    return name;
                }
            }
            return name_;
        }
        MemoryFiles& owner_;
        std::string name_;
        std::uint64_t identity_;
        bool held_ = false;
    };

    class Directory final : public HostDirectory {
    public:
        explicit Directory(MemoryFiles& owner) : owner_(owner) { ++owner_.openFiles; }
        ~Directory() override { --owner_.openFiles; }
        Directory(const Directory&) = delete;
        Directory& operator=(const Directory&) = delete;

        NameFacts facts(std::string_view name) override {
            owner_.enter(Primitive::Facts);
            NameFacts facts;
            if (owner_.files.contains(name)) {
                facts.kind = NameKind::File;
                facts.names = owner_.otherName.contains(name) ? 2 : 1;
                facts.readOnly = owner_.readOnly.contains(name);
                facts.marks.mode = facts.readOnly ? 0444 : 0644;
                facts.identity = {1, owner_.identityOf(std::string(name))};
            } else if (owner_.links.contains(name)) {
                facts.kind = NameKind::Link;
            } else if (owner_.others.contains(name)) {
                facts.kind = NameKind::Other;
            }
            return facts;
        }
        std::optional<HostFailure> newFileRefusal() override {
            owner_.enter(Primitive::NewFileRefusal);
            if (owner_.refusesNewFiles) {
                return HostFailure{*owner_.refusesNewFiles};
            }
            return std::nullopt;
        }
        void createEmpty(std::string_view name) override {
            owner_.enter(Primitive::CreateEmpty);
            refuseNewFile();
            owner_.files[std::string(name)] = "";
        }
        std::unique_ptr<StagingFile> makeStaging(std::string_view name,
                                                 const std::optional<KeptMarks>& kept) override {
            owner_.enter(Primitive::MakeStaging);
            refuseNewFile();
            const int number = ++owner_.stagingCount_;
            owner_.staged[number];
            owner_.stagedFor_[number] = std::string(name);
            owner_.stagingMarks[number] = kept;
            return std::make_unique<Staging>(owner_, number, std::string(name));
        }
        std::unique_ptr<InPlaceFile> openInPlace(std::string_view name) override {
            owner_.enter(Primitive::OpenInPlace);
            if (!owner_.files.contains(name)) {
                throw HostFailure{failure::kRefused};
            }
            return std::make_unique<InPlace>(owner_, std::string(name));
        }
        std::vector<std::string> entryNames() override {
            std::vector<std::string> names;
            for (const auto& [name, content] : owner_.files) {
                names.push_back(name);
            }
            return names;
        }
        void removeIfDeadRunsStaging(std::string_view /*entry*/) override {}

    private:
        void refuseNewFile() const {
            if (owner_.refusesNewFiles) {
                throw HostFailure{*owner_.refusesNewFiles};
            }
        }
        MemoryFiles& owner_;
    };

    std::vector<Fault> faults_;
    std::array<int, kPrimitives> calls_{};
    int stagingCount_ = 0;
    std::map<int, std::string> stagedFor_;  // the name each staging file was made for
    std::map<std::string, std::uint64_t, std::less<>> identities_;
    std::uint64_t lastIdentity_ = 0;
};

}  // namespace dudi::test
