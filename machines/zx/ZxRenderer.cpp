// The ZX Spectrum raster, drawn T-state by T-state as the beam moves: two pixels a
// T-state, a cell of 8 pixels every 4 T-states. Raster line L, pixel X lies at
// L x (pixels a line) + X; pixel 0 of a line is its first paper pixel, so the left
// border of a displayed line sits at the end of the raster line before it.
//
// The drawing is lazy: the raster is brought up to the beam where what it shows changes
// (a border colour, the shown page, a write to a byte the beam has passed but the raster
// has not drawn yet) and at the end of the frame. A paper cell is drawn only where its
// bitmap byte or attribute differs from those the raster last drew it from, and with
// the border holding one colour only the paper lines are walked.

#include <algorithm>
#include <cstring>
#include <iterator>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Memory.h"
#include "core/Scheduler.h"
#include "cpu/CpuZ80.h"
#include "host/Pal.h"
#include "machines/zx/Zx.h"

namespace {

const int c_rasterWidth = 456;
const int c_rasterLines = 320;
const int c_visibleWidth = 365;
const int c_visibleHeight = 288;
const int c_leftBorder = 50;
// The screen bitmap and its attributes.
const unsigned c_screenBytes = 0x1B00;

struct ModelTiming {
    const char* word;
    int tStatesPerLine;
    int firstPaperLine;
    int linesPerFrame;
    int intRasterPos;
    int firstVisibleLine;
};

const ModelTiming c_timings[] = {
    {"48k", 224, 64, 312, 0, 24},
    {"128k", 228, 63, 311, 0, 23},
    {"pentagon", 224, 81, 320, 156, 32},
};

// The memory a screen page is read from: a Ram of the page's size at least (logged if not).
Ram* screenPageRam(const std::string& name)
{
    Ram* ram = findObjectOfClass<Ram>(name, "Ram");
    if (ram && ram->getSize() < c_screenBytes) {
        emuLog << name << ": a screen page needs " << int(c_screenBytes) << " bytes, the memory has "
               << int(ram->getSize()) << "\n";
        return nullptr;
    }
    return ram;
}

} // namespace

// Bit 0 blue, bit 1 red, bit 2 green, bit 3 bright.
const uint32_t ZxRenderer::palette[16] = {
    0x000000, 0x0000C0, 0xC00000, 0xC000C0, 0x00C000, 0x00C0C0, 0xC0C000, 0xC0C0C0,
    0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF,
};

ZxRenderer::ZxRenderer()
{
    m_raster = new uint32_t[size_t(c_rasterWidth) * c_rasterLines]();
    m_frame.pixels.resize(size_t(c_visibleWidth) * c_visibleHeight);
    m_prevFrame.pixels.resize(size_t(c_visibleWidth) * c_visibleHeight);
    m_frame.width = 256;
    m_frame.height = 192;
    m_frame.aspectRatio = 81.0 / 77.0;
    setModel(ZxModel::Zx128k);
    updateTicksPerTState();
}

ZxRenderer::~ZxRenderer()
{
    delete[] m_raster;
}

void ZxRenderer::initConnections()
{
    CrtRenderer::initConnections();
    m_intOutput = registerOutput("int");
    registerInput("borderColor", [this](unsigned value) { setBorderColor(value); });
    registerInput("screenPage", [this](unsigned value) { setScreenPage(value); });
}

void ZxRenderer::updateTicksPerTState()
{
    // The raster runs on the processor's clock: on the 128K (3.5469 MHz) a frame is 70908
    // of the processor's T-states, not of 3.5 MHz ones.
    if (m_cpu && m_cpu->getKDiv() > 0)
        m_ticksPerTState = m_cpu->getKDiv();
    else if (scheduler())
        m_ticksPerTState = int(std::max<int64_t>(1, masterFrequency() / 3500000));
}

void ZxRenderer::setModel(ZxModel model)
{
    const ModelTiming& timing = c_timings[int(model)];
    m_model = model;
    m_tStatesPerLine = timing.tStatesPerLine;
    m_pixelsPerLine = timing.tStatesPerLine * 2;
    m_firstPaperLine = timing.firstPaperLine;
    m_linesPerFrame = timing.linesPerFrame;
    m_intRasterPos = timing.intRasterPos;
    m_firstVisibleLine = timing.firstVisibleLine;
    m_rasterPos = m_intRasterPos;
    m_changedThisFrame = true;
    m_borderSteady = false;
    m_rasterBorder = -1;
    std::fill(std::begin(m_drawnWhole), std::end(m_drawnWhole), 0u);
    for (BufferBuild& buffer : m_bufferBuilds)
        buffer = BufferBuild();
}

