/*
 * Turns the character frame decoded by the 8275 into a picture, either dot for dot with the
 * machine's own font (primaryRenderFrame) or with an 8-pixel font in cells 8, 12 or 16 lines high
 * (altRenderFrame). Both first call calcAspectRatio(), whose frame rate and character clock
 * trimImage() reads afterwards to cut the finished picture, so that order must hold. Fonts and
 * colours come from the virtual hooks, queried with each cell's attributes. trimImage() replaces
 * the picture in m_frame and leaves the crop offsets that mouseDrag() adds back.
 */
#include "devices/video/Crt8275Renderer.h"

#include <algorithm>
#include <cstdio>

#include "devices/video/Crt8275.h"
#include "host/Pal.h"

namespace {

inline bool lineOf(uint16_t mask, int line)
{
    return (mask >> line) & 1;
}

inline void fill(uint32_t* pixels, int count, uint32_t color)
{
    for (int i = 0; i < count; i++)
        pixels[i] = color;
}

} // namespace

// ---- Hooks: a machine renderer supplies fonts, colours and characters ----

const uint8_t* Crt8275Renderer::getCurFontPtr(bool, bool, bool)
{
    // With no font the primary method still draws the cell: light-enabled lines are lit and the
    // rest is background.
    return nullptr;
}

const uint8_t* Crt8275Renderer::getAltFontPtr(bool, bool, bool)
{
    return nullptr;
}

uint32_t Crt8275Renderer::getCurFgColor(bool, bool, bool)
{
    return 0xFFFFFF;
}

uint32_t Crt8275Renderer::getCurBgColor(bool, bool, bool)
{
    return 0x000000;
}

// Called only when customDraw is set. The line number already includes the offset-line shift,
// while lten and rvv arrive without the latch or the useRvv switch applied, and colours are left
// to the override.
void Crt8275Renderer::customDrawSymbolLine(uint32_t*, uint8_t, int, bool, bool, bool, bool, bool, bool)
{
}

uint32_t Crt8275Renderer::getUnicodeSymbol(uint8_t, bool, bool, bool)
{
    return 0;
}

int Crt8275Renderer::getRequiredFontSize()
{
    // Glyph c line L is at c x fntCharHeight + (L & fntLcMask), c up to 127.
    if (customDraw || fntCharHeight <= 0)
        return 0;
    // The second term matters when the line mask reaches past the glyph height: height 8 with mask
    // 15 needs 127 * 8 + 16 = 1032 bytes, not 1024.
    return std::max(128 * fntCharHeight, 127 * fntCharHeight + fntLcMask + 1);
}

int Crt8275Renderer::getRequiredAltFontSize()
{
    return 128 * 36; // 8-, 12- and 16-line glyphs of every code
}

// ---- Frames ----

void Crt8275Renderer::renderFrame()
{
    deferFrame();
}

EmuPixelData Crt8275Renderer::getPixelData()
{
    if (m_crt)
        buildDeferredFrame();
    return TextCrtRenderer::getPixelData();
}

void Crt8275Renderer::cellAttributes(const Crt8275Symbol* row, int x, int nChars, bool& rvv, bool& hglt,
                                     bool& gpa0, bool& gpa1) const
{
    const Crt8275Symbol& own = row[x];
    const Crt8275Symbol& next = x < nChars - 1 ? row[x + 1] : own;
    // Each switch works on its own, so a cell can take reverse video from its right neighbour and
    // highlight from itself.
    rvv = (shiftRvv ? next : own).rvv;
    hglt = (shiftHglt ? next : own).hglt;
    const Crt8275Symbol& gpa = shiftGpa ? next : own;
    gpa0 = gpa.gpa0;
    gpa1 = gpa.gpa1;
}

