// PK8000 ports and devices: the video-control PPI (mode, screen bank, blanking, printer),
// the video registers and the mode-1 colour memory that set the renderer, the keyboard
// matrix and its host layout, the main PPI (memory windows, keyboard row, tape and beeper
// sound), the input port, the bus stalls of the video circuit, the floppy registers and
// the paged ROM disk.

#include <algorithm>
#include <cstring>

#include "core/AddrSpace.h"
#include "core/Platform.h"
#include "devices/io/PrnWriter.h"
#include "devices/sound/SoundSource.h"
#include "devices/storage/Fdc1793.h"
#include "devices/tape/WavReader.h"
#include "host/Pal.h"
#include "machines/pk8000/Pk8000.h"

// ---- Video-control PPI ----

const EmuPropertyTable* Pk8000Ppi8255Circuit2::propertyTable() const
{
    using P = EmuProperties<Pk8000Ppi8255Circuit2>;
    // The table is built on the first call, continues the base class's table and is shared by all
    // objects of the class, so the returned pointer stays valid.
    static const EmuPropertyTable table(Ppi8255Circuit::propertyTable(), {
        P::link("crtRenderer", &Pk8000Ppi8255Circuit2::m_crtRenderer, "Pk8000Renderer"),
    });
    return &table;
}

void Pk8000Ppi8255Circuit2::setPortA(uint8_t value)
{
    if (!m_crtRenderer)
        return;
    // Bits 5-4 do not hold the mode number itself and go through this table; bits 7-6 are the
    // bank. Writing 90 gives index 1, so mode 2, and bank 2.
    static const unsigned modes[4] = {1, 2, 0, 3}; // by bits 5-4
    m_crtRenderer->setMode(modes[(value >> 4) & 3]);
    m_crtRenderer->setScreenBank(value >> 6);
}

void Pk8000Ppi8255Circuit2::setPortC(uint8_t value)
{
    // Bit 4 is active low: the picture is blanked while it is 0.
    if (m_crtRenderer)
        m_crtRenderer->setBlanking(!(value & 0x10));
    bool strobe = (value & 0x80) != 0;
    // A byte is printed on the falling edge of bit 7, so port B must be loaded before the strobe
    // drops. Repeated writes with the bit low print nothing more, nor does a first write with it
    // low, because m_strobe starts false.
    if (m_strobe && !strobe)
        sendToPrinter(m_printerData);
    m_strobe = strobe;
}

// ---- Video registers ----

const EmuPropertyTable* Pk8000VideoRegister::propertyTable() const
{
    using P = EmuProperties<Pk8000VideoRegister>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("crtRenderer", &Pk8000VideoRegister::m_crtRenderer, "Pk8000Renderer"),
    });
    return &table;
}

void Pk8000VideoRegister::writeByte(int addr, uint8_t value)
{
    (void)addr;
    // The byte is stored even with no renderer linked, so it can still be read back. The test
    // below is what lets every apply() use m_crtRenderer without checking it.
    m_value = value;
    if (m_crtRenderer)
        apply(value);
}

void Pk8000ColorSelector::apply(uint8_t value)
{
    // The low nibble is the foreground and the high one the background: 1F gives foreground 15 on
    // background 1.
    m_crtRenderer->setFgBgColors(value & 0x0F, value >> 4);
}

void Pk8000TxtBufSelector::apply(uint8_t value)
{
    // Four bits in steps of 1K: 0F puts the text buffer at 3C00.
    m_crtRenderer->setTxtBufferBase(uint16_t((value & 0x0F) * 1024));
}

void Pk8000SymGenBufSelector::apply(uint8_t value)
{
    // Bits 1-3 choose the base in steps of 2K. Bit 0 lands on 0400 and is masked off, so 02 and 03
    // both give 0800.
    m_crtRenderer->setSymGenBufferBase(uint16_t((value << 10) & 0x3800));
}

void Pk8000GrBufSelector::apply(uint8_t value)
{
    // The bit is inverted: 08 selects base 0, and a zero byte selects 2000.
    m_crtRenderer->setGrBufferBase(value & 0x08 ? 0 : 0x2000);
}

void Pk8000ColBufSelector::apply(uint8_t value)
{
    m_crtRenderer->setColBufferBase(value & 0x08 ? 0 : 0x2000);
}

