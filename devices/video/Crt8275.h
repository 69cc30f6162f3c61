// Intel 8275 programmable CRT controller.
//
//   addr bit 0  read                         write
//   0           parameter (cursor, light     parameter (Reset: 4 bytes, Load Cursor: 2;
//               pen, Reset sequence)         further bytes ignored, IC set)
//   1           status: bit 6 IE, 5 IR,      command: 000 Reset, 001 Start Display,
//               4 LP, 3 IC, 2 VE, 1 DU,      010 Stop Display, 011 Read Light Pen,
//               0 FO (IR, LP, IC, DU, FO     100 Load Cursor, 101 Enable Interrupt,
//               cleared by the read)         110 Disable Interrupt, 111 Preset Counters
//
// Rows are fetched through an 8257 channel in bursts and decoded a whole row at a time
// at the row boundary into a character frame (attributes, FIFO in transparent mode,
// End of Row / End of Screen / Stop DMA codes, the cursor), which the renderer draws.
// Crt8275Raster counts scan lines and rows and reports retraces to the platform core.
// Not emulated: spaced rows (stored only), the light-pen input timing.

#ifndef OVRIX_CRT8275_H
#define OVRIX_CRT8275_H

#include <cstdint>
#include <string>

#include "core/EmuObjects.h"

class Dma8257;
class PlatformCore;
class Crt8275;

// Bit k of each mask is scan line k of the character row.
struct Crt8275LineAttributes {
    uint16_t vsp = 0xFFFF; // video suppressed: the line is blank
    uint16_t lten = 0;     // light enable: the line is fully lit (underline, cursor)
};

struct Crt8275Symbol {
    uint8_t chr = 0; // 7-bit character code
    bool rvv = false;
    bool hglt = false;
    bool gpa0 = false;
    bool gpa1 = false;
    // The position held a character-attribute code whose bits 3 and 2 are 0
    // (0xC0-0xC3, 0xD0-0xD3, 0xE0-0xE3): machines use these as markers.
    bool charAttrBits32Clear = false;
    Crt8275LineAttributes lineAttributes;
};

struct Crt8275Frame {
    static const int MAX_ROWS = 64;
    static const int MAX_CHARS = 128;

    int nRows = 1;
    int nCharsPerRow = 1;
    int nLines = 1;
    int nUnderlineLine = 0;
    bool isOffsetLine = false;
    Crt8275Symbol symbols[MAX_ROWS][MAX_CHARS];
    int cursorRow = 0;
    int cursorPos = 0;
    int frameNo = 0;
    bool cursorBlinking = true;
    bool cursorUnderline = false;
    int nHrChars = 2;
    int nVrRows = 1;
};

class Crt8275Raster : public ActiveDevice
{
public:
    explicit Crt8275Raster(Crt8275* crt) : m_crt(crt) {}

    void operate() override;

    void attachCore(PlatformCore* core) { m_core = core; }
    // Back to the top left of a frame, not in any retrace.
    void restart();
    void stop();
    int getRow() const { return m_row; }
    bool isInVrtc() const { return m_isInVrtc; }
    // Before the row timing changes: back to half-line events, at the line and phase the
    // raster has reached by now.
    void leaveRowStep();
    bool isRowStep() const { return m_isRowStep; }
    // The line counter as the latest horizontal retrace ended (what the core's hrtc was last
    // told, or would have been while the raster stepped by rows), -1 before the first; up to
    // date after leaveRowStep().
    int getLastHrtcEndLine() const { return m_lastHrtcEndLine; }

private:
    void enterRowStep();

    Crt8275* m_crt;
    PlatformCore* m_core = nullptr;
    // With no one to tell of horizontal retraces, a row's half-line events change nothing
    // but the line counter: the raster then waits for the row's last one straight away.
    bool m_isRowStep = false;
    uint64_t m_rowStartClock = 0;
    bool m_isInHrtc = false;
    bool m_isInVrtc = false;
    int m_row = 0;
    int m_line = 0;
    int m_lastHrtcEndLine = -1;
};

class Crt8275 : public AddressableDevice, public IActive
{
public:
    Crt8275();
    ~Crt8275() override;

    bool setFrequency(int64_t freq) override;
    void init() override;
    void reset() override;
    const EmuPropertyTable* propertyTable() const override;
    std::string getDebugInfo() override;

    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;
    uint8_t peekByte(int addr) override;

    // The DMA engine: one burst (and the space after it) per call.
    void operate() override;

    void attachCore(PlatformCore* core);
    void attachDMA(Dma8257* dma, int channel);
    void setLpenPosition(int column, int row);
    double getFrameRate() const;

