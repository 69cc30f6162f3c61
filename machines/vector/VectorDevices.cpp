// Vector-06C keyboard, reset keys, PPI circuits, wait states, disk registers and the
// program loader.

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/AddrSpace.h"
#include "core/EmuCalls.h"
#include "core/Platform.h"
#include "core/Cpu.h"
#include "devices/io/PrnWriter.h"
#include "devices/sound/SoundSource.h"
#include "devices/storage/AtaDrive.h"
#include "devices/storage/Fdc1793.h"
#include "devices/tape/WavReader.h"
#include "host/Pal.h"
#include "machines/vector/Vector.h"

// ---- Keyboard ----

namespace {

const EmuKey c_matrix[8][8] = {
    {EmuKey::Tab, EmuKey::LineFeed, EmuKey::Enter, EmuKey::Backspace, EmuKey::Left, EmuKey::Up, EmuKey::Right,
     EmuKey::Down},
    {EmuKey::Home, EmuKey::ClearScreen, EmuKey::Esc, EmuKey::F1, EmuKey::F2, EmuKey::F3, EmuKey::F4, EmuKey::F5},
    {EmuKey::Digit0, EmuKey::Digit1, EmuKey::Digit2, EmuKey::Digit3, EmuKey::Digit4, EmuKey::Digit5, EmuKey::Digit6,
     EmuKey::Digit7},
    {EmuKey::Digit8, EmuKey::Digit9, EmuKey::Colon, EmuKey::Semicolon, EmuKey::Comma, EmuKey::Minus, EmuKey::Period,
     EmuKey::Slash},
    {EmuKey::At, EmuKey::A, EmuKey::B, EmuKey::C, EmuKey::D, EmuKey::E, EmuKey::F, EmuKey::G},
    {EmuKey::H, EmuKey::I, EmuKey::J, EmuKey::K, EmuKey::L, EmuKey::M, EmuKey::N, EmuKey::O},
    {EmuKey::P, EmuKey::Q, EmuKey::R, EmuKey::S, EmuKey::T, EmuKey::U, EmuKey::V, EmuKey::W},
    {EmuKey::X, EmuKey::Y, EmuKey::Z, EmuKey::LeftBracket, EmuKey::Backslash, EmuKey::RightBracket, EmuKey::Caret,
     EmuKey::Space},
};

const EmuKey c_modifiers[8] = {EmuKey::None, EmuKey::None,  EmuKey::None,  EmuKey::None,
                               EmuKey::None, EmuKey::Shift, EmuKey::Ctrl, EmuKey::RusLat};

VectorAddrSpace* decoderOf(Platform* platform)
{
    Cpu* cpu = platform ? platform->getCpu() : nullptr;
    return cpu ? dynamic_cast<VectorAddrSpace*>(cpu->getAddrSpace()) : nullptr;
}

} // namespace

VectorKeyboard::VectorKeyboard()
{
    m_resetKeysOnReset = true;
}

void VectorKeyboard::resetKeys()
{
    for (uint8_t& line : m_lines)
        line = 0;
    m_modifiers = 0;
    m_lineSelect = 0;
}

void VectorKeyboard::processKey(EmuKey key, bool pressed)
{
    if (key == EmuKey::None)
        return;
    for (int line = 0; line < 8; line++)
        for (int column = 0; column < 8; column++)
            if (c_matrix[line][column] == key) {
                if (pressed)
                    m_lines[line] |= uint8_t(1 << column);
                else
                    m_lines[line] &= uint8_t(~(1 << column));
                return;
            }
    for (int bit = 0; bit < 8; bit++)
        if (c_modifiers[bit] == key) {
            if (pressed)
                m_modifiers |= uint8_t(1 << bit);
            else
                m_modifiers &= uint8_t(~(1 << bit));
        }
}

uint8_t VectorKeyboard::getMatrixData()
{
    countRead();
    uint8_t keys = 0;
    for (int line = 0; line < 8; line++)
        if (m_lineSelect & (1 << line))
            keys |= m_lines[line];
    return uint8_t(~keys);
}

