/*
 * Places emulated frames inside a host window, draws them with an optional mix of two fields, and
 * applies user requests and configuration properties to that window. Settings are gathered in
 * m_params and handed on by applyParams. For each new frame, drawFrame measures the client area,
 * has calcDstRect choose the destination rectangle, may resize the window, and then draws;
 * drawOverlay can follow, and endDraw closes the frame. The rectangle and frame size kept by
 * drawFrame are what translateCoords uses to turn mouse positions into picture pixels. Three
 * mixing modes share one buffer, and m_interlacedWidth and m_interlacedHeight tell whether it
 * still holds an interlaced picture.
 */
#include "core/EmuWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/EmuConfig.h"
#include "core/Emulation.h"
#include "core/Platform.h"
#include "host/Pal.h"

namespace {

const char* const kTitlePrefix = "Ovrix 4.0.533/qt: ";
const char* const kScreenshotFilter = "PNG files (*.png)|*.png|BMP files (*.bmp)|*.bmp";

// ---- What the window asks of its owner ----
// The window reaches its platform and the host's option views only through these few
// calls; a window that no platform owns (the debugger's) answers for itself.

// The catalogue name, not the "$n" name of a second copy: the host keeps settings by it.
std::string ownerObjectName(Platform* platform)
{
    // An unowned window gets an empty name, which the screenshot request replaces with "screen".
    return platform ? platform->getObjName() : "";
}

void ownerMouseDrag(Platform* platform, int x, int y)
{
    if (platform)
        platform->mouseDrag(x, y);
}

void ownerUpdateScreenOnce(Platform* platform)
{
    if (platform)
        platform->updateScreenOnce();
}

void refreshConfigView()
{
    // The cast gives null both for a missing object and for one of another type, so without a
    // config view there is simply nothing to update.
    if (auto* config = dynamic_cast<EmuConfig*>(EmuObject::findObj("config")))
        config->updateConfig();
}

// ---- Field-mixing tables ----

struct SrgbTables {
    uint8_t toLinear[256];
    uint8_t toSrgb[256];

    // Fills both directions of the standard sRGB transfer curve for 8-bit values. Rounding to 8
    // bits is coarse in the dark end: sRGB 0 to 6 all become linear 0, and linear 1 comes back as
    // sRGB 13.
    SrgbTables()
    {
        for (int i = 0; i < 256; ++i) {
            double c = i / 255.0;
            double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            toLinear[i] = uint8_t(std::lround(255.0 * linear));
            double srgb = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
            toSrgb[i] = uint8_t(std::lround(255.0 * srgb));
        }
    }
};

// Built on the first call and kept until the program ends, so the pointers that each window stores
// in its constructor stay valid for the window's whole life.
const SrgbTables& srgbTables()
{
    static const SrgbTables tables;
    return tables;
}

// Truncates a computed pixel length to int; absurd ratios saturate instead of overflowing.
int toPixels(double length)
{
    // 2^30 fits an int with room to spare, so the callers can still subtract the result from a
    // window size to centre the picture.
    const double limit = double(1 << 30);
    // NaN has to be caught here: clamp would pass it through, and converting it to int is
    // undefined.
    if (std::isnan(length))
        return 0;
    return int(std::clamp(length, -limit, limit));
}

} // namespace

const uint8_t* EmuWindow::toLinearTable()
{
    return srgbTables().toLinear;
}

const uint8_t* EmuWindow::toSrgbTable()
{
    return srgbTables().toSrgb;
}

EmuWindow::EmuWindow() : m_toLinear(srgbTables().toLinear), m_toSrgb(srgbTables().toSrgb)
{
    m_windowType = PalWindowType::Emulator;
    m_params.style = PalWindowStyle::Fixed;
    m_params.smoothing = SmoothingType::Sharp;
    // Without a root context vsync starts off.
    m_params.vsync = EmuContext::root() ? EmuContext::root()->getVsync() : false;
    m_params.visible = false;
    m_params.width = m_defaultWindowWidth;
    m_params.height = m_defaultWindowHeight;
    m_params.title = "";
    applyParams(); // nothing yet: the host window is attached by init
}

EmuWindow::~EmuWindow()
{
    // Pairs with the new[] in reserveMixBuffer.
    delete[] m_mixBuffer;
}

void EmuWindow::init()
{
    initPalWindow();
}

std::string EmuWindow::getPlatformObjectName()
{
    return ownerObjectName(m_platform);
}

void EmuWindow::setCaption(const std::string& caption)
{
    // The bare caption is stored because the "caption" property reads it back without the title
    // prefix.
    m_caption = caption;
    m_params.title = kTitlePrefix + caption;
    applyParams();
}

