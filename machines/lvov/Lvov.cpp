/*
 * Emulates what is particular to the Lvov computer: picture, port circuits, keyboard, wait states
 * and program loading. Bytes written to the first port circuit go on to the palette, sound, tape,
 * printer and memory page; the second selects keyboard rows and reads their columns back. Key
 * events just change row bytes, and the renderer builds whole frames from video memory and the
 * latest palette byte on its own timer. Except for a binary that is merely placed in memory, the
 * file loader resets the machine, lets the ROM start up, and then writes memory, ports and
 * registers, in that order of phases.
 */
#include "machines/lvov/Lvov.h"

#include <algorithm>
#include <cstring>

#include "core/AddrSpace.h"
#include "core/EmuWindow.h"
#include "core/Memory.h"
#include "core/Platform.h"
#include "core/Cpu.h"
#include "devices/io/PrnWriter.h"
#include "devices/sound/SoundSource.h"
#include "devices/tape/TapeFileParser.h"
#include "devices/tape/TapeRedirector.h"
#include "devices/tape/WavReader.h"
#include "host/Pal.h"
#include "host/PalFile.h"

// ---- Core ----

const EmuPropertyTable* LvovCore::propertyTable() const
{
    using P = EmuProperties<LvovCore>;
    static const EmuPropertyTable table(PlatformCore::propertyTable(), {
        P::link("crtRenderer", &LvovCore::m_renderer, "CrtRenderer"),
    });
    return &table;
}

void LvovCore::draw()
{
    if (!m_window || !m_renderer)
        return;
    m_window->drawFrame(m_renderer->getPixelData());
    m_window->endDraw();
}

// ---- Renderer ----

namespace {

// Indexed by three bits: bit 2 switches the high byte of the colour, bit 1 the middle byte and bit
// 0 the low byte, so index 6 gives 0xFFFF00.
const uint32_t c_lvovColors[8] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
// Used in place of the palette when colour output is off; the two-bit pixel value is the index.
const uint32_t c_lvovGreys[4] = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
const double c_lvovAspect = 81.0 / 55.0;

} // namespace

// Both buffers get room for the larger 261 x 288 frame with borders, although they start out
// described as 256 x 256. buildFrame can then switch between the two sizes within this storage.
LvovRenderer::LvovRenderer()
{
    m_frame.pixels.resize(261 * 288);
    m_prevFrame.pixels.resize(261 * 288);
    m_frame.width = m_prevFrame.width = 256;
    m_frame.height = m_prevFrame.height = 256;
    m_frame.aspectRatio = m_prevFrame.aspectRatio = c_lvovAspect;
}

// Keeps a raw pointer into the memory, so the Ram object has to outlive its use here. The size
// test covers the reads in buildFrame, which has no bounds check: 256 lines of 64 bytes are
// exactly 0x4000. A refused memory leaves an earlier attachment in place.
bool LvovRenderer::attachScreenMemory(Ram* ram)
{
    if (!ram || ram->getSize() < c_videoSize)
        return false;
    m_screen = ram->getDataPtr();
    return true;
}

const EmuPropertyTable* LvovRenderer::propertyTable() const
{
    using P = EmuProperties<LvovRenderer>;
    static const EmuPropertyTable table(BitmapCrtRenderer::propertyTable(), {
        memoryProperty("screenMemory", &LvovRenderer::attachScreenMemory, "LvovRenderer", int(c_videoSize)),
        P::custom("crtMode", nullptr, [](LvovRenderer&) { return "256×256@48.83Hz"; }),
    });
    return &table;
}

void LvovRenderer::operate()
{
    renderFrame();
    // One frame lasts 99840/5000000 of a second, expressed in master clock ticks. The product is
    // formed in 64 bits before the division, so the fraction lost is less than one tick.
    m_curClock += uint64_t(masterFrequency()) * 99840 / 5000000;
    requestScreenUpdate();
}

