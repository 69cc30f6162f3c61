/*
 * Emulates the Intel 8275 CRT controller as two clocked objects that share the chip's geometry.
 * The raster counts characters, lines and rows and tells the core about the retraces; the chip's
 * own operate() fetches the bytes of a row in DMA bursts. At the end of a row the raster calls
 * nextRow(), which decodes the fetched bytes into symbols and starts the next fetch. Rows go into
 * the decode frame, which beginVrtc() swaps with the display frame. A DMA controller must be
 * attached before a command can start the raster, and init() picks the processor whose clock
 * divider times the bursts.
 */
#include "devices/video/Crt8275.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/Platform.h"
#include "core/PlatformCore.h"
#include "core/Cpu.h"
#include "devices/io/Dma8257.h"
#include "host/Pal.h"

namespace {

const uint8_t ST_IE = 0x40;
const uint8_t ST_IR = 0x20;
const uint8_t ST_LP = 0x10;
const uint8_t ST_IC = 0x08;
const uint8_t ST_VE = 0x04;
const uint8_t ST_DU = 0x02;
const uint8_t ST_FO = 0x01;

// The clock of a stopped object. It must be given a real time again before the object resumes,
// since adding to this value would wrap round.
const uint64_t NEVER = UINT64_MAX;
const uint16_t ALL_LINES = 0xFFFF;

// Field attributes 10UR GGBH, kept in the low six bits.
const uint8_t ATTR_U = 0x20;
const uint8_t ATTR_R = 0x10;
const uint8_t ATTR_GPA1 = 0x08;
const uint8_t ATTR_GPA0 = 0x04;
const uint8_t ATTR_B = 0x02;
const uint8_t ATTR_H = 0x01;

// Character attributes 11CCCCBH, by CCCC: lines above the underline line suppressed,
// lines below it suppressed, underline line lit.
struct CharAttrEntry {
    bool vspAbove;
    bool vspBelow;
    bool ltenUnderline;
};
// Twelve entries are enough: decodeRow() looks here just for codes 0xC0 to 0xEF. For example 0xD0
// gives (0xD0 >> 2) & 0x0F = 4, the top intersect.
const CharAttrEntry CHAR_ATTRS[12] = {
    {true, false, false},  // 0 top left corner
    {true, false, false},  // 1 top right corner
    {false, true, false},  // 2 bottom left corner
    {false, true, false},  // 3 bottom right corner
    {true, false, true},   // 4 top intersect
    {false, false, false}, // 5 right intersect
    {false, false, false}, // 6 left intersect
    {false, true, true},   // 7 bottom intersect
    {true, true, true},    // 8 horizontal line
    {false, false, false}, // 9 vertical line
    {false, false, true},  // 10 crossed lines
    {false, false, false}, // 11 not recommended
};

inline uint16_t lineBit(int line)
{
    return uint16_t(1u << (line & 15));
}

} // namespace

// ---- Raster ----

void Crt8275Raster::restart()
{
    // The counters alone are reset here; startRaster() sets the clock and resumes the raster
    // afterwards.
    m_isRowStep = false;
    m_isInHrtc = false;
    m_isInVrtc = false;
    m_row = 0;
    m_line = 0;
}

void Crt8275Raster::stop()
{
    leaveRowStep(); // the line reached stays known
    m_isRowStep = false;
    suspend();
    // Stored last, because leaveRowStep() may set the clock itself.
    m_curClock = NEVER;
}

void Crt8275Raster::operate()
{
    Crt8275* crt = m_crt;
    // Each line takes two events, the characters and then the retrace, and each one leaves the
    // clock at the end of its part. With 80 characters, 32 retrace characters and a divider of 8
    // the clock moves by 640 and then by 256.
    if (!m_isInHrtc) {
        m_curClock += uint64_t(crt->m_nCharsPerRow) * uint64_t(m_kDiv);
        m_isInHrtc = true;
        if (m_core)
            m_core->hrtc(true, m_line);
        return;
    }

    m_curClock += uint64_t(crt->m_nHrChars) * uint64_t(m_kDiv);
    m_isInHrtc = false;
    m_lastHrtcEndLine = m_line;
    if (m_core)
        m_core->hrtc(false, m_line);
    // ">=" rather than "==": the line and row counts may be reprogrammed below the
    // current counters in the middle of a frame.
    if (++m_line < crt->m_nLines)
        return;
    m_line = 0;

    ++m_row;
    // The chip's clock may stand at NEVER after a finished fetch, so it is brought to the end of
    // this row before nextRow() can resume it.
    crt->setClock(m_curClock);
    // The test includes m_nRows because nextRow() decodes the row that has just ended: with 25
    // rows, the call at m_row 25 decodes row 24 and starts no fetch.
    if (m_row <= crt->m_nRows)
        crt->nextRow();
    // Comes after nextRow(), since beginVrtc() swaps the frames and the last row has to be in the
    // decode frame by then.
    if (!m_isInVrtc && m_row >= crt->m_nRows) {
        m_isInVrtc = true;
        crt->beginVrtc();
        if (m_core)
            m_core->vrtc(true);
    }
    if (m_row >= crt->m_nRows + crt->m_nVrRows) {
        m_isInVrtc = false;
        if (m_core)
            m_core->vrtc(false);
        m_row = 0;
        crt->startFrame();
    }
    // A core that does not use HRTC can have a whole row pass as one event. A suspended raster is
    // left out: its clock may be NEVER.
    if (m_core && !m_core->usesHrtc() && !isSuspended())
        enterRowStep();
}

