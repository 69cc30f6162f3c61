#include "machines/specialist/Specialist.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/EmuWindow.h"
#include "core/Platform.h"
#include "core/Cpu.h"
#include "devices/sound/SoundSource.h"
#include "devices/tape/TapeFileParser.h"
#include "devices/tape/RkTapeBlock.h"
#include "devices/tape/TapeRedirector.h"
#include "devices/tape/WavReader.h"
#include "host/Pal.h"
#include "machines/specialist/SpecialistMx.h"

// ---- Core ----

const EmuPropertyTable* SpecCore::propertyTable() const
{
    using P = EmuProperties<SpecCore>;
    static const EmuPropertyTable table(PlatformCore::propertyTable(), {
        P::link("crtRenderer", &SpecCore::m_renderer, "CrtRenderer"),
        P::yesNo("useInts", &SpecCore::m_useInts),
    });
    return &table;
}

// Turns a waiting retrace request into RST 7, a call to address 0038, if the processor has
// interrupts enabled. Otherwise the request stays set, and inte() tries again when they are.
void SpecCore::deliverInt()
{
    auto cpu = m_platform ? dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu()) : nullptr;
    if (cpu && cpu->getInte()) {
        // Cleared before the restart, so a change of INTE during it finds no request to deliver a
        // second time.
        m_intPending = false;
        cpu->intRst(7);
    }
}

void SpecCore::vrtc(bool isActive)
{
    if (!isActive || !m_useInts)
        return;
    // One flag, not a count: three retraces with interrupts disabled still give a single RST 7
    // once they are enabled.
    m_intPending = true;
    deliverInt();
}

void SpecCore::inte(bool isActive)
{
    if (isActive && m_useInts && m_intPending)
        deliverInt();
}

void SpecCore::draw()
{
    if (!m_window || !m_renderer)
        return;
    m_window->drawFrame(m_renderer->getPixelData());
    m_window->endDraw();
}

// ---- Video RAM ----

SpecVideoRam::SpecVideoRam(unsigned size) : Ram(size), m_colors(size, 0x70)
{
    std::fill(std::begin(m_lineVersions), std::end(m_lineVersions), m_writeCount);
}

// The memory and the renderer point at each other, so whichever goes first has to tell the other;
// ~SpecRenderer() does the same from its side.
SpecVideoRam::~SpecVideoRam()
{
    if (m_renderer)
        m_renderer->detachScreen();
}

EmuObject* SpecVideoRam::create(const EmuValuesList& parameters)
{
    // Sizes from 1 to 65536 bytes are accepted; anything else yields null and no object.
    if (!parameters[0].isInt() || parameters[0].asInt() <= 0 || parameters[0].asInt() > 0x10000)
        return nullptr;
    return new SpecVideoRam(unsigned(parameters[0].asInt()));
}

void SpecVideoRam::reset()
{
    // Lines already shown in this frame have to be taken before the memory is wiped, or they would
    // appear in their cleared state.
    if (m_renderer)
        m_renderer->takePassedLines();
    Ram::reset();
    std::fill(m_colors.begin(), m_colors.end(), uint8_t(0x70));
    m_curColor = 0x70;
    // The argument is evaluated once, so the counter rises by one and all lines share the same new
    // version, which makes the renderer copy each of them again.
    std::fill(std::begin(m_lineVersions), std::end(m_lineVersions), ++m_writeCount);
}

void SpecVideoRam::writeByte(int addr, uint8_t value)
{
    int p = m_addrMask ? int(unsigned(addr) & m_addrMask) : addr;
    if (m_renderer && unsigned(p) < m_size)
        m_renderer->beforeLineChange(p & (c_lines - 1));
    // The store sits between the two notices: beforeLineChange() must still find the old byte, and
    // the line counts as written only when the new byte and its colour are both in place.
    Ram::writeByte(addr, value);
    if (unsigned(p) < m_size) {
        m_colors[size_t(p)] = m_curColor;
        lineWritten(unsigned(p));
    }
}

// ---- Renderer ----

