// Disk images: the file behind a drive.
//
// DiskImage   one image file: mounting (read-only when write-protected or when the user
//             may not write the file), a label and file-dialog filter for the user
//             interface, auto mount, and block reads and writes that stay inside the file.
// FdImage     a floppy of fixed geometry (tracks, heads, sectors per track, sector size),
//             sectors stored track by track, each track holding its heads in turn:
//               offset = ((track x heads + head) x sectors + sector) x sectorSize
//             with byte-by-byte access to the current sector.
//
// The drive that uses an image hears of every mount attempt through notify(): 1 an image
// was opened, 2 none is open. A write never grows the file: an image keeps its size. A file
// whose size fits no disk of the drive is not mounted, and a file the user may not write is
// mounted write-protected; the user is told of both.

#ifndef OVRIX_DISKIMAGE_H
#define OVRIX_DISKIMAGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/EmuObjects.h"
#include "host/PalFile.h"

class DiskImage : public EmuObject
{
public:
    static constexpr int NOTIFY_OPENED = 1;
    static constexpr int NOTIFY_CLOSED = 2;

    DiskImage() = default;
    ~DiskImage() override;

    const EmuPropertyTable* propertyTable() const override;

    bool assignFileName(const std::string& fileName);
    void setWriteProtection(bool writeProtected);
    // Also true while the file could only be opened for reading.
    bool getWriteProtectStatus() const { return m_writeProtected || m_readOnlyFile; }
    void chooseFile();
    void close();
    bool isOpen() { return m_file.isOpen(); }
    const std::string& getFileName() const { return m_fileName; }
    const std::string& getLabel() const { return m_label; }
    void setDrive(EmuObject* drive) { m_drive = drive; }

    int64_t getSize();
    bool setCurOffset(int64_t offset);
    int64_t getCurOffset();
    // The whole block or nothing: false when the file is closed or ends first (a short
    // read leaves the rest of data zero), or, for a write, when the image is
    // write-protected or the block would reach past the end of the file.
    bool read(uint8_t* data, int len);
    bool write(const uint8_t* data, int len);
    uint8_t read8();

protected:
    // A different file (or none) is behind the drive now.
    virtual void fileChanged() {}
    // Why a file of this many bytes cannot be the disk in this drive; empty when it can.
    virtual std::string sizeProblem(int64_t size) const
    {
        (void)size;
        return std::string();
    }

    PalFile m_file;

private:
    bool openFile();

    std::string m_fileName;
    std::string m_permanentFileName;
    bool m_autoMount = false;
    std::string m_label;
    std::string m_filter;
    bool m_writeProtected = false;
    // The user may not write the file: it is open for reading only whatever the setting.
    bool m_readOnlyFile = false;
    EmuObject* m_drive = nullptr;
};

class FdImage : public DiskImage
{
public:
    FdImage(int tracks, int heads, int sectors, int sectorSize);
    // Refuses a geometry with no tracks, heads or sectors, or sectors of no bytes.
    static EmuObject* create(const EmuValuesList& parameters);

    void reset() override;

    int getTracks() const { return m_tracks; }
    int getHeads() const { return m_heads; }
    int getSectors() const { return m_sectors; }
    int getSectorSize() const { return m_sectorSize; }
    int getCurTrack() const { return m_curTrack; }
    int getCurHead() const { return m_curHead; }
    int getCurSector() const { return m_curSector; }

    void setCurTrack(int track) { m_curTrack = track; }
    void setCurHead(int head) { m_curHead = head; }
    // Selects the 0-based sector and starts an access at its first byte. False (and no
    // access running) when the track, head or sector lies outside the geometry or the
    // sector outside the file: the controller reports record not found.
    bool startSectorAccess(int sector);
    uint8_t readNextByte();
    void writeNextByte(uint8_t value);
    uint8_t readByte(int offset);
    void writeByte(int offset, uint8_t value);
    void seek(int offset);
    // The file is open and bytes remain in the current sector.
    bool getReadyStatus();
    // The next sector passes under the head: the current sector advances and is returned.
    int readSectorAddress();
    // Size code of an ID field: 0 for 128-byte sectors, 1 for 256, 2 for 512, 3 for 1024.
    int getSectorSizeCode() const;

    // The four bytes of a sector's ID field as a format wrote them.
    struct SectorId {
        uint8_t track, side, sector, sizeCode;
    };
    // The ID fields on a track in the order they pass the head. A track that no format
    // has written since the file was mounted carries the IDs of the geometry: its track
    // and head, sectors 1 to N, the image's size code. The file holds sector data only,
    // so the IDs a format writes live as long as the mount.
    std::vector<SectorId> getTrackIds(int track, int head) const;
    // Starts the ID list of a track afresh (a write track began on it) and adds to it.
    void eraseTrackIds(int track, int head);
    void addTrackId(int track, int head, const SectorId& id);

protected:
    void fileChanged() override;
    // The file must hold whole cylinders (every head of a track), at least one and no more
    // than the drive reaches: anything else is another format, or a file cut short mid-track.
    std::string sizeProblem(int64_t size) const override;
    static constexpr int EXTRA_TRACKS = 3;

private:
    int trackIndex(int track, int head) const;

    int64_t sectorOffset() const;
    bool sectorInImage();

    int m_tracks;
    int m_heads;
    int m_sectors;
    int m_sectorSize;
    int m_curTrack = 0;
    int m_curHead = 0;
    int m_curSector = 0;
    int64_t m_sectorStart = 0; // file offset of the sector being accessed
    int m_posInSector; // == m_sectorSize while no sector access is running
    bool m_positioned = false; // the file stands at the sector's current byte
    // Per track x heads + head: whether a format wrote the track, and its IDs.
    std::vector<bool> m_formatted;
    std::vector<std::vector<SectorId>> m_formattedIds;
};

#endif // OVRIX_DISKIMAGE_H