    // The last complete frame. Rows of the next one are decoded into a second frame
    // while this one stays as it was, so a renderer may draw it at any time.
    const Crt8275Frame& getFrame() const { return *m_displayFrame; }
    bool isRasterStarted() const { return m_isRasterStarted; }
    bool isRowStepping() const { return m_raster->isRowStep(); }
    // For a core that needs horizontal retraces only at times (its usesHrtc() changes): the
    // raster back to half-line events from the present on, and the line counter's value at
    // the latest end of a horizontal retrace.
    void leaveRowStep() { m_raster->leaveRowStep(); }
    int getLastHrtcEndLine() const { return m_raster->getLastHrtcEndLine(); }

    // Current register values, which a renderer compares with the last frame's.
    int getNRows() const { return m_nRows; }
    int getNCharsPerRow() const { return m_nCharsPerRow; }
    int getNLines() const { return m_nLines; }
    int getNHrChars() const { return m_nHrChars; }
    int getNVrRows() const { return m_nVrRows; }
    int getUnderlineLine() const { return m_underlineLine; }
    bool isOffsetLine() const { return m_isOffsetLine; }
    uint8_t getStatus() const { return m_status; }
    bool isDmaUnderrun() const { return m_isDmaUnderrun; }

private:
    friend class Crt8275Raster;

    enum class ParamSequence { LoadCursor, ReadLightPen, Reset };

    void writeCommand(uint8_t value);
    void writeParameter(uint8_t value);
    uint8_t readParameter();
    uint8_t peekParameter() const;

    void startRaster();
    void stopDmaEngine();
    void resumeDmaEngine();
    void clearRowFetch();
    // Raster events
    void startFrame();
    void nextRow();
    void beginVrtc();

    bool plainBurst(int n, uint64_t& charge);
    void storeByte(uint8_t value, bool isLastInBurst);
    void decodeRow();

    Dma8257* m_dma = nullptr;
    IActive* m_writer = nullptr; // the processor that programs the chip
    int m_dmaChannel = 0;
    PlatformCore* m_core = nullptr;
    Crt8275Raster* m_raster;
    int m_cpuKDiv = 1;

    // Registers
    int m_nRows = 1;
    int m_nLines = 1;
    int m_nCharsPerRow = 1;
    int m_underlineLine = 0;
    bool m_isSpacedRows = false;
    bool m_isOffsetLine = false;
    bool m_isTransparentAttr = false;
    int m_nVrRows = 1;
    int m_nHrChars = 2;
    int m_burstCount = 1;
    int m_burstSpace = 0;
    int m_cursorPos = 0;
    int m_cursorRow = 0;
    bool m_isIntEnabled = false;
    bool m_isCursorBlinking = true;
    bool m_isCursorUnderline = false;
    int m_lpenX = 0;
    int m_lpenY = 0;
    int m_lpenCorrection = 0;
    uint8_t m_status = 0;
    uint8_t m_lastCommand = 0;
    ParamSequence m_paramSequence = ParamSequence::LoadCursor;
    int m_paramIndex = 0;
    int m_paramBytesLeft = 0; // parameter bytes the last command still takes
    bool m_isDisplayEnabled = false;
    bool m_isRasterStarted = false;

    // Row fetch
    static const int ROW_BUFFER_SIZE = 80;
    static const int FIFO_SIZE = 16;
    uint8_t m_rowBuf[ROW_BUFFER_SIZE] = {};
    uint8_t m_fifo[FIFO_SIZE] = {};
    int m_fifoWritePos = 0;
    int m_curRow = 0;
    int m_charsFetched = 0;
    int m_burstCounter = 0;
    bool m_isFifoNext = false;      // the previous byte was a field attribute in transparent mode
    bool m_isStopDmaPending = false;
    bool m_isEndOfScreenDma = false;
    bool m_isDmaUnderrun = false;

    // Decoding
    uint8_t m_fieldAttr = 0; // current field attributes: U R GPA1 GPA0 B H in bits 5-0
    int m_frameCounter = 0;
    bool m_isEndOfScreen = false;

    Crt8275Frame* m_frames;
    Crt8275Frame* m_displayFrame;
    Crt8275Frame* m_decodeFrame;

    // Everything a row's decoding depends on, and the state it leaves. Most rows are
    // decoded from the same input frame after frame; such a row in a frame buffer that
    // already holds its decoding is left as it is.
    struct RowDecodeInput {
        uint8_t rowBuf[ROW_BUFFER_SIZE];
        uint8_t fifo[FIFO_SIZE];
        int16_t nChars, nLines, underlineLine, cursorPos;
        uint8_t fieldAttr;
        uint8_t flags; // display, transparent, blink phase, cursor phase/row/kind
    };
    struct RowDecodeCache {
        bool isValid = false;
        RowDecodeInput input;
        uint8_t fieldAttrAfter;
        bool isEndOfScreenAfter;
    };
    RowDecodeCache (*m_rowCache)[Crt8275Frame::MAX_ROWS]; // per frame buffer
};

#endif // OVRIX_CRT8275_H
