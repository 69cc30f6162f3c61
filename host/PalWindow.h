// The core's view of one host window. The core never sizes, titles or shows a window
// itself: it fills in m_params and calls applyParams, and the host pushes only what
// changed to its toolkit window. Pictures go in through drawImage/drawFill and a frame
// ends with drawEnd. The host implements the non-virtual operations; the core window
// implements the pure ones, which the host calls back for mouse input and geometry.

#ifndef OVRIX_PALWINDOW_H
#define OVRIX_PALWINDOW_H

#include <cstdint>
#include <string>

class MainWindow;

enum class PalWindowStyle {
    Fixed = 0,      // the client area keeps width x height
    Resizable = 1,  // the user sizes the window
    FullScreen = 2,
};

enum class SmoothingType {
    Nearest = 0,
    Bilinear = 1,
    Sharp = 2,
    Custom = 3,     // a shader file
};

enum class PalWindowType {
    Generic = 0,
    Emulator = 1,
    Debugger = 2,
};

enum class PalMouseKey {
    LeftClick = 0,
    LeftDoubleClick = 1,
    WheelUp = 2,
    WheelDown = 3,
};

struct PalWindowParams {
    PalWindowStyle style = PalWindowStyle::Resizable;
    SmoothingType smoothing = SmoothingType::Sharp;
    bool vsync = false;          // informative only: vertical sync is fixed at host start-up
    bool visible = false;
    int width = 0;               // client size for style Fixed, logical pixels
    int height = 0;
    std::string title;           // UTF-8
    std::string shader;          // "shaders/" + shader + ".glsl" in the program's folder; "" or "none": none
    bool grayBackground = false; // read by the core window for its background colour, not pushed
    bool desaturate = false;
};

class PalWindow
{
public:
    PalWindow();
    virtual ~PalWindow();
    PalWindow(const PalWindow&) = delete;
    PalWindow& operator=(const PalWindow&) = delete;

    virtual void mouseClick(int x, int y, PalMouseKey key) { (void)x; (void)y; (void)key; }
    virtual void mouseDrag(int x, int y) = 0;
    virtual std::string getPlatformObjectName() = 0;
    virtual PalWindowType getWindowType() { return m_windowType; }
    virtual void calcDstRect(int srcWidth, int srcHeight, double srcAspectRatio, int wndWidth, int wndHeight,
                             int& dstWidth, int& dstHeight, int& dstX, int& dstY) = 0;

    // Attaches the window to a host main window; nothing when already attached.
    void initPalWindow();
    // Pushes the changes of m_params since the last push; nothing while detached.
    void applyParams();

    void drawFill(unsigned color); // 0xRRGGBB
    // pixels: width x height 32-bit pixels, 0xAARRGGBB or 0x00RRGGBB, row by row. The host copies them.
    void drawImage(const uint32_t* pixels, int width, int height, double aspectRatio, bool isOverlay = false,
                   bool useAlpha = false);
    void drawEnd();
    void getSize(int& width, int& height);
    // The largest client size that keeps the window inside the screen; false while detached.
    bool getMaxSize(int& width, int& height);
    void bringToFront();
    // Saves the displayed picture to fileName, or copies it to the clipboard when the name is "".
    void screenshotRequest(const std::string& fileName);
    void maximize();
    void focusChanged(bool focused);

    MainWindow* getMainWindow() const { return m_mainWindow; }

protected:
    PalWindowParams m_params;
    PalWindowType m_windowType = PalWindowType::Generic;

private:
    PalWindowParams m_prevParams;
    MainWindow* m_mainWindow = nullptr; // owned only by a debugger window
};

#endif // OVRIX_PALWINDOW_H
