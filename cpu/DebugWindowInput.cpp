// The debugger's keys, mouse clicks, menu commands and hex input line.

#include "cpu/DebugWindow.h"

#include "core/Platform.h"
#include "core/Cpu.h"

namespace {
// The bit of F behind each row of the flags section: C, Z, P(V), S, AC(H), N.
const int c_flagBits[6] = {0, 6, 2, 7, 4, 1};

// Turns a hex digit key into its character and returns whether it was one; digit is left untouched
// on false. The subtraction relies on A to F and Digit1 to Digit9 having consecutive codes, so
// PalKeyCode::C gives 'A' + 2 = 'C'.
bool isHexDigitKey(PalKeyCode key, char& digit)
{
    if (key >= PalKeyCode::A && key <= PalKeyCode::F) {
        digit = char('A' + (int(key) - int(PalKeyCode::A)));
        return true;
    }
    if (key >= PalKeyCode::Digit1 && key <= PalKeyCode::Digit9) {
        digit = char('1' + (int(key) - int(PalKeyCode::Digit1)));
        return true;
    }
    // Zero is tested apart, so its code need not sit next to Digit1.
    if (key == PalKeyCode::Digit0) {
        digit = '0';
        return true;
    }
    return false;
}
} // namespace

// ---- Keys ----

void DebugWindow::processKey(PalKeyCode key, bool pressed)
{
    if (!pressed)
        return;
    // A redraw is assumed for a key press; the handlers below clear the flag again for keys they
    // do not use.
    m_redraw = true;
    // An open field takes all keys. applyInput finds its target through the pane cursors as they
    // stand at that time, so nothing may move them while a field is open.
    if (m_mode == ActiveMode::Input) {
        inputKbdProc(key);
        return;
    }
    // These keys act the same from each pane and are taken before the pane handlers, so a pane
    // cannot give them a second meaning. A is left to the panes, where it opens an address field.
    switch (key) {
    case PalKeyCode::C:
    case PalKeyCode::Esc:
        m_mode = ActiveMode::Code;
        return;
    case PalKeyCode::D:
        m_mode = ActiveMode::Dump;
        return;
    case PalKeyCode::R:
        m_mode = ActiveMode::Regs;
        return;
    case PalKeyCode::F:
        m_mode = ActiveMode::Flags;
        return;
    case PalKeyCode::B:
        // With an empty list the key is used up but the mode stays, as there would be no row to
        // select.
        if (!m_breakpoints.empty())
            m_mode = ActiveMode::Breakpoints;
        return;
    // The ring is Code, Dump, Regs, Flags and back to Code. The breakpoint pane is outside it, and
    // Tab leaves that pane for Code.
    case PalKeyCode::Tab:
        switch (m_mode) {
        case ActiveMode::Code:
            m_mode = ActiveMode::Dump;
            break;
        case ActiveMode::Dump:
            m_mode = ActiveMode::Regs;
            break;
        case ActiveMode::Regs:
            m_mode = ActiveMode::Flags;
            break;
        default:
            m_mode = ActiveMode::Code;
            break;
        }
        return;
    case PalKeyCode::M:
        if (!m_isZ80)
            setLayout(!isMini());
        return;
    case PalKeyCode::F5:
    case PalKeyCode::F9: {
        // The comparison swaps the two roles. With the option off, F9 gives false == false and
        // runs, while F5 is the breakpoint key; with it on, F5 gives true == true and runs.
        bool runKey = (key == PalKeyCode::F5) == m_optSwapF5F9;
        if (runKey) {
            m_mode = ActiveMode::Code;
            run();
        } else if (m_mode == ActiveMode::Code)
            breakpoint();
        return;
    }
    case PalKeyCode::F12:
        saveDump();
        return;
    default:
        break;
    }
    switch (m_mode) {
    case ActiveMode::Code:
        codeKbdProc(key);
        break;
    case ActiveMode::Dump:
        dumpKbdProc(key);
        break;
    case ActiveMode::Regs:
        regsKbdProc(key);
        break;
    case ActiveMode::Flags:
        flagsKbdProc(key);
        break;
    case ActiveMode::Breakpoints:
        bpointsKbdProc(key);
        break;
    default:
        break;
    }
}

