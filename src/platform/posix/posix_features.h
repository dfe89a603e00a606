// Which of Linux's own calls this build uses. Each is a faster or surer form
// of a POSIX.1-2008 path that every system has, and each is tested for on its
// own; a build with DUDI_PORTABLE_POSIX defined takes none of them, so that
// the portable paths run on Linux under the same tests.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <termios.h>

#if defined(__linux__) && !defined(DUDI_PORTABLE_POSIX)
#define DUDI_LINUX_PATHS 1
#else
#define DUDI_LINUX_PATHS 0
#endif

// Signals taken from a signal descriptor (else a self-pipe written by the handlers).
#if DUDI_LINUX_PATHS && __has_include(<sys/signalfd.h>)
#define DUDI_HAVE_SIGNALFD 1
#else
#define DUDI_HAVE_SIGNALFD 0
#endif

// The terminal's settings put by one ioctl (else tcsetattr).
#if DUDI_LINUX_PATHS && defined(TCSETS)
#define DUDI_HAVE_TCSETS 1
#else
#define DUDI_HAVE_TCSETS 0
#endif

// Directories listed by getdents64 (else fdopendir and readdir).
#if DUDI_LINUX_PATHS && defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 30)
#define DUDI_HAVE_GETDENTS64 1
#else
#define DUDI_HAVE_GETDENTS64 0
#endif

// Staging files made unnamed (O_TMPFILE) and linked through /proc/self/fd
// (else a named staging file from the start).
#if DUDI_LINUX_PATHS && defined(O_TMPFILE)
#define DUDI_HAVE_UNNAMED_FILES 1
#else
#define DUDI_HAVE_UNNAMED_FILES 0
#endif

// A replacement by swapping two names (renameat2 RENAME_EXCHANGE; else renameat).
#if DUDI_LINUX_PATHS && defined(RENAME_EXCHANGE)
#define DUDI_HAVE_RENAME_EXCHANGE 1
#else
#define DUDI_HAVE_RENAME_EXCHANGE 0
#endif

// The terminal reopened through its entry in /proc/self/fd (else by ttyname_r).
#define DUDI_HAVE_PROC_FD DUDI_LINUX_PATHS
