// Files whose size does not fit the int of the whole-file read, and reads that fail.
// The large file is sparse: it takes no room on the disk.

#include <gtest/gtest.h>

#include "host/Pal.h"
#include "host/PalFile.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
const qint64 threeGiB = qint64(3) << 30;
}

TEST(QtLargeFile, AWholeReadRefusesAFileBeyondTwoGiBAndLeavesTheSizeAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString name = dir.path() + "/big.img";
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (!file.resize(threeGiB))
            GTEST_SKIP() << "no room for a sparse file here";
        file.seek(threeGiB - 4);
        file.write("tail", 4);
        file.seek(1000);
        file.write("head", 4);
    }
    int size = 12345;
    EXPECT_EQ(palReadFile(name.toStdString(), size, false), nullptr);
    EXPECT_EQ(size, 12345);

    // Slices and PalFile still reach every byte.
    uint8_t buffer[4] = {};
    EXPECT_EQ(palReadFromFile(name.toStdString(), 1000, 4, buffer, false), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "head");
    PalFile file;
    ASSERT_TRUE(file.open(name.toStdString(), "r"));
    EXPECT_EQ(file.getSize(), threeGiB);
    file.close(); // PalFile leaves closing to its owner
}

TEST(QtLargeFile, AReadThatFailsGivesNullNotASizeOfMinusOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int size = 12345;
    EXPECT_EQ(palReadFile(dir.path().toStdString(), size, false), nullptr); // a folder
    EXPECT_EQ(size, 12345);
    EXPECT_EQ(palReadFile((dir.path() + "/missing.bin").toStdString(), size, false), nullptr);
    EXPECT_EQ(size, 12345);
    uint8_t buffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(palReadFromFile(dir.path().toStdString(), 0, 4, buffer, false), 0);
    EXPECT_EQ(buffer[0], 1);
}
