/*
 * Emulates the PK8000: video, ports, keyboard, bus waits, floppy and ROM-disk registers, and a CAS
 * loader. The renderer advances line by line on the emulation clock, copies the video memory of
 * each line into one of two captures, and turns a finished capture into pixels when the picture is
 * asked for. Port and register objects pass program writes to the renderer, which notes them by
 * their position in the line, so the time of a write matters. The renderer reports the frame
 * interrupt to the core, and the core passes it to the processor and draws the window.
 */
#include "Pk8000.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "AddrSpace.h"
#include "Cpu.h"
#include "EmuWindow.h"
#include "Emulation.h"
#include "Fdc1793.h"
#include "Pal.h"
#include "Platform.h"
#include "PrnWriter.h"
#include "SoundSource.h"
#include "TapeRedirector.h"
#include "WavReader.h"

namespace {

// Colour bits: 0 bright, 1 green, 2 blue, 3 red.
const uint32_t c_colorPalette[16] = {0x000000, 0x000000, 0x00A800, 0x00FF00, 0x0000A8, 0x0000FF, 0x00A8A8, 0x00FFFF,
                                     0xA80000, 0xFF0000, 0xA8A800, 0xFFFF00, 0xA800A8, 0xFF00FF, 0xA8A8A8, 0xFFFFFF};
// Two ramps of eight greys: indices 0-7 climb from black to EDEDED, and 8-15 start from black
// again and reach FFFFFF. Index 8, a dark red in colour, is therefore black here.
const uint32_t c_greyPalette[16] = {0x000000, 0x222222, 0x444444, 0x656565, 0x878787, 0xA9A9A9, 0xCBCBCB, 0xEDEDED,
                                    0x000000, 0x242424, 0x494949, 0x6D6D6D, 0x929292, 0xB6B6B6, 0xDBDBDB, 0xFFFFFF};


} // namespace

// ---- Core ----

EmuObject* Pk8000Core::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Pk8000Core;
}

void Pk8000Core::reset()
{
    m_intReq = false;
}

// The base class is asked first and only names it does not take are looked at here; false tells
// the caller that the name or value was not accepted. The other setProperty methods below follow
// the same order.
bool Pk8000Core::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (PlatformCore::setProperty(propertyName, values))
        return true;
    if (propertyName == "crtRenderer") {
        auto* renderer = findObjectOfClass<Pk8000Renderer>(values[0].asString(), "Pk8000Renderer");
        if (!renderer)
            return false;
        attachCrtRenderer(renderer);
        return true;
    }
    return false;
}

// Delivers the pending request if the processor accepts interrupts. Otherwise m_intReq stays set,
// and inte() tries again once the program enables them.
void Pk8000Core::takeInterrupt(int holdClocks)
{
    auto* cpu = m_platform ? dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu()) : nullptr;
    if (!cpu || !cpu->getInte())
        return;
    // Cleared before the restart, so that a call of inte() arriving meanwhile finds nothing
    // pending and cannot deliver the same request twice.
    m_intReq = false;
    // RST 7 calls address 0x0038.
    cpu->intRst(7);
    // The video circuit holds the bus while the interrupt vector is fetched.
    cpu->hrq(holdClocks * cpu->getKDiv());
}

// Acts on the start of the pulse only. The hold is 5 clocks in modes 1 and 2 and 7 in the others;
// a request delivered late through inte() takes 7 in each mode.
void Pk8000Core::vrtc(bool isActive)
{
    if (!isActive)
        return;
    m_intReq = true;
    takeInterrupt(m_crtRenderer && (m_crtRenderer->getMode() == 1 || m_crtRenderer->getMode() == 2) ? 5 : 7);
}

void Pk8000Core::inte(bool isActive)
{
    if (isActive && m_intReq)
        takeInterrupt(7);
}

void Pk8000Core::draw()
{
    if (!m_window || !m_crtRenderer)
        return;
    // Asking for the pixels is what converts a pending frame, so this call does the drawing work.
    m_window->drawFrame(m_crtRenderer->getPixelData());
    m_window->endDraw();
}

// ---- Renderer ----

Pk8000Renderer::Pk8000Renderer()
{
    // Clock ticks for one pixel at 5 MHz. At least 1, because position() divides by it.
    uint64_t freq = uint64_t(g_emulation->getFrequency());
    m_pixelTick = freq / 5000000;
    if (m_pixelTick == 0)
        m_pixelTick = 1;
    // The trailing parentheses clear the buffer to zero, which is black.
    m_lineBuffer = new uint32_t[size_t(c_bufWidth) * c_bufHeight]();
    m_lineRef = g_emulation->getCurClock();
    // The mode is set before prepareFrame(), which chooses the frame size and margin from it.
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

EmuObject* Pk8000Renderer::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Pk8000Renderer;
}

bool Pk8000Renderer::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (CrtRenderer::setProperty(propertyName, values))
        return true;
    if (propertyName == "screenMemoryBank") {
        if (!values[0].isInt())
            return false;
        Ram* ram = findObjectOfClass<Ram>(values[1].asString(), "Ram");
        if (!ram)
            return false;
        attachScreenMemoryBank(int(values[0].asInt()), ram);
        return true;
    }
    if (propertyName == "cpuWaits")
        return setLinkProperty(values, m_cpuWaits, "Pk8000CpuWaits");
    if (propertyName == "visibleArea")
        return setYesNo(values, m_visibleArea);
    if (propertyName == "colorMode") {
        if (values[0].asString() == "color")
            setColorMode(true);
        else if (values[0].asString() == "mono")
            setColorMode(false);
        else
            return false;
        return true;
    }
    return false;
}

std::string Pk8000Renderer::getPropertyStringValue(const std::string& propertyName)
{
    std::string value = CrtRenderer::getPropertyStringValue(propertyName);
    if (!value.empty())
        return value;
    if (propertyName == "visibleArea")
        return m_visibleArea ? "yes" : "no";
    if (propertyName == "colorMode")
        return m_colorMode ? "color" : "mono";
    // The bytes C3 97 are the multiplication sign in UTF-8. The literals are split after them
    // because a hex escape takes in every hex digit that follows: "\x976" would be read as one
    // number too large for a character.
    if (propertyName == "crtMode") {
        switch (m_mode) {
        case 0: return "Mode 0: 40\xC3\x97" "6\xC3\x97" "24\xC3\x97" "8@50.73Hz";
        case 1: return "Mode 1: 32\xC3\x97" "8\xC3\x97" "24\xC3\x97" "8@50.73Hz";
        case 2: return "Mode 2: 256\xC3\x97" "192@50.73Hz";
        default: return "Mode 3";
        }
    }
    return "";
}