const EmuPropertyTable* ZxRenderer::propertyTable() const
{
    using P = EmuProperties<ZxRenderer>;
    static const EmuPropertyTable table(CrtRenderer::propertyTable(), {
        P::custom(
            "cpu",
            [](ZxRenderer& renderer, const EmuValuesList& values) {
                if (!setLinkProperty(values, renderer.m_cpu, "CpuZ80"))
                    return false;
                renderer.updateTicksPerTState();
                return true;
            },
            nullptr),
        P::custom(
            "mode",
            [](ZxRenderer& renderer, const EmuValuesList& values) {
                for (int model = 0; model < 3; model++)
                    if (values[0].asString() == c_timings[model].word) {
                        renderer.setModel(ZxModel(model));
                        return true;
                    }
                return false;
            },
            nullptr),
        P::words<bool>("colorMode", {{"color", true}, {"mono", false}}, &ZxRenderer::m_color, &ZxRenderer::m_color),
        P::yesNo("visibleArea", &ZxRenderer::m_visibleArea),
        P::custom(
            "screenMemory",
            [](ZxRenderer& renderer, const EmuValuesList& values) {
                if (!values[1].isInt() || (values[1].asInt() != 0 && values[1].asInt() != 1))
                    return false;
                Ram* ram = screenPageRam(values[0].asString());
                if (!ram)
                    return false;
                renderer.m_screen[values[1].asInt()] = ram->getDataPtr();
                return true;
            },
            nullptr),
        P::custom("crtMode", nullptr, [](ZxRenderer&) { return "256\xC3\x97" "192@50Hz"; }),
    });
    return &table;
}

std::string ZxRenderer::getDebugInfo()
{
    if (!m_cpu)
        return "";
    advanceTo(m_cpu->getClock() + uint64_t(8 * m_ticksPerTState));
    uint64_t elapsed = m_cpu->getClock() > m_frameStart ? m_cpu->getClock() - m_frameStart : 0;
    int64_t n = int64_t(elapsed / uint64_t(m_ticksPerTState));
    return "CRT:\nT-State:" + std::to_string(n) + "\nL:" + std::to_string(n / m_tStatesPerLine) +
           " P:" + std::to_string((n + m_tStatesPerLine - 1) % m_tStatesPerLine) + "\n";
}

// The scheduler sees only the two edges of the interrupt: the raster is drawn up to the
// beam at every change of what it shows and at the end of the frame, which gives the same
// picture as drawing it line by line.
void ZxRenderer::operate()
{
    uint64_t t = uint64_t(m_ticksPerTState);
    advanceTo(m_curClock + 8 * t);
    if (m_intActive) {
        m_intActive = false;
        if (m_intOutput)
            m_intOutput->setValue(0);
        m_curClock += uint64_t(m_tStatesPerLine * m_linesPerFrame - 32) * t;
        return;
    }
    // A new frame: what is drawn from now on belongs to it. When the screen, the border,
    // the page and the FLASH phase stayed as they were through the whole last frame, the
    // raster already holds this frame's picture: it is only drawn again from the first
    // change on.
    m_skipDrawing = !m_changedThisFrame && (m_frameCounter & 0x10) == m_lastFlashPhase;
    m_changedThisFrame = false;
    // A frame that kept one border colour throughout left all of its border in that colour
    // (drawn then, or already so): the next frame leaves it as it is while the colour stays.
    m_rasterBorder = m_borderSteady ? m_borderColor : -1;
    m_borderSteady = true;
    m_lastFlashPhase = m_frameCounter & 0x10;
    m_frameStart = m_curClock;
    m_rasterPos = m_intRasterPos;
    m_intActive = true;
    m_curClock += 32 * t;
    renderFrame();
    requestScreenUpdate();
    if (m_intOutput)
        m_intOutput->setValue(1);
}

