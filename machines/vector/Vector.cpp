// Vector-06C core, memory decoder and its control registers.

#include "machines/vector/Vector.h"

#include "core/EmuWindow.h"
#include "core/Memory.h"
#include "core/Platform.h"
#include "core/Cpu.h"
#include "host/Pal.h"

// ---- Core ----

void VectorCore::reset()
{
    // Forgets a request still waiting, so that enabling interrupts after a reset does not deliver
    // one from before it.
    m_inte = false;
    m_intRequest = false;
}

const EmuPropertyTable* VectorCore::propertyTable() const
{
    using P = EmuProperties<VectorCore>;
    static const EmuPropertyTable table(PlatformCore::propertyTable(), {
        P::custom(
            "crtRenderer",
            [](VectorCore& core, const EmuValuesList& values) {
                if (!setLinkProperty(values, core.m_crtRenderer, "VectorRenderer"))
                    return false;
                // The link runs both ways: the core reads pixels from the renderer, which in turn
                // is given this core.
                core.m_crtRenderer->attachCore(&core);
                return true;
            },
            nullptr),
    });
    return &table;
}

// Shared by vrtc() and inte(). When the processor is absent or has interrupts off, the request
// stays pending; m_intRequest is not cleared here but in inte(false) or reset().
void VectorCore::deliverInterrupt()
{
    auto cpu = m_platform ? dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu()) : nullptr;
    if (!cpu || !cpu->getInte())
        return;
    cpu->intRst(7);
    // The interrupt acknowledge holds the processor for five of its clocks more.
    cpu->hrq(5 * cpu->getKDiv());
}

void VectorCore::vrtc(bool isActive)
{
    // Only the start of the retrace acts. The screen update is asked for before the interrupt
    // test, so the picture goes on while interrupts are off.
    if (!isActive)
        return;
    requestScreenUpdate();
    // With interrupts off the frame's request is dropped and not remembered, so a later enable
    // does not bring a stale interrupt.
    if (!m_inte)
        return;
    m_intRequest = true;
    deliverInterrupt();
}

void VectorCore::inte(bool isActive)
{
    // Disabling also cancels the pending request, so one frame does not interrupt again at the
    // next enable. Enabling while a request is pending tries the delivery again.
    m_inte = isActive;
    if (!isActive)
        m_intRequest = false;
    else if (m_intRequest)
        deliverInterrupt();
}

void VectorCore::draw()
{
    if (!m_window || !m_crtRenderer)
        return;
    m_window->drawFrame(m_crtRenderer->getPixelData());
    m_window->endDraw();
}

// ---- Memory decoder ----

void VectorAddrSpace::reset()
{
    // The settings return to their starting values, but the attached devices and the ERAM choice
    // stay as configured. updateRouting() has to come last, since it derives the routing flag and
    // the page tables from these fields.
    m_bootRomOn = true;
    for (RamDiskState& disk : m_disks) {
        disk.windowMask = 0;
        disk.stackMode = false;
        disk.windowPage = 0;
        disk.stackPage = 0;
    }
    m_eramBank = 0;
    m_eramStart = 0xA000;
    m_eramEnd = 0xDFFF;
    updateRouting();
}