// Keeps a pointer into the RAM object's memory rather than a copy, so the renderer sees program
// writes at once, and the RAM has to outlive its use here.
void Pk8000Renderer::attachScreenMemoryBank(int bank, Ram* ram)
{
    // A bank outside 0-3 is no part of the video circuit.
    if (bank < 0 || bank > 3 || !ram)
        return;
    // The circuit addresses 16 KiB of a bank; a smaller RAM is not taken.
    if (ram->getSize() < 0x4000)
        return;
    m_banks[bank] = ram->getDataPtr();
}

// Offsets wrap within the 16 KiB bank: 0x3C00 + 0x0500 = 0x4100 reads the byte at 0x0100. The sums
// in renderLine() rely on this and do no range check of their own.
uint8_t Pk8000Renderer::bankByte(unsigned offset) const
{
    // A bank never attached shows as zeros rather than reading through a null pointer.
    const uint8_t* bank = m_banks[m_bank & 3];
    return bank ? bank[offset & 0x3FFF] : 0;
}

const uint32_t* Pk8000Renderer::palette() const
{
    return m_colorMode ? c_colorPalette : c_greyPalette;
}

// Pixels passed since m_lineRef, from 0 to c_slots. The comparison comes first because an unsigned
// difference below zero would wrap to a huge number. operate() moves the reference at the end of a
// line's active part, so position 0 is the start of the interval before the next line's picture.
int Pk8000Renderer::position() const
{
    uint64_t now = g_emulation->getCurClock();
    uint64_t p = now > m_lineRef ? (now - m_lineRef) / m_pixelTick : 0;
    return p > uint64_t(c_slots) ? c_slots : int(p);
}

// Gives the colours in force to the positions not yet filled, up to upTo. Colour changes at
// positions 100 and 150 fill 0-99 with the first pair and 100-149 with the second. The offset
// rotates positions into slots: with 27, position 0 goes to slot 27 and position 293 to slot 0.
void Pk8000Renderer::fillColors(int upTo)
{
    for (int i = m_colorFill; i < upTo && i < c_slots; i++) {
        int slot = (i + m_offset) % c_slots;
        m_bgRecords[slot] = m_bgColor;
        m_fgRecords[slot] = m_fgColor;
    }
    // The mark only moves forward, so a smaller or negative upTo changes nothing.
    if (upTo > m_colorFill)
        m_colorFill = upTo;
}

// Works as fillColors() does, but takes the value from the caller. The slots hold 0 for a visible
// picture, 1 for blanked and 2 for a cell shown in its background colour.
void Pk8000Renderer::fillBlanks(int upTo, uint8_t value)
{
    for (int i = m_blankFill; i < upTo && i < c_slots; i++)
        m_blankRecords[(i + m_offset) % c_slots] = value;
    if (upTo > m_blankFill)
        m_blankFill = upTo;
}

// The part of the line already passed is filled with the old colours before the new ones replace
// them; in the other order a change in mid-line would recolour the whole line. The fields hold RGB
// values, not palette indices.
void Pk8000Renderer::setFgBgColors(unsigned fg, unsigned bg)
{
    fillColors(position());
    m_fgColor = palette()[fg & 0x0F];
    m_bgColor = palette()[bg & 0x0F];
}

void Pk8000Renderer::setBlanking(bool blanking)
{
    // The slots passed so far get the old state, so this has to come before the assignment.
    fillBlanks(position(), m_blanking ? 1 : 0);
    m_blanking = blanking;
}

// Colour registers take a write only in mode 1 while the screen is blanked; at other times it is
// dropped. The write also leaves a trace in the picture: the eight positions before it are marked
// 2. At position 100 the unfilled ones up to 91 become 1, and 92-99 become 2.
void Pk8000Renderer::setColorReg(unsigned index, uint8_t value)
{
    if (m_mode != 1 || !m_blanking)
        return;
    m_colorRegs[index & 0x1F] = value;
    int p = position();
    fillBlanks(p - 8, 1);
    // The start is held at 0 for a write within the first eight positions of a line. Marks left
    // there by a write just before are overwritten.
    for (int i = p - 8 > 0 ? p - 8 : 0; i < p && i < c_slots; i++)
        m_blankRecords[(i + m_offset) % c_slots] = 2;
    if (p > m_blankFill)
        m_blankFill = p;
}

// A change early enough in the line counts for the line about to be shown, a later one only from
// the next. In mode 0, with offset 27, the limit is position 53; in modes 1 and 2, with offset 33,
// it is 47.
void Pk8000Renderer::setScreenBank(unsigned bank)
{
    if (bank > 3)
        return;
    m_pendingBank = bank;
    if (position() + m_offset < 80)
        m_bank = bank;
}

// Follows the same limit as setScreenBank(): the pending value is always kept, and taken at once
// only early in the line.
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
    uint64_t freq = uint64_t(g_emulation->getFrequency());
    // A line lasts 320 pixels in each mode: 240 active and 80 at rest, or 256 and 64, since
    // 5000000 / 62500 = 80 and 5000000 / 78125 = 64. Both values have to change together to keep
    // the line length.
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

