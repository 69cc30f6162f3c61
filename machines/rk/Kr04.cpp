/*
 * The 8275's retrace signals pace the machine: an active line retrace steps the timer and sets the
 * speaker's gate, and an active frame retrace has the renderer build the picture that draw() hands
 * to the window. The renderer reads its pixels through the address space and colours them with
 * pixelColor(), which consults the palette ports in colour module mode. One port C write sets
 * memory page, resolution and tape output together. The objects reach each other through property
 * links that start out null, hence the checks before use. Program loading drives the same keyboard
 * and port from afterReset().
 */
#include "machines/rk/Kr04.h"

#include "core/EmuWindow.h"
#include "core/Platform.h"
#include "core/Cpu.h"
#include "devices/video/Crt8275.h"

// ---- Core ----

const EmuPropertyTable* Kr04Core::propertyTable() const
{
    using P = EmuProperties<Kr04Core>;
    static const EmuPropertyTable table(PlatformCore::propertyTable(), {
        P::link("cpu", &Kr04Core::m_cpu, "Cpu8080Compatible"),
        P::link("crtRenderer", &Kr04Core::m_crtRenderer, "Crt8275Renderer"),
        P::link("pit", &Kr04Core::m_pit, "Pit8253"),
        P::link("kr04PitSoundSource", &Kr04Core::m_pitSoundSource, "Pit8253SoundSource"),
    });
    return &table;
}

void Kr04Core::hrtc(bool isActive, int line)
{
    (void)line;
    if (!isActive || !m_pit)
        return;
    // Counter 1 counts the lines; its output gates counter 2, the speaker's.
    Pit8253Counter* counter1 = m_pit->getCounter(1);
    counter1->operateForTicks(1);
    // The step comes first because the gate follows the output as it stands after this line: open
    // while low, closed while high.
    m_pit->getCounter(2)->setGate(!counter1->getOut());
}

void Kr04Core::vrtc(bool isActive)
{
    if (!isActive || !m_crtRenderer)
        return;
    m_crtRenderer->renderFrame();
    requestScreenUpdate();
}

void Kr04Core::timer(int counter, bool out)
{
    (void)counter;
    // Recorded even with interrupts off, so that inte() can deliver it later; a low output
    // withdraws a request not yet taken.
    m_intLevel = out;
    if (out && m_cpu && m_cpu->getInte())
        m_cpu->intRst(7);
}

void Kr04Core::inte(bool isActive)
{
    // A timer output that is still high when the program enables interrupts takes effect then.
    if (isActive && m_intLevel && m_cpu && m_cpu->getInte()) {
        // Only timer() sets the level again, so enabling interrupts repeatedly during one high
        // output does not repeat the RST 7 from here.
        m_intLevel = false;
        m_cpu->intRst(7);
    }
}

void Kr04Core::draw()
{
    if (!m_window || !m_crtRenderer)
        return;
    m_window->drawFrame(m_crtRenderer->getPixelData());
    m_window->endDraw();
}

// ---- Renderer ----

namespace {

const char* const COLOR_MODE_WORDS[] = {"mono", "color", "colorModule"};

// Entries 0-7 serve high resolution and 8-11 the double-width pixels. 0x6A, for example, is colour
// 2 with grey level 6: green in Color mode, 0xC2C2C2 in Mono.
const uint8_t PIXEL_CODES[16] = {0x30, 0x6A, 0x30, 0x6A, 0x79, 0x79, 0x79, 0x79,
                                 0x30, 0x7C, 0x6A, 0x79, 0x30, 0x7C, 0x6A, 0x79};
const uint8_t GREY_LEVELS[8] = {0x00, 0x00, 0x00, 0x00, 0x52, 0x8F, 0xC2, 0xFF};

} // namespace

Kr04Renderer::Kr04Renderer()
{
    fntCharWidth = 8;
    customDraw = true;
    m_isAltRenderAllowed = false;
    visibleOffsetX = -4;
}

const EmuPropertyTable* Kr04Renderer::propertyTable() const
{
    using P = EmuProperties<Kr04Renderer>;
    static const EmuPropertyTable table(Crt8275Renderer::propertyTable(), {
        P::link("addrSpace", &Kr04Renderer::m_memory, "AddressableDevice"),
        P::link("colorCircuit", &Kr04Renderer::m_colorCircuit, "Kr04PpiColor8255Circuit"),
        P::indexWords("colorMode", COLOR_MODE_WORDS, &Kr04Renderer::m_colorMode),
    });
    return &table;
}