const EmuPropertyTable* Pk8000Mode1ColorMem::propertyTable() const
{
    using P = EmuProperties<Pk8000Mode1ColorMem>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("crtRenderer", &Pk8000Mode1ColorMem::m_crtRenderer, "Pk8000Renderer"),
    });
    return &table;
}

void Pk8000Mode1ColorMem::writeByte(int addr, uint8_t value)
{
    // The low five address bits are the register number, so port A5 is register 5. The values live
    // in the renderer, which is why readByte asks it and keeps no copy here.
    if (m_crtRenderer)
        m_crtRenderer->setColorReg(unsigned(addr) & 0x1F, value);
}

uint8_t Pk8000Mode1ColorMem::readByte(int addr)
{
    return m_crtRenderer ? m_crtRenderer->getColorReg(unsigned(addr) & 0x1F) : 0;
}

// ---- Keyboard ----

namespace {

// A key's place in this table is its electrical position: the first index is the row selected
// through port C, the second the bit read from port B. EmuKey::A, for example, is row 2, bit 6.
const EmuKey c_pk8000Matrix[10][8] = {
    {EmuKey::Digit0, EmuKey::Digit1, EmuKey::Digit2, EmuKey::Digit3, EmuKey::Digit4, EmuKey::Digit5, EmuKey::Digit6,
     EmuKey::Digit7},
    {EmuKey::Digit8, EmuKey::Digit9, EmuKey::Comma, EmuKey::Minus, EmuKey::Period, EmuKey::Colon, EmuKey::Semicolon,
     EmuKey::Slash},
    {EmuKey::LeftBracket, EmuKey::Backslash, EmuKey::RightBracket, EmuKey::Caret, EmuKey::Underscore, EmuKey::At,
     EmuKey::A, EmuKey::B},
    {EmuKey::C, EmuKey::D, EmuKey::E, EmuKey::F, EmuKey::G, EmuKey::H, EmuKey::I, EmuKey::J},
    {EmuKey::K, EmuKey::L, EmuKey::M, EmuKey::N, EmuKey::O, EmuKey::P, EmuKey::Q, EmuKey::R},
    {EmuKey::S, EmuKey::T, EmuKey::U, EmuKey::V, EmuKey::W, EmuKey::X, EmuKey::Y, EmuKey::Z},
    {EmuKey::Shift, EmuKey::Ctrl, EmuKey::AuxF10, EmuKey::RusLat, EmuKey::AuxF8, EmuKey::F1, EmuKey::F2, EmuKey::F3},
    {EmuKey::F4, EmuKey::F5, EmuKey::Esc, EmuKey::Tab, EmuKey::AuxF12, EmuKey::Backspace, EmuKey::AuxF11,
     EmuKey::Enter},
    {EmuKey::Space, EmuKey::ClearScreen, EmuKey::Insert, EmuKey::Delete, EmuKey::Left, EmuKey::Up, EmuKey::Down,
     EmuKey::Right},
    {EmuKey::Pad7, EmuKey::Pad9, EmuKey::Menu, EmuKey::Home, EmuKey::Pad3, EmuKey::PadPoint, EmuKey::Pad0,
     EmuKey::Space},
};

} // namespace

Pk8000Keyboard::Pk8000Keyboard()
{
    m_resetKeysOnReset = true;
}

void Pk8000Keyboard::resetKeys()
{
    // Rows are held with 1 for a pressed key and inverted when read, so cleared rows read as FF,
    // no key down.
    memset(m_rows, 0, sizeof m_rows);
    m_rowNo = 0;
    m_joystick = 0;
}

