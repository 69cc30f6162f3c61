// The debugger's model and run control: the processor snapshots, stopping and resuming,
// breakpoints, the code view's rows around PC and the memory dump file.

#include "cpu/DebugWindow.h"

#include <algorithm>
#include <cctype>

#include "core/EmuCalls.h"
#include "core/Emulation.h"
#include "core/Platform.h"
#include "core/Cpu.h"
#include "cpu/Disasm8080.h"
#include "cpu/DisasmZ80.h"
#include "host/Pal.h"
#include "host/PalFile.h"

// ---- CodeBreakpoint ----

CodeBreakpoint::~CodeBreakpoint()
{
    // Unregistering happens here, so breakpoint() and deleteTempBreakpoint() only delete the
    // object and never call removeHook themselves.
    if (m_cpu)
        m_cpu->removeHook(this);
}

bool CodeBreakpoint::hookProc()
{
    // A skip count of 1 makes the first pass return false and drop the count to 0; the second pass
    // asks for the debugger and returns true.
    if (m_skipCount > 0) {
        --m_skipCount;
        return false;
    }
    requestDebugger(m_cpu);
    return true;
}

// ---- Text helpers ----

std::string DebugWindow::int2Hex(unsigned value, int digits)
{
    static const char* const c_digits = "0123456789ABCDEF";
    std::string text;
    // The loop body runs before the test, so 0 still yields one digit. The digit count is a
    // minimum: int2Hex(10, 4) gives "000A", while int2Hex(0x1234, 2) keeps all four digits.
    do {
        text.insert(text.begin(), c_digits[value & 0xF]);
        value >>= 4;
    } while (value);
    while (int(text.size()) < digits)
        text.insert(text.begin(), '0');
    return text;
}

std::string DebugWindow::int2Str(int value)
{
    return std::to_string(value);
}

// Parsing ends at the first character that is not a hex digit, so "12G4" gives 0x12 and an empty
// text gives 0. Beyond eight digits the leading ones are shifted out, and the final mask keeps the
// result from being negative.
int DebugWindow::hex2Int(const std::string& text)
{
    unsigned value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            break;
        value = (value << 4) | unsigned(digit);
    }
    return int(value & 0x7FFFFFFF);
}

// ---- Construction ----

DebugWindow::DebugWindow(Platform* platform)
    : m_debugPlatform(platform),
      m_cpu(platform ? dynamic_cast<Cpu8080Compatible*>(platform->getCpu()) : nullptr),
      m_z80Cpu(asZ80(m_cpu)),
      m_isZ80(m_z80Cpu != nullptr)
{
    m_windowType = PalWindowType::Debugger;
    setPlatform(platform);
    if (m_cpu)
        m_startCycles = m_cpu->getClock() / uint64_t(std::max(1, m_cpu->getKDiv()));

    for (auto& column : m_screen)
        for (DbgCell& cell : column)
            cell = DbgCell{0, 14, 1};

    // A missing or short font leaves blank glyphs: the debugger still works, without text.
    m_font = new uint8_t[c_fontSize]();
    int size = 0;
    uint8_t* file = palReadFile("dbgfont.bin", size, true);
    if (!file)
        emuLog << "dbgfont.bin: file not found, the debugger shows blank characters\n";
    else if (size < c_fontSize)
        emuLog << std::string("dbgfont.bin: ") + std::to_string(size) + " bytes, " + std::to_string(c_fontSize) +
                      " expected, the debugger shows blank characters\n";
    else {
        // Only the first c_fontSize bytes are taken, so a longer file is accepted and its tail
        // ignored.
        std::copy(file, file + c_fontSize, m_font);
        m_fontLoaded = true;
    }
    // All three branches meet here; deleting a null pointer does nothing, so the missing file
    // needs no case of its own.
    delete[] file;

    setCaption("Ovrix Debugger");
    // The rows must exist before setLayout(), which already writes them through codeFillLayout().
    // They are sized once, from the full layout, and not resized when the layout changes.
    m_codeRows.assign(size_t(s_fullLayout.code.height), 0);
    setLayout(false);
    fillCpuStatus();
    if (m_cpu) {
        m_codeRows[c_pcHomeRow] = m_cpu->getPC();
        codeFillLayout(c_pcHomeRow);
    }
    setWindowStyle(WindowStyle::Autosize);
    setFrameScale(FrameScale::Fixed);
    setFixedYScale(1.0);
}

