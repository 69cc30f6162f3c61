/*
 * Emulates what is particular to the Orion-128: its screen, its control registers and the loading
 * of its program files. The registers split a written byte into bit fields and pass them to the
 * memory mapper, the renderer or the floppy controller. The renderer keeps the latest screen base,
 * palette and mode and applies them when its timer builds the next frame, so one setting holds for
 * a whole picture. The loader locates the file's header first, then either fills the RAM disk or
 * prepares the machine and writes the program into memory.
 */
#include "machines/orion/Orion.h"

#include <algorithm>
#include <memory>

#include "core/AddrSpace.h"
#include "core/EmuWindow.h"
#include "core/Memory.h"
#include "core/Platform.h"
#include "core/Cpu.h"
#include "devices/sound/SoundSource.h"
#include "devices/storage/Fdc1793.h"
#include "host/Pal.h"

// ---- Core ----

const EmuPropertyTable* OrionCore::propertyTable() const
{
    using P = EmuProperties<OrionCore>;
    static const EmuPropertyTable table(PlatformCore::propertyTable(), {
        P::link("crtRenderer", &OrionCore::m_renderer, "OrionRenderer"),
        P::link("beepSoundSource", &OrionCore::m_beepSoundSource, "GeneralSoundSource"),
    });
    return &table;
}

// The signal level is used directly as the beeper's output level, so sound arises from its
// changes.
void OrionCore::inte(bool isActive)
{
    if (m_beepSoundSource)
        m_beepSoundSource->setValue(isActive ? 1 : 0);
}

void OrionCore::draw()
{
    if (!m_window || !m_renderer)
        return;
    m_window->drawFrame(m_renderer->getPixelData());
    m_window->endDraw();
}

// ---- Renderer ----

namespace {

// Bits 2, 1 and 0 of the index switch the high, middle and low colour bytes, and bit 3 raises them
// from 0xC0 to 0xFF. Indexes 0 and 8 are both black.
const uint32_t c_palette16[16] = {
    0x000000, 0x0000C0, 0x00C000, 0x00C0C0, 0xC00000, 0xC000C0, 0xC0C000, 0xC0C0C0,
    0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};
// The first index is the selected palette. Entries 0 to 3 are the colours of the two-bit pixel
// values, and entry 4 is the lit pixel when colour output is off.
const uint32_t c_palette4[2][5] = {
    {0x000000, 0xC00000, 0x00C000, 0x0000C0, 0xC0C0C0},
    {0x00C0C0, 0xC0C0C0, 0xC0C000, 0xC000C0, 0xC0C0C0},
};
const double c_orionAspect = 81.0 / 110.0;

} // namespace

// Reserves room for the larger frame with borders, 521 x 288, so that switching the visible area
// on later fits the same buffers.
OrionRenderer::OrionRenderer()
{
    m_frame.pixels.resize(521 * 288);
    m_prevFrame.pixels.resize(521 * 288);
    m_frame.width = m_prevFrame.width = 384;
    m_frame.height = m_prevFrame.height = 256;
    m_frame.aspectRatio = m_prevFrame.aspectRatio = c_orionAspect;
}

// The size is tested here because buildFrame indexes the memory without a bounds check. With the
// highest screen base, 0xC000, its last byte is at 0xEFFF. The pointer is borrowed, so the memory
// must outlive its use.
bool OrionRenderer::attachScreenMemory(Ram* ram)
{
    if (!ram || ram->getSize() < c_requiredMemory)
        return false;
    m_screen = ram->getDataPtr();
    return true;
}

bool OrionRenderer::attachColorMemory(Ram* ram)
{
    if (!ram || ram->getSize() < c_requiredMemory)
        return false;
    m_color = ram->getDataPtr();
    return true;
}