// Choosing a style also leaves full screen. Autosize goes to the host as Fixed; what sets it apart
// is m_windowStyle, which lets drawFrame resize the window to the picture. Only the Fixed style
// returns to the default size here.
void EmuWindow::setWindowStyle(WindowStyle style)
{
    m_fullScreen = false;
    m_params.style = style == WindowStyle::Resizable ? PalWindowStyle::Resizable : PalWindowStyle::Fixed;
    if (style == WindowStyle::Fixed) {
        m_params.width = m_defaultWindowWidth;
        m_params.height = m_defaultWindowHeight;
    }
    applyParams();
    m_windowStyle = style;
}

// m_windowStyle is left alone, so that switching full screen off can restore the style the window
// had before.
void EmuWindow::setFullScreen(bool fullScreen)
{
    if (fullScreen)
        m_params.style = PalWindowStyle::FullScreen;
    else
        m_params.style =
            m_windowStyle == WindowStyle::Resizable ? PalWindowStyle::Resizable : PalWindowStyle::Fixed;
    applyParams();
    m_fullScreen = fullScreen;
}

void EmuWindow::setDefaultWindowSize(int width, int height)
{
    m_defaultWindowWidth = width;
    m_defaultWindowHeight = height;
    // With these two scales the picture follows the window, so the new size is applied at once.
    // With a fixed scale the numbers are only remembered, for the next switch to the Fixed style.
    if (m_frameScale == FrameScale::BestFit || m_frameScale == FrameScale::Fit) {
        m_params.width = width;
        m_params.height = height;
        applyParams();
        m_curWindowWidth = width;
        m_curWindowHeight = height;
    }
}

void EmuWindow::setWideScreen(bool on)
{
    // A custom screen format takes precedence, so the request is ignored while one is in force.
    // The "wideScreen" property gets past this by clearing m_customScreenFormat itself.
    if (!m_customScreenFormat)
        m_wideScreen = on;
}

void EmuWindow::setSmoothing(SmoothingType smoothing)
{
    m_smoothing = smoothing;
    m_params.smoothing = smoothing;
    applyParams();
}

void EmuWindow::show()
{
    m_params.visible = true;
    applyParams();
}

void EmuWindow::hide()
{
    m_params.visible = false;
    applyParams();
}

// Converts window coordinates to frame pixels in place, using the rectangle of the last drawn
// picture. On false x and y are unchanged. With m_dstX 100, m_dstWidth 768 and m_frameWidth 256, x
// = 484 becomes 384 * 256 / 768 = 128.
bool EmuWindow::translateCoords(int& x, int& y)
{
    if (m_dstWidth <= 0 || m_dstHeight <= 0)
        return false;
    // The right and bottom edges are excluded, which keeps the results below m_frameWidth and
    // m_frameHeight.
    if (x < m_dstX || x >= m_dstX + m_dstWidth || y < m_dstY || y >= m_dstY + m_dstHeight)
        return false;
    // The product is taken in 64 bits, since an offset times a frame size could overflow an int.
    // m_frameHeight counts lines before doubling, so interlaced and scanline pictures still give
    // the frame's own row.
    x = int(int64_t(x - m_dstX) * m_frameWidth / m_dstWidth);
    y = int(int64_t(y - m_dstY) * m_frameHeight / m_dstHeight);
    return true;
}

void EmuWindow::mouseDrag(int x, int y)
{
    // Drags outside the picture, on the border around it, are dropped.
    if (translateCoords(x, y))
        ownerMouseDrag(m_platform, x, y);
}

// ---- Properties ----

namespace {

// The fixed scales by word; the words after the first of a scale are older names of it.
const struct {
    const char* word;
    double yScale;
} kFixedScales[] = {
    {"1x", 1.0}, {"1.5x", 1.5}, {"2x", 2.0}, {"2.5x", 2.5}, {"3x", 3.0}, {"4x", 4.0},
    {"5x", 5.0}, {"2x3", 2.0},  {"3x5", 3.0}, {"4x6", 4.0},
};

} // namespace

