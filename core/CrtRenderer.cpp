/*
 * Keeps two frame buffers for a screen renderer, swaps them when a frame ends, hands out pointers
 * to both, and turns a character screen into trimmed UTF-8 text. swapBuffers() makes the current
 * frame the previous one, and prepareFrame() then gives the pixels to draw into. Frames may be
 * built late: the renderer marks a frame pending and sets m_isForcedUpdate, and taking the frame
 * does the swap and the drawing together. While emulation is held, an unforced redraw reuses the
 * current buffer, so the previous frame stays as it was.
 */
#include "core/CrtRenderer.h"

#include <algorithm>

#include "core/Memory.h"
#include "host/Pal.h"

// ---- CrtRenderer ----

CrtRenderer::~CrtRenderer() = default;

const EmuPropertyTable* CrtRenderer::propertyTable() const
{
    using P = EmuProperties<CrtRenderer>;
    // Built on the first call and shared by all instances, on top of the base class's table; the
    // lambdas therefore receive the renderer as an argument.
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::custom(
            "secondaryRenderer",
            [](CrtRenderer& renderer, const EmuValuesList& values) {
                CrtRenderer* secondary = findObjectOfClass<CrtRenderer>(values[0].asString(), "CrtRenderer");
                // A renderer shown with itself would pass every setting round forever.
                if (!secondary || secondary == &renderer)
                    return false;
                renderer.m_secondaryRenderer = secondary;
                return true;
            },
            nullptr),
    });
    return &table;
}

// When emulation is held and nothing forces an update, this returns before any change: the drawing
// that follows overwrites the current frame and the frame number stays.
void CrtRenderer::swapBuffers()
{
    if (!m_isForcedUpdate && isEmulationHeld())
        return;
    // A force is good for one swap; the next held redraw works in place again.
    m_isForcedUpdate = false;
    // Exchanging the vectors moves no pixels. Until prepareFrame() runs, m_frame holds the older
    // picture and its size. The aspect ratio is copied, not exchanged, so the current frame keeps
    // its own.
    std::swap(m_frame.pixels, m_prevFrame.pixels);
    std::swap(m_frame.width, m_prevFrame.width);
    std::swap(m_frame.height, m_prevFrame.height);
    m_prevFrame.aspectRatio = m_frame.aspectRatio;
    ++m_frameNo;
}

// The pixels lie row by row with no padding, width entries a row. The pointer is good only until
// the buffer grows or is swapped and then redrawn. A negative size counts as 0 and gives an empty
// frame.
uint32_t* CrtRenderer::prepareFrame(int width, int height)
{
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    size_t size = size_t(width) * size_t(height);
    if (m_frame.pixels.size() < size)
        m_frame.pixels.resize(size);
    // Only the part in use is cleared: a 3 x 2 frame in a buffer grown to 100 pixels clears the
    // first 6, and the rest keeps old data outside the frame.
    std::fill(m_frame.pixels.begin(), m_frame.pixels.begin() + std::ptrdiff_t(size), 0u);
    m_frame.width = width;
    m_frame.height = height;
    return m_frame.pixels.data();
}

// The result points into the two frame buffers and owns nothing, so it must be used before the
// next frame is drawn. Without a raster it is returned with its default values.
EmuPixelData CrtRenderer::getPixelData()
{
    EmuPixelData data;
    if (!isRasterPresent())
        return data;
    data.width = m_frame.width;
    data.height = m_frame.height;
    // data() of an empty vector need not be null, so a buffer never drawn is reported as null
    // explicitly.
    data.pixelData = m_frame.pixels.empty() ? nullptr : m_frame.pixels.data();
    data.aspectRatio = m_frame.aspectRatio;
    data.prevWidth = m_prevFrame.width;
    data.prevHeight = m_prevFrame.height;
    data.prevPixelData = m_prevFrame.pixels.empty() ? nullptr : m_prevFrame.pixels.data();
    data.prevAspectRatio = m_prevFrame.aspectRatio;
    data.frameNo = m_frameNo;
    return data;
}

void CrtRenderer::prepareDebugScreen()
{
    if (!m_isDebugRedrawAllowed)
        return;
    // The force makes swapBuffers() work although emulation is held, so the picture on show
    // becomes the previous frame and the redraw gets a new number.
    m_isForcedUpdate = true;
    renderFrame();
}

void CrtRenderer::updateScreenOnce()
{
    // While held, an unforced swapBuffers() leaves the number alone, so it is advanced here; in a
    // running emulation the next swap does it.
    if (isEmulationHeld())
        ++m_frameNo;
}