// ---- Reset keys ----

bool VectorKbdLayout::processSpecialKeys(PalKeyCode code, bool pressed)
{
    if (!pressed || (code != PalKeyCode::F11 && code != PalKeyCode::F12) || !m_platform)
        return false;
    // Keys held on the host stay down through the reset.
    Keyboard* keyboard = m_platform->getKeyboard();
    bool resetKeys = keyboard ? keyboard->m_resetKeysOnReset : true;
    if (keyboard)
        keyboard->m_resetKeysOnReset = false;
    m_platform->reset();
    if (keyboard)
        keyboard->m_resetKeysOnReset = resetKeys;
    // The whole reset comes first, then the boot ROM is switched as the key asks: F11 restarts
    // into the boot ROM, F12 the program in RAM at 0000.
    if (VectorAddrSpace* decoder = decoderOf(m_platform))
        decoder->enableBootRom(code == PalKeyCode::F11);
    return true;
}

// ---- Main 8255: keyboard, scroll, border, screen mode, tape ----

const EmuPropertyTable* VectorPpi8255Circuit::propertyTable() const
{
    using P = EmuProperties<VectorPpi8255Circuit>;
    static const EmuPropertyTable table(Ppi8255Circuit::propertyTable(), {
        P::link("crtRenderer", &VectorPpi8255Circuit::m_renderer, "VectorRenderer"),
        P::link("keyboard", &VectorPpi8255Circuit::m_keyboard, "VectorKeyboard"),
        P::link("tapeSoundSource", &VectorPpi8255Circuit::m_tapeSoundSource, "GeneralSoundSource"),
    });
    return &table;
}

void VectorPpi8255Circuit::setPortA(uint8_t value)
{
    if (m_renderer)
        m_renderer->setLineOffset(value);
    if (m_keyboard)
        m_keyboard->setLineSelect(uint8_t(~value));
}

void VectorPpi8255Circuit::setPortB(uint8_t value)
{
    if (!m_renderer)
        return;
    m_renderer->set512pxMode((value & 0x10) != 0);
    m_renderer->setBorderColor(value & 0x0F);
}

void VectorPpi8255Circuit::setPortC(uint8_t value)
{
    if (m_tapeSoundSource)
        m_tapeSoundSource->setValue(value & 1);
    if (m_platform && m_platform->getCore())
        m_platform->getCore()->tapeOut(value & 1);
}

int VectorPpi8255Circuit::getPortB()
{
    return m_keyboard ? m_keyboard->getMatrixData() : 0xFF;
}

int VectorPpi8255Circuit::getPortC()
{
    uint8_t modifiers = m_keyboard ? m_keyboard->getModifierState() : 0;
    int tapeIn = wavTapeLevel() ? 0x10 : 0;
    return (~modifiers & 0xE0) | tapeIn | 0x0F;
}

// ---- Second 8255: Covox and printer ----

const EmuPropertyTable* VectorPpi8255Circuit2::propertyTable() const
{
    using P = EmuProperties<VectorPpi8255Circuit2>;
    static const EmuPropertyTable table(Ppi8255Circuit::propertyTable(), {
        P::link("covox", &VectorPpi8255Circuit2::m_covox, "Covox"),
    });
    return &table;
}

void VectorPpi8255Circuit2::setPortA(uint8_t value)
{
    if (m_covox)
        m_covox->setValue((value >> 1) & 0x7F);
    m_printerData = value;
}

void VectorPpi8255Circuit2::setPortC(uint8_t value)
{
    bool strobe = (value & 0x10) != 0;
    if (m_strobe && !strobe)
        sendToPrinter(m_printerData);
    m_strobe = strobe;
}

// ---- Wait states ----

