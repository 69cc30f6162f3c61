// The text-mode debugger of one platform's processor (8080 or Z80): a window of its own
// that shows the code around PC, the registers and flags, the stack, the breakpoints,
// memory around the register pairs, a memory dump, a hint bar and, in the full layout, the
// devices' own information. It stops and resumes the machine through the emulation's
// debug request, single-steps through the processor's step request and keeps its
// breakpoints as code hooks.
//
//   layout  cells    pixels     processors
//   mini    80 x 40  640 x 480  8080 only
//   full    96 x 48  768 x 576  both; adds the information box
//
// Everything the debugger shows of memory is read through peekByte, so looking at a chip's
// registers never changes the chip. Only the byte input writes, through writeByte.

#ifndef OVRIX_DEBUGWINDOW_H
#define OVRIX_DEBUGWINDOW_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/EmuWindow.h"
#include "core/CpuHook.h"
#include "cpu/DisasmZ80.h"

class Cpu8080Compatible;
class CpuZ80;
class Platform;

// The commands of the debugger window's menu; each acts as the key a user would press.
enum class DebugCommand {
    Here = 0,
    Run = 1,
    Step = 2,
    Over = 3,
    Breakpoint = 4,
    Skip = 5,
    SaveMem = 6,
    Mnemo = 7,
    Mini = 8,
    Code = 9,
    Data = 10,
    Regs = 11,
    Flags = 12,
    Addr = 13,
    Edit = 14,
};

// A breakpoint: stops the processor before the instruction at its address, unless its
// skip counter says to let that many passes through first.
class CodeBreakpoint : public CpuHook
{
public:
    explicit CodeBreakpoint(int addr) : CpuHook(addr) {}
    ~CodeBreakpoint() override;

    bool hookProc() override;
    bool isBreakpoint() const override { return true; }

    int getSkipCount() const { return m_skipCount; }
    void setSkipCount(int count) { m_skipCount = count; }

private:
    int m_skipCount = 0;
};

// One snapshot of the processor, compared with the one before to mark changed values.
struct CpuStatus {
    uint8_t regs[8];         // A F B C D E H L
    uint16_t af, bc, de, hl, sp, pc;
    int flags[5];            // C Z P S AC
    uint16_t stack[8];       // words at SP, SP+2, ... SP+14
    uint16_t wordAtHl, wordAtSp;
    uint8_t mem[6][29];      // reg-13 .. reg+15 for HL, BC, DE, SP, [HL], [SP]
    uint8_t z80Mem[2][29];   // IX, IY
    uint8_t regs2[8];        // A' F' B' C' D' E' H' L'
    uint16_t af2, bc2, de2, hl2, ix, iy;
    int nFlag;
    uint8_t i, im;
    int inte;
};

// A rectangle of cells.
struct DbgRegion {
    int x, y, width, height;
};

struct DbgLayout {
    int columns, rows;
    DbgRegion code, registers, flags, stack, breakpoints, hex, characters, dump, hint, box;
};

struct DbgCell {
    unsigned character; // glyph index 0-383
    int fg;
    int bg;
};

class DebugWindow : public EmuWindow
{
public:
    enum class ActiveMode { None = 0, Code = 1, Dump = 2, Regs = 3, Flags = 4, Breakpoints = 5, Input = 6 };

    static constexpr int c_maxColumns = 96;
    static constexpr int c_maxRows = 48;
    static constexpr int c_cellWidth = 8;
    static constexpr int c_cellHeight = 12;
    static constexpr int c_glyphCount = 384;
    static constexpr int c_fontSize = c_glyphCount * c_cellHeight; // 4608 bytes

    explicit DebugWindow(Platform* platform);
    ~DebugWindow() override;

    void processKey(PalKeyCode key, bool pressed) override;
    void closeRequest() override;
    void mouseClick(int x, int y, PalMouseKey key) override;

    void startDebug();
    void update();
    void draw();
    void sendCmd(DebugCommand command);

    void run();
    void step();
    void over();
    void here();
    void skip();
    void breakpoint();
    void saveDump();

    int getInstructionLength(uint16_t addr);
    std::string getInstructionMnemonic(uint16_t addr);
    bool getInstructionOverFlag(uint16_t addr);
    void codeFillLayout(int row);
    void codeGotoPc();
    void fillCpuStatus();