// m_rasterPos counts the T-states of the current frame drawn so far, from the raster
// position at which the frame's interrupt rose; past the end of the raster it wraps to
// its first line (on the Pentagon the top lines are drawn after the interrupt's line).
void ZxRenderer::advanceTo(uint64_t clock)
{
    int frameLength = m_tStatesPerLine * m_linesPerFrame;
    uint64_t elapsed = clock > m_frameStart ? (clock - m_frameStart) / uint64_t(m_ticksPerTState) : 0;
    int64_t target = std::min<int64_t>(int64_t(m_intRasterPos) + int64_t(elapsed), int64_t(m_intRasterPos) + frameLength);
    if (m_skipDrawing) {
        if (m_rasterPos < target)
            m_rasterPos = int(target);
        return;
    }
    m_rasterDirty = true;
    if (m_rasterBorder == int(m_borderColor)) {
        // All of the shown border holds its colour already: only the paper's T-states of
        // the paper lines are drawn. Paper never lies before the interrupt's raster
        // position or past the frame's end: no wrap.
        const int64_t paperStart = int64_t(m_firstPaperLine) * m_tStatesPerLine;
        const int64_t first = std::max<int64_t>(m_rasterPos, paperStart);
        const int64_t end = std::min<int64_t>(target, paperStart + 192 * int64_t(m_tStatesPerLine));
        if (m_rasterPos < target)
            m_rasterPos = int(target);
        if (first >= end)
            return;
        const int paperTStates = 256 / 2;
        int line = int(first / m_tStatesPerLine);
        int from = int(first % m_tStatesPerLine);
        for (int64_t lineStart = int64_t(line) * m_tStatesPerLine; lineStart < end;
             lineStart += m_tStatesPerLine, line++, from = 0) {
            int to = int(std::min<int64_t>(paperTStates - 1, end - 1 - lineStart));
            if (from <= to)
                drawLine(line, from, to);
        }
        return;
    }
    // Only what a frame shows is drawn: of raster line L the start (to the right border's
    // end) when L is a shown line, and the end (the left border of the line below) when
    // L + 1 is. Neither part holds paper between them.
    const int shownEnd = c_visibleWidth - c_leftBorder;
    const int leftBorderStart = m_tStatesPerLine - (c_leftBorder + 7) / 8 * 4;
    while (m_rasterPos < target) {
        int pos = m_rasterPos % frameLength;
        int line = pos / m_tStatesPerLine;
        int from = pos % m_tStatesPerLine;
        int to = int(std::min<int64_t>(m_tStatesPerLine - 1, from + (target - m_rasterPos) - 1));
        m_rasterPos += to - from + 1;
        int shownLine = line - m_firstVisibleLine;
        if (shownLine >= 0 && shownLine < c_visibleHeight && from < (shownEnd + 7) / 8 * 4)
            drawLine(line, from, std::min(to, (shownEnd + 7) / 8 * 4 - 1));
        if (shownLine >= -1 && shownLine < c_visibleHeight - 1 && to >= leftBorderStart)
            drawLine(line, std::max(from, leftBorderStart), to);
    }
}

namespace {

// The eight pixels of a bitmap byte as masks, bit 7 first: a cell is paper ^ ((ink ^ paper)
// & mask), which the compiler does in vector registers.
struct PixelMasks {
    uint32_t masks[256][8];
    PixelMasks()
    {
        for (int byte = 0; byte < 256; byte++)
            for (int n = 0; n < 8; n++)
                masks[byte][n] = (byte & (0x80 >> n)) ? ~0u : 0u;
    }
};
const PixelMasks c_pixelMasks;

// Paper and ink ^ paper of an attribute whose bit 7 tells that ink and paper are swapped.
struct CellColours {
    uint32_t paper[256];
    uint32_t difference[256];
    CellColours()
    {
        for (int attr = 0; attr < 256; attr++) {
            unsigned inkIndex = unsigned(attr & 7) | unsigned((attr >> 3) & 8);
            unsigned paperIndex = unsigned(attr >> 3) & 15;
            if (attr & 0x80)
                std::swap(inkIndex, paperIndex);
            paper[attr] = ZxRenderer::palette[paperIndex];
            difference[attr] = ZxRenderer::palette[inkIndex] ^ ZxRenderer::palette[paperIndex];
        }
    }
};
const CellColours c_cellColours;

} // namespace