namespace {

// The colorMode property uses the mode number as the index here, so the order has to follow the
// mode numbers.
const char* const COLOR_MODE_WORDS[] = {"mono", "4color", "8color", "mx"};

// Indexed by the two top bits of the colour byte: 80 gives entry 2.
const uint32_t PALETTE4[4] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF};
// Indexed by bits 7, 6 and 4 of the colour byte packed together: 50 has bits 6 and 4 set and gives
// entry 3.
const uint32_t PALETTE8[8] = {0xFFFFFF, 0xFFFF00, 0xFF00FF, 0xFF0000, 0x00FFFF, 0x00FF00, 0x0000FF, 0x000000};
// Indexed by either half of the colour byte, the upper one for set pixels: the reset value 70
// gives entry 7 on entry 0.
const uint32_t PALETTE16[16] = {0x000000, 0x0000C0, 0x00C000, 0x00C0C0, 0xC00000, 0xC000C0, 0xC0C000, 0xC0C0C0,
                                0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// The eight pixel masks of every video byte, bit 7 leftmost.
struct PixelMasks {
    // Byte A0 has ones at pixels 0 and 2 and zeros elsewhere. Masks as wide as a pixel let
    // buildFrame() choose a colour with bit operations and no branch for each pixel.
    uint32_t masks[256][8];
    PixelMasks()
    {
        for (int b = 0; b < 256; b++)
            for (int i = 0; i < 8; i++)
                masks[b][i] = (b << i) & 0x80 ? 0xFFFFFFFFu : 0;
    }
};
const PixelMasks PIXEL_MASKS;

const int FULL_WIDTH = 417;
const int FULL_HEIGHT = 288;

} // namespace

// A line in either buffer is 48 pixel bytes followed by their 48 colour bytes. m_lines collects
// what the beam reads, and m_frameLines holds the picture as renderFrame() last took it.
SpecRenderer::SpecRenderer()
    : m_lines(size_t(c_lineBytes) * c_height, 0), m_frameLines(size_t(c_lineBytes) * c_height, 0)
{
    m_frame.pixels.assign(size_t(FULL_WIDTH) * FULL_HEIGHT, 0);
    m_prevFrame.pixels.assign(size_t(FULL_WIDTH) * FULL_HEIGHT, 0);
    m_frame.width = m_prevFrame.width = c_width;
    m_frame.height = m_prevFrame.height = c_height;
    m_frame.aspectRatio = m_prevFrame.aspectRatio = 81.0 / 88.0;
    m_frameStartClock = m_curClock;
}

SpecRenderer::~SpecRenderer()
{
    if (m_screen)
        m_screen->attachRenderer(nullptr);
}

const EmuPropertyTable* SpecRenderer::propertyTable() const
{
    using P = EmuProperties<SpecRenderer>;
    static const EmuPropertyTable table(CrtRenderer::propertyTable(), {
        // A new screen memory: every line is taken afresh.
        P::custom(
            "screenMemory",
            [](SpecRenderer& renderer, const EmuValuesList& values) {
                // Looked up before anything changes, so a wrong name leaves the present screen
                // attached.
                SpecVideoRam* ram = findObjectOfClass<SpecVideoRam>(values[0].asString(), "SpecVideoRam");
                if (!ram)
                    return false;
                // The former memory is let go first; otherwise its writes would go on reporting to
                // this renderer.
                if (renderer.m_screen)
                    renderer.m_screen->attachRenderer(nullptr);
                renderer.m_screen = ram;
                ram->attachRenderer(&renderer);
                std::fill(std::begin(renderer.m_lineVersions), std::end(renderer.m_lineVersions), 0);
                return true;
            },
            nullptr),
        P::custom(
            "colorMode",
            [](SpecRenderer& renderer, const EmuValuesList& values) {
                for (int mode = Mono; mode <= ColorMx; mode++) {
                    if (values[0].asString() != COLOR_MODE_WORDS[mode])
                        continue;
                    // The MX and the colour models share their saved options: the MX's own mode
                    // is chosen once, by its configuration, and never traded for another, nor
                    // given to a model that does not have the MX's colour register.
                    if (renderer.m_isColorModeChosen && (mode == ColorMx) != (renderer.m_colorMode == ColorMx))
                        return false;
                    renderer.m_colorMode = mode;
                    renderer.m_isColorModeChosen = true;
                    return true;
                }
                return false;
            },
            [](SpecRenderer& renderer) { return COLOR_MODE_WORDS[renderer.m_colorMode]; }),
        P::yesNo("visibleArea", &SpecRenderer::m_visibleArea),
        P::custom("crtMode", nullptr, [](SpecRenderer&) { return "384\xC3\x97" "256@50.08Hz"; }),
    });
    return &table;
}

std::string SpecRenderer::getDebugInfo()
{
    int line = getRasterLine();
    int n = (line + 55) % 312;
    std::string res = "CRT:\nL: " + std::to_string(n);
    if (n > 55)
        res += " /" + std::to_string((line + 311) % 312);
    return res;
}