// Called twice for each line. The first call begins the active part; the second, at its end,
// captures the line and begins the rest. m_curClock is moved on by the length of the part just
// begun, which sets the time of the next call.
void Pk8000Renderer::operate()
{
    if (!m_phase) {
        if (m_line == 263 && m_platform && m_platform->getCore())
            m_platform->getCore()->vrtc(true);
        m_curClock += m_activeTicks;
        m_phase = true;
        // The heavier bus sharing applies only during the active part of modes 0 and 3; it is
        // switched off again at the end of the line.
        if (m_cpuWaits)
            m_cpuWaits->setActive(m_240);
        return;
    }
    // The line is captured before the pending bank and generator base are taken over, as they
    // belong to the line that follows.
    renderLine(m_line);
    // Lines run from 0 to 307. With 320 pixels each at 5 MHz that makes 5000000 / (320 * 308) =
    // 50.73 frames a second.
    if (m_line == 307) {
        m_line = 0;
        // The frame is made ready before the update is requested, so that the drawing it leads to
        // finds the new picture.
        renderFrame();
        g_emulation->screenUpdateReq();
    } else
        m_line++;
    m_bank = m_pendingBank;
    m_symGenBase = m_pendingSymGenBase;
    // Starts the change records of the next line. Marks and time reference move together: a
    // position measured from the new reference must not be compared with old marks.
    m_colorFill = m_blankFill = 0;
    m_lineRef = g_emulation->getCurClock();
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
    // With the border cropped away only picture lines are worth capturing.
    cap.drawn = m_visibleArea || picture;
    cap.picture = picture;
    cap.mode = uint8_t(m_mode);
    cap.fg = m_fgColor;
    cap.bg = m_bgColor;
    cap.blank = m_blanking ? 1 : 0;
    // -1 means that no change records belong to this line; drawLine() then uses the single values
    // stored above.
    cap.records = -1;
    // A line without changes needs no records: every slot holds the current values.
    cap.steadyColors = m_colorFill == 0;
    cap.steadyBlank = m_blankFill == 0;
    if (!cap.drawn)
        return;
    // The tail of the line gets the current values, so that every slot is valid before the records
    // are copied.
    if (!cap.steadyColors || !cap.steadyBlank) {
        fillColors(c_slots);
        fillBlanks(c_slots, cap.blank);
        // The vector grows to the largest number of changed lines met and is then reused, as only
        // recordCount goes back to 0 for a new frame. The line stores an index rather than a
        // pointer, since growing may move the elements.
        if (frame.recordCount >= int(frame.records.size()))
            frame.records.resize(size_t(frame.recordCount) + 1);
        Records& rec = frame.records[size_t(frame.recordCount)];
        memcpy(rec.bg, m_bgRecords, sizeof rec.bg);
        memcpy(rec.fg, m_fgRecords, sizeof rec.fg);
        memcpy(rec.blank, m_blankRecords, sizeof rec.blank);
        cap.records = frame.recordCount++;
    }
    if (!picture)
        return;
    int r = line - 71;
    int row = r / 8, scan = r & 7;
    switch (m_mode) {
    // Text rows lie 64 bytes apart though 40 are shown, and 24 rows need more than 1 KiB; clearing
    // bit 10 of the base puts it on a 2 KiB boundary. Code 0x41 at scan 5 takes its glyph byte at
    // 0x41 * 8 + 5 = 0x20D from the generator base.
    case 0:
        for (int col = 0; col < 40; col++) {
            uint8_t code = bankByte(unsigned(m_txtBase & 0xFBFF) + unsigned(row * 64 + col));
            cap.bytes[col] = bankByte(unsigned(m_symGenBase) + code * 8u + unsigned(scan));
        }
        break;
    // Rows are 32 bytes long here, and one colour register serves eight neighbouring codes:
    // 0x40-0x47 share register 8.
    case 1:
        for (int col = 0; col < 32; col++) {
            uint8_t code = bankByte(unsigned(m_txtBase) + unsigned(row * 32 + col));
            cap.colors[col] = m_colorRegs[code >> 3];
            cap.bytes[col] = bankByte(unsigned(m_symGenBase) + code * 8u + unsigned(scan));
        }
        break;
    case 2: {
        unsigned third = unsigned(r >> 6);
        for (int col = 0; col < 32; col++) {
            uint8_t name = bankByte(unsigned(m_symGenBase) + third * 256 + unsigned((r >> 3) & 7) * 32 + unsigned(col));
            unsigned cell = third * 2048 + name * 8u + unsigned(scan);
            cap.bytes[col] = bankByte(unsigned(m_grBase) + cell);
            cap.colors[col] = bankByte(unsigned(m_colBase) + cell);
        }
        break;
    }
    default:
        break;
    }
}

