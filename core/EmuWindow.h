// The window of one emulated machine (and the base of the debugger's window). It keeps
// the look a configuration file or the user chose (window style, frame scale, aspect
// handling, smoothing, shader, field mixing, caption, default size), turns it into the
// host window's parameters, executes the user's window requests, and scales and mixes
// the machine's frames on their way to the host display.

#ifndef OVRIX_EMUWINDOW_H
#define OVRIX_EMUWINDOW_H

#include <cstdint>
#include <string>

#include "core/EmuKeys.h"
#include "core/EmuObjects.h"
#include "core/EmuPixelData.h"
#include "core/SysReq.h"
#include "host/PalWindow.h"

enum class WindowStyle {
    Autosize = 0,  // with a fixed scale the client area follows the scaled frame
    Fixed = 1,     // the client area keeps the default size
    Resizable = 2,
};

enum class FrameScale {
    BestFit = 0, // the largest integer vertical scale that fits
    Fixed = 1,   // m_fixedYScale
    Fit = 2,     // fill the client area
};

enum class FieldsMixing {
    None = 0,
    Mix = 1,       // current and previous frame averaged in linear light
    Average = 2,   // the display blends the previous frame at 50 % over the current one
    Interlace = 3, // current and previous frame as even and odd lines
    Scanline = 4,  // every line followed by a quarter-bright copy
};

class EmuWindow : public EmuObject, public PalWindow
{
public:
    EmuWindow();
    ~EmuWindow() override;


    void init() override;
    const EmuPropertyTable* propertyTable() const override;

    void calcDstRect(int srcWidth, int srcHeight, double srcAspectRatio, int wndWidth, int wndHeight,
                     int& dstWidth, int& dstHeight, int& dstX, int& dstY) override;
    void mouseDrag(int x, int y) override;
    virtual void processKey(PalKeyCode key, bool pressed) { (void)key; (void)pressed; }
    virtual void closeRequest() {}
    // Window coordinates inside the last destination rectangle become frame pixel
    // coordinates (true); any other point is left as it is (false).
    virtual bool translateCoords(int& x, int& y);
    std::string getPlatformObjectName() override;

    void setCaption(const std::string& caption);
    std::string getCaption() const { return m_caption; }
    void setWindowStyle(WindowStyle style);
    void setFullScreen(bool fullScreen);
    void toggleFullScreen() { setFullScreen(!m_fullScreen); }
    void setDefaultWindowSize(int width, int height);
    void setFrameScale(FrameScale scale) { m_frameScale = scale; }
    void setFixedYScale(double yScale) { m_fixedYScale = yScale; }
    void setFieldsMixing(FieldsMixing mixing) { m_fieldsMixing = mixing; }
    void setAspectCorrection(bool on) { m_aspectCorrection = on; }
    void setSquarePixels(bool on) { m_squarePixels = on; }
    void setCustomScreenFormat(bool on) { m_customScreenFormat = on; }
    void setCustomScreenFormatValue(double value) { m_customScreenFormatValue = value; }
    void setWideScreen(bool on);
    void setSmoothing(SmoothingType smoothing);
    void show();
    void hide();

    void sysReq(SysReq request);

    // One frame: skipped when its number was drawn last; else placed, mixed and handed to the host.
    void drawFrame(const EmuPixelData& frame);
    // A second picture plane blended by its own alpha over the frame; only inside a started frame.
    void drawOverlay(const EmuPixelData& overlay);
    void endDraw();

    // The ratio replacing the pixel aspect ratio at a vertical scale so that every source
    // pixel becomes a whole number of screen pixels wide.
    double calcBestAspectRatio(double aspectRatio, double scale) const;

    FrameScale getFrameScale() const { return m_frameScale; }
    double getFixedYScale() const { return m_fixedYScale; }
    FieldsMixing getFieldsMixing() const { return m_fieldsMixing; }
    WindowStyle getWindowStyle() const { return m_windowStyle; }
    SmoothingType getSmoothing() const { return m_smoothing; }
    bool getFullScreen() const { return m_fullScreen; }
    bool getAspectCorrection() const { return m_aspectCorrection; }
    bool getWideScreen() const { return m_wideScreen; }
    bool getCustomScreenFormat() const { return m_customScreenFormat; }
    int getCurWindowWidth() const { return m_curWindowWidth; }
    int getCurWindowHeight() const { return m_curWindowHeight; }
    void getDstRect(int& x, int& y, int& width, int& height) const
    {
        x = m_dstX;
        y = m_dstY;
        width = m_dstWidth;
        height = m_dstHeight;
    }
    const PalWindowParams& getParams() const { return m_params; }

    // The field-mixing tables: 8-bit sRGB to 8-bit linear light and back.
    static const uint8_t* toLinearTable();
    static const uint8_t* toSrgbTable();

private:
    void placeFixed(int srcWidth, int srcHalfHeight, double ratio, int wndWidth, int wndHeight, int& dstWidth,
                    int& dstHeight, int& dstX, int& dstY) const;
    void placeFit(int srcWidth, int srcHalfHeight, double ratio, int wndWidth, int wndHeight, int& dstWidth,
                  int& dstHeight, int& dstX, int& dstY) const;
    void placeBestFit(int srcWidth, int srcHalfHeight, double aspectRatio, int wndWidth, int wndHeight,
                      int& dstWidth, int& dstHeight, int& dstX, int& dstY) const;
    void setScaleRequest(double yScale);
    void refresh(bool redraw);
    bool reserveMixBuffer(int64_t pixels);
    void mixFrames(const EmuPixelData& frame);
    void interlaceFrames(const EmuPixelData& frame);
    void buildScanlines(const EmuPixelData& frame);

    int m_defaultWindowWidth = 800;
    int m_defaultWindowHeight = 600;
    int m_curWindowWidth = 800;
    int m_curWindowHeight = 600;
    bool m_fullScreen = false;
    bool m_aspectCorrection = false;
    bool m_wideScreen = false;
    bool m_customScreenFormat = false;
    double m_customScreenFormatValue = 5.0 / 3.0;
    bool m_squarePixels = false;
    std::string m_caption;
    FrameScale m_frameScale = FrameScale::BestFit;
    FieldsMixing m_fieldsMixing = FieldsMixing::None;
    WindowStyle m_windowStyle = WindowStyle::Autosize;
    SmoothingType m_smoothing = SmoothingType::Sharp;
    // "fixed" and the fixed-scale path must find a usable scale before any scale was chosen.
    double m_fixedYScale = 1.0;
    std::string m_shader = "none";
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_dstX = 0;
    int m_dstY = 0;
    int m_dstWidth = 0;
    int m_dstHeight = 0;
    uint32_t* m_mixBuffer = nullptr;
    int m_mixBufferSize = 0;
    // The frame size the buffer's interlaced picture was built for; 0 x 0 when it holds none.
    int m_interlacedWidth = 0;
    int m_interlacedHeight = 0;
    int m_lastFrameNo = -1;
    bool m_frameStarted = false;
    const uint8_t* m_toLinear;
    const uint8_t* m_toSrgb;
};

#endif // OVRIX_EMUWINDOW_H