// Replays most menu commands as key presses, so they obey the same pane rules as the keyboard:
// Step sends F7, which only the Code pane acts on.
void DebugWindow::sendCmd(DebugCommand command)
{
    // Without this test a command's key would land in the open field: Code sends C, which would be
    // entered as a hex digit.
    if (m_mode == ActiveMode::Input)
        return;
    switch (command) {
    case DebugCommand::Here: processKey(PalKeyCode::F4, true); break;
    // Called directly, so the command does not depend on which key the option assigns to running.
    // Unlike the key, it leaves m_mode as it is.
    case DebugCommand::Run: run(); break;
    case DebugCommand::Step: processKey(PalKeyCode::F7, true); break;
    case DebugCommand::Over: processKey(PalKeyCode::F8, true); break;
    // Picks whichever of the two keys does not run. With the option off F5 is sent, and processKey
    // gets true == false, the breakpoint branch.
    case DebugCommand::Breakpoint: processKey(m_optSwapF5F9 ? PalKeyCode::F9 : PalKeyCode::F5, true); break;
    case DebugCommand::Skip: processKey(PalKeyCode::U, true); break;
    case DebugCommand::SaveMem: saveDump(); break;
    case DebugCommand::Mnemo: processKey(PalKeyCode::Z, true); break;
    case DebugCommand::Mini: processKey(PalKeyCode::M, true); break;
    case DebugCommand::Code: processKey(PalKeyCode::C, true); break;
    case DebugCommand::Data: processKey(PalKeyCode::D, true); break;
    case DebugCommand::Regs: processKey(PalKeyCode::R, true); break;
    case DebugCommand::Flags: processKey(PalKeyCode::F, true); break;
    case DebugCommand::Addr: processKey(PalKeyCode::A, true); break;
    case DebugCommand::Edit: processKey(PalKeyCode::F2, true); break;
    default: break;
    }
}

void DebugWindow::codeKbdProc(PalKeyCode key)
{
    switch (key) {
    case PalKeyCode::A:
        openCodeAddrInput();
        break;
    case PalKeyCode::U:
        skip();
        break;
    case PalKeyCode::Z:
        m_z80MnemoToggle = !m_z80MnemoToggle;
        // Lengths change with the instruction set: lay the rows out again from PC.
        codeFillLayout(m_pcRow >= 0 && m_pcRow < m_layout->code.height ? m_pcRow : 0);
        break;
    case PalKeyCode::F4:
        here();
        break;
    case PalKeyCode::F7:
        step();
        break;
    case PalKeyCode::F8:
        over();
        break;
    case PalKeyCode::Up:
        codeCursorUp();
        break;
    case PalKeyCode::Down:
        codeCursorDown();
        break;
    case PalKeyCode::PageUp:
        // A page is 16 single steps: the cursor first travels to the edge, and only the steps left
        // over scroll the listing.
        for (int i = 0; i < 16; ++i)
            codeCursorUp();
        break;
    case PalKeyCode::PageDown:
        for (int i = 0; i < 16; ++i)
            codeCursorDown();
        break;
    default:
        // The key means nothing here, so the redraw that processKey asked for is cancelled.
        m_redraw = false;
        break;
    }
}

