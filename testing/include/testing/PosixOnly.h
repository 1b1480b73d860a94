#pragma once
// A test of what only POSIX systems have (permission bits, symbolic links, '/' in a path as shown)
// skips itself under Windows and says why, so each test program runs whole on both.

#include <gtest/gtest.h>

#ifdef _WIN32
#define KX_POSIX_ONLY(why) GTEST_SKIP() << "POSIX only: " << (why)
#else
#define KX_POSIX_ONLY(why) static_cast<void>(0)
#endif
