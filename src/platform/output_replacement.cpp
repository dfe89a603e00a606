// The replacement of an output file: where its content gathers, when the old
// content goes, and what each failure leaves.
#include "platform/output_replacement.h"

#include <optional>
#include <utility>

namespace dudi {

namespace {

[[noreturn]] void fail(int errorNumber) {
    throw FileFailure{errorNumber};
}

// The refusals of a new file after which a file with one name may still be
// written where it stands: the directory, not the disk, says no.
bool directoryRefuses(const HostFailure& refusal) {
    return refusal.kind == failure::kNoRoom || refusal.kind == failure::kRefused;
}

class ReplacedOutput final : public DosOutputFile {
public:
    ReplacedOutput(std::unique_ptr<HostDirectory> directory, std::string name,
                   std::optional<KeptMarks> kept, bool writeProtected,
                   std::unique_ptr<HostFile> inPlace)
        : directory_(std::move(directory)),
          name_(std::move(name)),
          kept_(std::move(kept)),
          writeProtected_(writeProtected),
          inPlace_(inPlace != nullptr),
          target_(std::move(inPlace)) {}

    ~ReplacedOutput() override {
        // Dropped without its close: a staging file goes with its holder, and a
        // file written in place is never left with a part of a list.
        if (!finished_ && inPlace_ && cut_) {
            try {
                target_->empty();
            } catch (const HostFailure&) {
            }
        }
    }
    ReplacedOutput(const ReplacedOutput&) = delete;
    ReplacedOutput& operator=(const ReplacedOutput&) = delete;

    // After a failure, or the close, the calls do nothing.
    void cut() override {
        if (!finished_) {
            guarded(FileStep::Write, [&] { cutNow(); });
        }
    }

    std::size_t write(std::span<const std::uint8_t> bytes) override {
        if (finished_) {
            return bytes.size();
        }
        return guarded(FileStep::Write, [&]() -> std::size_t {
            refuseIfProtected();
            if (!target_) {
                target_ = stagingOrInPlace();
            }
            if (inPlace_ && !cut_) {
                target_->empty();  // the close's write-out: the cut is now
                cut_ = true;
            }
            const std::size_t put = target_->write(bytes);
            if (put < bytes.size()) {
                abandon();
            }
            return put;
        });
    }

    void close() override {
        if (finished_) {
            return;
        }
        guarded(FileStep::Close, [&] {
            if (!cut_ && !target_) {
                cutNow();  // nothing written: the file is emptied
            } else if (inPlace_) {
                if (!cut_) {
                    target_->empty();
                }
                cut_ = true;
                std::exchange(target_, nullptr)->close();
            } else if (target_) {
                refuseIfProtected();
                directory_->renameOver(std::move(target_), name_);
            }
            finished_ = true;
        });
    }

private:
    // Runs a step; a host failure leaves the file as empty as it can be made
    // and is raised with its number for `step`.
    template <typename Step>
    auto guarded(FileStep step, Step&& run) -> decltype(run()) {
        try {
            return run();
        } catch (const HostFailure& failure) {
            abandon();
            fail(failure.at(step));
        } catch (const FileFailure&) {
            abandon();
            throw;
        }
    }

    void refuseIfProtected() const {
        if (writeProtected_) {
            fail(err::PermissionDenied);
        }
    }

    // The old content goes: an empty file takes the name, or the file is
    // emptied where it stands.
    void cutNow() {
        refuseIfProtected();
        if (!target_) {
            std::unique_ptr<HostFile> empty = stagingOrInPlace();
            if (!inPlace_) {
                directory_->renameOver(std::move(empty), name_);
                cut_ = true;
                return;
            }
            target_ = std::move(empty);
        }
        if (inPlace_) {
            target_->empty();
        }
        cut_ = true;
    }

    // A staging file; where the directory takes none, the file itself when it
    // has one name and may be written.
    std::unique_ptr<HostFile> stagingOrInPlace() {
        try {
            return directory_->makeStaging(name_, kept_);
        } catch (const HostFailure& refusal) {
            if (!directoryRefuses(refusal)) {
                throw;
            }
            std::unique_ptr<HostFile> file = aloneInPlace();
            if (!file) {
                throw;
            }
            inPlace_ = true;
            return file;
        }
    }

    // The file of the name opened where it stands, if it is a plain file with
    // one name that the user may write; nothing otherwise.
    std::unique_ptr<HostFile> aloneInPlace() {
        const NameFacts facts = directory_->facts(name_);
        if (facts.kind != NameKind::File || facts.names != 1 || facts.readOnly) {
            return nullptr;
        }
        std::unique_ptr<HostFile> file = directory_->openInPlace(name_);
        return file->names() == 1 ? std::move(file) : nullptr;
    }

    // After a failure: what was staged goes, and the file is emptied where
    // the cut was due and has not made it empty, as far as the rules let it
    // be (a file written in place is emptied through a handle of its own).
    void abandon() noexcept {
        finished_ = true;
        target_.reset();
        if (writeProtected_ || (cut_ && !inPlace_)) {
            return;
        }
        try {
            if (inPlace_) {
                if (const std::unique_ptr<HostFile> file = aloneInPlace()) {
                    file->empty();
                    file->close();
                }
                return;
            }
            std::unique_ptr<HostFile> empty = stagingOrInPlace();
            if (inPlace_) {
                empty->empty();
                empty->close();
            } else {
                directory_->renameOver(std::move(empty), name_);
            }
        } catch (const HostFailure&) {
            // The first failure is the one reported; the file stays as it stands.
        }
    }

    std::unique_ptr<HostDirectory> directory_;
    std::string name_;
    std::optional<KeptMarks> kept_;
    bool writeProtected_;
    bool inPlace_;                      // the file is written where it stands
    std::unique_ptr<HostFile> target_;  // the staging file, or the file in place
    bool cut_ = false;
    bool finished_ = false;  // closed, or failed
};

}  // namespace

std::unique_ptr<DosOutputFile> openReplacedOutput(std::unique_ptr<HostDirectory> directory,
                                                  std::string name, bool writeProtected) {
    NameFacts facts;
    std::unique_ptr<HostFile> inPlace;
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
                // Refused as the system refuses writing it (another owner's
                // file); on a write-protected drive nothing is written anyway.
                if (!writeProtected) {
                    inPlace = directory->openInPlace(name);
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
            return std::make_unique<ReplacedOutput>(std::move(directory), std::move(name),
                                                    std::nullopt, false, nullptr);
        }
        if (!writeProtected) {
            if (const std::optional<HostFailure> refusal = directory->newFileRefusal()) {
                if (!inPlace || facts.names != 1) {
                    throw *refusal;
                }
                return std::make_unique<ReplacedOutput>(std::move(directory), std::move(name),
                                                        facts.marks, false, std::move(inPlace));
            }
        }
    } catch (const HostFailure& failure) {
        fail(failure.at(FileStep::Create));
    }
    if (inPlace) {
        try {
            inPlace->close();
        } catch (const HostFailure&) {
        }
    }
    std::optional<KeptMarks> kept;
    if (facts.kind == NameKind::File) {
        kept = facts.marks;
    }
    return std::make_unique<ReplacedOutput>(std::move(directory), std::move(name), kept,
                                            writeProtected, nullptr);
}

}  // namespace dudi