const EmuPropertyTable* EmuWindow::propertyTable() const
{
    using P = EmuProperties<EmuWindow>;
    // One table serves all windows: it is built on the first call on top of the base class's
    // table. That is why the lambdas take the window as a parameter and capture nothing.
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::text("caption", &EmuWindow::setCaption, &EmuWindow::m_caption),
        P::custom(
            "shader",
            [](EmuWindow& w, const EmuValuesList& values) {
                const std::string& value = values[0].asString();
                // "none" is also the word that the smoothing request compares with to decide
                // whether Custom belongs in its cycle.
                w.m_shader = value.empty() ? "none" : value;
                w.m_params.shader = w.m_shader;
                w.applyParams();
                return true;
            },
            [](EmuWindow& w) { return w.m_shader; }),
        P::words<SmoothingType>("smoothing",
                                {{"nearest", SmoothingType::Nearest},
                                 {"bilinear", SmoothingType::Bilinear},
                                 {"sharp", SmoothingType::Sharp},
                                 {"custom", SmoothingType::Custom}},
                                &EmuWindow::setSmoothing, &EmuWindow::m_smoothing),
        P::custom(
            "frameScale",
            [](EmuWindow& w, const EmuValuesList& values) {
                const std::string& value = values[0].asString();
                if (value == "bestFit")
                    w.setFrameScale(FrameScale::BestFit);
                else if (value == "fit" || value == "fitKeepAR")
                    w.setFrameScale(FrameScale::Fit);
                else if (value == "fixed")
                    w.setFrameScale(FrameScale::Fixed);
                else {
                    // A scale word sets both the mode and the factor, while plain "fixed" keeps
                    // the factor already stored. An unknown word returns false and changes
                    // nothing.
                    for (const auto& scale : kFixedScales)
                        if (value == scale.word) {
                            w.setFrameScale(FrameScale::Fixed);
                            w.setFixedYScale(scale.yScale);
                            return true;
                        }
                    return false;
                }
                return true;
            },
            [](EmuWindow& w) -> std::string {
                switch (w.m_frameScale) {
                case FrameScale::BestFit:
                    return "bestFit";
                case FrameScale::Fit:
                    return "fit";
                // The first match wins, so a scale set as "2x3" reads back as "2x". Comparing in
                // half steps also rounds down: 1.7 gives int(3.4) = 3, the same as 1.5, and reads
                // as "1.5x". A factor with no match gives an empty string.
                case FrameScale::Fixed:
                    // In half steps, as the words go.
                    for (const auto& scale : kFixedScales)
                        if (int(scale.yScale * 2) == int(w.m_fixedYScale * 2))
                            return scale.word;
                    return "";
                }
                return "";
            }),
        P::yesNo("fullscreen", &EmuWindow::setFullScreen, nullptr),
        P::custom(
            "wideScreen",
            [](EmuWindow& w, const EmuValuesList& values) {
                const std::string& value = values[0].asString();
                if (value == "no" || value == "yes") {
                    // "yes" and "no" both end a custom format; "custom" leaves m_wideScreen as it
                    // was, and calcDstRect ignores it until the custom format is dropped.
                    w.m_customScreenFormat = false;
                    w.m_wideScreen = value == "yes";
                } else if (value == "custom")
                    w.m_customScreenFormat = true;
                else
                    return false;
                return true;
            },
            [](EmuWindow& w) { return w.m_customScreenFormat ? "custom" : yesNoText(w.m_wideScreen); }),
        P::yesNo(
            "desaturate",
            [](EmuWindow& w, bool on) {
                w.m_params.desaturate = on;
                w.applyParams();
            },
            [](EmuWindow& w) { return w.m_params.desaturate; }),
        P::words<WindowStyle>("windowStyle",
                              {{"autosize", WindowStyle::Autosize},
                               {"fixed", WindowStyle::Fixed},
                               {"resizable", WindowStyle::Resizable},
                               {"sizable", WindowStyle::Resizable}},
                              &EmuWindow::setWindowStyle, &EmuWindow::m_windowStyle),
        P::words<FieldsMixing>("fieldsMixing",
                               {{"none", FieldsMixing(0)},
                                {"mix", FieldsMixing(1)},
                                {"average", FieldsMixing(2)},
                                {"interlace", FieldsMixing(3)},
                                {"scanline", FieldsMixing(4)}},
                               &EmuWindow::setFieldsMixing, &EmuWindow::m_fieldsMixing),
        P::yesNo("squarePixels", &EmuWindow::setSquarePixels, &EmuWindow::m_squarePixels),
        // Read by drawFrame, not pushed to the host.
        P::yesNo(
            "grayBackground", [](EmuWindow& w, bool on) { w.m_params.grayBackground = on; },
            [](EmuWindow& w) { return w.m_params.grayBackground; }),
        P::yesNo("aspectCorrection", &EmuWindow::setAspectCorrection, &EmuWindow::m_aspectCorrection),
        P::custom(
            "defaultWindowSize",
            [](EmuWindow& w, const EmuValuesList& values) {
                // Both values are checked before either is used, so a bad pair leaves the old size
                // whole.
                if (!values[0].isInt() || !values[1].isInt())
                    return false;
                w.setDefaultWindowSize(int(values[0].asInt()), int(values[1].asInt()));
                return true;
            },
            nullptr),
        P::integer(
            "defaultWindowWidth",
            [](EmuWindow& w, int64_t width) { w.setDefaultWindowSize(int(width), w.m_defaultWindowHeight); },
            &EmuWindow::m_defaultWindowWidth),
        P::integer(
            "defaultWindowHeight",
            [](EmuWindow& w, int64_t height) { w.setDefaultWindowSize(w.m_defaultWindowWidth, int(height)); },
            &EmuWindow::m_defaultWindowHeight),
        P::custom(
            "customScreenFormat",
            [](EmuWindow& w, const EmuValuesList& values) {
                // The format divides the picture's height; a zero or negative one would place
                // it nowhere.
                double format = values[0].asFloat();
                // Written as !(format > 0.0) so that NaN is refused along with zero and negative
                // values.
                if (!values[0].isFloat() || !(format > 0.0) || !std::isfinite(format))
                    return false;
                w.setCustomScreenFormatValue(format);
                return true;
            },
            [](EmuWindow& w) {
                char buf[32];
                // Four significant digits, so a stored 1.33333 reads back as 1.333.
                std::snprintf(buf, sizeof buf, "%.4g", w.m_customScreenFormatValue);
                return std::string(buf);
            }),
    });
    return &table;
}