// Turns one captured line into pixels. It works from the capture and not from the live registers,
// which by now may belong to a later frame; only the palette is the current one.
void Pk8000Renderer::drawLine(const FrameCapture& frame, int index, uint32_t* out)
{
    const LineCapture& cap = frame.lines[index];
    const Records* rec = cap.records >= 0 ? &frame.records[size_t(cap.records)] : nullptr;
    // Without records the single colour pair is used, so rec is read only where it exists.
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
        // From here out points at the first picture pixel, and the mode branches need not know
        // about the margin.
        out += margin;
    } else if (cap.mode == 3) {
        for (int x = 0; x < 240; x++)
            out[x] = cap.bg;
        return;
    }
    switch (cap.mode) {
    case 0:
        // The glyph's top bit is the leftmost pixel, and six of its eight bits are shown.
        for (int col = 0; col < 40; col++) {
            uint8_t glyph = cap.bytes[col];
            uint32_t* cell = out + col * 6;
            if (steadyColors) {
                // The background XOR this difference gives the foreground, so with steady colours
                // a pixel takes one test and no record lookup.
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
            // Goes back to the start of the row, as out was moved past the margin. With mode 0's
            // margin of 19 the picture ends at 19 + 240 = 259, and columns 259 and 260 are the
            // last two of the buffer.
            uint32_t* row0 = out - margin;
            int s1 = (margin + 294) % c_slots, s2 = (margin + 295) % c_slots;
            row0[259] = glyph & 0x02 ? fgAt(s1) : bgAt(s1);
            row0[260] = glyph & 0x01 ? fgAt(s2) : bgAt(s2);
        }
        break;
    case 1:
        for (int col = 0; col < 32; col++) {
            uint8_t reg = cap.colors[col];
            // The low half of a colour byte is the foreground and the high half the background;
            // mode 2 divides its bytes in the same way.
            uint32_t fg = pal[reg & 0x0F], bg = pal[reg >> 4];
            uint8_t glyph = cap.bytes[col];
            uint32_t* cell = out + col * 8;
            for (int b = 0; b < 8; b++) {
                uint8_t blank = cap.steadyBlank || !rec ? cap.blank : rec->blank[54 + col * 8 + b];
                // A slot of 1 shows palette entry 15, 2 shows the cell's background, and 0 shows
                // the glyph.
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

// Fixes margin, size and aspect for the frame about to be captured, from the mode and cropping of
// this moment. A change of either within the frame alters these only at the next one.
void Pk8000Renderer::prepareFrame()
{
    if (m_visibleArea) {
        // The margin depends on the picture width: 5 + 256 fills the 261 columns, and 19 + 240
        // leaves two of them for the last glyph's spare bits.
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

// Closes the capture just filled and begins the next. During a pause or a debugger stop the
// finished capture is thrown away unless an update is forced, so the picture on screen stays as it
// was.
void Pk8000Renderer::renderFrame()
{
    bool isHeld = g_emulation->getPausedState() || g_emulation->getDebugRequest();
    if (!(isHeld && !m_isForcedUpdate)) {
        // The frame just finished waits to be taken; the next one is captured beside it.
        FrameCapture& frame = m_captures[m_curCapture];
        // The geometry is stored with the capture because prepareFrame() below may change the
        // fields before the frame is drawn.
        frame.visibleArea = m_visibleArea;
        frame.margin = m_margin;
        frame.width = m_frameWidth;
        frame.height = m_frameHeight;
        frame.aspect = m_aspect;
        m_isFramePending = true;
        // The captures swap before buildFrame(), which takes the one not being filled. If nobody
        // asked for the previous frame it is overwritten without ever being converted.
        m_curCapture ^= 1;
        if (isHeld)
            buildFrame();
    }
    // This is the capture to be filled next; it is the same one again when the frame was
    // discarded.
    m_captures[m_curCapture].recordCount = 0;
    prepareFrame();
}

// Draws the waiting capture into the line buffer and from there into the frame handed out. It uses
// the sizes stored in the capture, which may differ from those of the frame now being captured.
void Pk8000Renderer::buildFrame()
{
    m_isFramePending = false;
    const FrameCapture& frame = m_captures[m_curCapture ^ 1];
    if (frame.visibleArea) {
        // Lines captured while the border was cropped hold no data and are skipped.
        for (int i = 0; i < c_bufHeight; i++)
            if (frame.lines[i].drawn)
                drawLine(frame, i, m_lineBuffer + size_t(i) * c_bufWidth);
    } else {
        // The first picture line, 71, sits at index 48 of the capture.
        for (int r = 0; r < 192; r++)
            drawLine(frame, r + 71 - 23, m_lineBuffer + size_t(r) * c_bufWidth);
    }
    // The buffers are swapped before the new pixels are requested and written.
    swapBuffers();
    uint32_t* pixels = CrtRenderer::prepareFrame(frame.width, frame.height);
    m_frame.aspectRatio = frame.aspect;
    // Copied row by row, because buffer rows lie c_bufWidth apart while those of the frame follow
    // each other at its own width.
    for (int y = 0; y < frame.height; y++)
        memcpy(pixels + size_t(y) * frame.width, m_lineBuffer + size_t(y) * c_bufWidth,
               size_t(frame.width) * sizeof(uint32_t));
}

// A pending frame is converted on the first request; further requests before the next frame get
// the same pixels without new work.
EmuPixelData Pk8000Renderer::getPixelData()
{
    if (m_isFramePending)
        buildFrame();
    return CrtRenderer::getPixelData();
}

// ---- Video-control PPI ----

EmuObject* Pk8000Ppi8255Circuit2::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Pk8000Ppi8255Circuit2;
}

bool Pk8000Ppi8255Circuit2::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (Ppi8255Circuit::setProperty(propertyName, values))
        return true;
    if (propertyName == "crtRenderer")
        return setLinkProperty(values, m_crtRenderer, "Pk8000Renderer");
    return false;
}

void Pk8000Ppi8255Circuit2::setPortA(uint8_t value)
{
    if (!m_crtRenderer)
        return;
    // 0x60 has bits 5-4 equal to 2, which selects mode 0, and bits 7-6 equal to 1, which selects
    // bank 1.
    static const unsigned modes[4] = {1, 2, 0, 3}; // by bits 5-4
    // The mode goes first, because setScreenBank() judges the position in the line with the offset
    // that setMode() chooses.
    m_crtRenderer->setMode(modes[(value >> 4) & 3]);
    m_crtRenderer->setScreenBank(value >> 6);
}

// Bit 4 clear blanks the screen. A byte is printed when bit 7 falls from 1 to 0; holding it low
// does not print again, which is why the last level is kept in m_strobe.
void Pk8000Ppi8255Circuit2::setPortC(uint8_t value)
{
    if (m_crtRenderer)
        m_crtRenderer->setBlanking(!(value & 0x10));
    bool strobe = (value & 0x80) != 0;
    if (m_strobe && !strobe && g_emulation->getPrnWriter())
        g_emulation->getPrnWriter()->printByte(m_printerData);
    m_strobe = strobe;
}

// ---- Video registers ----

bool Pk8000VideoRegister::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (AddressableDevice::setProperty(propertyName, values))
        return true;
    if (propertyName == "crtRenderer")
        return setLinkProperty(values, m_crtRenderer, "Pk8000Renderer");
    return false;
}

// The value is kept even with no renderer linked. The check here also covers the apply() methods
// below, which use the renderer without testing it.
void Pk8000VideoRegister::writeByte(int addr, uint8_t value)
{
    (void)addr;
    m_value = value;
    if (m_crtRenderer)
        apply(value);
}

EmuObject* Pk8000ColorSelector::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Pk8000ColorSelector;
}

void Pk8000ColorSelector::apply(uint8_t value)
{
    // 0x1F selects foreground 15 on background 1.
    m_crtRenderer->setFgBgColors(value & 0x0F, value >> 4);
}

EmuObject* Pk8000TxtBufSelector::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Pk8000TxtBufSelector;
}

void Pk8000TxtBufSelector::apply(uint8_t value)
{
    // The low four bits choose one of sixteen 1 KiB steps: 0x0F gives 0x3C00.
    m_crtRenderer->setTxtBufferBase(uint16_t((value & 0x0F) * 1024));
}

EmuObject* Pk8000SymGenBufSelector::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Pk8000SymGenBufSelector;
}

void Pk8000SymGenBufSelector::apply(uint8_t value)
{
    // Bits 1-3 choose one of eight 2 KiB steps, so 0x0E gives 0x3800; the mask drops bit 0 and the
    // upper bits.
    m_crtRenderer->setSymGenBufferBase(uint16_t((value << 10) & 0x3800));
}

EmuObject* Pk8000GrBufSelector::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Pk8000GrBufSelector;
}

void Pk8000GrBufSelector::apply(uint8_t value)
{
    // The bit is inverted: set selects the lower half of the bank, clear the upper half at 0x2000.
    // The colour table selector below does the same.
    m_crtRenderer->setGrBufferBase(value & 0x08 ? 0 : 0x2000);
}

EmuObject* Pk8000ColBufSelector::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Pk8000ColBufSelector;
}

void Pk8000ColBufSelector::apply(uint8_t value)
{
    m_crtRenderer->setColBufferBase(value & 0x08 ? 0 : 0x2000);
}

EmuObject* Pk8000Mode1ColorMem::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Pk8000Mode1ColorMem;
}

bool Pk8000Mode1ColorMem::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (AddressableDevice::setProperty(propertyName, values))
        return true;
    if (propertyName == "crtRenderer")
        return setLinkProperty(values, m_crtRenderer, "Pk8000Renderer");
    return false;
}

// Only the low five address bits count. The renderer decides whether the write is taken, so one
// made outside blanking or mode 1 has no effect.
void Pk8000Mode1ColorMem::writeByte(int addr, uint8_t value)
{
    if (m_crtRenderer)
        m_crtRenderer->setColorReg(unsigned(addr) & 0x1F, value);
}

uint8_t Pk8000Mode1ColorMem::readByte(int addr)
{
    return m_crtRenderer ? m_crtRenderer->getColorReg(unsigned(addr) & 0x1F) : 0;
}

// ---- Keyboard ----

