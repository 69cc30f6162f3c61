// PK8000 raster: an active device with two events a line (start and end of the active
// part). Colour changes, blanking and mode-1 colour-register writes are recorded at the
// pixel time the processor makes them; the line is drawn at the end of its active part
// and the frame is built from the drawn lines only when it is taken.

#include <cstring>

#include "core/Platform.h"
#include "machines/pk8000/Pk8000.h"

namespace {

// Colour bits: 0 bright, 1 green, 2 blue, 3 red.
const uint32_t c_colorPalette[16] = {0x000000, 0x000000, 0x00A800, 0x00FF00, 0x0000A8, 0x0000FF, 0x00A8A8, 0x00FFFF,
                                     0xA80000, 0xFF0000, 0xA8A800, 0xFFFF00, 0xA800A8, 0xFF00FF, 0xA8A8A8, 0xFFFFFF};
// The grey ramp rises twice, over 0-7 from black to EDEDED and over 8-15 from black to FFFFFF, so
// a bright colour can be a dark grey: index 9 is full red in colour but 242424 here.
const uint32_t c_greyPalette[16] = {0x000000, 0x222222, 0x444444, 0x656565, 0x878787, 0xA9A9A9, 0xCBCBCB, 0xEDEDED,
                                    0x000000, 0x242424, 0x494949, 0x6D6D6D, 0x929292, 0xB6B6B6, 0xDBDBDB, 0xFFFFFF};


} // namespace

// ---- Renderer ----

Pk8000Renderer::Pk8000Renderer()
{
    uint64_t freq = uint64_t(masterFrequency());
    // Master clock ticks in one pixel of the 5 MHz dot clock. position() divides by this, so it
    // must not be zero even when the master clock is slower than 5 MHz.
    m_pixelTick = freq / 5000000;
    if (m_pixelTick == 0)
        m_pixelTick = 1;
    m_lineBuffer = new uint32_t[size_t(c_bufWidth) * c_bufHeight]();
    m_lineRef = masterClock();
    // The order matters: setMode() fixes m_mode, from which prepareFrame() takes the frame size
    // and aspect used by the two lines after it. The line buffer must already exist, since
    // prepareFrame() may clear its last rows.
    setMode(0);
    prepareFrame();
    CrtRenderer::prepareFrame(m_frameWidth, m_frameHeight);
    m_frame.aspectRatio = m_aspect;
    m_prevFrame = m_frame;
}

Pk8000Renderer::~Pk8000Renderer()
{
    delete[] m_lineBuffer;
}

const EmuPropertyTable* Pk8000Renderer::propertyTable() const
{
    using P = EmuProperties<Pk8000Renderer>;
    // Built once, on the first call, and shared by all renderers; this is why the handlers get the
    // renderer as an argument instead of capturing it.
    static const EmuPropertyTable table(CrtRenderer::propertyTable(), {
        P::custom(
            "screenMemoryBank",
            [](Pk8000Renderer& renderer, const EmuValuesList& values) {
                if (!values[0].isInt())
                    return false;
                Ram* ram = findObjectOfClass<Ram>(values[1].asString(), "Ram");
                if (!ram)
                    return false;
                renderer.attachScreenMemoryBank(int(values[0].asInt()), ram);
                return true;
            },
            nullptr),
        P::link("cpuWaits", &Pk8000Renderer::m_cpuWaits, "Pk8000CpuWaits"),
        P::yesNo("visibleArea", &Pk8000Renderer::m_visibleArea),
        P::words<bool>("colorMode", {{"color", true}, {"mono", false}}, &Pk8000Renderer::setColorMode,
                       &Pk8000Renderer::m_colorMode),
        P::custom("crtMode", nullptr,
                  [](Pk8000Renderer& renderer) {
                      switch (renderer.m_mode) {
                      // The literals are split because a hex escape takes in every hex digit after
                      // it: written in one piece, the 6 after \x97 would become part of the
                      // escape.
                      case 0: return "Mode 0: 40\xC3\x97" "6\xC3\x97" "24\xC3\x97" "8@50.73Hz";
                      case 1: return "Mode 1: 32\xC3\x97" "8\xC3\x97" "24\xC3\x97" "8@50.73Hz";
                      case 2: return "Mode 2: 256\xC3\x97" "192@50.73Hz";
                      default: return "Mode 3";
                      }
                  }),
    });
    return &table;
}

