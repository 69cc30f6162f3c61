/*
 * Emulates the machine-specific parts of a ZX Spectrum: interrupt line, I/O port decoding,
 * keyboard matrix, host key translation and the Beta Disk ROM switch. The pieces talk through
 * named inputs and outputs instead of direct calls. A read of an even port sends a row mask out,
 * and the keyboard's answer must come back before the read returns. An opcode fetch in 3Dxx turns
 * TR-DOS on in the address space, which announces it on "bdiActive"; the port decoder opens the
 * disk ports only while its input of that name is set. Special host keys drive the whole platform
 * by resetting it and running the scheduler.
 */
#include "machines/zx/Zx.h"

#include "core/EmuWindow.h"
#include "core/Platform.h"
#include "cpu/CpuZ80.h"
#include "devices/storage/Fdc1793.h"
#include "devices/tape/WavReader.h"

// ---- Core ----

void ZxCore::initConnections()
{
    PlatformCore::initConnections();
    registerInput("int", [this](unsigned value) { setInt(value); });
}

const EmuPropertyTable* ZxCore::propertyTable() const
{
    using P = EmuProperties<ZxCore>;
    static const EmuPropertyTable table(PlatformCore::propertyTable(), {
        P::link("crtRenderer", &ZxCore::m_crtRenderer, "CrtRenderer"),
    });
    return &table;
}

// Records the line level before any early return, because inte() needs it later if interrupts are
// disabled now. A rising level with interrupts enabled requests RST 7, a call to address 0x38. A
// falling level is only stored.
void ZxCore::setInt(unsigned level)
{
    m_intLevel = level != 0;
    if (!m_intLevel || !m_platform)
        return;
    auto cpu = dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu());
    if (cpu && cpu->getInte())
        cpu->intRst(7);
}

// Covers the case setInt() cannot: the line went up while interrupts were disabled and the program
// enables them before it drops. Accepting an interrupt does not clear m_intLevel, so another
// enable during the same pulse delivers again.
void ZxCore::inte(bool isActive)
{
    // The ULA holds INT low for 32 T-states: an EI that takes effect within them still
    // sees the interrupt.
    if (!isActive || !m_intLevel || !m_platform)
        return;
    auto cpu = dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu());
    if (cpu && cpu->getInte())
        cpu->intRst(7);
}

void ZxCore::draw()
{
    if (!m_window || !m_crtRenderer)
        return;
    m_window->drawFrame(m_crtRenderer->getPixelData());
    m_window->endDraw();
}

// ---- Ports ----

void ZxPorts::initConnections()
{
    AddressableDevice::initConnections();
    registerInput("kbdMatrixData", [this](unsigned value) { m_kbdData = uint8_t(value); });
    registerInput("bdiActive", [this](unsigned value) { m_betaActive = value != 0; });
    m_kbdMatrixMask = registerOutput("kbdMatrixMask");
    m_portFE = registerOutput("portFE");
    m_port7FFD = registerOutput("port7FFD");
}

void ZxPorts::reset()
{
    m_betaActive = false;
    m_pagingLocked = false;
}

const EmuPropertyTable* ZxPorts::propertyTable() const
{
    using P = EmuProperties<ZxPorts>;
    // With mode "48k", writes to 7FFD are ignored. "128k" and "pentagon" set the same flag and do
    // not differ in this class.
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("ay", &ZxPorts::m_ay, "AddressableDevice"),
        P::custom(
            "fdc",
            [](ZxPorts& ports, const EmuValuesList& values) {
                if (!setLinkProperty(values, ports.m_fdc, "AddressableDevice"))
                    return false;
                // The same device is kept twice: m_fdc for register access and m_fdcChip for
                // updateState(). If the linked device is not an Fdc1793, m_fdcChip is null and the
                // status refresh in readByte() is skipped.
                ports.m_fdcChip = dynamic_cast<Fdc1793*>(ports.m_fdc);
                return true;
            },
            nullptr),
        P::link("fddRegister", &ZxPorts::m_fddRegister, "AddressableDevice"),
        P::link("gsPorts", &ZxPorts::m_gsPorts, "AddressableDevice"),
        P::words<bool>("mode", {{"48k", false}, {"128k", true}, {"pentagon", true}}, &ZxPorts::m_port7FFDEnabled,
                       nullptr),
    });
    return &table;
}