void ZxRenderer::drawLine(int line, int from, int to)
{
    if (line < 0 || line >= m_linesPerFrame || from > to)
        return;
    uint32_t* row = m_raster + size_t(line) * size_t(m_pixelsPerLine);
    int y = line - m_firstPaperLine;
    bool paperLine = y >= 0 && y < 192;
    const uint8_t* screen = m_screen[m_screenPage];
    // The Pentagon's raster changes at any T-state (two pixels each), the others' at a
    // cell's (8 pixels) only.
    bool tStateExact = m_model == ZxModel::Pentagon;
    int firstPixel = tStateExact ? from * 2 : from / 4 * 8;
    int endPixel = tStateExact ? to * 2 + 2 : to / 4 * 8 + 8;
    const uint32_t border = palette[m_borderColor];
    int paperEnd = paperLine ? 256 : 0;
    if (endPixel > paperEnd) {
        int borderStart = std::max(firstPixel, paperEnd);
        if (m_rasterBorder != m_borderColor && borderStart < endPixel) {
            std::fill(row + borderStart, row + endPixel, border);
            m_lineBuilds[line] = m_buildNo;
        }
        endPixel = borderStart;
    }
    if (firstPixel < endPixel) {
        static const uint8_t c_noScreen[32] = {};
        const bool flashPhase = (m_frameCounter & 0x10) != 0;
        const uint8_t attrMask = flashPhase ? 0xFF : 0x7F;
        const unsigned lineOffset = unsigned(((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2));
        const unsigned attrOffset = 0x1800 + unsigned(y >> 3) * 32;
        const uint8_t* bitmap = screen ? screen + lineOffset : c_noScreen;
        const uint8_t* attrs = screen ? screen + attrOffset : c_noScreen;
        int cell = firstPixel / 8;
        const int lastCell = (endPixel - 1) / 8;
        // A cell begun by an earlier call keeps the bytes the beam latched then.
        if ((from % 4) != 0 && !m_latchStale) {
            drawCell(line, y, cell, m_pixelByte, m_attrByte & attrMask, firstPixel - cell * 8,
                     std::min(endPixel - cell * 8, 8));
            cell++;
        }
        if (cell <= lastCell) {
            // Only the cells whose bytes differ from those the raster holds are drawn.
            uint32_t span = (lastCell == 31 ? ~0u : (2u << lastCell) - 1) & ~((1u << cell) - 1);
            for (uint32_t cells = cellsToDraw(y, bitmap, attrs, attrMask) & span; cells; cells &= cells - 1) {
                int n = __builtin_ctz(cells);
                drawCell(line, y, n, bitmap[n], attrs[n] & attrMask, std::max(firstPixel - n * 8, 0),
                         std::min(endPixel - n * 8, 8));
            }
            m_pixelByte = bitmap[lastCell];
            m_attrByte = attrs[lastCell];
        }
    }
    m_latchStale = false;
}

uint32_t ZxRenderer::cellsToDraw(int y, const uint8_t* bitmap, const uint8_t* attrs, uint8_t attrMask) const
{
    uint32_t same = 0;
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi8(char(attrMask));
    for (int half = 0; half < 2; half++) {
        __m128i bitmapNow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bitmap + half * 16));
        __m128i attrNow = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(attrs + half * 16)), mask);
        __m128i bitmapDrawn = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_drawnBitmap[y] + half * 16));
        __m128i attrDrawn = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_drawnAttr[y] + half * 16));
        __m128i equal = _mm_and_si128(_mm_cmpeq_epi8(bitmapNow, bitmapDrawn), _mm_cmpeq_epi8(attrNow, attrDrawn));
        same |= uint32_t(_mm_movemask_epi8(equal)) << (half * 16);
    }
#else
    for (int cell = 0; cell < 32; cell++)
        if (bitmap[cell] == m_drawnBitmap[y][cell] && (attrs[cell] & attrMask) == m_drawnAttr[y][cell])
            same |= 1u << cell;
#endif
    return ~(same & m_drawnWhole[y]);
}

void ZxRenderer::drawCell(int line, int y, int cell, uint8_t pixelByte, uint8_t attr, int first, int end)
{
    const uint32_t bit = 1u << cell;
    const bool whole = first == 0 && end == 8;
    if (whole) {
        if ((m_drawnWhole[y] & bit) && m_drawnBitmap[y][cell] == pixelByte && m_drawnAttr[y][cell] == attr)
            return;
        m_drawnWhole[y] |= bit;
        m_drawnBitmap[y][cell] = pixelByte;
        m_drawnAttr[y][cell] = attr;
    } else {
        m_drawnWhole[y] &= ~bit;
    }
    m_lineBuilds[line] = m_buildNo;
    const uint32_t paper = c_cellColours.paper[attr];
    const uint32_t difference = c_cellColours.difference[attr];
    // A copy the raster's stores cannot alias: the loops below then run in vector registers.
    uint32_t masks[8];
    std::memcpy(masks, c_pixelMasks.masks[pixelByte], sizeof(masks));
    uint32_t* pixels = m_raster + size_t(line) * size_t(m_pixelsPerLine) + cell * 8;
    if (whole) {
        for (int n = 0; n < 8; n++)
            pixels[n] = paper ^ (difference & masks[n]);
    } else {
        for (int n = first; n < end; n++)
            pixels[n] = paper ^ (difference & masks[n]);
    }
}

