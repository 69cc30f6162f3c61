/*
 * Turns port and memory-mapped writes into machine state, makes the sound of the timer cascade,
 * and loads descriptor-and-program pairs. The register devices keep no copy of what is written:
 * each passes it straight to the mapper, video RAM or disk controller linked to it by a property.
 * The sound source gathers high and total ticks between samples, and a gate change must close the
 * running interval first. The loader depends on the page mapper too, since its writes go to
 * whichever page is selected at that moment.
 */
#include "machines/specialist/SpecialistMx.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "core/AddrSpace.h"
#include "core/Platform.h"
#include "core/Cpu.h"
#include "devices/storage/Fdc1793.h"
#include "host/Pal.h"
#include "machines/specialist/Specialist.h"

// ---- Page selector ----

void SpecMxMemPageSelector::reset()
{
    // Page 0 is also what a write to an offset above 1 selects, so a reset and such a write leave
    // the same map.
    if (m_mapper)
        m_mapper->setCurPage(0);
}

const EmuPropertyTable* SpecMxMemPageSelector::propertyTable() const
{
    using P = EmuProperties<SpecMxMemPageSelector>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::custom(
            "mapper",
            [](SpecMxMemPageSelector& selector, const EmuValuesList& values) {
                // A failed link returns here, before the mapper is used.
                if (!setLinkProperty(values, selector.m_mapper, "AddrSpaceMapper"))
                    return false;
                // The processor reads and writes the selected page's memories in place; a
                // RAM-disk transfer switches pages per byte, each switch a change of the tables
                // in use.
                selector.m_mapper->setSeenThrough(true);
                return true;
            },
            nullptr),
        P::words<bool>("mode", {{"1bank", true}, {"8banks", false}}, &SpecMxMemPageSelector::m_oneBank, nullptr),
    });
    return &table;
}

void SpecMxMemPageSelector::writeByte(int addr, uint8_t value)
{
    if (!m_mapper)
        return;
    // Only the offset matters for pages 0 and 1, the value being ignored. For offset 1 with eight
    // banks, value 0B gives 0B & 7 = 3 and so page 5; the one-bank model takes page 2 whatever the
    // value.
    if (addr == 0)
        m_mapper->setCurPage(1);
    else if (addr == 1)
        m_mapper->setCurPage(m_oneBank ? 2 : 2 + (value & 7));
    else
        m_mapper->setCurPage(0);
}

// ---- Colour register ----

const EmuPropertyTable* SpecMxColorRegister::propertyTable() const
{
    using P = EmuProperties<SpecMxColorRegister>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("videoRam", &SpecMxColorRegister::m_videoRam, "SpecVideoRam"),
    });
    return &table;
}

void SpecMxColorRegister::writeByte(int addr, uint8_t value)
{
    (void)addr;
    // Bytes already on the screen keep their colours: this sets just the colour for later writes.
    if (m_videoRam)
        m_videoRam->setCurColor(value);
}

// ---- Floppy control ----

const EmuPropertyTable* SpecMxFddControlRegisters::propertyTable() const
{
    using P = EmuProperties<SpecMxFddControlRegisters>;
    static const EmuPropertyTable table(AddressableDevice::propertyTable(), {
        P::link("fdc", &SpecMxFddControlRegisters::m_fdc, "Fdc1793"),
    });
    return &table;
}

void SpecMxFddControlRegisters::writeByte(int addr, uint8_t value)
{
    if (!m_fdc)
        return;
    // The low two address bits decide, so offset 6 sets the head as offset 2 does, while offsets 0
    // and 1 do nothing.
    if ((addr & 3) == 2)
        m_fdc->setHead(value & 1);
    else if ((addr & 3) == 3)
        m_fdc->setDrive(value & 1);
}

// ---- Timer sound ----

void SpecMxPit8253SoundSource::tuneupPit()
{
    // Counter 2 gets its clock from updateStats(), which feeds it counter 1's cycles, and not from
    // the timer's own clock.
    m_pit->getCounter(2)->setExtClock(true);
}

