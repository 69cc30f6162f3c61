/*
 * Puts a host file behind an emulated drive and moves bytes between them, as blocks at the file
 * position or, for floppies, byte by byte within one selected sector. A mount runs through
 * assignFileName, which opens the file, has the subclass judge its size, clears state left from
 * the previous disk and only then notifies the drive. For sector access the track and head come
 * first, then startSectorAccess, then the byte calls until the sector is used up. Block and byte
 * access share the one position of m_file, so m_positioned records whether that position still
 * matches the running sector access.
 */
#include "devices/storage/DiskImage.h"

#include <cstring>

#include "core/EmuWindow.h"
#include "core/Platform.h"
#include "host/Pal.h"

// ---- DiskImage ----

DiskImage::~DiskImage()
{
    m_file.close();
}

bool DiskImage::openFile()
{
    // Cleared first because it describes this open alone; a value left over from an earlier file
    // would keep getWriteProtectStatus true on a writable one.
    m_readOnlyFile = false;
    if (m_writeProtected)
        return m_file.open(m_fileName, "r");
    if (m_file.open(m_fileName, "r+"))
        return true;
    // A file the user may not write is still worth reading: it is mounted write-protected.
    if (m_file.open(m_fileName, "r")) {
        m_readOnlyFile = true;
        emuLog << "No write access, mounted read-only: " << m_fileName << "\n";
        palMsgBox("The disk image " + m_fileName +
                  " cannot be written (the file is read-only).\nIt is mounted write-protected.");
        return true;
    }
    return false;
}

bool DiskImage::assignFileName(const std::string& fileName)
{
    std::string fullName = fileName.empty() ? std::string() : palMakeFullFileName(fileName);
    // Naming the file already mounted changes nothing: no reset, no notification, and the sector
    // IDs written by a format survive. The comparison works because m_fileName holds the full
    // name.
    if (m_file.isOpen() && !fullName.empty() && fullName == m_fileName)
        return true;

    m_file.close();
    m_readOnlyFile = false;
    m_fileName = fullName;
    if (!m_fileName.empty() && !openFile()) {
        emuLog << "Can't open disk image file: " << m_fileName << "\n";
        palMsgBox("Can't open the disk image " + m_fileName + ".\nThe drive is empty.", true);
    }
    if (m_file.isOpen()) {
        std::string problem = sizeProblem(m_file.getSize());
        if (!problem.empty()) {
            m_file.close();
            // Without this an empty drive would still report write protection from the rejected
            // file.
            m_readOnlyFile = false;
            emuLog << m_fileName << ": " << problem << "\n";
            palMsgBox("The disk image " + m_fileName + " cannot be used:\n" + problem + ".\nThe drive is empty.",
                      true);
        }
    }
    // After a failed mount the name is empty, so callers that copy m_fileName into the permanent
    // name store an empty one.
    if (!m_file.isOpen())
        m_fileName.clear();

    // The drive is told last, so that when it looks at the image from notify it finds the ID lists
    // and the sector position already cleared.
    fileChanged();
    reset();
    bool opened = m_file.isOpen();
    if (m_drive)
        m_drive->notify(this, opened ? NOTIFY_OPENED : NOTIFY_CLOSED);
    return opened;
}

// The access mode is fixed when a file is opened, so a change means closing and reopening. The
// position is carried over because a sector access with m_positioned set continues from it without
// seeking. Lifting the protection from a file the user may not write leaves it protected through
// m_readOnlyFile.
void DiskImage::setWriteProtection(bool writeProtected)
{
    if (!m_file.isOpen() || writeProtected == m_writeProtected) {
        m_writeProtected = writeProtected;
        return;
    }
    int64_t pos = m_file.getPos();
    m_file.close();
    m_writeProtected = writeProtected;
    if (openFile())
        m_file.seek(pos);
    else
        m_fileName.clear(); // the file went away meanwhile: the drive is empty now
}

void DiskImage::chooseFile()
{
    PalWindow* window = m_platform ? m_platform->getWindow() : nullptr;
    std::string fileName = palOpenFileDialog("Open floppy disk image file", m_filter, false, window);
    restoreWindowFocus();
    // A cancelled dialog must stop here: assignFileName would take the empty name as an order to
    // unmount.
    if (fileName.empty())
        return;
    assignFileName(fileName);
    // A disk chosen here mounts again at the next start, like one set by name.
    if (m_autoMount)
        m_permanentFileName = m_fileName;
}