// Moves the cursor down a row or, on the bottom row, scrolls the listing by one instruction.
// Instruction lengths vary, so scrolling copies one row's known address to the neighbouring row
// and has codeFillLayout rebuild the listing from that anchor.
void DebugWindow::codeCursorDown()
{
    int h = m_layout->code.height;
    if (m_codeCursor < h - 1) {
        ++m_codeCursor;
        return;
    }
    uint16_t pc = m_cpu ? m_cpu->getPC() : 0;
    // A PC row outside the listing counts as not visible and becomes -1.
    int p = m_pcRow >= 0 && m_pcRow < h ? m_pcRow : -1;
    // While PC is on screen its own row is the anchor, so that address stays the start of a row.
    // With m_pcRow 5, row 4 takes the address of row 5 and m_pcRow becomes 4.
    if (p > 0) {
        m_codeRows[size_t(p - 1)] = m_codeRows[size_t(p)];
        m_pcRow = p - 1;
        codeFillLayout(m_pcRow);
    } else if (p == 0) {
        // PC sits on the top row and scrolls out: the second row moves to the top and m_pcRow
        // records that PC is no longer shown.
        m_codeRows[0] = m_codeRows[1];
        m_pcRow = -1;
        codeFillLayout(0);
    } else {
        m_codeRows[0] = m_codeRows[1];
        codeFillLayout(0);
        if (m_codeRows[size_t(h - 2)] <= pc && pc < m_codeRows[size_t(h - 1)]) {
            m_pcRow = h - 1;
            m_codeRows[size_t(h - 1)] = pc;
            codeFillLayout(h - 1);
        }
    }
}

// The mirror of codeCursorDown: moves the cursor up a row or, on the top row, scrolls back by one
// instruction.
void DebugWindow::codeCursorUp()
{
    int h = m_layout->code.height;
    if (m_codeCursor > 0) {
        --m_codeCursor;
        return;
    }
    uint16_t pc = m_cpu ? m_cpu->getPC() : 0;
    int p = m_pcRow >= 0 && m_pcRow < h ? m_pcRow : -1;
    if (p >= 0 && p < h - 1) {
        m_codeRows[size_t(p + 1)] = m_codeRows[size_t(p)];
        m_pcRow = p + 1;
        codeFillLayout(m_pcRow);
    } else if (p == h - 1) {
        // PC leaves at the bottom. Row c_pcHomeRow takes the address of the row above it, which
        // shifts the listing by one; that needs c_pcHomeRow to be at least 1 and inside the
        // listing.
        m_codeRows[c_pcHomeRow] = m_codeRows[c_pcHomeRow - 1];
        m_pcRow = -1;
        codeFillLayout(c_pcHomeRow);
    } else {
        m_codeRows[c_pcHomeRow] = m_codeRows[c_pcHomeRow - 1];
        codeFillLayout(c_pcHomeRow);
        // PC may lie within the instruction that has just come in at the top. Row 0 is then set to
        // PC itself and laid out again: with rows at 0100 and 0103 and PC at 0101, row 0 becomes
        // 0101.
        if (m_codeRows[0] <= pc && pc < m_codeRows[1]) {
            m_pcRow = 0;
            m_codeRows[0] = pc;
            codeFillLayout(0);
        }
    }
}

void DebugWindow::openCodeAddrInput()
{
    // The field lies over the row's own address. On Enter, applyInput stores the new one in the
    // same row, found through m_codeCursor.
    inputStart(ActiveMode::Code, m_layout->code.x + 3, m_codeCursor + 1, 4, true, m_codeRows[size_t(m_codeCursor)]);
}

void DebugWindow::dumpFollowCursor()
{
    // The signed 16-bit difference copes with the wrap at the end of memory: cursor FFF8 with top
    // 0000 gives -8, just above the window, and not 65528 bytes below it.
    int16_t offset = int16_t(uint16_t(m_dumpCursor - m_dumpTop));
    // One line of 16 bytes is enough, because callers move the cursor by at most a line or move
    // m_dumpTop along with it. The pane's first row holds no data, hence height - 1.
    if (offset < 0)
        m_dumpTop = uint16_t(m_dumpTop - 16);
    else if (offset >= (m_layout->dump.height - 1) * 16)
        m_dumpTop = uint16_t(m_dumpTop + 16);
}