void Pk8000Keyboard::processKey(EmuKey key, bool pressed)
{
    if (key == EmuKey::None)
        return;
    // The layout is looked up at each key event, so a change of numpadJoystick takes effect with
    // the next key. With no such layout the cursor keys act as the joystick.
    auto* layout = m_platform ? dynamic_cast<Pk8000KbdLayout*>(m_platform->getKbdLayout()) : nullptr;
    bool numpad = layout && layout->numpadJoystick();
    static const EmuKey padKeys[6] = {EmuKey::JoyUp, EmuKey::JoyDown, EmuKey::JoyLeft,
                                      EmuKey::JoyRight, EmuKey::JoyFire1, EmuKey::JoyFire2};
    static const EmuKey cursorKeys[6] = {EmuKey::Up, EmuKey::Down, EmuKey::Left,
                                         EmuKey::Right, EmuKey::Space, EmuKey::Enter};
    // Both lists are in joystick bit order: up, down, left, right, fire 1, fire 2 for bits 0-5.
    const EmuKey* joyKeys = numpad ? padKeys : cursorKeys;
    for (int bit = 0; bit < 6; bit++)
        if (joyKeys[bit] == key) {
            // There is no return after a joystick match, because the same key may also be in the
            // matrix. With cursor keys as the joystick, Up sets joystick bit 0 here and then row
            // 8, bit 5 below.
            if (pressed)
                m_joystick |= uint8_t(1 << bit);
            else
                m_joystick &= uint8_t(~(1 << bit));
        }
    for (int row = 0; row < 10; row++)
        for (int bit = 0; bit < 8; bit++)
            if (c_pk8000Matrix[row][bit] == key) {
                if (pressed)
                    m_rows[row] |= uint8_t(1 << bit);
                else
                    m_rows[row] &= uint8_t(~(1 << bit));
                // A key acts on one matrix position, the first found in row order; for Space that
                // is row 8, bit 0.
                return;
            }
}

const EmuPropertyTable* Pk8000KbdLayout::propertyTable() const
{
    using P = EmuProperties<Pk8000KbdLayout>;
    static const EmuPropertyTable table(KbdLayout::propertyTable(), {
        P::yesNo("numpadJoystick", &Pk8000KbdLayout::m_numpadJoystick),
    });
    return &table;
}

EmuKey Pk8000KbdLayout::translateKey(PalKeyCode code)
{
    // These keys are settled before the common translation is asked, so the PK8000 meaning wins
    // whatever that translation would return for them.
    switch (code) {
    case PalKeyCode::Insert: return EmuKey::Insert;
    case PalKeyCode::PageUp: return EmuKey::RusLat;
    case PalKeyCode::Delete: return EmuKey::Delete;
    case PalKeyCode::Num0: return EmuKey::Pad0;
    default: break;
    }
    EmuKey key = translateCommonKeys(code);
    if (key != EmuKey::None)
        return key;
    // Only keys the common translation left as None get here, so an entry in this switch cannot
    // override a common one.
    switch (code) {
    case PalKeyCode::F6: return EmuKey::Underscore;
    case PalKeyCode::F8:
    case PalKeyCode::Menu: return EmuKey::AuxF8;
    case PalKeyCode::F10: return EmuKey::AuxF10;
    case PalKeyCode::F11: return EmuKey::AuxF11;
    case PalKeyCode::F12: return EmuKey::AuxF12;
    // The keypad and the Ctrl keys, as the other keyboards of this kind.
    default: return translateKeypadKeys(code);
    }
}

EmuKey Pk8000KbdLayout::translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl)
{
    (void)ctrl;
    // The test is on the physical key, not the character: a slash typed on the main block still
    // goes through the translation below.
    if (code == PalKeyCode::NumSlash || code == PalKeyCode::NumStar || code == PalKeyCode::NumMinus)
        return EmuKey::None;
    // The underscore has a matrix key of its own, so it is settled here with a fixed shift and
    // Latin state, without the common character table.
    if (ch == '_') {
        shift = true;
        cyrillic = false;
        return EmuKey::Underscore;
    }
    // This has to come before the inversion below, since it sets the shift that is then turned
    // over. Digit1 returned with shift off leaves as Digit1 with shift on; a letter keeps its
    // shift as it came.
    EmuKey key = translateCommonUnicodeKeys(ch, shift, cyrillic);
    // The PK8000 puts the punctuation on its digit keys the other way round, and ? on its
    // /? key unshifted (the ROM shows ? for the key alone).
    if ((int(key) >= int(EmuKey::Digit0) && int(key) <= int(EmuKey::Digit9)) || key == EmuKey::Slash)
        shift = !shift;
    return key;
}

// ---- Main PPI ----