void Crt8275Renderer::calcAspectRatio(int cellWidth)
{
    m_frameRate = m_crt->getFrameRate();
    int64_t master = masterFrequency();
    m_charClockMHz = double(master) / 1000000.0 / m_crt->getKDiv();
    // These are divisors below or mean that there is no timing to work from, so the pixels are
    // taken as square.
    if (m_frameRate == 0 || cellWidth <= 0 || m_charClockMHz == 0) {
        m_frame.aspectRatio = 1.0;
        return;
    }
    int totalLines = (m_crt->getNRows() + m_crt->getNVrRows()) * m_crt->getNLines();
    double scale;
    if (totalLines > 474)
        scale = 25.175;
    else if (totalLines >= 360)
        scale = 20.979166666666668;
    else if (m_frameRate < 55)
        scale = 7.363636363636363;
    else
        scale = 6.136363636363637;
    // cellWidth * m_charClockMHz is the dot clock, so scale is the dot clock at which pixels come
    // out square: 8 dots at 3.146875 MHz against 25.175 gives 1.0.
    m_frame.aspectRatio = scale / cellWidth / m_charClockMHz;
}

void Crt8275Renderer::primaryRenderFrame()
{
    if (!m_crt)
        return;
    calcAspectRatio(fntCharWidth);
    const Crt8275Frame& frame = m_crt->getFrame();
    const int nRows = std::min(frame.nRows, int(Crt8275Frame::MAX_ROWS));
    const int nChars = std::min(frame.nCharsPerRow, int(Crt8275Frame::MAX_CHARS));
    // The attribute masks hold 16 bits and the latch below 16 entries, so a row can't have more
    // lines than that.
    const int nLines = std::min(frame.nLines, 16);
    const int cellWidth = fntCharWidth;
    const int width = nChars * cellWidth;
    uint32_t* pixels = prepareFrame(width, nRows * nLines);
    if (width <= 0)
        return;

    for (int y = 0; y < nRows; y++) {
        const Crt8275Symbol* row = frame.symbols[y];
        // One flag per scan line, cleared for each row so that nothing carries over from the end
        // of the row above.
        bool latch[16] = {};
        for (int x = 0; x < nChars; x++) {
            const Crt8275Symbol& sym = row[x];
            const Crt8275Symbol& ltenSym = (shiftLten && x < nChars - 1) ? row[x + 1] : sym;
            bool rvv, hglt, gpa0, gpa1;
            cellAttributes(row, x, nChars, rvv, hglt, gpa0, gpa1);
            const uint8_t* font = customDraw ? nullptr : getCurFontPtr(gpa0, gpa1, hglt);
            uint32_t fg = getCurFgColor(gpa0, gpa1, hglt);
            uint32_t bg = getCurBgColor(gpa0, gpa1, hglt);
            bool swap = rvv && useRvv;
            uint32_t lit = swap ? bg : fg;
            uint32_t unlit = swap ? fg : bg;
            const uint8_t* glyph = font ? font + sym.chr * fntCharHeight : nullptr;

            uint32_t* cell = pixels + size_t(y) * nLines * width + size_t(x) * cellWidth;
            for (int k = 0; k < nLines; k++, cell += width) {
                int glyphLine = k;
                if (frame.isOffsetLine)
                    glyphLine = k == 0 ? nLines - 1 : k - 1;
                bool vsp = lineOf(sym.lineAttributes.vsp, k);
                bool lten = lineOf(ltenSym.lineAttributes.lten, k);
                if (customDraw) {
                    customDrawSymbolLine(cell, sym.chr, glyphLine, lten, vsp, rvv, gpa0, gpa1, hglt);
                    continue;
                }
                // A line left latched by the cell to the left cancels light enable here, and the
                // glyph shows instead. In a run of light-enabled cells with blank glyphs this
                // lights every other cell.
                if (ltenLatch && latch[k])
                    lten = false;
                // Without a font every glyph bit reads as background.
                uint8_t bits = glyph ? glyph[glyphLine & fntLcMask] : 0xFF;
                // Light enable goes before suppression, so an underline or cursor shows even on a
                // blanked line.
                if (lten) {
                    fill(cell, cellWidth, lit);
                } else if (vsp) {
                    fill(cell, cellWidth, unlit);
                } else {
                    // Font bits are active low, and the leftmost dot is bit cellWidth - 1: at
                    // width 6 that is bit 5, and bits 7 and 6 are ignored.
                    for (int p = 0; p < cellWidth; p++)
                        cell[p] = (bits >> (cellWidth - 1 - p)) & 1 ? unlit : lit;
                }
                // Uses lten as the latch test above left it. A clear bit 2 is a lit dot, which
                // counts only if the line isn't suppressed.
                if (ltenLatch)
                    latch[k] = lten || (!vsp && !(bits & 0x04));
            }
        }
    }

    if (cropping)
        trimImage(cellWidth, nLines);
}