int SpecRenderer::getRasterLine() const
{
    uint64_t step = lineTicks();
    uint64_t now = masterClock();
    // While m_eventLine is 0, operate() has not run yet and there is no beam position to tell.
    if (step == 0 || m_eventLine == 0)
        return 0;
    uint64_t start = m_frameStartClock;
    // The clocks are unsigned, so the start moves back a frame only where that cannot pass below
    // zero.
    if (now < start) // the frame's last lines, the next frame's start already set
        start = start >= 312 * step ? start - 312 * step : 0;
    if (now < start)
        return 0;
    // The first line time of a frame gives 1 and the last gives 0. Ten line times before the next
    // start, 302 have elapsed and the result is 303.
    return int(((now - start) / step + 1) % 312);
}

bool SpecRenderer::isLinePassed(int line) const
{
    uint64_t lineClock = m_frameStartClock + uint64_t(line) * lineTicks();
    uint64_t now = masterClock();
    if (lineClock != now)
        return lineClock < now;
    // At the same instant as the processor's step that writes: the line went first if the
    // renderer wins the tie (as the scheduler serves it). A change from outside a run
    // with no processor to compare with comes first.
    Cpu* cpu = m_platform ? m_platform->getCpu() : nullptr;
    return cpu && scheduler() && scheduler()->isServedBefore(this, cpu);
}

// Brings m_lines up to the beam's position. Lines that bear the current frame number are skipped,
// so a second call in the same frame does not replace them with later bytes.
void SpecRenderer::takePassedLines()
{
    for (int line = 0; line < c_height; line++) {
        if (m_lineTakenFrame[line] == m_frameNo)
            continue;
        if (!isLinePassed(line))
            break; // the beam passes them in order
        takeLine(line);
    }
}

void SpecRenderer::renderLine(int line)
{
    if (!m_screen || line < 0 || line >= c_height)
        return;
    const uint8_t* video = m_screen->getDataPtr();
    const uint8_t* colors = m_screen->getColorPtr();
    unsigned size = m_screen->getSize();
    uint64_t version = m_screen->getLineVersion(line);
    if (m_lineVersions[line] == version)
        return; // the bytes taken last hold still
    m_lineVersions[line] = version;
    uint8_t* out = m_lines.data() + size_t(line) * c_lineBytes;
    // Counted once however often the line is copied, so the count reaches c_height only when every
    // line has newer bytes.
    if (!m_isLineNewer[line]) {
        m_isLineNewer[line] = true;
        m_newerLineCount++;
    }
    const int cols = c_width / 8;
    // The picture needs 48 x 256 = 12288 bytes. With that many the check on each byte can be
    // skipped; a smaller memory shows zeros for what it lacks.
    if (size >= unsigned(cols * 256)) {
        for (int col = 0; col < cols; col++) {
            out[col] = video[col * 256 + line];
            out[cols + col] = colors[col * 256 + line];
        }
    } else {
        for (int col = 0; col < cols; col++) {
            unsigned offset = unsigned(col * 256 + line);
            out[col] = offset < size ? video[offset] : 0;
            out[cols + col] = offset < size ? colors[offset] : 0;
        }
    }
}

void SpecRenderer::renderFrame()
{
    bool isHeld = isEmulationHeld();
    // While the emulation is held the last picture stays, unless an update was forced.
    if (isHeld && !m_isForcedUpdate)
        return;
    takePassedLines();
    // The frame is this moment's picture, made when it is taken.
    if (m_newerLineCount == c_height) {
        // With every line newer, a swap saves the copying. m_lines is then left with older bytes,
        // but these are not shown, since only lines flagged as newer are copied or swapped out of
        // it.
        std::swap(m_frameLines, m_lines);
        std::fill(std::begin(m_isLineNewer), std::end(m_isLineNewer), false);
        m_newerLineCount = 0;
    } else if (m_newerLineCount > 0) {
        // Both buffers then hold those lines' latest bytes.
        for (int line = 0; line < c_height; line++) {
            if (!m_isLineNewer[line])
                continue;
            std::memcpy(m_frameLines.data() + size_t(line) * c_lineBytes, m_lines.data() + size_t(line) * c_lineBytes,
                        c_lineBytes);
            m_isLineNewer[line] = false;
        }
        m_newerLineCount = 0;
    }
    // Fixed together with the bytes, so switching the cropping affects the next frame and not one
    // already waiting to be built.
    m_isFrameVisibleArea = m_visibleArea;
    m_isForcedUpdate = true;
    m_isFramePending = true;
}

EmuPixelData SpecRenderer::getPixelData()
{
    // The flag drops before the build, so a second request for the same frame returns the pixels
    // already made.
    if (m_isFramePending) {
        m_isFramePending = false;
        buildFrame();
    }
    return CrtRenderer::getPixelData();
}

