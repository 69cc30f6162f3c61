// main of the Qt host and GUI tests: the host is up (application object, settings names,
// base path) before the first test, as it is in the program.

#include <gtest/gtest.h>

#include "Pal.h"

#include <QByteArray>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery and plain runs need no display; tests that want one set the platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The user's own settings are never read or written by a test: the per-user settings
    // location is a folder of this run's own.
    QTemporaryDir userConfigDir;
    if (!userConfigDir.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", userConfigDir.path().toLocal8Bit());
    if (!palInit(argc, argv))
        return 1;
    int result = RUN_ALL_TESTS();
    palQuit();
    return result;
}
