// The names of staging files, and when one that a run left behind may go.
//
// A staging file made for NAME is ".NAME.<process>.<n>": the process number
// of the run that made it and a count of that run's staging files, both in
// decimal without leading zeros. A run killed while its staging file has a
// name leaves it behind; the first staging file made for a name (or the
// program's first wait for a key) removes such left-overs beside it, and
// only those the system proves a dead run's own: an entry of the exact form,
// a plain file (not a link, a FIFO, a directory), owned by the user the run
// runs as, that no live run holds (every run holds its staging files while
// they exist, and the system lets the hold go when the process dies, in any
// process-id space and on any machine that shares the directory; a run is
// never seen between the making of a named staging file and its hold), and
// still the file that was looked at when it is removed. The process number in the
// name is never taken as proof of anything: the number of a live run in
// another process-id space may be free in this one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dudi {

class HostDirectory;

struct StagingName {
    unsigned long process = 0;
    unsigned long count = 0;
};

// ".NAME.<process>.<count>".
std::string stagingName(std::string_view name, unsigned long process, unsigned long count);

// The parts of `entry` when it has the exact form of a staging file made for
// `name`; nothing otherwise.
std::optional<StagingName> parseStagingName(std::string_view name, std::string_view entry);

// What the system found out about an entry of the staging form.
struct LeftOverFacts {
    bool plainFile = false;     // opened without following a link: a plain file
    bool ownUser = false;       // owned by the user this run runs as
    bool unheld = false;        // no live run holds it (a hold was granted at once)
    bool notBeingMade = false;  // no run is between its making and its hold
    bool unchanged = false;     // the name still refers to the file examined
};

// Whether the entry is provably a dead run's own staging file.
bool isDeadRunsStaging(const LeftOverFacts& facts);

// Removes the dead runs' staging files made for `name` in `directory`
// (HostDirectory::removeIfDeadRunsStaging decides each).
void sweepLeftOvers(HostDirectory& directory, std::string_view name);

}  // namespace dudi