const EmuPropertyTable* VectorAddrSpace::propertyTable() const
{
    using P = EmuProperties<VectorAddrSpace>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        // A missing memory or processor is refused and leaves the space without one.
        P::custom(
            "ram",
            [](VectorAddrSpace& space, const EmuValuesList& values) {
                space.m_ram = findObjectOfClass<AddressableDevice>(values[0].asString(), "AddressableDevice");
                Ram* ram = dynamic_cast<Ram*>(space.m_ram);
                // Direct access needs at least 64 KiB and no address mask, because the decoder
                // then indexes the data with a plain 16-bit address. Other memories leave the
                // pointer null and are reached through readByte() and writeByte().
                space.m_ramData =
                    ram && ram->getSize() >= 0x10000 && ram->getAddrMask() == 0 ? ram->getDataPtr() : nullptr;
                space.updatePages();
                return space.m_ram != nullptr;
            },
            nullptr),
        P::custom(
            "rom",
            [](VectorAddrSpace& space, const EmuValuesList& values) {
                space.m_rom = findObjectOfClass<Rom>(values[0].asString(), "Rom");
                // A size of 0 without a ROM makes the address test in readByte() fail, so the null
                // pointer is never followed.
                space.m_romSize = space.m_rom ? space.m_rom->getSize() : 0;
                space.updatePages();
                return space.m_rom != nullptr;
            },
            nullptr),
        P::custom(
            "ramDisk",
            [](VectorAddrSpace& space, const EmuValuesList& values) {
                // The disk number is checked before the object is looked up; a refused value
                // leaves the disks as they were.
                if (!values[1].isInt() || (values[1].asInt() != 0 && values[1].asInt() != 1))
                    return false;
                AddressableDevice* disk = findObjectOfClass<AddressableDevice>(values[0].asString(), "AddressableDevice");
                if (!disk)
                    return false;
                space.attachRamDisk(int(values[1].asInt()), disk);
                return true;
            },
            nullptr),
        P::link("cpu", &VectorAddrSpace::m_cpu, "Cpu8080Compatible"),
        P::link("crtRenderer", &VectorAddrSpace::m_renderer, "VectorRenderer"),
        P::yesNo(
            "eram",
            [](VectorAddrSpace& space, bool on) {
                // The flag changes which disk settings count as routing, so the derived state is
                // rebuilt at once.
                space.m_eram = on;
                space.updateRouting();
            },
            nullptr),
    });
    return &table;
}

std::string VectorAddrSpace::getDebugInfo()
{
    // Disks with neither a window nor stack mode are left out. Window mask 6 with page 2 and no
    // stack mode on the first disk reads "ED1:-++-/2 S-", the signs running from 8000 upwards in
    // steps of 8 KiB.
    if (m_eram)
        return "";
    std::string res;
    for (int n = 0; n < 2; n++) {
        const RamDiskState& disk = m_disks[n];
        if (!disk.stackMode && !disk.windowMask)
            continue;
        res += n == 0 ? "ED1:" : "ED2:";
        for (int k = 0; k < 4; k++)
            res += (disk.windowMask >> k) & 1 ? '+' : '-';
        res += "/" + std::to_string(disk.windowPage) + " S";
        res += disk.stackMode ? std::to_string(disk.stackPage) : "-";
    }
    return res;
}

void VectorAddrSpace::attachRamDisk(int n, AddressableDevice* ramDisk)
{
    // The space keeps a bare pointer and does not own the disk; other numbers are ignored.
    if (n == 0 || n == 1)
        m_disks[n].device = ramDisk;
}

void VectorAddrSpace::ramDiskControl(int n, int windowMask, bool stackMode, int windowPage, int stackPage)
{
    if (n != 0 && n != 1)
        return;
    // The fields are cut to four window bits and two page bits, then the routing is rebuilt, since
    // pages that were in place may now belong to a disk.
    RamDiskState& disk = m_disks[n];
    disk.windowMask = windowMask & 0xF;
    disk.stackMode = stackMode;
    disk.windowPage = windowPage & 3;
    disk.stackPage = stackPage & 3;
    updateRouting();
}

void VectorAddrSpace::eramControl(int bank, int start, int end)
{
    // No page update is needed: the bank and bounds are used only in route(), and updatePages()
    // leaves no page in place while ERAM routing is on.
    m_eramBank = bank & 7;
    m_eramStart = unsigned(start) & 0xFFFF;
    m_eramEnd = unsigned(end) & 0xFFFF;
}

void VectorAddrSpace::updateRouting()
{
    // ERAM mode looks at the first disk alone, and of its window mask at bit 1 alone, matching the
    // tests in route(). If this flag were false where route() finds a disk, the accesses would go
    // to main memory instead.
    if (m_eram)
        m_anyRouting = m_disks[0].stackMode || (m_disks[0].windowMask & 2);
    else
        m_anyRouting = m_disks[0].stackMode || m_disks[0].windowMask || m_disks[1].stackMode || m_disks[1].windowMask;
    updatePages();
}