void DebugWindow::dumpMoveCursor(int delta)
{
    // The cast wraps the address: one step left from 0000 is FFFF.
    m_dumpCursor = uint16_t(m_dumpCursor + delta);
    dumpFollowCursor();
}

void DebugWindow::openDumpAddrInput()
{
    int row = uint16_t(m_dumpCursor - m_dumpTop) / 16;
    // Address and byte fields both have Dump as owner; this flag is how dumpProcessInput tells
    // them apart, so it must be set each time a field opens.
    m_dumpInputIsAddr = true;
    inputStart(ActiveMode::Dump, m_layout->dump.x + 3, m_layout->dump.y + 1 + row, 4, true, m_dumpCursor & 0xFFF0);
}

void DebugWindow::openDumpByteInput()
{
    int offset = uint16_t(m_dumpCursor - m_dumpTop);
    m_dumpInputIsAddr = false;
    // A byte takes three columns, the first starting 9 cells in. For offset 37 the field opens at
    // column 9 + 3 * 5 = 24 and row 1 + 2 = 3 of the pane.
    inputStart(ActiveMode::Dump, m_layout->dump.x + 9 + 3 * (offset % 16), m_layout->dump.y + 1 + offset / 16, 2,
               true, peek(m_dumpCursor));
}

void DebugWindow::dumpKbdProc(PalKeyCode key)
{
    switch (key) {
    case PalKeyCode::A:
        openDumpAddrInput();
        return;
    case PalKeyCode::Enter:
    case PalKeyCode::NumEnter:
    case PalKeyCode::F2:
        openDumpByteInput();
        return;
    case PalKeyCode::Left:
        dumpMoveCursor(-1);
        return;
    case PalKeyCode::Right:
        dumpMoveCursor(1);
        return;
    case PalKeyCode::Up:
        dumpMoveCursor(-16);
        return;
    case PalKeyCode::Down:
        dumpMoveCursor(16);
        return;
    case PalKeyCode::PageUp:
        // Cursor and top move together by 8 lines, so the cursor keeps its place on the screen.
        m_dumpCursor = uint16_t(m_dumpCursor - 128);
        m_dumpTop = uint16_t(m_dumpTop - 128);
        dumpFollowCursor();
        return;
    case PalKeyCode::PageDown:
        m_dumpCursor = uint16_t(m_dumpCursor + 128);
        m_dumpTop = uint16_t(m_dumpTop + 128);
        dumpFollowCursor();
        return;
    default:
        m_redraw = false;
        return;
    }
}

void DebugWindow::openRegInput()
{
    // Registers stand in two columns of six. Cursor 8 is in the second one, at column 18 and row 1
    // + 8 % 6 = 3.
    int column = m_layout->registers.x + (m_regCursor >= 6 ? 18 : 6);
    inputStart(ActiveMode::Regs, column, 1 + m_regCursor % 6, 4, true, int(regsGetCurRegValue()));
}

void DebugWindow::regsKbdProc(PalKeyCode key)
{
    // Rows 6 to 11 belong to the Z80 registers and can be reached only when m_isZ80 is set.
    int last = m_isZ80 ? 11 : 5;
    switch (key) {
    case PalKeyCode::Enter:
    case PalKeyCode::NumEnter:
    case PalKeyCode::F2:
        openRegInput();
        break;
    case PalKeyCode::PageUp:
        m_regCursor = 0;
        break;
    case PalKeyCode::PageDown:
        m_regCursor = last;
        break;
    case PalKeyCode::Up:
        if (m_regCursor > 0)
            --m_regCursor;
        break;
    case PalKeyCode::Down:
        if (m_regCursor < last)
            ++m_regCursor;
        break;
    case PalKeyCode::Left:
    case PalKeyCode::Right:
        // Adding 6 modulo 12 lands on the same row of the other column: 2 goes to 8, and 8 back to
        // 2.
        if (m_isZ80)
            m_regCursor = (m_regCursor + 6) % 12;
        else
            m_redraw = false;
        break;
    default:
        m_redraw = false;
        break;
    }
}