// ---- Window requests ----

void EmuWindow::refresh(bool redraw)
{
    // Windows of other types leave the configuration view alone.
    if (m_windowType == PalWindowType::Emulator)
        refreshConfigView();
    // A paused machine would otherwise keep showing the old geometry.
    if (redraw)
        ownerUpdateScreenOnce(m_platform);
}

// Leaves full screen and turns on Autosize with a fixed scale, the one combination in which
// drawFrame resizes the window to the picture. The new size therefore comes with the next drawn
// frame, which refresh(true) asks for.
void EmuWindow::setScaleRequest(double yScale)
{
    m_fullScreen = false;
    m_params.style = PalWindowStyle::Fixed;
    applyParams();
    m_windowStyle = WindowStyle::Autosize;
    m_frameScale = FrameScale::Fixed;
    m_fixedYScale = yScale;
    refresh(true);
}

void EmuWindow::sysReq(SysReq request)
{
    switch (request) {
    case SysReq::FullScreen:
        toggleFullScreen();
        break;
    case SysReq::Scale1x:
        setScaleRequest(1.0);
        break;
    case SysReq::Scale2x:
        setScaleRequest(2.0);
        break;
    case SysReq::Scale3x:
        setScaleRequest(3.0);
        break;
    case SysReq::Scale4x:
        setScaleRequest(4.0);
        break;
    case SysReq::Scale5x:
        setScaleRequest(5.0);
        break;
    case SysReq::Scale1_5x:
        setScaleRequest(1.5);
        break;
    case SysReq::Scale2_5x:
        setScaleRequest(2.5);
        break;
    case SysReq::Fit:
        // In full screen the style is not touched, so the request changes only the scaling and the
        // window stays full screen.
        if (!m_fullScreen) {
            m_params.style = PalWindowStyle::Resizable;
            applyParams();
            m_windowStyle = WindowStyle::Resizable;
        }
        m_frameScale = FrameScale::Fit;
        refresh(true);
        break;
    case SysReq::FitMaximize:
        // Unlike Fit, this request leaves full screen before it makes the window resizable and
        // maximizes it.
        m_fullScreen = false;
        m_params.style = PalWindowStyle::Resizable;
        applyParams();
        m_windowStyle = WindowStyle::Resizable;
        m_frameScale = FrameScale::Fit;
        maximize();
        refresh(true);
        break;
    case SysReq::AspectCorrection:
        m_aspectCorrection = !m_aspectCorrection;
        refresh(true);
        break;
    case SysReq::WideScreen:
        // The same rule as in setWideScreen: a custom format is not overridden.
        if (!m_customScreenFormat)
            m_wideScreen = !m_wideScreen;
        refresh(true);
        break;
    // The cycle runs Nearest, Sharp, Bilinear, then Custom if a shader is set, and back to
    // Nearest. Without a shader, Bilinear goes straight to Nearest.
    case SysReq::Smoothing: {
        SmoothingType next = SmoothingType::Nearest;
        switch (m_smoothing) {
        case SmoothingType::Nearest:
            next = SmoothingType::Sharp;
            break;
        case SmoothingType::Sharp:
            next = SmoothingType::Bilinear;
            break;
        case SmoothingType::Bilinear:
            next = m_shader != "none" ? SmoothingType::Custom : SmoothingType::Nearest;
            break;
        case SmoothingType::Custom:
            next = SmoothingType::Nearest;
            break;
        }
        setSmoothing(next);
        refresh(false);
        break;
    }
    case SysReq::Screenshot: {
        // Proposed: the machine and the time, in the folder of the last screenshot of any
        // machine (not the machine's folder of programs and tapes).
        std::time_t now = std::time(nullptr);
        char stamp[32] = "";
        // Hyphens stand between the hours, minutes and seconds because Windows does not accept
        // colons in file names.
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", std::localtime(&now));
        std::string machine = getPlatformObjectName();
        std::string proposed = (machine.empty() ? std::string("screen") : machine) + "_" + stamp + ".png";
        std::string fileName = palOpenFileDialog("Save screenshot", kScreenshotFilter, true, this, proposed, "screenshots");
        if (!fileName.empty())
            screenshotRequest(fileName);
        break;
    }
    default:
        break;
    }
}