const EmuPropertyTable* Pk8000Ppi8255Circuit1::propertyTable() const
{
    using P = EmuProperties<Pk8000Ppi8255Circuit1>;
    static const EmuPropertyTable table(Ppi8255Circuit::propertyTable(), {
        P::custom(
            "bank",
            [](Pk8000Ppi8255Circuit1& circuit, const EmuValuesList& values) {
                // The property takes a window number and the name of an AddrSpaceMapper. It fails
                // if the first is not an integer or no such mapper is found.
                if (!values[0].isInt())
                    return false;
                auto* mapper = findObjectOfClass<AddrSpaceMapper>(values[1].asString(), "AddrSpaceMapper");
                if (!mapper)
                    return false;
                circuit.attachAddrSpaceMapper(int(values[0].asInt()), mapper);
                return true;
            },
            nullptr),
        P::link("keyboard", &Pk8000Ppi8255Circuit1::m_keyboard, "Pk8000Keyboard"),
        P::link("tapeSoundSource", &Pk8000Ppi8255Circuit1::m_tapeSoundSource, "GeneralSoundSource"),
        P::link("beepSoundSource", &Pk8000Ppi8255Circuit1::m_beepSoundSource, "GeneralSoundSource"),
    });
    return &table;
}

void Pk8000Ppi8255Circuit1::attachAddrSpaceMapper(int index, AddrSpaceMapper* mapper)
{
    // The index comes from the configuration, so it is checked before it is used on the four-entry
    // array.
    if (index < 0 || index > 3)
        return;
    m_mappers[index] = mapper;
    // The firmware switches its windows a few times a second at most: the processor may
    // then reach the selected memories in place.
    if (mapper)
        mapper->setSeenThrough(true);
}

void Pk8000Ppi8255Circuit1::setPortA(uint8_t value)
{
    // Each window has two bits, window 0 the lowest. E4 is 11 10 01 00 in binary, so windows 0 to
    // 3 get pages 0, 1, 2 and 3. Windows without a mapper are passed over.
    for (int k = 0; k < 4; k++)
        if (m_mappers[k])
            m_mappers[k]->setCurPage((value >> (2 * k)) & 3);
}

int Pk8000Ppi8255Circuit1::getPortB()
{
    // Reads the row last chosen through port C. A pressed key is a 0 bit, so FF stands for a
    // keyboard that is not there.
    return m_keyboard ? m_keyboard->getMatrixRowState() : 0xFF;
}

void Pk8000Ppi8255Circuit1::setPortC(uint8_t value)
{
    // Four bits can name 16 rows but the matrix has 10; the keyboard takes 10-15 as row 0.
    if (m_keyboard)
        m_keyboard->setMatrixRowNo(value & 0x0F);
    if (m_beepSoundSource)
        m_beepSoundSource->setValue(value & 0x80 ? 1 : 0);
    // Bit 6 goes two ways: to the sound source, to be heard, and to the core as the tape output.
    // Either works without the other.
    if (m_tapeSoundSource)
        m_tapeSoundSource->setValue(value & 0x40 ? 1 : 0);
    if (m_platform && m_platform->getCore())
        m_platform->getCore()->tapeOut((value & 0x40) != 0);
}

// ---- Input port ----

const EmuPropertyTable* Pk8000InputRegister::propertyTable() const
{
    using P = EmuProperties<Pk8000InputRegister>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("keyboard", &Pk8000InputRegister::m_keyboard, "Pk8000Keyboard"),
    });
    return &table;
}

uint8_t Pk8000InputRegister::readByte(int addr)
{
    (void)addr;
    // Joystick bits are 1 when pressed, the opposite of the matrix rows, so 0 means nothing held.
    // Bit 6 stays 0 and bit 7 carries the tape level: up held with the tape high reads 81.
    uint8_t value = m_keyboard ? uint8_t(m_keyboard->getJoystick() & 0x3F) : 0;
    if (wavTapeLevel())
        value |= 0x80;
    return value;
}

// ---- Wait states ----

