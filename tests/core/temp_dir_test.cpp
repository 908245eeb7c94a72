// The tests' temporary folder: one that cannot be removed at its end fails the test naming what stayed.
#include <windows.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

TEST(TempDir, AFolderAFileStillHoldsFailsTheTestNamingTheFile) {
    StuckWaitOverride shortLimit(300);
    std::string root;
    HANDLE held = INVALID_HANDLE_VALUE;
    EXPECT_NONFATAL_FAILURE(
        {
            TempDir dir;
            root = dir.path();
            dir.write("held.txt", "x");
            ASSERT_TRUE(CreateDirectoryA(dir.file("inner").c_str(), nullptr));
            dir.write("inner\\free.txt", "y");
            // Read sharing only: no delete.
            held = CreateFileA(dir.file("held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                               nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, held);
        },
        "could not be removed; what stayed: held.txt");
    CloseHandle(held);
    removeTree(root);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(root.c_str()));

    // Nothing held: gone without a failure.
    {
        TempDir dir;
        root = dir.path();
        dir.write("free.txt", "x");
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(root.c_str()));
}