namespace {

// The first index is the row number that the main PPI puts on port C, the second the bit within
// the row. processKey() searches this table, so a key's place here is its wiring.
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

EmuObject* Pk8000Keyboard::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Pk8000Keyboard;
}

void Pk8000Keyboard::resetKeys()
{
    memset(m_rows, 0, sizeof m_rows);
    m_rowNo = 0;
    m_joystick = 0;
}

// Updates the joystick and the matrix from one key event. The joystick part does not end the
// search, so without the numpad setting a cursor key moves the stick and is typed as well.
void Pk8000Keyboard::processKey(EmuKey key, bool pressed)
{
    if (key == EmuKey::None)
        return;
    auto* layout = m_platform ? dynamic_cast<Pk8000KbdLayout*>(m_platform->getKbdLayout()) : nullptr;
    bool numpad = layout && layout->numpadJoystick();
    // The order in both lists is the order of the joystick bits: 0 up, 1 down, 2 left, 3 right,
    // then the two fire buttons at 4 and 5.
    static const EmuKey padKeys[6] = {EmuKey::JoyUp, EmuKey::JoyDown, EmuKey::JoyLeft,
                                      EmuKey::JoyRight, EmuKey::JoyFire1, EmuKey::JoyFire2};
    static const EmuKey cursorKeys[6] = {EmuKey::Up, EmuKey::Down, EmuKey::Left,
                                         EmuKey::Right, EmuKey::Space, EmuKey::Enter};
    const EmuKey* joyKeys = numpad ? padKeys : cursorKeys;
    for (int bit = 0; bit < 6; bit++)
        if (joyKeys[bit] == key) {
            if (pressed)
                m_joystick |= uint8_t(1 << bit);
            else
                m_joystick &= uint8_t(~(1 << bit));
        }
    // A set bit means a pressed key. The search stops at the first match.
    for (int row = 0; row < 10; row++)
        for (int bit = 0; bit < 8; bit++)
            if (c_pk8000Matrix[row][bit] == key) {
                if (pressed)
                    m_rows[row] |= uint8_t(1 << bit);
                else
                    m_rows[row] &= uint8_t(~(1 << bit));
                return;
            }
}

EmuObject* Pk8000KbdLayout::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Pk8000KbdLayout;
}

bool Pk8000KbdLayout::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (KbdLayout::setProperty(propertyName, values))
        return true;
    if (propertyName == "numpadJoystick")
        return setYesNo(values, m_numpadJoystick);
    return false;
}

std::string Pk8000KbdLayout::getPropertyStringValue(const std::string& propertyName)
{
    std::string value = KbdLayout::getPropertyStringValue(propertyName);
    if (!value.empty())
        return value;
    if (propertyName == "numpadJoystick")
        return m_numpadJoystick ? "yes" : "no";
    return "";
}

EmuKey Pk8000KbdLayout::translateKey(PalKeyCode code)
{
    // These keys are settled before the common table is asked, so this machine's choice wins
    // whatever that table says. The second switch below serves only keys the common table leaves
    // without a meaning.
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
    switch (code) {
    case PalKeyCode::F6: return EmuKey::Underscore;
    case PalKeyCode::F8:
    case PalKeyCode::Menu: return EmuKey::AuxF8;
    case PalKeyCode::F10: return EmuKey::AuxF10;
    case PalKeyCode::F11: return EmuKey::AuxF11;
    case PalKeyCode::F12: return EmuKey::AuxF12;
    case PalKeyCode::NumSlash: return EmuKey::Delete;
    case PalKeyCode::NumStar: return EmuKey::Insert;
    case PalKeyCode::NumMinus: return EmuKey::ClearScreen;
    case PalKeyCode::Num1: return EmuKey::Home;
    case PalKeyCode::Num3: return EmuKey::Pad3;
    case PalKeyCode::Num5: return EmuKey::Menu;
    case PalKeyCode::Num7: return EmuKey::Pad7;
    case PalKeyCode::Num9: return EmuKey::Pad9;
    case PalKeyCode::NumPoint: return EmuKey::PadPoint;
    case PalKeyCode::LCtrl:
    case PalKeyCode::RCtrl: return EmuKey::Ctrl;
    default: return EmuKey::None;
    }
}

EmuKey Pk8000KbdLayout::translateUnicodeKey(unsigned ch, PalKeyCode code, bool& shift, bool& cyrillic, bool& ctrl)
{
    (void)ctrl;
    // The numpad's operator keys have machine keys of their own in translateKey(), so the
    // characters they produce must not be typed.
    if (code == PalKeyCode::NumSlash || code == PalKeyCode::NumStar || code == PalKeyCode::NumMinus)
        return EmuKey::None;
    if (ch == '_') {
        shift = true;
        cyrillic = false;
        return EmuKey::Underscore;
    }
    EmuKey key = translateCommonUnicodeKeys(ch, shift, cyrillic);
    // The PK8000 puts the punctuation on its digit keys the other way round, and ? on its
    // /? key unshifted (the ROM shows ? for the key alone).
    if ((int(key) >= int(EmuKey::Digit0) && int(key) <= int(EmuKey::Digit9)) || key == EmuKey::Slash)
        shift = !shift;
    return key;
}

// ---- Main PPI ----

EmuObject* Pk8000Ppi8255Circuit1::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Pk8000Ppi8255Circuit1;
}

bool Pk8000Ppi8255Circuit1::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (Ppi8255Circuit::setProperty(propertyName, values))
        return true;
    if (propertyName == "bank") {
        if (!values[0].isInt())
            return false;
        auto* mapper = findObjectOfClass<AddrSpaceMapper>(values[1].asString(), "AddrSpaceMapper");
        if (!mapper)
            return false;
        attachAddrSpaceMapper(int(values[0].asInt()), mapper);
        return true;
    }
    if (propertyName == "keyboard")
        return setLinkProperty(values, m_keyboard, "Pk8000Keyboard");
    if (propertyName == "tapeSoundSource" || propertyName == "beepSoundSource") {
        auto* source = findObjectOfClass<GeneralSoundSource>(values[0].asString(), "GeneralSoundSource");
        if (!source)
            return false;
        (propertyName == "tapeSoundSource" ? m_tapeSoundSource : m_beepSoundSource) = source;
        return true;
    }
    return false;
}

// An index outside 0-3 is ignored. A null mapper empties its window, and setPortA() passes over
// it.
void Pk8000Ppi8255Circuit1::attachAddrSpaceMapper(int index, AddrSpaceMapper* mapper)
{
    if (index < 0 || index > 3)
        return;
    m_mappers[index] = mapper;
    // The firmware switches its windows a few times a second at most: the processor may
    // then reach the selected memories in place.
    if (mapper)
        mapper->setSeenThrough(true);
}

