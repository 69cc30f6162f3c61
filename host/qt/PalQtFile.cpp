// Files on the Qt host: names resolved against the program's directory, whole-file and
// slice reads, PalFile over the toolkit's buffered QFile, directory listing and
// case-insensitive paths.

#include "host/Pal.h"
#include "host/PalFile.h"
#include "host/PalFileNames.h"
#include "host/qt/QtUtf8.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <climits>

namespace {

// The free functions open a local QFile for one call and let its destructor close it, while
// PalFile keeps a heap-allocated QFile behind m_file from open until close, so its position
// carries over from one call to the next. Names arrive as UTF-8 and become QString before they
// reach the toolkit. Failures come back as null, false or 0 rather than as exceptions. The
// single-byte, size, position, skip and end-of-file calls use m_file without a null check, so they
// need a successful open first.
bool exists(const std::string& path)
{
    return QFileInfo::exists(fromUtf8(path));
}

std::string toLower(const std::string& text)
{
    // Folding goes through QString so that letters outside ASCII change case too: "É" becomes "é",
    // which a bytewise conversion of UTF-8 would miss.
    return toUtf8(fromUtf8(text).toLower());
}

std::string toUpper(const std::string& text)
{
    return toUtf8(fromUtf8(text).toUpper());
}

// The cast holds because PalFile::open stores a QFile* in the untyped field.
QFile* qFile(void* file)
{
    return static_cast<QFile*>(file);
}

} // namespace

// ---- Whole files ----

uint8_t* palReadFile(const std::string& fileName, int& fileSize, bool useBasePath)
{
    QFile file(fromUtf8(useBasePath ? palMakeFullFileName(fileName) : fileName));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    qint64 size = file.size();
    // The size travels as an int: a file beyond that is refused rather than cut.
    if (size < 0 || size > INT_MAX)
        return nullptr;
    // An empty file still gets a non-null, zero-length array, which keeps it distinct from a
    // failed read.
    uint8_t* buffer = new uint8_t[size_t(size)];
    qint64 read = size > 0 ? file.read(reinterpret_cast<char*>(buffer), size) : 0;
    if (read < 0) {
        delete[] buffer;
        return nullptr;
    }
    // The count actually read is reported, which can be below the size asked for earlier if the
    // file shrank meanwhile.
    fileSize = int(read);
    return buffer;
}

// Returns the bytes copied, fewer than asked near the end: 16 bytes from offset 90 of a 100-byte
// file give 10. Bad arguments, a failed open and a read at the end all give 0.
int palReadFromFile(const std::string& fileName, int offset, int sizeToRead, uint8_t* buffer, bool useBasePath)
{
    if (offset < 0 || sizeToRead <= 0 || !buffer)
        return 0;
    QFile file(fromUtf8(useBasePath ? palMakeFullFileName(fileName) : fileName));
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return 0;
    qint64 read = file.read(reinterpret_cast<char*>(buffer), sizeToRead);
    return read < 0 ? 0 : int(read);
}

// ---- Directories ----

void palGetDirContent(const std::string& dir, std::list<PalFileInfo*>& fileList)
{
    // Without a subdirectory flag the listing stays one level deep, and without the hidden flag it
    // leaves hidden entries out.
    QDirIterator it(fromUtf8(dir), QDir::Files | QDir::Dirs | QDir::Drives | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        QFileInfo fileInfo = it.fileInfo();
        // Entries are appended to whatever the list already holds, and the caller must delete
        // them.
        auto* info = new PalFileInfo;
        info->fileName = toUtf8(fileInfo.fileName());
        info->isDir = fileInfo.isDir();
        info->size = info->isDir ? 0 : int32_t(uint32_t(quint64(fileInfo.size())));
        QDateTime modified = fileInfo.lastModified().toLocalTime();
        info->second = modified.time().second();
        info->minute = modified.time().minute();
        info->hour = modified.time().hour();
        info->day = modified.date().day();
        info->month = modified.date().month();
        info->year = modified.date().year();
        fileList.push_back(info);
    }
}