void Pk8000Renderer::attachScreenMemoryBank(int bank, Ram* ram)
{
    // A bank outside 0-3 is no part of the video circuit.
    if (bank < 0 || bank > 3 || !ram)
        return;
    // The circuit addresses 16 KiB of a bank; a smaller RAM is not taken.
    if (ram->getSize() < 0x4000)
        return;
    // Only a pointer into the RAM's storage is kept, and the destructor does not free it, so the
    // RAM has to stay alive while lines are rendered from it.
    m_banks[bank] = ram->getDataPtr();
}

const uint32_t* Pk8000Renderer::palette() const
{
    return m_colorMode ? c_colorPalette : c_greyPalette;
}

// Gives the pixels elapsed since m_lineRef, which operate() sets at the end of the active part.
// Position 0 is therefore the start of the rest period, not the left edge of the picture. The
// result is held to 0..c_slots, and a clock not past the reference gives 0 rather than a wrapped
// unsigned difference.
int Pk8000Renderer::position() const
{
    uint64_t now = masterClock();
    uint64_t p = now > m_lineRef ? (now - m_lineRef) / m_pixelTick : 0;
    return p > uint64_t(c_slots) ? c_slots : int(p);
}

// Writes the current colours into the slots from the last recorded position up to upTo. It has to
// run before the colours change, so that the old values cover the time they were in force. The
// fill mark only moves forward within a line, and 0 means that no change has been recorded.
void Pk8000Renderer::fillColors(int upTo)
{
    for (int i = m_colorFill; i < upTo && i < c_slots; i++) {
        // Time positions are turned into screen slots, wrapping at the end of the array. With an
        // offset of 27 and 320 slots, position 0 lands in slot 27 and position 293 in slot 0.
        int slot = (i + m_offset) % c_slots;
        m_bgRecords[slot] = m_bgColor;
        m_fgRecords[slot] = m_fgColor;
    }
    if (upTo > m_colorFill)
        m_colorFill = upTo;
}

void Pk8000Renderer::fillBlanks(int upTo, uint8_t value)
{
    for (int i = m_blankFill; i < upTo && i < c_slots; i++)
        m_blankRecords[(i + m_offset) % c_slots] = value;
    if (upTo > m_blankFill)
        m_blankFill = upTo;
}

void Pk8000Renderer::setFgBgColors(unsigned fg, unsigned bg)
{
    fillColors(position());
    m_fgColor = palette()[fg & 0x0F];
    m_bgColor = palette()[bg & 0x0F];
}

// The old state is recorded up to now before the new one replaces it, as for the colours. A change
// at position 0 records nothing, and the line still counts as steady with the new value.
void Pk8000Renderer::setBlanking(bool blanking)
{
    fillBlanks(position(), m_blanking ? 1 : 0);
    m_blanking = blanking;
}

// A write is taken only in mode 1 while blanking is on; otherwise it is dropped and the register
// keeps its value. The eight pixels before the write are marked 2, which drawLine() shows in the
// cell's background colour. At position 100, slots for positions up to 91 are filled with 1 where
// not yet recorded, 92-99 get 2, and filling goes on from 100.
void Pk8000Renderer::setColorReg(unsigned index, uint8_t value)
{
    if (m_mode != 1 || !m_blanking)
        return;
    m_colorRegs[index & 0x1F] = value;
    int p = position();
    fillBlanks(p - 8, 1);
    for (int i = p - 8 > 0 ? p - 8 : 0; i < p && i < c_slots; i++)
        m_blankRecords[(i + m_offset) % c_slots] = 2;
    if (p > m_blankFill)
        m_blankFill = p;
}

// The new bank is used for the current line only if it arrives early: with an offset of 27 that is
// before position 53, with 33 before 47. Later writes wait in m_pendingBank until operate() has
// rendered the line. Banks above 3 are ignored.
void Pk8000Renderer::setScreenBank(unsigned bank)
{
    if (bank > 3)
        return;
    m_pendingBank = bank;
    if (position() + m_offset < 80)
        m_bank = bank;
}

// Follows the same rule as setScreenBank(): an early write counts for this line, a later one from
// the next.
void Pk8000Renderer::setSymGenBufferBase(uint16_t base)
{
    m_pendingSymGenBase = base;
    if (position() + m_offset < 80)
        m_symGenBase = base;
}