DebugWindow::~DebugWindow()
{
    // The platform deletes its debugger before its processor: the breakpoints leave a
    // processor that still exists.
    deleteTempBreakpoint();
    for (DbgBreakpoint& bp : m_breakpoints)
        delete bp.hook;
    m_breakpoints.clear();
    delete[] m_font;
}

void DebugWindow::setLayout(bool mini)
{
    // A Z80 gets the full layout even when the mini one is asked for.
    const DbgLayout* layout = mini && !m_isZ80 ? &s_miniLayout : &s_fullLayout;
    // m_layout is null on the constructor's call, so the first layout also counts as a change.
    bool changed = layout != m_layout;
    m_layout = layout;
    m_pixels.assign(size_t(layout->columns * c_cellWidth) * size_t(layout->rows * c_cellHeight), 0);
    m_frame.width = layout->columns * c_cellWidth;
    m_frame.height = layout->rows * c_cellHeight;
    // The assign above may move the buffer, so the frame's pointer has to be taken again after it.
    m_frame.pixelData = m_pixels.data();
    m_frame.aspectRatio = 1.0;
    setDefaultWindowSize(m_frame.width, m_frame.height);
    if (changed && m_cpu) {
        // The rows below the old layout's last one were never laid out.
        int rows = layout->code.height;
        m_codeCursor = std::min(m_codeCursor, rows - 1);
        // The top row keeps its address and the rest are decoded downwards from it. PC may land on
        // another row or on none, so its row is searched for again; -1 sends the next codeGotoPc()
        // to the home row.
        codeFillLayout(0);
        m_pcRow = -1;
        for (int row = 0; row < rows; ++row)
            if (m_codeRows[size_t(row)] == m_cpu->getPC()) {
                m_pcRow = row;
                break;
            }
    }
    m_redraw = true;
}

// ---- Memory ----

uint8_t DebugWindow::peek(uint16_t addr) const
{
    AddressableDevice* space = m_cpu ? m_cpu->getAddrSpace() : nullptr;
    return space ? space->peekByte(addr) : 0xFF;
}

uint16_t DebugWindow::peekWord(uint16_t addr) const
{
    // Low byte first: 0x34 followed by 0x12 reads as 0x1234. The cast wraps the second address, so
    // a word at 0xFFFF takes its high byte from 0x0000.
    return uint16_t(peek(addr) | peek(uint16_t(addr + 1)) << 8);
}

void DebugWindow::readInstructionBytes(uint16_t addr, uint8_t bytes[4]) const
{
    // Four bytes cover the longest Z80 instruction; they are read whatever the real length,
    // wrapping past 0xFFFF.
    for (int i = 0; i < 4; ++i)
        bytes[i] = peek(uint16_t(addr + i));
}

// ---- Instructions ----

bool DebugWindow::usesZ80Disassembler() const
{
    return m_isZ80 || m_z80MnemoToggle;
}

int DebugWindow::getInstructionLength(uint16_t addr)
{
    uint8_t bytes[4];
    readInstructionBytes(addr, bytes);
    if (!usesZ80Disassembler())
        return i8080GetInstructionLength(bytes);
    unsigned len = 1;
    STEP_FLAG flag = STEP_FLAG::NONE;
    disassembleZ80AsCore(addr, bytes, len, flag, m_isZ80);
    return int(len);
}