void Crt8275Raster::enterRowStep()
{
    // The state after the last line's first event: its next event ends the row.
    const Crt8275* crt = m_crt;
    // With 10 lines of 80 + 32 characters and a divider of 1, the period is 112 and the clock
    // moves by 9 * 112 + 80 = 1088. The remaining event adds 32, which makes the full 1120 of the
    // row.
    uint64_t k = uint64_t(m_kDiv);
    uint64_t period = uint64_t(crt->m_nCharsPerRow + crt->m_nHrChars) * k;
    m_rowStartClock = m_curClock;
    m_curClock += uint64_t(crt->m_nLines - 1) * period + uint64_t(crt->m_nCharsPerRow) * k;
    m_line = crt->m_nLines - 1;
    m_isInHrtc = true;
    m_isRowStep = true;
}

void Crt8275Raster::leaveRowStep()
{
    // Turns the single row event back into the line, phase and clock that line-by-line stepping
    // would have reached by now. It works from the geometry the step was entered with, so it has
    // to run before a register write changes that.
    if (!m_isRowStep)
        return;
    m_isRowStep = false;
    const Crt8275* crt = m_crt;
    // Events before the current clock have been served, and one at it too when the
    // raster wins the tie with the writer.
    uint64_t now = masterClock();
    uint64_t end = now;
    // Adding one makes an event exactly at the current clock count as served.
    if (scheduler() && crt->m_writer && scheduler()->isServedBefore(this, crt->m_writer))
        ++end;
    uint64_t k = uint64_t(m_kDiv);
    uint64_t chars = uint64_t(crt->m_nCharsPerRow) * k;
    uint64_t period = chars + uint64_t(crt->m_nHrChars) * k;
    if (end <= m_rowStartClock) {
        m_line = 0;
        m_isInHrtc = false;
        setClock(m_rowStartClock);
        return;
    }
    uint64_t last = end - 1 - m_rowStartClock; // offset of the latest event that has been served
    uint64_t line = last / period;
    // m_line still holds the number of the last line, set by enterRowStep().
    if (line >= uint64_t(m_line)) {
        // Only the row's own last event is left: the state is the same.
        if (m_line > 0)
            m_lastHrtcEndLine = m_line - 1;
        return;
    }
    if (last % period < chars) {
        m_line = int(line);
        m_isInHrtc = true;
        if (line > 0)
            m_lastHrtcEndLine = int(line) - 1;
        setClock(m_rowStartClock + line * period + chars);
    } else {
        m_line = int(line) + 1;
        m_isInHrtc = false;
        m_lastHrtcEndLine = int(line);
        setClock(m_rowStartClock + (line + 1) * period);
    }
}

// ---- Chip ----

Crt8275::Crt8275()
{
    // Created first, as reset() below stops it.
    m_raster = new Crt8275Raster(this);
    m_frames = new Crt8275Frame[2];
    // One cache entry for each row of each frame, because an entry describes the symbols that
    // stand in that one frame.
    m_rowCache = new RowDecodeCache[2][Crt8275Frame::MAX_ROWS];
    m_displayFrame = &m_frames[0];
    m_decodeFrame = &m_frames[1];
    reset();
}

Crt8275::~Crt8275()
{
    delete m_raster;
    delete[] m_frames;
    delete[] m_rowCache;
}

bool Crt8275::setFrequency(int64_t freq)
{
    // The raster counts in the same character clock as the chip, so the two frequencies have to
    // change together.
    if (!EmuObject::setFrequency(freq))
        return false;
    return m_raster->setFrequency(freq);
}

void Crt8275::init()
{
    // The processor the DMA controller charges is the one whose clock paces the bursts.
    Cpu* cpu = m_platform ? m_platform->getCpu() : nullptr;
    if (!cpu && m_dma)
        cpu = m_dma->getCpu();
    // leaveRowStep() uses the writer to settle which object is served first when both are due at
    // the same clock.
    m_writer = cpu;
    if (cpu)
        m_cpuKDiv = cpu->getKDiv();
    else if (m_dma)
        m_cpuKDiv = m_dma->getKDiv();
}