void ZxRenderer::stateChanged()
{
    m_changedThisFrame = true;
    if (m_skipDrawing) {
        m_skipDrawing = false;
        // The cell the beam is in was not latched while drawing was skipped.
        m_latchStale = true;
    }
}

void ZxRenderer::renderFrame()
{
    // At full throttle most frames are never shown: when the raster and the crop mode have
    // not changed since the last two frames were built, both buffers already hold this one.
    bool sameAsLast = !m_rasterDirty && m_visibleArea == m_builtVisibleArea;
    m_rasterDirty = false;
    m_identicalBuilds = sameAsLast ? m_identicalBuilds + 1 : 0;
    m_builtVisibleArea = m_visibleArea;
    int frameNo = m_frameNo;
    swapBuffers();
    if (m_identicalBuilds >= 2 && m_frameNo != frameNo) {
        m_frameCounter = (m_frameCounter + 1) & 31;
        return;
    }
    // The buffer to fill holds an older build (two frames back, as a rule): only the rows
    // whose raster lines were drawn since then are copied again.
    uint32_t* frame = m_visibleArea ? frameToOverwrite(c_visibleWidth, c_visibleHeight) : frameToOverwrite(256, 192);
    BufferBuild* held = nullptr;
    for (BufferBuild& buffer : m_bufferBuilds)
        if (buffer.pixels == frame && buffer.visibleArea == m_visibleArea)
            held = &buffer;
    const int64_t heldBuild = held ? held->build : -1;
    if (!held) {
        held = &m_bufferBuilds[m_bufferBuilds[0].build > m_bufferBuilds[1].build ? 1 : 0];
        *held = {frame, m_visibleArea, -1};
    }
    auto drawnSince = [&](int line) { return m_lineBuilds[line] > heldBuild; };
    if (m_visibleArea) {
        m_frame.aspectRatio = 384.0 / 365.0;
        for (int i = 0; i < c_visibleHeight; i++) {
            int line = m_firstVisibleLine + i;
            if (heldBuild < 0 || drawnSince(line) || drawnSince(line - 1)) {
                const uint32_t* src = m_raster + size_t(line) * size_t(m_pixelsPerLine) - c_leftBorder;
                std::memcpy(frame + size_t(i) * c_visibleWidth, src, c_visibleWidth * sizeof(uint32_t));
            }
        }
    } else {
        m_frame.aspectRatio = 81.0 / 77.0;
        for (int i = 0; i < 192; i++) {
            int line = m_firstPaperLine + i;
            if (heldBuild < 0 || drawnSince(line))
                std::memcpy(frame + size_t(i) * 256, m_raster + size_t(line) * size_t(m_pixelsPerLine),
                            256 * sizeof(uint32_t));
        }
    }
    held->build = m_buildNo++;
    m_frameCounter = (m_frameCounter + 1) & 31;
}

uint32_t* ZxRenderer::frameToOverwrite(int width, int height)
{
    // As prepareFrame, without clearing pixels that are all copied over.
    size_t size = size_t(width) * size_t(height);
    if (m_frame.pixels.size() < size)
        m_frame.pixels.resize(size);
    m_frame.width = width;
    m_frame.height = height;
    return m_frame.pixels.data();
}

void ZxRenderer::catchUpToInstructionEnd()
{
    if (!scheduler())
        return;
    int duration = m_cpu ? m_cpu->getCurIoInstructionDuration() : 1;
    uint64_t extra = duration > 1 ? uint64_t(duration - 1) * uint64_t(m_ticksPerTState) : 0;
    advanceTo(masterClock() + extra);
}

void ZxRenderer::setBorderColor(unsigned color)
{
    // The same colour again (the beeper and MIC share the port) changes nothing on the
    // raster: it is drawn later, in one span.
    if (m_borderColor == uint8_t(color & 7))
        return;
    catchUpToInstructionEnd();
    stateChanged();
    m_borderSteady = false;
    m_rasterBorder = -1;
    m_borderColor = uint8_t(color & 7);
}

void ZxRenderer::setScreenPage(unsigned page)
{
    if (page > 1)
        return;
    catchUpToInstructionEnd();
    if (m_screenPage != int(page))
        stateChanged();
    m_screenPage = int(page);
}