// ---- Placement ----

double EmuWindow::calcBestAspectRatio(double aspectRatio, double scale) const
{
    // Adjusts a pixel aspect ratio so that one frame pixel becomes a whole number of window pixels
    // wide at the given vertical scale. Ratio 0.8 at scale 3 wants 2.4 pixels; that becomes 2, and
    // 2 / 3 is returned. Square pixels bypass the calculation.
    if (m_squarePixels)
        return 1.0;
    // The negated test also catches a NaN scale, and it guards the division at the end.
    if (!(scale > 0.0))
        return aspectRatio; // no whole-pixel width exists at a zero scale
    // The limits below are the geometric means of neighbouring widths (the square roots of 2, 6
    // and 12), so the choice goes to the width closest in proportion. The smallest result is 1, so
    // a pixel never vanishes.
    double v = aspectRatio * scale;
    double n;
    if (v < 1.4142)
        n = 1;
    else if (v < 2.4495)
        n = 2;
    else if (v < 3.4641)
        n = 3;
    else
        n = std::round(v);
    return n / scale;
}

void EmuWindow::placeFit(int srcWidth, int srcHalfHeight, double ratio, int wndWidth, int wndHeight, int& dstWidth,
                         int& dstHeight, int& dstX, int& dstY) const
{
    // First tries the full window height. A 256x192 frame with ratio 1 in a 1000x600 window gives
    // w = 800, centred at dstX = 100. calcDstRect makes sure that the height and ratio used as
    // divisors are positive.
    int w = toPixels(double(int64_t(wndHeight) * srcWidth) * ratio / srcHalfHeight + 0.5);
    if (w <= wndWidth) {
        dstX = (wndWidth - w) / 2;
        dstY = 0;
        dstWidth = w;
        dstHeight = wndHeight;
    } else {
        // The full height made the picture too wide, so the width is fixed and the height follows.
        // In a 640x600 window the same 256x192 frame becomes 640x480 with dstY = 60.
        int h = toPixels(double(int64_t(wndWidth) * srcHalfHeight) / ratio / srcWidth + 0.5);
        dstX = 0;
        dstY = (wndHeight - h) / 2;
        dstWidth = wndWidth;
        dstHeight = h;
    }
}

void EmuWindow::placeFixed(int srcWidth, int srcHalfHeight, double ratio, int wndWidth, int wndHeight,
                           int& dstWidth, int& dstHeight, int& dstX, int& dstY) const
{
    // The width is rounded to the nearest pixel, while the height below is cut down: 225 lines at
    // 2.5x give 562, not 563.
    dstWidth = toPixels(srcWidth * m_fixedYScale * ratio + 0.5);
    dstHeight = toPixels(srcHalfHeight * m_fixedYScale);
    // Negative offsets when the picture is larger than the client area: it is centred and cut.
    dstX = (wndWidth - dstWidth) / 2;
    dstY = (wndHeight - dstHeight) / 2;
}