namespace {

// Every 8080 instruction is stretched to a multiple of four clocks by the video's bus
// cycles: extra clocks by the instruction's own.
struct VectorStretchTable {
    uint8_t value[CpuWaits::c_maxStretchClocks + 1];
    constexpr VectorStretchTable() : value()
    {
        constexpr uint8_t extra[19] = {0, 0, 0, 0, 0, 3, 0, 1, 0, 0, 2, 5, 0, 3, 0, 0, 4, 7, 6};
        for (int i = 0; i < 19; i++)
            value[i] = extra[i];
    }
};
constexpr VectorStretchTable vector_stretch;

} // namespace

int VectorCpuWaits::getCpuWaitStates(int, int, int normalClocks)
{
    return normalClocks >= 0 && normalClocks <= CpuWaits::c_maxStretchClocks ? vector_stretch.value[normalClocks] : 0;
}

const uint8_t* VectorCpuWaits::getClockStretchTable() const
{
    return vector_stretch.value;
}

int VectorZ80CpuWaits::getCpuWaitStates(int, int opcode, int normalClocks)
{
    static const int table[24] = {0, 0, 0, 0, 0, 3, 2, 1, 0, 3, 2, 1, 0, 3, 2, 1, 4, 3, 2, 1, 4, 3, 0, 5};
    switch (normalClocks) {
    case 8:
        if ((opcode & 0xFF) == 0x10)
            return 4;
        break;
    case 11:
        if ((opcode & 0xCF) == 0xC5 || (opcode & 0xC7) == 0xC7 || (opcode & 0xC7) == 0xC0)
            return 5;
        break;
    case 14:
        if ((opcode & 0xFFDF) == 0xE1DD)
            return 6;
        break;
    case 15:
        if ((opcode & 0xFFDF) == 0xE5DD)
            return 5;
        break;
    case 19:
        if ((opcode & 0xFF) == 0xE3 || (opcode & 0xFFDF) == 0x36DD)
            return 5;
        break;
    case 23:
        if ((opcode & 0xFEDF) == 0x34DD)
            return 1;
        break;
    default:
        break;
    }
    return normalClocks >= 0 && normalClocks < 24 ? table[normalClocks] : 0;
}

// ---- Floppy control ----

const EmuPropertyTable* VectorFddControlRegister::propertyTable() const
{
    using P = EmuProperties<VectorFddControlRegister>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("fdc", &VectorFddControlRegister::m_fdc, "Fdc1793"),
    });
    return &table;
}

void VectorFddControlRegister::writeByte(int, uint8_t value)
{
    if (!m_fdc)
        return;
    m_fdc->setDrive(value & 1);
    // The side line is active low.
    m_fdc->setHead((value & 4) ? 0 : 1);
}

// ---- IDE ----

const EmuPropertyTable* VectorHddRegisters::propertyTable() const
{
    using P = EmuProperties<VectorHddRegisters>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("ataDrive", &VectorHddRegisters::m_ata, "AtaDrive"),
    });
    return &table;
}

void VectorHddRegisters::writeByte(int addr, uint8_t value)
{
    if (!m_ata)
        return;
    if (addr == 8)
        m_writeLatch = value;
    else if ((addr & 7) == 0)
        m_ata->writeReg(0, uint16_t(m_writeLatch << 8 | value));
    else
        m_ata->writeReg(addr & 7, value);
}

uint8_t VectorHddRegisters::readByte(int addr)
{
    if (!m_ata)
        return 0xFF;
    if (addr == 8)
        return m_readLatch;
    uint16_t word = m_ata->readReg(addr & 7);
    if ((addr & 7) == 0)
        m_readLatch = uint8_t(word >> 8);
    return uint8_t(word);
}

// ---- Program loader ----

