// The window fits the screen: sizes and positions from the settings file or from a
// machine's configuration are kept inside the available area of the screen, and a machine
// switch gives the window the new machine's size. The offscreen platform's screen is
// 800 x 600 (Qt 5) or 800 x 800 (Qt 6).

#include <gtest/gtest.h>

#include "core/CmdLine.h"
#include "core/EmuWindow.h"
#include "core/Emulation.h"
#include "core/Platform.h"
#include "gui/MainWindow.h"
#include "host/qt/HostSettings.h"
#include "host/qt/PaintWidget.h"
#include "host/qt/PalQt.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace {

// A machine of a few lines: memory, a processor and the window, with what a case adds.
struct TinyMachine {
    // Members are destroyed in reverse order, so the folder, declared first, is removed after the
    // emulation that was built from the configuration in it.
    QTemporaryDir dir;
    std::vector<std::string> args;
    // Pointers into the strings of args; changing args after start would leave them dangling.
    std::vector<char*> argv;
    std::unique_ptr<CmdLine> cmdLine;
    std::unique_ptr<Emulation> emulation;
    // Taken from the platform's window and not deleted here; null until start has found it.
    MainWindow* window = nullptr;

    // Writes the configuration, builds the emulation from a command line naming it and shows the
    // window. Meant for one call per object, since argv is appended to and not cleared. The result
    // is false when the file cannot be written, when there is not exactly one platform or when it
    // has no main window.
    bool start(const std::string& windowLines, const std::string& name = "t80")
    {
        std::string conf = dir.path().toStdString() + "/t80.conf";
        QFile file(QString::fromStdString(conf));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // The address range 0x0000 to 0xFFFF covers all 0x10000 bytes of the RAM. The case's lines
        // come last because they set properties of the window object declared just above them.
        std::string text = "Ram ram = 0x10000\n"
                           "AddrSpace addrSpace\n"
                           "addrSpace.range = &ram, 0x0000, 0xFFFF\n"
                           "Cpu8080 cpu\n"
                           "cpu.frequency = 2000000\n"
                           "cpu.addrSpace = &addrSpace\n"
                           "EmuWindow window\n"
                           "window.caption = \"T80\"\n" +
                           windowLines;
        file.write(text.data(), qint64(text.size()));
        file.close();
        args = {"ovrix", "--conf-file", conf, "--platform", name};
        for (std::string& arg : args)
            argv.push_back(&arg[0]);
        cmdLine = std::make_unique<CmdLine>(int(argv.size()), argv.data());
        emulation = std::make_unique<Emulation>(*cmdLine);
        // This test must come before front(), which is undefined on an empty list.
        if (emulation->getPlatformList().size() != 1)
            return false;
        Platform* platform = emulation->getPlatformList().front();
        window = platform->getWindow() ? platform->getWindow()->getMainWindow() : nullptr;
        if (!window)
            return false;
        // The first frame shows the window.
        platform->getWindow()->drawFill(0);
        // Handles the pending show and resize events, so that the sizes read by the tests are
        // settled ones.
        QApplication::processEvents();
        return true;
    }
};

// The available geometry leaves out areas the desktop keeps for itself, such as a task bar.
QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Removes the common window keys and those under the machine names used in this file, so that no
// size from an earlier run decides a result. Help is switched off so that a starting machine opens
// no help window.
void clearWindowSettings()
{
    HostSettings settings;
    for (const char* group : {"window", "t80", "t80a", "t80b", "t80c", "t80d", "common"})
        settings.remove(group);
    settings.setValue("system/showHelp", "no");
}

} // namespace