void SpecRenderer::buildFrame()
{
    swapBuffers();
    int width = c_width, x0 = 0, y0 = 0;
    uint32_t* pixels;
    if (m_isFrameVisibleArea) {
        width = FULL_WIDTH;
        x0 = 21;
        y0 = 10;
        pixels = prepareFrame(FULL_WIDTH, FULL_HEIGHT);
        m_frame.aspectRatio = 128.0 / 139.0;
    } else {
        // The buffer only grows, so one sized for the full area survives a change of cropping. The
        // loop below writes all 384 x 256 pixels, so nothing needs clearing first.
        if (m_frame.pixels.size() < size_t(c_width) * c_height)
            m_frame.pixels.resize(size_t(c_width) * c_height);
        m_frame.width = c_width;
        m_frame.height = c_height;
        m_frame.aspectRatio = 81.0 / 88.0;
        pixels = m_frame.pixels.data();
    }
    const int cols = c_width / 8;
    for (int line = 0; line < c_height; line++) {
        const uint8_t* bytes = m_frameLines.data() + size_t(line) * c_lineBytes;
        uint32_t* out = pixels + size_t(line + y0) * width + x0;
        for (int col = 0; col < cols; col++, out += 8) {
            uint8_t b = bytes[col];
            uint8_t c = bytes[cols + col];
            uint32_t fg, bg = 0;
            switch (m_colorMode) {
            case Mono: fg = 0xC0C0C0; break;
            case Color4: fg = PALETTE4[c >> 6]; break;
            case Color8: fg = PALETTE8[((c >> 4) & 1) | ((c >> 5) & 2) | ((c >> 5) & 4)]; break;
            default:
                fg = PALETTE16[c >> 4];
                bg = PALETTE16[c & 0x0F];
                break;
            }
            const uint32_t* masks = PIXEL_MASKS.masks[b];
            // A mask of ones turns bg ^ (fg ^ bg) into fg, and a mask of zeros leaves bg.
            uint32_t diff = fg ^ bg;
            for (int i = 0; i < 8; i++)
                out[i] = bg ^ (diff & masks[i]);
        }
    }
}

void SpecRenderer::toggleColorMode()
{
    if (m_colorMode == ColorMx)
        return;
    // Steps through mono, 4color, 8color and back to mono; the fourth mode lies outside the cycle
    // and is neither entered nor left here.
    m_colorMode = (m_colorMode + 1) % 3;
}

void SpecRenderer::toggleCropping()
{
    m_visibleArea = !m_visibleArea;
}

void SpecRenderer::operate()
{
    const uint64_t step = lineTicks();
    m_lineTicks = step;
    if (m_eventLine == 256) {
        // All picture lines have begun by now. Those still due are taken before the core hears of
        // the retrace, which may start an interrupt routine that writes to the screen.
        for (int line = 0; line < c_height; line++)
            if (m_lineTakenFrame[line] != m_frameNo)
                takeLine(line);
        if (m_platform && m_platform->getCore())
            m_platform->getCore()->vrtc(true);
        m_eventLine = 281;
    } else {
        if (m_eventLine == 281) {
            // The frame is closed before the start clock and the frame number move on, because
            // takePassedLines() judges the lines by both.
            renderFrame();
            requestScreenUpdate();
            m_frameStartClock += 312 * step;
            ++m_frameNo;
        }
        m_eventLine = 256;
    }
    m_curClock = m_frameStartClock + uint64_t(m_eventLine) * step;
}

// ---- Keyboard ----

namespace {

using K = EmuKey;

// The first index is the matrix row less one; the second is the column, which is also the bit
// number in m_rows. Digit1 is at row 4, column 10.
const EmuKey ROWS_1_TO_4[4][12] = {
    {K::Backspace, K::Slash, K::Comma, K::At, K::B, K::X, K::T, K::I, K::M, K::S, K::Caret, K::Q},
    {K::Period, K::Backslash, K::V, K::D, K::L, K::O, K::R, K::P, K::A, K::W, K::Y, K::F},
    {K::Colon, K::H, K::Z, K::RightBracket, K::LeftBracket, K::G, K::N, K::E, K::K, K::U, K::C, K::J},
    {K::Minus, K::Digit0, K::Digit9, K::Digit8, K::Digit7, K::Digit6, K::Digit5, K::Digit4, K::Digit3, K::Digit2,
     K::Digit1, K::Semicolon},
};

// Rows 0 and 5 of the original, ramfos and sp580 tables.
const EmuKey ROWS_0_5[3][2][12] = {
    {{K::Enter, K::LineFeed, K::Right, K::SpecCtrl, K::Left, K::Space, K::Esc, K::Tab, K::Down, K::Up, K::Home,
      K::RusLat},
     {K::ClearScreen, K::F11, K::F10, K::F9, K::F8, K::F7, K::F6, K::F5, K::F4, K::F3, K::F2, K::F1}},
    {{K::Enter, K::LineFeed, K::Right, K::Tab, K::Left, K::Space, K::None, K::None, K::Down, K::Up, K::Home,
      K::RusLat},
     {K::ClearScreen, K::F9, K::F8, K::F7, K::F6, K::F5, K::F4, K::F3, K::F2, K::F1, K::F10, K::Esc}},
    {{K::Enter, K::LineFeed, K::Right, K::SpecCtrl, K::Left, K::Space, K::None, K::None, K::Down, K::Up, K::Home,
      K::RusLat},
     {K::ClearScreen, K::F10, K::F11, K::F7, K::F6, K::F5, K::F4, K::F3, K::F2, K::F1, K::Tab, K::Esc}},
};

// A word's place here is the number kept in m_matrix, so the order has to follow the matrix
// numbers.
const char* const MATRIX_WORDS[] = {"original", "ramfos", "lik", "eureka", "sp580", "monitor1"};

} // namespace