void Crt8275::reset()
{
    // The smallest geometry keeps the row, line and character counts at 1 or more; leaveRowStep()
    // divides by a period made from them.
    m_nRows = 1;
    m_nLines = 1;
    m_nCharsPerRow = 1;
    m_underlineLine = 0;
    m_isSpacedRows = false;
    m_isOffsetLine = false;
    m_isTransparentAttr = false;
    m_nVrRows = 1;
    m_nHrChars = 2;
    m_burstCount = 1;
    m_burstSpace = 0;
    m_cursorPos = 0;
    m_cursorRow = 0;
    m_isIntEnabled = false;
    m_isCursorBlinking = true;
    m_isCursorUnderline = false;
    m_status = 0;
    m_lastCommand = 0;
    m_paramSequence = ParamSequence::LoadCursor;
    // With no bytes due, a parameter written before the first command just sets IC.
    m_paramBytesLeft = 0;

    m_isRasterStarted = false;
    m_raster->stop();
    stopDmaEngine();
    clearRowFetch();
    m_isDmaUnderrun = false;
    m_isEndOfScreenDma = false;
}

void Crt8275::attachCore(PlatformCore* core)
{
    m_core = core;
    m_raster->attachCore(core);
}

void Crt8275::attachDMA(Dma8257* dma, int channel)
{
    m_dma = dma;
    // The 8257 has four channels, so two bits select one.
    m_dmaChannel = channel & 3;
}

void Crt8275::setLpenPosition(int column, int row)
{
    // The position is held until a Read Light Pen command fetches it; the LP flag goes with the
    // next status read.
    m_lpenX = column + m_lpenCorrection;
    m_lpenY = row;
    m_status |= ST_LP;
}

double Crt8275::getFrameRate() const
{
    // Character clocks in a whole frame, retraces included: (30 + 2) rows * 10 lines * (78 + 32)
    // characters is 35200, so a character clock of 1,760,000 Hz gives 50 frames a second.
    int64_t clocks = int64_t(m_nRows + m_nVrRows) * m_nLines * (m_nCharsPerRow + m_nHrChars);
    if (clocks == 0 || !scheduler())
        return 0;
    return double(masterFrequency()) / m_kDiv / double(clocks);
}

// ---- Registers ----

void Crt8275::writeByte(int addr, uint8_t value)
{
    if (addr & 1)
        writeCommand(value);
    else
        writeParameter(value);
}

uint8_t Crt8275::readByte(int addr)
{
    if (!(addr & 1))
        return readParameter();
    // The value is copied before the flags go: a read clears IR, LP, IC, DU and FO and leaves IE
    // and VE standing.
    uint8_t status = m_status & 0x7F;
    m_status &= ST_IE | ST_VE;
    return status;
}

uint8_t Crt8275::peekByte(int addr)
{
    // As readByte, but the status flags stay set and the parameter sequence stays put.
    if (!(addr & 1))
        return peekParameter();
    return m_status & 0x7F;
}

void Crt8275::writeCommand(uint8_t value)
{
    // The top three bits are the command. A new one drops the parameters that the previous one was
    // still waiting for, together with its IC flag.
    m_lastCommand = value;
    m_status &= ~ST_IC;
    m_paramBytesLeft = 0;
    switch (value >> 5) {
    case 0: // Reset
        m_paramSequence = ParamSequence::Reset;
        m_paramIndex = 0;
        m_paramBytesLeft = 4;
        m_status &= ~(ST_IE | ST_VE);
        // IC stays set while the four parameters are due; the last of them clears it in
        // writeParameter().
        m_status |= ST_IC;
        m_isDisplayEnabled = false;
        break;
    case 1: { // Start Display
        // 0x27 has space code 1 and count code 3: 1 * 8 - 1 = 7 character clocks between bursts of
        // 1 << 3 = 8 bytes. Space code 0 means no gap, not -1.
        int space = (value >> 2) & 7;
        m_burstSpace = space == 0 ? 0 : space * 8 - 1;
        m_burstCount = 1 << (value & 3);
        m_status |= ST_IE | ST_VE;
        m_isIntEnabled = true;
        m_isDisplayEnabled = true;
        break;
    }
    case 2: // Stop Display
        m_status &= ~(ST_VE | ST_IC);
        m_isDisplayEnabled = false;
        break;
    case 3: // Read Light Pen
        m_paramSequence = ParamSequence::ReadLightPen;
        m_paramIndex = 0;
        break;
    case 4: // Load Cursor
        m_status |= ST_IC;
        m_paramSequence = ParamSequence::LoadCursor;
        m_paramIndex = 0;
        m_paramBytesLeft = 2;
        break;
    case 5: // Enable Interrupt
        m_status |= ST_IE;
        m_isIntEnabled = true;
        break;
    case 6: // Disable Interrupt
        m_status &= ~(ST_IE | ST_IC);
        m_isIntEnabled = false;
        break;
    case 7: // Preset Counters
        m_isDmaUnderrun = false;
        clearRowFetch();
        m_curRow = 0;
        m_isEndOfScreenDma = false;
        m_isRasterStarted = false;
        m_raster->stop();
        stopDmaEngine();
        // Returns past startRaster(), so the counters stay at the start until another command sets
        // the raster going.
        return;
    }
    // Any command but Preset Counters starts a stopped raster, even one that leaves the display
    // off; the rows are then decoded as blank.
    startRaster();
}