TEST(MainWindowSize, SizesAndPositionsOutsideTheScreenAreKeptInsideIt)
{
    struct Case {
        const char* what;
        const char* windowLines; // of the machine's configuration
        // QRect() has width and height 0 and is null, so no keys are written for it.
        QRect stored;            // window/left, top, width, height; null for none
        // A default QSize is -1 x -1, which counts as empty, so such a case skips the exact
        // comparison.
        QSize expected;          // the display's size; empty: only inside the screen
    } cases[] = {
        {"a stored size too large for the screen gives the machine's default",
         "window.windowStyle = resizable\nwindow.defaultWindowSize = 400, 300\n", QRect(30, 30, 100000, 100000),
         QSize(400, 300)},
        {"a stored size too small gives the machine's default",
         "window.windowStyle = resizable\nwindow.defaultWindowSize = 400, 300\n", QRect(30, 30, 10, 5), QSize(400, 300)},
        {"a stored size that fits is taken", "window.windowStyle = resizable\nwindow.defaultWindowSize = 400, 300\n",
         QRect(30, 30, 500, 350), QSize(500, 350)},
        {"a default size larger than the screen is cut to it",
         "window.windowStyle = fixed\nwindow.defaultWindowWidth = 100000000\n", QRect(), QSize()},
        {"a stored position off the screen puts the window on it",
         "window.windowStyle = fixed\nwindow.defaultWindowSize = 400, 300\n", QRect(100000, -5000, 400, 300),
         QSize(400, 300)},
        {"a stored position half off the screen moves the window onto it",
         "window.windowStyle = fixed\nwindow.defaultWindowSize = 400, 300\n", QRect(700, 500, 400, 300),
         QSize(400, 300)},
    };
    for (const Case& c : cases) {
        // Each case is a start of the program.
        palQtDeleteSharedMainWindow();
        clearWindowSettings();
        if (!c.stored.isNull()) {
            // This object ends with the block, before the machine starts and the window looks for
            // its stored geometry. In the last case left 700 plus width 400 reaches 1100, past a
            // screen 800 wide, so the window has to move left.
            HostSettings settings;
            settings.setValue("window/left", c.stored.left());
            settings.setValue("window/top", c.stored.top());
            settings.setValue("window/width", c.stored.width());
            settings.setValue("window/height", c.stored.height());
        }
        {
            // The inner block destroys the machine before the stored width and height are read
            // below.
            TinyMachine machine;
            ASSERT_TRUE(machine.start(c.windowLines)) << c.what;
            MainWindow* w = machine.window;
            // The display widget is measured, not the window, which also has to hold the menus and
            // bars around it.
            QSize display = w->getPaintWidget()->size();
            if (!c.expected.isEmpty())
                EXPECT_EQ(display, c.expected) << c.what;
            // frameGeometry includes the title bar and borders, so the decoration has to fit on
            // the screen too.
            EXPECT_TRUE(availableArea().contains(w->frameGeometry()))
                << c.what << ": the window at " << w->frameGeometry().x() << ", " << w->frameGeometry().y() << ", "
                << w->frameGeometry().width() << " x " << w->frameGeometry().height();
        }
        // What the window stored when it went is inside the screen too.
        HostSettings settings;
        EXPECT_LE(settings.value("window/width").toInt(), availableArea().width()) << c.what;
        EXPECT_LE(settings.value("window/height").toInt(), availableArea().height()) << c.what;
    }
}

// Settings are cleared once and the shared main window is not deleted between steps, so what one
// machine leaves behind is there when the next one starts.
TEST(MainWindowSize, AMachineSwitchGivesTheNewMachinesSize)
{
    clearWindowSettings();
    struct Step {
        const char* machine;
        const char* windowLines;
        // The sizes shrink, grow and shrink again while the style goes from fixed to resizable and
        // back, so a size kept from the previous step would not match.
        QSize expected;
    } steps[] = {
        {"t80a", "window.windowStyle = fixed\nwindow.defaultWindowSize = 560, 380\n", QSize(560, 380)},
        {"t80b", "window.windowStyle = fixed\nwindow.defaultWindowSize = 400, 300\n", QSize(400, 300)},
        {"t80c", "window.windowStyle = resizable\nwindow.defaultWindowSize = 500, 350\n", QSize(500, 350)},
        {"t80d", "window.windowStyle = fixed\nwindow.defaultWindowSize = 300, 200\n", QSize(300, 200)},
    };
    for (const Step& step : steps) {
        TinyMachine machine;
        ASSERT_TRUE(machine.start(step.windowLines, step.machine)) << step.windowLines;
        EXPECT_EQ(machine.window->getPaintWidget()->size(), step.expected) << step.windowLines;
    }
}

TEST(MainWindowSize, NoScaleMakesTheWindowLargerThanTheScreen)
{
    clearWindowSettings();
    TinyMachine machine;
    ASSERT_TRUE(machine.start("window.windowStyle = autosize\n"));
    MainWindow* w = machine.window;
    // Both widths, and the height of 1800, exceed the screen of either Qt version, so the request
    // has to be cut.
    for (int width : {2304, 5000}) {
        w->setClientSize(width, 1800);
        // The resize is carried out through events, so they are handled before the geometry is
        // read.
        QApplication::processEvents();
        EXPECT_TRUE(availableArea().contains(w->frameGeometry())) << width;
        EXPECT_LE(w->getPaintWidget()->width(), availableArea().width()) << width;
    }
}