namespace {

// The instruction groups of the bus-stall tables, with their entries for
// 03 ROM, 12 ROM, 03 RAM, 12 RAM.
enum WaitGroup {
    WgSimple, WgMovRr, WgMemRead, WgMemWrite, WgDad, WgJump, WgIncM, WgLda, WgSta, WgLhld, WgShld, WgPush, WgRst,
    WgCall, WgOut, WgIn, WgXthl, WgCondRet, WgCondCall, WgCount
};

// Rows are matched to WaitGroup by position alone, so a group added or moved in the enum needs the
// same change here. The 03 columns serve while the video circuit is reading, the 12 columns while
// it is idle: WgLda in RAM costs 11 or 7.
const uint8_t c_groupWaits[WgCount][4] = {
    {1, 1, 2, 4}, {1, 1, 1, 3}, {2, 2, 5, 5}, {5, 5, 5, 5}, {1, 1, 2, 2}, {3, 3, 8, 6}, {5, 6, 8, 10},
    {4, 4, 11, 7}, {5, 7, 11, 11}, {5, 5, 14, 8}, {8, 12, 14, 16}, {7, 9, 10, 9}, {6, 8, 10, 9},
    {9, 11, 13, 15}, {4, 4, 5, 10}, {3, 3, 5, 6}, {9, 10, 12, 18}, {1, 1, 1, 3}, {3, 3, 7, 5},
};

// Sorts an opcode by its bit fields. The quarters 40-7F and 80-BF are regular and go first, then
// 00-3F by low nibble, then C0-FF; each later test relies on the earlier ranges having returned.
WaitGroup groupOf(int op)
{
    if (op >= 0x40 && op <= 0x7F) {
        // HLT sits where MOV M,M would be, so it must be picked out before the register fields are
        // looked at; otherwise it would count as a memory read.
        if (op == 0x76)
            return WgSimple; // HLT
        // Register code 6 means memory. In the low three bits it is the source, as in 7E (MOV
        // A,M); in bits 3-5 it is the destination, as in 77 (MOV M,A).
        if ((op & 0x07) == 6)
            return WgMemRead; // MOV r,M
        if ((op & 0x38) == 0x30)
            return WgMemWrite; // MOV M,r
        return WgMovRr;
    }
    if (op >= 0x80 && op <= 0xBF)
        return (op & 0x07) == 6 ? WgMemRead : WgSimple;
    if (op < 0x40) {
        switch (op & 0x0F) {
        case 0x00: case 0x08: return WgSimple;
        case 0x01: return WgJump; // LXI
        // 22 and 32 share this low nibble with STAX but carry a 16-bit address, so they have
        // groups of their own; the same holds for 2A and 3A in the next case.
        case 0x02: return op == 0x22 ? WgShld : op == 0x32 ? WgSta : WgMemWrite; // STAX
        case 0x0A: return op == 0x2A ? WgLhld : op == 0x3A ? WgLda : WgMemRead; // LDAX
        case 0x03: case 0x0B: return WgMovRr; // INX, DCX
        case 0x09: return WgDad;
        case 0x07: case 0x0F: return WgSimple; // rotates, DAA, CMA, STC, CMC
        default: break;
        }
        // INR, DCR, MVI
        bool memory = (op & 0x38) == 0x30;
        // MVI to a register reads its operand byte and counts as a memory read (06), while MVI M
        // (36) also writes and shares the group of INR M and DCR M.
        if ((op & 0x07) == 6)
            return memory ? WgIncM : WgMemRead;
        return memory ? WgIncM : WgMovRr;
    }
    // In C0-FF the low three bits settle columns 0, 2, 4, 6 and 7. The odd columns 1, 3 and 5 mix
    // different instructions and are listed one by one below.
    switch (op & 0x07) {
    case 0: return WgCondRet;
    case 2: return WgJump; // conditional jumps
    case 4: return WgCondCall;
    case 6: return WgMemRead; // immediate arithmetic
    case 7: return WgRst;
    default: break;
    }
    switch (op) {
    case 0xC1: case 0xD1: case 0xE1: case 0xF1: return WgJump; // POP
    case 0xC5: case 0xD5: case 0xE5: case 0xF5: return WgPush;
    // JMP and RET, with CB and D9, which the 8080 executes as the same two; likewise DD, ED and FD
    // count as CALL in the next case.
    case 0xC3: case 0xCB: case 0xC9: case 0xD9: return WgJump;
    case 0xCD: case 0xDD: case 0xED: case 0xFD: return WgCall;
    case 0xD3: return WgOut;
    case 0xDB: return WgIn;
    case 0xE3: return WgXthl;
    case 0xE9: case 0xF9: return WgMovRr; // PCHL, SPHL
    default: return WgSimple; // XCHG, DI, EI
    }
}

} // namespace

