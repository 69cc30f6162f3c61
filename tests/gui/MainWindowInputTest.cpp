// Mouse and drop input of the main window and its display: clicks reach only debugger
// windows, drags only emulator windows, one dropped file is taken and two are refused, and
// the pointer is hidden only while hiding is on.

#include <gtest/gtest.h>

#include "core/EmuWindow.h"
#include "core/Emulation.h"
#include "core/Platform.h"
#include "core/Cpu.h"
#include "gui/MainWindow.h"
#include "host/PalWindow.h"
#include "host/qt/PaintWidget.h"
#include "tests/support/qt/MessageBoxAnswerer.h"
#include "tests/support/qt/StubCoreWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <vector>

namespace {

// Hands made-up Qt events to a window or its display and checks what arrives at the other end. In
// the mouse tests they end in the two overrides here, which store each call for comparison with an
// expected list. The drop tests use a real Emulation and Platform built from a small configuration
// in a temporary folder, then read the machine's memory. The last test switches pointer hiding and
// watches the display's timer. Each stub window gets initPalWindow before its main window is asked
// for.
struct RecordingWindow : StubCoreWindow {
    explicit RecordingWindow(PalWindowType type) : StubCoreWindow(type) {}
    void mouseClick(int x, int y, PalMouseKey key) override { clicks.push_back({x, y, int(key)}); }
    void mouseDrag(int x, int y) override { drags.push_back({x, y, 0}); }
    // One record type serves both lists. A drag has no button to report, so its key is stored as
    // 0.
    struct Action {
        int x, y, key;
        // std::vector compares element by element with this operator, which lets a whole list be
        // checked in one EXPECT_EQ.
        bool operator==(const Action& other) const { return x == other.x && y == other.y && key == other.key; }
    };
    // Kept in order of arrival, so a comparison checks the sequence as well as the values.
    std::vector<Action> clicks;
    std::vector<Action> drags;
};

// sendEvent delivers before it returns and does not take ownership, so callers can build events on
// the stack and check the result on the next line.
void send(QWidget* widget, QEvent* event)
{
    QCoreApplication::sendEvent(widget, event);
}

// The event type is a parameter so that double clicks take the same path. The button is given
// twice: as the one that changed and as the one now held.
void press(QWidget* widget, QEvent::Type type, QPointF pos, Qt::MouseButton button)
{
    // Only the global position is rounded to whole pixels; the local one keeps its fraction for
    // the widget to deal with.
    QMouseEvent event(type, pos, widget->mapToGlobal(pos.toPoint()), button, button, Qt::NoModifier);
    send(widget, &event);
}

void wheel(QWidget* widget, QPointF pos, QPoint angle)
{
    // The empty QPoint is the pixel delta, so the movement is carried by the angle alone.
    QWheelEvent event(pos, widget->mapToGlobal(pos.toPoint()), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    send(widget, &event);
}

using Action = RecordingWindow::Action;
// Converted to int once, to match the key field of Action.
const int leftClick = int(PalMouseKey::LeftClick);
const int leftDoubleClick = int(PalMouseKey::LeftDoubleClick);
const int wheelUp = int(PalMouseKey::WheelUp);
const int wheelDown = int(PalMouseKey::WheelDown);

} // namespace

TEST(MainWindowInput, DebuggerWindowTakesClicksAndWheelButNoDrags)
{
    RecordingWindow window(PalWindowType::Debugger);
    window.initPalWindow();
    PaintWidget* display = window.getMainWindow()->getPaintWidget();
    // The fractions test the conversion: 10.7 must arrive as 10, cut off and not rounded to 11.
    press(display, QEvent::MouseButtonPress, QPointF(10.7, 20.2), Qt::LeftButton);
    // Must leave no record: the expected list goes straight from (10, 20) to (7, 8).
    press(display, QEvent::MouseButtonPress, QPointF(5, 6), Qt::RightButton);
    press(display, QEvent::MouseButtonDblClick, QPointF(7, 8), Qt::LeftButton);
    wheel(display, QPointF(1, 2), QPoint(0, 120));
    wheel(display, QPointF(1, 2), QPoint(0, -120));
    // The vertical angle is 0 here, and only a positive one counts as up.
    wheel(display, QPointF(3, 4), QPoint(120, 0)); // sideways counts as down
    EXPECT_EQ(window.clicks, (std::vector<Action>{{10, 20, leftClick},
                                                  {7, 8, leftDoubleClick},
                                                  {1, 2, wheelUp},
                                                  {1, 2, wheelDown},
                                                  {3, 4, wheelDown}}));
    EXPECT_TRUE(window.drags.empty());
}

TEST(MainWindowInput, EmulatorWindowTakesDragsButNoClicks)
{
    RecordingWindow window(PalWindowType::Emulator);
    window.initPalWindow();
    PaintWidget* display = window.getMainWindow()->getPaintWidget();
    press(display, QEvent::MouseButtonPress, QPointF(10, 20), Qt::LeftButton);
    press(display, QEvent::MouseButtonPress, QPointF(5, 6), Qt::RightButton); // any button drags
    {
        // For a move, Qt gives NoButton as the button that changed; the held button is in the
        // following argument, and that is what makes this a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(11, 21), display->mapToGlobal(QPoint(11, 21)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        send(display, &move);
        QMouseEvent hover(QEvent::MouseMove, QPointF(12, 22), display->mapToGlobal(QPoint(12, 22)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        send(display, &hover); // no button held: no drag
    }
    // Must show up in neither list: drags keeps its three entries and clicks stays empty.
    wheel(display, QPointF(1, 2), QPoint(0, 120));
    EXPECT_EQ(window.drags, (std::vector<Action>{{10, 20, 0}, {5, 6, 0}, {11, 21, 0}}));
    EXPECT_TRUE(window.clicks.empty());
}

TEST(MainWindowInput, OneDroppedFileIsTakenTwoAreRefused)
{
    RecordingWindow window(PalWindowType::Emulator);
    window.initPalWindow();
    MainWindow* mainWindow = window.getMainWindow();
    // Qt passes drag events only to widgets that have this flag set, so the cases below depend on
    // it.
    EXPECT_TRUE(mainWindow->acceptDrops());
    // Nothing is created at these paths; the expected answer follows from the number of URLs
    // alone.
    struct Case {
        QList<QUrl> urls;
        bool accepted;
    } cases[] = {
        {{QUrl::fromLocalFile("/tmp/game.rk")}, true},
        {{QUrl::fromLocalFile("/tmp/a.rk"), QUrl::fromLocalFile("/tmp/b.rk")}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        QMimeData data;
        // With no URLs the data still carries text, so the third case is a real drag of something
        // other than a file.
        if (!c.urls.isEmpty())
            data.setUrls(c.urls);
        else
            data.setText("not a file");
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Starts the event as refused, so an accepted state afterwards can only come from its
        // handling.
        event.ignore();
        send(mainWindow, &event);
        EXPECT_EQ(event.isAccepted(), c.accepted) << c.urls.size() << " URLs";
    }
}

TEST(MainWindowInput, ADroppedFileIsLoadedAndRunInTheWindowsMachine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Uses EXPECT because ASSERT returns without a value, which a lambda returning a string cannot
    // do. The file closes when the lambda ends, so its bytes are on disk before the path is used.
    auto writeFile = [&dir](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir.filePath(name).toStdString();
    };
    // The RAM of 0x10000 bytes fills 0x0000 to 0xFFFF exactly. The loader and the CPU share one
    // address space, so what is loaded can be read back through the CPU.
    std::string conf = writeFile("machine.conf",
                                 "Ram ram = 0x10000\n"
                                 "AddrSpace addrSpace\n"
                                 "addrSpace.range = &ram, 0x0000, 0xFFFF\n"
                                 "Cpu8080 cpu\n"
                                 "cpu.frequency = 2000000\n"
                                 "cpu.addrSpace = &addrSpace\n"
                                 "EmuWindow window\n"
                                 "RkFileLoader loader\n"
                                 "loader.addrSpace = &addrSpace\n"
                                 "loader.skipTicks = 100\n");
    // RK file: 1000-1002 holds AA BB CC, then the sync byte and the checksum.
    std::string program = writeFile("game.rk", QByteArray("\x10\x00\x10\x02\xAA\xBB\xCC\x00\xE6\x00\x00", 11));

    auto* emulation = new Emulation;
    // Eight times the 2000000 given to the CPU, so the two rates divide evenly.
    emulation->setFrequency(16000000);
    auto* platform = new Platform(conf, "droptest");
    emulation->addChild(platform);
    ASSERT_NE(platform->getWindow(), nullptr);
    MainWindow* mainWindow = platform->getWindow()->getMainWindow();
    ASSERT_NE(mainWindow, nullptr);

    // The window's own drop handler: the toolkit hands drops only to a window on the
    // screen, and offscreen a window with an OpenGL display cannot be put there.
    struct DropHandler : MainWindow {
        using MainWindow::dropEvent;
    };
    // dropEvent is protected, and the using declaration makes its name reachable. The pointer
    // still has MainWindow's type, because the name refers to the base member, so it can be called
    // on a plain MainWindow without a cast.
    void (MainWindow::*drop)(QDropEvent*) = &DropHandler::dropEvent;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(program))});
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    (mainWindow->*drop)(&event);

    AddressableDevice* memory = platform->getCpu()->getAddrSpace();
    // The first and last of the three loaded bytes are checked, at 0x1000 and 0x1002.
    EXPECT_EQ(memory->readByte(0x1000), 0xAA);
    EXPECT_EQ(memory->readByte(0x1002), 0xCC);
    // The program counter at the file's start address shows that the program was started and not
    // just copied into memory.
    EXPECT_EQ(static_cast<Cpu8080Compatible*>(platform->getCpu())->getPC(), 0x1000) << "loaded and run";
    delete emulation;
}

// The user sees it: a dropped file the machine cannot take is named in a message box,
// with the reason, and the machine is left as it was.
TEST(MainWindowInput, ADroppedFileThatCannotBeLoadedIsNamedInAMessageBox)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto writeFile = [&dir](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir.filePath(name).toStdString();
    };
    // The same machine as in the successful drop, so the different outcome comes from the file.
    std::string conf = writeFile("machine.conf",
                                 "Ram ram = 0x10000\n"
                                 "AddrSpace addrSpace\n"
                                 "addrSpace.range = &ram, 0x0000, 0xFFFF\n"
                                 "Cpu8080 cpu\n"
                                 "cpu.frequency = 2000000\n"
                                 "cpu.addrSpace = &addrSpace\n"
                                 "EmuWindow window\n"
                                 "RkFileLoader loader\n"
                                 "loader.addrSpace = &addrSpace\n"
                                 "loader.skipTicks = 100\n");
    // 1000-1FFF announced, three bytes present.
    std::string damaged = writeFile("damaged.rk", QByteArray("\x10\x00\x1F\xFF\xAA\xBB\xCC\x00\xE6", 9));