// Draws a complete frame from the current video memory. The palette is resolved to four colours
// once, before the pixel loops, so a single palette holds for the whole picture.
void LvovRenderer::buildFrame()
{
    swapBuffers();
    int width = 256, top = 0;
    uint32_t* pixels;
    if (m_visibleArea) {
        width = 261;
        top = 25;
        pixels = prepareFrame(261, 288);
        m_frame.aspectRatio = 288.0 * 4 / 3 / 261;
    } else {
        pixels = prepareFrame(256, 256);
        m_frame.aspectRatio = c_lvovAspect;
    }
    // The test comes after prepareFrame, so even without video memory the frame has its proper
    // size and aspect ratio.
    if (!m_screen)
        return;
    uint32_t colors[4];
    if (m_colorOutput) {
        // The low seven palette bits act as switches that invert or replace the colour components
        // of the four pixel values. With palette 0 the rows become 101, 101, 010 and 110, so the
        // pixel values 0 to 3 show as 0xFF00FF, 0xFF00FF, 0x00FF00 and 0xFFFF00.
        auto bit = [this](int n) { return (m_palette >> n) & 1; };
        int p0 = bit(0), p1 = bit(1), p2 = bit(2), p3 = bit(3), p4 = bit(4), p5 = bit(5), p6 = bit(6);
        int rgb[4][3] = {
            {!(p3 ^ p4), p5, !(p2 ^ p6)},
            {!(p0 ^ p4), p5, !p6},
            {p4, !p5, p6},
            {!p4, !(p1 ^ p5), p6},
        };
        for (int i = 0; i < 4; i++)
            colors[i] = c_lvovColors[rgb[i][0] << 2 | rgb[i][1] << 1 | rgb[i][2]];
    } else {
        std::copy(c_lvovGreys, c_lvovGreys + 4, colors);
    }
    for (int l = 0; l < 256; l++) {
        uint32_t* row = pixels + (top + l) * width;
        const uint8_t* src = m_screen + l * 64;
        for (int b = 0; b < 64; b++) {
            // A byte holds four pixels, leftmost first, with the upper bits of their values in the
            // high nibble and the lower bits in the low nibble. For 0x81 the pixels are 2, 0, 0
            // and 1: bit 7 pairs with bit 3 for the first, bit 4 with bit 0 for the last.
            uint8_t v = src[b];
            for (int k = 0; k < 4; k++)
                row[b * 4 + k] = colors[((v >> (7 - k)) & 1) << 1 | ((v >> (3 - k)) & 1)];
        }
    }
}

// ---- PPI circuits ----

void LvovPpi8255Circuit1::init()
{
    // The tape reader is looked up by name instead of being linked as a property. If there is
    // none, or the object has another type, the pointer is null and getPortC reports a low tape
    // level.
    m_wavReader = dynamic_cast<WavReader*>(EmuObject::findObj("wavReader"));
}

const EmuPropertyTable* LvovPpi8255Circuit1::propertyTable() const
{
    using P = EmuProperties<LvovPpi8255Circuit1>;
    static const EmuPropertyTable table(Ppi8255Circuit::propertyTable(), {
        P::link("renderer", &LvovPpi8255Circuit1::m_renderer, "LvovRenderer"),
        P::link("tapeSoundSource", &LvovPpi8255Circuit1::m_tapeSoundSource, "GeneralSoundSource"),
        P::link("beepSoundSource", &LvovPpi8255Circuit1::m_beepSoundSource, "GeneralSoundSource"),
        P::link("mapper", &LvovPpi8255Circuit1::m_mapper, "AddrSpaceMapper"),
    });
    return &table;
}

// Bit 4 carries the tape input and bit 6 the printer's ready line. Reading has a side effect: the
// ready flag is set again, so after a printed byte one read sees the printer busy and the next
// sees it ready.
int LvovPpi8255Circuit1::getPortC()
{
    int tape = m_wavReader && m_wavReader->getCurValue() ? 1 : 0;
    int res = (m_printerReady ? 0x40 : 0) | tape << 4;
    m_printerReady = true;
    return res;
}