void Crt8275::writeParameter(uint8_t value)
{
    // A byte the last command does not take is an improper parameter: the chip ignores it
    // and flags IC until the next command (or a status read).
    if (m_paramBytesLeft == 0) {
        m_status |= ST_IC;
        return;
    }
    --m_paramBytesLeft;
    switch (m_paramSequence) {
    case ParamSequence::LoadCursor:
        if (m_paramIndex == 0) {
            m_cursorPos = value & 0x7F;
            m_status |= ST_IC;
            m_paramIndex = 1;
        } else if (m_paramIndex == 1) {
            m_cursorRow = value & 0x3F;
            m_status &= ~ST_IC;
            m_paramIndex = 0;
        }
        break;
    case ParamSequence::Reset:
        // The row step was computed from the old geometry and must be undone before the values
        // below change.
        m_raster->leaveRowStep();
        switch (m_paramIndex) {
        case 0:
            m_isSpacedRows = value & 0x80;
            // Counts are sent less one: 0x4F gives 80 characters.
            m_nCharsPerRow = (value & 0x7F) + 1;
            m_status |= ST_IC;
            break;
        case 1:
            // 0x98 gives (2 + 1) = 3 retrace rows and 0x18 + 1 = 25 character rows.
            m_nVrRows = (value >> 6) + 1;
            m_nRows = (value & 0x3F) + 1;
            break;
        case 2:
            m_underlineLine = value >> 4;
            m_nLines = (value & 0x0F) + 1;
            break;
        default:
            m_isOffsetLine = value & 0x80;
            // Bits 6 and 5 are inverted: a clear bit selects transparent attributes or a blinking
            // cursor. 0x53 gives visible attributes, a blinking underline cursor and 3 * 2 + 2 = 8
            // retrace characters.
            m_isTransparentAttr = !(value & 0x40);
            m_isCursorBlinking = !(value & 0x20);
            m_isCursorUnderline = value & 0x10;
            m_nHrChars = (value & 0x0F) * 2 + 2;
            m_status &= ~ST_IC;
            break;
        }
        m_paramIndex = (m_paramIndex + 1) & 3;
        break;
    case ParamSequence::ReadLightPen:
        break;
    }
}

uint8_t Crt8275::readParameter()
{
    // Reads step the same m_paramIndex as writes, but do not use up m_paramBytesLeft. The two
    // bytes come as column, then row, and the index then returns to 0.
    switch (m_paramSequence) {
    case ParamSequence::LoadCursor:
        if (m_paramIndex == 0) {
            m_paramIndex = 1;
            return uint8_t(m_cursorPos);
        }
        m_status |= ST_IC;
        m_paramIndex = 0;
        return uint8_t(m_cursorRow);
    case ParamSequence::ReadLightPen:
        if (m_paramIndex == 0) {
            m_paramIndex = 1;
            return uint8_t(m_lpenX);
        }
        m_paramIndex = 0;
        return uint8_t(m_lpenY);
    case ParamSequence::Reset:
        // The chip never fills these.
        if (++m_paramIndex >= 4) {
            m_status |= ST_IC;
            m_paramIndex = 0;
        }
        return 0;
    }
    return 0xFF;
}

uint8_t Crt8275::peekParameter() const
{
    switch (m_paramSequence) {
    case ParamSequence::LoadCursor:
        return uint8_t(m_paramIndex == 0 ? m_cursorPos : m_cursorRow);
    case ParamSequence::ReadLightPen:
        return uint8_t(m_paramIndex == 0 ? m_lpenX : m_lpenY);
    case ParamSequence::Reset:
        return 0;
    }
    return 0xFF;
}

// ---- Raster control ----

void Crt8275::startRaster()
{
    // Without a DMA controller there is nothing to fetch rows with: the raster stays off.
    if (m_isRasterStarted || !m_dma)
        return;
    m_isRasterStarted = true;
    m_raster->restart();
    m_raster->syncronize();
    m_raster->resume();
    // startFrame() copies the raster's clock, so the raster has to be synchronised before this.
    startFrame();
    syncronize();
}

void Crt8275::stopDmaEngine()
{
    // Being suspended also serves as the sign that a row's fetch is complete: nextRow() takes an
    // engine still running for an underrun, and operate() checks it after each byte.
    suspend();
    m_curClock = NEVER;
}

void Crt8275::resumeDmaEngine()
{
    resume();
}

void Crt8275::clearRowFetch()
{
    // Resets the positions of a fetch and any half-finished state, so that a pending FIFO byte or
    // a pending stop does not carry into the next row. The buffers keep their contents.
    m_charsFetched = 0;
    m_fifoWritePos = 0;
    m_burstCounter = 0;
    m_isFifoNext = false;
    m_isStopDmaPending = false;
}

void Crt8275::startFrame()
{
    // Field attributes carry from row to row within a frame, but not into the next frame.
    m_fieldAttr = 0;
    m_isEndOfScreen = false;
    m_isDmaUnderrun = false;
    m_isEndOfScreenDma = false;
    clearRowFetch();
    m_curRow = 0;

    ++m_frameCounter;
    // The cursor is copied once a frame, so a Load Cursor in the middle of a frame shows from the
    // next one and cannot leave two cursors in one picture.
    Crt8275Frame* frame = m_decodeFrame;
    frame->frameNo = m_frameCounter;
    frame->cursorBlinking = m_isCursorBlinking;
    frame->cursorUnderline = m_isCursorUnderline;
    frame->cursorRow = m_cursorRow;
    frame->cursorPos = m_cursorPos;

    // The chip's clock may be NEVER here; the fetch for row 0 starts at the moment the raster
    // starts that row.
    m_curClock = m_raster->getClock();
    resumeDmaEngine();
}