// Closes the interval since the last call. Counters 0 and 1 are brought up to date first, because
// counter 2 can advance only once counter 1's cycle count is known.
void SpecMxPit8253SoundSource::updateStats()
{
    if (!m_pit)
        return;
    Pit8253Counter* tone = m_pit->getCounter(0);
    Pit8253Counter* clock = m_pit->getCounter(1);
    Pit8253Counter* counter = m_pit->getCounter(2);
    tone->updateState();
    clock->updateState();
    uint64_t elapsed = 0, high = 0;
    tone->getStats(elapsed, high);
    counter->operateForTicks(int64_t(clock->getCycleCount()));
    m_totalTicks += elapsed;
    // Counter 2's output is looked at once, after it has advanced, and stands for the whole
    // interval: if high, all the elapsed ticks count as high, otherwise just counter 0's high
    // ticks. With the gate set nothing is added, yet the total still grows, so silence lowers the
    // average.
    if (!m_gate)
        m_highTicks += counter->getOut() ? elapsed : high;
    // Clearing the statistics keeps the next call from counting the same ticks and cycles again.
    tone->resetStats();
    clock->resetStats();
    counter->resetStats();
}

void SpecMxPit8253SoundSource::setGate(bool gate)
{
    // The time up to now must be counted under the old gate before the new one is stored.
    updateStats();
    m_gate = gate;
}

int SpecMxPit8253SoundSource::calcValue()
{
    updateStats();
    // The sample is the high share of the interval scaled to 0..3FFF: 300 high ticks of 1200 give
    // 300 x 16383 / 1200 = 4095. An interval without ticks gives 0, which also avoids a division
    // by zero.
    int value = m_totalTicks ? int(m_highTicks * 0x3FFF / m_totalTicks) : 0;
    m_totalTicks = m_highTicks = 0;
    return value;
}

// ---- ROM disk ----

SpecRomDisk::SpecRomDisk(const std::string& fileName) : m_image(0x10000, 0xFF)
{
    // Without a file name the image stays filled with FF. It holds 10000 hex bytes, so the 16-bit
    // address cannot index past it.
    if (!fileName.empty())
        palReadFromFile(fileName, 0, 0x10000, m_image.data(), true);
}

// ---- Program loader ----

const EmuPropertyTable* SpecMxFileLoader::propertyTable() const
{
    using P = EmuProperties<SpecMxFileLoader>;
    static const EmuPropertyTable table(FileLoader::propertyTable(), {
        P::link("ramDiskAddrSpace", &SpecMxFileLoader::m_ramDiskAs, "AddressableDevice"),
        P::link("pageMapper", &SpecMxFileLoader::m_pageMapper, "AddrSpaceMapper"),
    });
    return &table;
}