void Kr04Renderer::toggleColorMode()
{
    setColorMode(Kr04ColorMode((int(m_colorMode) + 1) % 3));
}

uint32_t Kr04Renderer::pixelColor(uint8_t code)
{
    switch (m_colorMode) {
    case Mono:
        return uint32_t(GREY_LEVELS[(code >> 4) & 7]) * 0x010101u;
    case Color:
        return ((code & 1) ? 0xFF0000u : 0) | ((code & 2) ? 0x00FF00u : 0) | ((code & 4) ? 0x0000FFu : 0);
    default:
        return m_colorCircuit ? m_colorCircuit->translateColor(code & 7) : 0;
    }
}

void Kr04Renderer::customDrawSymbolLine(uint32_t* pixels, uint8_t chr, int line, bool lten, bool vsp, bool rvv,
                                        bool gpa0, bool gpa1, bool hglt)
{
    // A blanked cell is still drawn, as a zero byte: background colour, or a lit line in high
    // resolution when lten is set.
    uint8_t f = 0;
    if (!vsp && m_memory) {
        int addr = (chr & 0x3F) + line * 64 + ((chr & 0x40) ? 1024 : 0) + (gpa0 ? 2048 : 0) + (gpa1 ? 4096 : 0) +
                   (hglt ? 8192 : 0) + 0x8000 + (rvv ? 0x4000 : 0);
        f = m_memory->readByte(addr);
    }
    if (!m_isHiRes) {
        // Four pixels of two planes (bits k and k + 4), each twice as wide.
        for (int k = 0; k < 4; k++) {
            // Bit 0 belongs to the first pixel pair. For f = 0x12, k = 0 gives index 10 (0x6A) and
            // k = 1 gives index 9 (0x7C).
            int index = 8 + ((f >> k) & 1) + 2 * ((f >> (k + 4)) & 1);
            uint32_t color = pixelColor(PIXEL_CODES[index]);
            pixels[2 * k] = pixels[2 * k + 1] = color;
        }
    } else {
        for (int k = 0; k < 8; k++) {
            // Bit k + 4 does not alter the colour with the present table, as entries 0 and 2
            // match, and so do 1 and 3. With lten the index is 4-7, all 0x79, so the whole line is
            // lit.
            int index = ((f >> k) & 1) + (k < 4 ? 2 * ((f >> (k + 4)) & 1) : 0) + (lten ? 4 : 0);
            pixels[k] = pixelColor(PIXEL_CODES[index]);
        }
    }
}

uint32_t Kr04Renderer::getUnicodeSymbol(uint8_t chr, bool, bool, bool)
{
    // Rows of more than 10 lines are graphics, not text.
    if (m_crt && m_crt->getFrame().nLines > 10)
        return 0;
    return defaultUnicodeTable[chr & 0x7F];
}

// ---- Main PPI ----

const EmuPropertyTable* Kr04Ppi8255Circuit::propertyTable() const
{
    using P = EmuProperties<Kr04Ppi8255Circuit>;
    static const EmuPropertyTable table(RkTapePpi8255Circuit::propertyTable(), {
        P::link("keyboard", &Kr04Ppi8255Circuit::m_keyboard, "KrKeyboard"),
        P::link("mapper", &Kr04Ppi8255Circuit::m_mapper, "AddrSpaceMapper"),
        P::link("crtRenderer", &Kr04Ppi8255Circuit::m_renderer, "Kr04Renderer"),
    });
    return &table;
}

int Kr04Ppi8255Circuit::getPortB()
{
    uint16_t data = m_keyboard ? m_keyboard->getMatrixData() : 0xFFFF;
    // The matrix word spans two ports: bits 0-6 and 10 are read here, bits 7-9 in getPortC() as
    // bits 4-6.
    return (data & 0x7F) | ((data & 0x400) ? 0x80 : 0);
}

int Kr04Ppi8255Circuit::getPortC()
{
    uint16_t data = m_keyboard ? m_keyboard->getMatrixData() : 0xFFFF;
    return ((data >> 3) & 0x70) | (getTapeIn() ? 0x80 : 0);
}

void Kr04Ppi8255Circuit::setPortA(uint8_t value)
{
    if (m_keyboard)
        m_keyboard->setMatrixMask(value);
}