std::string DebugWindow::getInstructionMnemonic(uint16_t addr)
{
    uint8_t bytes[4];
    readInstructionBytes(addr, bytes);
    std::string text;
    // The force option changes the text only. getInstructionLength() does not look at it, so an
    // 8080 keeps its own instruction lengths and row addresses.
    if (usesZ80Disassembler() || m_optForceZ80Mnemonics) {
        unsigned len = 1;
        STEP_FLAG flag = STEP_FLAG::NONE;
        text = disassembleZ80AsCore(addr, bytes, len, flag, m_isZ80);
        if (m_optZ80UpperCase)
            for (char& c : text)
                c = char(std::toupper(static_cast<unsigned char>(c)));
    } else {
        text = i8080GetInstructionMnemonic(bytes);
        if (!m_opt8080UpperCase)
            for (char& c : text)
                c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool DebugWindow::getInstructionOverFlag(uint16_t addr)
{
    uint8_t bytes[4];
    readInstructionBytes(addr, bytes);
    if (!usesZ80Disassembler()) {
        AddressableDevice* space = m_cpu ? m_cpu->getAddrSpace() : nullptr;
        if (!space)
            return true;
        uint8_t opcode = bytes[0];
        // The three masks pick out CALL with its duplicate opcodes (CD, DD, ED, FD), the
        // conditional calls (C4, CC ... FC) and RST (C7, CF ... FF). RET, 0xC9, matches none of
        // them, so over() single-steps it.
        return (opcode & 0xCF) == 0xCD || (opcode & 0xC7) == 0xC4 || (opcode & 0xC7) == 0xC7;
    }
    unsigned len = 1;
    STEP_FLAG flag = STEP_FLAG::NONE;
    disassembleZ80AsCore(addr, bytes, len, flag, m_isZ80);
    return flag == STEP_FLAG::OVER;
}

// ---- Code rows ----

void DebugWindow::codeFillLayout(int row)
{
    int rows = m_layout->code.height;
    if (row < 0 || row >= rows)
        return;
    uint16_t a = m_codeRows[size_t(row)];
    uint16_t p = a;
    // The given row keeps its address and each next row starts where the previous instruction
    // ends, so every length must be at least 1.
    for (int k = row; k < rows; ++k) {
        m_codeRows[size_t(k)] = p;
        p = uint16_t(p + getInstructionLength(p));
    }
    if (row == 0)
        return;

    // The instructions before a: decode from far enough below that the decoder has found
    // its step by the time it reaches a, and keep the last ones.
    int distance = 4 * row + 5;
    // For row 7 the distance is 33 bytes. With instructions of up to 4 bytes that gives at least 9
    // of them, enough for the 7 rows above. Near address 0 the start wraps to the top of memory.
    uint16_t start = uint16_t(a - distance);
    std::vector<uint16_t> found;
    int offset = 0;
    uint16_t q = start;
    while (offset < distance) {
        found.push_back(q);
        int len = getInstructionLength(q);
        offset += len;
        q = uint16_t(q + len);
    }
    // Only the last instructions found are kept, one for each row above. The very last may run
    // past a, in which case its row overlaps the one below it.
    size_t first = found.size() > size_t(row) ? found.size() - size_t(row) : 0;
    for (int k = 0; k < row; ++k) {
        size_t index = first + size_t(k);
        m_codeRows[size_t(k)] = index < found.size() ? found[index] : uint16_t(a - (row - k));
    }
}

void DebugWindow::codeGotoPc()
{
    if (!m_cpu)
        return;
    uint16_t pc = m_cpu->getPC();
    int rows = m_layout->code.height;
    // When PC has moved to the very next row, the marker goes down and the listing stays put. From
    // row 16 on, or after a jump, PC returns to row 7 and the listing is rebuilt around it.
    if (m_pcRow >= 0 && m_pcRow < c_pcFollowLimit && m_pcRow + 1 < rows && m_codeRows[size_t(m_pcRow + 1)] == pc)
        ++m_pcRow;
    else
        m_pcRow = c_pcHomeRow;
    m_codeRows[size_t(m_pcRow)] = pc;
    m_codeCursor = m_pcRow;
    codeFillLayout(m_pcRow);
}

// ---- Processor snapshot ----

void DebugWindow::fillCpuStatus()
{
    if (!m_cpu)
        return;
    CpuStatus& s = m_status[m_curStatus];
    s.af = m_cpu->getAF();
    s.bc = m_cpu->getBC();
    s.de = m_cpu->getDE();
    s.hl = m_cpu->getHL();
    s.sp = m_cpu->getSP();
    s.pc = m_cpu->getPC();
    uint16_t pairs[4] = {s.af, s.bc, s.de, s.hl};
    for (int i = 0; i < 4; ++i) {
        s.regs[2 * i] = uint8_t(pairs[i] >> 8);
        s.regs[2 * i + 1] = uint8_t(pairs[i]);
    }
    uint8_t f = uint8_t(s.af);
    // F = 0x46 sets Z, P and the N bit and leaves C, S and AC clear.
    s.flags[0] = f & 0x01;
    s.flags[1] = (f >> 6) & 1;
    s.flags[2] = (f >> 2) & 1;
    s.flags[3] = (f >> 7) & 1;
    s.flags[4] = (f >> 4) & 1;
    s.nFlag = (f >> 1) & 1;
    for (int i = 0; i < 8; ++i)
        s.stack[i] = peekWord(uint16_t(s.sp + 2 * i));
    s.wordAtHl = peekWord(s.hl);
    s.wordAtSp = peekWord(s.sp);
    uint16_t bases[6] = {s.hl, s.bc, s.de, s.sp, s.wordAtHl, s.wordAtSp};
    // Index 13 is the byte the pair points at; index 0 lies 13 below it and index 28 lies 15
    // above, all wrapping at 64K.
    for (int r = 0; r < 6; ++r)
        for (int i = 0; i < 29; ++i)
            s.mem[r][i] = peek(uint16_t(bases[r] - 13 + i));
    s.inte = m_cpu->getInte() ? 1 : 0;
    if (m_isZ80)
        fillZ80Status(s);
}

// ---- Stopping ----

void DebugWindow::startDebug()
{
    // A second request while already stopped is ignored; otherwise it would swap the snapshots
    // again and lose the earlier values used for comparison.
    if (!m_resumed)
        return;
    m_resumed = false;
    // Whatever caused the stop, an unfinished over() or here() ends with it.
    deleteTempBreakpoint();
    // The other slot is filled next, so the snapshot of the last stop survives as the previous
    // one. update() refills the current slot without swapping.
    m_curStatus = 1 - m_curStatus;
    fillCpuStatus();
    codeGotoPc();
    m_redraw = true;
    show();
    if (m_debugPlatform)
        m_debugPlatform->reqScreenUpdateForDebug();
    if (isVisible())
        draw();
}

void DebugWindow::update()
{
    fillCpuStatus();
    codeGotoPc();
    m_redraw = true;
}

// ---- Resuming ----

void DebugWindow::resume()
{
    // m_fromRun still describes the previous resume, because callers set it only after this call.
    // The start point is therefore renewed after a run() or here(), while cycles of consecutive
    // steps add up.
    if (m_fromRun && m_cpu)
        m_startCycles = m_cpu->getClock() / uint64_t(std::max(1, m_cpu->getKDiv()));
    // startDebug() does nothing until this is set, so it must precede withdrawing the debug
    // request.
    m_resumed = true;
    // The breakpoint at PC would stop the processor on the very instruction it leaves from.
    if (m_cpu)
        for (DbgBreakpoint& bp : m_breakpoints)
            if (bp.addr == m_cpu->getPC())
                bp.hook->setSkipCount(1);
}

void DebugWindow::releaseKeysIfAsked()
{
    if (m_optResetKeys && m_debugPlatform)
        m_debugPlatform->resetKeys();
}

void DebugWindow::hideAndBringPlatformToFront()
{
    hide();
    if (m_debugPlatform && m_debugPlatform->getWindow())
        m_debugPlatform->getWindow()->bringToFront();
}

void DebugWindow::run()
{
    resume();
    m_fromRun = true;
    releaseKeysIfAsked();
    requestDebugger(nullptr);
    hideAndBringPlatformToFront();
}

void DebugWindow::step()
{
    if (!m_cpu)
        return;
    resume();
    m_cpu->setStepReq();
    m_fromRun = false;
    requestDebugger(nullptr);
}

void DebugWindow::over()
{
    if (!m_cpu)
        return;
    uint16_t pc = m_cpu->getPC();
    if (!getInstructionOverFlag(pc)) {
        step();
        return;
    }
    // Only one temporary breakpoint exists at a time; while it is pending, over() and here() do
    // nothing.
    if (m_tempBreakpoint)
        return;
    // For a three-byte CALL at 0x0100 the stop is set at 0x0103, where the subroutine returns.
    m_tempBreakpoint = new CodeBreakpoint(uint16_t(pc + getInstructionLength(pc)));
    m_cpu->addHook(m_tempBreakpoint);
    resume();
    m_fromRun = false;
    releaseKeysIfAsked();
    requestDebugger(nullptr);
    hideAndBringPlatformToFront();
}

void DebugWindow::here()
{
    if (!m_cpu || m_tempBreakpoint)
        return;
    uint16_t addr = m_codeRows[size_t(m_codeCursor)];
    m_tempBreakpoint = new CodeBreakpoint(addr);
    m_cpu->addHook(m_tempBreakpoint);
    resume();
    // resume() sets skip counts only for the lasting breakpoints. With the cursor on PC, this lets
    // the current instruction go, so the stop comes when execution reaches it again.
    if (addr == m_cpu->getPC())
        m_tempBreakpoint->setSkipCount(1);
    m_fromRun = true;
    releaseKeysIfAsked();
    requestDebugger(nullptr);
    hideAndBringPlatformToFront();
}

void DebugWindow::skip()
{
    if (!m_cpu)
        return;
    uint16_t pc = m_cpu->getPC();
    m_cpu->setPC(uint16_t(pc + getInstructionLength(pc)));
    // Nothing is executed; the flag is raised only so that startDebug() does not return at once
    // and takes a new snapshot at the moved PC.
    m_resumed = true;
    startDebug();
}

void DebugWindow::breakpoint()
{
    if (!m_cpu)
        return;
    uint16_t addr = m_codeRows[size_t(m_codeCursor)];
    // This works as a toggle, so an address is never listed twice. Erasing invalidates the
    // iterator, hence the return straight after it.
    for (auto it = m_breakpoints.begin(); it != m_breakpoints.end(); ++it)
        if (it->addr == addr) {
            delete it->hook;
            m_breakpoints.erase(it);
            return;
        }
    auto* hook = new CodeBreakpoint(addr);
    m_cpu->addHook(hook);
    m_breakpoints.push_back({addr, hook});
}

CodeBreakpoint* DebugWindow::findBreakpoint(uint16_t addr) const
{
    for (const DbgBreakpoint& bp : m_breakpoints)
        if (bp.addr == addr)
            return bp.hook;
    return nullptr;
}

void DebugWindow::deleteTempBreakpoint()
{
    delete m_tempBreakpoint;
    // Clearing the pointer is what allows over() and here() to place the next one.
    m_tempBreakpoint = nullptr;
}

void DebugWindow::closeRequest()
{
    // Closing the window resumes the machine and hides the debugger; breakpoints stay in force.
    run();
}

// ---- Memory dump ----

void DebugWindow::saveDump()
{
    PalWindow* window = m_debugPlatform ? m_debugPlatform->getWindow() : nullptr;
    std::string fileName = palOpenFileDialog("Save memory dump", "Binary files (*.bin)|*.bin", true, window);
    if (fileName.empty())
        return;
    PalFile file;
    if (!file.open(fileName, "w"))
        return;
    // The counter is wider than 16 bits because a uint16_t would wrap to 0 and never end the loop.
    for (unsigned addr = 0; addr < 0x10000; ++addr)
        file.write8(peek(uint16_t(addr)));
    file.close();
}

// ---- Drawing entry ----

void DebugWindow::draw()
{
    if (!isVisible())
        return;
    bool phase = false;
    if (m_cursorOn) {
        int64_t freq = palGetCounterFreq();
        // The phase flips four times a second: at 1000 counts per second, a counter of 1250 gives
        // 5, which is odd, so the phase is on.
        phase = freq > 0 && ((palGetCounter() * 4) / freq) & 1;
    }
    if (phase != m_blinkPhase) {
        m_blinkPhase = phase;
        m_redraw = true;
    }

    if (Emulation* root = EmuContext::root()) {
        m_opt8080UpperCase = root->getDebug8080MnemoUpperCase();
        m_optZ80UpperCase = root->getDebugZ80MnemoUpperCase();
        m_optForceZ80Mnemonics = root->getDebugForceZ80Mnemonics();
        m_optSwapF5F9 = root->getDebugSwapF5F9();
        m_optResetKeys = root->getDebugResetKeys();
    }
    if (m_debugPlatform)
        m_codePage = m_debugPlatform->getCodePage();

    // An input line left by switching to another mode is applied here, ahead of the redraw test,
    // so its effect can show in this same frame.
    if (m_mode != ActiveMode::Input && m_inputOwner != ActiveMode::None)
        applyInput();

    if (!m_redraw)
        return;
    preparePixelBuffer();
    ++m_frame.frameNo;
    m_redraw = false;
    drawFrame(m_frame);
    endDraw();
}

DebugWindow* emuGetDebugger(PalWindow* wnd)
{
    // wnd must be an EmuWindow or null, since the static_cast below does not check it; only the
    // step from there to DebugWindow is tested.
    if (!g_emulation)
        return nullptr;
    // A null pointer stays null.
    if (auto* debugger = dynamic_cast<DebugWindow*>(static_cast<EmuWindow*>(wnd)))
        return debugger;
    Platform* platform = emuGetPlatform(wnd);
    return platform ? platform->getDebugWindow() : nullptr;
}