void LvovPpi8255Circuit1::setPortB(uint8_t value)
{
    if (m_renderer)
        m_renderer->setPaletteByte(value);
    // The beeper mixes two lines: it is high when bit 7 of port B is low or the tape output is
    // high. Either port can change the result, so setPortB and setPortC both work it out from the
    // level the other one stored.
    m_portB7 = value & 0x80;
    if (m_beepSoundSource)
        m_beepSoundSource->setValue(!m_portB7 || m_tapeLevel ? 1 : 0);
}

void LvovPpi8255Circuit1::setPortC(uint8_t value)
{
    m_tapeLevel = value & 1;
    if (m_tapeSoundSource)
        m_tapeSoundSource->setValue(m_tapeLevel ? 1 : 0);
    if (m_platform && m_platform->getCore())
        m_platform->getCore()->tapeOut(m_tapeLevel);
    if (m_beepSoundSource)
        m_beepSoundSource->setValue(m_tapeLevel || !m_portB7 ? 1 : 0);
    bool strobe = value & 0x04;
    // The falling edge of bit 2 prints a byte. It is taken from what port A holds at that moment,
    // so a program must write port A before it lowers the strobe; the data lines are inverted, so
    // 0xBE on port A prints as 0x41.
    if (m_prevStrobe && !strobe) {
        sendToPrinter(uint8_t(~m_portA));
        m_printerReady = false;
    }
    // Remembering the level keeps further writes with the strobe still low from printing the byte
    // again.
    m_prevStrobe = strobe;
    // Bit 1 chooses between memory pages 0 and 1.
    if (m_mapper)
        m_mapper->setCurPage((value >> 1) & 1);
}

const EmuPropertyTable* LvovPpi8255Circuit2::propertyTable() const
{
    using P = EmuProperties<LvovPpi8255Circuit2>;
    static const EmuPropertyTable table(Ppi8255Circuit::propertyTable(), {
        P::link("lvovKeyboard", &LvovPpi8255Circuit2::m_keyboard, "LvovKeyboard"),
    });
    return &table;
}

int LvovPpi8255Circuit2::getPortB()
{
    // Without a keyboard the port reads as if no key were held, since a pressed key pulls its
    // column bit to 0.
    return m_keyboard ? m_keyboard->getMatrix1Data() : 0xFF;
}

int LvovPpi8255Circuit2::getPortC()
{
    // The four column bits of the small matrix appear in the upper half of port C, and the lower
    // half, which carries the row select, reads as 0.
    return m_keyboard ? m_keyboard->getMatrix2Data() << 4 : 0xF0;
}

void LvovPpi8255Circuit2::setPortA(uint8_t value)
{
    if (m_keyboard)
        m_keyboard->setMatrix1Mask(value);
}

void LvovPpi8255Circuit2::setPortC(uint8_t value)
{
    if (m_keyboard)
        m_keyboard->setMatrix2Mask(value & 0x0F);
}

// ---- Keyboard ----

namespace {

using K = EmuKey;

// The first index is the row, chosen by the port A bit of that number, and the second is the
// column bit read on port B. Digit6 is therefore row 0, bit 0, and S is row 7, bit 7. None marks
// positions without a key.
const EmuKey c_lvovMatrix1[8][8] = {
    {K::Digit6, K::Digit7, K::Digit8, K::LvovInsert, K::Tab, K::Minus, K::Digit0, K::Digit9},
    {K::G, K::LeftBracket, K::RightBracket, K::Enter, K::LineFeed, K::Colon, K::H, K::Z},
    {K::R, K::O, K::L, K::Backspace, K::Period, K::Backslash, K::V, K::D},
    {K::Space, K::B, K::At, K::LvovNumSlash, K::Underscore, K::Lat, K::Slash, K::Comma},
    {K::ClearScreen, K::LvovF6, K::LvovF7, K::Digit5, K::Digit4, K::Digit3, K::Digit2, K::Digit1},
    {K::None, K::None, K::J, K::N, K::E, K::K, K::U, K::C},
    {K::Semicolon, K::Rus, K::Ctrl, K::P, K::A, K::W, K::Y, K::F},
    {K::Shift, K::Q, K::Caret, K::X, K::T, K::I, K::M, K::S},
};

// Laid out like the larger table, with rows chosen by port C bits 0 to 3 and columns returned in
// bits 4 to 7 of the same port.
const EmuKey c_lvovMatrix2[4][4] = {
    {K::LvovF11, K::LvovF10, K::LvovF9, K::LvovF8},
    {K::LvovF12, K::LvovNumStar, K::F1, K::F2},
    {K::Home, K::F5, K::F4, K::F3},
    {K::Right, K::Up, K::Left, K::Down},
};

} // namespace

