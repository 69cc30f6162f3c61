// The Specialist: an 8080 with a 384 x 256 bitmap in ordinary RAM, stored column by
// column (byte c x 256 + l is pixels 8c..8c+7 of line l), and a 12 x 6 key matrix read
// through an 8255 whose port C also drives the beeper, the tape output and, on the colour
// models, the colour latched with every following video write.
//
// SpecCore: the optional frame interrupt (RST 7) and the frame to the window.
// SpecRenderer: draws each raster line as the beam passes it (312 lines a frame).
// SpecVideoRam: the video RAM with its colour plane, one colour byte per video byte.
// SpecPpi8255Circuit: keyboard, sound and colour on the PPI.
// SpecKeyboard: the matrix in five variants. SpecKbdLayout: host keys.

#ifndef OVRIX_SPECIALIST_H
#define OVRIX_SPECIALIST_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/EmuObjects.h"
#include "core/FileLoader.h"
#include "core/KbdLayout.h"
#include "core/Keyboard.h"
#include "core/Memory.h"
#include "core/PlatformCore.h"
#include "devices/io/Ppi8255.h"
#include "core/CrtRenderer.h"

class GeneralSoundSource;
class SpecMxPit8253SoundSource;

class SpecCore : public PlatformCore
{
public:
    const EmuPropertyTable* propertyTable() const override;
    void vrtc(bool isActive) override;
    void inte(bool isActive) override;
    void draw() override;

    void attachCrtRenderer(CrtRenderer* renderer) { m_renderer = renderer; }

private:
    void deliverInt();

    CrtRenderer* m_renderer = nullptr;
    bool m_useInts = false;
    bool m_intPending = false;
};

class SpecRenderer;

class SpecVideoRam : public Ram
{
public:
    explicit SpecVideoRam(unsigned size);
    ~SpecVideoRam() override;
    static EmuObject* create(const EmuValuesList& parameters);

    void reset() override;
    void writeByte(int addr, uint8_t value) override;

    void setCurColor(uint8_t color) { m_curColor = color; }
    const uint8_t* getColorPtr() const { return m_colors.data(); }

    // The screen is stored by columns (byte col x 256 + line): a write changes the line of
    // its low address byte. Each line's version changes with every write to it (never 0),
    // so that a renderer skips the lines it already holds.
    static constexpr int c_lines = 256;
    uint64_t getLineVersion(int line) const { return m_lineVersions[line & (c_lines - 1)]; }
    // The renderer that takes the lines lazily: told before any line changes.
    void attachRenderer(SpecRenderer* renderer) { m_renderer = renderer; }

private:
    void lineWritten(unsigned offset) { m_lineVersions[offset & (c_lines - 1)] = ++m_writeCount; }

    SpecRenderer* m_renderer = nullptr;
    std::vector<uint8_t> m_colors;
    uint8_t m_curColor = 0;
    uint64_t m_writeCount = 1;
    uint64_t m_lineVersions[c_lines];
};

class SpecRenderer : public CrtRenderer, public IActive
{
public:
    enum ColorMode { Mono = 0, Color4 = 1, Color8 = 2, ColorMx = 3 };

    SpecRenderer();
    ~SpecRenderer() override;

    const EmuPropertyTable* propertyTable() const override;
    std::string getDebugInfo() override;
    void renderFrame() override;
    EmuPixelData getPixelData() override;
    void toggleColorMode() override;
    void toggleCropping() override;
    void operate() override;

    // Takes the line's video and colour bytes as the beam passes them; the pixels are
    // made only for frames that are shown (at full speed most never are).
    void renderLine(int line);
    // The line the beam comes to next.
    int getRasterLine() const;

    // The beam's lines are taken when it matters, not as it passes them: a line the beam
    // has passed in this frame is taken before the screen memory changes it (these two, from
    // the video RAM) and at the end of the visible lines. The picture is the same.
    void beforeLineChange(int line)
    {
        if (m_lineTakenFrame[line] == m_frameNo)
            return;
        // Still ahead of the beam (m_lineTicks is 0 until the first event: then it asks).
        if (m_frameStartClock + uint64_t(line) * m_lineTicks > masterClock())
            return;
        if (isLinePassed(line))
            takeLine(line);
    }
    void takePassedLines();
    void detachScreen() { m_screen = nullptr; }

    static const int c_width = 384;
    static const int c_height = 256;

private:
    void buildFrame();
    uint64_t lineTicks() const { return uint64_t(masterFrequency()) / 15625; }
    bool isLinePassed(int line) const;
    void takeLine(int line)
    {
        m_lineTakenFrame[line] = m_frameNo;
        renderLine(line);
    }

    static const int c_lineBytes = 2 * (c_width / 8); // video bytes, then colour bytes