SpecKeyboard::SpecKeyboard() = default;

const EmuPropertyTable* SpecKeyboard::propertyTable() const
{
    using P = EmuProperties<SpecKeyboard>;
    static const EmuPropertyTable table(Keyboard::propertyTable(), {
        P::indexWords("matrix", MATRIX_WORDS, &SpecKeyboard::m_matrix,
                      // The SP580 and the first monitor have their own platforms and no matrix
                      // choice to offer.
                      [](SpecKeyboard& keyboard) {
                          return keyboard.m_matrix == Sp580 || keyboard.m_matrix == Monitor1 ? -1 : keyboard.m_matrix;
                      }),
    });
    return &table;
}

void SpecKeyboard::resetKeys()
{
    std::memset(m_columns, 0, sizeof m_columns);
    std::memset(m_rows, 0, sizeof m_rows);
    m_shift = false;
}

// Exchanges keys where the chosen matrix differs from its table, then records the contact twice,
// by column and by row, so that either side can be read without a search. B, at row 1 and column
// 4, is bit 1 of m_columns[4] and bit 4 of m_rows[1].
void SpecKeyboard::processKey(EmuKey key, bool pressed)
{
    if (key == EmuKey::None)
        return;
    int table = 0;
    switch (m_matrix) {
    case Lik:
        if (key == EmuKey::Esc)
            key = EmuKey::F1;
        else if (key == EmuKey::Tab)
            key = EmuKey::None;
        break;
    case Eureka:
        if (key == EmuKey::Esc)
            key = EmuKey::F10;
        else if (key == EmuKey::F10)
            key = EmuKey::Esc;
        else if (key == EmuKey::Tab)
            key = EmuKey::F11;
        else if (key == EmuKey::F11)
            key = EmuKey::Tab;
        break;
    // The first monitor's table has Space where the original has Tab, Tab where it has Esc
    // and its code 03 where it has Space.
    case Monitor1:
        if (key == EmuKey::Space)
            key = EmuKey::Tab;
        else if (key == EmuKey::Tab)
            key = EmuKey::Esc;
        else if (key == EmuKey::Esc)
            key = EmuKey::Space;
        break;
    case Ramfos: table = 1; break;
    case Sp580: table = 2; break;
    default: break;
    }
    // Keys dropped above end here. None also fills empty places in two of the row 0 tables, so it
    // must not be searched for.
    if (key != EmuKey::None) {
        for (int row = 0; row < c_rows; row++) {
            const EmuKey* keys = row == 0 ? ROWS_0_5[table][0] : row == 5 ? ROWS_0_5[table][1] : ROWS_1_TO_4[row - 1];
            for (int col = 0; col < c_cols; col++) {
                if (keys[col] != key)
                    continue;
                if (pressed) {
                    m_columns[col] |= uint8_t(1 << row);
                    m_rows[row] |= uint16_t(1 << col);
                } else {
                    m_columns[col] &= uint8_t(~(1 << row));
                    m_rows[row] &= uint16_t(~(1 << col));
                }
                return;
            }
        }
    }
    // Shift has no contact in the matrix: it is a line of its own, which the port circuit reads in
    // bit 1 of port B.
    if (key == EmuKey::Shift)
        m_shift = pressed;
}

// ORs the columns chosen by the mask and inverts the result, so a held key reads as 0. With B held
// and column 4 chosen, 02 becomes FD; with no column chosen the answer is FF.
uint8_t SpecKeyboard::getVMatrixData()
{
    countRead();
    uint8_t res = 0;
    for (int col = 0; col < c_cols; col++)
        if (m_vMask & (1 << col))
            res |= m_columns[col];
    return uint8_t(~res);
}

