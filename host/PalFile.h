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
    // Block transfers: the number of bytes actually moved, fewer at the end of the file or
    // on an error (0 on a closed file).
    int64_t read(void* buffer, int64_t len);
    int64_t write(const void* buffer, int64_t len);
    // Hands what was written to the system, so that another reader of the file sees it.
    bool flush();
    int64_t getSize();
    int64_t getPos();
    // Offsets are 64-bit: hard-disk images pass 2 GiB. False when the position cannot be set.
    bool seek(int64_t position);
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
