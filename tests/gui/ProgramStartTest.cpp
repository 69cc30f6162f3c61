// The program itself on the window-system plugins without OpenGL: ovrixqt started with the
// RK-86 in a program folder of its own (the data files, the test data's ROMs under the
// names the README gives, and a "_settings" folder) runs its machine and draws frames
// without crashing, and leaves its window's size inside the screen in its settings.

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

namespace {

bool copyTree(const QString& from, const QString& to)
{
    QDir source(from);
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString file = it.next();
        QString target = to + "/" + source.relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

} // namespace

TEST(ProgramStart, RunsOnPlatformsWithoutOpenGL)
{
#ifndef OVRIX_PROGRAM
    GTEST_SKIP() << "the program is not built";
#else
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    for (const char* platform : {"offscreen", "minimal"}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QString programDir = dir.path();
        ASSERT_TRUE(copyTree(OVRIX_DATA_DIR, programDir));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(rom), programDir + "/rk86/mon32.bin"));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(font), programDir + "/rk86/font.bin"));
        ASSERT_TRUE(QFile::copy(OVRIX_PROGRAM, programDir + "/ovrixqt"));
        ASSERT_TRUE(QDir(programDir).mkpath("_settings"));
        {
            // A hand-edited size far beyond any screen.
            QFile settings(programDir + "/_settings/ovrix.ini");
            ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
            settings.write("[system]\nshowHelp=no\n[window]\nleft=40\ntop=40\nwidth=100000\nheight=100000\n");
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", platform);
        env.insert("QT_QPA_OFFSCREEN_NO_GLX", "1");
        env.insert("XDG_CONFIG_HOME", programDir + "/home");
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(programDir);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(programDir + "/ovrixqt", {"--platform", "rk86"});
        ASSERT_TRUE(program.waitForStarted()) << platform;
        // The crash came with the first frames; two seconds are a hundred of them.
        bool ended = program.waitForFinished(2000);
        QByteArray output = program.readAll();
        EXPECT_FALSE(ended) << platform << ": the program ended, exit status " << program.exitCode() << "\n"
                            << output.constData();
        if (!ended) {
            program.terminate(); // the program saves its settings as it quits
            if (!program.waitForFinished(5000)) {
                program.kill();
                program.waitForFinished(5000);
            }
        }
        QSettings stored(programDir + "/_settings/ovrix.ini", QSettings::IniFormat);
        EXPECT_LE(stored.value("window/width").toInt(), 4096) << platform;
        EXPECT_LE(stored.value("window/height").toInt(), 4096) << platform;
    }
#endif
}
