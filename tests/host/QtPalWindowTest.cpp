// The Qt host's window: the core window's parameters reach its main window only where
// they changed, emulator windows share one main window and debugger windows own theirs.

#include <gtest/gtest.h>

#include "gui/MainWindow.h"
#include "host/PalWindow.h"
#include "host/qt/PaintWidget.h"
#include "tests/support/qt/StubCoreWindow.h"

#include <QPointer>

#include <memory>

namespace {

using CoreWindow = StubCoreWindow;

// Debugger-type windows keep these tests clear of the emulator menus and of the settings
// that the shared emulator main window reads.
std::unique_ptr<CoreWindow> attachedDebugWindow()
{
    // The caller owns the window. Its main window exists only after initPalWindow, which is why
    // the helper attaches before returning, and it is deleted together with the window.
    auto window = std::make_unique<CoreWindow>(PalWindowType::Debugger);
    window->initPalWindow();
    return window;
}

} // namespace

// With initPalWindow left out there is no main window to forward to, so applyParams and both draw
// calls have to return without using one.
TEST(QtPalWindow, NothingIsPushedBeforeTheWindowIsAttached)
{
    CoreWindow window(PalWindowType::Debugger);
    window.params().title = "early";
    window.applyParams();
    uint32_t pixel = 0;
    window.drawImage(&pixel, 1, 1, 1.0);
    window.drawFill(0);
    EXPECT_EQ(window.getMainWindow(), nullptr);
}

TEST(QtPalWindow, OnlyChangedParametersArePushed)
{
    auto window = attachedDebugWindow();
    MainWindow* mainWindow = window->getMainWindow();
    ASSERT_NE(mainWindow, nullptr);
    PaintWidget* display = mainWindow->getPaintWidget();
    // Sharp is the starting value, so the Nearest expected further down can only come from the
    // push.
    EXPECT_EQ(display->getSmoothing(), SmoothingType::Sharp);

    window->params().title = "RK-86";
    // The fixed style makes width and height count: they become both the client size and the
    // minimum size of the paint widget. 400 by 300 lies above the smallest size allowed, so it
    // arrives unaltered.
    window->params().style = PalWindowStyle::Fixed;
    window->params().width = 400;
    window->params().height = 300;
    window->params().smoothing = SmoothingType::Nearest;
    window->params().desaturate = true;
    window->applyParams();
    EXPECT_EQ(mainWindow->windowTitle(), QString("RK-86"));
    EXPECT_EQ(mainWindow->getClientWidth(), 400);
    EXPECT_EQ(display->getSmoothing(), SmoothingType::Nearest);
    EXPECT_TRUE(display->getGreyscale());
    EXPECT_EQ(display->minimumSize(), QSize(400, 300));

    // Nothing changed: a second push leaves whatever the main window has now.
    mainWindow->setWindowTitle("changed here");
    // The parameters still say desaturated and 400 wide. A push that did not compare with the
    // previous one would turn grey back on and restore 400 over the 200 set here.
    display->setGreyscale(false);
    mainWindow->setClientSize(200, 100);
    window->applyParams();
    EXPECT_EQ(mainWindow->windowTitle(), QString("changed here"));
    EXPECT_FALSE(display->getGreyscale());
    EXPECT_EQ(mainWindow->getClientWidth(), 200);

    // The grey background is the core window's own business.
    window->params().grayBackground = true;
    // One parameter does differ now, yet the title must stay: a change in one field does not cause
    // the others to be sent again.
    window->applyParams();
    EXPECT_EQ(mainWindow->windowTitle(), QString("changed here"));
}

TEST(QtPalWindow, SizeChangedInFullScreenWaitsUntilItIsLeft)
{
    auto window = attachedDebugWindow();
    MainWindow* mainWindow = window->getMainWindow();
    window->params().style = PalWindowStyle::Fixed;
    window->params().width = 300;
    window->params().height = 200;
    window->applyParams();

    window->params().style = PalWindowStyle::FullScreen;
    window->applyParams();
    EXPECT_TRUE(mainWindow->isFullScreenMode());
    window->params().width = 500;
    window->params().height = 400;
    window->applyParams();
    // The parameters already hold 500 by 400, but the main window keeps the 300 it had before full
    // screen.
    EXPECT_EQ(mainWindow->getClientWidth(), 300);

    // Only the style changes in this push. The size that was held back has to come along with it,
    // giving 500 by 400.
    window->params().style = PalWindowStyle::Fixed;
    window->applyParams();
    EXPECT_FALSE(mainWindow->isFullScreenMode());
    EXPECT_EQ(mainWindow->getClientWidth(), 500);
    EXPECT_EQ(mainWindow->getClientHeight(), 400);

    // Back from full screen to the same fixed size: the size is applied again.
    window->params().style = PalWindowStyle::FullScreen;
    window->applyParams();
    // Clearing the client size makes the last check meaningful: otherwise the 500 from the earlier
    // push would still be there even if nothing were applied.
    mainWindow->setClientSize(0, 0);
    window->params().style = PalWindowStyle::Fixed;
    window->applyParams();
    EXPECT_EQ(mainWindow->getClientWidth(), 500);
}