    void setLayout(bool mini);

    // ---- What the window shows, for tests and callers that read it as text ----
    bool isVisible() const { return m_params.visible; }
    bool isMini() const { return m_layout == &s_miniLayout; }
    bool isZ80() const { return m_isZ80; }
    ActiveMode getMode() const { return m_mode; }
    const DbgLayout& getLayout() const { return *m_layout; }
    const DbgCell& getCell(int x, int y) const { return m_screen[x][y]; }
    // The glyph indices of one screen row as text: 0-255 as they are (0 a blank), the
    // machine's own glyphs 256-383 as their 7-bit codes with 0x80 added.
    std::string getRowText(int row) const;
    uint16_t getCodeRowAddr(int row) const { return m_codeRows[size_t(row)]; }
    int getCodeCursor() const { return m_codeCursor; }
    int getPcRow() const { return m_pcRow; }
    uint16_t getDumpCursor() const { return m_dumpCursor; }
    uint16_t getDumpTop() const { return m_dumpTop; }
    int getRegCursor() const { return m_regCursor; }
    int getFlagCursor() const { return m_flagCursor; }
    int getBreakpointCount() const { return int(m_breakpoints.size()); }
    uint16_t getBreakpointAddr(int index) const { return m_breakpoints[size_t(index)].addr; }
    bool hasTempBreakpoint() const { return m_tempBreakpoint != nullptr; }
    const CpuStatus& getCurStatus() const { return m_status[m_curStatus]; }
    const CpuStatus& getPrevStatus() const { return m_status[1 - m_curStatus]; }
    const std::string& getInputText() const { return m_inputText; }
    int getInputPos() const { return m_inputPos; }
    bool isFontLoaded() const { return m_fontLoaded; }
    const uint8_t* getFont() const { return m_font; }
    const EmuPixelData& getFrame() const { return m_frame; }

    static std::string int2Hex(unsigned value, int digits);
    static std::string int2Str(int value);
    static int hex2Int(const std::string& text);

private:
    struct DbgBreakpoint {
        uint16_t addr;
        CodeBreakpoint* hook;
    };

    static const DbgLayout s_miniLayout;
    static const DbgLayout s_fullLayout;
    static const uint32_t s_palette[16];
    static const uint8_t s_koi8To866[128];

    // ---- Memory, through the side-effect-free path ----
    uint8_t peek(uint16_t addr) const;
    uint16_t peekWord(uint16_t addr) const;
    void readInstructionBytes(uint16_t addr, uint8_t bytes[4]) const;
    bool usesZ80Disassembler() const;
    // The Z80 text and length of the instruction as the processor core runs it: with
    // asCore, the forms the core does not execute as published show what it does instead.
    static std::string disassembleZ80AsCore(uint16_t addr, const uint8_t* bytes, unsigned& len, STEP_FLAG& flag,
                                            bool asCore);

    // ---- Z80 registers (DebugWindowZ80.cpp) ----
    static CpuZ80* asZ80(Cpu8080Compatible* cpu);
    void fillZ80Status(CpuStatus& status);
    uint16_t getZ80Register(int index) const;
    void setZ80Register(int index, uint16_t value);

    // ---- Run control ----
    void resume();
    void releaseKeysIfAsked();
    void hideAndBringPlatformToFront();
    CodeBreakpoint* findBreakpoint(uint16_t addr) const;
    void deleteTempBreakpoint();

    // ---- Drawing (DebugWindowDraw.cpp) ----
    void preparePixelBuffer();
    void renderCells();
    void drawDbgFrame();
    void displayCpuStatus();
    void displayObjectDbgInfo();
    void drawHintBar();
    void drawRegisters();
    void drawFlags();
    void drawDump();
    void drawCode();
    void drawBreakpoints();
    void drawInput();