const EmuPropertyTable* OrionRenderer::propertyTable() const
{
    using P = EmuProperties<OrionRenderer>;
    static const EmuPropertyTable table(BitmapCrtRenderer::propertyTable(), {
        memoryProperty("screenMemory", &OrionRenderer::attachScreenMemory, "OrionRenderer", int(c_requiredMemory)),
        memoryProperty("colorMemory", &OrionRenderer::attachColorMemory, "OrionRenderer", int(c_requiredMemory)),
        P::custom("crtMode", nullptr,
                  [](OrionRenderer& renderer) {
                      // The index is the video mode, which the colour mode register limits to 0 to
                      // 3. Mode 1 has no colour prefix.
                      static const char* const prefixes[4] = {"2-color ", "", "4-color ", "16-color "};
                      return std::string(prefixes[renderer.m_videoMode]) + "384×256@50.08Hz";
                  }),
    });
    return &table;
}

void OrionRenderer::operate()
{
    renderFrame();
    // 199680 ticks of a 10 MHz clock: 50.08 frames a second.
    m_curClock += uint64_t(masterFrequency()) * 199680 / 10000000;
    requestScreenUpdate();
}

void OrionRenderer::buildFrame()
{
    swapBuffers();
    int width = 384, left = 0, top = 0;
    uint32_t* pixels;
    if (m_visibleArea) {
        width = 521;
        // The borders are uneven: 76 columns on the left and 61 on the right, 5 lines above and 27
        // below.
        left = 76;
        top = 5;
        pixels = prepareFrame(521, 288);
        m_frame.aspectRatio = 288.0 * 4 / 3 / 521;
    } else {
        pixels = prepareFrame(384, 256);
        m_frame.aspectRatio = c_orionAspect;
    }
    // Both memories are required in each mode, because the loop reads a colour byte along with the
    // screen byte even where the mode ignores it.
    if (!m_screen || !m_color)
        return;
    const int mode = m_videoMode;
    for (int l = 0; l < 256; l++) {
        uint32_t* row = pixels + (top + l) * width + left;
        for (int c = 0; c < 48; c++) {
            unsigned index = unsigned(m_screenBase + c * 256 + l);
            uint8_t s = m_screen[index];
            uint8_t k = m_color[index];
            uint32_t on = 0, off = 0;
            switch (mode) {
            case 0:
                // In colour, palette 0 draws 0x00C000 on black and palette 1 draws 0xC0C000 on
                // 0x00C0C0.
                if (m_palette == 0) {
                    on = m_colorOutput ? c_palette16[2] : c_palette16[7];
                    off = c_palette16[0];
                } else {
                    on = m_colorOutput ? c_palette16[6] : c_palette16[7];
                    off = m_colorOutput ? c_palette16[3] : c_palette16[7];
                }
                break;
            // Both colours stay 0, so this mode shows a black picture whatever the memory holds.
            case 1:
                break;
            case 3:
                // The low nibble of the colour byte is the colour of lit pixels and the high
                // nibble that of unlit ones: 0x1E gives 0xFFFF00 on 0x0000C0. Without colour
                // output the green bit of each nibble decides between light and black.
                if (m_colorOutput) {
                    on = c_palette16[k & 15];
                    off = c_palette16[k >> 4];
                } else {
                    on = k & 0x02 ? c_palette16[7] : c_palette16[0];
                    off = k & 0x20 ? c_palette16[7] : c_palette16[0];
                }
                break;
            default:
                break;
            }
            uint32_t* p = row + c * 8;
            // Here the colour memory is a second bit plane, so colour varies by pixel and not by
            // byte. The screen bit is the upper half of the pixel value: screen 1 and colour 0
            // give entry 2, 0x00C000 in palette 0.
            if (mode == 2) {
                const uint32_t* pal = c_palette4[m_palette];
                for (int x = 0; x < 8; x++) {
                    int bit = (s >> (7 - x)) & 1;
                    p[x] = m_colorOutput ? pal[2 * bit + ((k >> (7 - x)) & 1)] : pal[4 * bit];
                }
            } else {
                for (int x = 0; x < 8; x++)
                    p[x] = (s >> (7 - x)) & 1 ? on : off;
            }
        }
    }
}

// ---- Registers ----

const EmuPropertyTable* OrionMemPageSelector::propertyTable() const
{
    using P = EmuProperties<OrionMemPageSelector>;
    // The bits property sets how many low bits of a written byte select the page: 2 gives the mask
    // 3 and pages 0 to 3, 8 gives 255, and 0 pins the selection to page 0.
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("mapper", &OrionMemPageSelector::m_mapper, "AddrSpaceMapper"),
        P::intRange(
            "bits", [](OrionMemPageSelector& selector, int64_t bits) { selector.m_mask = uint8_t((1u << unsigned(bits)) - 1); },
            nullptr, 0, 8),
    });
    return &table;
}

