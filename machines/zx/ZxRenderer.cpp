// The ZX Spectrum raster, drawn T-state by T-state as the beam moves: two pixels a
// T-state, a cell of 8 pixels every 4 T-states. Raster line L, pixel X lies at
// L x (pixels a line) + X; pixel 0 of a line is its first paper pixel, so the left
// border of a displayed line sits at the end of the raster line before it.

#include <algorithm>
#include <cstring>

#include "core/Emulation.h"
#include "core/Memory.h"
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
    else if (g_emulation)
        m_ticksPerTState = int(std::max<int64_t>(1, g_emulation->getFrequency() / 3500000));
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
                Ram* ram = findObjectOfClass<Ram>(values[0].asString(), "Ram");
                if (!ram)
                    return false;
                if (ram->getSize() < c_screenBytes) {
                    emuLog << values[0].asString() << ": a screen page needs " << int(c_screenBytes)
                           << " bytes, the memory has " << int(ram->getSize()) << "\n";
                    return false;
                }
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
    m_lastFlashPhase = m_frameCounter & 0x10;
    m_frameStart = m_curClock;
    m_rasterPos = m_intRasterPos;
    m_intActive = true;
    m_curClock += 32 * t;
    renderFrame();
    if (g_emulation)
        g_emulation->screenUpdateReq();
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
    while (m_rasterPos < target) {
        int pos = m_rasterPos % frameLength;
        int line = pos / m_tStatesPerLine;
        int from = pos % m_tStatesPerLine;
        int to = int(std::min<int64_t>(m_tStatesPerLine - 1, from + (target - m_rasterPos) - 1));
        drawLine(line, from, to);
        m_rasterPos += to - from + 1;
    }
}