// Two bits choose the page of each window, the lowest pair for window 0: 0xE4 puts pages 0, 1, 2
// and 3 into windows 0 to 3.
void Pk8000Ppi8255Circuit1::setPortA(uint8_t value)
{
    for (int k = 0; k < 4; k++)
        if (m_mappers[k])
            m_mappers[k]->setCurPage((value >> (2 * k)) & 3);
}

// Reads the row last selected through port C, so the program has to write the row number first.
// Without a keyboard the port reads FF.
int Pk8000Ppi8255Circuit1::getPortB()
{
    return m_keyboard ? m_keyboard->getMatrixRowState() : 0xFF;
}

// One byte carries the keyboard row in bits 0-3, the tape output in bit 6 and the beeper in bit 7.
// The tape level goes both to a sound source, to be heard, and to the core as tape output.
void Pk8000Ppi8255Circuit1::setPortC(uint8_t value)
{
    if (m_keyboard)
        m_keyboard->setMatrixRowNo(value & 0x0F);
    if (m_beepSoundSource)
        m_beepSoundSource->setValue(value & 0x80 ? 1 : 0);
    if (m_tapeSoundSource)
        m_tapeSoundSource->setValue(value & 0x40 ? 1 : 0);
    if (m_platform && m_platform->getCore())
        m_platform->getCore()->tapeOut((value & 0x40) != 0);
}

// ---- Input port ----

EmuObject* Pk8000InputRegister::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Pk8000InputRegister;
}

bool Pk8000InputRegister::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (AddressableDevice::setProperty(propertyName, values))
        return true;
    if (propertyName == "keyboard")
        return setLinkProperty(values, m_keyboard, "Pk8000Keyboard");
    return false;
}

// Bits 0-5 are the joystick and bit 7 is the level read from the tape recording; bit 6 reads 0.
// With no recording open bit 7 is 0 too.
uint8_t Pk8000InputRegister::readByte(int addr)
{
    (void)addr;
    uint8_t value = m_keyboard ? uint8_t(m_keyboard->getJoystick() & 0x3F) : 0;
    if (g_emulation->getWavReader() && g_emulation->getWavReader()->getCurValue())
        value |= 0x80;
    return value;
}

// ---- Wait states ----

namespace {

// The instruction groups of the bus-stall tables, with their entries for
// 03 ROM, 12 ROM, 03 RAM, 12 RAM.
enum WaitGroup {
    // The order is that of the rows in c_groupWaits, and WgCount sizes that table: a new group
    // needs its row at the same place.
    WgSimple, WgMovRr, WgMemRead, WgMemWrite, WgDad, WgJump, WgIncM, WgLda, WgSta, WgLhld, WgShld, WgPush, WgRst,
    WgCall, WgOut, WgIn, WgXthl, WgCondRet, WgCondCall, WgCount
};

// The 03 columns apply while the wait object is active and the 12 columns otherwise. LDA fetched
// from RAM, for example, takes 11 states when active and 7 when not.
const uint8_t c_groupWaits[WgCount][4] = {
    {1, 1, 2, 4}, {1, 1, 1, 3}, {2, 2, 5, 5}, {5, 5, 5, 5}, {1, 1, 2, 2}, {3, 3, 8, 6}, {5, 6, 8, 10},
    {4, 4, 11, 7}, {5, 7, 11, 11}, {5, 5, 14, 8}, {8, 12, 14, 16}, {7, 9, 10, 9}, {6, 8, 10, 9},
    {9, 11, 13, 15}, {4, 4, 5, 10}, {3, 3, 5, 6}, {9, 10, 12, 18}, {1, 1, 1, 3}, {3, 3, 7, 5},
};

// Sorts an 8080 opcode into its group by its bit fields: a register field of 6 means memory at HL.
// The ranges are tested in turn, so the last part deals only with C0-FF.
WaitGroup groupOf(int op)
{
    if (op >= 0x40 && op <= 0x7F) {
        // HLT sits where MOV M,M would be and has to be picked out before the memory tests, which
        // would match it.
        if (op == 0x76)
            return WgSimple; // HLT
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
        case 0x02: return op == 0x22 ? WgShld : op == 0x32 ? WgSta : WgMemWrite; // STAX
        case 0x0A: return op == 0x2A ? WgLhld : op == 0x3A ? WgLda : WgMemRead; // LDAX
        case 0x03: case 0x0B: return WgMovRr; // INX, DCX
        case 0x09: return WgDad;
        case 0x07: case 0x0F: return WgSimple; // rotates, DAA, CMA, STC, CMC
        default: break;
        }
        // INR, DCR, MVI
        bool memory = (op & 0x38) == 0x30;
        // 34, 35 and 36 work on memory at HL. MVI to a register also counts as a memory read,
        // because it fetches its operand byte.
        if ((op & 0x07) == 6)
            return memory ? WgIncM : WgMemRead;
        return memory ? WgIncM : WgMovRr;
    }
    // The low three bits settle the regular columns of C0-FF; the irregular opcodes, ending in 1,
    // 3 or 5, are left for the switch after it.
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
    // On the 8080, CB acts as JMP and D9 as RET, just as DD, ED and FD below act as CALL.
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
    // The groups are spread into four tables by opcode once, so that each instruction later costs
    // a single lookup.
    for (int op = 0; op < 256; op++) {
        const uint8_t* w = c_groupWaits[groupOf(op)];
        m_waits03Rom[op] = w[0];
        m_waits12Rom[op] = w[1];
        m_waits03Ram[op] = w[2];
        m_waits12Ram[op] = w[3];
    }
}

EmuObject* Pk8000CpuWaits::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Pk8000CpuWaits;
}

// A tag of 0 stands for code in ROM, any other for RAM. Conditional returns and calls are handled
// before the tables, because their waits depend on whether the branch was taken, and only the
// clock count tells that.
int Pk8000CpuWaits::getCpuWaitStates(int tag, int opcode, int clocks)
{
    bool ram = tag != 0;
    opcode &= 0xFF;
    // A return not taken lasts 5 clocks. From RAM with the waits active it gets 1 state, and a
    // taken one 7.
    if ((opcode & 0xC7) == 0xC0) {
        if (clocks == 5)
            return ram ? (m_active ? 1 : 3) : 1;
        return ram ? (m_active ? 7 : 5) : 3;
    }
    // A call not taken lasts 11 clocks; any other count is treated as taken.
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

EmuObject* Pk8000FddControlRegister::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Pk8000FddControlRegister;
}

bool Pk8000FddControlRegister::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (AddressableDevice::setProperty(propertyName, values))
        return true;
    if (propertyName == "fdc")
        return setLinkProperty(values, m_fdc, "Fdc1793");
    return false;
}