// Rebuilds the tables of directly accessible pages. A null entry means the access must go through
// the decoder's methods, so leaving a page null costs speed, not correctness.
void VectorAddrSpace::updatePages()
{
    const unsigned pageSize = 1u << AddrSpace::c_directPageBits;
    m_inPlaceRam = m_anyRouting ? nullptr : m_ramData;
    // A stack-mode RAM disk takes any address the stack reaches, and the ERAM window moves
    // without telling: then nothing is read in place.
    bool none = !m_ramData || m_disks[0].stackMode || m_disks[1].stackMode || (m_eram && m_anyRouting);
    // A ROM with an address mask cannot be read by plain offset, so its pages stay null.
    const uint8_t* rom = m_rom && m_rom->getAddrMask() == 0 ? m_rom->getDataPtr() : nullptr;
    for (unsigned p = 0; p < c_pageCount; ++p) {
        unsigned a = p * pageSize;
        m_readPages[p] = nullptr;
        m_writePages[p] = nullptr;
        if (none)
            continue;
        if (a >= 0x8000) {
            // Each mask bit covers 8 KiB of the upper half: for A000, A000 >> 13 is 5, and 5 & 3 =
            // 1 selects bit 1. A window of either disk keeps the page out of the tables.
            unsigned bit = 1u << ((a >> 13) & 3);
            if ((unsigned(m_disks[0].windowMask) | unsigned(m_disks[1].windowMask)) & bit)
                continue;
        }
        // Read and write pages may differ: under the boot ROM reads come from the ROM and writes
        // go to the RAM. A page the ROM fills only partly stays null for reading, and readByte()
        // then decides byte by byte.
        if (!m_bootRomOn || a >= m_romSize)
            m_readPages[p] = m_ramData + a;
        else if (rom && a + pageSize <= m_romSize)
            m_readPages[p] = const_cast<uint8_t*>(rom) + a;
        // The screen's half: every change there catches the raster up first.
        if (a < 0x8000)
            m_writePages[p] = m_ramData + a;
    }
}

// Finds the disk that takes this access and sets diskAddr, or returns null for main memory,
// leaving diskAddr alone. A selected disk without a device also gives null, so the access falls
// back to main memory.
AddressableDevice* VectorAddrSpace::route(unsigned addr, unsigned& diskAddr)
{
    if (m_eram) {
        const RamDiskState& disk = m_disks[0];
        // Stack accesses are tested before the window, so they win where both apply. Bank 2 with
        // stack page 3 gives 64 KiB block 3 + 4 x 2 = 11, and address 1234 becomes B1234.
        if (disk.stackMode && m_cpu && m_cpu->checkForStackOperation()) {
            diskAddr = addr + unsigned(disk.stackPage + 4 * m_eramBank) * 0x10000;
            return disk.device;
        }
        if ((disk.windowMask & 2) && addr >= m_eramStart && addr <= m_eramEnd) {
            diskAddr = addr + unsigned(disk.windowPage + 4 * m_eramBank) * 0x10000;
            return disk.device;
        }
        return nullptr;
    }
    if ((m_disks[0].stackMode || m_disks[1].stackMode) && m_cpu && m_cpu->checkForStackOperation()) {
        // When both disks are in stack mode, the first one takes the access.
        for (const RamDiskState& disk : m_disks)
            if (disk.stackMode) {
                diskAddr = addr + unsigned(disk.stackPage) * 0x10000;
                return disk.device;
            }
    }
    if (addr >= 0x8000) {
        unsigned bit = 1u << ((addr >> 13) & 3);
        // Windows exist only from 8000 up, and the first disk wins where two overlap. The address
        // keeps its 16 bits within the block: A123 with window page 2 becomes 2A123.
        for (const RamDiskState& disk : m_disks)
            if (unsigned(disk.windowMask) & bit) {
                diskAddr = addr + unsigned(disk.windowPage) * 0x10000;
                return disk.device;
            }
    }
    return nullptr;
}