void Crt8275::beginVrtc()
{
    // With interrupts disabled the frame ends without IR being raised.
    if (m_isIntEnabled)
        m_status |= ST_IR;
    // The finished frame becomes the displayed one and the old one is written over next, so a
    // half-decoded picture is not put on display.
    Crt8275Frame* done = m_decodeFrame;
    m_decodeFrame = m_displayFrame;
    m_displayFrame = done;
}

void Crt8275::nextRow()
{
    // The row ended before its bytes were all in. The underrun flag blanks this row in decodeRow()
    // and stops the fetches until startFrame() clears it.
    if (!isSuspended()) {
        m_status |= ST_DU;
        m_isDmaUnderrun = true;
        stopDmaEngine();
    }
    // Decodes row m_curRow, so it has to come before m_curRow moves on to the raster's row.
    decodeRow();
    clearRowFetch();
    m_curRow = m_raster->getRow();
    if (m_curRow < m_nRows && !m_isEndOfScreenDma && !m_isDmaUnderrun) {
        syncronize();
        resumeDmaEngine();
    } else {
        stopDmaEngine();
    }
}

// ---- DMA engine ----

void Crt8275::operate()
{
    // A whole burst in one event: the 8257 holds the bus for all its cycles, so nothing
    // else can happen between them; the burst space follows as part of the same step,
    // and the processor is charged for the burst at its end.
    if (!m_dma) {
        m_status |= ST_DU;
        m_isDmaUnderrun = true;
        stopDmaEngine();
        return;
    }
    uint64_t charge = 0;
    // The fast path is open only at the start of a burst with nothing carried over from the byte
    // before; the loop below handles the other cases.
    if (m_burstCounter == 0 && !m_isStopDmaPending && !m_isFifoNext) {
        // A burst longer than what is left of the row ends with the row.
        int n = std::min(m_burstCount, m_nCharsPerRow - m_charsFetched);
        // A burst that would pass the end of the row buffer goes to the loop, because storeByte()
        // handles the wrap and plainBurst() does not.
        if (n > 0 && m_charsFetched + n <= ROW_BUFFER_SIZE && plainBurst(n, charge))
            return;
    }
    for (;;) {
        bool isFirstInBurst = m_burstCounter == 0;
        bool isLastInBurst = m_burstCounter == m_burstCount - 1;
        uint8_t value = 0;
        // The first cycle of a burst passes the clock, later ones pass 0. If the cycle fails, the
        // cycles charged so far are still billed and the row counts as an underrun.
        if (!m_dma->dmaCycle(m_dmaChannel, value, isFirstInBurst ? m_curClock : 0, charge)) {
            m_dma->chargeCpu(charge);
            m_status |= ST_DU;
            m_isDmaUnderrun = true;
            stopDmaEngine();
            return;
        }

        storeByte(value, isLastInBurst);
        // storeByte() may have stopped the engine and set the clock to NEVER, which must not be
        // added to.
        bool isRunning = !isSuspended();
        if (isRunning) {
            // The first byte costs 8 processor cycles and each later one 4, so a burst of 8 takes
            // 36, the same as 4 + 4 * n in plainBurst().
            m_curClock += uint64_t(isFirstInBurst ? 8 : 4) * uint64_t(m_cpuKDiv);
            if (isLastInBurst) {
                uint64_t kDiv = uint64_t(m_kDiv);
                // Rounds up to a whole character clock, then adds the gap: with a divider of 12
                // and a space of 7, clock 1000 becomes 1008 and then 1092.
                m_curClock = (m_curClock + kDiv - 1) / kDiv * kDiv + uint64_t(m_burstSpace) * kDiv;
            }
        }
        if (++m_burstCounter == m_burstCount)
            m_burstCounter = 0;
        if (!isRunning || m_burstCounter == 0) {
            m_dma->chargeCpu(charge);
            return;
        }
    }
}