// Ports 1F, 3F, 5F, 7F: WD1793 registers 0-3; FF (and the other ports with A7 set): the
// system register. Only while TR-DOS is active.
bool ZxPorts::betaPortIndex(int port, AddressableDevice*& device, int& index) const
{
    // Without a controller the system register is hidden too, even if m_fddRegister is linked.
    if (!m_betaActive || !m_fdc)
        return false;
    // Address bits 5 and 6 give the register number: port 5F gives (0x5F >> 5) & 3 = 2. Port FF
    // gives 3, and its set bit 7 then picks the system register.
    index = (port >> 5) & 3;
    device = (port & 0x80) ? m_fddRegister : m_fdc;
    return device != nullptr;
}

// The tests form a priority chain and the first match ends the decoding: A0 low, then A1 low, then
// B3/BB, then the Beta ports. A write nobody claims is dropped.
void ZxPorts::writeByte(int port, uint8_t value)
{
    if (!(port & 1)) {
        // Only 8 border colours: bit 3 is MIC, bit 4 the beeper.
        m_portFE->setValue(value);
        return;
    }
    if (!(port & 2)) {
        // Only A15 and A14 matter here: 7FFD gives 1, BFFD gives 2 (sound chip index 0) and FFFD
        // gives 3 (sound chip index 1).
        switch ((port >> 14) & 3) {
        case 1:
            if (m_port7FFDEnabled && !m_pagingLocked) {
                // The value goes out before the lock is updated, so the write that sets bit 5
                // still changes the paging. After writing 0x30, for example, that page selection
                // stays and later writes are ignored.
                m_port7FFD->setValue(value);
                // Bit 5 freezes the paging until the next reset.
                m_pagingLocked = (value & 0x20) != 0;
            }
            break;
        case 3:
            if (m_ay)
                m_ay->writeByte(1, value);
            break;
        case 2:
            if (m_ay)
                m_ay->writeByte(0, value);
            break;
        default:
            break;
        }
        return;
    }
    // The mask leaves out bit 3, which becomes the index: B3 gives 0 and BB gives 1. Both ports
    // have A7 set and would also match the Beta system register, so this test has to come first.
    if (m_gsPorts && (port & 0xF7) == 0xB3) {
        m_gsPorts->writeByte((port >> 3) & 1, value);
        return;
    }
    AddressableDevice* device;
    int index;
    if (betaPortIndex(port, device, index))
        device->writeByte(index, value);
}

// Follows the same priority order as writeByte(). Ports that no device answers read as 0xFF.
uint8_t ZxPorts::readByte(int port)
{
    // The high address byte selects the keyboard rows, a 0 bit selecting a row: port 0xFEFE sends
    // mask 0xFE, which is row 0. With no key down and a low tape level the result is 0xA0 | 0x1F =
    // 0xBF.
    if (!(port & 1)) {
        // The keyboard answers at "kbdMatrixData" while the mask is delivered.
        m_kbdMatrixMask->setValue(unsigned(port >> 8) & 0xFF);
        int tape = wavTapeLevel() ? 1 : 0;
        // Bits 5 and 7 are not driven by the ULA and read high.
        return uint8_t(0xA0 | (tape << 6) | (m_kbdData & 0x1F));
    }
    if (!(port & 2)) {
        // Stricter than the write decoding: the whole high byte must be FF, so FFFD reads the
        // sound chip while BFFD returns 0xFF.
        if (m_ay && ((port >> 8) & 0xFF) == 0xFF)
            return m_ay->readByte(0);
        return 0xFF;
    }
    if (m_gsPorts && (port & 0xF7) == 0xB3)
        return m_gsPorts->readByte((port >> 3) & 1);
    AddressableDevice* device;
    int index;
    if (betaPortIndex(port, device, index)) {
        // The system register shows the controller's INTRQ and DRQ lines as they are now.
        if (device == m_fddRegister && m_fdcChip)
            m_fdcChip->updateState();
        return device->readByte(index);
    }
    return 0xFF;
}

// ---- Keyboard ----