// Clears the row selection along with the keys, so until a program writes a select port the
// matrices return 0xFF and 0x0F, whatever is pressed.
void LvovKeyboard::resetKeys()
{
    std::memset(m_rows1, 0, sizeof m_rows1);
    std::memset(m_rows2, 0, sizeof m_rows2);
    m_mask1 = 0;
    m_mask2 = 0;
}

void LvovKeyboard::processKey(EmuKey key, bool pressed)
{
    // The first table contains None as a filler, so without this test an untranslated key would be
    // recorded in row 5.
    if (key == EmuKey::None)
        return;
    // Rows store 1 for a held key; the change to the active-low form happens when a matrix is
    // read. Setting or clearing a single bit leaves other keys held in the row alone, and a
    // repeated press changes nothing.
    auto press = [pressed](uint8_t& row, int bit) {
        if (pressed)
            row |= uint8_t(1 << bit);
        else
            row &= uint8_t(~(1 << bit));
    };
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 8; j++)
            if (c_lvovMatrix1[i][j] == key) {
                press(m_rows1[i], j);
                return;
            }
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (c_lvovMatrix2[i][j] == key) {
                press(m_rows2[i], j);
                return;
            }
}

// Combines the selected rows as the wired matrix does: a column reads 0 when a key in at least one
// selected row is held. Writing 0xFD to port A selects row 1; with G held that row is 0x01, and
// the result is 0xFE.
uint8_t LvovKeyboard::getMatrix1Data() const
{
    countRead();
    uint8_t res = 0;
    for (int i = 0; i < 8; i++)
        if (m_mask1 & (1 << i))
            res |= m_rows1[i];
    return uint8_t(~res);
}

uint8_t LvovKeyboard::getMatrix2Data() const
{
    countRead();
    uint8_t res = 0;
    for (int i = 0; i < 4; i++)
        if (m_mask2 & (1 << i))
            res |= m_rows2[i];
    // The small matrix has four columns, so the upper bits that the inversion sets are cleared
    // again before the circuit shifts the value into place.
    return uint8_t(~res) & 0x0F;
}

// Works in three stages whose order decides the result. The first switch claims keys that must
// have a Lvov meaning whatever the shared table says, such as Esc for ClearScreen; the shared
// table comes next, and the last switch supplies keys it leaves untranslated.
EmuKey LvovKbdLayout::translateKey(PalKeyCode code)
{
    switch (code) {
    case PalKeyCode::Esc: return EmuKey::ClearScreen;
    case PalKeyCode::Insert: return EmuKey::LvovInsert;
    case PalKeyCode::PageUp: return EmuKey::Rus;
    case PalKeyCode::PageDown: return EmuKey::Lat;
    case PalKeyCode::NumSlash: return EmuKey::LvovNumSlash;
    case PalKeyCode::NumStar: return EmuKey::LvovNumStar;
    case PalKeyCode::NumMinus: return EmuKey::Underscore;
    case PalKeyCode::NumPlus: return EmuKey::LineFeed;
    default: break;
    }
    EmuKey key = translateCommonKeys(code);
    if (key != EmuKey::None)
        return key;
    switch (code) {
    case PalKeyCode::F6: return EmuKey::LvovF6;
    case PalKeyCode::F7: return EmuKey::LvovF7;
    case PalKeyCode::F8: return EmuKey::LvovF8;
    case PalKeyCode::F9: return EmuKey::LvovF9;
    case PalKeyCode::F10: return EmuKey::LvovF10;
    case PalKeyCode::F11: return EmuKey::LvovF11;
    case PalKeyCode::F12: return EmuKey::LvovF12;
    case PalKeyCode::Home: return EmuKey::Home;
    case PalKeyCode::Delete: return EmuKey::Backspace;
    case PalKeyCode::LCtrl: return EmuKey::Ctrl;
    default: return EmuKey::None;
    }
}