void Pk8000FddControlRegister::writeByte(int addr, uint8_t value)
{
    (void)addr;
    if (!m_fdc)
        return;
    // The reset comes first, so that the drive and head from the same byte are set after it. 0xD0
    // resets the controller and then selects drive 1, head 1.
    if (value & 0x80)
        m_fdc->reset();
    m_fdc->setDrive((value >> 6) & 1);
    m_fdc->setHead((value >> 4) & 1);
}

EmuObject* Pk8000FdcStatusRegisters::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Pk8000FdcStatusRegisters;
}

bool Pk8000FdcStatusRegisters::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (AddressableDevice::setProperty(propertyName, values))
        return true;
    if (propertyName == "fdc")
        return setLinkProperty(values, m_fdc, "Fdc1793");
    return false;
}

uint8_t Pk8000FdcStatusRegisters::readByte(int addr)
{
    (void)addr;
    if (!m_fdc)
        return m_status[0];
    // The two controller signals form an index: data request counts 2 and interrupt request 1, so
    // both together read entry 3. Without a controller the register reads entry 0, as when neither
    // is raised.
    return m_status[(m_fdc->getDrq() ? 2 : 0) + (m_fdc->getIntrq() ? 1 : 0)];
}

// ---- ROM disk ----

// The size is the capacity of the slot: an image smaller than that is the whole ROM disk
// (its missing pages read FF), one larger is cut to it.
Pk8000RomDisk::Pk8000RomDisk(const std::string& fileName, unsigned size)
{
    int fileSize = 0;
    uint8_t* image = palReadFile(fileName, fileSize, true);
    // A missing or empty image is reported but still leaves a usable object: m_image stays null
    // and reads return FF.
    if (!image || fileSize <= 0) {
        std::string fullName = palMakeFullFileName(fileName);
        emuLog << "ROM disk image not found: " << fullName << "\n";
        if (g_emulation)
            g_emulation->reportMissingFile(fullName, 16384, -1); // at least one page
        delete[] image;
        return;
    }
    if (unsigned(fileSize) > size)
        emuLog << "ROM disk image longer than " << size << " bytes, cut: " << palMakeFullFileName(fileName) << "\n";
    // Whole pages: a page the image only begins reads FF past its end.
    unsigned bytes = std::min(unsigned(fileSize), size);
    // An image of 20000 bytes in a 65536-byte slot is rounded up to two pages, 32768 bytes; the
    // last 12768 of them keep the FF written below.
    m_size = std::min((bytes + 0x3FFFu) & ~0x3FFFu, (size + 0x3FFFu) & ~0x3FFFu);
    m_image = new uint8_t[m_size];
    std::memset(m_image, 0xFF, m_size);
    std::memcpy(m_image, image, bytes);
    delete[] image;
}

// The size must be from 1 byte to 16 MiB. The range is tested before the allocation is charged and
// before the conversion to unsigned, where a negative number would turn into a huge one.
EmuObject* Pk8000RomDisk::create(const EmuValuesList& parameters)
{
    if (!parameters[1].isInt() || parameters[1].asInt() <= 0 || parameters[1].asInt() > 0x1000000 ||
        !chargeConfigAllocation(parameters[1].asInt(), "Pk8000RomDisk"))
        return nullptr;
    return new Pk8000RomDisk(parameters[0].asString(), unsigned(parameters[1].asInt()));
}

// The address wraps within the 16 KiB page: page 3 at 0x4010 reads byte 49152 + 16 = 49168. The
// sum has 64 bits, so a page number cannot overflow it.
uint8_t Pk8000RomDisk::readByte(int addr)
{
    // A page beyond the image reads as an empty ROM.
    uint64_t p = uint64_t(unsigned(addr) & 0x3FFF) + uint64_t(m_page) * 16384;
    return m_image && p < m_size ? m_image[p] : 0xFF;
}

// The pointer is good for the current page only and has to be fetched again after a page change.
// It is null when the page lies beyond the image.
uint8_t* Pk8000RomDisk::getDataPtr()
{
    uint64_t p = uint64_t(m_page) * 16384;
    return m_image && p < m_size ? m_image + p : nullptr;
}

// Unlike readByte(), the offset is not wrapped, so it may run on into the following pages. A
// negative one becomes a large unsigned number and gives null.
uint8_t* Pk8000RomDisk::operator[](int offset)
{
    uint64_t p = uint64_t(m_page) * 16384 + uint64_t(unsigned(offset));
    return m_image && p < m_size ? m_image + p : nullptr;
}

EmuObject* Pk8000RomDiskSelector::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Pk8000RomDiskSelector;
}

bool Pk8000RomDiskSelector::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (AddressableDevice::setProperty(propertyName, values))
        return true;
    if (propertyName == "romDisk")
        return setLinkProperty(values, m_romDisk, "Pk8000RomDisk");
    return false;
}

void Pk8000RomDiskSelector::writeByte(int addr, uint8_t value)
{
    (void)addr;
    // The whole byte is the page number, which reaches 256 pages or 4 MiB.
    if (m_romDisk)
        m_romDisk->setPage(value);
}

// ---- Program loader ----

namespace {

// Reads a 16-bit word, low byte first.
int word(const uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

} // namespace

Pk8000FileLoader::Pk8000FileLoader()
{
    m_multiblockAvailable = true;
}

EmuObject* Pk8000FileLoader::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new Pk8000FileLoader;
}