unsigned DebugWindow::regsGetCurRegValue()
{
    if (!m_cpu)
        return 0;
    // The case numbers must match those in regsSetCurRegValue, because a field opened with this
    // value is written back through the same m_regCursor. From 6 on, getZ80Register uses the same
    // numbering.
    switch (m_regCursor) {
    case 0: return m_cpu->getAF();
    case 1: return m_cpu->getBC();
    case 2: return m_cpu->getDE();
    case 3: return m_cpu->getHL();
    case 4: return m_cpu->getSP();
    case 5: return m_cpu->getPC();
    default: return m_isZ80 && m_regCursor <= 11 ? getZ80Register(m_regCursor) : 0;
    }
}

void DebugWindow::regsSetCurRegValue(unsigned value)
{
    if (!m_cpu)
        return;
    uint16_t v = uint16_t(value);
    switch (m_regCursor) {
    case 0: m_cpu->setAF(v); break;
    case 1: m_cpu->setBC(v); break;
    case 2: m_cpu->setDE(v); break;
    case 3: m_cpu->setHL(v); break;
    case 4: m_cpu->setSP(v); break;
    case 5: m_cpu->setPC(v); break;
    default:
        if (m_isZ80 && m_regCursor <= 11)
            setZ80Register(m_regCursor, v);
        break;
    }
    // The CPU has just been changed from outside its own execution, so the status is filled again;
    // flagChange and dumpProcessInput do likewise.
    fillCpuStatus();
}

// Sets the flag under the cursor for a positive how, clears it for 0 and inverts it for a negative
// one.
void DebugWindow::flagChange(int how)
{
    if (!m_cpu)
        return;
    uint16_t af = m_cpu->getAF();
    // F is the low byte of AF, so the bit number applies to the pair directly. Row 1 has bit 6,
    // mask 0040: setting it turns AF 1200 into 1240.
    uint16_t bit = uint16_t(1u << c_flagBits[m_flagCursor]);
    if (how > 0)
        af |= bit;
    else if (how == 0)
        af &= uint16_t(~bit);
    else
        af ^= bit;
    m_cpu->setAF(af);
    fillCpuStatus();
}

void DebugWindow::flagsKbdProc(PalKeyCode key)
{
    // Row 5, the N flag, is offered only for the Z80.
    int last = m_isZ80 ? 5 : 4;
    switch (key) {
    case PalKeyCode::Digit1:
        flagChange(1);
        break;
    case PalKeyCode::Digit0:
        flagChange(0);
        break;
    case PalKeyCode::Space:
        flagChange(-1);
        break;
    case PalKeyCode::PageUp:
    case PalKeyCode::Left:
        m_flagCursor = 0;
        break;
    case PalKeyCode::PageDown:
    case PalKeyCode::Right:
        m_flagCursor = last;
        break;
    case PalKeyCode::Up:
        if (m_flagCursor > 0)
            --m_flagCursor;
        break;
    case PalKeyCode::Down:
        if (m_flagCursor < last)
            ++m_flagCursor;
        break;
    default:
        m_redraw = false;
        break;
    }
}