void EmuWindow::placeBestFit(int srcWidth, int srcHalfHeight, double aspectRatio, int wndWidth, int wndHeight,
                             int& dstWidth, int& dstHeight, int& dstX, int& dstY) const
{
    // The largest whole vertical scale that the window height allows. When not even one times
    // fits, the picture is squeezed into the whole window instead.
    int k = wndHeight / srcHalfHeight;
    if (k <= 0) {
        dstX = 0;
        dstY = 0;
        dstWidth = wndWidth;
        dstHeight = wndHeight;
        return;
    }
    int width = 0;
    // Steps down until the width fits too. A 512x256 frame with ratio 1 in a 1000x800 window
    // starts at k = 3 (1536 wide), rejects 2 (1024) and stops at 1, placed at 244, 272. The ratio
    // is worked out again for each k because the whole-pixel width depends on the scale.
    for (; k > 0; --k) {
        double ratio = m_aspectCorrection ? aspectRatio : calcBestAspectRatio(aspectRatio, k);
        width = toPixels(double(srcWidth) * k * ratio + 0.5);
        if (width <= wndWidth)
            break;
    }
    // No scale fitted the width, so the rectangle is empty in both directions, and translateCoords
    // then rejects every point.
    if (k == 0)
        width = 0;
    dstWidth = width;
    dstHeight = k * srcHalfHeight;
    dstX = (wndWidth - width) / 2;
    dstY = (wndHeight - dstHeight) / 2;
}

void EmuWindow::calcDstRect(int srcWidth, int srcHeight, double srcAspectRatio, int wndWidth, int wndHeight,
                            int& dstWidth, int& dstHeight, int& dstX, int& dstY)
{
    // An empty source gives an empty rectangle and keeps zero sizes out of the divisions in the
    // placement methods.
    if (srcWidth <= 0 || srcHeight <= 0) {
        dstX = dstY = dstWidth = dstHeight = 0;
        return;
    }
    // In the doubling modes srcHeight counts the doubled rows, as drawFrame passes them. Halving
    // it here makes the scales count frame lines, so a picture keeps its size when the mixing mode
    // changes.
    bool doubled = m_fieldsMixing == FieldsMixing::Interlace || m_fieldsMixing == FieldsMixing::Scanline;
    int srcHalfHeight = doubled ? srcHeight / 2 : srcHeight;
    // A one-line image held while a doubling mode is chosen: show its line as one line.
    if (srcHalfHeight == 0)
        srcHalfHeight = 1;
    // An unusable pixel ratio is treated as square.
    double aspect = srcAspectRatio > 0.0 && std::isfinite(srcAspectRatio) ? srcAspectRatio : 1.0;

    // The corrected ratio is used only where aspect correction is on; placeBestFit is given the
    // plain one. A custom format of 4/3 gives 0.75 * 4/3 = 1 and changes nothing, while 16/9 gives
    // 1.333, the same factor as wide screen.
    double corrected = aspect;
    if (m_customScreenFormat)
        corrected = 0.75 * aspect * m_customScreenFormatValue;
    else if (m_wideScreen)
        corrected = aspect / 0.75;
    // Extreme inputs can make the product underflow to zero or overflow to infinity, and placeFit
    // divides by it.
    if (!(corrected > 0.0) || !std::isfinite(corrected))
        corrected = aspect;

    auto fill = [&]() {
        dstX = 0;
        dstY = 0;
        dstWidth = wndWidth;
        dstHeight = wndHeight;
    };

    switch (m_frameScale) {
    case FrameScale::Fixed:
        // Full screen disregards the fixed factor: Nearest smoothing takes the largest whole
        // scale, and the other kinds fit the picture or fill the screen according to aspect
        // correction.
        if (!m_fullScreen) {
            // Without aspect correction the ratio is snapped to whole pixel widths, and the
            // wide-screen and custom formats have no effect.
            double ratio = m_aspectCorrection ? corrected : calcBestAspectRatio(aspect, m_fixedYScale);
            placeFixed(srcWidth, srcHalfHeight, ratio, wndWidth, wndHeight, dstWidth, dstHeight, dstX, dstY);
            // A scale the screen has no room for (the RK-86's 128 columns at 3x) gives the
            // largest whole scale that fits, in a window that the host keeps on the screen.
            int maxWidth = 0, maxHeight = 0;
            if (getMaxSize(maxWidth, maxHeight) && (dstWidth > maxWidth || dstHeight > maxHeight)) {
                placeBestFit(srcWidth, srcHalfHeight, aspect, maxWidth, maxHeight, dstWidth, dstHeight, dstX, dstY);
                // placeBestFit centred the picture within the maximum size, so the offsets are
                // worked out again for the real client area.
                dstX = (wndWidth - dstWidth) / 2;
                dstY = (wndHeight - dstHeight) / 2;
            }
        } else if (m_smoothing == SmoothingType::Nearest)
            placeBestFit(srcWidth, srcHalfHeight, aspect, wndWidth, wndHeight, dstWidth, dstHeight, dstX, dstY);
        else if (m_aspectCorrection)
            placeFit(srcWidth, srcHalfHeight, corrected, wndWidth, wndHeight, dstWidth, dstHeight, dstX, dstY);
        else
            fill();
        break;
    case FrameScale::BestFit:
        placeBestFit(srcWidth, srcHalfHeight, aspect, wndWidth, wndHeight, dstWidth, dstHeight, dstX, dstY);
        break;
    case FrameScale::Fit:
        if (m_aspectCorrection)
            placeFit(srcWidth, srcHalfHeight, corrected, wndWidth, wndHeight, dstWidth, dstHeight, dstX, dstY);
        else
            fill();
        break;
    }
}