void Crt8275Renderer::altRenderFrame()
{
    if (!m_crt)
        return;
    calcAspectRatio(8);
    const Crt8275Frame& frame = m_crt->getFrame();
    const int nRows = std::min(frame.nRows, int(Crt8275Frame::MAX_ROWS));
    const int nChars = std::min(frame.nCharsPerRow, int(Crt8275Frame::MAX_CHARS));
    const int nLines = std::max(1, std::min(frame.nLines, 16));
    // Fewer rows get taller cells: 25 rows make 400 pixel lines, 40 rows make 480 and 64 rows make
    // 512.
    const int cellHeight = nRows <= 32 ? 16 : nRows <= 42 ? 12 : 8;
    // Each character has 36 bytes: the 8-line glyph at 0, the 12-line one at 8 and the 16-line one
    // at 20.
    const int glyphOffset = cellHeight == 8 ? 0 : cellHeight == 12 ? 8 : 20;
    // nLines scan lines are now drawn as cellHeight pixel lines, so the pixel shape changes by
    // that ratio, 1.6 for 10 lines drawn as 16.
    m_frame.aspectRatio *= double(cellHeight) / nLines;
    const int width = nChars * 8;
    uint32_t* pixels = prepareFrame(width, nRows * cellHeight);
    if (width <= 0)
        return;

    // A blinking cursor is shown for 12 frames out of 20, frameNo % 20 from 0 to 11.
    const bool isCursorShown = frame.cursorUnderline && (!frame.cursorBlinking || frame.frameNo % 20 <= 11);
    // Matches the primary method, where shiftLten takes light enable from the next cell. Position
    // 0 then becomes -1, which no cell has.
    const int cursorX = frame.cursorPos - (shiftLten ? 1 : 0);

    for (int y = 0; y < nRows; y++) {
        const Crt8275Symbol* row = frame.symbols[y];
        for (int x = 0; x < nChars; x++) {
            const Crt8275Symbol& sym = row[x];
            bool rvv, hglt, gpa0, gpa1;
            cellAttributes(row, x, nChars, rvv, hglt, gpa0, gpa1);
            const uint8_t* font = getAltFontPtr(gpa0, gpa1, hglt);
            uint32_t fg = getCurFgColor(gpa0, gpa1, hglt);
            uint32_t bg = getCurBgColor(gpa0, gpa1, hglt);
            bool swap = rvv && useRvv;
            uint32_t lit = swap ? bg : fg;
            uint32_t unlit = swap ? fg : bg;
            const uint8_t* glyph = font ? font + sym.chr * 36 + glyphOffset : nullptr;
            bool isSuppressed = lineOf(sym.lineAttributes.vsp, 1) || !glyph;
            bool isCursorCell = isCursorShown && y == frame.cursorRow && x == cursorX;

            uint32_t* cell = pixels + size_t(y) * cellHeight * width + size_t(x) * 8;
            for (int k = 0; k < cellHeight; k++, cell += width) {
                if (isCursorCell && k >= cellHeight - 2) {
                    fill(cell, 8, lit);
                    continue;
                }
                // This font is active high, the opposite of the primary one.
                uint8_t bits = isSuppressed ? 0 : glyph[k];
                for (int p = 0; p < 8; p++)
                    cell[p] = (bits >> (7 - p)) & 1 ? lit : unlit;
            }
        }
    }

    if (cropping)
        trimImage(8, cellHeight);
}