void DebugWindow::bpointsKbdProc(PalKeyCode key)
{
    int n = int(m_breakpoints.size());
    int rows = m_layout->breakpoints.height;
    switch (key) {
    case PalKeyCode::Enter:
    case PalKeyCode::NumEnter:
        // The selected entry is m_bpTop + m_bpCursor: first entry shown plus row within the pane.
        // Its address goes into the code cursor's row, and the listing is rebuilt around it.
        if (m_bpTop + m_bpCursor < n) {
            m_codeRows[size_t(m_codeCursor)] = m_breakpoints[size_t(m_bpTop + m_bpCursor)].addr;
            codeFillLayout(m_codeCursor);
            m_mode = ActiveMode::Code;
        }
        break;
    case PalKeyCode::PageUp:
        m_bpCursor = 0;
        m_bpTop = 0;
        break;
    case PalKeyCode::PageDown:
        // A list shorter than the pane just moves the cursor to its last entry. Otherwise the last
        // page is shown: 10 entries in 4 rows give cursor 3 and top 6, which selects entry 9.
        if (n < rows)
            m_bpCursor = std::max(0, n - 1);
        else {
            m_bpCursor = rows - 1;
            m_bpTop = n - rows;
        }
        break;
    case PalKeyCode::Down:
        // Nothing moves past the last entry. On the bottom row the list scrolls under the cursor
        // instead of the cursor moving.
        if (m_bpTop + m_bpCursor < n - 1) {
            if (m_bpCursor == rows - 1)
                ++m_bpTop;
            else
                ++m_bpCursor;
        }
        break;
    case PalKeyCode::Up:
        if (m_bpCursor > 0)
            --m_bpCursor;
        else if (m_bpTop > 0)
            --m_bpTop;
        break;
    default:
        m_redraw = false;
        break;
    }
}

// ---- Hex input line ----

void DebugWindow::inputStart(ActiveMode owner, int column, int row, int length, bool withValue, int value)
{
    // The owner is both the pane to return to and the key by which applyInput finds where the
    // value goes.
    m_inputOwner = owner;
    m_mode = ActiveMode::Input;
    m_inputColumn = column;
    m_inputRow = row;
    m_inputLength = length;
    m_inputText = withValue ? int2Hex(unsigned(value), length) : std::string();
    // A value wider than the field keeps its low digits.
    if (int(m_inputText.size()) > length)
        m_inputText.erase(0, m_inputText.size() - size_t(length));
    // Editing starts on the first digit, so typing overwrites the old value from the left.
    m_inputPos = 0;
    m_redraw = true;
}

// Overwrites the digit under the cursor, or appends while the field has room. The cursor stops on
// the last cell: in a field of 4, typing 12345 leaves 1235, since the fifth digit replaces the
// fourth.
void DebugWindow::inputDigit(char digit)
{
    if (m_inputPos < int(m_inputText.size()))
        m_inputText[size_t(m_inputPos)] = digit;
    else if (int(m_inputText.size()) < m_inputLength)
        m_inputText += digit;
    else
        return;
    if (m_inputPos < m_inputLength - 1)
        ++m_inputPos;
}

void DebugWindow::inputKbdProc(PalKeyCode key)
{
    char digit;
    // Tested before the switch, so digits and A to F do not reach it. The variable has a value
    // only when the call returns true.
    if (isHexDigitKey(key, digit)) {
        inputDigit(digit);
        return;
    }
    switch (key) {
    case PalKeyCode::Backspace:
        // Nothing before the first digit to erase.
        if (m_inputPos > 0 && m_inputPos <= int(m_inputText.size())) {
            m_inputText.erase(size_t(m_inputPos - 1), 1);
            --m_inputPos;
        } else
            m_redraw = false;
        break;
    case PalKeyCode::Delete:
        // Nothing after the last digit to erase.
        if (m_inputPos < int(m_inputText.size()))
            m_inputText.erase(size_t(m_inputPos), 1);
        else
            m_redraw = false;
        break;
    case PalKeyCode::Left:
        if (m_inputPos > 0)
            --m_inputPos;
        break;
    case PalKeyCode::Right:
        // The cursor may stand one past the last digit, to append there, but not beyond the
        // field's last cell.
        if (m_inputPos < std::min(int(m_inputText.size()), m_inputLength - 1))
            ++m_inputPos;
        break;
    case PalKeyCode::Enter:
    case PalKeyCode::NumEnter:
        // Enter leaves m_inputOwner set: applyInput needs it to deliver m_inputValue.
        m_mode = m_inputOwner;
        m_cursorOn = false;
        m_inputValue = hex2Int(m_inputText);
        break;
    case PalKeyCode::Esc:
        m_mode = m_inputOwner;
        // Clearing the owner is what makes Esc discard the text, as applyInput then does nothing
        // but ask for a redraw.
        m_inputOwner = ActiveMode::None;
        m_cursorOn = false;
        break;
    default:
        m_redraw = false;
        break;
    }
}