EmuKey LvovKbdLayout::translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl)
{
    (void)ctrl;
    // These keypad keys stand for fixed machine keys in translateKey, so their characters must not
    // be translated a second way here.
    if (code == PalKeyCode::NumSlash || code == PalKeyCode::NumStar || code == PalKeyCode::NumMinus ||
        code == PalKeyCode::NumPlus)
        return EmuKey::None;
    // The machine has a separate underscore key, so the character is settled before the shared
    // translation could give it another key or shift state.
    if (ch == '_')
        return EmuKey::Underscore;
    return translateCommonUnicodeKeys(ch, shift, cyrillic);
}

// ---- Wait states ----

int LvovCpuWaits::getCpuWaitStates(int tag, int opcode, int clocks)
{
    (void)tag;
    (void)clocks;
    // The port decoder holds READY for one clock on every IN and OUT.
    return (opcode & 0xFF) == 0xD3 || (opcode & 0xFF) == 0xDB ? 1 : 0;
}

// Returns the wait clocks for one memory access; accesses with a tag other than 1 cost nothing and
// do not advance the rhythm. Starting from 0, seven reads cost 2, 2, 2, 3, 2, 2 and 3 clocks. Both
// counters persist between calls, so the cost depends on the accesses before it.
int LvovCpuCycleWaits::getCpuCycleWaitStates(int tag, bool write)
{
    if (tag != 1)
        return 0;
    // The video logic shares the video RAM with the processor in a seven-access rhythm;
    // writes wait once more, except every fourth.
    int waits = 2;
    int next = m_accessCounter == 6 ? 0 : m_accessCounter + 1;
    if ((m_accessCounter == 3 && next == 4) || (m_accessCounter == 6 && next == 0))
        waits = 3;
    m_accessCounter = next;
    if (write) {
        // Counts writes separately from the seven-step rhythm: three writes in a row pay one extra
        // clock, the fourth pays none and restarts the count. Reads in between do not disturb it.
        if (m_writeCounter == 3)
            m_writeCounter = 0;
        else {
            m_writeCounter++;
            waits++;
        }
    }
    return waits;
}

// ---- Program files ----

namespace {

const char c_dumpSignature[] = "LVOV/DUMP/2.0/H+";

// The BASIC stack starts at AFC1; a program must end below it with room for the stack.
const unsigned c_basicTop = 0xAEC1;

} // namespace

LvovFileLoader::LvovFileLoader()
{
    m_multiblockAvailable = true;
}

const EmuPropertyTable* LvovFileLoader::propertyTable() const
{
    using P = EmuProperties<LvovFileLoader>;
    static const EmuPropertyTable table(FileLoader::propertyTable(), {
        P::link("videoAddrSpace", &LvovFileLoader::m_videoAs, "AddressableDevice"),
        P::link("ioAddrSpace", &LvovFileLoader::m_ioAs, "AddressableDevice"),
    });
    return &table;
}

