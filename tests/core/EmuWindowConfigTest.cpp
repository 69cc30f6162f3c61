// A machine's window as a configuration file describes it.

#include "ConfigTestSupport.h"

#include "EmuWindow.h"
#include "TestWindow.h"

using namespace configtest;

TEST_F(ConfigFileFixture, AConfigurationFileDescribesTheWindow)
{
    ASSERT_TRUE(readConfig("EmuWindow window\n"
                           "window.caption = \"Радио-86РК\"\n"
                           "window.windowStyle = sizable\n"
                           "window.frameScale = 2x3\n"
                           "window.fieldsMixing = scanline\n"
                           "window.defaultWindowSize = 640, 480\n"
                           "window.frameScale = 7x\n",
                           "rk86"));
    auto* window = find<EmuWindow>("rk86.window");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getPropertyStringValue("caption"), "Радио-86РК");
    EXPECT_EQ(window->getPropertyStringValue("windowStyle"), "resizable");
    EXPECT_EQ(window->getPropertyStringValue("frameScale"), "2x");
    EXPECT_EQ(window->getPropertyStringValue("fieldsMixing"), "scanline");
    EXPECT_EQ(window->getPropertyStringValue("defaultWindowWidth"), "640");
    EXPECT_EQ(window->getPropertyStringValue("defaultWindowHeight"), "480");
    EXPECT_TRUE(logHas("File test.conf, line 7 : Set property rk86.window.frameScale failed")) << TestHost::logText();

    // Nothing reaches a host window before the platform initialises the window.
    EXPECT_EQ(TestWindow::state(window), nullptr);
    TestWindow::reset();
    window->init();
    window->show();
    ASSERT_NE(TestWindow::state(window), nullptr);
    EXPECT_EQ(TestWindow::state(window)->title, "Ovrix 4.0.533/qt: Радио-86РК");
    EXPECT_TRUE(TestWindow::state(window)->visible);
}
