// Binary file handle and directory entry of the host-platform interface.

#ifndef OVRIX_PALFILE_H
#define OVRIX_PALFILE_H

#include <cstdint>
#include <string>

struct PalFileInfo {
    std::string fileName;
    bool isDir = false;
    int32_t size = 0;
    int second = 0;
    int minute = 0;
    int hour = 0;
    int day = 0;
    int month = 0;
    int year = 0;
};

// Little-endian reads and writes through the host's buffered file object. A PalFile starts
// closed and has no destructor of its own: owners call close() before they drop it.
class PalFile
{
public:
    bool open(const std::string& fileName, const std::string& mode = "r");
    void close();
    bool isOpen();
    uint8_t read8();
    uint16_t read16();
    uint32_t read32();
    void write8(uint8_t value);
    void write16(uint16_t value);
    void write32(uint32_t value);
    int64_t getSize();
    int64_t getPos();
    void seek(int position);
    void skip(int len);
    bool eof();

    static bool create(const std::string& fileName);
    static bool mkDir(const std::string& dirName);
    static bool moveRename(const std::string& oldName, const std::string& newName);
    static bool del(const std::string& name);

private:
    void* m_file = nullptr; // the host's file object
};

#endif // OVRIX_PALFILE_H
