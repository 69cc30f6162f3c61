// The Vector-06C raster, drawn in emulated time tick by tick at 12 MHz. A line is 768
// ticks (64 us), a frame 312 lines. The beam position counts ticks from the frame
// interrupt, which falls 189 ticks into line 0. Lines 24-311, ticks 124-749 are visible;
// the picture is lines 40-295, ticks 181-692: 32 columns of 16 ticks, each a byte of every
// plane (8000 bit 3 of the colour, A000 bit 2, C000 bit 1, E000 bit 0) shown as 8 pixels of
// 2 ticks in the 256-pixel mode, or as 16 pixels of one tick in the 512-pixel mode (even
// ticks the colour's bits 0-1, odd ticks bits 2-3).
//
// The palette register writes the entry of the colour the beam is sending at that moment,
// which is why programs set the border to an index and write the palette on the border.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Emulation.h"
#include "core/Memory.h"
#include "core/Platform.h"
#include "cpu/Cpu.h"
#include "host/Pal.h"
#include "machines/vector/Vector.h"

namespace {

const int c_lastVisibleTick = 749; // inclusive
const int c_lastPictureLine = 295;
const int c_pictureWidth = 512;
const int c_pictureHeight = 256;
const double c_croppedAspect = 27.0 / 44.0;
const double c_fullAspect = 192.0 / 313.0;

struct GreyTable {
    uint8_t level[256];
    GreyTable()
    {
        static const double weights[8] = {13.306, 20.493, 42.306, 20.493, 42.306, 82.306, 13.306, 20.493};
        for (int v = 0; v < 256; v++) {
            double sum = 0;
            for (int bit = 0; bit < 8; bit++)
                if (v & (1 << bit))
                    sum += weights[bit];
            long rounded = std::lround(sum);
            level[v] = uint8_t(std::min(255L, rounded));
        }
        level[0] = 0;
        level[255] = 255;
    }
};

const GreyTable& greyTable()
{
    static const GreyTable table;
    return table;
}

// For each byte of a plane, its eight bits one to a nibble, the leftmost pixel (bit 7) in
// the top nibble: four planes shifted by their colour bit and or-ed give a column's colours.
struct PlaneSpread {
    uint32_t nibbles[256];
    PlaneSpread()
    {
        for (unsigned b = 0; b < 256; b++) {
            uint32_t n = 0;
            for (int k = 0; k < 8; k++)
                if (b & (0x80u >> k))
                    n |= 1u << (28 - 4 * k);
            nibbles[b] = n;
        }
    }
};

const PlaneSpread& planeSpread()
{
    static const PlaneSpread table;
    return table;
}

uint32_t colorOf(uint8_t v)
{
    auto level3 = [](unsigned x) { return (x << 5) | (x << 2) | (x >> 1); };
    unsigned r = level3(v & 7);
    unsigned g = level3((v >> 3) & 7);
    unsigned b = ((v >> 6) & 3) * 0x55;
    return (r << 16) | (g << 8) | b;
}

} // namespace

uint8_t VectorRenderer::greyLevel(uint8_t value)
{
    return greyTable().level[value];
}

VectorRenderer::VectorRenderer()
{
    m_lineBuffer = new uint32_t[size_t(c_visibleWidth) * c_visibleHeight]();
    if (g_emulation)
        m_tick = uint64_t(std::max<int64_t>(1, g_emulation->getFrequency() / 12000000));
    m_frame.width = c_pictureWidth;
    m_frame.height = c_pictureHeight;
    m_frame.aspectRatio = c_croppedAspect;
    m_frame.pixels.resize(size_t(c_pictureWidth) * c_pictureHeight);
    m_prevFrame.pixels.resize(size_t(c_pictureWidth) * c_pictureHeight);
    m_prevFrame.width = c_pictureWidth;
    m_prevFrame.height = c_pictureHeight;
    m_prevFrame.aspectRatio = c_croppedAspect;
    // The first operate runs at once and starts the first frame.
    m_curClock = g_emulation ? g_emulation->getCurClock() : 0;
    m_frameStart = m_curClock;
}

VectorRenderer::~VectorRenderer()
{
    delete[] m_lineBuffer;
}

bool VectorRenderer::attachMemory(Ram* ram)
{
    if (!ram || ram->getSize() < c_videoMemorySize) {
        emuLog << "VectorRenderer: the video memory needs " << int(c_videoMemorySize) << " bytes"
               << (ram ? ", the memory has " + std::to_string(ram->getSize()) : std::string()) << "\n";
        return false;
    }
    m_videoMemory = ram->getDataPtr();
    stateChanged();
    return true;
}