namespace {

// Encodes one code point in one to four bytes: the lead byte tells the length and each following
// byte carries six bits. 0x0416 gives D0 96, and 0x2588 gives E2 96 88.
void appendUtf8(std::string& out, uint32_t cp)
{
    // Surrogates and values beyond Unicode have no valid UTF-8 form and become the replacement
    // character.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

// Cuts the blank border off the screen: empty rows above and below, trailing spaces, and the left
// margin common to all rows with text. The text stays in m_textScreen, which keeps the returned
// pointer valid.
const char* CrtRenderer::generateTextScreen(wchar_t* cells, int width, int height)
{
    m_textScreen.clear();
    if (!cells || width <= 0 || height <= 0) {
        // Ownership of the cells was taken with the call, so they are freed on this early return
        // too; delete[] accepts null.
        delete[] cells;
        m_textScreen = "\n";
        return m_textScreen.c_str();
    }

    std::vector<int> lengths(size_t(height), 0);
    std::vector<int> firstText(size_t(height), width);
    int firstRow = -1, lastRow = -1;
    for (int y = 0; y < height; y++) {
        const wchar_t* row = cells + size_t(y) * size_t(width);
        int len = width;
        // Finds the length without trailing spaces: "  AB    " in 8 cells gives 4, and its first
        // text column is 2. Only the plain space counts as blank.
        while (len > 0 && row[len - 1] == L' ')
            --len;
        lengths[size_t(y)] = len;
        if (len > 0) {
            int first = 0;
            // Needs no bound: a length above 0 means the row has a non-space cell.
            while (row[first] == L' ')
                ++first;
            firstText[size_t(y)] = first;
            if (firstRow < 0)
                firstRow = y;
            lastRow = y;
        }
    }
    int margin = 0;
    if (firstRow < 0) {
        // A blank screen keeps row 0 with length 0 and comes out as a single newline.
        firstRow = lastRow = 0;
    } else {
        // The smallest indent wins, so rows keep their positions relative to each other: indents
        // of 2 and 5 become 0 and 3. Blank rows are left out of the minimum.
        margin = width;
        for (int y = firstRow; y <= lastRow; y++)
            if (lengths[size_t(y)] > 0)
                margin = std::min(margin, firstText[size_t(y)]);
    }

    for (int y = firstRow; y <= lastRow; y++) {
        const wchar_t* row = cells + size_t(y) * size_t(width);
        // A blank row between two text rows has length 0, adds no characters and still gets its
        // newline.
        for (int x = margin; x < lengths[size_t(y)]; x++)
            appendUtf8(m_textScreen, uint32_t(row[x]));
        m_textScreen += '\n';
    }
    delete[] cells;
    return m_textScreen.c_str();
}

// ---- TextCrtRenderer ----

// Character codes of the RK family's 8275 screens.
const uint32_t TextCrtRenderer::defaultUnicodeTable[128] = {
    0x0020, 0x2598, 0x259D, 0x2580, 0x2597, 0x259A, 0x2590, 0x259C, // 00
    0x0020, 0x2605, 0x0020, 0x2191, 0x0020, 0x0020, 0x21A3, 0x2193, // 08
    0x2596, 0x258C, 0x259E, 0x259B, 0x2584, 0x2599, 0x259F, 0x2588, // 10
    0x0020, 0x0020, 0x0020, 0x2503, 0x2501, 0x21A2, 0x273F, 0x0020, // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x00A4, 0x0025, 0x0026, 0x0027, // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, // 58
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413, // 60 Ю А Б Ц Д Е Ф Г
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, // 68 Х И Й К Л М Н О
    0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412, // 70 П Я Р С Т У Ж В
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x2587, // 78 Ь Ы З Ш Э Щ Ч
};

// The same with a middle dot at 0x1E and a dollar sign at 0x24.
const uint32_t TextCrtRenderer::defaultAltUnicodeTable[128] = {
    0x0020, 0x2598, 0x259D, 0x2580, 0x2597, 0x259A, 0x2590, 0x259C, // 00
    0x0020, 0x2605, 0x0020, 0x2191, 0x0020, 0x0020, 0x21A3, 0x2193, // 08
    0x2596, 0x258C, 0x259E, 0x259B, 0x2584, 0x2599, 0x259F, 0x2588, // 10
    0x0020, 0x0020, 0x0020, 0x2503, 0x2501, 0x21A2, 0x00B7, 0x0020, // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, // 58
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413, // 60
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, // 68
    0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412, // 70
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x2587, // 78
};

TextCrtRenderer::TextCrtRenderer() = default;
TextCrtRenderer::~TextCrtRenderer() = default;

void TextCrtRenderer::renderFrame()
{
    // Must come before the drawing, which would otherwise overwrite the frame that is to become
    // the previous one.
    swapBuffers();
    // Without a loaded alternative font the primary method draws, even when the alternative one is
    // selected.
    if (m_isAltRenderAllowed && m_isAltRender && !m_altFont.empty())
        altRenderFrame();
    else
        primaryRenderFrame();
}

void TextCrtRenderer::deferFrame()
{
    bool isHeld = isEmulationHeld();
    if (isHeld && !m_isForcedUpdate) {
        // The qualified call bypasses virtual dispatch: an override of renderFrame() that calls
        // deferFrame() would otherwise recurse. The swap inside does nothing here, so the current
        // frame is redrawn in place.
        TextCrtRenderer::renderFrame();
        return;
    }
    // The swap belongs to this moment: it must still happen when the emulation pauses
    // before the frame is taken.
    m_isForcedUpdate = true;
    // Several frames ending before one is taken leave one flag set, and so cost one swap, one
    // drawing and one frame number.
    m_isFramePending = true;
}

void TextCrtRenderer::buildDeferredFrame()
{
    if (m_isFramePending) {
        m_isFramePending = false;
        // Draws through the base method, not the override that deferred the frame. The force set
        // by deferFrame() is used up in its swap.
        TextCrtRenderer::renderFrame();
    }
}

void TextCrtRenderer::toggleRenderingMethod()
{
    if (m_isAltRenderAllowed)
        m_isAltRender = !m_isAltRender;
}

void TextCrtRenderer::setAltRender(bool isAltRender)
{
    if (m_isAltRenderAllowed)
        m_isAltRender = isAltRender;
}

// The font is emptied first, so any failure leaves it empty instead of keeping the former one.
// Bytes beyond requiredSize are accepted and kept.
bool TextCrtRenderer::loadFont(const std::string& fileName, int requiredSize, std::vector<uint8_t>& font)
{
    font.clear();
    int size = 0;
    // No character generator of these machines holds more than a few sets of 256 glyphs.
    uint8_t* data = readImageFile(fileName, 64 * 1024, size);
    if (!data && size > 0)
        return false; // larger than any font: told as of the wrong size
    if (!data || size < requiredSize) {
        std::string fullName = palMakeFullFileName(fileName);
        if (!data)
            emuLog << fullName << ": font file not found\n";
        else
            emuLog << fullName << ": font file too short: expected at least " << requiredSize << " bytes, found "
                   << size << "\n";
        // -1 reports a file that was not found, as opposed to the size of one that is too short.
        noteMissingFile(fullName, requiredSize, data ? size : -1);
        delete[] data;
        return false;
    }
    font.assign(data, data + size);
    delete[] data;
    return true;
}

bool TextCrtRenderer::setFontFile(const std::string& fileName)
{
    return loadFont(fileName, getRequiredFontSize(), m_font);
}

bool TextCrtRenderer::setAltFontFile(const std::string& fileName)
{
    return loadFont(fileName, getRequiredAltFontSize(), m_altFont);
}

const EmuPropertyTable* TextCrtRenderer::propertyTable() const
{
    using P = EmuProperties<TextCrtRenderer>;
    static const EmuPropertyTable table(CrtRenderer::propertyTable(), {
        P::text("font", &TextCrtRenderer::setFontFile, nullptr),
        P::text("altFont", &TextCrtRenderer::setAltFontFile, nullptr),
        P::custom(
            "altRenderer",
            [](TextCrtRenderer& renderer, const EmuValuesList& values) {
                bool altRender = false;
                if (!setYesNo(values, altRender))
                    return false;
                renderer.setAltRender(altRender);
                return true;
            },
            // A renderer without the alternative method has no such option to show.
            [](TextCrtRenderer& renderer) {
                // The empty text stands for "no such option", while yes and no are the two real
                // states.
                return renderer.m_isAltRenderAllowed ? yesNoText(renderer.m_isAltRender) : "";
            }),
    });
    return &table;
}

// ---- Bitmap screens ----

const EmuPropertyTable* BitmapCrtRenderer::propertyTable() const
{
    using P = EmuProperties<BitmapCrtRenderer>;
    // Both options are bound straight to their members, so a change shows up when the next frame
    // is built.
    static const EmuPropertyTable table(CrtRenderer::propertyTable(), {
        P::words<bool>("colorMode", {{"color", true}, {"mono", false}}, &BitmapCrtRenderer::m_colorOutput,
                       &BitmapCrtRenderer::m_colorOutput),
        P::yesNo("visibleArea", &BitmapCrtRenderer::m_visibleArea),
    });
    return &table;
}

void BitmapCrtRenderer::renderFrame()
{
    bool isHeld = isEmulationHeld();
    if (isHeld && !m_isForcedUpdate) {
        // buildFrame() starts with a swap, which does nothing while emulation is held without a
        // force; the current frame is thus redrawn at once, with changed options applied.
        buildFrame();
        return;
    }
    // The swap belongs to this moment, even when the frame is built later.
    m_isForcedUpdate = true;
    m_isFramePending = true;
}

EmuPixelData BitmapCrtRenderer::getPixelData()
{
    // A due frame must be built before the base method copies sizes and pointers, or they would
    // describe the frame before it. Taking the frame again without a new renderFrame() builds
    // nothing.
    if (m_isFramePending) {
        m_isFramePending = false;
        buildFrame();
    }
    return CrtRenderer::getPixelData();
}