// ---- Drawing ----

bool EmuWindow::reserveMixBuffer(int64_t pixels)
{
    // The upper limit keeps the count within the int that stores it. On false the caller must not
    // touch the buffer.
    if (pixels <= 0 || pixels > INT32_MAX)
        return false;
    // The buffer only grows, so changing to a smaller frame costs no allocation.
    if (m_mixBufferSize < pixels) {
        delete[] m_mixBuffer;
        m_mixBuffer = new uint32_t[size_t(pixels)];
        m_mixBufferSize = int(pixels);
        // The new array does not hold the old picture, so an even frame must not take it for a
        // finished interlaced one.
        m_interlacedWidth = 0;
        m_interlacedHeight = 0;
    }
    return true;
}

// Averages the two fields byte by byte in linear light. All four bytes of a pixel are treated
// alike, so byte order does not matter, and a zero top byte stays zero. Both fields must have the
// same size, and width * height pixels must be reserved beforehand.
void EmuWindow::mixFrames(const EmuPixelData& frame)
{
    const uint8_t* cur = reinterpret_cast<const uint8_t*>(frame.pixelData);
    const uint8_t* prev = reinterpret_cast<const uint8_t*>(frame.prevPixelData);
    uint8_t* out = reinterpret_cast<uint8_t*>(m_mixBuffer);
    size_t bytes = size_t(frame.width) * size_t(frame.height) * 4;
    // Black with white gives (0 + 255) >> 1 = 127 in linear light, which converts to sRGB 187;
    // averaging the stored values directly would give a darker 127.
    for (size_t i = 0; i < bytes; ++i)
        out[i] = m_toSrgb[(m_toLinear[cur[i]] + m_toLinear[prev[i]]) >> 1];
}

// Weaves the fields: row i of the current one goes to row 2i and the same row of the previous one
// to row 2i + 1. At width 256, row 3 lands at pixel offsets 1536 and 1792. The buffer must hold
// twice the frame.
void EmuWindow::interlaceFrames(const EmuPixelData& frame)
{
    size_t rowBytes = size_t(frame.width) * sizeof(uint32_t);
    for (int i = 0; i < frame.height; ++i) {
        size_t src = size_t(i) * size_t(frame.width);
        std::memcpy(m_mixBuffer + 2 * src, frame.pixelData + src, rowBytes);
        std::memcpy(m_mixBuffer + 2 * src + size_t(frame.width), frame.prevPixelData + src, rowBytes);
    }
    // Recorded so that the next even frame can tell that the buffer holds a picture of its size.
    m_interlacedWidth = frame.width;
    m_interlacedHeight = frame.height;
}

// Writes each line twice, the second time at a quarter of its brightness. The buffer must hold
// twice the frame.
void EmuWindow::buildScanlines(const EmuPixelData& frame)
{
    size_t width = size_t(frame.width);
    for (int i = 0; i < frame.height; ++i) {
        const uint32_t* src = frame.pixelData + size_t(i) * width;
        uint32_t* even = m_mixBuffer + size_t(2 * i) * width;
        uint32_t* odd = even + width;
        std::memcpy(even, src, width * sizeof(uint32_t));
        // The mask removes the bits that the shift carries over from the neighbouring channel:
        // 0x00FF8040 shifts to 0x003FE010 and is masked to 0x003F2010. The top byte is kept as it
        // is.
        for (size_t x = 0; x < width; ++x)
            odd[x] = (src[x] & 0xFF000000u) | ((src[x] >> 2) & 0x003F3F3Fu);
    }
}