namespace {

// Gives 0 for an empty word or one with anything after the number ("8000h"), so 0 cannot be told
// from an error. Longer numbers keep their low 16 bits: 12345 becomes 2345.
int parseHex(const std::string& text)
{
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (text.empty() || !end || *end)
        return 0;
    return int(value & 0xFFFF);
}

bool isHexDigit(char c)
{
    // The cast matters: a negative char passed to isxdigit is undefined behaviour.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

// Without run, the program goes to the RAM disk as a file image and a named monitor is still put
// into page 1. With run, the RAM disk is left alone: the machine is reset, given time to start,
// and then the program is written into memory and entered.
bool SpecMxFileLoader::loadFile(const std::string& fileName, bool run)
{
    int descSize = 0;
    // The descriptor is a line of text: two addresses and a monitor name.
    std::unique_ptr<uint8_t[]> desc = readWholeFile(fileName, descSize, 4096);
    if (!desc)
        return false;
    std::istringstream words(std::string(reinterpret_cast<const char*>(desc.get()), size_t(descSize)));
    std::string loadWord, runWord, monitorName;
    // Missing words stay empty: an absent address becomes 0 and an absent monitor name skips the
    // monitor.
    words >> loadWord >> runWord >> monitorName;
    int loadAddr = parseHex(loadWord);
    int runAddr = parseHex(runWord);

    // The type is the last extension of the file's own name, not of a folder above it.
    size_t slash = fileName.find_last_of("/\\");
    size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return refuse(fileName, "Specialist MX descriptor without an extension");
    std::string dataName = fileName.substr(0, dot) + ".i80";
    int dataSize = 0;
    std::unique_ptr<uint8_t[]> data = readWholeFile(dataName, dataSize, 0x10000);
    if (!data)
        return refuse(fileName, "Its program " + dataName + ": " + getLastError());
    // The end is inclusive: 100 hex bytes at 9000 end at 90FF. Past FFFF it wraps below the start,
    // which the later comparisons use to skip the data.
    int endAddr = (loadAddr + dataSize - 1) & 0xFFFF;
    bool dataFits = dataSize > 0 && loadAddr + dataSize - 1 <= 0xFFFF;

    // The monitor is a file beside the configuration, named by the descriptor: a bare
    // name, never a path that could reach another folder.
    if (!monitorName.empty() && (monitorName.find_first_of("/\\") != std::string::npos ||
                                 monitorName.find("..") != std::string::npos || monitorName[0] == ':'))
        return refuse(fileName, "Specialist MX monitor name is not a plain file name: " + monitorName);

    if (!run) {
        if (!m_ramDiskAs)
            return refuse(fileName, "The Specialist MX loader has no RAM disk to load into");
        static const char header[] = "\xD3\xD3\xD3PROGRAM  EXE\x8C\x01\x01";
        int addr = 0;
        auto put = [&](uint8_t b) { m_ramDiskAs->writeByte(addr++ & 0xFFFF, b); };
        for (int i = 0; i < 18; i++)
            put(uint8_t(header[i]));
        for (int i = 0; i < 6; i++)
            put(0);
        put(uint8_t(loadAddr));
        put(uint8_t(loadAddr >> 8));
        put(uint8_t(endAddr));
        put(uint8_t(endAddr >> 8));
        // Bytes before the last add to both halves of the sum (b x 257), the last to the low half
        // alone. For 01 02 the sum is 0101, and the stored bytes are 03 and 01.
        unsigned sum = 0;
        for (int i = 0; i + 1 < dataSize; i++)
            sum = (sum + data[size_t(i)] * 257u) & 0xFFFF;
        uint8_t last = dataSize > 0 ? data[size_t(dataSize - 1)] : 0;
        put(uint8_t((sum + last) & 0xFF));
        put(uint8_t(dataSize > 0 ? sum >> 8 : 0));
        if (endAddr >= loadAddr)
            for (int i = 0; i < dataSize; i++)
                put(data[size_t(i)]);
        put(uint8_t(loadAddr));
        put(uint8_t(loadAddr >> 8));
        if ((addr & 0xFFFF) != 0)
            put(0);
        if (monitorName.empty())
            return true;
    }

    int monitorAddr = 0;
    if (!monitorName.empty()) {
        // Programs spell the name as their authors did (SPMX.ROM, spmx.rom): the file is
        // found in whatever case it has.
        std::string folder = palMakeFullFileName(m_platform ? m_platform->getBaseDir() : std::string());
        std::string monitorPath = palMakeCaseInsensitivePath(folder, monitorName);
        int monitorSize = 0;
        std::unique_ptr<uint8_t[]> monitor(palReadFile(monitorPath, monitorSize, false));
        if (!monitor)
            return refuse(fileName, "the monitor file " + monitorName + " it needs is not in " + folder);
        if (monitorName.size() < 7)
            return refuse(fileName, "The monitor file " + monitorName +
                                        " is invalid Monitor name (its address in hex follows three letters)");
        bool hex = true;
        for (int i = 3; i < 7; i++)
            hex = hex && isHexDigit(monitorName[size_t(i)]);
        // In mon8000.rom characters 3 to 6 give address 8000. A name such as spmx.rom has no hex
        // there and gives 0: the file must exist, but it is not loaded.
        monitorAddr = hex ? parseHex(monitorName.substr(3, 4)) : 0;
        if (monitorAddr != 0) {
            if (!m_pageMapper || !m_as)
                return refuse(fileName, "The Specialist MX loader has no memory pages to load the monitor into");
            // The page is chosen before the copy so that the monitor lands in page 1; the copy
            // stops at FFFF instead of wrapping.
            m_pageMapper->setCurPage(1);
            for (int i = 0; i < monitorSize && monitorAddr + i <= 0xFFFF; i++)
                m_as->writeByte(monitorAddr + i, monitor[size_t(i)]);
        }
        if (!run)
            return true;
    }

    if (!m_platform || !m_as || !m_pageMapper)
        return refuse(fileName, "The Specialist MX loader is not wired to run programs");
    m_platform->reset();
    auto cpu = dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu());
    if (!cpu)
        return refuse(fileName, "A Specialist MX program needs an 8080 processor");
    if (monitorAddr != 0) {
        // The page selector's reset brings back page 0, so page 1 has to be selected again before
        // the monitor is entered.
        m_pageMapper->setCurPage(1);
        cpu->setPC(uint16_t(monitorAddr));
    }
    cpu->disableHooks();
    // The start-up code runs before the program is copied in, so that it cannot overwrite the
    // program afterwards. Hooks are off for just this stretch.
    runUnpaused(uint64_t(cpu->getKDiv()) * runTicks(2000000));
    cpu->enableHooks();
    // The code that has just run may have switched pages, so the page is set once more.
    m_pageMapper->setCurPage(1);
    if (endAddr >= loadAddr && dataFits)
        for (int i = 0; i < dataSize; i++)
            m_as->writeByte(loadAddr + i, data[size_t(i)]);
    cpu->setPC(uint16_t(runAddr));
    return true;
}