// Recognises the format by its content, not by the file name, and hands over to the matching
// loader. For programs, m_pos and m_remaining describe the unread part of m_data and are moved
// together, so their sum stays equal to the file size; setupMultiblock relies on this.
bool LvovFileLoader::loadFile(const std::string& fileName, bool run)
{
    m_fileName = fileName;
    int size = 0;
    m_data = readWholeFile(fileName, size);
    if (!m_data)
        return false;
    m_size = size;
    const uint8_t* d = m_data.get();
    if (size <= 8)
        return refuse(fileName, "Too short for a Lvov file (" + std::to_string(size) + " bytes)");
    if (size >= 9 && std::memcmp(d, c_lvtHeaderSeq, 9) == 0) {
        if (size <= 15)
            return refuse(fileName, "Lvov file header cut short (" + std::to_string(size) + " bytes)");
        // The header takes 16 bytes: nine of signature, the type byte at offset 9 and six more
        // that are skipped here.
        m_pos = 16;
        m_remaining = size - 16;
        if (d[9] == 0xD0)
            return loadBinary(run);
        if (d[9] == 0xD3)
            return loadBasic(run);
        return true; // a type the machine has no loader for: taken, nothing loaded
    }
    if (size >= 16 && std::memcmp(d, c_dumpSignature, 16) == 0) {
        if (size < c_dumpSize)
            return refuse(fileName, "Lvov memory dump cut short (" + std::to_string(size) + " bytes, " +
                                        std::to_string(c_dumpSize) + " expected)");
        return loadDump(run);
    }
    if (isCasHeaderAt(d, size, 0)) {
        // At least 40 bytes are needed so that an eight-byte block marker at the later of its two
        // possible positions, offset 32, still lies inside the file.
        if (size <= 39)
            return refuse(fileName, "Lvov tape image cut short (" + std::to_string(size) + " bytes)");
        uint8_t type = d[8];
        for (int i = 9; i < 18; i++)
            if (d[i] != type)
                return refuse(fileName, "Damaged Lvov tape header (the type byte is not repeated ten times)");
        if (type != 0xD0 && type != 0xD3)
            return refuse(fileName, "Lvov tape file of a type the loader does not read (neither a program nor BASIC)");
        // The data block's marker follows the header at offset 24 or 32. The MSX tape marker
        // begins with 0x1F, so that byte at 24 decides for the nearer position, and the full
        // marker is then verified.
        int marker = d[24] == 0x1F ? 24 : 32;
        if (!isCasHeaderAt(d, size, marker))
            return refuse(fileName, "Damaged Lvov tape image (no data block after the header)");
        m_pos = marker + 8;
        m_remaining = size - m_pos;
        return type == 0xD0 ? loadBinary(run) : loadBasic(run);
    }
    return refuse(fileName, "Not a Lvov program file (no LVT, dump or tape header)");
}

// Lets the emulated machine run for a number of processor cycles, with processor hooks off for the
// duration. Hooks are on afterwards, whatever their state was before. Without a processor or
// scheduler nothing runs.
void LvovFileLoader::runFor(int64_t cycles)
{
    Cpu* cpu = m_platform ? m_platform->getCpu() : nullptr;
    if (!cpu || !scheduler())
        return;
    cpu->disableHooks();
    runUnpaused(uint64_t(cpu->getKDiv()) * uint64_t(cycles));
    cpu->enableHooks();
}

