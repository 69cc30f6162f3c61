// What the toolkit-free host records of its windows. Each PalWindow attaches to a main
// window as on the desktop: emulator windows share one, a debugger window gets its own.
// A main window here keeps what the core pushed to it (size, full screen, title,
// smoothing, shader, visibility) and what it was given to display (the fill colour, the
// last main image and overlay, with the destination rectangle the display would use).

#ifndef OVRIX_TESTWINDOW_H
#define OVRIX_TESTWINDOW_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/PalWindow.h"

struct TestImage {
    bool present = false;
    std::vector<uint32_t> pixels; // a copy, row by row
    int width = 0;
    int height = 0;
    double aspectRatio = 1.0;
    bool useAlpha = false;
    // Where the display would put it, from the window's calcDstRect at draw time.
    int dstX = 0;
    int dstY = 0;
    int dstWidth = 0;
    int dstHeight = 0;

    uint32_t pixel(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct TestWindowState {
    // Pushed by applyParams, each counted when it reaches the main window.
    int clientWidth = 0;
    int clientHeight = 0;
    int setClientSizeCalls = 0;
    bool fullScreen = false;
    int setFullScreenCalls = 0;
    std::string title;
    int setTitleCalls = 0;
    SmoothingType smoothing = SmoothingType::Sharp;
    std::string shaderPath; // full path, "" for none
    int setSmoothingCalls = 0;
    bool greyscale = false;
    int setGreyscaleCalls = 0;
    bool visible = false;
    int showCalls = 0;
    int hideCalls = 0;
    // The window's parameter record as of its last applyParams while attached.
    PalWindowParams appliedParams;
    int applyCalls = 0;

    // The display: its size in logical pixels follows a sized client area and full
    // screen; a test may set it to play a user's resize.
    int displayWidth = 800;
    int displayHeight = 600;
    int screenWidth = 1920;
    int screenHeight = 1080;

    unsigned fillColor = 0;
    int fillCalls = 0;
    TestImage image;
    TestImage overlay;
    int imageCalls = 0;
    int drawEndCalls = 0;
    int bringToFrontCalls = 0;
    int maximizeCalls = 0;
    std::vector<std::string> screenshots; // file names asked for ("" = clipboard)
    bool focused = false;
};

namespace TestWindow {

// The state of the main window that the window is attached to; null while detached.
TestWindowState* state(const PalWindow* window);
// The main window shared by emulator windows; null before the first one attached.
TestWindowState* sharedState();
// Main windows alive (the shared one included).
int mainWindowCount();
// Clears the shared main window's records, keeping its attachment.
void reset();

} // namespace TestWindow

#endif // OVRIX_TESTWINDOW_H