// The same matrix read from the other side, twelve bits wide. B held with row 1 chosen gives FFEF,
// of which port A returns EF and port C the next four bits.
uint16_t SpecKeyboard::getHMatrixData()
{
    countRead();
    uint16_t res = 0;
    for (int row = 0; row < c_rows; row++)
        if (m_hMask & (1 << row))
            res |= m_rows[row];
    return uint16_t(~res);
}

// ---- PPI circuit ----

const EmuPropertyTable* SpecPpi8255Circuit::propertyTable() const
{
    using P = EmuProperties<SpecPpi8255Circuit>;
    static const EmuPropertyTable table(Ppi8255Circuit::propertyTable(), {
        P::link("specKeyboard", &SpecPpi8255Circuit::m_keyboard, "SpecKeyboard"),
        P::link("videoRam", &SpecPpi8255Circuit::m_videoRam, "SpecVideoRam"),
        P::link("tapeSoundSource", &SpecPpi8255Circuit::m_tapeSoundSource, "GeneralSoundSource"),
        P::link("beepSoundSource", &SpecPpi8255Circuit::m_beepSoundSource, "GeneralSoundSource"),
        P::link("pitSoundSource", &SpecPpi8255Circuit::m_pitSoundSource, "SpecMxPit8253SoundSource"),
    });
    return &table;
}

int SpecPpi8255Circuit::getPortA()
{
    return m_keyboard ? m_keyboard->getHMatrixData() & 0xFF : 0xFF;
}

// Bit 0 is the tape level inverted, bit 1 is low while Shift is held, and bits 2-7 are the six
// rows. A column reading of FD without Shift gives F6, or F7 when the tape level is low.
int SpecPpi8255Circuit::getPortB()
{
    bool tapeIn = wavTapeLevel();
    int res = tapeIn ? 0 : 1;
    if (!m_keyboard)
        return res | 0xFE;
    if (!m_keyboard->getShift())
        res |= 2;
    return res | ((m_keyboard->getVMatrixData() & 0x3F) << 2);
}

int SpecPpi8255Circuit::getPortC()
{
    return m_keyboard ? (m_keyboard->getHMatrixData() >> 8) & 0x0F : 0x0F;
}

void SpecPpi8255Circuit::setPortA(uint8_t value)
{
    // m_columns gathers twelve lines: port A gives bits 0-7 and the low half of port C bits 8-11.
    // A port set to input drives nothing, so its lines count as ones.
    m_columns = uint16_t((m_columns & 0xFF00) | (m_isPortAInput ? 0xFF : value));
    if (m_keyboard)
        m_keyboard->setVMatrixMask(m_columns);
}

void SpecPpi8255Circuit::setPortB(uint8_t value)
{
    // The rows sit in bits 2-7, the same places where getPortB() returns them; 3F stands for all
    // six undriven.
    if (m_keyboard)
        m_keyboard->setHMatrixMask(m_isPortBInput ? 0x3F : uint8_t(value >> 2));
}

void SpecPpi8255Circuit::setPortC(uint8_t value)
{
    // Only the low half is raised in input mode; the upper bits go on to sound, tape and colour
    // unchanged.
    uint8_t c = m_isPortCLoInput ? uint8_t(value | 0x0F) : value;
    m_columns = uint16_t((m_columns & 0xF0FF) | ((c & 0x0F) << 8));
    if (m_keyboard)
        m_keyboard->setVMatrixMask(m_columns);
    // Bit 5 serves twice: as the beeper's level here and as the gate of the other sound source
    // below.
    if (m_beepSoundSource)
        m_beepSoundSource->setValue((c >> 5) & 1);
    if (m_pitSoundSource)
        m_pitSoundSource->setGate(c & 0x20);
    if (m_tapeSoundSource)
        m_tapeSoundSource->setValue((c >> 7) & 1);
    if (m_platform && m_platform->getCore())
        m_platform->getCore()->tapeOut(c & 0x80);
    // Bits 7, 6 and 4 become the colour stored with later screen writes, while bytes already on
    // the screen keep theirs. Bit 7 is also the tape output, so tape signals change the current
    // colour too.
    if (m_videoRam)
        m_videoRam->setCurColor(c & 0xD0);
}

void SpecPpi8255Circuit::setPortAMode(bool isInput)
{
    // Going to input raises the port's column bits at once; going to output leaves them until the
    // next setPortA().
    m_isPortAInput = isInput;
    if (isInput)
        m_columns |= 0x00FF;
}