Pk8000CpuWaits::Pk8000CpuWaits()
{
    for (int op = 0; op < 256; op++) {
        // The per-opcode tables must be filled first, because the second loop calls
        // getCpuWaitStates, which reads them.
        const uint8_t* w = c_groupWaits[groupOf(op)];
        m_waits03Rom[op] = w[0];
        m_waits12Rom[op] = w[1];
        m_waits03Ram[op] = w[2];
        m_waits12Ram[op] = w[3];
    }
    // The tables from the call itself. Only a conditional RET or CALL looks at the clocks:
    // 5 or 11, and 17 or 11.
    for (int active = 0; active < 2; active++) {
        // getCpuWaitStates answers for the current m_active, so the flag is set directly for each
        // half of the table.
        m_active = active != 0;
        for (int tagged = 0; tagged < 2; tagged++) {
            for (int op = 0; op < 256; op++) {
                // A conditional CALL takes 17 clocks when taken and 11 when not; a conditional RET
                // takes 11 and 5. For other opcodes the clocks make no difference and both passes
                // give the same figure.
                const int shortClocks = (op & 0xC7) == 0xC4 ? 17 : 5;
                for (int clocks : {shortClocks, 11})
                    m_opcodeWaitTables[active][opcodeWaitIndex(tagged != 0, op, clocks)] =
                        uint8_t(getCpuWaitStates(tagged, op, clocks));
            }
        }
    }
    // The loop leaves m_active set. This puts it back to idle and points m_opcodeWaits at the
    // matching table; getOpcodeWaitTables hands out the address of that pointer, so later switches
    // are seen through it.
    setActive(false);
}

int Pk8000CpuWaits::getCpuWaitStates(int tag, int opcode, int clocks)
{
    // A nonzero tag selects the RAM figures, zero the ROM ones. The mask below keeps the opcode
    // inside the 256-entry tables.
    bool ram = tag != 0;
    opcode &= 0xFF;
    // A conditional RET is judged by its clocks, not by its group's row: 5 means not taken,
    // anything else taken. In RAM with the video circuit reading, that is 1 stall against 7.
    if ((opcode & 0xC7) == 0xC0) {
        if (clocks == 5)
            return ram ? (m_active ? 1 : 3) : 1;
        return ram ? (m_active ? 7 : 5) : 3;
    }
    // Here 11 clocks mean the CALL was not taken. A taken one in RAM costs 13 with the video
    // circuit reading and 15 with it idle.
    if ((opcode & 0xC7) == 0xC4) {
        if (clocks == 11)
            return ram ? (m_active ? 7 : 5) : 14;
        return ram ? (m_active ? 13 : 15) : (m_active ? 9 : 11);
    }
    if (ram)
        return m_active ? m_waits03Ram[opcode] : m_waits12Ram[opcode];
    return m_active ? m_waits03Rom[opcode] : m_waits12Rom[opcode];
}

// ---- Floppy ----

const EmuPropertyTable* Pk8000FddControlRegister::propertyTable() const
{
    using P = EmuProperties<Pk8000FddControlRegister>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("fdc", &Pk8000FddControlRegister::m_fdc, "Fdc1793"),
    });
    return &table;
}

void Pk8000FddControlRegister::writeByte(int addr, uint8_t value)
{
    (void)addr;
    if (!m_fdc)
        return;
    // The reset comes first, so the drive and head in the same byte are set on the controller
    // after it. D0 resets, then selects drive 1, head 1.
    if (value & 0x80)
        m_fdc->reset();
    m_fdc->setDrive((value >> 6) & 1);
    m_fdc->setHead((value >> 4) & 1);
}

const EmuPropertyTable* Pk8000FdcStatusRegisters::propertyTable() const
{
    using P = EmuProperties<Pk8000FdcStatusRegisters>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("fdc", &Pk8000FdcStatusRegisters::m_fdc, "Fdc1793"),
    });
    return &table;
}

