// A pseudo-terminal pair for the tests of the POSIX layer, by the POSIX calls
// alone.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string_view>

namespace dudi {

// A pseudo-terminal pair in its default (cooked) settings; the test types on
// the master side, the keyboard reads the slave side.
class Pty {
public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            return;
        }
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    }
    ~Pty() {
        if (slave_ >= 0) {
            ::close(slave_);
        }
        if (master_ >= 0) {
            ::close(master_);
        }
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return slave_ >= 0; }
    int master() const { return master_; }
    int slave() const { return slave_; }
    void type(std::string_view bytes) const {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    termios settings() const {
        termios t{};
        ::tcgetattr(slave_, &t);
        return t;
    }

private:
    int master_ = -1;
    int slave_ = -1;
};

}  // namespace dudi