TEST(QtPalWindow, SmallFixedSizesAreRaisedAndZeroMeansResizable)
{
    auto window = attachedDebugWindow();
    MainWindow* mainWindow = window->getMainWindow();
    // Each dimension is handled by itself: zero stays zero, and other values are raised to at
    // least 120 wide and 75 high. So 100 by 0 gives 120 by 0, and 0 by 10 gives 0 by 75.
    struct Case {
        int width, height;
        int clientWidth, clientHeight;
    } cases[] = {
        {100, 0, 120, 0}, {50, 50, 120, 75}, {0, 0, 0, 0}, {640, 480, 640, 480}, {0, 10, 0, 75},
    };
    for (const Case& c : cases) {
        mainWindow->setClientSize(c.width, c.height);
        EXPECT_EQ(mainWindow->getClientWidth(), c.clientWidth) << c.width << "x" << c.height;
        EXPECT_EQ(mainWindow->getClientHeight(), c.clientHeight) << c.width << "x" << c.height;
    }
}

TEST(QtPalWindow, EmulatorWindowsShareAMainWindowDebuggerWindowsOwnTheirs)
{
    // QPointer turns null when its object is deleted, so the test can ask whether a main window
    // still exists without touching freed memory.
    QPointer<MainWindow> shared;
    {
        CoreWindow first(PalWindowType::Emulator);
        first.initPalWindow();
        shared = first.getMainWindow();
        ASSERT_FALSE(shared.isNull());
        EXPECT_EQ(shared->getPalWindow(), &first);
        first.initPalWindow(); // attached already: nothing
        EXPECT_EQ(first.getMainWindow(), shared.data());
    }
    ASSERT_FALSE(shared.isNull()) << "the shared main window outlives its windows";
    EXPECT_EQ(shared->getPalWindow(), nullptr);
    EXPECT_TRUE(shared->m_platformObjectName.empty());

    CoreWindow second(PalWindowType::Emulator);
    second.initPalWindow();
    // The second window takes over the existing main window, and attaching fills in the platform
    // name that was emptied when the first one went away.
    EXPECT_EQ(second.getMainWindow(), shared.data());
    EXPECT_EQ(shared->m_platformObjectName, "test");

    QPointer<MainWindow> own;
    {
        CoreWindow debugger(PalWindowType::Debugger);
        debugger.initPalWindow();
        own = debugger.getMainWindow();
        ASSERT_FALSE(own.isNull());
        EXPECT_NE(own.data(), shared.data());
        EXPECT_EQ(own->getWindowType(), int(PalWindowType::Debugger));
    }
    EXPECT_TRUE(own.isNull()) << "a debugger window deletes its main window";
    // Creating and deleting a debugger window in between leaves the emulator window attached to
    // the shared main window.
    EXPECT_EQ(shared->getPalWindow(), &second);
}

TEST(QtPalWindow, MouseActionsGoOnlyWhereTheyBelong)
{
    // Records what gets through. A drag is packed into one number, x times 1000 plus y, so the
    // drag to 3, 4 appears as 3004.
    struct RecordingWindow : CoreWindow {
        using CoreWindow::CoreWindow;
        void mouseClick(int, int, PalMouseKey key) override { clicks.push_back(key); }
        void mouseDrag(int x, int y) override { drags.push_back(x * 1000 + y); }
        std::vector<PalMouseKey> clicks;
        std::vector<int> drags;
    };
    // Both window types receive one click and one drag through their main window. The debugger
    // window gets just the click, the emulator window just the drag.
    RecordingWindow debugger(PalWindowType::Debugger);
    debugger.initPalWindow();
    debugger.getMainWindow()->mouseClick(1, 2, PalMouseKey::WheelUp);
    debugger.getMainWindow()->mouseDrag(3, 4);
    EXPECT_EQ(debugger.clicks, std::vector<PalMouseKey>{PalMouseKey::WheelUp});
    EXPECT_TRUE(debugger.drags.empty());

    RecordingWindow emulator(PalWindowType::Emulator);
    emulator.initPalWindow();
    emulator.getMainWindow()->mouseClick(1, 2, PalMouseKey::LeftClick);
    emulator.getMainWindow()->mouseDrag(3, 4);
    EXPECT_TRUE(emulator.clicks.empty());
    EXPECT_EQ(emulator.drags, std::vector<int>{3004});
}