uint8_t Pk8000FdcStatusRegisters::readByte(int addr)
{
    (void)addr;
    // The address plays no part in a read. The program stores four answers through writeByte, and
    // DRQ (weight 2) with INTRQ (weight 1) picks one: DRQ alone returns entry 2. Without a
    // controller it is entry 0, as with both lines low.
    if (!m_fdc)
        return m_status[0];
    return m_status[(m_fdc->getDrq() ? 2 : 0) + (m_fdc->getIntrq() ? 1 : 0)];
}

// ---- ROM disk ----

// The size is the capacity of the slot: an image smaller than that is the whole ROM disk
// (its missing pages read FF), one larger is cut to it.
Pk8000RomDisk::Pk8000RomDisk(const std::string& fileName, unsigned size)
{
    int fileSize = 0;
    uint8_t* image = palReadFile(fileName, fileSize, true);
    // A missing or empty file is reported but does not stop construction. No image is allocated on
    // this path, and the read methods test m_image before using it.
    if (!image || fileSize <= 0) {
        std::string fullName = palMakeFullFileName(fileName);
        emuLog << "ROM disk image not found: " << fullName << "\n";
        noteMissingFile(fullName, 16384, -1); // at least one page
        delete[] image;
        return;
    }
    if (unsigned(fileSize) > size)
        emuLog << "ROM disk image longer than " << size << " bytes, cut: " << palMakeFullFileName(fileName) << "\n";
    // Whole pages: a page the image only begins reads FF past its end.
    unsigned bytes = std::min(unsigned(fileSize), size);
    // Rounded up to 16K pages: a 20000-byte file in a 64K slot gives 32768 bytes. The fill with FF
    // must precede the copy, so that the last 12768 bytes keep it.
    m_size = std::min((bytes + 0x3FFFu) & ~0x3FFFu, (size + 0x3FFFu) & ~0x3FFFu);
    m_image = new uint8_t[m_size];
    std::memset(m_image, 0xFF, m_size);
    std::memcpy(m_image, image, bytes);
    // The file buffer belongs to this constructor and is freed on both ways out; m_image is a
    // separate copy.
    delete[] image;
}

EmuObject* Pk8000RomDisk::create(const EmuValuesList& parameters)
{
    // The size must be an integer from 1 to 16 MB. The allocation is charged last, so a size
    // already refused is not counted.
    if (!parameters[1].isInt() || parameters[1].asInt() <= 0 || parameters[1].asInt() > 0x1000000 ||
        !chargeConfigAllocation(parameters[1].asInt(), "Pk8000RomDisk"))
        return nullptr;
    return new Pk8000RomDisk(parameters[0].asString(), unsigned(parameters[1].asInt()));
}

// The address wraps within 16K and the page is added: page 2 with address 4001 reads image byte
// 8001.
uint8_t Pk8000RomDisk::readByte(int addr)
{
    // A page beyond the image reads as an empty ROM.
    uint64_t p = uint64_t(unsigned(addr) & 0x3FFF) + uint64_t(m_page) * 16384;
    return m_image && p < m_size ? m_image[p] : 0xFF;
}

uint8_t* Pk8000RomDisk::getDataPtr()
{
    // Gives the start of the page selected now, so a caller must ask again after setPage. A page
    // past the image gives null here, where readByte gives FF.
    uint64_t p = uint64_t(m_page) * 16384;
    return m_image && p < m_size ? m_image + p : nullptr;
}

uint8_t* Pk8000RomDisk::operator[](int offset)
{
    // The offset is not wrapped as in readByte: 4000 on page 0 reaches the first byte of page 1. A
    // negative offset becomes a huge unsigned one and gives null.
    uint64_t p = uint64_t(m_page) * 16384 + uint64_t(unsigned(offset));
    return m_image && p < m_size ? m_image + p : nullptr;
}

const EmuPropertyTable* Pk8000RomDiskSelector::propertyTable() const
{
    using P = EmuProperties<Pk8000RomDiskSelector>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("romDisk", &Pk8000RomDiskSelector::m_romDisk, "Pk8000RomDisk"),
    });
    return &table;
}

void Pk8000RomDiskSelector::writeByte(int addr, uint8_t value)
{
    (void)addr;
    // All eight bits are kept as the page; numbers past the image need no check here because the
    // ROM disk tests them on each access.
    if (m_romDisk)
        m_romDisk->setPage(value);
}