std::string palMakeCaseInsensitivePath(const std::string& base, const std::string& relPath)
{
    // Passed through the toolkit's strings first, so that bytes that are no UTF-8 come out
    // the way the toolkit spells them whichever branch a component takes.
    return palWalkCaseInsensitivePath(toUtf8(fromUtf8(base)), toUtf8(fromUtf8(relPath)), exists, toLower, toUpper);
}

// ---- PalFile ----

bool PalFile::open(const std::string& fileName, const std::string& mode)
{
    // Closing first means that a failed open leaves the object closed, not still attached to the
    // previous file.
    close();
    auto* file = new QFile(fromUtf8(fileName));
    bool opened;
    if (mode == "r")
        opened = file->open(QIODevice::ReadOnly);
    else if (mode == "w")
        opened = file->open(QIODevice::WriteOnly | QIODevice::Truncate);
    else if (mode == "r+")
        opened = file->exists() && file->open(QIODevice::ReadWrite);
    else
        opened = file->open(QIODevice::ReadWrite); // created when missing, kept when present
    if (!opened) {
        delete file;
        return false;
    }
    m_file = file;
    return true;
}

void PalFile::close()
{
    if (!m_file)
        return;
    // Closing writes out buffered data before the object is deleted; the null afterwards makes a
    // second close do nothing.
    qFile(m_file)->close();
    delete qFile(m_file);
    m_file = nullptr;
}

bool PalFile::isOpen()
{
    return m_file && qFile(m_file)->isOpen();
}

// Bytes past the end read as 0.
uint8_t PalFile::read8()
{
    char c = 0;
    // The cast to unsigned keeps a byte such as 0xFF at 255 instead of -1.
    return qFile(m_file)->getChar(&c) ? uint8_t(c) : 0;
}

void PalFile::write8(uint8_t value)
{
    qFile(m_file)->putChar(char(value));
}

int64_t PalFile::getSize()
{
    return qFile(m_file)->size();
}

int64_t PalFile::getPos()
{
    return qFile(m_file)->pos();
}

// A closed file or a negative position gives false.
bool PalFile::seek(int64_t position)
{
    return m_file && position >= 0 && qFile(m_file)->seek(position);
}

bool PalFile::flush()
{
    return m_file && qFile(m_file)->flush();
}

int64_t PalFile::read(void* buffer, int64_t len)
{
    if (!m_file || len <= 0)
        return 0;
    qint64 got = qFile(m_file)->read(static_cast<char*>(buffer), len);
    // An error's -1 becomes 0, so callers can't tell a failed read from the end of the file.
    return got < 0 ? 0 : got;
}

int64_t PalFile::write(const void* buffer, int64_t len)
{
    if (!m_file || len <= 0)
        return 0;
    qint64 put = qFile(m_file)->write(static_cast<const char*>(buffer), len);
    return put < 0 ? 0 : put;
}

void PalFile::skip(int len)
{
    QFile* file = qFile(m_file);
    // The move is relative, so a negative length goes back: from position 100, -20 leads to 80.
    file->seek(file->pos() + len);
}

bool PalFile::eof()
{
    return qFile(m_file)->atEnd();
}

bool PalFile::create(const std::string& fileName)
{
    QFile file(fromUtf8(fileName));
    if (file.exists())
        return false;
    // NewOnly makes the open fail if the file appeared after the check above. On success an empty
    // file remains, closed when the local object goes away.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

bool PalFile::mkDir(const std::string& dirName)
{
    QString path = fromUtf8(dirName);
    // An existing entry of either kind, file or directory, counts as failure.
    if (QFileInfo::exists(path))
        return false;
    // Missing parent directories are created as well; the result is then taken from the disk.
    QDir().mkpath(path);
    return QDir(path).exists();
}

bool PalFile::moveRename(const std::string& oldName, const std::string& newName)
{
    QString from = fromUtf8(oldName);
    QString to = fromUtf8(newName);
    // Never replaces something that is there already.
    if (!QFileInfo::exists(from) || QFileInfo::exists(to))
        return false;
    return QDir().rename(from, to);
}

bool PalFile::del(const std::string& name)
{
    QString path = fromUtf8(name);
    if (!QFileInfo::exists(path))
        return false;
    // Removing as a file fails for a directory, which then goes to rmdir; that deletes empty
    // directories only, so a filled one stays and gives false.
    return QFile::remove(path) || QDir().rmdir(path);
}