void Crt8275Renderer::trimImage(int cellWidth, int cellHeight)
{
    if (!cropping || m_frame.width < 100 || m_frame.height < 100 || m_frameRate == 0)
        return;
    const Crt8275Frame& frame = m_crt->getFrame();
    const int rows = frame.nRows;
    const int vr = frame.nVrRows;
    const int lc = std::max(1, frame.nLines);
    const int hr = frame.nHrChars;
    const int chars = frame.nCharsPerRow;
    const int totalLines = (rows + vr) * lc;
    const double f = m_charClockMHz;

    int w, x, y, h;
    if (totalLines >= 360) {
        // The window is a time span converted to dots: at 3.146875 MHz and 8 dots per character, w
        // is 640. x drops hr + 1 characters because the picture's column 0 comes after them, and
        // it can be negative.
        w = int(f * 640 * cellWidth / 25.175 + 0.5);
        x = int((144 * f / 25.175 - hr - 1) * cellWidth + visibleOffsetX);
        if (totalLines > 474) {
            // Vertical limits are in scan lines and are scaled to pixel lines, as the alternative
            // method's cells differ in height. With lc 10, cellHeight 16 and one retrace row, y =
            // 56 - 16 = 40.
            y = 35 * cellHeight / lc - vr * cellHeight;
            h = 480 * cellHeight / lc;
        } else {
            y = 33 * cellHeight / lc - vr * cellHeight;
            h = 400 * cellHeight / lc;
        }
    } else if (m_frameRate < 55) {
        // t is characters per time unit with the whole line, retrace included, taken as 64 units,
        // so the character clock isn't used. With hr + chars = 128, t is 2 and 6-dot cells give w
        // = 625.
        double t = (hr + chars) / 64.0;
        w = int(t * 704 * cellWidth / 13.5);
        x = int((140 * t / 13.5 - hr - 1) * cellWidth + visibleOffsetX);
        y = 23 * cellHeight / lc - vr * cellHeight;
        h = 288 * cellHeight / lc;
    } else {
        double t = (hr + chars) / 63.556;
        w = int(t * 704 * cellWidth / 13.5);
        x = int((130 * t / 13.5 - hr - 1) * cellWidth + visibleOffsetX);
        y = 19 * cellHeight / lc - vr * cellHeight;
        h = 240 * cellHeight / lc;
    }
    if (w <= 0 || h <= 0)
        return;

    size_t size = size_t(w) * size_t(h);
    if (m_trimBuffer.size() < size)
        m_trimBuffer.resize(size);
    // Parts of the window outside the picture keep this 0 and form the border.
    std::fill(m_trimBuffer.begin(), m_trimBuffer.begin() + std::ptrdiff_t(size), 0u);
    const uint32_t* src = m_frame.pixels.data();
    for (int ty = 0; ty < h; ty++) {
        int sy = ty + y;
        if (sy < 0 || sy >= m_frame.height)
            continue;
        // Keeps tx + x inside the source line: with x = -8, w = 640 and a 480-pixel picture, tx
        // runs from 8 to 487.
        int txFrom = std::max(0, -x);
        int txTo = std::min(w, m_frame.width - x);
        for (int tx = txFrom; tx < txTo; tx++)
            m_trimBuffer[size_t(ty) * w + tx] = src[size_t(sy) * m_frame.width + tx + x];
    }
    // Swapping avoids a copy and keeps the old pixels as the next trim buffer. Either vector may
    // be longer than its picture, so go by width and height, not size().
    std::swap(m_frame.pixels, m_trimBuffer);
    m_frame.width = w;
    m_frame.height = h;
    cropX = std::max(x, 0);
    cropY = std::max(y, 0);
    // Makes the cut window 4:3 whatever its dot count, in place of the earlier aspect: 640 x 480
    // gives 1.0.
    m_frame.aspectRatio = double(h) * 4 / 3 / w;
}