void OrionMemPageSelector::writeByte(int addr, uint8_t value)
{
    (void)addr;
    if (m_mapper)
        m_mapper->setCurPage(value & m_mask);
}

const EmuPropertyTable* OrionScreenSelector::propertyTable() const
{
    using P = EmuProperties<OrionScreenSelector>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("crtRenderer", &OrionScreenSelector::m_renderer, "OrionRenderer"),
    });
    return &table;
}

void OrionScreenSelector::writeByte(int addr, uint8_t value)
{
    (void)addr;
    // The two low bits pick one of four 16 KiB steps, counted downwards from the top: 0 gives
    // 0xC000, 1 gives 0x8000, 2 gives 0x4000 and 3 gives 0. The final mask discards the higher
    // bits of the value.
    if (m_renderer)
        m_renderer->setScreenBase(uint16_t(((unsigned(value) << 14) ^ 0xC000) & 0xFFFF));
}

void OrionColorModeSelector::writeByte(int addr, uint8_t value)
{
    (void)addr;
    if (!m_renderer)
        return;
    // Bit 0 is the palette and bits 1 and 2 are the mode, so writing 6 selects mode 3 with palette
    // 0. The masks keep both values within the tables that the renderer indexes.
    m_renderer->setPaletteSelect(value & 1);
    m_renderer->setVideoMode((value >> 1) & 3);
}

const EmuPropertyTable* OrionFddControlRegister::propertyTable() const
{
    using P = EmuProperties<OrionFddControlRegister>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("fdc", &OrionFddControlRegister::m_fdc, "Fdc1793"),
        // An unknown controller type is taken and changes nothing.
        P::custom(
            "type",
            [](OrionFddControlRegister& reg, const EmuValuesList& values) {
                const std::string& v = values[0].asString();
                if (v == "standart")
                    reg.m_type = 0;
                else if (v == "spdos")
                    reg.m_type = 1;
                return true;
            },
            nullptr),
    });
    return &table;
}

// The two controller types place drive and head in different bits. In type 0 the head bit is
// inverted, so 0x01 means drive 1, head 1 and 0x11 means drive 1, head 0. In type 1 nothing is
// inverted, and 0x02 means drive 1, head 0.
void OrionFddControlRegister::writeByte(int addr, uint8_t value)
{
    (void)addr;
    if (!m_fdc)
        return;
    if (m_type == 0) {
        m_fdc->setDrive(value & 1);
        m_fdc->setHead(1 - ((value >> 4) & 1));
    } else {
        m_fdc->setDrive((value >> 1) & 1);
        m_fdc->setHead(value & 1);
    }
}

const EmuPropertyTable* OrionFddQueryRegister::propertyTable() const
{
    using P = EmuProperties<OrionFddQueryRegister>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("fdc", &OrionFddQueryRegister::m_fdc, "Fdc1793"),
    });
    return &table;
}

uint8_t OrionFddQueryRegister::readByte(int addr)
{
    (void)addr;
    if (!m_fdc)
        return 0xFF;
    // Both lines are active low, data request in bit 0 and interrupt request in bit 7. An idle
    // controller reads 0x81, a pending data request alone 0x80, and both together 0. The 0xFF
    // returned without a controller therefore reports neither.
    return uint8_t((m_fdc->getDrq() ? 0 : 0x01) | (m_fdc->getIntrq() ? 0 : 0x80));
}

// ---- Program files ----

OrionFileLoader::OrionFileLoader()
{
    // The monitor clears and sets up its screen within this many cycles of a reset.
    m_skipTicks = 3000000;
    // One ORDOS file: a prefix, a 16-byte header and at most 64 KiB of program.
    m_maxFileSize = 128 * 1024;
}

const EmuPropertyTable* OrionFileLoader::propertyTable() const
{
    using P = EmuProperties<OrionFileLoader>;
    static const EmuPropertyTable table(FileLoader::propertyTable(), {
        P::link("ramDiskAddrSpace", &OrionFileLoader::m_ramDiskAs, "AddressableDevice"),
    });
    return &table;
}