const EmuPropertyTable* VectorRenderer::propertyTable() const
{
    using P = EmuProperties<VectorRenderer>;
    static const EmuPropertyTable table(CrtRenderer::propertyTable(), {
        P::custom(
            "memory",
            [](VectorRenderer& renderer, const EmuValuesList& values) {
                return renderer.attachMemory(findObjectOfClass<Ram>(values[0].asString(), "Ram"));
            },
            nullptr),
        P::yesNo(
            "visibleArea",
            [](VectorRenderer& renderer, bool area) {
                if (area != renderer.m_visibleArea)
                    renderer.toggleCropping();
            },
            &VectorRenderer::m_visibleArea),
        P::words<bool>("colorMode", {{"color", true}, {"mono", false}}, &VectorRenderer::setColorMode,
                       &VectorRenderer::m_colorMode),
        P::custom("crtMode", nullptr,
                  [](VectorRenderer& renderer) {
                      return renderer.m_last512px ? "512\xC3\x97" "256@50.08Hz" : "256\xC3\x97" "256@50.08Hz";
                  }),
    });
    return &table;
}

std::string VectorRenderer::getDebugInfo()
{
    if (m_platform && m_platform->getCpu())
        advanceTo(m_platform->getCpu()->getClock());
    int pos = int((int64_t(m_beamPos) + 239315) % c_ticksPerFrame);
    return "CRT:\nL:" + std::to_string(pos / c_ticksPerLine) + " P:" + std::to_string(pos % c_ticksPerLine) + "\n";
}

uint64_t VectorRenderer::nowPlus(int ticks) const
{
    uint64_t now = g_emulation ? g_emulation->getCurClock() : 0;
    return now + uint64_t(ticks) * m_tick;
}

void VectorRenderer::stateChanged()
{
    m_changedThisFrame = true;
    m_skipDrawing = false;
}

int VectorRenderer::beamPosition(uint64_t clock) const
{
    if (clock <= m_frameStart)
        return -1;
    uint64_t elapsed = (clock - m_frameStart) / m_tick + uint64_t(c_intPosition);
    return int(std::min<uint64_t>(elapsed, uint64_t(c_ticksPerFrame - 1)));
}

uint8_t VectorRenderer::colorBefore(int pos) const
{
    // As the raster leaves it: the last picture pixel inside the picture, else the border.
    int last = pos - 1;
    int line = last / c_ticksPerLine;
    int tick = last % c_ticksPerLine;
    if (line < c_firstPictureLine || line > c_lastPictureLine || tick < c_firstPictureTick ||
        tick >= c_firstPictureTick + c_pictureWidth || !m_videoMemory)
        return m_borderColor;
    uint8_t scroll = m_scrollLatched || pos <= c_scrollLatchPosition ? m_scrollInUse : m_scroll;
    int i = tick - c_firstPictureTick;
    unsigned offset = unsigned(i >> 4) * 256 + ((scroll - (line - c_firstPictureLine)) & 0xFF);
    int bit = 7 - ((i >> 1) & 7);
    return uint8_t(((m_videoMemory[0x8000 + offset] >> bit) & 1) << 3 | ((m_videoMemory[0xA000 + offset] >> bit) & 1) << 2 |
                   ((m_videoMemory[0xC000 + offset] >> bit) & 1) << 1 | ((m_videoMemory[0xE000 + offset] >> bit) & 1));
}

void VectorRenderer::advanceTo(uint64_t clock)
{
    int pos = beamPosition(clock);
    if (pos < 0)
        return;
    if (!m_scrollLatched && pos > c_scrollLatchPosition) {
        m_scrollInUse = m_scroll;
        m_scrollLatched = true;
    }
    if (m_skipDrawing) {
        // The line buffer already holds this picture; only the colour under the beam is
        // needed (for palette writes).
        m_curColor = colorBefore(pos);
        return;
    }
    if (pos <= m_beamPos) {
        int line = pos / c_ticksPerLine;
        if (line < c_firstPictureLine || line > c_lastPictureLine)
            m_curColor = m_borderColor;
        return;
    }
    int firstLine = m_beamPos / c_ticksPerLine;
    int lastLine = pos / c_ticksPerLine;
    for (int line = firstLine; line <= lastLine; line++) {
        int from = line == firstLine ? m_beamPos % c_ticksPerLine : 0;
        int to = line == lastLine ? pos % c_ticksPerLine : c_ticksPerLine;
        if (line < c_firstVisibleLine) {
            m_curColor = m_borderColor;
            continue;
        }
        if (to > from)
            renderLine(line, from, to);
    }
    m_beamPos = pos;
}