namespace {

// Bulk copies with the effect of writeByte (and readByte) a byte at a time, done in place
// on the pages the decoder gives the memory of (the main RAM below the screen, the boot ROM)
// and a byte at a time elsewhere: a file of 64 KiB costs a few hundred block moves, not 64K
// routed accesses. Addresses wrap at 64K; each byte is read before the ones after it are
// written, as in the loop a byte at a time.
void writeBlock(VectorAddrSpace* decoder, int addr, const uint8_t* data, int count)
{
    uint8_t* const* pages = decoder->getDirectWritePages();
    for (int i = 0; i < count;) {
        unsigned a = unsigned(addr + i) & 0xFFFF;
        int n = std::min(count - i, int(0x100 - (a & 0xFF)));
        if (uint8_t* page = pages[a >> AddrSpace::c_directPageBits])
            std::memcpy(page + (a & AddrSpace::c_directPageMask), data + i, size_t(n));
        else
            for (int k = 0; k < n; k++)
                decoder->writeByte(int(a) + k, data[i + k]);
        i += n;
    }
}

void copyBlock(VectorAddrSpace* decoder, int from, int to, int count)
{
    uint8_t* const* readPages = decoder->getDirectReadPages();
    uint8_t* const* writePages = decoder->getDirectWritePages();
    for (int i = 0; i < count;) {
        unsigned src = unsigned(from + i) & 0xFFFF, dst = unsigned(to + i) & 0xFFFF;
        int n = std::min({count - i, int(0x100 - (src & 0xFF)), int(0x100 - (dst & 0xFF))});
        uint8_t* in = readPages[src >> AddrSpace::c_directPageBits];
        uint8_t* out = writePages[dst >> AddrSpace::c_directPageBits];
        // A move forward, or one between distinct pages, is the byte loop's result.
        if (in && out && (dst <= src || dst >= src + unsigned(n))) {
            std::memmove(out + (dst & AddrSpace::c_directPageMask), in + (src & AddrSpace::c_directPageMask),
                         size_t(n));
        } else {
            for (int k = 0; k < n; k++)
                decoder->writeByte(int(dst) + k, decoder->readByte(int(src) + k));
        }
        i += n;
    }
}

} // namespace

VectorFileLoader::VectorFileLoader()
{
    m_skipTicks = 2000000;
    // A ROM file fills at most the 64 KiB the processor addresses.
    m_maxFileSize = 64 * 1024;
}

VectorAddrSpace* VectorFileLoader::addrSpace() const
{
    return decoderOf(m_platform);
}

void VectorFileLoader::runClocks(Cpu8080Compatible* cpu, uint64_t clocks)
{
    runUnpaused(uint64_t(cpu->getKDiv()) * clocks);
}

