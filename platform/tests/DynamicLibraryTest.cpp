/*
 * Checks that LoadLibraryForever opens a library every system has (kernel32 on Windows, libc
 * elsewhere) and that FindLibraryFunction finds one of its exports but returns null for a name it
 * lacks. It also checks that a library file absent from an empty folder gives null and a non-empty
 * error string.
 */
#include "platform/DynamicLibrary.h"

#include <gtest/gtest.h>

#include "testing/TempFolder.h"

namespace kx {
namespace {

#ifdef _WIN32
const char* const kSystemLibrary = "kernel32.dll";
const char* const kSystemFunction = "GetTickCount";
#else
const char* const kSystemLibrary = "libc.so.6";
const char* const kSystemFunction = "strlen";
#endif

TEST(DynamicLibrary, FindsTheFunctionsOfALoadedLibraryAndOnlyThose) {
    std::string error;
    void* library = LoadLibraryForever(kSystemLibrary, error);
    ASSERT_NE(library, nullptr) << error;
    EXPECT_NE(FindLibraryFunction(library, kSystemFunction), nullptr);
    EXPECT_EQ(FindLibraryFunction(library, "kx_no_such_function"), nullptr);
}

TEST(DynamicLibrary, AMissingLibraryGivesTheSystemsReason) {
    const testing::TempFolder folder;
    std::string error;
    // The folder is new and empty, so the name cannot exist on any platform. The test checks only
    // that the error is filled, not its wording.
    EXPECT_EQ(LoadLibraryForever(folder.path() / "KXD105.dll", error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace kx
