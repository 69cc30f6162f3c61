// The headless runner's tape and media options: a program saved by the RK-86 monitor's O
// with --tape-out (as the machine's file and as a recording) is read back by its I with
// --tape-in in another run; a disk image is mounted with --disk-a, and what cannot be
// used is named with a failing status.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>

#include "tests/support/TestSupport.h"

namespace {

struct RunResult {
    int status = -1;
    QString out, err;
};

RunResult runBench(const QStringList& args)
{
    RunResult result;
    QProcess process;
    process.start(OVRIX_BENCH, args);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

struct BenchMedia : ::testing::Test {
    QTemporaryDir dir;
    QString data;
    // The program folder: the configurations and the RK-86's ROM and font.
    bool makeFolder(const std::string& rom, const std::string& font)
    {
        if (!dir.isValid())
            return false;
        data = dir.path() + "/";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(OVRIX_DATA_DIR)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".conf")
                continue;
            QString rel = QString::fromStdString(std::filesystem::relative(entry.path(), OVRIX_DATA_DIR).string());
            QDir().mkpath(QFileInfo(data + rel).path());
            if (!QFile::copy(QString::fromStdString(entry.path().string()), data + rel))
                return false;
        }
        QDir().mkpath(data + "rk86");
        return QFile::copy(QString::fromStdString(rom), data + "rk86/mon32.bin") &&
               QFile::copy(QString::fromStdString(font), data + "rk86/font.bin");
    }
    RunResult rk86(const QString& seconds, const QString& keys, const QStringList& more)
    {
        return runBench(QStringList{"machine", "--data", data, "--platform", "rk86", "--seconds", seconds, "--keys", keys,
                                    "--text"} +
                        more);
    }
};

} // namespace

TEST_F(BenchMedia, TapeOutThenTapeInCarryAProgramFromOneRunToTheNext)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    ASSERT_TRUE(makeFolder(rom, font));
    // The monitor's own code, F800-F8FF, so that both runs hold the same bytes.
    const struct {
        const char* fileName;
        const char* seconds;
    } cases[] = {
        {"saved.rk", "4"},   // through the tape hooks, in the machine's format
        {"saved.wav", "14"}, // the signal of the monitor's own routines
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        QString file = data + c.fileName;
        RunResult saved = rk86(c.seconds, "OF800,F8FF\\n", {"--tape-out", file});
        ASSERT_EQ(saved.status, 0) << saved.err.toStdString();
        ASSERT_GT(QFileInfo(file).size(), 256) << saved.out.toStdString();
        // O shows the addresses and the checksum; I shows those it read.
        int at = saved.out.indexOf("-->OF800,F8FF\n");
        ASSERT_GE(at, 0) << saved.out.toStdString();
        QString figures = saved.out.mid(at + 14, 3 * 9);
        EXPECT_TRUE(figures.startsWith("    F800\n    F8FF\n")) << figures.toStdString();

        RunResult loaded = rk86(c.seconds, "I\\n", {"--tape-in", file});
        ASSERT_EQ(loaded.status, 0) << loaded.err.toStdString();
        EXPECT_TRUE(loaded.out.contains("-->I\n" + figures)) << loaded.out.toStdString();
    }
}

TEST_F(BenchMedia, MediaThatCannotBeUsedAreNamedWithAFailingStatus)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    ASSERT_TRUE(makeFolder(rom, font));
    const struct {
        QStringList options;
        const char* named;
    } cases[] = {
        {{"--disk-a", "image.odi"}, "no diskA"}, // the RK-86 has no disk drive
        {{"--tape-out", data + "no/such/folder/saved.wav"}, "cannot be created"},
        {{"--tape-in", data + "missing.wav"}, "cannot be played"},
        {{"--rom-disk", data + "missing.rom"}, "cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        RunResult result = rk86("1", "", c.options);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.err.contains(c.named)) << result.err.toStdString();
    }

    // A drive that is there takes the image; a missing image is named.
    std::string orion = testDataFile("orion128/m2.rom");
    std::string romDisk = testDataFile("orion128/romdisk1.rom");
    if (orion.empty() || romDisk.empty())
        return;
    QDir().mkpath(data + "orion128");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(orion), data + "orion128/m2.rom"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(romDisk), data + "orion128/romdisk1.rom"));
    QFile image(data + "blank.odi");
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.resize(819200));
    image.close();
    QStringList run = {"machine", "--data", data, "--platform", "orion", "--seconds", "1", "--disk-a"};
    RunResult mounted = runBench(run + QStringList{data + "blank.odi"});
    EXPECT_EQ(mounted.status, 0) << mounted.err.toStdString();
    RunResult missing = runBench(run + QStringList{data + "missing.odi"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains("missing.odi: cannot be used as diskA")) << missing.err.toStdString();
}