// Closes the file but keeps m_fileName and does not notify the drive. The fileName property reads
// empty afterwards because it checks that the file is open.
void DiskImage::close()
{
    m_file.close();
}

int64_t DiskImage::getSize()
{
    return m_file.isOpen() ? m_file.getSize() : 0;
}

bool DiskImage::setCurOffset(int64_t offset)
{
    return m_file.isOpen() && m_file.seek(offset);
}

int64_t DiskImage::getCurOffset()
{
    return m_file.isOpen() ? m_file.getPos() : 0;
}

bool DiskImage::read(uint8_t* data, int len)
{
    if (len <= 0)
        return len == 0;
    int64_t got = m_file.isOpen() ? m_file.read(data, len) : 0;
    if (got == len)
        return true;
    // With 200 bytes left and 512 wanted, bytes 200 to 511 become zero; with no file open the
    // whole block does.
    std::memset(data + got, 0, size_t(len - got));
    return false;
}

bool DiskImage::write(const uint8_t* data, int len)
{
    if (!m_file.isOpen() || getWriteProtectStatus() || len < 0)
        return false;
    int64_t pos = m_file.getPos();
    // A block may end exactly at the end of the file. In an image of 737280 bytes, 512 bytes at
    // 736800 would end at 737312 and are refused whole.
    if (pos < 0 || pos + len > m_file.getSize())
        return false;
    // Handed to the system at once: what the machine wrote survives whatever follows.
    return m_file.write(data, len) == len && m_file.flush();
}

uint8_t DiskImage::read8()
{
    return m_file.isOpen() ? m_file.read8() : 0;
}

const EmuPropertyTable* DiskImage::propertyTable() const
{
    using P = EmuProperties<DiskImage>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::custom(
            "fileName",
            [](DiskImage& image, const EmuValuesList& values) {
                bool opened = image.assignFileName(values[0].asString());
                if (image.m_autoMount)
                    image.m_permanentFileName = image.m_fileName;
                return opened;
            },
            [](DiskImage& image) { return image.m_file.isOpen() ? image.m_fileName : std::string(); }),
        P::yesNo("readOnly", &DiskImage::setWriteProtection, &DiskImage::getWriteProtectStatus),
        P::yesNo(
            "autoMount",
            [](DiskImage& image, bool autoMount) {
                // Together with the fileName setter this makes the order of the two settings
                // irrelevant: whichever comes second records the mounted file as the permanent
                // one.
                image.m_autoMount = autoMount;
                image.m_permanentFileName = autoMount ? image.m_fileName : std::string();
            },
            &DiskImage::m_autoMount),
        P::custom(
            "permanentFileName",
            [](DiskImage& image, const EmuValuesList& values) {
                const std::string& value = values[0].asString();
                // Stored before the mount and kept if it fails, unlike in the fileName setter. An
                // empty value only forgets the name; the mounted disk stays.
                image.m_permanentFileName = value;
                return value.empty() || image.assignFileName(value);
            },
            [](DiskImage& image) { return image.m_permanentFileName; }),
        P::text("label", &DiskImage::m_label),
        P::text("filter", &DiskImage::m_filter),
    });
    return &table;
}

// ---- FdImage ----

FdImage::FdImage(int tracks, int heads, int sectors, int sectorSize)
    : m_tracks(tracks), m_heads(heads), m_sectors(sectors), m_sectorSize(sectorSize), m_posInSector(sectorSize)
{
}

EmuObject* FdImage::create(const EmuValuesList& parameters)
{
    int64_t tracks = parameters[0].asInt();
    int64_t heads = parameters[1].asInt();
    int64_t sectors = parameters[2].asInt();
    int64_t sectorSize = parameters[3].asInt();
    // Every sector address is taken modulo or bounded by these: none may be 0, and the
    // whole disk must stay addressable by the 64-bit offsets.
    if (tracks <= 0 || heads <= 0 || sectors <= 0 || sectorSize <= 0 || tracks > 255 || heads > 255 ||
        sectors > 255 || sectorSize > 16384) {
        emuLog << "FdImage: invalid geometry (tracks, heads, sectors, sector size): " << int(tracks) << ", "
               << int(heads) << ", " << int(sectors) << ", " << int(sectorSize) << "\n";
        return nullptr;
    }
    return new FdImage(int(tracks), int(heads), int(sectors), int(sectorSize));
}