// Loads a CAS file straight into memory: type D0 is a binary block with its own addresses, D3 a
// BASIC program. Damage is refused before the first write to the machine's memory, so a refused
// file leaves that memory as it was; a new check belongs above the writes too.
bool Pk8000FileLoader::loadFile(const std::string& fileName, bool run)
{
    int size = 0;
    std::unique_ptr<uint8_t[]> buf = readWholeFile(fileName, size);
    if (!buf)
        return false;
    // The buffer belongs to the unique pointer, so each return from here on frees it.
    if (!m_as)
        return refuse(fileName, "The PK8000 loader has no address space to load into");
    TapeFileParser parser(buf.get(), size);
    int headerPos = 0, headerLen = 0;
    if (size <= 38 || parser.getFormat() != TapeFileParser::MsxCas || !parser.getNextBlock(headerPos, headerLen))
        return refuse(fileName, "Not a CAS tape file (no block header at its start, or shorter than 39 bytes)");
    const uint8_t* data = buf.get();
    uint8_t type = data[headerPos];
    if (type != 0xD0 && type != 0xD3)
        return true; // ASCII and data files are read by the machine's own tape routines
    // The first of the ten bytes is the type itself, so the comparison starts at the second.
    for (int i = headerPos + 1; i < headerPos + 10; i++)
        if (data[i] != type)
            return refuse(fileName, "Damaged CAS file header (the type byte is not repeated ten times)");
    // The program block's marker follows the ten type bytes and the six of the name at once
    // (at 24) or after padding to 32; a 1F at 24 is the start of the marker, whole or damaged.
    int expectedBlock = data[24] == 0x1F ? 24 : 32;
    int pos = 0, blockLen = 0;
    // The parser gives the position after the eight-byte marker, so the data must begin at 32 or
    // 40.
    if (!parser.getNextBlock(pos, blockLen) || pos != expectedBlock + 8)
        return refuse(fileName, "Damaged CAS file (no data block after the file header)");
    // Back to the start of the marker, from which the wrapper's offsets below are counted.
    int block = pos - 8;
    auto* cpu = m_platform ? dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu()) : nullptr;
    int nextBlock = size;

    if (type == 0xD0) {
        if (pos + 6 > size)
            return refuse(fileName, "Damaged CAS file (the program block has no address words)");
        // The end address is exclusive: a block from 0x8000 to 0x8100 has 256 bytes.
        int begin = word(data + pos), end = word(data + pos + 2), entry = word(data + pos + 4);
        int dataPos = pos + 6;
        int len = end - begin;
        if (begin == 0xF6D0) {
            // A loader wrapper: the real block follows the wrapper's own code. Every byte the
            // wrapper form reads lies inside the file, the three words included.
            if (block + 111 > size)
                return refuse(fileName, "Damaged CAS file (the loader wrapper is cut short)");
            // The wrapper's second word is a length, while that of a plain block is an end
            // address.
            begin = word(data + block + 105);
            len = word(data + block + 107);
            entry = word(data + block + 109);
            dataPos = block + 111;
            if (size - (pos + 6) <= 95 || size - (pos + 20) < len)
                return refuse(fileName, "Damaged CAS file (" + std::to_string(len) + " program bytes announced, " +
                                            std::to_string(size - dataPos) + " present)");
            nextBlock = block + 117;
        } else
            nextBlock = dataPos + (len > 0 ? len : 0);
        if (len < 0)
            return refuse(fileName, "Damaged CAS file (the program ends before it begins)");
        if (dataPos + len == size + 1) {
            // A recording cut a moment early loses the block's last byte, often a byte the
            // program never reads: the bytes present are loaded, and the user is told.
            note(fileName, "The last block is 1 byte shorter than its header says: the " +
                               std::to_string(size - dataPos) + " bytes present were loaded");
            len = size - dataPos;
            nextBlock = size;
        } else if (dataPos + len > size) {
            return refuse(fileName, "Damaged CAS file (the last block is " + std::to_string(dataPos + len - size) +
                                        " bytes shorter than its header says)");
        }
        // Start-up comes before the copy below, so that whatever it writes to memory cannot
        // overwrite the program. The program counter is set after it, as running the machine moves
        // the counter.
        if (run && cpu) {
            m_as->writeByte(0x4000, 0);
            m_as->writeByte(0x4001, 0);
            warmUpForRun();
            cpu->setPC(uint16_t(entry));
            cpu->enableHooks();
        }
        for (int i = 0; i < len; i++)
            m_as->writeByte((begin + i) & 0xFFFF, data[dataPos + i]);
    } else {
        int dataLen = size - pos;
        // The limit is 0xEEFF - 0x4000 = 44799. It is applied to everything up to the end of the
        // file, later tape blocks included.
        if (dataLen > 44799)
            return refuse(fileName, "The BASIC program is too large for the machine's memory (" +
                                        std::to_string(dataLen) + " bytes, at most 44799)");
        m_as->writeByte(0x4000, 0);
        m_as->writeByte(0x4001, 0);
        if (cpu) {
            warmUpForRun();
            cpu->enableHooks();
        }
        m_as->writeByte(0x4000, 0);
        // The program text is copied along its chain of line links, so that trailing bytes
        // of the tape block (filler, the next header) never reach memory.
        int addr = 0x4001;
        int src = pos;
        int linkAddr = 0x4001;
        int last = 0x4000;
        // The copy ends at the end of the file, at the memory limit or at a zero link. With bytes
        // 10 40 at 0x4001 the next link is expected at 0x4010. addr only rises, so a link pointing
        // backwards is never met again and cannot make the loop endless.
        while (src < size && addr < 0xEEFF) {
            uint8_t b = data[src++];
            m_as->writeByte(addr, b);
            last = addr;
            if (addr == linkAddr + 1) {
                // The high byte of the current link: the next link sits where it points.
                int link = m_as->readByte(linkAddr) | (b << 8);
                // A zero link ends the program; its high byte is already written and counted in
                // last.
                if (link == 0)
                    break;
                linkAddr = link;
            }
            addr++;
        }
        // The next tape block is looked for right after the last byte copied.
        nextBlock = src;
        // With the last byte at 0x4123 this gives 0x4224. At the memory limit the last byte is
        // 0xEEFE, and the fixed value equals the same sum, 0xEFFF.
        int e = addr >= 0xEEFF ? 0xEFFF : last + 0x101;
        if (cpu) {
            // The same address goes into three neighbouring words, low byte first.
            for (int p = 0xF930; p <= 0xF934; p += 2) {
                m_as->writeByte(p, uint8_t(e));
                m_as->writeByte(p + 1, uint8_t(e >> 8));
            }
            if (run) {
                // The command bytes go where the word at 0xFA2C points, and the word at 0xFA2A is
                // set just past them: with 0xFBF0 the bytes fill 0xFBF0-0xFBF3 and the second word
                // becomes 0xFBF4.
                int kbd = m_as->readByte(0xFA2C) | (m_as->readByte(0xFA2D) << 8);
                static const uint8_t runCmd[4] = {0x52, 0x55, 0x4E, 0x0D};
                for (int i = 0; i < 4; i++)
                    m_as->writeByte((kbd + i) & 0xFFFF, runCmd[i]);
                m_as->writeByte(0xFA2A, uint8_t(kbd + 4));
                m_as->writeByte(0xFA2B, uint8_t((kbd + 4) >> 8));
            }
            // The machine runs on from this address for a while with its hooks off, so that they
            // cannot step in during that stretch; they are switched on again at once afterwards.
            // The tick count is multiplied by getKDiv() to turn processor clocks into emulation
            // ticks.
            cpu->setPC(0x030D);
            cpu->disableHooks();
            g_emulation->exec(uint64_t(cpu->getKDiv()) * runTicks(100000), true);
            cpu->enableHooks();
        }
    }

    // What follows the loaded block is left for the program to read as tape, but only when it was
    // started and bytes remain.
    if (run && nextBlock < size)
        continueOnTape(fileName, nextBlock);
    return true;
}