void ZxRenderer::drawLine(int line, int from, int to)
{
    if (line < 0 || line >= m_linesPerFrame || from > to)
        return;
    uint32_t* row = m_raster + size_t(line) * size_t(m_pixelsPerLine);
    int y = line - m_firstPaperLine;
    bool paperLine = y >= 0 && y < 192;
    const uint8_t* screen = m_screen[m_screenPage];
    bool tStateExact = m_model == ZxModel::Pentagon;
    int firstCell = from / 4;
    int lastCell = to / 4;
    // The latched bytes and the state in locals: the stores to the raster could otherwise
    // alias the byte members and reload them for every pixel.
    uint8_t pixelByte = m_pixelByte;
    uint8_t attrByte = m_attrByte;
    const uint32_t border = palette[m_borderColor];
    const bool flashPhase = (m_frameCounter & 0x10) != 0;
    const bool latchStale = m_latchStale;
    // Most calls cover whole cells: eight stores of a fixed count, which the compiler unrolls.
    auto fillCell = [](uint32_t* pixels, int firstPixel, int lastPixel, auto pixelOf) {
        if (firstPixel == 0 && lastPixel == 7) {
            for (int n = 0; n < 8; n++)
                pixels[n] = pixelOf(n);
        } else {
            for (int n = firstPixel; n <= lastPixel; n++)
                pixels[n] = pixelOf(n);
        }
    };
    for (int cell = firstCell; cell <= lastCell; cell++) {
        int firstPixel = tStateExact && cell == firstCell ? (from % 4) * 2 : 0;
        int lastPixel = tStateExact && cell == lastCell ? (to % 4) * 2 + 1 : 7;
        uint32_t* pixels = row + cell * 8;
        if (!paperLine || cell > 31) {
            fillCell(pixels, firstPixel, lastPixel, [border](int) { return border; });
            continue;
        }
        // A cell begun by an earlier call keeps the bytes the beam latched then.
        if (!(cell == firstCell && (from % 4) != 0 && !latchStale)) {
            unsigned offset = unsigned(((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2)) + unsigned(cell);
            pixelByte = screen ? screen[offset] : 0;
            attrByte = screen ? screen[0x1800 + (y >> 3) * 32 + cell] : 0;
        }
        uint32_t ink = palette[(attrByte & 7) | ((attrByte >> 3) & 8)];
        uint32_t paper = palette[(attrByte >> 3) & 15];
        if ((attrByte & 0x80) && flashPhase)
            std::swap(ink, paper);
        fillCell(pixels, firstPixel, lastPixel, [pixelByte, ink, paper](int n) { return (pixelByte & (0x80 >> n)) ? ink : paper; });
    }
    m_pixelByte = pixelByte;
    m_attrByte = attrByte;
    m_latchStale = false;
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
    if (m_visibleArea) {
        uint32_t* frame = prepareFrame(c_visibleWidth, c_visibleHeight);
        m_frame.aspectRatio = 384.0 / 365.0;
        for (int i = 0; i < c_visibleHeight; i++) {
            const uint32_t* src = m_raster + size_t(m_firstVisibleLine + i) * size_t(m_pixelsPerLine) - c_leftBorder;
            std::memcpy(frame + size_t(i) * c_visibleWidth, src, c_visibleWidth * sizeof(uint32_t));
        }
    } else {
        uint32_t* frame = prepareFrame(256, 192);
        m_frame.aspectRatio = 81.0 / 77.0;
        for (int i = 0; i < 192; i++)
            std::memcpy(frame + size_t(i) * 256, m_raster + size_t(m_firstPaperLine + i) * size_t(m_pixelsPerLine),
                        256 * sizeof(uint32_t));
    }
    m_frameCounter = (m_frameCounter + 1) & 31;
}

void ZxRenderer::catchUpToInstructionEnd()
{
    if (!g_emulation)
        return;
    int duration = m_cpu ? m_cpu->getCurIoInstructionDuration() : 1;
    uint64_t extra = duration > 1 ? uint64_t(duration - 1) * uint64_t(m_ticksPerTState) : 0;
    advanceTo(g_emulation->getCurClock() + extra);
}

void ZxRenderer::setBorderColor(unsigned color)
{
    catchUpToInstructionEnd();
    if (m_borderColor != uint8_t(color & 7))
        stateChanged();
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

int64_t ZxRenderer::rasterTargetAtInstructionEnd() const
{
    if (!g_emulation)
        return m_rasterPos;
    int duration = m_cpu ? m_cpu->getCurIoInstructionDuration() : 1;
    uint64_t extra = duration > 1 ? uint64_t(duration - 1) * uint64_t(m_ticksPerTState) : 0;
    uint64_t clock = g_emulation->getCurClock() + extra;
    int frameLength = m_tStatesPerLine * m_linesPerFrame;
    uint64_t elapsed = clock > m_frameStart ? (clock - m_frameStart) / uint64_t(m_ticksPerTState) : 0;
    return std::min<int64_t>(int64_t(m_intRasterPos) + int64_t(elapsed), int64_t(m_intRasterPos) + frameLength);
}

bool ZxRenderer::passedUndrawn(int line, int first, int last, int64_t target) const
{
    // The frame counts from the interrupt's raster position on: a position before it is
    // drawn after the wrap.
    int64_t position = int64_t(line) * m_tStatesPerLine + first;
    if (position < m_intRasterPos)
        position += int64_t(m_tStatesPerLine) * m_linesPerFrame;
    return position < target && position + (last - first) >= m_rasterPos;
}

void ZxRenderer::vidMemWriteNotify(int page, unsigned offset)
{
    if (page != m_screenPage)
        return;
    // Only a byte that the beam has passed since the raster was last drawn must be drawn
    // with its old value first; anywhere else the write shows (or has shown) as it would,
    // and the drawing waits, to be done in longer spans.
    int64_t target = rasterTargetAtInstructionEnd();
    unsigned cell = offset & 31;
    int first = int(cell) * 4, last = first + 3;
    bool passed;
    if (offset < 0x1800) {
        int y = int(((offset >> 5) & 0xC0) | ((offset >> 8) & 7) | ((offset >> 2) & 0x38));
        passed = passedUndrawn(m_firstPaperLine + y, first, last, target);
    } else {
        int firstY = int((offset - 0x1800) >> 5) * 8;
        passed = false;
        for (int y = firstY; y < firstY + 8 && !passed; y++)
            passed = passedUndrawn(m_firstPaperLine + y, first, last, target);
    }
    if (passed)
        catchUpToInstructionEnd();
    stateChanged();
}

// ---- Screen memory in front of the raster ----

const EmuPropertyTable* ZxVidMemAdapter::propertyTable() const
{
    using P = EmuProperties<ZxVidMemAdapter>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::custom(
            "mem",
            [](ZxVidMemAdapter& adapter, const EmuValuesList& values) {
                Ram* ram = findObjectOfClass<Ram>(values[0].asString(), "Ram");
                if (!ram)
                    return false;
                if (ram->getSize() < c_screenBytes) {
                    emuLog << values[0].asString() << ": a screen page needs " << int(c_screenBytes)
                           << " bytes, the memory has " << int(ram->getSize()) << "\n";
                    return false;
                }
                adapter.m_mem = ram;
                adapter.m_data = ram->getAddrMask() ? nullptr : ram->getDataPtr();
                adapter.m_dataSize = ram->getSize();
                return true;
            },
            nullptr),
        P::link("renderer", &ZxVidMemAdapter::m_renderer, "ZxRenderer"),
        P::integer("screenPage", &ZxVidMemAdapter::m_screenPage, nullptr),
    });
    return &table;
}