void Pk8000Renderer::setMode(unsigned mode)
{
    if (mode <= 3)
        m_mode = mode;
    m_240 = mode == 0 || mode == 3;
    uint64_t freq = uint64_t(masterFrequency());
    // Both line forms last 64 microseconds, or 320 pixels: 240 active and 80 at rest (48 + 16), or
    // 256 and 64 (51.2 + 12.8). With 308 lines this gives the 50.73 Hz shown by crtMode. Changing
    // one of the two times without the other would shift the frame rate.
    m_activeTicks = freq * (m_240 ? 240 : 256) / 5000000;
    m_restTicks = freq / (m_240 ? 62500 : 78125);
    m_offset = m_240 ? 27 : 33;
}

void Pk8000Renderer::setColorMode(bool color)
{
    m_colorMode = color;
}

void Pk8000Renderer::toggleColorMode()
{
    setColorMode(!m_colorMode);
}

void Pk8000Renderer::toggleCropping()
{
    m_visibleArea = !m_visibleArea;
}

// Handles the two events in turn, with m_phase true during the active part. Each call moves
// m_curClock on to the next event, by the active or the rest time.
void Pk8000Renderer::operate()
{
    if (!m_phase) {
        if (m_line == 263 && m_platform && m_platform->getCore())
            m_platform->getCore()->vrtc(true);
        m_curClock += m_activeTicks;
        m_phase = true;
        if (m_cpuWaits)
            m_cpuWaits->setActive(m_240);
        return;
    }
    renderLine(m_line);
    if (m_line == 307) {
        m_line = 0;
        renderFrame();
        requestScreenUpdate();
    } else
        m_line++;
    m_bank = m_pendingBank;
    m_symGenBase = m_pendingSymGenBase;
    m_colorFill = m_blankFill = 0;
    m_lineRef = masterClock();
    m_curClock += m_restTicks;
    m_phase = false;
    if (m_cpuWaits)
        m_cpuWaits->setActive(false);
}

void Pk8000Renderer::renderLine(int line)
{
    if (line < 23 || line > 302)
        return;
    FrameCapture& frame = m_captures[m_curCapture];
    LineCapture& cap = frame.lines[line - 23];
    bool picture = line >= 71 && line <= 262;
    cap.drawn = m_visibleArea || picture;
    cap.picture = picture;
    cap.mode = uint8_t(m_mode);
    cap.fg = m_fgColor;
    cap.bg = m_bgColor;
    cap.blank = m_blanking ? 1 : 0;
    cap.records = -1;
    // A line without changes needs no records: every slot holds the current values.
    cap.steadyColors = m_colorFill == 0;
    cap.steadyBlank = m_blankFill == 0;
    if (!cap.drawn)
        return;
    if (!cap.steadyColors || !cap.steadyBlank) {
        // The rest of the line is filled with the current values, so that the copied record has no
        // slots left over from an earlier line. Both kinds are completed even if only one changed,
        // since a record holds both.
        fillColors(c_slots);
        fillBlanks(c_slots, cap.blank);
        if (frame.recordCount >= int(frame.records.size()))
            frame.records.resize(size_t(frame.recordCount) + 1);
        Records& rec = frame.records[size_t(frame.recordCount)];
        memcpy(rec.bg, m_bgRecords, sizeof rec.bg);
        memcpy(rec.fg, m_fgRecords, sizeof rec.fg);
        memcpy(rec.blank, m_blankRecords, sizeof rec.blank);
        // Records are numbered within the frame. renderFrame() resets the count but leaves the
        // vector's size alone, so later frames reuse the storage.
        cap.records = frame.recordCount++;
    }
    if (!picture)
        return;
    int r = line - 71;
    unsigned row = unsigned(r / 8), scan = unsigned(r & 7);
    // The circuit reads 16 KiB of the bank, each address wrapping on its own. A bank never
    // attached shows as zeros.
    static const uint8_t c_noBank[0x4000] = {};
    const uint8_t* bank = m_banks[m_bank & 3] ? m_banks[m_bank & 3] : c_noBank;
    const unsigned symGenBase = unsigned(m_symGenBase) + scan;
    switch (m_mode) {
    case 0: {
        // Rows lie 64 bytes apart although 40 are shown, and bit 10 of the base is ignored.
        const unsigned textBase = unsigned(m_txtBase & 0xFBFF) + row * 64;
        for (unsigned col = 0; col < 40; col++) {
            uint8_t code = bank[(textBase + col) & 0x3FFF];
            cap.bytes[col] = bank[(symGenBase + code * 8u) & 0x3FFF];
        }
        break;
    }
    case 1: {
        const unsigned textBase = unsigned(m_txtBase) + row * 32;
        for (unsigned col = 0; col < 32; col++) {
            uint8_t code = bank[(textBase + col) & 0x3FFF];
            // One colour register serves eight neighbouring codes: codes 64-71 all use register 8.
            cap.colors[col] = m_colorRegs[code >> 3];
            cap.bytes[col] = bank[(symGenBase + code * 8u) & 0x3FFF];
        }
        break;
    }
    case 2: {
        // The picture is split into three bands of 64 lines, each with its own 256 names and 2 KiB
        // of patterns and colours. For r = 100 the band is 1 and the row within it 4, so names
        // start at offset 256 + 128 = 384, and patterns and colours at 2048 + 4. The name table
        // comes from m_symGenBase, the register that holds the glyph base in modes 0 and 1.
        unsigned third = unsigned(r >> 6);
        const unsigned nameBase = unsigned(m_symGenBase) + third * 256 + unsigned((r >> 3) & 7) * 32;
        const unsigned patternBase = unsigned(m_grBase) + third * 2048 + scan;
        const unsigned colorBase = unsigned(m_colBase) + third * 2048 + scan;
        for (unsigned col = 0; col < 32; col++) {
            unsigned name = bank[(nameBase + col) & 0x3FFF];
            cap.bytes[col] = bank[(patternBase + name * 8u) & 0x3FFF];
            cap.colors[col] = bank[(colorBase + name * 8u) & 0x3FFF];
        }
        break;
    }
    default:
        break;
    }
}

