// The Vector-06C raster at 12 MHz pixel ticks. A line is 768 ticks (64 us), a frame 312
// lines. The beam position counts ticks from the frame interrupt, which falls 189 ticks
// into line 0. Lines 24-311, ticks 124-749 are visible;
// the picture is lines 40-295, ticks 181-692: 32 columns of 16 ticks, each a byte of every
// plane (8000 bit 3 of the colour, A000 bit 2, C000 bit 1, E000 bit 0) shown as 8 pixels of
// 2 ticks in the 256-pixel mode, or as 16 pixels of one tick in the 512-pixel mode (even
// ticks the colour's bits 0-1, odd ticks bits 2-3).
//
// The palette register writes the entry of the colour the beam is sending at that moment,
// which is why programs set the border to an index and write the palette on the border.
//
// A line is drawn once the beam has left it, from its recipe: the registers at its start,
// the palette, border and mode writes at their ticks on it, and its screen row. The line
// buffer holds each line in three slots; where the recipe is one a slot was drawn from,
// that slot is shown as it is, so a still picture, or one that flickers between two
// (however many palette writes make them), costs no drawing. A screen write to a byte the
// beam has passed on the line it is on draws that line up to the beam first. A finished
// frame is copied out of the slots only when it is taken, and only the rows that differ
// from what the frame buffer holds.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/Memory.h"
#include "core/Platform.h"
#include "core/Cpu.h"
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
// the top nibble, at the plane's colour bit (8000 bit 3 ... E000 bit 0): the four planes'
// spreads or-ed give a column's colours.
struct PlaneSpread {
    uint32_t nibbles[4][256];
    PlaneSpread()
    {
        for (unsigned b = 0; b < 256; b++) {
            uint32_t n = 0;
            for (int k = 0; k < 8; k++)
                if (b & (0x80u >> k))
                    n |= 1u << (28 - 4 * k);
            for (int plane = 0; plane < 4; plane++)
                nibbles[plane][b] = n << (3 - plane);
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

// The pixel of every palette byte, in colour and in grey.
struct PixelTables {
    uint32_t color[256];
    uint32_t grey[256];
    PixelTables()
    {
        for (int v = 0; v < 256; v++) {
            color[v] = colorOf(uint8_t(v));
            grey[v] = uint32_t(greyTable().level[v]) * 0x010101;
        }
    }
};

const PixelTables& pixelTables()
{
    static const PixelTables tables;
    return tables;
}

// A bit for each of the sixteen palette bytes that differ, eight bytes a word: a byte's
// top bit is set where any of its bits is, and the top bits are gathered by a multiply.
unsigned differingBytes(const uint8_t* a, const uint8_t* b)
{
    unsigned mask = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (int c = 0; c < 16; c++)
        mask |= unsigned(a[c] != b[c]) << c;
#else
    for (int half = 0; half < 2; half++) {
        uint64_t x, y;
        std::memcpy(&x, a + 8 * half, sizeof(x));
        std::memcpy(&y, b + 8 * half, sizeof(y));
        x ^= y;
        const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
        uint64_t top = (x | ((x & low7) + low7)) & 0x8080808080808080ull;
        mask |= unsigned(((top >> 7) * 0x0102040810204080ull) >> 56) << (8 * half);
    }
#endif
    return mask;
}

} // namespace

uint8_t VectorRenderer::greyLevel(uint8_t value)
{
    return greyTable().level[value];
}

VectorRenderer::VectorRenderer()
{
    m_lineBuffer = new uint32_t[c_slots * size_t(c_visibleWidth) * c_visibleHeight]();
    if (scheduler())
        m_tick = uint64_t(std::max<int64_t>(1, masterFrequency() / 12000000));
    // The beam position divides the clocks since the frame's start (fewer than 2^18 ticks)
    // by the tick; a multiplier m = ceil(2^k / tick) with k = 18 + 2 * (bits of the tick)
    // gives the exact quotient of every such count, within 64 bits for ticks below 2^13.
    if (m_tick < 8192) {
        int bits = 0;
        while ((uint64_t(1) << bits) <= m_tick)
            bits++;
        m_tickShift = 18 + 2 * bits;
        m_tickMultiplier = ((uint64_t(1) << m_tickShift) + m_tick - 1) / m_tick;
    }
    m_frame.width = c_pictureWidth;
    m_frame.height = c_pictureHeight;
    m_frame.aspectRatio = c_croppedAspect;
    m_frame.pixels.resize(size_t(c_pictureWidth) * c_pictureHeight);
    m_prevFrame.pixels.resize(size_t(c_pictureWidth) * c_pictureHeight);
    m_prevFrame.width = c_pictureWidth;
    m_prevFrame.height = c_pictureHeight;
    m_prevFrame.aspectRatio = c_croppedAspect;
    m_colorTable = pixelTables().color;
    m_greyTable = pixelTables().grey;
    m_colors = m_colorTable;
    stateChanged();
    invalidateFrameRows();
    restartPendingLine();
    // The first operate runs at once and starts the first frame.
    m_curClock = masterClock();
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
    m_lineClocks = 0;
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
    uint64_t now = masterClock();
    return now + uint64_t(ticks) * m_tick;
}

void VectorRenderer::stateChanged()
{
    std::fill(std::begin(m_rowColorsMadeAt), std::end(m_rowColorsMadeAt), 0);
    std::fill(std::begin(m_rowUsedMadeAt), std::end(m_rowUsedMadeAt), 0);
    for (auto& slot : m_drawn)
        for (LineRecipe& recipe : slot)
            recipe.eventCount = c_noRecipe;
    m_drawnThisFrame = true;
}

void VectorRenderer::invalidateFrameRows()
{
    std::fill(std::begin(m_frameRowDrawing), std::end(m_frameRowDrawing), c_unknownDrawing);
    std::fill(std::begin(m_prevFrameRowDrawing), std::end(m_prevFrameRowDrawing), c_unknownDrawing);
}

int VectorRenderer::beamPosition(uint64_t clock) const
{
    if (clock <= m_frameStart)
        return -1;
    uint64_t clocks = clock - m_frameStart;
    if (clocks >= uint64_t(c_ticksPerFrame) * m_tick)
        return c_ticksPerFrame - 1;
    uint64_t ticks = m_tickMultiplier ? (clocks * m_tickMultiplier) >> m_tickShift : clocks / m_tick;
    int elapsed = int(ticks) + c_intPosition;
    return std::min(elapsed, c_ticksPerFrame - 1);
}

OVRIX_ALWAYS_INLINE uint8_t VectorRenderer::colorBefore(int pos)
{
    // As the raster leaves it: the last picture pixel inside the picture, else the border.
    // Unsigned, a position before the first tick falls outside the picture.
    unsigned last = unsigned(pos - 1);
    unsigned line = last / c_ticksPerLine;
    unsigned i = last - line * c_ticksPerLine - unsigned(c_firstPictureTick);
    if (line - unsigned(c_firstPictureLine) > unsigned(c_lastPictureLine - c_firstPictureLine) ||
        i >= unsigned(c_pictureWidth) || !m_videoMemory)
        return m_borderColor;
    uint8_t scroll = m_scrollLatched || pos <= c_scrollLatchPosition ? m_scrollInUse : m_scroll;
    uint32_t colors = screenRowColors((scroll - (line - c_firstPictureLine)) & 0xFF)[i >> 4];
    return uint8_t((colors >> (28 - 4 * ((i >> 1) & 7))) & 0xF);
}

void VectorRenderer::advanceTo(uint64_t clock)
{
    advanceToPosition(beamPosition(clock));
}

// Out of line, so that a register write within the line needs no stack frame.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void VectorRenderer::advanceLines(int pos)
{
    int line = pos / c_ticksPerLine;
    while (m_pendingLine < line)
        finishPendingLine();
    m_beamPos = pos;
}

void VectorRenderer::restartPendingLine()
{
    std::memcpy(m_pending.palette, m_paletteBytes, sizeof(m_paletteBytes));
    m_pending.border = m_borderColor;
    m_pending.mode512 = m_512px;
    m_pending.eventCount = 0;
}

void VectorRenderer::finishPendingLine()
{
    int line = m_pendingLine;
    if (line >= c_firstVisibleLine && line < c_linesPerFrame) {
        if (line >= c_firstPictureLine && line <= c_lastPictureLine && m_videoMemory) {
            m_pending.row = uint8_t(m_scrollInUse - (line - c_firstPictureLine));
            m_pending.rowWrites = m_rowWrites[m_pending.row];
        } else {
            m_pending.row = 0;
            m_pending.rowWrites = 0;
        }
        size_t size = offsetof(LineRecipe, events) + m_pending.eventCount * sizeof(RasterEvent);
        // Most lines have no changes on them: their recipes are compared as three words.
        static_assert(offsetof(LineRecipe, events) == 3 * sizeof(uint64_t), "a recipe's start is three words");
        // The pending recipe's words are loaded once for all the slots.
        uint64_t pending0, pending1, pending2;
        std::memcpy(&pending0, reinterpret_cast<const char*>(&m_pending), sizeof(uint64_t));
        std::memcpy(&pending1, reinterpret_cast<const char*>(&m_pending) + 8, sizeof(uint64_t));
        std::memcpy(&pending2, reinterpret_cast<const char*>(&m_pending) + 16, sizeof(uint64_t));
        auto sameAs = [&](const LineRecipe& drawn) {
            uint64_t a0, a1, a2;
            std::memcpy(&a0, reinterpret_cast<const char*>(&drawn), sizeof(uint64_t));
            std::memcpy(&a1, reinterpret_cast<const char*>(&drawn) + 8, sizeof(uint64_t));
            std::memcpy(&a2, reinterpret_cast<const char*>(&drawn) + 16, sizeof(uint64_t));
            // The third word holds the event count.
            if (((a0 ^ pending0) | (a1 ^ pending1) | (a2 ^ pending2)) != 0)
                return false;
            return m_pending.eventCount == 0 ||
                   std::memcmp(drawn.events, m_pending.events, m_pending.eventCount * sizeof(RasterEvent)) == 0;
        };
        int slot = m_shownSlot[line];
        if (m_pendingFrom > 0) {
            // Drawn in parts into the shown slot; a line so drawn may hold memory older
            // than its recipe says.
            drawPending(c_ticksPerLine, slot);
            m_drawn[slot][line].eventCount = c_noRecipe;
        } else if (!sameAs(m_drawn[slot][line])) {
            int match = -1;
            for (int other = 0; other < c_slots && match < 0; other++)
                if (other != slot && sameAs(m_drawn[other][line]))
                    match = other;
            if (match < 0)
                match = slotOfSamePixels(line);
            if (match < 0) {
                match = freeSlot(line);
                const LineRecipe& old = m_drawn[match][line];
                m_borderKept = old.eventCount == 0 && !old.mode512 && m_pending.eventCount == 0 &&
                               !m_pending.mode512 && old.palette[old.border] == m_pending.palette[m_pending.border];
                drawPending(c_ticksPerLine, match);
                m_borderKept = false;
                std::memcpy(&m_drawn[match][line], &m_pending, size);
                if (line >= c_firstPictureLine && line <= c_lastPictureLine && m_videoMemory)
                    std::memcpy(m_slotColors[match][line - c_firstPictureLine], screenRowColors(m_pending.row),
                                sizeof(m_slotColors[0][0]));
            }
            if (match != slot) {
                m_shownSlot[line] = uint8_t(match);
                m_drawnThisFrame = true;
            }
        }
    }
    m_pendingLine = line + 1;
    m_pendingFrom = 0;
    restartPendingLine();
    m_lineClocks = 0;
}

int VectorRenderer::slotOfSamePixels(int line)
{
    // A picture line of the 256-pixel mode with no changes on it is its border's palette
    // byte and, at each pixel, the byte of the pixel's colour: a slot drawn so from the
    // same colours with the same bytes for the colours they hold (and the border) has its
    // pixels, whatever the other entries (programs cycle the palette).
    if (line < c_firstPictureLine || line > c_lastPictureLine || !m_videoMemory || m_pending.mode512 ||
        m_pending.eventCount != 0)
        return -1;
    const unsigned row = m_pending.row;
    const uint32_t* colors = screenRowColors(row);
    // Rows that differ mostly do so in their first columns: those are compared in place.
    uint64_t head;
    std::memcpy(&head, colors, sizeof(head));
    for (int slot = 0; slot < c_slots; slot++) {
        LineRecipe& drawn = m_drawn[slot][line];
        if (drawn.eventCount != 0 || drawn.mode512 || drawn.palette[drawn.border] != m_pending.palette[m_pending.border])
            continue;
        const uint32_t* slotColors = m_slotColors[slot][line - c_firstPictureLine];
        uint64_t slotHead;
        std::memcpy(&slotHead, slotColors, sizeof(slotHead));
        if (slotHead != head || std::memcmp(slotColors, colors, sizeof(m_slotColors[0][0])) != 0)
            continue;
        if (differingBytes(drawn.palette, m_pending.palette) & colorsUsed(row))
            continue;
        // Its recipe is now this one, which an exact match finds next time.
        std::memcpy(&drawn, &m_pending, offsetof(LineRecipe, events));
        return slot;
    }
    return -1;
}

unsigned VectorRenderer::colorsUsed(unsigned row)
{
    uint64_t made = uint64_t(m_rowWrites[row]) << 1 | 1;
    if (m_rowUsedMadeAt[row] == made)
        return m_rowUsed[row];
    // Each byte of the colours as the two colours its nibbles hold.
    static const struct ByteColors {
        uint16_t mask[256];
        ByteColors()
        {
            for (int b = 0; b < 256; b++)
                mask[b] = uint16_t(1u << (b & 15) | 1u << (b >> 4));
        }
    } byteColors;
    const uint32_t* colors = screenRowColors(row);
    unsigned used = 0;
    for (int column = 0; column < 32; column++) {
        uint32_t w = colors[column];
        used |= byteColors.mask[w & 0xFF] | byteColors.mask[(w >> 8) & 0xFF] | byteColors.mask[(w >> 16) & 0xFF] |
                byteColors.mask[w >> 24];
    }
    m_rowUsed[row] = uint16_t(used);
    m_rowUsedMadeAt[row] = made;
    return used;
}

void VectorRenderer::prepareLineClocks()
{
    // Off (no clocks) where the line is not all in the frame, where the line's row may
    // still change with the scroll latch, and where the tick needs a division.
    m_lineClocks = 0;
    const int line = m_pendingLine;
    const int first = line * c_ticksPerLine - c_intPosition;
    if (first < 0 || line >= c_linesPerFrame || (line >= c_firstPictureLine && !m_scrollLatched) ||
        !m_tickMultiplier)
        return;
    m_lineBase = line * c_ticksPerLine;
    m_lineClock = m_frameStart + uint64_t(first) * m_tick;
    m_lineClocks = uint64_t(c_ticksPerLine) * m_tick;
    m_linePicture = line >= c_firstPictureLine && line <= c_lastPictureLine && m_videoMemory;
    m_lineRow = uint8_t(m_scrollInUse - (line - c_firstPictureLine));
}

#if defined(__GNUC__)
__attribute__((noinline))
#endif
void VectorRenderer::drawPendingToBeam()
{
    int line = m_pendingLine;
    int tick = m_beamPos - line * c_ticksPerLine;
    if (line >= c_firstVisibleLine && line < c_linesPerFrame && tick > m_pendingFrom) {
        if (m_pendingFrom == 0) {
            // The first part goes to a free slot, over a copy of the line as it was shown
            // (what a frame built now shows past the beam).
            int shown = m_shownSlot[line];
            int slot = freeSlot(line);
            size_t row = size_t(line - c_firstVisibleLine);
            std::memcpy(m_lineBuffer + (size_t(slot) * c_visibleHeight + row) * c_visibleWidth,
                        m_lineBuffer + (size_t(shown) * c_visibleHeight + row) * c_visibleWidth,
                        c_visibleWidth * sizeof(uint32_t));
            m_drawn[slot][line].eventCount = c_noRecipe;
            m_shownSlot[line] = uint8_t(slot);
        }
        drawPending(tick, m_shownSlot[line]);
        m_pendingFrom = tick;
    }
    // Every change so far is at the beam or behind it: the rest of the line starts from
    // the registers.
    restartPendingLine();
}

int VectorRenderer::freeSlot(int line) const
{
    int slot = 0;
    while (slot == m_finishedSlots[0][line] || slot == m_finishedSlots[1][line])
        slot++;
    return slot;
}

void VectorRenderer::drawPending(int to, int slot)
{
    const int line = m_pendingLine;
    uint32_t* row = m_lineBuffer + (size_t(slot) * c_visibleHeight + size_t(line - c_firstVisibleLine)) * c_visibleWidth;
    uint8_t pal[16];
    std::memcpy(pal, m_pending.palette, sizeof(pal));
    uint8_t border = m_pending.border;
    bool mode512 = m_pending.mode512 != 0;
    int p = m_pendingFrom;
    for (int i = 0; i < m_pending.eventCount; i++) {
        const RasterEvent& event = m_pending.events[i];
        int stop = std::min<int>(event.tick, to);
        if (stop > p) {
            renderLine(row, line, p, stop, pal, border, mode512);
            p = stop;
        }
        if (event.kind < 16)
            pal[event.kind] = event.value;
        else if (event.kind == c_borderEvent)
            border = event.value;
        else
            mode512 = event.value != 0;
    }
    if (to > p)
        renderLine(row, line, p, to, pal, border, mode512);
    m_slotDrawing[slot][line - c_firstVisibleLine] = ++m_drawings;
    m_drawnThisFrame = true;
}

void VectorRenderer::renderLine(uint32_t* rowPixels, int line, int from, int to, const uint8_t* palette, uint8_t border,
                                bool mode512)
{
    // The pixels of the sixteen colours, their ticks and the pairs table are kept for the
    // palette, mode and colour mode they were made for: most pictures keep one a while.
    TickTables& tables = m_tickTables;
    if (std::memcmp(tables.palette, palette, sizeof(tables.palette)) != 0 || tables.colors != m_colors ||
        tables.mode512 != mode512) {
        std::memcpy(tables.palette, palette, sizeof(tables.palette));
        tables.colors = m_colors;
        tables.mode512 = mode512;
        tables.pairsMade = false;
        for (int c = 0; c < 16; c++)
            tables.pixels[c] = m_colors[palette[c]];
        // Each colour as the two ticks of its pixel, the first in the low half: the same
        // pixel twice, or in the 512-pixel mode the colour's bits 0-1 and then its bits 2-3.
        for (int c = 0; c < 16; c++) {
            uint32_t first = mode512 ? tables.pixels[c & 3] : tables.pixels[c];
            uint32_t second = mode512 ? tables.pixels[c & 0xC] : tables.pixels[c];
            tables.ticks[c] = uint64_t(first) | uint64_t(second) << 32;
        }
    }
    const uint32_t* pal = tables.pixels;
    from = std::max(from, c_firstVisibleTick);
    int end = std::min(to, c_lastVisibleTick + 1);
    if (from >= end)
        return;
    uint32_t* row = rowPixels - c_firstVisibleTick;
    // The border's pixels on even and odd ticks (different in the 512-pixel mode).
    const uint32_t borderEven = mode512 ? pal[border & 3] : pal[border];
    const uint32_t borderOdd = mode512 ? pal[border & 0xC] : pal[border];
    // Ticks first..last-1 of the border, an even and an odd tick a store.
    auto fillBorder = [row, borderEven, borderOdd](int first, int last) {
        if (first >= last)
            return;
        if (first & 1)
            row[first++] = borderOdd;
        const uint64_t two = uint64_t(borderEven) | uint64_t(borderOdd) << 32;
        for (; first + 2 <= last; first += 2)
            std::memcpy(row + first, &two, sizeof(two));
        if (first < last)
            row[first] = borderEven;
    };
    bool pictureLine = line >= c_firstPictureLine && line <= c_lastPictureLine && m_videoMemory;
    const int pictureEnd = c_firstPictureTick + c_pictureWidth;
    if (!pictureLine || end <= c_firstPictureTick || from >= pictureEnd) {
        if (!m_borderKept)
            fillBorder(from, end);
        return;
    }
    if (!m_borderKept)
        fillBorder(from, c_firstPictureTick);
    const uint64_t* pixelTicks = tables.ticks;
    const uint32_t* rowColors = screenRowColors((m_scrollInUse - (line - c_firstPictureLine)) & 0xFF);
    // The 16 ticks of a column: its eight colours (the leftmost in the top nibble) a pixel
    // (two ticks) a store.
    auto drawColumn = [rowColors, pixelTicks](int column, uint32_t* out) {
        uint32_t colors = rowColors[column];
        for (int k = 0; k < 8; k++)
            std::memcpy(out + 2 * k, &pixelTicks[(colors >> (28 - 4 * k)) & 0xF], sizeof(uint64_t));
    };
    int p = std::max(from, c_firstPictureTick);
    int stop = std::min(end, pictureEnd);
    // A part of a column at either end is drawn whole aside and the part copied.
    auto drawPart = [&](int first, int last) {
        int column = (first - c_firstPictureTick) >> 4;
        int columnStart = c_firstPictureTick + column * 16;
        uint32_t whole[16];
        drawColumn(column, whole);
        std::memcpy(row + first, whole + (first - columnStart), size_t(last - first) * sizeof(uint32_t));
    };
    int firstWhole = c_firstPictureTick + ((p - c_firstPictureTick + 15) & ~15);
    int lastWhole = c_firstPictureTick + ((stop - c_firstPictureTick) & ~15);
    if (firstWhole > lastWhole) {
        drawPart(p, stop);
    } else {
        if (p < firstWhole)
            drawPart(p, firstWhole);
        // Longer runs of whole columns go two pixels a store, from a table of the pixel
        // pairs kept for the palette it was made for (most pictures keep one for a while).
        if (!tables.pairsMade && lastWhole - firstWhole >= 16 * c_minColumnsForPairTable) {
            for (int pair = 0; pair < 256; pair++) {
                tables.pairs[pair][0] = pixelTicks[pair >> 4];
                tables.pairs[pair][1] = pixelTicks[pair & 0xF];
            }
            tables.pairsMade = true;
        }
        if (tables.pairsMade) {
            // A byte of the colours times the 16 bytes of an entry is its offset in the table.
            static_assert(sizeof(tables.pairs[0]) == 16, "a pairs entry is 16 bytes");
            const char* pairs = reinterpret_cast<const char*>(tables.pairs);
            const uint32_t* column = rowColors + ((firstWhole - c_firstPictureTick) >> 4);
            const uint32_t* lastColumn = rowColors + ((lastWhole - c_firstPictureTick) >> 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            for (uint32_t* out = row + firstWhole; column != lastColumn; ++column, out += 16) {
                uint32_t colors = *column;
                std::memcpy(out, pairs + ((colors >> 20) & 0xFF0), 2 * sizeof(uint64_t));
                std::memcpy(out + 4, pairs + ((colors >> 12) & 0xFF0), 2 * sizeof(uint64_t));
                std::memcpy(out + 8, pairs + ((colors >> 4) & 0xFF0), 2 * sizeof(uint64_t));
                std::memcpy(out + 12, pairs + ((colors << 4) & 0xFF0), 2 * sizeof(uint64_t));
            }
#else
            // The columns' bytes as they lie in memory, the leftmost pixels' last in each:
            // a byte loaded is an index with no shift and mask to take it out. Two columns
            // a turn, and an odd one after.
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(column);
            const uint8_t* lastBytes = reinterpret_cast<const uint8_t*>(lastColumn);
            uint32_t* out = row + firstWhole;
            auto put = [pairs](uint32_t* to, uint8_t byte) {
                std::memcpy(to, pairs + size_t(byte) * 16, 2 * sizeof(uint64_t));
            };
            for (; lastBytes - bytes >= 8; bytes += 8, out += 32) {
                put(out, bytes[3]);
                put(out + 4, bytes[2]);
                put(out + 8, bytes[1]);
                put(out + 12, bytes[0]);
                put(out + 16, bytes[7]);
                put(out + 20, bytes[6]);
                put(out + 24, bytes[5]);
                put(out + 28, bytes[4]);
            }
            if (bytes != lastBytes) {
                put(out, bytes[3]);
                put(out + 4, bytes[2]);
                put(out + 8, bytes[1]);
                put(out + 12, bytes[0]);
            }
#endif
        } else {
            for (int t = firstWhole; t < lastWhole; t += 16)
                drawColumn((t - c_firstPictureTick) >> 4, row + t);
        }
        if (lastWhole < stop)
            drawPart(lastWhole, stop);
    }
    if (!m_borderKept)
        fillBorder(pictureEnd, end);
}

#if defined(__GNUC__)
__attribute__((noinline))
#endif
const uint32_t* VectorRenderer::makeScreenRowColors(unsigned row)
{
    uint32_t* colors = m_rowColors[row];
    uint64_t made = uint64_t(m_rowWrites[row]) << 1 | 1;
    const auto& spread = planeSpread().nibbles;
    const uint8_t* bytes = m_videoMemory + 0x8000 + row;
    // Two columns a turn (the loop's steps and test paid once for both).
    for (int column = 0; column < 32; column += 2, bytes += 512) {
        colors[column] = spread[0][bytes[0]] | spread[1][bytes[0x2000]] | spread[2][bytes[0x4000]] |
                         spread[3][bytes[0x6000]];
        colors[column + 1] = spread[0][bytes[0x100]] | spread[1][bytes[0x2100]] | spread[2][bytes[0x4100]] |
                             spread[3][bytes[0x6100]];
    }
    m_rowColorsMadeAt[row] = made;
    return colors;
}

void VectorRenderer::setPaletteColor(uint8_t value)
{
    // The entry written is the colour the beam sends where the write lands (or, as the
    // raster does not go back, where it has been brought to).
    uint64_t t = nowPlus(27);
    if (t - m_lineClock < m_lineClocks && m_pending.eventCount < c_maxLineEvents) {
        // It lands on the line the beam is on: the beam position and the colour from the
        // line's own figures, as beamPosition and colorBefore would give them. No call is
        // made on the way (a row whose colours are to be made again takes the other way).
        int pos = m_lineBase + int(((t - m_lineClock) * m_tickMultiplier) >> m_tickShift);
        int at = std::max(pos, m_beamPos);
        unsigned i = unsigned(at - 1 - m_lineBase) - unsigned(c_firstPictureTick);
        uint8_t under = m_borderColor;
        if (m_linePicture && i < unsigned(c_pictureWidth)) {
            if (m_rowColorsMadeAt[m_lineRow] != (uint64_t(m_rowWrites[m_lineRow]) << 1 | 1))
                return paletteWriteLanding(t, value);
            under = uint8_t((m_rowColors[m_lineRow][i >> 4] >> (28 - 4 * ((i >> 1) & 7))) & 0xF);
        }
        // A write of the value the entry holds changes nothing (programs write the palette
        // in tight loops).
        if (m_paletteBytes[under] == value)
            return;
        m_beamPos = at;
        m_pending.events[m_pending.eventCount++] = RasterEvent{uint16_t(at - m_lineBase), under, value};
        m_paletteBytes[under] = value;
        return;
    }
    paletteWriteLanding(t, value);
}

#if defined(__GNUC__)
__attribute__((noinline))
#endif
void VectorRenderer::paletteWriteLanding(uint64_t t, uint8_t value)
{
    int pos = beamPosition(t);
    uint8_t under = pos < 0 ? 0 : colorBefore(std::max(pos, m_beamPos));
    if (m_paletteBytes[under] == value)
        return;
    advanceToPosition(pos);
    addEvent(under, value);
    m_paletteBytes[under] = value;
    // The next writes are likely to land on this line too.
    prepareLineClocks();
}

void VectorRenderer::set512pxMode(bool mode)
{
    if (mode == m_512px)
        return;
    advanceTo(nowPlus(34));
    addEvent(c_modeEvent, mode);
    m_512px = mode;
}

void VectorRenderer::screenWriteNearBeam(unsigned addr)
{
    // The write lands 40 ticks on. Only a byte that the beam has passed on the line it is
    // on must be drawn with its old value first; anywhere else the write shows (or has
    // shown) as it would, and the lines that show its row are drawn again.
    uint64_t t = nowPlus(40);
    int pos = beamPosition(t);
    int drawnTo = m_pendingLine * c_ticksPerLine + m_pendingFrom;
    uint8_t scroll = m_scrollLatched ? m_scrollInUse : m_scroll;
    if (pos > drawnTo) {
        unsigned offset = addr & 0x1FFF;
        int line = c_firstPictureLine + int((scroll - offset) & 0xFF);
        int start = line * c_ticksPerLine + c_firstPictureTick + int(offset >> 8) * 16;
        if (start < pos && start + 16 > drawnTo) {
            advanceTo(t);
            drawPendingToBeam();
        }
    }
    // Counted after the drawing above, which showed the old value.
    ++m_rowWrites[addr & 0xFF];

    // Until a write would land on the next line, only the rows of the lines from the one
    // the raster has drawn to up to this one can be under the beam.
    m_writeGuardEnd = 0;
    if (pos < 0)
        return;
    int beamLine = pos / c_ticksPerLine;
    int first = std::max(m_pendingLine, c_firstPictureLine);
    int last = std::min(beamLine, c_lastPictureLine);
    if (first > last) {
        m_guardSpan = -1;
    } else {
        m_guardTopRow = uint8_t(scroll - (first - c_firstPictureLine));
        m_guardSpan = last - first;
    }
    m_writeGuardEnd = m_frameStart + uint64_t((beamLine + 1) * c_ticksPerLine - c_intPosition - 40) * m_tick;
}

void VectorRenderer::setBorderColor(uint8_t color)
{
    color &= 0xF;
    if (color == m_borderColor)
        return;
    advanceTo(nowPlus(48));
    addEvent(c_borderEvent, color);
    m_borderColor = color;
}

void VectorRenderer::setLineOffset(uint8_t offset)
{
    if (offset == m_scroll)
        return;
    m_writeGuardEnd = 0;
    // Only the latch at the picture's start reads it.
    advanceTo(nowPlus(48));
    m_scroll = offset;
}

void VectorRenderer::setColorMode(bool color)
{
    if (color == m_colorMode)
        return;
    // What is drawn already keeps its colours; the next frames show the new palette.
    drawPendingToBeam();
    m_colorMode = color;
    m_colors = color ? m_colorTable : m_greyTable;
    stateChanged();
}

void VectorRenderer::toggleColorMode()
{
    setColorMode(!m_colorMode);
}

void VectorRenderer::toggleCropping()
{
    m_visibleArea = !m_visibleArea;
    // The line buffer holds the whole visible area either way; both frames are built anew.
    invalidateFrameRows();
    m_drawnThisFrame = true;
    m_frameDue = true;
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

void VectorRenderer::copyRows(FrameBuffer& buffer, uint64_t* rowDrawing, const uint8_t* slots)
{
    int width = m_visibleArea ? c_visibleWidth : c_pictureWidth;
    int height = m_visibleArea ? c_visibleHeight : c_pictureHeight;
    if (buffer.pixels.size() < size_t(width) * size_t(height)) {
        buffer.pixels.resize(size_t(width) * size_t(height));
        std::fill(rowDrawing, rowDrawing + c_visibleHeight, c_unknownDrawing);
    }
    buffer.width = width;
    buffer.height = height;
    const int firstRow = m_visibleArea ? 0 : c_firstPictureLine - c_firstVisibleLine;
    const int firstColumn = m_visibleArea ? 0 : c_firstPictureTick - c_firstVisibleTick;
    for (int y = 0; y < height; y++) {
        int row = firstRow + y;
        int slot = slots[row + c_firstVisibleLine];
        uint64_t drawing = m_slotDrawing[slot][row];
        if (rowDrawing[row] == drawing)
            continue;
        std::memcpy(buffer.pixels.data() + size_t(y) * size_t(width),
                    m_lineBuffer + (size_t(slot) * c_visibleHeight + size_t(row)) * c_visibleWidth + firstColumn,
                    size_t(width) * 4);
        rowDrawing[row] = drawing;
    }
}

void VectorRenderer::buildFrame(const uint8_t* slots, const uint8_t* prevSlots)
{
    const uint32_t* shown = m_frame.pixels.data();
    swapBuffers();
    bool swapped = m_frame.pixels.data() != shown;
    if (swapped)
        std::swap(m_frameRowDrawing, m_prevFrameRowDrawing);
    copyRows(m_frame, m_frameRowDrawing, slots);
    // The previous frame is the one finished before, whichever the window took last.
    if (swapped)
        copyRows(m_prevFrame, m_prevFrameRowDrawing, prevSlots);
    prepareFrame();
}

void VectorRenderer::renderFrame()
{
    // The raster as it stands (for the debugger): the lines the beam has drawn in this
    // frame, the last finished frame's below. It stays shown until a frame finishes.
    m_frameDue = false;
    buildFrame(m_shownSlot, m_finishedSlots[0]);
}

EmuPixelData VectorRenderer::getPixelData()
{
    if (m_frameDue) {
        m_frameDue = false;
        buildFrame(m_finishedSlots[0], m_finishedSlots[1]);
    }
    return CrtRenderer::getPixelData();
}

void VectorRenderer::prepareDebugScreen()
{
    if (scheduler())
        advanceTo(masterClock());
    drawPendingToBeam();
    m_isForcedUpdate = true;
    renderFrame();
}

void VectorRenderer::operate()
{
    advanceTo(m_curClock);
    // The beam is at the frame's last tick: its last lines are over.
    while (m_pendingLine < c_linesPerFrame)
        finishPendingLine();
    bool changed = m_drawnThisFrame;
    m_frameStart = m_curClock;
    m_beamPos = 0;
    m_pendingLine = 0;
    m_pendingFrom = 0;
    restartPendingLine();
    m_scrollLatched = false;
    m_writeGuardEnd = 0;
    m_lineClocks = 0;
    m_curClock += uint64_t(c_ticksPerFrame) * m_tick;
    std::memcpy(m_finishedSlots[1], m_finishedSlots[0], sizeof(m_shownSlot));
    std::memcpy(m_finishedSlots[0], m_shownSlot, sizeof(m_shownSlot));
    // A frame the same as the last one is not built again: the window still holds it. The
    // one after a change is, so that the previous frame holds the change as well.
    if (changed || m_changedLastFrame)
        m_frameDue = true;
    m_changedLastFrame = changed;
    m_drawnThisFrame = false;
    if (m_core)
        m_core->vrtc(true);
    else
        requestScreenUpdate();
    m_last512px = m_512px;
}