    SpecVideoRam* m_screen = nullptr;
    // A line's latest bytes are in m_lines where it is marked, in m_frameLines elsewhere: a
    // frame takes the marked lines, and once the beam has passed all of them the two
    // buffers trade places instead of being copied.
    std::vector<uint8_t> m_lines;      // the lines as the beam last passed them
    std::vector<uint8_t> m_frameLines; // the lines of the frame to be built
    bool m_isLineNewer[c_height] = {};
    int m_newerLineCount = 0;
    // The screen's line version each line was taken at (0: not taken yet): a line the
    // processor has not written since is not taken again.
    uint64_t m_lineVersions[c_height] = {};
    bool m_isFramePending = false;
    bool m_isFrameVisibleArea = false;
    int m_colorMode = Color8;
    bool m_isColorModeChosen = false;
    bool m_visibleArea = false;
    // Events: line 0 of the first frame, then lines 256 (the visible lines end, the frame
    // interrupt) and 281 (the frame is taken) of every frame, 312 lines of 64 us.
    int m_eventLine = 0;
    uint64_t m_frameStartClock = 0; // line 0 of the frame the beam draws or comes to next
    uint64_t m_lineTicks = 0;       // as of the last event
    uint32_t m_frameNo = 1;
    uint32_t m_lineTakenFrame[c_height] = {};
};

class SpecKeyboard : public Keyboard
{
public:
    enum Matrix { Original = 0, Ramfos = 1, Lik = 2, Eureka = 3, Sp580 = 4, Monitor1 = 5 };

    SpecKeyboard();

    const EmuPropertyTable* propertyTable() const override;
    void resetKeys() override;
    void processKey(EmuKey key, bool pressed) override;

    void setVMatrixMask(uint16_t value) { m_vMask = uint16_t(~value); }
    uint8_t getVMatrixData();
    void setHMatrixMask(uint8_t value) { m_hMask = uint8_t(~value); }
    uint16_t getHMatrixData();
    bool getShift() const { return m_shift; }
    int getMatrix() const { return m_matrix; }

private:
    static const int c_cols = 12;
    static const int c_rows = 6;

    int m_matrix = Original;
    uint8_t m_columns[c_cols] = {};
    uint16_t m_rows[c_rows] = {};
    uint16_t m_vMask = 0; // selected columns, one bit each (stored inverted from the port)
    uint8_t m_hMask = 0;  // selected rows
    bool m_shift = false;
};

class SpecPpi8255Circuit : public Ppi8255Circuit
{
public:
    const EmuPropertyTable* propertyTable() const override;
    int getPortA() override;
    int getPortB() override;
    int getPortC() override;
    void setPortA(uint8_t value) override;
    void setPortB(uint8_t value) override;
    void setPortC(uint8_t value) override;
    void setPortAMode(bool isInput) override;
    void setPortBMode(bool isInput) override;
    void setPortCLoMode(bool isInput) override;

    void attachSpecKeyboard(SpecKeyboard* keyboard) { m_keyboard = keyboard; }
    void attachVideoRam(SpecVideoRam* videoRam) { m_videoRam = videoRam; }

protected:
    SpecKeyboard* m_keyboard = nullptr;
    SpecVideoRam* m_videoRam = nullptr;
    GeneralSoundSource* m_tapeSoundSource = nullptr;
    GeneralSoundSource* m_beepSoundSource = nullptr;
    SpecMxPit8253SoundSource* m_pitSoundSource = nullptr;
    uint16_t m_columns = 0;
    bool m_isPortAInput = false;
    bool m_isPortBInput = false;
    bool m_isPortCLoInput = false;
};

class SpecKbdLayout : public RkKbdLayout
{
public:
    EmuKey translateKey(PalKeyCode code) override;
    EmuKey translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl) override;
};

// Specialist tape images (16-bit values little-endian):
//
//   bytes            content
//   optional 1       sync byte E6
//   optional 3+n+1   D9 D9 D9, the name, E6
//   2, 2             start and end address (inclusive)
//   end-start+1      data
//   2                checksum (not checked)
class SpecFileLoader : public FileLoader
{
public:
    SpecFileLoader();

    bool loadFile(const std::string& fileName, bool run = false) override;
    bool loadMemFile(const uint8_t* data, int size, const std::string& fileName, bool run);
};

// The SP580 also reads MSX CAS and TZX/TSX containers: a 10-byte header block (00, start,
// end, two unused bytes, run address) and a block of program bytes; further blocks are
// left on the tape for the program.
class Sp580FileLoader : public SpecFileLoader
{
public:
    Sp580FileLoader();

    bool loadFile(const std::string& fileName, bool run = false) override;
};

#endif // OVRIX_SPECIALIST_H
