// The replacement of an output file as a few stages and the events that move
// it from one to the next: the cut, a write, the close and a failure.
#include "platform/output_replacement.h"

#include <optional>
#include <utility>

namespace dudi {

namespace {

[[noreturn]] void fail(int errorNumber) {
    throw FileFailure{errorNumber};
}

// The refusals of a new file, or of a rename over the name, after which a
// file with one name may still be written where it stands: the directory,
// not the disk, says no.
bool directoryRefuses(const HostFailure& refusal) {
    return refusal.kind == failure::kNoRoom || refusal.kind == failure::kRefused;
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

enum class Stage {
    Untouched,     // the file opened stands, its old content and all; nothing is staged
    Emptied,       // an empty file of this run holds the name; nothing is staged
    StagedUncut,   // the content gathers in a staging file; the file opened still stands
    Staged,        // the content gathers in a staging file; this run's empty file stands
    InPlaceUncut,  // the file opened is to be written where it stands; its old content is there
    InPlace,       // the file is written where it stands, cut, and held against other runs
    Done,          // closed, or failed: the calls do nothing
};

// Whether a change of course may end in writing the file in place.
enum class InPlaceWriting { Allowed, Refused };

class ReplacedOutput final : public DosOutputFile {
public:
    ReplacedOutput(std::unique_ptr<HostDirectory> directory, std::string name,
                   std::optional<KeptMarks> kept, FileIdentity opened, bool writeProtected,
                   std::unique_ptr<InPlaceFile> inPlace)
        : directory_(std::move(directory)),
          name_(std::move(name)),
          kept_(std::move(kept)),
          opened_(opened),
          writeProtected_(writeProtected),
          stage_(inPlace ? Stage::InPlaceUncut : Stage::Untouched),
          inPlace_(std::move(inPlace)) {}

    ~ReplacedOutput() override {
        // Dropped without its close: a staging file goes with its holder, and a
        // file written in place is never left with a part of a list.
        if (stage_ == Stage::InPlace) {
            try {
                if (inPlace_->aloneAtItsName()) {
                    inPlace_->empty();
                }
            } catch (const HostFailure&) {
            }
        }
    }
    ReplacedOutput(const ReplacedOutput&) = delete;
    ReplacedOutput& operator=(const ReplacedOutput&) = delete;

    void cut() override {
        if (stage_ != Stage::Done) {
            guarded(FileStep::Write, [&] { onCut(); });
        }
    }

    std::size_t write(std::span<const std::uint8_t> bytes) override {
        if (stage_ == Stage::Done) {
            return bytes.size();
        }
        return guarded(FileStep::Write, [&] { return onWrite(bytes); });
    }

    void close() override {
        if (stage_ != Stage::Done) {
            guarded(FileStep::Close, [&] { onClose(); });
        }
    }

private:
    // Runs an event; a host failure is the failure event, and is raised with
    // its number for `step`.
    template <typename Event>
    auto guarded(FileStep step, Event&& event) -> decltype(event()) {
        try {
            return event();
        } catch (const HostFailure& failure) {
            onFailure();
            fail(failure.at(step));
        } catch (const FileFailure&) {
            onFailure();
            throw;
        }
    }

    void refuseIfProtected() const {
        if (writeProtected_) {
            fail(err::PermissionDenied);
        }
    }

    // The events.

    // The channel's first write-out is due: the old content goes.
    void onCut() {
        refuseIfProtected();
        cutIfDue();
    }

    // A write before the cut is the close's write-out, which the close's
    // rename cuts (or, in place, which cuts the file now).
    std::size_t onWrite(std::span<const std::uint8_t> bytes) {
        refuseIfProtected();
        switch (stage_) {
            case Stage::Untouched:
                startStaging(Stage::StagedUncut, InPlaceWriting::Allowed);
                break;
            case Stage::Emptied:
                startStaging(Stage::Staged, InPlaceWriting::Allowed);
                break;
            case Stage::InPlaceUncut:
                cutInPlace();
                break;
            case Stage::InPlace:
                leaveInPlaceUnlessAlone();
                break;
            default:
                break;
        }
        std::size_t put = store(bytes);
        if (put < bytes.size() && stage_ == Stage::StagedUncut) {
            // The old file still holds its room: the cut frees it, and the
            // bytes are written again.
            staging_->empty();
            giveName(std::exchange(staging_, nullptr), Stage::Emptied, InPlaceWriting::Allowed);
            if (stage_ == Stage::Emptied) {
                startStaging(Stage::Staged, InPlaceWriting::Allowed);
            }
            put = store(bytes);
        }
        if (put < bytes.size()) {
            onFailure();  // a short write: the disk is full
        } else {
            content_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        return put;
    }

    // What was written becomes the content; nothing written: the file is emptied.
    void onClose() {
        refuseIfProtected();
        if (stage_ == Stage::InPlace) {
            leaveInPlaceUnlessAlone();
        } else {
            cutIfDue();
        }
        if (stage_ == Stage::StagedUncut || stage_ == Stage::Staged) {
            giveName(std::exchange(staging_, nullptr), Stage::Done, InPlaceWriting::Allowed);
        }
        if (stage_ == Stage::InPlace) {
            // The list in one write: a kill leaves it empty or whole, all but
            // never a part.
            if (inPlace_->write(bytesOf(content_)) < content_.size()) {
                throw HostFailure{failure::kNoRoom};
            }
            std::exchange(inPlace_, nullptr)->close();
        }
        stage_ = Stage::Done;
    }

    // After a failure: what was staged goes, and the name is emptied where
    // the cut was due, as far as the rules let it be, while it still holds
    // the file this run opened.
    void onFailure() noexcept {
        const Stage failed = std::exchange(stage_, Stage::Done);
        staging_.reset();
        inPlace_.reset();  // its hold goes with it
        if (writeProtected_) {
            return;
        }
        try {
            switch (failed) {
                case Stage::Untouched:
                case Stage::StagedUncut:
                    emptyOpenedFile();
                    break;
                case Stage::InPlaceUncut:
                case Stage::InPlace:
                    emptyInPlace();
                    break;
                default:
                    break;  // this run's empty file holds the name
            }
        } catch (const HostFailure&) {
            // The first failure is the one reported; the file stays as it stands.
        }
    }

    // The steps.

    // The bytes go to the staging file. In place they are kept for the
    // close, which writes the list at once; the room for them is made sure
    // of now, so that a full disk is met where the write-out meets it.
    std::size_t store(std::span<const std::uint8_t> bytes) {
        if (stage_ == Stage::InPlace) {
            return inPlace_->reserve(content_.size() + bytes.size()) ? bytes.size() : 0;
        }
        return staging_->write(bytes);
    }

    // The cut by a rename: an empty staging file takes the name.
    void cutByRename(InPlaceWriting inPlace) {
        std::unique_ptr<StagingFile> empty;
        try {
            empty = directory_->makeStaging(name_, kept_);
        } catch (const HostFailure& refusal) {
            takeInPlace(refusal, inPlace);
            return;
        }
        giveName(std::move(empty), Stage::Emptied, inPlace);
    }

    // The content from now on gathers in a staging file, with what was
    // written so far.
    void startStaging(Stage next, InPlaceWriting inPlace) {
        try {
            staging_ = directory_->makeStaging(name_, kept_);
        } catch (const HostFailure& refusal) {
            takeInPlace(refusal, inPlace);
            return;
        }
        stage_ = next;
        writeContentAgain();
    }

    // A staging file takes the name; where the rename is refused, the file
    // at the name may be written in place.
    void giveName(std::unique_ptr<StagingFile> staging, Stage next, InPlaceWriting inPlace) {
        try {
            staging->takeName();
        } catch (const HostFailure& refusal) {
            takeInPlace(refusal, inPlace);
            return;
        }
        stage_ = next;
        if (next == Stage::Emptied) {
            // This run's empty file is the one at the name from now on.
            opened_ = directory_->facts(name_).identity;
        }
    }

    // Where the directory takes no new file or refuses the rename: the file
    // at the name, if it may be, is written where it stands, cut now, with
    // what was written so far. Else the refusal stands.
    void takeInPlace(const HostFailure& refusal, InPlaceWriting inPlace) {
        if (inPlace == InPlaceWriting::Refused || !directoryRefuses(refusal)) {
            throw refusal;
        }
        staging_.reset();
        inPlace_ = aloneInPlace();
        if (!inPlace_) {
            throw refusal;
        }
        stage_ = Stage::InPlaceUncut;
        cutInPlace();
        writeContentAgain();
    }

    // In place, the cut pending: the file is held against other runs, and
    // emptied while its name still refers to it alone.
    void cutInPlace() {
        inPlace_->holdAgainstOtherRuns();
        if (!inPlace_->aloneAtItsName()) {
            leaveInPlace();
            return;
        }
        inPlace_->empty();
        stage_ = Stage::InPlace;
    }

    // The cut where it has not been made: by a rename, or in place.
    void cutIfDue() {
        if (stage_ == Stage::Untouched) {
            cutByRename(InPlaceWriting::Allowed);
        } else if (stage_ == Stage::InPlaceUncut) {
            cutInPlace();
        }
    }

    void leaveInPlaceUnlessAlone() {
        if (!inPlace_->aloneAtItsName()) {
            leaveInPlace();
        }
    }

    // The file in place was moved away or given a second name: it is left as
    // it is, and the name is replaced like any other (never in place again).
    void leaveInPlace() {
        inPlace_.reset();
        cutByRename(InPlaceWriting::Refused);
        startStaging(Stage::Staged, InPlaceWriting::Refused);
    }

    // What the channel wrote before the file took its present course.
    void writeContentAgain() {
        if (!content_.empty() && store(bytesOf(content_)) < content_.size()) {
            throw HostFailure{failure::kNoRoom};
        }
    }

    // The file of the name opened where it stands, if it is a plain file with
    // one name that the user may write; nothing otherwise. The names are
    // asked before the opening, so that no file with others is opened to be
    // written, and again after it, as the name may have changed in between.
    std::unique_ptr<InPlaceFile> aloneInPlace() {
        const NameFacts facts = directory_->facts(name_);
        if (facts.kind != NameKind::File || facts.names != 1 || facts.readOnly) {
            return nullptr;
        }
        std::unique_ptr<InPlaceFile> file = directory_->openInPlace(name_);
        return file->aloneAtItsName() ? std::move(file) : nullptr;
    }

    // The cut due at a failure: the file this run opened, while the name
    // still holds it, is replaced by an empty one, or emptied in place.
    void emptyOpenedFile() {
        if (!directory_->facts(name_).identity.matches(opened_)) {
            return;
        }
        try {
            directory_->makeStaging(name_, kept_)->takeName();
        } catch (const HostFailure& refusal) {
            if (!directoryRefuses(refusal)) {
                throw;
            }
            emptyInPlace();
        }
    }

    // The file in place emptied through a handle of its own (the failure may
    // have been its own handle's), only while the name holds it alone and it
    // is the file this run opened.
    void emptyInPlace() {
        const std::unique_ptr<InPlaceFile> file = aloneInPlace();
        if (!file) {
            return;
        }
        file->holdAgainstOtherRuns();
        if (file->aloneAtItsName() && directory_->facts(name_).identity.matches(opened_)) {
            file->empty();
        }
        file->close();
    }

    std::unique_ptr<HostDirectory> directory_;
    std::string name_;
    std::optional<KeptMarks> kept_;
    FileIdentity opened_;  // the file at the name that is this run's: opened, created or cut
    bool writeProtected_;
    Stage stage_;
    std::unique_ptr<StagingFile> staging_;  // in the staged stages
    std::unique_ptr<InPlaceFile> inPlace_;  // in the in-place stages
    std::string content_;                   // every byte written so far
};

}  // namespace

std::unique_ptr<DosOutputFile> openReplacedOutput(std::unique_ptr<HostDirectory> directory,
                                                  std::string name, bool writeProtected) {
    NameFacts facts;
    std::unique_ptr<InPlaceFile> opened;
    try {
        facts = directory->facts(name);
        switch (facts.kind) {
            case NameKind::Other:
                // A directory, a pipe, a device cannot be replaced whole, and a
                // pipe would hold the run until some reader came.
                fail(err::PathFileAccessError);
            case NameKind::File:
                if (facts.readOnly) {
                    fail(err::PathFileAccessError);
                }
                // Opened to be refused as the system refuses writing it (another
                // owner's file, what its rights say); on a write-protected drive
                // nothing is written anyway. Kept only where it is to be
                // written in place.
                if (!writeProtected) {
                    opened = directory->openInPlace(name);
                }
                break;
            case NameKind::Missing:
                if (writeProtected) {
                    fail(err::PermissionDenied);
                }
                break;
            case NameKind::Link:
                break;
        }
    } catch (const HostFailure& failure) {
        fail(failure.at(FileStep::OpenOutput));
    }
    try {
        if (facts.kind == NameKind::Missing) {
            directory->createEmpty(name);
            const FileIdentity created = directory->facts(name).identity;
            return std::make_unique<ReplacedOutput>(std::move(directory), std::move(name),
                                                    std::nullopt, created, false, nullptr);
        }
        if (!writeProtected) {
            if (const std::optional<HostFailure> refusal = directory->newFileRefusal()) {
                if (!opened || facts.names != 1) {
                    throw *refusal;
                }
                return std::make_unique<ReplacedOutput>(std::move(directory), std::move(name),
                                                        facts.marks, facts.identity, false,
                                                        std::move(opened));
            }
        }
    } catch (const HostFailure& failure) {
        fail(failure.at(FileStep::Create));
    }
    if (opened) {
        try {
            opened->close();
        } catch (const HostFailure&) {
        }
    }
    std::optional<KeptMarks> kept;
    if (facts.kind == NameKind::File) {
        kept = facts.marks;
    }
    return std::make_unique<ReplacedOutput>(std::move(directory), std::move(name), kept,
                                            facts.identity, writeProtected, nullptr);
}

void replaceWhole(HostDirectory& directory, std::string_view name,
                  std::span<const std::uint8_t> bytes) {
    const NameFacts facts = directory.facts(name);
    std::optional<KeptMarks> kept;
    if (facts.kind == NameKind::Other) {
        throw HostFailure{failure::kRefused};
    }
    if (facts.kind == NameKind::File) {
        // Refused as the system refuses writing it; the probe changes nothing.
        directory.openInPlace(name)->close();
        kept = facts.marks;
    }
    const std::unique_ptr<StagingFile> staging = directory.makeStaging(name, kept);
    if (staging->write(bytes) < bytes.size()) {
        throw HostFailure{failure::kNoRoom};
    }
    staging->takeName();
}

}  // namespace dudi