bool Crt8275::plainBurst(int n, uint64_t& charge)
{
    // Most bursts are ordinary bytes from memory into the row buffer: no code that stops
    // the DMA or takes the next byte into the FIFO. Such a burst is taken whole; any
    // other goes cycle by cycle.
    const uint8_t* src = m_dma->peekReadRun(m_dmaChannel, n);
    if (!src)
        return false;
    // Eight bytes a word: only codes from 0x80 up are anything but characters.
    uint64_t codes = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, src + i, sizeof word);
        codes |= word;
    }
    for (; i < n; i++)
        codes |= src[i];
    // The bytes are merely ORed together, so bit 7 shows here if any byte has it, whatever the
    // byte order of the machine.
    if (codes & 0x8080808080808080ull) {
        const bool isTransparent = m_isTransparentAttr;
        for (int i = 0; i < n; i++) {
            uint8_t value = src[i];
            // The mask ignores bits 1 to 3, so 0xF1 and 0xF3 match while 0xF0 and 0xF2 do not.
            // Nothing has been changed up to this point, so operate() can take the same burst
            // again byte by byte.
            if ((value & 0xF1) == 0xF1 || (isTransparent && (value & 0xC0) == 0x80))
                return false;
        }
    }
    std::memcpy(m_rowBuf + m_charsFetched, src, size_t(n));
    // Needs the clock at which the burst began, so it comes before stopDmaEngine() or the advance
    // below.
    m_dma->commitReadRun(m_dmaChannel, n, m_curClock, charge);
    m_charsFetched += n;
    if (m_charsFetched >= m_nCharsPerRow) {
        stopDmaEngine();
        m_burstCounter = n % m_burstCount; // the burst counter stands where the row ended
    } else {
        m_curClock += uint64_t(4 + 4 * n) * uint64_t(m_cpuKDiv);
        uint64_t kDiv = uint64_t(m_kDiv);
        m_curClock = (m_curClock + kDiv - 1) / kDiv * kDiv + uint64_t(m_burstSpace) * kDiv;
    }
    m_dma->chargeCpu(charge);
    return true;
}

void Crt8275::storeByte(uint8_t value, bool isLastInBurst)
{
    // This is the extra byte after a Stop DMA code; it is dropped and the row's fetch ends.
    if (m_isStopDmaPending) {
        m_isStopDmaPending = false;
        stopDmaEngine();
        return;
    }

    if (m_isFifoNext) {
        m_isFifoNext = false;
        m_fifo[m_fifoWritePos] = value & 0x7F;
        // The mask wraps the position correctly only while FIFO_SIZE is a power of two.
        m_fifoWritePos = (m_fifoWritePos + 1) & (FIFO_SIZE - 1);
        if (m_fifoWritePos == 0)
            m_status |= ST_FO;
        // FIFO bytes are not counted as characters. When the attribute was the last cell of the
        // row, the engine was kept running for just this byte.
        if (m_charsFetched >= m_nCharsPerRow)
            stopDmaEngine();
        return;
    }

    if (m_charsFetched >= m_nCharsPerRow) {
        stopDmaEngine();
        return;
    }

    // Rows longer than the buffer wrap round it (at most 128 characters: one wrap).
    int bufPos = m_charsFetched < ROW_BUFFER_SIZE ? m_charsFetched : m_charsFetched - ROW_BUFFER_SIZE;
    m_rowBuf[bufPos] = value;
    ++m_charsFetched;
    bool isRowComplete = m_charsFetched >= m_nCharsPerRow;

    if ((value & 0xF1) == 0xF1) { // Stop DMA
        // Bit 1 tells End of Screen from End of Row: 0xF3 also stops the fetches for the rest of
        // the frame, 0xF1 stops this row alone.
        if (value & 0x02)
            m_isEndOfScreenDma = true;
        if (isRowComplete || isLastInBurst)
            stopDmaEngine();
        else
            m_isStopDmaPending = true; // the chip takes one more byte and drops it
        return;
    }
    // Returns even when the row is full, since the character that belongs to this attribute is
    // still to come and goes into the FIFO.
    if (m_isTransparentAttr && (value & 0xC0) == 0x80) {
        m_isFifoNext = true;
        return;
    }
    if (isRowComplete)
        stopDmaEngine();
}

// ---- Decoding ----