void DebugWindow::applyInput()
{
    ActiveMode owner = m_inputOwner;
    // Cleared before the dispatch, not after it: dumpProcessInput opens the next byte field, and a
    // later reset would wipe out the owner that field has just set.
    m_inputOwner = ActiveMode::None;
    m_redraw = true;
    switch (owner) {
    case ActiveMode::Code:
        m_codeRows[size_t(m_codeCursor)] = uint16_t(m_inputValue);
        codeFillLayout(m_codeCursor);
        break;
    case ActiveMode::Regs:
        regsSetCurRegValue(unsigned(m_inputValue));
        break;
    case ActiveMode::Dump:
        dumpProcessInput();
        break;
    default:
        break;
    }
}

void DebugWindow::dumpProcessInput()
{
    if (m_dumpInputIsAddr) {
        uint16_t target = uint16_t(m_inputValue);
        // The top moves by the distance between the two lines, so the cursor keeps its screen row.
        // With top 0100, cursor 0123 and target 4567, the top becomes 0100 + (4560 - 0120) = 4540,
        // and 4567 is again in row 2.
        m_dumpTop = uint16_t(m_dumpTop + ((target & 0xFFF0) - (m_dumpCursor & 0xFFF0)));
        m_dumpCursor = target;
        return;
    }
    if (m_cpu && m_cpu->getAddrSpace())
        m_cpu->getAddrSpace()->writeByte(m_dumpCursor, uint8_t(m_inputValue));
    // The written byte may belong to a listed instruction and change its length, so the rows are
    // laid out again from PC.
    if (m_pcRow >= 0 && m_pcRow < m_layout->code.height)
        codeFillLayout(m_pcRow);
    fillCpuStatus();
    if (m_debugPlatform)
        m_debugPlatform->reqScreenUpdateForDebug();
    // The field moves on to the next byte by itself, so a run of bytes can be typed with Enter
    // after each; Esc ends it.
    dumpMoveCursor(1);
    openDumpByteInput();
}

// ---- Mouse ----

void DebugWindow::mouseClick(int x, int y, PalMouseKey key)
{
    // Clicks are ignored while a field is open, for the same reason that keys go to the field
    // alone: they would move the cursor on which its value depends.
    if (!translateCoords(x, y) || m_mode == ActiveMode::Input)
        return;
    int cx = x / c_cellWidth, cy = y / c_cellHeight;
    m_redraw = true;
    const DbgLayout& L = *m_layout;

    if (key == PalMouseKey::WheelUp || key == PalMouseKey::WheelDown) {
        bool up = key == PalMouseKey::WheelUp;
        // The wheel serves the active pane, not the one under the pointer, and does not change the
        // mode.
        switch (m_mode) {
        case ActiveMode::Code:
            up ? codeCursorUp() : codeCursorDown();
            break;
        case ActiveMode::Dump:
            dumpMoveCursor(up ? -16 : 16);
            break;
        case ActiveMode::Regs:
            if (cy - L.registers.y >= 0 && cy - L.registers.y <= 5)
                regsKbdProc(up ? PalKeyCode::Up : PalKeyCode::Down);
            break;
        case ActiveMode::Flags:
            if (cy - L.flags.y >= 0 && cy - L.flags.y <= (m_isZ80 ? 5 : 4))
                flagsKbdProc(up ? PalKeyCode::Up : PalKeyCode::Down);
            break;
        case ActiveMode::Breakpoints:
            if (cy - L.breakpoints.y >= 0 && cy - L.breakpoints.y < int(m_breakpoints.size()))
                bpointsKbdProc(up ? PalKeyCode::Up : PalKeyCode::Down);
            break;
        default:
            break;
        }
        return;
    }

    // From here on the click chooses the pane. The handlers get cell positions relative to their
    // pane's corner.
    if (checkRegion(L.code, cx, cy)) {
        m_mode = ActiveMode::Code;
        codeClick(cx - L.code.x, cy - L.code.y, key);
    } else if (checkRegion(L.dump, cx, cy)) {
        m_mode = ActiveMode::Dump;
        dumpClick(cx - L.dump.x, cy - L.dump.y, key);
    } else if (checkRegion(L.registers, cx, cy)) {
        m_mode = ActiveMode::Regs;
        regsClick(cx - L.registers.x, cy - L.registers.y, key);
    } else if (checkRegion(L.flags, cx, cy)) {
        m_mode = ActiveMode::Flags;
        flagsClick(cx - L.flags.x, cy - L.flags.y, key);
    } else if (checkRegion(L.breakpoints, cx, cy) && !m_breakpoints.empty()) {
        m_mode = ActiveMode::Breakpoints;
        bpointsClick(cx - L.breakpoints.x, cy - L.breakpoints.y, key);
    }
}

