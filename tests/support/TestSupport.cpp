/*
 * Test data counts as present only if it opens for reading; README.md stands for the whole folder.
 */
#include "tests/support/TestSupport.h"

#include <fstream>

std::string testDataDir()
{
    std::ifstream readme(std::string(OVRIX_TESTDATA_DIR) + "/README.md");
    return readme ? std::string(OVRIX_TESTDATA_DIR) : std::string();
}

std::string testDataFile(const std::string& relPath)
{
    std::string dir = testDataDir();
    // Without this, "a.rom" would become "/a.rom" and be looked up at the filesystem root.
    if (dir.empty())
        return "";
    std::string path = dir + "/" + relPath;
    std::ifstream file(path);
    return file ? path : std::string();
}