    void setCursor(int x, int y) { m_curX = x; m_curY = y; }
    void setColors(int fg, int bg) { m_curFg = fg; m_curBg = bg; }
    void putString(const std::string& text);
    void putString(int x, int y, const std::string& text);
    void putString(int x, int y, const std::string& text, int fg, int bg);
    void putChars(unsigned ch, int count, bool vertical);
    void putChars(int x, int y, unsigned ch, int count, bool vertical);
    void putCell(int x, int y, unsigned ch, int fg, int bg);
    void highlight(int x, int y, int colour, int count, bool vertical = false);
    void clearBlock(int x1, int y1, int x2, int y2, int colour);
    void drawHexByte(int x, int y, uint8_t value, bool changed);
    void drawHexWord(int x, int y, uint16_t value, bool changed);
    void drawInt(int x, int y, int value, bool changed);
    void drawHexSeq(int x, int y, const uint8_t* bytes, const uint8_t* previous, int count);
    void drawSymSeq(int x, int y, const uint8_t* bytes, const uint8_t* previous, int count);
    unsigned symbolGlyph(uint8_t byte) const;
    static bool checkRegion(const DbgRegion& region, int x, int y);

    // ---- Keys, mouse and the input line (DebugWindowInput.cpp) ----
    void codeKbdProc(PalKeyCode key);
    void dumpKbdProc(PalKeyCode key);
    void regsKbdProc(PalKeyCode key);
    void flagsKbdProc(PalKeyCode key);
    void bpointsKbdProc(PalKeyCode key);
    void inputKbdProc(PalKeyCode key);
    void codeClick(int dx, int dy, PalMouseKey key);
    void dumpClick(int dx, int dy, PalMouseKey key);
    void regsClick(int dx, int dy, PalMouseKey key);
    void flagsClick(int dx, int dy, PalMouseKey key);
    void bpointsClick(int dx, int dy, PalMouseKey key);
    void inputStart(ActiveMode owner, int column, int row, int length, bool withValue, int value);
    void inputDigit(char digit);
    unsigned regsGetCurRegValue();
    void regsSetCurRegValue(unsigned value);
    void dumpProcessInput();
    void applyInput();
    void codeCursorDown();
    void codeCursorUp();
    void dumpMoveCursor(int delta);
    void dumpFollowCursor();
    void flagChange(int how);
    void openCodeAddrInput();
    void openDumpAddrInput();
    void openDumpByteInput();
    void openRegInput();

    Platform* m_debugPlatform;
    Cpu8080Compatible* m_cpu;
    CpuZ80* m_z80Cpu;
    bool m_isZ80;
    bool m_z80MnemoToggle = false;

    CpuStatus m_status[2] = {};
    int m_curStatus = 0;
    uint64_t m_startCycles = 0;
    bool m_fromRun = false;
    bool m_resumed = true;
    ActiveMode m_mode = ActiveMode::Code;
    CodeBreakpoint* m_tempBreakpoint = nullptr;
    std::vector<DbgBreakpoint> m_breakpoints;

    std::vector<uint16_t> m_codeRows;
    int m_pcRow = 7;
    int m_codeCursor = 7;
    static constexpr int c_pcHomeRow = 7;
    static constexpr int c_pcFollowLimit = 16;

    uint16_t m_dumpTop = 0;
    uint16_t m_dumpCursor = 0;
    bool m_dumpInputIsAddr = false;
    int m_regCursor = 0;
    int m_flagCursor = 0;
    int m_bpCursor = 0;
    int m_bpTop = 0;

    ActiveMode m_inputOwner = ActiveMode::None;
    int m_inputColumn = 0;
    int m_inputRow = 0;
    int m_inputLength = 0;
    std::string m_inputText;
    int m_inputPos = 0;
    int m_inputValue = 0;

    bool m_opt8080UpperCase = true;
    bool m_optZ80UpperCase = false;
    bool m_optForceZ80Mnemonics = false;
    bool m_optSwapF5F9 = true;
    bool m_optResetKeys = true;
    int m_codePage = 0;

    // ---- Screen ----
    const DbgLayout* m_layout = nullptr;
    DbgCell m_screen[c_maxColumns][c_maxRows];
    int m_curX = 0;
    int m_curY = 0;
    int m_curFg = 15;
    int m_curBg = 0;
    uint8_t* m_font = nullptr;
    bool m_fontLoaded = false;
    std::vector<uint32_t> m_pixels;
    EmuPixelData m_frame;
    bool m_redraw = true;
    bool m_cursorOn = false;
    int m_cursorX = 0;
    int m_cursorY = 0;
    bool m_blinkPhase = false;
};

// The debugger a host window shows: the window itself when it is a debugger, else its
// platform's debugger (null when it has none).
DebugWindow* emuGetDebugger(PalWindow* wnd);

#endif // OVRIX_DEBUGWINDOW_H