// Turns one captured line into pixels at out. Mode, bytes and colours come from the capture, but
// palette() is read now, so modes 1 and 2 follow the colour mode in force when the frame is built.
void Pk8000Renderer::drawLine(const FrameCapture& frame, int index, uint32_t* out)
{
    const LineCapture& cap = frame.lines[index];
    const Records* rec = cap.records >= 0 ? &frame.records[size_t(cap.records)] : nullptr;
    bool steadyColors = cap.steadyColors || !rec;
    auto fgAt = [&](int slot) { return steadyColors ? cap.fg : rec->fg[slot]; };
    auto bgAt = [&](int slot) { return steadyColors ? cap.bg : rec->bg[slot]; };
    const uint32_t* pal = palette();
    int margin = frame.margin;
    if (frame.visibleArea) {
        for (int x = 0; x < margin && x < c_bufWidth; x++)
            out[x] = 0;
        if (!cap.picture || cap.mode == 3) {
            for (int x = margin; x < c_bufWidth; x++)
                out[x] = bgAt(59 + x); // 59 + 260 is the last slot
            return;
        }
        out += margin;
    } else if (cap.mode == 3) {
        for (int x = 0; x < 240; x++)
            out[x] = cap.bg;
        return;
    }
    switch (cap.mode) {
    case 0:
        for (int col = 0; col < 40; col++) {
            uint8_t glyph = cap.bytes[col];
            uint32_t* cell = out + col * 6;
            if (steadyColors) {
                // XOR with diff turns the background into the foreground, so a set glyph bit gives
                // fg and a clear one leaves bg.
                uint32_t diff = cap.fg ^ cap.bg;
                for (int b = 0; b < 6; b++)
                    cell[b] = cap.bg ^ ((glyph << b) & 0x80 ? diff : 0);
            } else {
                for (int b = 0; b < 6; b++) {
                    int slot = 59 + col * 6 + b;
                    cell[b] = (glyph << b) & 0x80 ? rec->fg[slot] : rec->bg[slot];
                }
            }
        }
        if (frame.visibleArea) {
            // The last column's two spare glyph bits reach the border.
            uint8_t glyph = cap.bytes[39];
            uint32_t* row0 = out - margin;
            // With the mode 0 margin of 19, the 40 columns of 6 pixels end at x = 258, and these
            // two pixels at 259 and 260 complete the row.
            int s1 = (margin + 294) % c_slots, s2 = (margin + 295) % c_slots;
            row0[259] = glyph & 0x02 ? fgAt(s1) : bgAt(s1);
            row0[260] = glyph & 0x01 ? fgAt(s2) : bgAt(s2);
        }
        break;
    case 1:
        for (int col = 0; col < 32; col++) {
            uint8_t reg = cap.colors[col];
            uint32_t fg = pal[reg & 0x0F], bg = pal[reg >> 4];
            uint8_t glyph = cap.bytes[col];
            uint32_t* cell = out + col * 8;
            for (int b = 0; b < 8; b++) {
                uint8_t blank = cap.steadyBlank || !rec ? cap.blank : rec->blank[54 + col * 8 + b];
                // 1 shows white, 2 the cell's background, and 0 the glyph itself. Only mode 1
                // looks at blanking.
                cell[b] = blank == 1 ? pal[15] : blank == 2 ? bg : ((glyph << b) & 0x80 ? fg : bg);
            }
        }
        break;
    case 2:
        for (int col = 0; col < 32; col++) {
            uint8_t pattern = cap.bytes[col];
            uint8_t color = cap.colors[col];
            uint32_t fg = pal[color & 0x0F], bg = pal[color >> 4];
            for (int b = 0; b < 8; b++)
                out[col * 8 + b] = (pattern << b) & 0x80 ? fg : bg;
        }
        break;
    default:
        break;
    }
}