// Sources are tried in order: RAM disk, boot ROM, main memory. An address nothing answers reads as
// FF.
uint8_t VectorAddrSpace::readByte(int addr)
{
    unsigned a = unsigned(addr) & 0xFFFF;
    if (m_anyRouting) {
        unsigned diskAddr = 0;
        if (AddressableDevice* disk = route(a, diskAddr))
            return disk->readByte(int(diskAddr));
    }
    if (m_bootRomOn && a < m_romSize)
        return m_rom->readByte(int(a));
    if (m_ramData)
        return m_ramData[a];
    return m_ram ? m_ram->readByte(int(a)) : 0xFF;
}

void VectorAddrSpace::writeByte(int addr, uint8_t value)
{
    unsigned a = unsigned(addr) & 0xFFFF;
    // The main memory with no RAM disk switched in: a screen write away from the beam is a
    // count and a store, and the rest is out of line.
    if (!m_anyRouting && m_ramData) {
        uint8_t* byte = m_ramData + a;
        // The order of the tests matters: countScreenWrite() is called only for an upper-half byte
        // that really changes, so unchanged bytes are not counted. When it returns false, the
        // write goes through writeNearBeam().
        if (a < 0x8000 || !m_renderer || *byte == value || m_renderer->countScreenWrite(a)) {
            *byte = value;
            return;
        }
        return writeNearBeam(a, value);
    }
    writeRouted(a, value);
}

// Returns false when the caller must use another path, with nothing written. Addresses below 8000
// are refused too, as they have write pages of their own when in place.
bool VectorAddrSpace::writeInPlace(uint16_t addr, uint8_t value)
{
    // Every other page not in place is a RAM disk's or under stack mode.
    if (!m_inPlaceRam || addr < 0x8000)
        return false;
    uint8_t* byte = m_inPlaceRam + addr;
    if (!m_renderer || *byte == value || m_renderer->countScreenWrite(addr)) {
        *byte = value;
        return true;
    }
    writeNearBeam(addr, value);
    return true;
}

#if defined(__GNUC__)
__attribute__((noinline))
#endif
void VectorAddrSpace::writeNearBeam(unsigned addr, uint8_t value)
{
    // The renderer must hear of the write while the old byte is still in memory, so that what the
    // beam has already passed is drawn from it.
    m_renderer->screenWriteNearBeam(addr);
    m_ramData[addr] = value;
}

#if defined(__GNUC__)
__attribute__((noinline))
#endif
void VectorAddrSpace::writeRouted(unsigned a, uint8_t value)
{
    // Entered for active routing and for main memory without a direct pointer. A write that a disk
    // takes returns before the renderer is notified, because screen memory does not change.
    if (m_anyRouting) {
        unsigned diskAddr = 0;
        if (AddressableDevice* disk = route(a, diskAddr)) {
            disk->writeByte(int(diskAddr), value);
            return;
        }
    }
    if (m_ramData) {
        // A write of the byte already there changes nothing on the screen.
        if (a >= 0x8000 && m_renderer && m_ramData[a] != value)
            m_renderer->vidMemWriteNotify(a);
        m_ramData[a] = value;
        return;
    }
    // Without direct data the old byte is not compared, so each upper-half write is notified,
    // again before the store.
    if (a >= 0x8000 && m_renderer)
        m_renderer->vidMemWriteNotify(a);
    if (m_ram)
        m_ram->writeByte(int(a), value);
}

// ---- RAM-disk and ERAM control registers ----

const EmuPropertyTable* VectorRamDiskSelector::propertyTable() const
{
    using P = EmuProperties<VectorRamDiskSelector>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("addrSpace", &VectorRamDiskSelector::m_addrSpace, "VectorAddrSpace"),
        P::intRange("diskNum", &VectorRamDiskSelector::m_diskNum, 0, 1),
    });
    return &table;
}