// Reads three little-endian words, the first address, the last address and the entry point,
// followed by the program bytes. The length is checked against the file before memory or the
// machine is touched, so a damaged file leaves both as they were.
bool LvovFileLoader::loadBinary(bool run)
{
    if (m_remaining < 7)
        return refuse(m_fileName, "Lvov program header cut short");
    const uint8_t* p = m_data.get() + m_pos;
    unsigned start = p[0] | p[1] << 8;
    unsigned end = p[2] | p[3] << 8;
    unsigned runAddr = p[4] | p[5] << 8;
    // Both ends are inclusive: 0x0100 to 0x01FF is 256 bytes. The masked form would turn the full
    // range 0x0000 to 0xFFFF into 0, which is why the count is taken again without the mask when
    // the addresses are in order.
    int n = int((end - start + 1) & 0xFFFF);
    if (end >= start)
        n = int(end - start + 1);
    m_pos += 6;
    m_remaining -= 6;
    if (m_remaining < n)
        return refuse(m_fileName, "Damaged Lvov program file (" + std::to_string(n) + " bytes announced, " +
                                      std::to_string(m_remaining) + " present)");
    const uint8_t* bytes = m_data.get() + m_pos;
    // Stepping past the program leaves m_remaining at the number of bytes after it, which
    // setupMultiblock offers to the tape.
    m_pos += n;
    m_remaining -= n;
    auto writeProgram = [&] {
        if (m_as && end >= start)
            for (int i = 0; i < n; i++)
                m_as->writeByte(int(start + unsigned(i)), bytes[i]);
    };
    // Without run the bytes go into the machine as it stands, with no reset and no change to the
    // processor.
    if (!run) {
        writeProgram();
        return true;
    }
    if (!m_platform)
        return refuse(m_fileName, "The Lvov loader has no machine to run the program on");
    m_platform->reset();
    Cpu8080Compatible* cpu = dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu());
    if (cpu) {
        runFor(m_skipTicks);
        // 0x8A is an 8255 mode word: port A and the lower half of C become outputs, port B and the
        // upper half of C inputs. This is the direction the keyboard rows and columns need.
        if (m_ioAs)
            m_ioAs->writeByte(0xD3, 0x8A);
        // The stack pointer is set to the word written next, low byte first, so a plain RET in the
        // program continues at 0xDD2F.
        cpu->setSP(0xAFBB);
        if (m_as) {
            // The return into BASIC's command loop that the monitor's own loader leaves.
            m_as->writeByte(0xAFBB, 0x2F);
            m_as->writeByte(0xAFBC, 0xDD);
            m_as->writeByte(0xAFBF, 0x89);
            m_as->writeByte(0xAFC0, 0x05);
        }
        cpu->setPC(uint16_t(runAddr));
    }
    // The program is stored after the startup run, so the ROM's own initialisation cannot
    // overwrite it. Coming after the stack bytes too, a program that covers those addresses wins.
    writeProgram();
    if (m_allowMultiblock && m_tapeRedirector)
        setupMultiblock();
    return true;
}

// Places the program where the ROM expects BASIC text and updates the interpreter's pointers to
// match. The processor is checked before the reset, so a machine that cannot run BASIC is left
// undisturbed.
bool LvovFileLoader::loadBasic(bool run)
{
    if (m_remaining <= 0)
        return refuse(m_fileName, "The BASIC program is empty");
    if (!m_platform || !m_as)
        return refuse(m_fileName, "The Lvov loader has no machine to load into");
    Cpu8080Compatible* cpu = dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu());
    if (!cpu)
        return refuse(m_fileName, "The Lvov loader has no processor to run BASIC");
    m_platform->reset();
    runFor(m_skipTicks);
    // The start address is read from the interpreter's own variable, so the startup run has to
    // come first to fill it in.
    unsigned s = m_as->readByte(0x0243) | m_as->readByte(0x0244) << 8;
    // This is the address just past the last byte: a start of 0x1000 and 0x200 bytes give 0x1200.
    unsigned e = s + unsigned(m_remaining);
    // The program must fit between its start and the BASIC stack: a larger one would wrap
    // over the low memory and the interpreter's variables.
    if (e > c_basicTop)
        return refuse(m_fileName, "The BASIC program is too large for the memory below the BASIC stack (" +
                                      std::to_string(m_remaining) + " bytes)");
    const uint8_t* bytes = m_data.get() + m_pos;
    for (int i = 0; i < m_remaining; i++)
        m_as->writeByte(int(s + unsigned(i)), bytes[i]);
    m_pos += m_remaining;
    m_remaining = 0;
    // These three pointers, stored low byte first, are all moved to the end of the program just
    // loaded.
    for (int a : {0x0245, 0x0247, 0x0249}) {
        m_as->writeByte(a, uint8_t(e));
        m_as->writeByte(a + 1, uint8_t(e >> 8));
    }
    if (run) {
        // "RUN" and Enter in the keyboard buffer.
        const uint8_t typed[5] = {0x0D, 0x4E, 0x55, 0x52, 0x04};
        // The text lies back to front in memory: Enter at 0xBE10, then N, U and R at the next
        // three addresses.
        for (int i = 0; i < 5; i++)
            m_as->writeByte(0xBE10 + i, typed[i]);
    }
    cpu->setSP(0xAFC1);
    cpu->setPC(0x02FD);
    if (run && m_allowMultiblock && m_tapeRedirector) {
        setupMultiblock();
        runFor(int64_t(runTicks(500000)));
    }
    return true;
}