void VectorRenderer::renderLine(int line, int from, int to)
{
    if (line < c_firstVisibleLine || line >= c_linesPerFrame) {
        m_curColor = m_borderColor;
        return;
    }
    from = std::max(from, c_firstVisibleTick);
    int end = std::min(to, c_lastVisibleTick + 1);
    uint32_t* row = m_lineBuffer + size_t(line - c_firstVisibleLine) * c_visibleWidth - c_firstVisibleTick;
    const uint32_t* pal = m_palette;
    // The border's pixels on even and odd ticks (different in the 512-pixel mode).
    const uint32_t borderEven = m_512px ? pal[m_borderColor & 3] : pal[m_borderColor];
    const uint32_t borderOdd = m_512px ? pal[m_borderColor & 0xC] : pal[m_borderColor];
    // Ticks first..last-1 of the border; one colour (all but the 512-pixel mode) is a plain fill.
    auto fillBorder = [row, borderEven, borderOdd](int first, int last) {
        if (first >= last)
            return;
        if (borderEven == borderOdd) {
            std::fill(row + first, row + last, borderEven);
            return;
        }
        for (int p = first; p < last; p++)
            row[p] = (p & 1) ? borderOdd : borderEven;
    };
    bool pictureLine = line >= c_firstPictureLine && line <= c_lastPictureLine && m_videoMemory;
    if (!pictureLine) {
        fillBorder(from, end);
        m_curColor = m_borderColor;
        return;
    }
    const int pictureEnd = c_firstPictureTick + c_pictureWidth;
    int p = from;
    if (p < c_firstPictureTick) {
        fillBorder(p, std::min(end, c_firstPictureTick));
        p = std::max(p, std::min(end, c_firstPictureTick));
    }
    if (p < end && p < pictureEnd) {
        unsigned r = (m_scrollInUse - (line - c_firstPictureLine)) & 0xFF;
        int stop = std::min(end, pictureEnd);
        const uint32_t* spread = planeSpread().nibbles;
        uint8_t color = m_curColor;
        while (p < stop) {
            int i = p - c_firstPictureTick;
            int column = i >> 4;
            unsigned offset = unsigned(column) * 256 + r;
            // The column's eight colours, the leftmost in the top nibble.
            uint32_t colors = spread[m_videoMemory[0x8000 + offset]] << 3 | spread[m_videoMemory[0xA000 + offset]] << 2 |
                              spread[m_videoMemory[0xC000 + offset]] << 1 | spread[m_videoMemory[0xE000 + offset]];
            int columnStart = c_firstPictureTick + column * 16;
            int columnEnd = std::min(stop, columnStart + 16);
            // A whole column is drawn in place; a part of one is drawn whole aside and the
            // part copied.
            bool whole = p == columnStart && columnEnd == columnStart + 16;
            uint32_t partial[16];
            uint32_t* out = whole ? row + columnStart : partial;
            if (m_512px) {
                for (int k = 0; k < 8; k++) {
                    unsigned c = (colors >> (28 - 4 * k)) & 0xF;
                    out[2 * k] = pal[c & 3];
                    out[2 * k + 1] = pal[c & 0xC];
                }
            } else {
                for (int k = 0; k < 8; k++) {
                    uint32_t pixel = pal[(colors >> (28 - 4 * k)) & 0xF];
                    out[2 * k] = pixel;
                    out[2 * k + 1] = pixel;
                }
            }
            if (!whole)
                std::memcpy(row + p, partial + (p - columnStart), size_t(columnEnd - p) * sizeof(uint32_t));
            p = columnEnd;
            color = uint8_t(colors >> (28 - 4 * (((p - 1 - columnStart) >> 1) & 7)) & 0xF);
        }
        m_curColor = color;
    }
    fillBorder(p, end);
    // The colour under the beam: the last picture pixel while the beam is inside the
    // picture, else the border.
    if (to <= c_firstPictureTick || to > pictureEnd)
        m_curColor = m_borderColor;
}

void VectorRenderer::setPaletteColor(uint8_t value)
{
    uint64_t t = nowPlus(27);
    uint32_t color = colorOf(value);
    uint32_t grey = uint32_t(greyLevel(value)) * 0x010101;
    // A write of the value the entry holds changes nothing: the raster is not drawn up to
    // the beam for it (programs write the palette in tight loops).
    int pos = beamPosition(t);
    uint8_t under = pos < 0 ? m_curColor : colorBefore(pos);
    if (m_colorPalette[under] == color && m_greyPalette[under] == grey)
        return;
    advanceTo(t);
    if (m_skipDrawing) {
        stateChanged();
        advanceTo(t);
    }
    stateChanged();
    m_colorPalette[m_curColor] = color;
    m_greyPalette[m_curColor] = grey;
}