void Crt8275::decodeRow()
{
    Crt8275Frame* frame = m_decodeFrame;
    frame->nRows = m_nRows;
    frame->nCharsPerRow = m_nCharsPerRow;
    frame->nLines = m_nLines;
    frame->nUnderlineLine = m_underlineLine;
    frame->isOffsetLine = m_isOffsetLine;
    frame->nHrChars = m_nHrChars;
    frame->nVrRows = m_nVrRows;

    if (m_curRow < 0 || m_curRow >= Crt8275Frame::MAX_ROWS)
        return;
    Crt8275Symbol* row = frame->symbols[m_curRow];
    const int nChars = m_nCharsPerRow;

    // A blank row (end of screen, display off, underrun) depends on nothing but its length.
    const bool isBlankRow = m_isEndOfScreen || !m_isDisplayEnabled || m_isDmaUnderrun;
    const bool isCursorRow = m_isDisplayEnabled && m_curRow == frame->cursorRow;
    RowDecodeInput input;
    // Clears the padding as well, because the cache compares whole structures with memcmp().
    std::memset(&input, 0, sizeof input);
    if (!isBlankRow) {
        std::memcpy(input.rowBuf, m_rowBuf, size_t(std::min(nChars, int(ROW_BUFFER_SIZE))));
        if (m_isTransparentAttr)
            std::memcpy(input.fifo, m_fifo, sizeof input.fifo);
        input.nLines = int16_t(m_nLines);
        input.underlineLine = int16_t(m_underlineLine);
        input.fieldAttr = m_fieldAttr;
        // Flag bits in the key: 0x01 transparent attributes, 0x02 attribute blink phase, 0x04
        // cursor on this row, 0x08 underline cursor, 0x10 blinking cursor, 0x20 cursor phase, 0x80
        // blank row. Whatever changes the symbols must be part of the key, or a stale row would be
        // kept.
        input.flags = uint8_t((m_isTransparentAttr ? 1 : 0) | (((m_frameCounter >> 4) & 1) << 1));
    }
    input.nChars = int16_t(nChars);
    if (isCursorRow) {
        input.underlineLine = int16_t(m_underlineLine);
        input.cursorPos = int16_t(frame->cursorPos);
        input.flags |= uint8_t(0x04 | (frame->cursorUnderline ? 0x08 : 0) | (frame->cursorBlinking ? 0x10 : 0) |
                               (((m_frameCounter >> 3) & 1) << 5));
    }
    input.flags |= isBlankRow ? 0x80 : 0;
    RowDecodeCache& cache = m_rowCache[frame == &m_frames[0] ? 0 : 1][m_curRow];
    // On a hit the symbols from the earlier decode still stand in this frame, cursor included.
    // Only the state that the next row depends on is restored.
    if (cache.isValid && std::memcmp(&cache.input, &input, sizeof input) == 0) {
        m_fieldAttr = cache.fieldAttrAfter;
        m_isEndOfScreen = cache.isEndOfScreenAfter;
        return;
    }
    cache.input = input;

    // Locals throughout: the symbol stores could otherwise alias the chip's own flags.
    const bool blinkPhase = (m_frameCounter >> 4) & 1;
    const uint16_t underlineBit = lineBit(m_underlineLine);
    const uint16_t allLines = ALL_LINES;
    const uint16_t ordinaryVsp = m_underlineLine > 7 ? uint16_t(lineBit(0) | lineBit(m_nLines - 1)) : 0;
    const bool isTransparent = m_isTransparentAttr;
    uint8_t attr = m_fieldAttr;
    int fifoReadPos = 0;
    int bufPos = 0;
    int i = 0;
    // The symbol of an ordinary character under the field attributes ordinaryAttr (none
    // yet: attributes are six bits).
    Crt8275Symbol ordinary;
    uint8_t ordinaryAttr = 0xFF;

    if (!isBlankRow) {
        for (; i < nChars; i++) {
            Crt8275Symbol& sym = row[i];
            uint8_t c = m_rowBuf[bufPos];
            if (++bufPos == ROW_BUFFER_SIZE)
                bufPos = 0;
            if (isTransparent && (c & 0xC0) == 0x80) {
                attr = c & 0x3F;
                // FIFO bytes were cut to seven bits when stored, so this one always takes the
                // ordinary branch below.
                c = m_fifo[fifoReadPos];
                fifoReadPos = (fifoReadPos + 1) & (FIFO_SIZE - 1);
            }
            if (!(c & 0x80)) { // ordinary character: the field's attributes with its code
                // Neighbouring characters mostly share their attributes, so the symbol is rebuilt
                // only when they change and copied otherwise.
                if (attr != ordinaryAttr) {
                    ordinaryAttr = attr;
                    const bool fieldBlinkOff = (attr & ATTR_B) && blinkPhase;
                    ordinary.rvv = attr & ATTR_R;
                    ordinary.hglt = attr & ATTR_H;
                    ordinary.gpa0 = attr & ATTR_GPA0;
                    ordinary.gpa1 = attr & ATTR_GPA1;
                    ordinary.charAttrBits32Clear = false;
                    ordinary.lineAttributes.vsp = fieldBlinkOff ? allLines : ordinaryVsp;
                    ordinary.lineAttributes.lten = ((attr & ATTR_U) && !fieldBlinkOff) ? underlineBit : 0;
                }
                sym = ordinary;
                sym.chr = c;
                continue;
            }
            sym.chr = c & 0x7F;
            sym.hglt = attr & ATTR_H;
            sym.gpa0 = attr & ATTR_GPA0;
            sym.gpa1 = attr & ATTR_GPA1;
            sym.charAttrBits32Clear = false;

            if ((c & 0xC0) == 0x80) { // field attribute, non-transparent mode
                // The new attributes hold from this cell on, but the cell itself is blank.
                attr = c & 0x3F;
                sym.rvv = false;
                sym.hglt = attr & ATTR_H;
                sym.gpa0 = attr & ATTR_GPA0;
                sym.gpa1 = attr & ATTR_GPA1;
                sym.lineAttributes.vsp = allLines;
                sym.lineAttributes.lten = 0;
            } else if ((c & 0xF0) != 0xF0) { // character attribute 11CCCCBH
                const CharAttrEntry& entry = CHAR_ATTRS[(c >> 2) & 0x0F];
                const bool blinkOff = (c & 0x02) && blinkPhase;
                const uint16_t above = uint16_t(underlineBit - 1);
                const uint16_t below = uint16_t(allLines & ~(above | underlineBit));
                uint16_t vsp = 0;
                if (entry.vspAbove || blinkOff)
                    vsp |= above;
                if (entry.vspBelow || blinkOff)
                    vsp |= below;
                uint16_t lten = 0;
                // In the dark half of the blink the underline line is suppressed too, which blanks
                // the whole cell.
                if (blinkOff)
                    vsp |= underlineBit;
                else if (entry.ltenUnderline)
                    lten = underlineBit;
                sym.lineAttributes.vsp = vsp;
                sym.lineAttributes.lten = lten;
                sym.rvv = attr & ATTR_R;
                // Highlight comes from the character attribute's own bit, while reverse video
                // still follows the field.
                sym.hglt = c & 0x01;
                sym.charAttrBits32Clear = ((c >> 2) & 3) == 0;
            } else { // special codes: End of Row, End of Screen (and their Stop DMA forms)
                sym.rvv = attr & ATTR_R;
                sym.lineAttributes.vsp = allLines;
                sym.lineAttributes.lten = (attr & ATTR_U) ? underlineBit : 0;
                ++i;
                // 0xF2 and 0xF3 blank the rows that follow as well; 0xF0 and 0xF1 end this row
                // alone.
                if (c & 0x02)
                    m_isEndOfScreen = true;
                break; // the rest of the row is blank
            }
        }
    }
    // Fills what an end code left over, or the whole row when it is blank.
    for (; i < nChars; i++) {
        Crt8275Symbol& sym = row[i];
        sym.chr = 0;
        sym.rvv = sym.hglt = sym.gpa0 = sym.gpa1 = false;
        sym.charAttrBits32Clear = false;
        sym.lineAttributes.vsp = allLines;
        sym.lineAttributes.lten = 0;
    }
    m_fieldAttr = attr;
    cache.fieldAttrAfter = m_fieldAttr;
    cache.isEndOfScreenAfter = m_isEndOfScreen;
    cache.isValid = true;

    // The cursor column can be as high as 127, so it is checked against both the buffer size and
    // the row length before it is used as an index.
    if (isCursorRow && frame->cursorPos < ROW_BUFFER_SIZE && frame->cursorPos < nChars) {
        Crt8275Symbol& sym = row[frame->cursorPos];
        bool cursorPhase = (m_frameCounter >> 3) & 1;
        if (frame->cursorUnderline) {
            if (!frame->cursorBlinking || cursorPhase)
                sym.lineAttributes.lten |= underlineBit;
            else
                sym.lineAttributes.lten &= uint16_t(~underlineBit);
        } else if (!frame->cursorBlinking || cursorPhase) {
            // Inverting is right once per decode: a miss has just rewritten the symbol, and a hit
            // returned before this point.
            sym.rvv = !sym.rvv;
        }
    }
}

