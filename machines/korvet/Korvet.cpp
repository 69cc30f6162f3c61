// Korvet core and memory decoder: the mapping ROM and the register that picks its map
// mode, the wait clocks of page device 5, and the core that takes the raster's retraces
// to the 8259 and the system PPI and counts raster lines on timer counter 2.

#include "machines/korvet/Korvet.h"

#include <cstring>
#include <typeinfo>

#include "core/EmuWindow.h"
#include "core/Memory.h"
#include "devices/io/Pic8259.h"
#include "host/Pal.h"

// ---- Memory decoder ----

KorvetAddrSpace::KorvetAddrSpace(uint8_t* table) : m_table(table) {}

KorvetAddrSpace::~KorvetAddrSpace()
{
    // The object owns the table from the moment it is constructed, so it must come from new[], as
    // create() makes it.
    delete[] m_table;
}

EmuObject* KorvetAddrSpace::create(const EmuValuesList& parameters)
{
    auto* table = new uint8_t[c_tableSize];
    int size = palReadFromFile(parameters[0].asString(), 0, c_tableSize, table, true);
    if (size != c_tableSize) {
        // Without its mapping ROM the machine has no memory at all: every block reads 0xFF
        // and takes no writes, and the user is told where the program looked.
        std::string fullName = palMakeFullFileName(parameters[0].asString());
        emuLog << "Korvet mapping table " << (size > 0 ? "too short: " : "not found: ") << fullName << "\n";
        noteMissingFile(fullName, c_tableSize, size > 0 ? size : -1);
        // 0xFF is not below c_slots, so every lookup falls out at the slot check, whatever devices
        // are attached later.
        std::memset(table, 0xFF, c_tableSize);
    }
    return new KorvetAddrSpace(table);
}

const EmuPropertyTable* KorvetAddrSpace::propertyTable() const
{
    using P = EmuProperties<KorvetAddrSpace>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::custom(
            "page",
            [](KorvetAddrSpace& space, const EmuValuesList& values) {
                if (!values[0].isInt() || values[0].asInt() < 0 || values[0].asInt() >= c_slots)
                    return false;
                auto* device = findObjectOfClass<AddressableDevice>(values[1].asString(), "AddressableDevice");
                if (!device)
                    return false;
                space.setPage(int(values[0].asInt()), device);
                return true;
            },
            nullptr),
    });
    return &table;
}

// Besides the device itself, this caches its bytes and size, so that plain memory is reached
// without a virtual call. The cache is taken only here: a device whose buffer or size changes
// afterwards must be set again. A null device empties the slot, which then reads 0xFF and ignores
// writes.
void KorvetAddrSpace::setPage(int slot, AddressableDevice* device)
{
    if (slot < 0 || slot >= c_slots)
        return;
    m_pages[slot] = device;
    m_readData[slot] = m_writeData[slot] = nullptr;
    m_dataSize[slot] = 0;
    // Only the exact classes without an address mask: anything else may do more on an access.
    if (device && !device->getAddrMask()) {
        if (typeid(*device) == typeid(Ram)) {
            auto* ram = static_cast<Ram*>(device);
            m_readData[slot] = m_writeData[slot] = ram->getDataPtr();
            m_dataSize[slot] = ram->getSize();
        } else if (typeid(*device) == typeid(Rom)) {
            auto* rom = static_cast<Rom*>(device);
            m_readData[slot] = rom->getDataPtr();
            // Only the read pointer is set; a slot with read data but no write data is how
            // writeByte recognises a ROM.
            m_dataSize[slot] = m_readData[slot] ? rom->getSize() : 0;
        }
    }
    // The direct pages hold pointers made from the old slot contents, so they are rebuilt at once.
    updateDirectPages();
}

// Must run after every change of mode or slot. The mode keeps its bits in place (value AND 0x7C),
// so shifting by 6 gives the row's offset: 0x47 becomes 0x44, then 0x1100, which is row 17 of 256
// bytes.
void KorvetAddrSpace::updateDirectPages()
{
    const uint8_t* row = m_table + (unsigned(m_mode) << 6);
    for (unsigned b = 0; b < 256; b++) {
        unsigned n = row[b];
        // A block is direct only if it lies wholly inside the device: with 16384 bytes, block 63
        // ends at 16384 and passes, block 64 does not. Devices are indexed by the full CPU
        // address, not from the start of their slot.
        bool whole = n < unsigned(c_slots) && (b + 1) * 256 <= m_dataSize[n];
        m_directRead[b] = whole && m_readData[n] ? m_readData[n] + b * 256 : nullptr;
        m_directWrite[b] = whole && m_writeData[n] ? m_writeData[n] + b * 256 : nullptr;
    }
}