// A position equal to the sector size means that no access is running. The IDs written by formats
// are kept; only a change of file drops them.
void FdImage::reset()
{
    m_curTrack = 0;
    m_curHead = 0;
    m_curSector = 0;
    m_posInSector = m_sectorSize;
    m_positioned = false;
}

int64_t FdImage::sectorOffset() const
{
    // With 2 heads and 9 sectors of 512 bytes, track 1, head 1, sector 3 gives ((1 x 2 + 1) x 9 +
    // 3) x 512 = 15360. The cast on the track carries the whole sum in 64 bits.
    return ((int64_t(m_curTrack) * m_heads + m_curHead) * m_sectors + m_curSector) * int64_t(m_sectorSize);
}

bool FdImage::sectorInImage()
{
    // setCurTrack and setCurHead store whatever they are given, so the bounds are checked here,
    // before the offset is trusted.
    if (!m_file.isOpen() || m_curTrack < 0 || m_curTrack >= m_tracks || m_curHead < 0 || m_curHead >= m_heads ||
        m_curSector < 0 || m_curSector >= m_sectors)
        return false;
    // A sector that the file does not hold whole is not there: reading it would give
    // bytes of nothing, writing it would grow the file.
    return sectorOffset() + m_sectorSize <= m_file.getSize();
}

bool FdImage::startSectorAccess(int sector)
{
    // The previous access ends before any check, so a refused sector leaves the byte calls
    // inactive instead of continuing in the old sector.
    m_positioned = false;
    m_posInSector = m_sectorSize;
    if (sector < 0 || sector >= m_sectors)
        return false;
    m_curSector = sector;
    if (!sectorInImage())
        return false;
    // Kept for the whole access: a track or head change during it does not move it.
    m_sectorStart = sectorOffset();
    m_posInSector = 0;
    return true;
}

uint8_t FdImage::readNextByte()
{
    if (!m_file.isOpen() || m_posInSector >= m_sectorSize)
        return 0;
    // One seek serves the whole sector; later bytes follow from the file's own position. Code that
    // moves m_file during an access must clear m_positioned or put the position back.
    if (!m_positioned) {
        m_file.seek(m_sectorStart + m_posInSector);
        m_positioned = true;
    }
    m_posInSector++;
    return m_file.read8();
}

void FdImage::writeNextByte(uint8_t value)
{
    // A refused byte does not advance the position, so on a protected image getReadyStatus stays
    // true.
    if (!m_file.isOpen() || getWriteProtectStatus() || m_posInSector >= m_sectorSize)
        return;
    if (!m_positioned) {
        m_file.seek(m_sectorStart + m_posInSector);
        m_positioned = true;
    }
    m_file.write8(value);
    if (++m_posInSector == m_sectorSize)
        m_file.flush(); // a whole sector is on the host's disk
}

uint8_t FdImage::readByte(int offset)
{
    // Leaves the access at this offset, not after it: readByte(5) followed by readNextByte returns
    // byte 5 again.
    seek(offset);
    if (offset < 0 || offset >= m_sectorSize || !sectorInImage())
        return 0;
    m_file.seek(m_sectorStart + offset);
    return m_file.read8();
}

void FdImage::writeByte(int offset, uint8_t value)
{
    seek(offset);
    if (getWriteProtectStatus() || offset < 0 || offset >= m_sectorSize || !sectorInImage())
        return;
    m_file.seek(m_sectorStart + offset);
    m_file.write8(value);
    // Single bytes are flushed one at a time, as no sector end follows to do it.
    m_file.flush();
}