void SpecPpi8255Circuit::setPortBMode(bool isInput)
{
    m_isPortBInput = isInput;
    if (isInput && m_keyboard)
        m_keyboard->setHMatrixMask(0x3F);
}

void SpecPpi8255Circuit::setPortCLoMode(bool isInput)
{
    m_isPortCLoInput = isInput;
    if (isInput)
        m_columns |= 0x0F00;
}

// ---- Host keys ----

EmuKey SpecKbdLayout::translateKey(PalKeyCode code)
{
    // Ctrl is settled before the RK layout is asked, so that layout's own answer for it does not
    // count here.
    if (code == PalKeyCode::LCtrl || code == PalKeyCode::RCtrl)
        return EmuKey::SpecCtrl;
    EmuKey key = RkKbdLayout::translateKey(code);
    if (key != EmuKey::None)
        return key;
    // Only keys the RK layout leaves unanswered come this far, so its assignments win over these.
    switch (code) {
    case PalKeyCode::F6: return EmuKey::F6;
    case PalKeyCode::F7: return EmuKey::F7;
    case PalKeyCode::F8: return EmuKey::F8;
    case PalKeyCode::F9: return EmuKey::F9;
    case PalKeyCode::F10: return EmuKey::F10;
    case PalKeyCode::F11: return EmuKey::F11;
    case PalKeyCode::F12: return EmuKey::ClearScreen;
    default: return EmuKey::None;
    }
}

EmuKey SpecKbdLayout::translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl)
{
    (void)code;
    (void)ctrl;
    // The corrections below work on the Shift state this call leaves behind, so they have to
    // follow it.
    EmuKey key = translateCommonUnicodeKeys(ch, shift, cyrillic);
    auto keyboard = dynamic_cast<SpecKeyboard*>(getKeyboard());
    int matrix = keyboard ? keyboard->getMatrix() : SpecKeyboard::Original;
    // The letter keys give capitals without Shift (Cyrillic ones after the Rus/Lat key);
    // the monitor 2 and SP580 ROMs take Shift with a letter as something else (a key to
    // drop, a control code), so a letter of either case goes without it.
    bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= 0x410 && ch <= 0x44F);
    if (letter && (matrix == SpecKeyboard::Original || matrix == SpecKeyboard::Sp580 ||
                   matrix == SpecKeyboard::Monitor1))
        shift = false;
    // The first monitor gives = on the minus key and - with Shift.
    if (matrix == SpecKeyboard::Monitor1 && key == EmuKey::Minus)
        shift = !shift;
    // The SP580 takes these two keys with the opposite Shift state from the common layout.
    if (matrix == SpecKeyboard::Sp580 && (key == EmuKey::At || key == EmuKey::Semicolon))
        shift = !shift;
    return key;
}

// ---- Program loaders ----

SpecFileLoader::SpecFileLoader()
{
    m_skipTicks = 200000;
    // One block of at most 64 KiB after a short tape header.
    m_maxFileSize = 128 * 1024;
}

bool SpecFileLoader::loadFile(const std::string& fileName, bool run)
{
    int size = 0;
    std::unique_ptr<uint8_t[]> data = readWholeFile(fileName, size);
    if (!data)
        return false;
    return loadMemFile(data.get(), size, fileName, run);
}

bool SpecFileLoader::loadMemFile(const uint8_t* data, int size, const std::string& fileName, bool run)
{
    if (!m_as)
        return refuse(fileName, "The Specialist loader has no address space to load into");
    // Every refusal comes before the machine is warmed up or a byte is written, so a bad file
    // leaves the memory as it was.
    RkTapeBlock block = readRkTapeBlock(data, size, c_specTapeFormat);
    switch (block.error) {
    case RkTapeBlock::Error::None:
        break;
    case RkTapeBlock::Error::NameNotEnded:
        return refuse(fileName, "Damaged Specialist tape file (no program block after the name)");
    case RkTapeBlock::Error::ForeignHeader:
        return refuse(fileName, "Not a Specialist program file (starts with a tape header of another format)");
    case RkTapeBlock::Error::DataCutShort:
        return refuse(fileName, "Damaged Specialist program file (" + std::to_string(block.length) +
                                    " bytes announced, " + std::to_string(size - block.dataPos) + " present)");
    default:
        return refuse(fileName, "Specialist program header cut short (" + std::to_string(size) + " bytes)");
    }
    int start = block.start;

    // The warm-up goes before the copying, since the start-up code it runs could write over a
    // program already in place.
    bool runPathTaken = run && warmUpForRun();
    // As on the RK: a block that wraps past FFFF is read but not written.
    if (!block.wraps())
        for (int64_t i = 0; i < block.length; i++)
            m_as->writeByte(int(start + i), data[block.dataPos + i]);
    if (!block.hasChecksum)
        emuLog << "Warning: no checksum in file " << fileName << "\n";
    if (runPathTaken) {
        // The cast is unchecked: it relies on warmUpForRun() answering true only when the platform
        // has such a processor.
        auto cpu = static_cast<Cpu8080Compatible*>(m_platform->getCpu());
        cpu->enableHooks();
        cpu->setPC(uint16_t(start));
    } else if (run && m_platform) {
        m_platform->reset();
    }
    return true;
}