void VectorRenderer::set512pxMode(bool mode)
{
    if (mode == m_512px)
        return;
    stateChanged();
    advanceTo(nowPlus(34));
    m_512px = mode;
}

void VectorRenderer::vidMemWriteNotify(unsigned addr)
{
    stateChanged();
    // The write lands 40 ticks on. Only a byte that the beam has passed since the raster
    // was last drawn must be drawn with its old value first; anywhere else the write shows
    // (or has shown) as it would, so the drawing waits and is done in longer spans.
    uint64_t t = nowPlus(40);
    int pos = beamPosition(t);
    if (pos <= m_beamPos || addr < 0x8000)
        return;
    uint8_t scroll = m_scrollLatched ? m_scrollInUse : m_scroll;
    unsigned offset = addr & 0x1FFF;
    int line = c_firstPictureLine + int((scroll - offset) & 0xFF);
    int start = line * c_ticksPerLine + c_firstPictureTick + int(offset >> 8) * 16;
    if (start < pos && start + 16 > m_beamPos)
        advanceTo(t);
}

void VectorRenderer::setBorderColor(uint8_t color)
{
    color &= 0xF;
    if (color == m_borderColor)
        return;
    stateChanged();
    advanceTo(nowPlus(48));
    m_borderColor = color;
}

void VectorRenderer::setLineOffset(uint8_t offset)
{
    if (offset == m_scroll)
        return;
    stateChanged();
    advanceTo(nowPlus(48));
    m_scroll = offset;
}

void VectorRenderer::setColorMode(bool color)
{
    if (color == m_colorMode)
        return;
    m_colorMode = color;
    m_palette = color ? m_colorPalette : m_greyPalette;
    // What is drawn already keeps its colours; the next frames show the new palette.
    stateChanged();
}

void VectorRenderer::toggleColorMode()
{
    setColorMode(!m_colorMode);
}

void VectorRenderer::toggleCropping()
{
    m_visibleArea = !m_visibleArea;
    stateChanged();
    prepareFrame();
}

void VectorRenderer::prepareFrame()
{
    if (m_visibleArea) {
        m_frame.width = c_visibleWidth;
        m_frame.height = c_visibleHeight;
        m_frame.aspectRatio = c_fullAspect;
    } else {
        m_frame.width = c_pictureWidth;
        m_frame.height = c_pictureHeight;
        m_frame.aspectRatio = c_croppedAspect;
    }
}

void VectorRenderer::buildFrame()
{
    swapBuffers();
    int width = m_visibleArea ? c_visibleWidth : c_pictureWidth;
    int height = m_visibleArea ? c_visibleHeight : c_pictureHeight;
    if (m_frame.pixels.size() < size_t(width) * size_t(height))
        m_frame.pixels.resize(size_t(width) * size_t(height));
    const int firstRow = m_visibleArea ? 0 : c_firstPictureLine - c_firstVisibleLine;
    const int firstColumn = m_visibleArea ? 0 : c_firstPictureTick - c_firstVisibleTick;
    for (int y = 0; y < height; y++)
        std::memcpy(m_frame.pixels.data() + size_t(y) * size_t(width),
                    m_lineBuffer + size_t(firstRow + y) * c_visibleWidth + firstColumn, size_t(width) * 4);
    prepareFrame();
}

void VectorRenderer::renderFrame()
{
    buildFrame();
}

void VectorRenderer::prepareDebugScreen()
{
    if (g_emulation)
        advanceTo(g_emulation->getCurClock());
    m_isForcedUpdate = true;
    renderFrame();
}

void VectorRenderer::operate()
{
    advanceTo(m_curClock);
    bool changed = m_changedThisFrame;
    m_frameStart = m_curClock;
    m_beamPos = 0;
    m_scrollLatched = false;
    m_curClock += uint64_t(c_ticksPerFrame) * m_tick;
    // A frame the same as the last one needs no copy: the window still holds it. A change
    // behind the beam shows only in the frame after it, so that one is copied too.
    if (changed || m_changedLastFrame)
        renderFrame();
    m_changedLastFrame = changed;
    m_skipDrawing = !changed;
    m_changedThisFrame = false;
    if (m_core)
        m_core->vrtc(true);
    else if (g_emulation)
        g_emulation->screenUpdateReq();
    m_curColor = 0;
    m_last512px = m_512px;
}