// Restores a snapshot with a fixed layout: 64 KiB of main memory from offset 17, 16 KiB of video
// memory from 65553, 256 port values from 81937 and 12 register bytes from 82193, ending at
// c_dumpSize. loadFile has checked that length, so the offsets here need no further tests.
bool LvovFileLoader::loadDump(bool run)
{
    if (!m_platform)
        return refuse(m_fileName, "The Lvov loader has no machine to load into");
    m_platform->reset();
    Cpu8080Compatible* cpu = dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu());
    if (!cpu)
        return true;
    runFor(m_skipTicks);
    const uint8_t* d = m_data.get();
    if (m_as)
        for (int a = 0; a < 0x10000; a++)
            m_as->writeByte(a, d[17 + a]);
    if (m_videoAs)
        for (int a = 0; a < 0x4000; a++)
            m_videoAs->writeByte(a, d[65553 + a]);
    // The control ports C3 and D3 come before the data ports of their chips, because a mode word
    // clears the output latches of an 8255. Following the memory copy, the write to C2 cannot
    // switch the memory page halfway through it.
    if (m_ioAs)
        for (int port : {0xC3, 0xC0, 0xC1, 0xC2, 0xD3, 0xD0, 0xD1, 0xD2})
            m_ioAs->writeByte(port, d[81937 + port]);
    const uint8_t* r = d + 82193;
    // BC, DE, HL and AF are stored high byte first, SP and PC low byte first: the bytes 12 34 mean
    // 0x1234 in BC but 0x3412 in SP.
    cpu->setBC(uint16_t(r[0] << 8 | r[1]));
    cpu->setDE(uint16_t(r[2] << 8 | r[3]));
    cpu->setHL(uint16_t(r[4] << 8 | r[5]));
    cpu->setAF(uint16_t(r[6] << 8 | r[7]));
    cpu->setSP(uint16_t(r[8] | r[9] << 8));
    cpu->setPC(uint16_t(r[10] | r[11] << 8));
    if (!run)
        m_platform->reset();
    return true;
}

// Arranges for the program's own tape loading to find its next part, either the following file of
// a numbered LVT set or the unread rest of the current file. Callers make sure that there is a
// tape redirector.
void LvovFileLoader::setupMultiblock()
{
    if (isLvtFileName(m_fileName)) {
        std::string next = nextLvtFileName(m_fileName);
        // Most programs are a single file: without a next one there is nothing to hand on,
        // and opening it would only tell the user that it cannot be opened.
        PalFile probe;
        if (!probe.open(next, "r"))
            return;
        probe.close();
        m_fileName = next;
        acceptAnyNameOnTape();
        continueOnTape(m_fileName, -1);
        return;
    }
    // The offset handed on is where the loader stopped: with 300 of 1000 bytes unread the tape
    // continues at 700. The two limits keep it inside the file, and a file read to its end leaves
    // the tape input alone.
    if (m_remaining > 0 && m_remaining <= m_size) {
        acceptAnyNameOnTape();
        continueOnTape(m_fileName, m_size - m_remaining);
    }
}

void LvovFileLoader::acceptAnyNameOnTape()
{
    // The name the ROM's CLOAD looks for, all spaces: the next block is taken whatever its name.
    if (m_as)
        for (int a = 0xBE8C; a <= 0xBE91; a++)
            m_as->writeByte(a, 0x20);
}
