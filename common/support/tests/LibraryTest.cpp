/*
 * Tests the mapping from program paths to platform paths, including a case-blind .dll suffix, and
 * checks that a library that fails to load gives null and an error text naming it.
 */
#include <gtest/gtest.h>

#include "common/support/Library.h"

TEST(Library, ProgramPathsMapToPlatformPaths) {
    EXPECT_EQ(PlatformLibraryPath("Data\\I3DEngine.dll"), "Data/I3DEngine.so");
    EXPECT_EQ(PlatformLibraryPath("Data\\ITop10.DLL"), "Data/ITop10.so");
    EXPECT_EQ(PlatformLibraryPath("Data\\Irrlicht.dll"), "Data/Irrlicht.so");
    // A name without a .dll suffix passes through unchanged.
    EXPECT_EQ(PlatformLibraryPath("libm.so.6"), "libm.so.6");
    EXPECT_EQ(PlatformFilePath("Data\\5.ogg"), "Data/5.ogg");
    EXPECT_EQ(PlatformFilePath("Data\\Sub\\Tex5.BMP"), "Data/Sub/Tex5.BMP");  // letter case stays as written
}

TEST(Library, MissingLibraryGivesNullAndAReason) {
    EXPECT_EQ(OpenLibrary("Data\\DoesNotExist.dll"), nullptr);
    // The loader's message and the fallback text both contain the path, so either one satisfies
    // this check.
    EXPECT_NE(LibraryError().find("DoesNotExist"), std::string::npos);
}