// Sets the geometry for the coming frame from the mode and visible area at this moment.
// renderFrame() must copy the old values into the finished capture before calling it.
void Pk8000Renderer::prepareFrame()
{
    if (m_visibleArea) {
        m_margin = m_mode == 0 ? 19 : 5;
        m_frameWidth = c_bufWidth;
        m_frameHeight = c_bufHeight;
        m_aspect = 128.0 / 87.0;
        // Lines 303-310 never reach the buffer.
        for (size_t i = size_t(c_bufHeight - 8) * c_bufWidth; i < size_t(c_bufHeight) * c_bufWidth; i++)
            m_lineBuffer[i] = 0;
    } else {
        m_margin = 0;
        m_frameWidth = m_mode == 0 ? 240 : 256;
        m_frameHeight = 192;
        m_aspect = 81.0 / 55.0;
    }
}

// Closes the current capture and switches to the other one. A pending frame that was not taken in
// time is simply replaced by the newer one. While emulation is held without a forced update, the
// capture is not handed over and its lines are overwritten by the next frame; with a forced update
// the frame is built at once.
void Pk8000Renderer::renderFrame()
{
    bool isHeld = isEmulationHeld();
    if (!(isHeld && !m_isForcedUpdate)) {
        // The frame just finished waits to be taken; the next one is captured beside it.
        FrameCapture& frame = m_captures[m_curCapture];
        frame.visibleArea = m_visibleArea;
        frame.margin = m_margin;
        frame.width = m_frameWidth;
        frame.height = m_frameHeight;
        frame.aspect = m_aspect;
        m_isFramePending = true;
        m_curCapture ^= 1;
        if (isHeld)
            buildFrame();
    }
    m_captures[m_curCapture].recordCount = 0;
    prepareFrame();
}

void Pk8000Renderer::buildFrame()
{
    m_isFramePending = false;
    const FrameCapture& frame = m_captures[m_curCapture ^ 1];
    if (frame.visibleArea) {
        for (int i = 0; i < c_bufHeight; i++)
            if (frame.lines[i].drawn)
                drawLine(frame, i, m_lineBuffer + size_t(i) * c_bufWidth);
    } else {
        for (int r = 0; r < 192; r++)
            drawLine(frame, r + 71 - 23, m_lineBuffer + size_t(r) * c_bufWidth);
    }
    swapBuffers();
    uint32_t* pixels = CrtRenderer::prepareFrame(frame.width, frame.height);
    m_frame.aspectRatio = frame.aspect;
    // Rows are copied one at a time because the line buffer keeps its c_bufWidth stride even when
    // the frame is narrower.
    for (int y = 0; y < frame.height; y++)
        memcpy(pixels + size_t(y) * frame.width, m_lineBuffer + size_t(y) * c_bufWidth,
               size_t(frame.width) * sizeof(uint32_t));
}

// The drawing cost is paid here, once for each pending frame; asking again before the next frame
// ends returns the pixels without redrawing.
EmuPixelData Pk8000Renderer::getPixelData()
{
    if (m_isFramePending)
        buildFrame();
    return CrtRenderer::getPixelData();
}