void FdImage::seek(int offset)
{
    // Random access works on the sector now selected, whatever access ran before.
    m_sectorStart = sectorOffset();
    // An offset equal to the sector size is accepted but means the same as a bad one: no bytes
    // remain.
    m_posInSector = offset < 0 || offset > m_sectorSize || !sectorInImage() ? m_sectorSize : offset;
    m_positioned = false;
}

bool FdImage::getReadyStatus()
{
    return m_file.isOpen() && m_posInSector < m_sectorSize;
}

int FdImage::readSectorAddress()
{
    // Wraps from the last sector to 0. A running access is not disturbed, since it works from
    // m_sectorStart.
    m_curSector = (m_curSector + 1) % m_sectors;
    return m_curSector;
}

int FdImage::getSectorSizeCode() const
{
    int code = 0;
    // For 512 bytes the loop passes 128 and 256 and stops at code 2. Sizes above 1024 also give 3,
    // the cap.
    while (code < 3 && (128 << code) < m_sectorSize)
        code++;
    return code;
}

int FdImage::trackIndex(int track, int head) const
{
    if (track < 0 || track >= m_tracks || head < 0 || head >= m_heads)
        return -1;
    return track * m_heads + head;
}

std::vector<FdImage::SectorId> FdImage::getTrackIds(int track, int head) const
{
    int index = trackIndex(track, head);
    if (index < 0)
        return {};
    // The lists stay unallocated until the first format, hence the size check. A track erased but
    // not yet given IDs returns an empty list, not the default one.
    if (size_t(index) < m_formatted.size() && m_formatted[size_t(index)])
        return m_formattedIds[size_t(index)];
    std::vector<SectorId> ids;
    // IDs count sectors from 1, whereas startSectorAccess takes them from 0.
    for (int s = 1; s <= m_sectors; s++)
        ids.push_back({uint8_t(track), uint8_t(head), uint8_t(s), uint8_t(getSectorSizeCode())});
    return ids;
}

void FdImage::eraseTrackIds(int track, int head)
{
    int index = trackIndex(track, head);
    if (index < 0)
        return;
    if (m_formatted.empty()) {
        m_formatted.assign(size_t(m_tracks * m_heads), false);
        m_formattedIds.assign(size_t(m_tracks * m_heads), {});
    }
    // Marked even before an ID arrives, because addTrackId ignores tracks without this mark.
    m_formatted[size_t(index)] = true;
    m_formattedIds[size_t(index)].clear();
}

void FdImage::addTrackId(int track, int head, const SectorId& id)
{
    int index = trackIndex(track, head);
    // A real track holds a few dozen IDs at most: a runaway format stream stops adding.
    if (index >= 0 && size_t(index) < m_formatted.size() && m_formatted[size_t(index)] &&
        m_formattedIds[size_t(index)].size() < 64)
        m_formattedIds[size_t(index)].push_back(id);
}

void FdImage::fileChanged()
{
    m_formatted.clear();
    m_formattedIds.clear();
}

std::string FdImage::sizeProblem(int64_t size) const
{
    // For 2 heads and 9 sectors of 512 bytes this is 9216. An 80-track drive then accepts 737280
    // bytes (80 tracks) and 764928 (83), but not 84 tracks; shorter images pass if they hold whole
    // cylinders.
    int64_t cylinderBytes = int64_t(m_heads) * m_sectors * m_sectorSize;
    std::string geometry = std::to_string(m_tracks) + " tracks, " + std::to_string(m_heads) +
                           (m_heads == 1 ? " side, " : " sides, ") + std::to_string(m_sectors) + " sectors of " +
                           std::to_string(m_sectorSize) + " bytes";
    // Tested first, since 0 is a multiple of any cylinder size and would pass the check below.
    if (size <= 0)
        return "the file is empty; the drive takes disks of " + geometry;
    // Drives reach a few tracks past their last, and images of 82 or 83 tracks are common:
    // the tracks beyond the drive's are kept, not read.
    if (size % cylinderBytes != 0 || size / cylinderBytes > m_tracks + EXTRA_TRACKS)
        return "its size, " + std::to_string(size) + " bytes, is no whole number of tracks of " +
               std::to_string(cylinderBytes) + " bytes up to " + std::to_string(m_tracks + EXTRA_TRACKS) +
               "; the drive takes disks of " + geometry;
    return std::string();
}
