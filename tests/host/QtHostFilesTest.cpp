// The file services of the Qt host. The base path is the test program's own folder, so
// relative names are tried in a folder of this test's own beside it.

#include <gtest/gtest.h>

#include "host/Pal.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

struct QtHostFiles : ::testing::Test {
    QTemporaryDir tempDir;
    QString relDir;
    std::string dir;
    std::string rel;
    void SetUp() override
    {
        ASSERT_TRUE(tempDir.isValid());
        dir = tempDir.path().toStdString() + "/";
        relDir = QString("host-files-test-%1").arg(QCoreApplication::applicationPid());
        rel = relDir.toStdString() + "/";
    }
    void TearDown() override { QDir(QString::fromStdString(palGetBasePath()) + relDir).removeRecursively(); }
};

#define HOST_FILES_FIXTURE QtHostFiles
#include "tests/support/HostFilesCases.inc"

TEST_F(QtHostFiles, BasePathIsTheProgramDirectory)
{
    EXPECT_EQ(palGetBasePath(), QCoreApplication::applicationDirPath().toStdString() + "/");
}