void VectorRamDiskSelector::writeByte(int, uint8_t value)
{
    if (!m_addrSpace)
        return;
    // Bit 6 maps 8000-9FFF, bit 5 A000-DFFF, bit 7 E000-FFFF.
    int mask = ((value >> 6) & 1) | ((value >> 5) & 1) * 6 | ((value >> 7) & 1) << 3;
    // Value 36 hex has bit 5 set, giving mask 6 (A000-DFFF), bit 4 for stack mode, window page 2
    // from bits 0-1 and stack page 1 from bits 2-3.
    m_addrSpace->ramDiskControl(m_diskNum, mask, (value & 0x10) != 0, value & 3, (value >> 2) & 3);
}

const EmuPropertyTable* VectorEramSelector::propertyTable() const
{
    using P = EmuProperties<VectorEramSelector>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("addrSpace", &VectorEramSelector::m_addrSpace, "VectorAddrSpace"),
    });
    return &table;
}

void VectorEramSelector::writeByte(int, uint8_t value)
{
    if (!m_addrSpace)
        return;
    // Bits 0-1 choose the window when bit 2 is clear; bit 2 opens the whole address space whatever
    // they hold. Value 11 hex gives bank 2 and the window 8000-DFFF. This register sets just the
    // bank and bounds: whether the window is on comes from ramDiskControl().
    static const int starts[4] = {0xA000, 0x8000, 0x8000, 0x0100};
    static const int ends[4] = {0xDFFF, 0xDFFF, 0xFFFF, 0x7FFF};
    int bank = (value >> 3) & 7;
    if (value & 4)
        m_addrSpace->eramControl(bank, 0x0000, 0xFFFF);
    else
        m_addrSpace->eramControl(bank, starts[value & 3], ends[value & 3]);
}

// ---- Palette register ----

const EmuPropertyTable* VectorColorRegister::propertyTable() const
{
    using P = EmuProperties<VectorColorRegister>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("crtRenderer", &VectorColorRegister::m_renderer, "VectorRenderer"),
    });
    return &table;
}

void VectorColorRegister::writeByte(int, uint8_t value)
{
    // The port address is not used: a write to any offset sets the colour.
    if (m_renderer)
        m_renderer->setPaletteColor(value);
}

// ---- Port space ----

bool VectorIoSpace::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    // The base class handles the property first, so the shortcut below is set up only for ranges
    // it accepted.
    if (!AddrSpace::setProperty(propertyName, values))
        return false;
    if (propertyName != "range" && propertyName != "writeRange")
        return true;
    unsigned first = unsigned(values[1].asInt());
    unsigned last = unsigned(values[2].asInt());
    EmuObject* device = values[0].asString().empty() ? nullptr : EmuObject::findObj(values[0].asString());
    auto* palette = dynamic_cast<VectorColorRegister*>(device);
    // Remembers a palette register mapped from offset 0, so that writeByte() can reach it without
    // the general lookup. A later range that overlaps it drops the shortcut, and the base class
    // then decides who gets the write.
    if (palette && values[3].asInt() == 0) {
        m_palette = palette;
        m_paletteFirst = first;
        m_paletteSpan = last - first;
    } else if (m_palette && first <= m_paletteFirst + m_paletteSpan && last >= m_paletteFirst) {
        m_palette = nullptr;
    }
    return true;
}

void VectorIoSpace::writeByte(int addr, uint8_t value)
{
    unsigned a = getAddrMask() ? unsigned(addr) & getAddrMask() : unsigned(addr);
    // One unsigned comparison tests both ends: with ports 0C-0F the span is 3, and port 0B wraps
    // to a huge number and fails. The mask is applied first so that mirrored ports match too.
    if (m_palette && a - m_paletteFirst <= m_paletteSpan) {
        // Naming the class makes this a direct call instead of a virtual one.
        m_palette->VectorColorRegister::writeByte(int(a - m_paletteFirst), value);
        return;
    }
    AddrSpace::writeByte(addr, value);
}
