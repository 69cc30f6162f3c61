/*
 * Holds a disk as a table of equally sized pages, each backed by an attached device, and copies it
 * whole between those devices and a host file. Page n occupies the bytes from n * page size on, in
 * the file and in the buffer both directions go through. The menu-style functions choose a file
 * name and remember it only once the transfer has succeeded; init and shutdown repeat the transfer
 * for a remembered name when the automatic flags ask. Pages have to be attached before a load,
 * since data for an empty slot is dropped.
 */
#include "devices/storage/RamDisk.h"

#include "core/EmuWindow.h"
#include "core/Memory.h"
#include "core/Platform.h"
#include "host/Pal.h"
#include "host/PalFile.h"

RamDisk::RamDisk(unsigned pages, unsigned pageSize) : m_pages(pages), m_pageSize(pageSize), m_pageTable(pages, nullptr)
{
}

EmuObject* RamDisk::create(const EmuValuesList& parameters)
{
    int64_t pages = parameters[0].asInt();
    int64_t pageSize = parameters[1].asInt();
    // The whole disk is held in memory while it is saved or loaded: 1 GiB at most. Each
    // factor is bounded first, so that their product cannot overflow.
    const int64_t limit = int64_t(1) << 30;
    // Zero is accepted for either factor and gives a disk whose file is 0 bytes long. With both
    // factors at the limit the product is 2^60, which still fits in 64 bits.
    if (pages < 0 || pageSize < 0 || pages > limit || pageSize > limit || pages * pageSize > limit) {
        emuLog << "RamDisk: invalid size (pages, page size): " << std::to_string(pages) << ", "
               << std::to_string(pageSize) << "\n";
        return nullptr;
    }
    return new RamDisk(unsigned(pages), unsigned(pageSize));
}

// How much of a page slot a device backs: nothing for an empty slot, a Ram's own size, else the
// full page. The index is not checked, so callers keep it below m_pages.
unsigned RamDisk::dataBytes(unsigned page) const
{
    AddressableDevice* device = m_pageTable[page];
    if (!device)
        return 0;
    if (auto ram = dynamic_cast<Ram*>(device))
        return ram->getSize();
    return m_pageSize;
}

bool RamDisk::attachPage(unsigned index, AddressableDevice* page)
{
    if (index >= m_pages) {
        emuLog << "RamDisk " << m_name << ": no page " << int(index) << " in a disk of " << int(m_pages)
               << " pages\n";
        return false;
    }
    // A page larger than the disk's pages would make a file that no load takes back.
    auto ram = dynamic_cast<Ram*>(page);
    if (ram && ram->getSize() > m_pageSize) {
        emuLog << "RamDisk " << m_name << ": page " << int(index) << " larger than " << int(m_pageSize)
               << " bytes: " << page->getName() << "\n";
        return false;
    }
    // A second attach to the same index replaces the first, and a null page empties the slot.
    m_pageTable[index] = page;
    return true;
}

// An empty result means that no file was chosen; the callers then leave everything as it was.
std::string RamDisk::chooseFile(bool save)
{
    PalWindow* window = m_platform ? m_platform->getWindow() : nullptr;
    std::string fileName = palOpenFileDialog(save ? "Save RAM disk file" : "Load RAM disk file", m_filter, save, window);
    restoreWindowFocus();
    return fileName;
}

bool RamDisk::save(const std::string& fileName)
{
    // The zero fill stands for whatever no device backs: with pages of 16384 bytes, a Ram of 12288
    // leaves the last 4096 bytes of its page zero.
    std::vector<uint8_t> image(size_t(m_pages) * m_pageSize, 0);
    for (unsigned page = 0; page < m_pages; page++) {
        AddressableDevice* device = m_pageTable[page];
        unsigned n = dataBytes(page);
        uint8_t* out = image.data() + size_t(page) * m_pageSize;
        for (unsigned i = 0; i < n; i++)
            out[i] = device->readByte(int(i));
    }
    std::string fullName = palMakeFullFileName(fileName);
    PalFile file;
    if (!file.open(fullName, "w")) {
        emuLog << "Can't open file for writing: " << fullName << "\n";
        return false;
    }
    // The flush comes before the close so that a late write error still counts as a failed save.
    bool written = file.write(image.data(), int64_t(image.size())) == int64_t(image.size()) && file.flush();
    file.close();
    if (!written)
        emuLog << "Can't write RAM disk file: " << fullName << "\n";
    return written;
}

