// main of the Qt host and GUI tests: the host is up (application object, settings names,
// base path) before the first test, as it is in the program.

#include <gtest/gtest.h>

#include "core/ObjectFactory.h"
#include "host/Pal.h"
#include "host/qt/HostSettings.h"
#include "host/qt/PalQt.h"
#include "machines/MachineClasses.h"

#include <QApplication>
#include <QByteArray>
#include <QMap>
#include <QTemporaryDir>
#include <QVariant>

namespace {

// Each test leaves the program as it found it: the shared main window, built with the
// menus of the first machine that came, goes once its machine is gone, and the settings
// store gets back the keys it had before the test.
class LeaveAsFound : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        HostSettings settings;
        m_settings.clear();
        for (const QString& key : settings.allKeys())
            m_settings.insert(key, settings.value(key));
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        palQtDeleteSharedMainWindow();
        QApplication::processEvents();
        HostSettings settings;
        settings.clear();
        for (auto it = m_settings.constBegin(); it != m_settings.constEnd(); ++it)
            settings.setValue(it.key(), it.value());
    }

    QMap<QString, QVariant> m_settings;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery and plain runs need no display; tests that want one set the platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform opens the X display for GLX whenever DISPLAY is set, and Mesa's
    // software renderer can hang in XCloseDisplay at exit; these tests draw no GL there.
    // (Set here: a second variable in the tests' ENVIRONMENT property is lost, as CMake
    // splits the list.)
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && !qEnvironmentVariableIsSet("QT_QPA_OFFSCREEN_NO_GLX"))
        qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    // The user's own settings are never read or written by a test: the per-user settings
    // location is a folder of this run's own.
    QTemporaryDir userConfigDir;
    if (!userConfigDir.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", userConfigDir.path().toLocal8Bit());
    if (!palInit(argc, argv))
        return 1;
    registerAllClasses(*ObjectFactory::get());
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeaveAsFound);
    int result = RUN_ALL_TESTS();
    palQuit();
    return result;
}