namespace {

// The row index is the mask bit and the column index is the data bit, so the order is part of the
// hardware layout. The right-hand half rows run from the outer edge inwards, which puts Digit0 at
// bit 0. EmuKey::Ctrl takes the place of Symbol Shift. Each key occurs once, which lets
// processKey() stop at the first hit.
const EmuKey c_zxKeys[8][5] = {
    {EmuKey::Shift, EmuKey::Z, EmuKey::X, EmuKey::C, EmuKey::V},
    {EmuKey::A, EmuKey::S, EmuKey::D, EmuKey::F, EmuKey::G},
    {EmuKey::Q, EmuKey::W, EmuKey::E, EmuKey::R, EmuKey::T},
    {EmuKey::Digit1, EmuKey::Digit2, EmuKey::Digit3, EmuKey::Digit4, EmuKey::Digit5},
    {EmuKey::Digit0, EmuKey::Digit9, EmuKey::Digit8, EmuKey::Digit7, EmuKey::Digit6},
    {EmuKey::P, EmuKey::O, EmuKey::I, EmuKey::U, EmuKey::Y},
    {EmuKey::Enter, EmuKey::L, EmuKey::K, EmuKey::J, EmuKey::H},
    {EmuKey::Space, EmuKey::Ctrl, EmuKey::M, EmuKey::N, EmuKey::B},
};

} // namespace

ZxKeyboard::ZxKeyboard()
{
    m_resetKeysOnReset = true;
}

void ZxKeyboard::initConnections()
{
    Keyboard::initConnections();
    registerInput("matrixMask", [this](unsigned value) { setMatrixMask(uint8_t(value)); });
    m_matrixData = registerOutput("matrixData");
}

void ZxKeyboard::resetKeys()
{
    // A 1 bit in m_rows means pressed, the inverse of what the port shows; setMatrixMask() does
    // the inversion.
    for (uint8_t& row : m_rows)
        row = 0;
}

void ZxKeyboard::processKey(EmuKey key, bool pressed)
{
    if (key == EmuKey::None)
        return;
    for (int row = 0; row < 8; row++)
        for (int bit = 0; bit < 5; bit++)
            if (c_zxKeys[row][bit] == key) {
                if (pressed)
                    m_rows[row] = uint8_t(m_rows[row] | (1 << bit));
                else
                    m_rows[row] = uint8_t(m_rows[row] & ~(1 << bit));
                return;
            }
}

// Ors together all rows whose mask bit is 0, so a mask of 0 checks the whole keyboard at once and
// 0xFF selects nothing. With Z held (row 0, bit 1) and mask 0xFE, pressed is 0x02 and the output
// is 0xFD.
void ZxKeyboard::setMatrixMask(uint8_t mask)
{
    countRead();
    uint8_t pressed = 0;
    for (int row = 0; row < 8; row++)
        if (!(mask & (1 << row)))
            pressed = uint8_t(pressed | m_rows[row]);
    m_matrixData->setValue(uint8_t(~pressed));
}

// ---- Host keys ----

EmuKey ZxKbdLayout::translateKey(PalKeyCode code)
{
    if (code == PalKeyCode::LCtrl || code == PalKeyCode::RCtrl)
        return EmuKey::Ctrl;
    // The function keys double as digits: F3 is F1 + 2 and becomes Digit1 + 2 = Digit3. This
    // relies on both runs being consecutive in PalKeyCode. F10 maps to 0 and is handled
    // separately.
    if (code >= PalKeyCode::F1 && code <= PalKeyCode::F9)
        code = PalKeyCode(int(PalKeyCode::Digit1) + (int(code) - int(PalKeyCode::F1)));
    else if (code == PalKeyCode::F10)
        code = PalKeyCode::Digit0;
    return translateCommonKeys(code);
}

// Maps one host key to a chord of a shift key and a main key. When it returns false, key1 and key2
// are left untouched.
bool ZxKbdLayout::translateKeyEx(PalKeyCode code, EmuKey& key1, EmuKey& key2)
{
    struct Pair {
        PalKeyCode host;
        EmuKey first;
        EmuKey second;
    };
    static const Pair pairs[] = {
        {PalKeyCode::Backspace, EmuKey::Shift, EmuKey::Digit0}, // DELETE
        {PalKeyCode::Minus, EmuKey::Ctrl, EmuKey::J},
        {PalKeyCode::Equals, EmuKey::Ctrl, EmuKey::L},
        {PalKeyCode::Semicolon, EmuKey::Ctrl, EmuKey::O},
        {PalKeyCode::Apostrophe, EmuKey::Ctrl, EmuKey::P}, // quotation mark
        {PalKeyCode::Backquote, EmuKey::Ctrl, EmuKey::Digit7}, // apostrophe
        {PalKeyCode::Comma, EmuKey::Ctrl, EmuKey::N},
        {PalKeyCode::Period, EmuKey::Ctrl, EmuKey::M},
        {PalKeyCode::Slash, EmuKey::Ctrl, EmuKey::V},
        {PalKeyCode::Right, EmuKey::Shift, EmuKey::Digit8},
        {PalKeyCode::Left, EmuKey::Shift, EmuKey::Digit5},
        {PalKeyCode::Down, EmuKey::Shift, EmuKey::Digit6},
        {PalKeyCode::Up, EmuKey::Shift, EmuKey::Digit7},
    };
    for (const Pair& pair : pairs)
        if (pair.host == code) {
            key1 = pair.first;
            key2 = pair.second;
            return true;
        }
    return false;
}

