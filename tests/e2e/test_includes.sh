#!/usr/bin/env bash
# tools/check-includes.sh: this tree passes, and each include that runs the
# wrong way, planted in a copy of it, is named (file, line, rooms) and fails
# the check; the copy passes again once the plant is gone.
source "$(dirname "$0")/lib.sh"

check=$DUDI_SOURCE/tools/check-includes.sh

output=$(bash "$check" "$DUDI_SOURCE" 2>&1)
expect_eq "this tree: status" "$?" 0
expect_eq "this tree: no complaint" "$output" ""

tree=$SCRATCH/tree
mkdir "$tree"
cp -r "$DUDI_SOURCE/src" "$DUDI_SOURCE/tests" "$tree/"
touch "$tree/src/main/roots.h"

# FILE | LINE | COMPLAINT
while IFS='|' read -r file line complaint; do
    [ -n "$file" ] || continue
    target=$tree/$file
    existed=no
    if [ -f "$target" ]; then
        existed=yes
        cp "$target" "$SCRATCH/saved"
    fi
    echo "$line" >>"$target"
    at=$(grep -c '' "$target")
    output=$(bash "$check" "$tree" 2>&1)
    expect_eq "$line in $file: status" "$?" 1
    expect_eq "$line in $file: complaint" "$output" "$file:$at: $complaint"
    if [ "$existed" = yes ]; then
        mv "$SCRATCH/saved" "$target"
    else
        rm "$target"
    fi
done <<'PLANTS'
src/console/screen.cpp|#include "selector/driver.h"|console includes selector (src/selector/driver.h)
src/platform/cp437.cpp|#include "console/run_error.h"|platform includes console (src/console/run_error.h)
src/platform/cp437.cpp|#include "posix/posix_files.h"|platform includes posix (src/platform/posix/posix_files.h)
src/selector/driver.cpp|#include "../platform/windows/win32_api.h"|selector includes windows (src/platform/windows/win32_api.h)
src/platform/posix/posix_files.cpp|#include "console/text_channel.h"|posix includes console (src/console/text_channel.h)
src/platform/posix/posix_files.cpp|#include "platform/windows/win32_files.h"|posix includes windows (src/platform/windows/win32_files.h)
src/platform/windows/win32_files.cpp|#include "selector/driver.h"|windows includes selector (src/selector/driver.h)
tests/unit/cp437_test.cpp|#include "platform/posix/posix_files.h"|core-tests includes posix (src/platform/posix/posix_files.h)
src/selector/driver.cpp|#include "main/roots.h"|selector includes main/ (src/main/roots.h)
src/platform/cp437.h|#include <unistd.h>|platform includes the system header <unistd.h>
src/console/screen.cpp|  #  include <sys/stat.h>|console includes the system header <sys/stat.h>
src/platform/new_rule.cpp|#include <windows.h>|platform includes the system header <windows.h>
tests/fakes/memory_files.h|#include <fcntl.h>|core-tests includes the system header <fcntl.h>
src/checker/check_report.cpp|#include <termios.h>|checker includes the system header <termios.h>
src/checker/check_report.cpp|#include "platform/posix/posix_terminal.h"|checker includes posix (src/platform/posix/posix_terminal.h)
PLANTS

output=$(bash "$check" "$tree" 2>&1)
expect_eq "the copy without plants: status" "$?" 0

finish
