// PalWindow on the toolkit-free host. MainWindow here is a recorder standing in for the
// desktop main window: it takes the same calls and keeps their effect in a
// TestWindowState that the tests read.

#include "host/PalWindow.h"
#include "host/PalWindowPush.h"
#include "host/test/TestWindow.h"

#include "host/Pal.h"

#include <algorithm>

// Each setter counts the call before it looks at the values, so a test can tell a repeated or
// ignored call from one that never came. Copying is barred because s_count counts instances: a
// copy would skip the increment and still run the decrement.
class MainWindow
{
public:
    MainWindow() { ++s_count; }
    ~MainWindow() { --s_count; }
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Null detaches the window and puts the type back to Generic; the recorded state is left as it
    // was.
    void setPalWindow(PalWindow* window)
    {
        m_palWindow = window;
        m_windowType = window ? window->getWindowType() : PalWindowType::Generic;
    }

    void setClientSize(int width, int height)
    {
        ++state.setClientSizeCalls;
        state.clientWidth = width;
        state.clientHeight = height;
        if (!m_palWindow || width == 0 || height == 0)
            return; // 0 x 0: freely resizable, the display keeps its size
        // The desktop window refuses client areas below 120 x 75.
        state.displayWidth = std::max(width, 120);
        // A request for 100 x 50 is kept as such in clientWidth and clientHeight, while the
        // display becomes 120 x 75.
        state.displayHeight = std::max(height, 75);
    }

    void setFullScreen(bool on)
    {
        ++state.setFullScreenCalls;
        // Without this return a second switch to full screen would save the screen size as the
        // windowed size, and the way back would be lost.
        if (on == state.fullScreen)
            return;
        state.fullScreen = on;
        if (on) {
            m_savedWidth = state.displayWidth;
            m_savedHeight = state.displayHeight;
            state.displayWidth = state.screenWidth;
            state.displayHeight = state.screenHeight;
        } else {
            state.displayWidth = m_savedWidth;
            state.displayHeight = m_savedHeight;
        }
    }

    void setTitle(const std::string& title)
    {
        ++state.setTitleCalls;
        state.title = title;
    }

    void setSmoothingAndShader(SmoothingType smoothing, const std::string& shader)
    {
        ++state.setSmoothingCalls;
        state.smoothing = smoothing;
        // A shader "crt" is recorded as the base path followed by "shaders/crt.glsl"; an empty
        // name and "none" are both recorded as "".
        state.shaderPath = shader.empty() || shader == "none" ? "" : palGetBasePath() + "shaders/" + shader + ".glsl";
    }

    void setGreyscale(bool on)
    {
        ++state.setGreyscaleCalls;
        state.greyscale = on;
    }

    void showWindow()
    {
        ++state.showCalls;
        state.visible = true;
    }

    void hideWindow()
    {
        ++state.hideCalls;
        state.visible = false;
    }

    // showCalls grows only when a hidden window is really shown, so repeated drawing counts once.
    void checkIfWindowIsVisible()
    {
        if (!state.visible && m_palWindow)
            showWindow();
    }

    PalWindow* palWindow() const { return m_palWindow; }

    TestWindowState state;
    static int s_count;

private:
    PalWindow* m_palWindow = nullptr;
    PalWindowType m_windowType = PalWindowType::Generic;
    int m_savedWidth = 0;
    int m_savedHeight = 0;
};

int MainWindow::s_count = 0;

namespace {
MainWindow* g_sharedMainWindow = nullptr; // lives on after its windows detach, as on the desktop
} // namespace

namespace TestWindow {

// The pointer leads into the live main window, so emulator windows yield the same state. A
// debugger window's state is gone once that window is destroyed.
TestWindowState* state(const PalWindow* window)
{
    MainWindow* mainWindow = window ? window->getMainWindow() : nullptr;
    return mainWindow ? &mainWindow->state : nullptr;
}

TestWindowState* sharedState()
{
    return g_sharedMainWindow ? &g_sharedMainWindow->state : nullptr;
}

int mainWindowCount()
{
    return MainWindow::s_count;
}

// Only the recorded state is replaced. The attached window, its type and the size saved for
// leaving full screen lie outside it and stay; debugger windows are not touched.
void reset()
{
    if (g_sharedMainWindow)
        g_sharedMainWindow->state = TestWindowState();
}

} // namespace TestWindow

PalWindow::PalWindow() = default;