// ---- Properties ----

const EmuPropertyTable* Crt8275::propertyTable() const
{
    using P = EmuProperties<Crt8275>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::custom(
            "dma",
            [](Crt8275& crt, const EmuValuesList& values) {
                // Takes two values, the controller's name and its channel number; the property is
                // refused if the second is not an integer or no such controller is found.
                if (!values[1].isInt())
                    return false;
                Dma8257* dma = findObjectOfClass<Dma8257>(values[0].asString(), "Dma8257");
                if (!dma)
                    return false;
                crt.attachDMA(dma, int(values[1].asInt()));
                return true;
            },
            nullptr),
        P::custom(
            "core",
            [](Crt8275& crt, const EmuValuesList& values) {
                PlatformCore* core = findObjectOfClass<PlatformCore>(values[0].asString(), "PlatformCore");
                if (!core)
                    return false;
                crt.attachCore(core);
                return true;
            },
            nullptr),
        P::integer("lpenCorrection", &Crt8275::m_lpenCorrection, nullptr),
    });
    return &table;
}

std::string Crt8275::getDebugInfo()
{
    auto num = [](int n) { return std::to_string(n); };
    auto flag = [](bool b) { return std::string(b ? "+" : "-"); };
    std::string res = "CRT i8275:\n";
    res += "Row:" + num(m_nRows) + " Ch:" + num(m_nCharsPerRow) + "\n";
    res += "Lc:" + num(m_nLines) + " Ul:" + num(m_underlineLine) + "\n";
    res += "Vrc:" + num(m_nVrRows) + " Hrc:" + num(m_nHrChars) + "\n";
    res += "Dcb:" + num(m_burstCount) + " Bsc:" + num(m_burstSpace) + "\n";
    res += "CX:" + num(m_cursorPos) + " CY:" + num(m_cursorRow) + "\n";
    res += "Trp" + flag(m_isTransparentAttr) + " OfsL" + flag(m_isOffsetLine) + "\n";
    res += std::string("Cur:") + (m_isCursorUnderline ? "Ul" : "Bl") + (m_isCursorBlinking ? "Bln" : "") + " R" +
           flag(m_isRasterStarted) + "\n";
    // nextRow() leaves m_curRow equal to m_nRows after the last row, which is shown as VRTC.
    res += "CurRow: " + (m_curRow < m_nRows ? num(m_curRow) : std::string("VRTC")) + "\n";
    return res;
}