    auto* emulation = new Emulation;
    emulation->setFrequency(16000000);
    auto* platform = new Platform(conf, "droptest");
    emulation->addChild(platform);
    ASSERT_NE(platform->getWindow(), nullptr);
    MainWindow* mainWindow = platform->getWindow()->getMainWindow();
    ASSERT_NE(mainWindow, nullptr);

    // Set up before the drop, because the box appears while the handler is still running.
    MessageBoxAnswerer answer;
    // A reference and not a copy, so texts added during the drop are seen here.
    QStringList& texts = answer.texts;

    struct DropHandler : MainWindow {
        using MainWindow::dropEvent;
    };
    void (MainWindow::*drop)(QDropEvent*) = &DropHandler::dropEvent;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(damaged))});
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    (mainWindow->*drop)(&event);

    // Fatal on a mismatch, since texts[0] must not be read from an empty list.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QString::fromStdString(damaged))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains("Damaged RK program file")) << texts[0].toStdString();
    // The file announces 4096 bytes and holds three. Even the first of those, AA for 0x1000, must
    // not reach memory.
    EXPECT_EQ(platform->getCpu()->getAddrSpace()->readByte(0x1000), 0x00) << "nothing written";
    delete emulation;
}

TEST(MainWindowInput, PointerHidingFollowsItsSwitchAndPauses)
{
    RecordingWindow window(PalWindowType::Emulator);
    window.initPalWindow();
    PaintWidget* display = window.getMainWindow()->getPaintWidget();
    display->setHideCursor(true);
    EXPECT_TRUE(display->isHideCursorTimerActive());
    // A pause stops the countdown and must also leave the pointer visible.
    display->pauseCursorTimer(true);
    EXPECT_FALSE(display->isHideCursorTimerActive());
    EXPECT_FALSE(display->isCursorHidden());
    // Hiding is still switched on, so ending the pause starts the timer again.
    display->pauseCursorTimer(false);
    EXPECT_TRUE(display->isHideCursorTimerActive());

    display->setHideCursor(false);
    EXPECT_FALSE(display->isHideCursorTimerActive());
    display->pauseCursorTimer(false); // ignored while hiding is off
    // Mouse movement is the second thing, after the end of a pause, that must not restart the
    // timer while hiding is off.
    QMouseEvent hover(QEvent::MouseMove, QPointF(12, 22), display->mapToGlobal(QPoint(12, 22)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    send(display, &hover);
    EXPECT_FALSE(display->isHideCursorTimerActive());
    EXPECT_FALSE(display->isCursorHidden());
    display->setHideCursor(true);

    // setHideCursor is not called on this window, so the check covers the state it has from
    // creation.
    RecordingWindow debugger(PalWindowType::Debugger);
    debugger.initPalWindow();
    EXPECT_FALSE(debugger.getMainWindow()->getPaintWidget()->isHideCursorTimerActive())
        << "a debugger window keeps its pointer";
}