void DebugWindow::codeClick(int dx, int dy, PalMouseKey key)
{
    // The row is selected first, because the address field opens on m_codeCursor.
    m_codeCursor = dy;
    if (key != PalMouseKey::LeftDoubleClick)
        return;
    if (dx <= 2)
        breakpoint();
    else if (dx <= 7)
        openCodeAddrInput();
}

void DebugWindow::dumpClick(int dx, int dy, PalMouseKey key)
{
    // Row 0 of the pane holds no bytes.
    if (dy < 1)
        return;
    // Each byte owns the blank before it and its two digits, so cells 8 to 10 give byte 0 and 11
    // to 13 byte 1. Cell 56 gives 48 / 3 = 16, which the min below brings back to 15. Outside the
    // bytes the first one in the line is taken.
    int column = dx - 8 >= 0 && dx - 8 <= 48 ? (dx - 8) / 3 : 0;
    m_dumpCursor = uint16_t(m_dumpTop + 16 * (dy - 1) + std::min(column, 15));
    if (key != PalMouseKey::LeftDoubleClick)
        return;
    if (dx >= 8 && dx <= 56)
        openDumpByteInput();
    else if (dx >= 3 && dx <= 6)
        openDumpAddrInput();
}

void DebugWindow::regsClick(int dx, int dy, PalMouseKey key)
{
    if (dy < 0 || dy > 5)
        return;
    // Only cells around the values count. The second column exists for the Z80 and maps row 0 to
    // register 6.
    if (dx >= 5 && dx <= 10)
        m_regCursor = dy;
    else if (m_isZ80 && dx >= 17 && dx <= 22)
        m_regCursor = dy + 6;
    else
        return;
    if (key == PalMouseKey::LeftDoubleClick)
        openRegInput();
}

void DebugWindow::flagsClick(int dx, int dy, PalMouseKey key)
{
    if (dy < 0 || dy > (m_isZ80 ? 5 : 4) || dx < 5 || dx > 7)
        return;
    m_flagCursor = dy;
    if (key == PalMouseKey::LeftDoubleClick)
        flagChange(-1);
}

void DebugWindow::bpointsClick(int dx, int dy, PalMouseKey key)
{
    (void)dx;
    // Rows below the last entry are ignored, so the Enter sent on a double click finds a valid
    // entry.
    if (dy < 0 || m_bpTop + dy >= int(m_breakpoints.size()))
        return;
    m_bpCursor = dy;
    if (key == PalMouseKey::LeftDoubleClick)
        bpointsKbdProc(PalKeyCode::Enter);
}