namespace {

const char c_signature[] = "Orion-128 file\r\n";
const int c_headerSize = 16;
const int c_prefixSize = 77;

// Reads a 16-bit value stored low byte first: the bytes 00 40 give 0x4000.
unsigned word(const uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

} // namespace

// Returns the offset of the 16-byte program header, or -1 if the file does not hold one. Three
// layouts are tried: a text signature with the header after it, a bare header at offset 0, and a
// header behind a 77-byte prefix. A result of 0 or more means that the header and the program
// bytes it announces lie within the file.
int OrionFileLoader::findHeader(const uint8_t* data, int size)
{
    if (!data || size <= 15)
        return -1;
    int header;
    if (size >= c_headerSize && std::equal(c_signature, c_signature + 16, data)) {
        if (size <= 31)
            return -1;
        header = 16;
    } else if (word(data + 10) != 0) {
        // A nonzero length word at offset 10 is taken as the sign of a bare header; a zero there
        // leads to the prefixed layout instead.
        header = 0;
    } else {
        // The prefix and a complete header need 93 bytes together.
        if (size <= c_prefixSize + 15)
            return -1;
        header = c_prefixSize;
    }
    // The length counts the program bytes after the header (as ORDOS keeps its files: the
    // next header follows them), so a file must hold all of them.
    if (int64_t(word(data + header + 10)) > int64_t(size) - header - c_headerSize)
        return -1;
    return header;
}

// With run the program goes to its load address and the processor is pointed at it; without run
// the file becomes the content of the RAM disk, starting at address 0. The header is validated
// before either path changes the machine.
bool OrionFileLoader::loadFile(const std::string& fileName, bool run)
{
    int size = 0;
    std::unique_ptr<uint8_t[]> buf = readWholeFile(fileName, size);
    if (!buf)
        return false;
    int header = findHeader(buf.get(), size);
    if (header < 0)
        return refuse(fileName, "Not an Orion-128 file, or one shorter than its header says (" + std::to_string(size) +
                                    " bytes)");
    const uint8_t* h = buf.get() + header;
    unsigned loadAddr = word(h + 8);
    unsigned length = word(h + 10);

    if (!run) {
        if (!m_ramDiskAs)
            return refuse(fileName, "The Orion loader has no RAM disk to put the file on");
        // The header, the program and the end mark must all fit into the RAM disk.
        Ram* ram = dynamic_cast<Ram*>(m_ramDiskAs);
        // A device that is not plain Ram cannot tell its size here, so a 64 KiB address space is
        // assumed.
        unsigned capacity = ram ? ram->getSize() : 0x10000;
        // A file of length 0 contributes no header either, so just the end mark is written at
        // address 0.
        unsigned total = length ? c_headerSize + length : 0;
        // The extra byte is the end mark: with 64 KiB the longest program that fits is 0xFFEF
        // bytes. Testing before the first write leaves the disk unchanged on refusal.
        if (total + 1 > capacity)
            return refuse(fileName, "The file (" + std::to_string(total) +
                                        " bytes with its header) does not fit the RAM disk (" +
                                        std::to_string(capacity) + " bytes)");
        // Copying starts at the header, so a signature or prefix in front of it stays out of the
        // RAM disk.
        for (unsigned i = 0; i < total; i++)
            m_ramDiskAs->writeByte(int(i), h[i]);
        m_ramDiskAs->writeByte(int(total), 0xFF);
        return true;
    }

    if (!warmUpForRun()) {
        // No processor: the machine is still reset and the program written.
        if (m_platform)
            m_platform->reset();
    } else {
        Cpu8080Compatible* cpu = dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu());
        cpu->enableHooks();
        cpu->setPC(uint16_t(loadAddr));
    }
    // The program is written last, so the reset or startup above cannot overwrite it. Addresses
    // wrap at 64 KiB: a program of 0x20 bytes loaded at 0xFFF0 continues at 0x0000.
    if (m_as)
        for (unsigned i = 0; i < length; i++)
            m_as->writeByte(int((loadAddr + i) & 0xFFFF), h[c_headerSize + i]);
    return true;
}