bool ZxRenderer::beamReachesBeforeInstructionEnd(int64_t position) const
{
    Scheduler* s = scheduler();
    if (!s)
        return position < m_rasterPos;
    // The frame's T-states the beam has passed by then (as advanceTo counts them, at most
    // a frame) exceed position's, compared without a division.
    const int duration = m_cpu ? m_cpu->CpuZ80::getCurIoInstructionDuration() : 1;
    const uint64_t ticks = uint64_t(m_ticksPerTState);
    const uint64_t clock = s->getCurClock() + (duration > 1 ? uint64_t(duration - 1) * ticks : 0);
    const int64_t fromInterrupt = position - m_intRasterPos;
    if (fromInterrupt < 0)
        return true;
    if (fromInterrupt >= int64_t(m_tStatesPerLine) * m_linesPerFrame || clock <= m_frameStart)
        return false;
    return uint64_t(fromInterrupt + 1) * ticks <= clock - m_frameStart;
}

void ZxRenderer::vidMemWriteNotify(int page, unsigned offset)
{
    if (page != m_screenPage)
        return;
    // Only a byte that the beam has passed since the raster was last drawn must be drawn
    // with its old value first; anywhere else the write shows (or has shown) as it would,
    // and the drawing waits, to be done in longer spans. A bitmap byte lies on one line,
    // an attribute on eight; of those the first not drawn yet is the one to look at.
    // (Paper never lies before the interrupt's raster position: no wrap.)
    unsigned cell = offset & 31;
    int lines = 1;
    int firstLine;
    if (offset < 0x1800) {
        firstLine = m_firstPaperLine + int(((offset >> 5) & 0xC0) | ((offset >> 8) & 7) | ((offset >> 2) & 0x38));
    } else {
        firstLine = m_firstPaperLine + int((offset - 0x1800) >> 5) * 8;
        lines = 8;
    }
    int64_t position = int64_t(firstLine) * m_tStatesPerLine + int64_t(cell) * 4;
    if (position + 3 < m_rasterPos) {
        int64_t drawnLines = lines == 1 ? 1 : (m_rasterPos - 3 - position + m_tStatesPerLine - 1) / m_tStatesPerLine;
        if (drawnLines >= lines) {
            stateChanged();
            return;
        }
        position += drawnLines * m_tStatesPerLine;
    }
    if (beamReachesBeforeInstructionEnd(position))
        catchUpToInstructionEnd();
    stateChanged();
}

// ---- Screen memory in front of the raster ----

// The bus's path of writeByte for a screen byte of a RAM without a mask, with the renderer's
// notification in this unit (inlined here).
bool ZxVidMemAdapter::writeInPlace(uint16_t addr, uint8_t value)
{
    unsigned offset = unsigned(addr) - m_cpuBase;
    if (offset >= 0x1B00 || offset >= m_dataSize)
        return false;
    m_lastTag = m_ram->getTag();
    if (m_data[offset] != value) {
        if (m_renderer)
            m_renderer->vidMemWriteNotify(m_screenPage, offset);
        m_data[offset] = value;
    }
    return true;
}

const EmuPropertyTable* ZxVidMemAdapter::propertyTable() const
{
    using P = EmuProperties<ZxVidMemAdapter>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::custom(
            "mem",
            [](ZxVidMemAdapter& adapter, const EmuValuesList& values) {
                Ram* ram = screenPageRam(values[0].asString());
                if (!ram)
                    return false;
                adapter.m_mem = ram;
                adapter.m_data = ram->getAddrMask() ? nullptr : ram->getDataPtr();
                adapter.m_dataSize = adapter.m_data ? ram->getSize() : 0;
                adapter.m_ram = ram;
                return true;
            },
            nullptr),
        P::link("renderer", &ZxVidMemAdapter::m_renderer, "ZxRenderer"),
        P::integer("screenPage", &ZxVidMemAdapter::m_screenPage, nullptr),
        P::custom(
            "cpuWindow",
            [](ZxVidMemAdapter& adapter, const EmuValuesList& values) {
                if (!values[1].isInt() || values[1].asInt() < 0 || values[1].asInt() > 0xFFFF)
                    return false;
                Cpu* cpu = findObjectOfClass<Cpu>(values[0].asString(), "Cpu");
                if (!cpu)
                    return false;
                const unsigned base = adapter.m_cpuBase;
                adapter.m_cpuBase = unsigned(values[1].asInt());
                if (cpu->attachInPlaceWriter(&adapter))
                    return true;
                adapter.m_cpuBase = base;
                return false;
            },
            nullptr),
    });
    return &table;
}