bool VectorFileLoader::loadFile(const std::string& fileName, bool run)
{
    if (!m_platform || !scheduler() || !m_as)
        return refuse(fileName, "The Vector-06C loader has no machine to load into");
    auto cpu = dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu());
    VectorAddrSpace* decoder = addrSpace();
    if (!cpu || !decoder)
        return refuse(fileName, "The Vector-06C loader has no processor or memory decoder");

    size_t dot = fileName.find_last_of('.');
    std::string ext = dot == std::string::npos ? fileName : fileName.substr(dot);
    for (char& c : ext)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == ".fdd") {
        if (!emuSetPropertyValue(m_platform->getObjName() + ".diskA", "fileName", fileName))
            return refuse(fileName, "The disk image cannot be put in drive A");
        decoder->enableBootRom(true);
        cpu->setPC(0);
        runClocks(cpu, runTicks(25000000));
        if (run) {
            m_platform->reset();
            decoder->enableBootRom(false);
        }
        return true;
    }

    int size = 0;
    std::unique_ptr<uint8_t[]> data = readWholeFile(fileName, size);
    if (!data)
        return false;
    if (size == 0)
        return refuse(fileName, "The file is empty");
    std::string tail = fileName.size() > 3 ? fileName.substr(fileName.size() - 4) : "";
    bool atZero = tail == ".r0m" || tail == ".R0M";
    bool basic = tail == ".bas" || tail == ".BAS" || tail == ".cas" || tail == ".CAS";

    // Warm-up: the boot ROM sets up the machine.
    m_platform->reset();
    decoder->enableBootRom(true);
    cpu->disableHooks();
    runClocks(cpu, uint64_t(m_skipTicks > 0 ? m_skipTicks : 0));
    cpu->enableHooks();
    for (int a = 0; a < 0x100; a++)
        m_as->writeByte(a, 0);

    if (!basic) {
        int start = atZero ? 0x0000 : 0x0100;
        for (int j = 0; j < size;) {
            int addr = (start + j) & 0xFFFF;
            // Up to the end of the page; the first byte of a page alone when a bar follows it.
            int pageLeft = 0x100 - (addr & 0xFF);
            bool bar = !run && (addr & 0xFF) == 0;
            int n = bar ? 1 : std::min(pageLeft, size - j);
            if (m_as == decoder)
                writeBlock(decoder, addr, data.get() + j, n);
            else
                for (int k = 0; k < n; k++)
                    m_as->writeByte((addr + k) & 0xFFFF, data[j + k]);
            j += n;
            if (bar) {
                // A loading bar on the screen plane at C000, as the boot ROM draws one.
                int barAddr = 0xC018 + (addr & 0x1F00) + ((addr >> 13) & 7) * 24;
                for (int k = 0; k < 8; k++)
                    m_as->writeByte((barAddr + k) & 0xFFFF, 0x7E);
            }
        }
        if (run) {
            decoder->enableBootRom(false);
            cpu->setPC(uint16_t(start));
            cpu->setIFF(false);
        } else {
            decoder->enableBootRom(true);
            cpu->setPC(0x00DF);
        }
        return true;
    }

    // BASIC: an optional tape header (four D3 bytes, the name, E6 and four bytes) first.
    int pos = 0;
    if (size > 13 && data[0] == 0xD3 && data[1] == 0xD3 && data[2] == 0xD3 && data[3] == 0xD3) {
        int sync = -1;
        for (int i = 4; i < size; i++)
            if (data[i] == 0xE6) {
                sync = i;
                break;
            }
        if (sync < 0 || size - sync <= 6)
            return refuse(fileName, "Damaged BASIC tape file (no program after the tape header)");
        pos = sync + 5;
    }
    // The interpreter the boot ROM holds at 08C5-428A runs from 0100.
    if (m_as == decoder && cpu->getAddrSpace() == decoder) {
        copyBlock(decoder, 0x08C5, 0x0100, 0x3AC5 - 0x0100 + 1);
    } else {
        for (int a = 0x0100; a <= 0x3AC5; a++)
            m_as->writeByte(a, cpu->getAddrSpace()->readByte(a + 0x07C5));
    }
    decoder->enableBootRom(false);
    cpu->setPC(0x0100);
    cpu->setIFF(false);
    cpu->disableHooks();
    runClocks(cpu, runTicks(4000000));
    cpu->enableHooks();

    m_as->writeByte(0x4300, 0);
    int addr = 0x4301;
    int link = 0x4301; // where the next line's link word starts
    // The bytes go in runs up to the end of the next link word; a link behind the bytes
    // written is never met again.
    while (pos < size && addr < 0x7EFF) {
        int n = std::min(size - pos, 0x7EFF - addr);
        if (link + 1 >= addr)
            n = std::min(n, link + 1 - addr + 1);
        if (m_as == decoder)
            writeBlock(decoder, addr, data.get() + pos, n);
        else
            for (int k = 0; k < n; k++)
                m_as->writeByte(addr + k, data[pos + k]);
        pos += n;
        addr += n;
        if (addr - 1 == link + 1) {
            int next = m_as->readByte(link) | m_as->readByte(link + 1) << 8;
            if (next == 0)
                break;
            link = next;
        }
    }
    int end = addr;
    for (int p = 0x4045; p <= 0x4049; p += 2) {
        m_as->writeByte(p, uint8_t(end));
        m_as->writeByte(p + 1, uint8_t(end >> 8));
    }
    if (run) {
        static const uint8_t command[4] = {0x52, 0x55, 0x4E, 0x0D};
        for (int i = 0; i < 4; i++)
            m_as->writeByte(0x3DBF + i, command[i]);
        m_as->writeByte(0x3DB8, 4);
        m_as->writeByte(0x3DB9, 4);
        m_as->writeByte(0x3DBA, 0);
    }
    return true;
}