// Keys without a useful character are matched by code first, the rest by the typed character. The
// flags are only ever set to true here, so the caller must initialise them. Typing '+', for
// instance, sets ctrl and returns K.
EmuKey ZxKbdLayout::translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl)
{
    switch (code) {
    case PalKeyCode::Backspace: shift = true; return EmuKey::Digit0;
    case PalKeyCode::Tab: ctrl = true; return EmuKey::Space;
    case PalKeyCode::Right: shift = true; return EmuKey::Digit8;
    case PalKeyCode::Left: shift = true; return EmuKey::Digit5;
    case PalKeyCode::Down: shift = true; return EmuKey::Digit6;
    case PalKeyCode::Up: shift = true; return EmuKey::Digit7;
    default: break;
    }
    struct Symbol {
        char ch;
        EmuKey key;
    };
    // Everything here is typed with Symbol Shift.
    static const Symbol symbols[] = {
        {'!', EmuKey::Digit1}, {'@', EmuKey::Digit2}, {'#', EmuKey::Digit3}, {'$', EmuKey::Digit4},
        {'%', EmuKey::Digit5}, {'&', EmuKey::Digit6}, {'\'', EmuKey::Digit7}, {'(', EmuKey::Digit8},
        {')', EmuKey::Digit9}, {'_', EmuKey::Digit0}, {'"', EmuKey::P}, {';', EmuKey::O},
        {'=', EmuKey::L}, {'*', EmuKey::B}, {'+', EmuKey::K}, {',', EmuKey::N},
        {'-', EmuKey::J}, {'.', EmuKey::M}, {'/', EmuKey::V}, {':', EmuKey::Z},
        {'<', EmuKey::R}, {'>', EmuKey::T}, {'?', EmuKey::C}, {'^', EmuKey::H},
    };
    for (const Symbol& symbol : symbols)
        if (unsigned(uint8_t(symbol.ch)) == ch) {
            ctrl = true;
            return symbol.key;
        }
    return translateCommonUnicodeKeys(ch, shift, cyrillic);
}

namespace {

void runCpuPeriods(Cpu* cpu, uint64_t periods)
{
    // Converts CPU periods to scheduler units through the CPU's divider. The cast widens the
    // product to 64 bits before multiplying.
    EmuObject::scheduler()->exec(uint64_t(cpu->getKDiv()) * periods, true);
}

} // namespace

bool ZxKbdLayout::processSpecialKeys(PalKeyCode code, bool pressed)
{
    // Key releases are not consumed. The scheduler is checked here because runCpuPeriods() uses it
    // without a test.
    if (!pressed || !m_platform || !scheduler())
        return false;
    auto cpu = dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu());
    if (!cpu)
        return false;
    if (code == PalKeyCode::F11) {
        m_platform->reset();
        // Set after the reset, so it overrides whatever start address the reset left.
        cpu->setPC(0);
        return true;
    }
    if (code != PalKeyCode::F12)
        return false;
    // Reset into TR-DOS: from the 128 menu, three times cursor down to the TR-DOS entry and
    // Enter; then straight into the TR-DOS ROM's entry through 3D00.
    Keyboard* keyboard = m_platform->getKeyboard();
    m_platform->reset();
    // Gives the ROM time to finish its start-up and show the menu before keys are sent, about 1.7
    // seconds of emulated time at 3.5 MHz.
    runCpuPeriods(cpu, 6000000);
    if (keyboard) {
        for (int i = 0; i < 3; i++) {
            keyboard->processKey(EmuKey::Shift, true);
            keyboard->processKey(EmuKey::Digit6, true);
            // The ROM scans the keyboard once per frame, roughly 70000 periods, so the chord is
            // held for longer than one frame. The longer pause after the release makes the next
            // press count as a new one.
            runCpuPeriods(cpu, 100000);
            keyboard->processKey(EmuKey::Shift, false);
            keyboard->processKey(EmuKey::Digit6, false);
            runCpuPeriods(cpu, 350000);
        }
        keyboard->processKey(EmuKey::Enter, true);
        runCpuPeriods(cpu, 100000);
        keyboard->processKey(EmuKey::Enter, false);
    }
    runCpuPeriods(cpu, 6000000);
    if (AddressableDevice* mem = cpu->getAddrSpace()) {
        // Puts a zero return address where SP will point, so a final RET goes to address 0. It is
        // written after the run, because the start-up code would otherwise overwrite it.
        mem->writeByte(0xFFF6, 0);
        mem->writeByte(0xFFF7, 0);
    }
    cpu->setSP(0xFFF6);
    // When ZxBdiAddrSpace supplies the memory, it is the fetch at this address that switches
    // TR-DOS on, provided the ROM page condition in its readByte() holds.
    cpu->setPC(0x3D00);
    return true;
}

