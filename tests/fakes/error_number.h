// The error number an action fails with, for tests: a RunError of the
// services or a FileFailure of the platform; 0 when it does not fail.
#pragma once

#include <functional>

#include "console/run_error.h"
#include "platform/dos_files.h"

namespace dudi::test {

inline int errorNumberOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const FileFailure& failure) {
        return failure.errorNumber;
    } catch (const RunError& failure) {
        return failure.number();
    }
    return 0;
}

}  // namespace dudi::test