void EmuWindow::drawFrame(const EmuPixelData& frame)
{
    // A repeated number ends the call before m_frameStarted is set, so the drawOverlay and endDraw
    // that follow do nothing either.
    if (frame.frameNo == m_lastFrameNo)
        return;
    m_lastFrameNo = frame.frameNo;
    m_frameStarted = true;

    // Without a picture the window is only filled. The frame still counts as started, so endDraw
    // will finish it.
    if (frame.width <= 0 || frame.height <= 0 || !frame.pixelData) {
        drawFill(0x303050);
        return;
    }

    int width = frame.width;
    int height = frame.height;
    // Kept for translateCoords, as the size before any doubling.
    m_frameWidth = width;
    m_frameHeight = height;
    getSize(m_curWindowWidth, m_curWindowHeight);

    bool doubled = m_fieldsMixing == FieldsMixing::Interlace || m_fieldsMixing == FieldsMixing::Scanline;
    calcDstRect(width, doubled ? 2 * height : height, frame.aspectRatio, m_curWindowWidth, m_curWindowHeight,
                m_dstWidth, m_dstHeight, m_dstX, m_dstY);

    // Only an Autosize window at a fixed scale, outside full screen, takes its size from the
    // picture; otherwise the picture is placed within the window as it is.
    if (m_windowStyle == WindowStyle::Autosize && !m_fullScreen && m_frameScale == FrameScale::Fixed &&
        (m_dstWidth != m_curWindowWidth || m_dstHeight != m_curWindowHeight)) {
        m_curWindowWidth = m_dstWidth;
        m_curWindowHeight = m_dstHeight;
        m_params.width = m_dstWidth;
        m_params.height = m_dstHeight;
        applyParams();
    }

    // Filled before the images, which would otherwise be covered; it shows wherever the picture
    // does not reach.
    drawFill(m_params.grayBackground ? 0x282828 : 0x000000);

    // The mixing code reads the previous field with the current one's dimensions, so a field of
    // another size must not be used.
    bool prevMatches = frame.prevPixelData && frame.prevWidth == width && frame.prevHeight == height;
    // Computed in 64 bits so that reserveMixBuffer can refuse a size too large for an int.
    int64_t framePixels = int64_t(width) * height;

    switch (m_fieldsMixing) {
    case FieldsMixing::None:
        drawImage(frame.pixelData, width, height, frame.aspectRatio);
        break;
    // Uses no buffer: the previous field is drawn second, over the current one and with its own
    // aspect ratio. If it is absent or of another size, the current field is shown alone.
    case FieldsMixing::Average:
        drawImage(frame.pixelData, width, height, frame.aspectRatio);
        if (prevMatches)
            drawImage(frame.prevPixelData, width, height, frame.prevAspectRatio, true, false);
        break;
    case FieldsMixing::Mix:
        if (prevMatches && reserveMixBuffer(framePixels)) {
            mixFrames(frame);
            // The buffer now holds a mixed picture, so its interlaced size is cleared; otherwise a
            // later switch to Interlace could show it as a woven one.
            m_interlacedWidth = m_interlacedHeight = 0;
            drawImage(m_mixBuffer, width, height, frame.aspectRatio);
        }
        break;
    case FieldsMixing::Interlace:
        if (!prevMatches)
            break;
        // The buffer is rebuilt on odd numbers only: frame 7 weaves itself with its previous
        // field, and frame 8 shows that picture again. Fields from odd frames thus stay on the
        // even rows. Testing for != 0 also covers negative odd numbers.
        if (frame.frameNo % 2 != 0 && reserveMixBuffer(2 * framePixels))
            interlaceFrames(frame);
        // An even frame shows the picture of the last odd one, but only one of this size:
        // after a size change the buffer may be smaller than the new frame.
        if (m_mixBuffer && m_interlacedWidth == width && m_interlacedHeight == height)
            drawImage(m_mixBuffer, width, 2 * height, frame.aspectRatio);
        break;
    case FieldsMixing::Scanline:
        // Needs only the current field, so this mode works from the very first frame.
        if (reserveMixBuffer(2 * framePixels)) {
            buildScanlines(frame);
            m_interlacedWidth = m_interlacedHeight = 0;
            drawImage(m_mixBuffer, width, 2 * height, frame.aspectRatio);
        }
        break;
    }
}

void EmuWindow::drawOverlay(const EmuPixelData& overlay)
{
    // An overlay is accepted only between a drawFrame that started a new frame and the endDraw
    // that closes it.
    if (!m_frameStarted || overlay.width <= 0 || overlay.height <= 0 || !overlay.pixelData)
        return;
    drawImage(overlay.pixelData, overlay.width, overlay.height, overlay.aspectRatio, true, true);
}

void EmuWindow::endDraw()
{
    // Keeps drawEnd to one call for each started frame, even if endDraw is called again or the
    // frame was skipped as a repeat.
    if (!m_frameStarted)
        return;
    m_frameStarted = false;
    drawEnd();
}