// ---- TR-DOS paging ----

void ZxBdiAddrSpace::initConnections()
{
    AddrSpace::initConnections();
    m_bdiActive = registerOutput("bdiActive");
    registerInput("romPage", [this](unsigned value) { m_romPage = int(value); });
}

void ZxBdiAddrSpace::reset()
{
    AddrSpace::reset();
    m_romPage = 0;
    setTrDosActive(false);
}

const EmuPropertyTable* ZxBdiAddrSpace::propertyTable() const
{
    using P = EmuProperties<ZxBdiAddrSpace>;
    // Linking the CPU rebuilds the page tables, since no page is watched without one. A negative
    // basicRomPage switches off the ROM page check in readByte().
    static const EmuPropertyTable table(AddrSpace::propertyTable(), {
        P::custom(
            "cpu",
            [](ZxBdiAddrSpace& space, const EmuValuesList& values) {
                if (!setLinkProperty(values, space.m_cpu, "CpuZ80"))
                    return false;
                space.directPagesChanged();
                return true;
            },
            nullptr),
        P::integer("basicRomPage", &ZxBdiAddrSpace::m_basicRomPage, nullptr),
    });
    return &table;
}

void ZxBdiAddrSpace::setTrDosActive(bool active)
{
    // The flag must change before the output is set: listeners may re-enter directPagesChanged(),
    // which reads it. The call at the end rebuilds the tables even if no listener did.
    m_trDosActive = active;
    if (m_bdiActive)
        m_bdiActive->setValue(active ? 1 : 0);
    directPagesChanged();
}

void ZxBdiAddrSpace::directPagesChanged()
{
    // The pages of tag-0 accesses only, as a decoder of its own may offer; the fetches
    // that switch TR-DOS take readByte. (The "bdiActive" output may have switched the
    // ROM area's page, which rebuilds the tables and comes back here.)
    uint8_t* const* read = getUntaggedReadPages();
    uint8_t* const* write = getUntaggedWritePages();
    for (unsigned page = 0; page < c_pageCount; ++page) {
        // A null read page sends the access through readByte(), where the switching happens. With
        // TR-DOS off only page 0x3D (3D00-3DFF) needs this; with it on, 0x40 and up, where a fetch
        // ends it. Writes never switch anything, so their pages are passed on unchanged.
        bool watched = m_cpu && (m_trDosActive ? page >= 0x40 : page == 0x3D);
        m_bdiReadPages[page] = watched ? nullptr : read[page];
        m_bdiWritePages[page] = write[page];
    }
}

uint8_t ZxBdiAddrSpace::readByte(int addr)
{
    // Only opcode fetches switch, so TR-DOS code can read and write RAM data without leaving. The
    // switch comes before the read below, so the triggering fetch already gets its byte from the
    // new ROM. With m_basicRomPage 1 and m_romPage 0, a fetch at 3D00 changes nothing.
    if (m_cpu && m_cpu->getM1()) {
        if (!m_trDosActive) {
            // The Beta interface sees only the address lines: it must ignore the 128
            // editor's own code at 3Dxx, which runs with the other ROM paged in.
            if ((addr & 0xFF00) == 0x3D00 && (m_basicRomPage < 0 || m_romPage == m_basicRomPage))
                setTrDosActive(true);
        } else if (addr > 0x3FFF) {
            setTrDosActive(false);
        }
    }
    return AddrSpace::readByte(addr);
}