// A debugger window owns its main window and deletes it. An emulator window only detaches, so that
// the next one can take over the shared main window.
PalWindow::~PalWindow()
{
    if (!m_mainWindow)
        return;
    // The window type is read from the field: virtual calls no longer reach the derived class here.
    if (m_windowType == PalWindowType::Debugger)
        delete m_mainWindow;
    else
        m_mainWindow->setPalWindow(nullptr);
}

// Picks the main window through a virtual call, so it must run after the derived object is
// constructed. A second call changes nothing.
void PalWindow::initPalWindow()
{
    if (m_mainWindow)
        return;
    // The shared window is made even when a debugger window comes first; mainWindowCount() is then
    // 2.
    if (!g_sharedMainWindow)
        g_sharedMainWindow = new MainWindow;
    m_mainWindow = getWindowType() == PalWindowType::Debugger ? new MainWindow : g_sharedMainWindow;
    // These two calls are counted like any other, so a test that counts pushes has to start from
    // the values found after attaching.
    m_mainWindow->setClientSize(0, 0);
    m_mainWindow->setSmoothingAndShader(SmoothingType::Sharp, "");
    m_mainWindow->setPalWindow(this);
}

void PalWindow::applyParams()
{
    if (!m_mainWindow)
        return;
    // The record and its count are taken before the push and so cover each call made while
    // attached; the setter counters move only when palPushWindowParams calls the setters.
    m_mainWindow->state.appliedParams = m_params;
    ++m_mainWindow->state.applyCalls;
    palPushWindowParams(m_params, m_prevParams, *m_mainWindow);
}

void PalWindow::drawFill(unsigned color)
{
    if (!m_mainWindow)
        return;
    m_mainWindow->checkIfWindowIsVisible();
    TestWindowState& s = m_mainWindow->state;
    ++s.fillCalls;
    // The top byte is dropped: 0xFF123456 is kept as 0x123456.
    s.fillColor = color & 0xFFFFFF;
    // A fill wipes the main image and the overlay, so whatever should stay visible has to be drawn
    // again after it.
    s.image = TestImage();
    s.overlay = TestImage();
}

void PalWindow::drawImage(const uint32_t* pixels, int width, int height, double aspectRatio, bool isOverlay,
                          bool useAlpha)
{
    // A refused image leaves both the counter and the previous image as they were.
    if (!m_mainWindow || !pixels || width <= 0 || height <= 0)
        return;
    TestWindowState& s = m_mainWindow->state;
    ++s.imageCalls;
    TestImage& image = isOverlay ? s.overlay : s.image;
    image.present = true;
    // The pixels are copied, so the caller may reuse its buffer at once. The product is taken in
    // size_t, where large dimensions do not overflow an int.
    image.pixels.assign(pixels, pixels + size_t(width) * size_t(height));
    image.width = width;
    image.height = height;
    image.aspectRatio = aspectRatio;
    image.useAlpha = useAlpha;
    // The rectangle is fixed with the display size of this moment; a test that resizes the display
    // must draw again to see it move.
    calcDstRect(width, height, aspectRatio, s.displayWidth, s.displayHeight, image.dstWidth, image.dstHeight,
                image.dstX, image.dstY);
}

void PalWindow::drawEnd()
{
    if (m_mainWindow)
        ++m_mainWindow->state.drawEndCalls;
}

// While detached the caller's values stay untouched and nothing reports it, unlike getMaxSize(),
// which returns false.
void PalWindow::getSize(int& width, int& height)
{
    if (!m_mainWindow)
        return;
    width = m_mainWindow->state.displayWidth;
    height = m_mainWindow->state.displayHeight;
}

bool PalWindow::getMaxSize(int& width, int& height)
{
    if (!m_mainWindow)
        return false;
    width = m_mainWindow->state.screenWidth;
    height = m_mainWindow->state.screenHeight;
    return true;
}

void PalWindow::bringToFront()
{
    if (m_mainWindow)
        ++m_mainWindow->state.bringToFrontCalls;
}

void PalWindow::screenshotRequest(const std::string& fileName)
{
    if (m_mainWindow)
        m_mainWindow->state.screenshots.push_back(fileName);
}

void PalWindow::maximize()
{
    if (m_mainWindow)
        ++m_mainWindow->state.maximizeCalls;
}

void PalWindow::focusChanged(bool focused)
{
    if (m_mainWindow)
        m_mainWindow->state.focused = focused;
}