// A file that cannot be opened is Missing, without a log message; one of the wrong size or cut
// short is Refused. The "fileName" property depends on this difference.
RamDisk::LoadResult RamDisk::load(const std::string& fileName)
{
    std::string fullName = palMakeFullFileName(fileName);
    PalFile file;
    if (!file.open(fullName, "r"))
        return LoadResult::Missing;
    int64_t expected = int64_t(m_pages) * m_pageSize;
    // The size must match exactly: 64 pages of 16384 bytes take a file of 1048576 bytes and no
    // other.
    if (file.getSize() != expected) {
        file.close();
        emuLog << "Invalid file size: " << fullName << "\n";
        return LoadResult::Refused;
    }
    std::vector<uint8_t> image(static_cast<size_t>(expected));
    bool read = file.read(image.data(), expected) == expected;
    file.close();
    if (!read) {
        emuLog << "Can't read RAM disk file: " << fullName << "\n";
        return LoadResult::Refused;
    }
    // Pages are written only after the whole file has been read, so a refused file leaves their
    // contents untouched.
    for (unsigned page = 0; page < m_pages; page++) {
        AddressableDevice* device = m_pageTable[page];
        unsigned n = dataBytes(page);
        const uint8_t* in = image.data() + size_t(page) * m_pageSize;
        for (unsigned i = 0; i < n; i++)
            device->writeByte(int(i), in[i]);
    }
    return LoadResult::Loaded;
}

bool RamDisk::saveToFile()
{
    if (!m_fileName.empty())
        return save(m_fileName);
    std::string fileName = chooseFile(true);
    if (fileName.empty() || !save(fileName))
        return false;
    m_fileName = fileName;
    return true;
}

bool RamDisk::loadFromFile()
{
    // A missing file counts as a failure here, just as a refused one does.
    if (!m_fileName.empty())
        return load(m_fileName) == LoadResult::Loaded;
    std::string fileName = chooseFile(false);
    if (fileName.empty() || load(fileName) != LoadResult::Loaded)
        return false;
    m_fileName = fileName;
    return true;
}

// Asks even when a name is remembered; on success later saves go to the new file, otherwise the
// old name stays.
bool RamDisk::saveFileAs()
{
    std::string fileName = chooseFile(true);
    if (fileName.empty() || !save(fileName))
        return false;
    m_fileName = fileName;
    return true;
}

bool RamDisk::openFile()
{
    std::string fileName = chooseFile(false);
    if (fileName.empty() || load(fileName) != LoadResult::Loaded)
        return false;
    m_fileName = fileName;
    return true;
}

void RamDisk::init()
{
    // Without the name check, loadFromFile would open a file dialog during start-up.
    if (m_autoLoad && !m_fileName.empty())
        loadFromFile();
}

void RamDisk::shutdown()
{
    // The save reads through the page pointers, so the attached devices must still exist at this
    // point.
    if (m_autoSave && !m_fileName.empty())
        saveToFile();
}

const EmuPropertyTable* RamDisk::propertyTable() const
{
    using P = EmuProperties<RamDisk>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::custom(
            "page",
            [](RamDisk& disk, const EmuValuesList& values) {
                if (!values[0].isInt() || values[0].asInt() < 0)
                    return false;
                AddressableDevice* page = findObjectOfClass<AddressableDevice>(values[1].asString(), "AddressableDevice");
                return page && disk.attachPage(unsigned(values[0].asInt()), page);
            },
            nullptr),
        P::text("filter", &RamDisk::m_filter, nullptr),
        P::text("label", &RamDisk::m_label),
        P::custom(
            "fileName",
            [](RamDisk& disk, const EmuValuesList& values) {
                // A file that is not there yet is the one the first save makes; one that is there
                // but is no image of this disk is refused and never overwritten by a later save.
                const std::string& value = values[0].asString();
                // Setting the name loads the file at once, whatever autoLoad says, into the pages
                // attached so far. An empty name skips the load and just clears the remembered
                // one.
                if (value.empty() || disk.load(value) != LoadResult::Refused) {
                    disk.m_fileName = value;
                    return true;
                }
                return false;
            },
            [](RamDisk& disk) { return disk.m_fileName; }),
        P::text("permanentFileName", &RamDisk::m_fileName,
                [](RamDisk& disk) { return disk.m_autoLoad ? disk.m_fileName : std::string(); }),
        P::yesNo("autoLoad", &RamDisk::m_autoLoad),
        P::yesNo("autoSave", &RamDisk::m_autoSave),
    });
    return &table;
}

