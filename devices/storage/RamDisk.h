// RAM disk: extra memory pages that the machine's software uses as a disk, saved to and
// loaded from a flat file (the pages in order, each page size bytes, nothing else), on the
// user's request and automatically at start (auto-load) and shutdown (auto-save).
//
// The file name a later save writes to changes only when a load or a save with that name
// succeeded, so a failed or refused load never makes a save overwrite another file.

#ifndef OVRIX_RAMDISK_H
#define OVRIX_RAMDISK_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/EmuObjects.h"

class RamDisk : public EmuObject
{
public:
    RamDisk(unsigned pages, unsigned pageSize);
    static EmuObject* create(const EmuValuesList& parameters);

    void init() override;
    void shutdown() override;
    const EmuPropertyTable* propertyTable() const override;

    // False for an index outside the disk or a memory larger than a page.
    bool attachPage(unsigned index, AddressableDevice* page);
    // Each asks for a file when the disk has no file name; true when the file was written
    // or loaded.
    bool saveToFile();
    bool loadFromFile();
    // Ask for a file whatever the current name; a cancelled dialog or a failure keeps it.
    bool saveFileAs();
    bool openFile();

    const std::string& getLabel() const { return m_label; }
    const std::string& getFileName() const { return m_fileName; }

private:
    enum class LoadResult { Loaded, Missing, Refused };

    std::string chooseFile(bool save);
    bool save(const std::string& fileName);
    LoadResult load(const std::string& fileName);
    unsigned dataBytes(unsigned page) const;

    unsigned m_pages;
    unsigned m_pageSize;
    std::vector<AddressableDevice*> m_pageTable;
    std::string m_filter;
    std::string m_label;
    std::string m_fileName;
    bool m_autoLoad = false;
    bool m_autoSave = false;
};

#endif // OVRIX_RAMDISK_H