Sp580FileLoader::Sp580FileLoader()
{
    m_skipTicks = 200000;
    m_multiblockAvailable = true;
    m_maxFileSize = 1024 * 1024; // tape images of several blocks
}

bool Sp580FileLoader::loadFile(const std::string& fileName, bool run)
{
    int size = 0;
    std::unique_ptr<uint8_t[]> data = readWholeFile(fileName, size);
    if (!data)
        return false;
    TapeFileParser parser(data.get(), size);
    // A file that is not a tape image is handed over whole, as a plain program.
    if (parser.getFormat() == TapeFileParser::Raw)
        return loadMemFile(data.get(), size, fileName, run);
    if (parser.getFormat() == TapeFileParser::ZxTap)
        return refuse(fileName, "A ZX Spectrum TAP image, not an SP580 tape");
    if (!m_as)
        return refuse(fileName, "The SP580 loader has no address space to load into");

    int headerPos = 0, headerLen = 0, bodyPos = 0, bodyLen = 0;
    if (!parser.getNextBlock(headerPos, headerLen) || headerLen < 10 || data[headerPos] != 0x00)
        return refuse(fileName, "Damaged SP580 tape image (no header block of at least 10 bytes)");
    if (!parser.getNextBlock(bodyPos, bodyLen))
        return refuse(fileName, "Damaged SP580 tape image (no data block after the header)");
    const uint8_t* header = data.get() + headerPos;
    // Addresses are stored low byte first, so the bytes 00 01 mean 0100. Bytes 1-2 give the start,
    // 3-4 the last address and 7-8 the entry point.
    int start = header[1] | (header[2] << 8);
    int end = header[3] | (header[4] << 8);
    int runAddr = header[7] | (header[8] << 8);
    // The last address is included, so the size is end - start + 1. From 0100 to 01FF that is 256
    // bytes: a block of 255 is refused and one of 256 passes.
    if (end - start >= bodyLen)
        return refuse(fileName, "Damaged SP580 tape image (" + std::to_string(end - start + 1) + " bytes announced, " +
                                    std::to_string(bodyLen) + " in the data block)");
    // What follows the first program's two blocks goes to continueOnTape() further down, and only
    // when the program is run.
    int restPos = bodyPos + bodyLen;

    for (int addr = start; addr <= end; addr++)
        m_as->writeByte(addr, data[size_t(bodyPos + addr - start)]);
    if (!run)
        return true;

    if (!m_platform)
        return refuse(fileName, "The SP580 loader has no machine to run the program on");
    m_platform->reset();
    auto cpu = dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu());
    // The program is in memory by now, so the load counts as done even with no 8080 to start it
    // on.
    if (!cpu)
        return true;
    // The monitor comes up, then Enter answers its start-up question.
    uint64_t kdiv = uint64_t(cpu->getKDiv());
    // Hooks stay off while the monitor starts and answers, and come back before the rest of the
    // tape is handed over.
    cpu->disableHooks();
    runUnpaused(kdiv * runTicks(2000000));
    runUnpaused(kdiv * runTicks(50000));
    Keyboard* keyboard = m_platform->getKeyboard();
    // The key is held for a stretch of machine time before its release, because the monitor can
    // notice it only while it runs and scans the matrix.
    if (keyboard)
        keyboard->processKey(EmuKey::Enter, true);
    runUnpaused(kdiv * runTicks(50000));
    if (keyboard)
        keyboard->processKey(EmuKey::Enter, false);
    runUnpaused(kdiv * runTicks(1000000));
    cpu->enableHooks();

    if (restPos < size)
        continueOnTape(fileName, restPos);
    // Set after the monitor's run, which uses the stack itself. The word at 8FA7 is FBC0, low byte
    // first, so a program that ends with RET on this stack continues at FBC0.
    cpu->setSP(0x8FA7);
    m_as->writeByte(0x8FA7, 0xC0);
    m_as->writeByte(0x8FA8, 0xFB);
    cpu->setPC(uint16_t(runAddr));
    return true;
}