void Kr04Ppi8255Circuit::setPortC(uint8_t value)
{
    m_portC = value;
    // Lines of a half programmed as input float high.
    uint8_t b = m_isPortCLoInput ? (value | 0x0F) : value;
    setTapeOut((b >> 3) & 1);
    if (m_mapper)
        m_mapper->setCurPage(b & 3);
    if (m_renderer)
        m_renderer->setHiRes(b & 4);
}

void Kr04Ppi8255Circuit::setPortCLoMode(bool isInput)
{
    // The flag must change before setPortC(), which then forces the low four bits to ones: page 3,
    // high resolution, tape output high. A switch to output applies nothing until the next port C
    // write.
    m_isPortCLoInput = isInput;
    if (isInput)
        setPortC(uint8_t(getPortC() | 3));
}

// ---- Colour module ----

uint32_t Kr04PpiColor8255Circuit::translateColor(int c)
{
    static const uint8_t PALETTE[4] = {0x00, 0x55, 0xAA, 0xFF};
    bool b0 = c & 1, b1 = c & 2, b2 = c & 4;
    // Picks one of four 2-bit fields: codes 0, 4, 2 and 1 give shifts 0, 2, 4 and 6, and mixed
    // codes also give 6. With code 1 and port C at 0x80, red is 0x80 >> 6 = 2, so 0xAA.
    int shift = 2 * (b0 || b2) + 4 * (b0 || b1);
    uint32_t red = PALETTE[(m_portC >> shift) & 3];
    uint32_t green = PALETTE[(m_portB >> shift) & 3];
    uint32_t blue = PALETTE[(m_portA >> shift) & 3];
    return (red << 16) | (green << 8) | blue;
}

// ---- Sound ----

void Kr04Pit8253SoundSource::tuneupPit()
{
    // Counter 1 counts the 8275's lines, not the timer clock.
    m_pit->getCounter(1)->setExtClock(true);
}

int Kr04Pit8253SoundSource::calcValue()
{
    if (!m_pit)
        return 0;
    return takeLowShare(2);
}

// ---- Wait states ----

int Kr04CpuWaits::getCpuWaitStates(int tag, int opcode, int clocks)
{
    (void)opcode;
    static const int WAITS[19] = {0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 3, 0, 3, 0, 0, 4, 5, 4};
    if (clocks < 0 || clocks > 18)
        return 0;
    // Indexed by instruction length: 10 clocks cost 2 waits with tag 1 and 1 otherwise. The
    // decrement relies on a nonzero entry, which the 8080's lengths above 4 have.
    int waits = WAITS[clocks];
    if (clocks > 4 && tag != 1)
        --waits;
    return waits;
}

// ---- Program files ----

Kr04FileLoader::Kr04FileLoader()
{
    m_skipTicks = 1200000;
}

void Kr04FileLoader::afterReset()
{
    Cpu* cpu = m_platform ? m_platform->getCpu() : nullptr;
    Keyboard* keyboard = m_platform ? m_platform->getKeyboard() : nullptr;
    Scheduler* clock = scheduler();
    if (!cpu || !clock)
        return;
    // Converts processor clocks to scheduler ticks and runs the machine for that long, so its
    // program can react between the steps below.
    auto runClocks = [&](int clocks) { clock->exec(uint64_t(cpu->getKDiv()) * uint64_t(clocks), true); };
    auto tap = [&](EmuKey key) {
        // The pause before each press keeps successive taps apart, so the repeated Space registers
        // as separate keystrokes.
        runClocks(50000);
        if (keyboard)
            keyboard->processKey(key, true);
        runClocks(50000);
        if (keyboard)
            keyboard->processKey(key, false);
    };
    // Through the start-up menu to the monitor.
    for (int i = 0; i < 3; i++)
        tap(EmuKey::Space);
    tap(EmuKey::Enter);
    runClocks(500000);
    // The RAM pages for the program: page 1 of the main 8255's port C.
    if (AddressableDevice* io = cpu->getIoAddrSpace()) {
        uint8_t portC = io->readByte(0xC2);
        // Only the two page bits change, 0xF7 becoming 0xF5, so the resolution and tape bits are
        // written back as read.
        io->writeByte(0xC2, uint8_t((portC & 0xFC) | 1));
    }
}
