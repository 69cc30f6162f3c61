// Helpers shared by the tests: the test-data folder and a fresh root object per test.

#ifndef OVRIX_TESTSUPPORT_H
#define OVRIX_TESTSUPPORT_H

#include <string>

// The folder of real ROMs and programs; empty when it is absent.
std::string testDataDir();
// testDataDir() + "/" + relPath when that file exists, else "".
std::string testDataFile(const std::string& relPath);

#define OVRIX_REQUIRE_TESTDATA(var, relPath)                                                     \
    std::string var = testDataFile(relPath);                                                     \
    if (var.empty())                                                                             \
        GTEST_SKIP() << "test data " << relPath << " not found under " << OVRIX_TESTDATA_DIR

#endif // OVRIX_TESTSUPPORT_H
