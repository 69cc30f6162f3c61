// A machine's window as a configuration file describes it.

#include "tests/core/ConfigTestSupport.h"

#include "core/EmuWindow.h"
#include "core/Platform.h"
#include "core/SysReq.h"
#include "core/CrtRenderer.h"
#include "host/test/TestWindow.h"

using namespace configtest;

// Checks an EmuWindow built from configuration text, first by itself and then as part of a
// Platform. The first test reads the properties back and finds a host window only once init has
// run. The second loads one file into two platforms, draws a frame through the first one's window,
// and then sends mouse points and system requests that travel from the window to the renderer. The
// frame has to come first, because mouse points are translated through the rectangle it was drawn
// in.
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
    // The value 2x3 was read as 2x, and the later 7x was refused without disturbing it. The
    // refusal is only logged, so reading the file still succeeds.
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

namespace {

// Records the light-pen positions the window passes on.
struct DragRenderer : CrtRenderer {
    static EmuObject* create(const EmuValuesList&) { return new DragRenderer; }
    void renderFrame() override {}
    void mouseDrag(int x, int y) override { drags.push_back({x, y}); }
    std::vector<std::pair<int, int>> drags;
};

} // namespace

TEST_F(ConfigFileFixture, TheWindowReachesItsPlatform)
{
    // The configuration names this class as text, so the factory must know the name before the
    // platforms load the file.
    ObjectFactory::get()->reg("DragRenderer", DragRenderer::create);
    writeFile("machine.conf", "EmuWindow window\nDragRenderer crtRenderer\n");
    TestWindow::reset();
    Platform first("machine.conf", "rk86");
    Platform second("machine.conf", "rk86");
    ASSERT_NE(first.getWindow(), nullptr);
    ASSERT_NE(second.getWindow(), nullptr);
    // The catalogue name, also for the second copy that is named "rk86$1".
    EXPECT_EQ(second.getName(), "rk86$1");
    EXPECT_EQ(first.getWindow()->getPlatformObjectName(), "rk86");
    EXPECT_EQ(second.getWindow()->getPlatformObjectName(), "rk86");

    EmuWindow* window = first.getWindow();
    auto* renderer = dynamic_cast<DragRenderer*>(first.getRenderer());
    ASSERT_NE(renderer, nullptr);
    std::vector<uint32_t> pixels(384 * 256, 0);
    EmuPixelData frame;
    frame.width = 384;
    frame.height = 256;
    // The frame only points into the vector, so pixels has to outlive the drawing.
    frame.pixelData = pixels.data();
    frame.aspectRatio = 0.9205;
    frame.frameNo = 1;
    window->drawFrame(frame); // 768 x 512 at (16, 44) in the 800 x 600 client
    window->endDraw();
    // Window point (216, 144) less the corner (16, 44) is (200, 100), and half of that at 2x is
    // frame pixel (100, 50).
    window->mouseDrag(16 + 2 * 100, 44 + 2 * 50);
    // This point lies left of and above the picture, so the renderer must not hear of it.
    window->mouseDrag(10, 10);
    ASSERT_EQ(renderer->drags.size(), 1u);
    EXPECT_EQ(renderer->drags[0], (std::pair<int, int>{100, 50}));

    // A paused machine redraws once after a scale change, and not after a smoothing change.
    emulation->setPaused(true);
    // Read once the pause is on, so that the difference counts only redraws caused by the
    // requests.
    int frameNo = renderer->getFrameNo();
    window->sysReq(SysReq::Scale3x);
    EXPECT_EQ(renderer->getFrameNo(), frameNo + 1);
    window->sysReq(SysReq::Smoothing);
    EXPECT_EQ(renderer->getFrameNo(), frameNo + 1);
    emulation->setPaused(false);
}