void KorvetAddrSpace::writeByte(int addr, uint8_t value)
{
    unsigned a = unsigned(addr) & 0xFFFF;
    unsigned n = m_table[(unsigned(m_mode) << 6) | (a >> 8)];
    // Tag 1 costs two extra clocks in KorvetCpuCycleWaits. It is set before any return, so that an
    // access to another slot clears the tag left by page device 5.
    m_lastTag = n == 5 ? 1 : 0;
    if (n >= unsigned(c_slots))
        return;
    if (m_writeData[n]) {
        // Writes past the end of a short RAM are dropped, as reads there give 0xFF.
        if (a < m_dataSize[n])
            m_writeData[n][a] = value;
        return;
    }
    if (m_readData[n])
        return; // a ROM
    if (AddressableDevice* device = m_pages[n])
        device->writeByte(int(a), value);
}

uint8_t KorvetAddrSpace::readByte(int addr)
{
    unsigned a = unsigned(addr) & 0xFFFF;
    unsigned n = m_table[(unsigned(m_mode) << 6) | (a >> 8)];
    m_lastTag = n == 5 ? 1 : 0;
    if (n >= unsigned(c_slots))
        return 0xFF;
    if (m_readData[n])
        return a < m_dataSize[n] ? m_readData[n][a] : 0xFF;
    AddressableDevice* device = m_pages[n];
    return device ? device->readByte(int(a)) : 0xFF;
}

// Leaves m_lastTag alone and asks the device's own peekByte, so looking at memory does not change
// the wait clocks of the CPU's last access.
uint8_t KorvetAddrSpace::peekByte(int addr)
{
    unsigned n = m_table[(unsigned(m_mode) << 6) | ((unsigned(addr) >> 8) & 0xFF)];
    AddressableDevice* device = n < unsigned(c_slots) ? m_pages[n] : nullptr;
    return device ? device->peekByte(addr & 0xFFFF) : 0xFF;
}

const EmuPropertyTable* KorvetAddrSpaceSelector::propertyTable() const
{
    using P = EmuProperties<KorvetAddrSpaceSelector>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("addrSpace", &KorvetAddrSpaceSelector::m_addrSpace, "KorvetAddrSpace"),
    });
    return &table;
}

void KorvetAddrSpaceSelector::writeByte(int addr, uint8_t value)
{
    (void)addr;
    // Any address in the register's range works, and setMapMode drops bits 0, 1 and 7 of the
    // value.
    if (m_addrSpace)
        m_addrSpace->setMapMode(value);
}

// ---- Core ----

const EmuPropertyTable* KorvetCore::propertyTable() const
{
    using P = EmuProperties<KorvetCore>;
    static const EmuPropertyTable table(PlatformCore::propertyTable(), {
        P::link("crtRenderer", &KorvetCore::m_crtRenderer, "CrtRenderer"),
        P::link("ppiCircuit", &KorvetCore::m_ppiCircuit, "KorvetPpi8255Circuit"),
        P::link("pit", &KorvetCore::m_pit, "Pit8253"),
        P::link("pic", &KorvetCore::m_pic, "Pic8259"),
    });
    return &table;
}

void KorvetCore::hrtc(bool isActive, int line)
{
    (void)line;
    // Counter 2 counts raster lines.
    if (isActive && !m_hrtc && m_pit)
        m_pit->getCounter(2)->operateForTicks(1);
    m_hrtc = isActive;
}

void KorvetCore::vrtc(bool isActive)
{
    if (isActive == m_vrtc)
        return;
    m_vrtc = isActive;
    // The PPI input is the inverse of the retrace signal: low while retrace is active. The 8259 is
    // not told here; its request 4 comes through int4().
    if (m_ppiCircuit)
        m_ppiCircuit->setRetrace(!isActive);
}

void KorvetCore::inte(bool isActive)
{
    if (m_pic)
        m_pic->inte(isActive);
}

void KorvetCore::timer(int counter, bool out)
{
    (void)counter;
    // Whichever counter changed, its output level goes to request 5, both rising and falling.
    if (m_pic)
        m_pic->irq(5, out);
}

void KorvetCore::int4(bool level)
{
    if (m_pic)
        m_pic->irq(4, level);
}

void KorvetCore::int7()
{
    if (!m_pic)
        return;
    // A complete pulse: the line is left low, so the next call raises it again as a new edge.
    m_pic->irq(7, true);
    m_pic->irq(7, false);
}

void KorvetCore::draw()
{
    if (!m_window || !m_crtRenderer)
        return;
    m_window->drawFrame(m_crtRenderer->getPixelData());
    m_window->endDraw();
}