// ---- Operations for the platform and the window ----

void Crt8275Renderer::prepareDebugScreen()
{
    if (!m_crt)
        return;
    const Crt8275Frame& frame = m_crt->getFrame();
    // If the registers no longer match the last frame's geometry, that frame isn't redrawn.
    if (m_crt->getNCharsPerRow() != frame.nCharsPerRow || m_crt->getNRows() != frame.nRows ||
        m_crt->getNLines() != frame.nLines || m_crt->getNHrChars() != frame.nHrChars ||
        m_crt->getNVrRows() != frame.nVrRows)
        return;
    m_isForcedUpdate = true;
    renderFrame();
}

void Crt8275Renderer::setCropping(bool isCropping)
{
    cropping = isCropping;
    if (m_secondaryRenderer)
        m_secondaryRenderer->setCropping(isCropping);
}

void Crt8275Renderer::toggleCropping()
{
    // Going through setCropping() gives the secondary renderer the same state, where toggling each
    // one could leave them opposed.
    setCropping(!cropping);
}

bool Crt8275Renderer::isRasterPresent()
{
    return m_crt && m_crt->isRasterStarted();
}

void Crt8275Renderer::mouseDrag(int x, int y)
{
    if (!m_crt)
        return;
    const Crt8275Frame& frame = m_crt->getFrame();
    if (frame.nLines <= 0 || fntCharWidth <= 0)
        return;
    if (cropping) {
        x += cropX;
        y += cropY;
    }
    // Whole cells only: with 6-dot characters and 10 lines, the point (50, 25) is column 8, row 2.
    m_crt->setLpenPosition(x / fntCharWidth, y / frame.nLines);
}

const char* Crt8275Renderer::getTextScreen()
{
    if (!m_crt)
        return nullptr;
    const Crt8275Frame& frame = m_crt->getFrame();
    const int nRows = std::min(frame.nRows, int(Crt8275Frame::MAX_ROWS));
    const int nChars = std::min(frame.nCharsPerRow, int(Crt8275Frame::MAX_CHARS));
    wchar_t* cells = new wchar_t[size_t(nRows) * size_t(nChars)];
    for (int y = 0; y < nRows; y++) {
        for (int x = 0; x < nChars; x++) {
            const Crt8275Symbol& sym = frame.symbols[y][x];
            uint32_t cp = lineOf(sym.lineAttributes.vsp, 1) ? 0 : getUnicodeSymbol(sym.chr, sym.gpa0, sym.gpa1, sym.hglt);
            cells[size_t(y) * nChars + x] = cp ? wchar_t(cp) : L' ';
        }
    }
    return generateTextScreen(cells, nChars, nRows);
}

std::string Crt8275Renderer::getCrtMode()
{
    if (!m_crt || !m_crt->isRasterStarted())
        return "No sync";
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.2f", m_crt->getFrameRate());
    return std::to_string(m_crt->getNCharsPerRow()) + "\xC3\x97" + std::to_string(m_crt->getNRows()) + "\xC3\x97" +
           std::to_string(m_crt->getNLines()) + "@" + rate + "Hz";
}

const EmuPropertyTable* Crt8275Renderer::propertyTable() const
{
    using P = EmuProperties<Crt8275Renderer>;
    static const EmuPropertyTable table(TextCrtRenderer::propertyTable(), {
        P::link("crt", &Crt8275Renderer::m_crt, "Crt8275"),
        P::yesNo("visibleArea", &Crt8275Renderer::setCropping, &Crt8275Renderer::cropping),
        P::integer("visibleOffsetX", &Crt8275Renderer::visibleOffsetX, nullptr),
        P::custom("crtMode", nullptr, [](Crt8275Renderer& renderer) { return renderer.getCrtMode(); }),
    });
    return &table;
}

