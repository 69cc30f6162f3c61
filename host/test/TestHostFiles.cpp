// Files on the toolkit-free host: names resolved against the base folder, whole-file and
// slice reads, PalFile over stdio, directory listing and case-insensitive paths, all on the
// real file system so that tests see exactly what they wrote.

#include "host/test/TestHost.h"

#include "host/Pal.h"
#include "host/PalFile.h"
#include "host/PalFileNames.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Ends with "/" at all times, here and after setBasePath(), so names can be appended directly.
std::string g_basePath = "./";

// Folders made by makeTempDir, removed when the test program ends.
struct TempDirs {
    // Held without the trailing "/" that makeTempDir() returns.
    std::vector<std::string> dirs;
    ~TempDirs()
    {
        for (const std::string& dir : dirs) {
            std::error_code ec;
            // The overload with an error code does not throw for a folder that cannot be removed;
            // an exception leaving a destructor would end the program.
            fs::remove_all(dir, ec);
        }
    }
};

TempDirs& tempDirs()
{
    // Built by the first makeTempDir() and destroyed at normal program exit, which is when the
    // folders go. After an abort they remain on disk.
    static TempDirs dirs;
    return dirs;
}

std::string underBase(const std::string& fileName)
{
    return palMakeFullFileName(fileName);
}

bool exists(const std::string& path)
{
    // With the error code, a failed lookup such as a folder without access reads as "not there"
    // instead of throwing.
    std::error_code ec;
    return fs::exists(fs::u8path(path), ec);
}

// ---- Unicode case mapping of UTF-8 text, for the alphabets file names here use ----

std::u32string decodeUtf8(const std::string& text)
{
    std::u32string result;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3 and
        // 11110xxx 4. A stray continuation byte matches none of them and gets 0.
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + size_t(len) > text.size()) {
            result += char32_t(0xDC00 + c); // an invalid byte travels through unchanged
            ++i;
            continue;
        }
        // Strips the length bits from the lead byte; each continuation byte then adds six bits.
        // For D0 96, 0x10 shifted by six plus 0x16 gives 0x416.
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool valid = true;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80)
                valid = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!valid) {
            result += char32_t(0xDC00 + c);
            // Only the lead byte is given up and decoding restarts at the next one. In C3 41 the
            // 41 is still read as "A".
            ++i;
            continue;
        }
        result += cp;
        i += size_t(len);
    }
    return result;
}

std::string encodeUtf8(const std::u32string& text)
{
    std::string result;
    for (char32_t cp : text) {
        // Has to come before the length tests, which would write these values as three bytes.
        if (cp >= 0xDC80 && cp <= 0xDCFF) {
            result += char(cp - 0xDC00);
        } else if (cp < 0x80) {
            result += char(cp);
        } else if (cp < 0x800) {
            // The reverse of decoding: 0x416 gives 0xC0 | 0x10 = D0 and 0x80 | 0x16 = 96.
            result += char(0xC0 | (cp >> 6));
            result += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            result += char(0xE0 | (cp >> 12));
            result += char(0x80 | ((cp >> 6) & 0x3F));
            result += char(0x80 | (cp & 0x3F));
        } else {
            result += char(0xF0 | (cp >> 18));
            result += char(0x80 | ((cp >> 12) & 0x3F));
            result += char(0x80 | ((cp >> 6) & 0x3F));
            result += char(0x80 | (cp & 0x3F));
        }
    }
    return result;
}

// Latin (ASCII, Latin-1, Latin Extended-A), Greek and Cyrillic.
char32_t toLowerChar(char32_t c)
{
    // In these blocks the small letters lie 0x20 above the capitals. 0xD7 is the multiplication
    // sign and 0x3A2 is unassigned, so both are left out.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2))
        return c + 0x20;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    // The Cyrillic letters before 0x410 have their small forms 0x50 higher: 0x401 becomes 0x451.
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    // Here capitals and small letters alternate with the capital on the even code: 0x100 becomes
    // 0x101, while 0x101 is already small and stays.
    if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x460 && c <= 0x481) ||
         (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) && (c % 2 == 0))
        return c + 1;
    // In these stretches the capital is on the odd code: 0x141 becomes 0x142.
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) || (c >= 0x4C1 && c <= 0x4CE)) && (c % 2 == 1))
        return c + 1;
    // This letter's small form lies in Latin-1, away from its neighbours, so no range rule fits
    // it.
    if (c == 0x178)
        return 0xFF;
    return c;
}

char32_t toUpperChar(char32_t c)
{
    // Mirrors toLowerChar(), and a range changed in one has to change in the other. 0xF7 is the
    // division sign; 0x3C2, the final sigma, has no capital at 0x3A2 and stays as it is.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2))
        return c - 0x20;
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x460 && c <= 0x481) ||
         (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) && (c % 2 == 1))
        return c - 1;
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) || (c >= 0x4C1 && c <= 0x4CE)) && (c % 2 == 0))
        return c - 1;
    if (c == 0xFF)
        return 0x178;
    return c;
}

// Maps character by character with the tables above, so the result does not depend on the process
// locale.
std::string toLower(const std::string& text)
{
    std::u32string chars = decodeUtf8(text);
    for (char32_t& c : chars)
        c = toLowerChar(c);
    return encodeUtf8(chars);
}

std::string toUpper(const std::string& text)
{
    std::u32string chars = decodeUtf8(text);
    for (char32_t& c : chars)
        c = toUpperChar(c);
    return encodeUtf8(chars);
}

// The stdio stream behind a PalFile. The C library wants a seek between a write and a
// following read (and the other way round), so the last direction is remembered.
struct HostFile {
    FILE* stream = nullptr;
    // None, after opening or a seek, means that either direction may follow directly.
    enum class LastOp { None, Read, Write } lastOp = LastOp::None;

    void prepare(LastOp op)
    {
        // A seek by 0 keeps the position but satisfies the C rule for changing direction. Every
        // read and write has to pass through here first.
        if (lastOp != LastOp::None && lastOp != op)
            fseeko(stream, 0, SEEK_CUR);
        lastOp = op;
    }
};

HostFile* hostFile(void* file)
{
    return static_cast<HostFile*>(file);
}

} // namespace

namespace TestHost {

void setBasePath(const std::string& path)
{
    g_basePath = path;
    if (g_basePath.empty() || g_basePath.back() != '/')
        g_basePath += '/';
}

std::string makeTempDir()
{
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "ovrix-test-XXXXXX").string();
    // mkdtemp() fills in the name in place and needs a writable buffer with a closing zero byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        return "";
    std::string dir(buffer.data());
    tempDirs().dirs.push_back(dir);
    return dir + "/";
}

std::string useTempBasePath()
{
    std::string dir = makeTempDir();
    setBasePath(dir);
    return dir;
}

std::string writeFile(const std::string& fileName, const std::string& contents)
{
    std::string fullName = underBase(fileName);
    fs::path path = fs::u8path(fullName);
    std::error_code ec;
    // Failure here is not reported; it shows as the fopen() below failing.
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    FILE* f = std::fopen(fullName.c_str(), "wb");
    // The name comes back whether or not the file was written, so it is no sign of success.
    if (!f)
        return fullName;
    if (!contents.empty())
        std::fwrite(contents.data(), 1, contents.size(), f);
    std::fclose(f);
    return fullName;
}

std::string writeFile(const std::string& fileName, const std::vector<uint8_t>& contents)
{
    // The range constructor keeps zero bytes, so binary contents pass through the string
    // unchanged.
    return writeFile(fileName, std::string(contents.begin(), contents.end()));
}

std::string readFile(const std::string& fileName)
{
    std::string result;
    FILE* f = std::fopen(underBase(fileName).c_str(), "rb");
    if (!f)
        return result;
    char buffer[4096];
    size_t n;
    // Appends by count, not up to a zero byte, so binary files come back whole.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        result.append(buffer, n);
    std::fclose(f);
    return result;
}

} // namespace TestHost

std::string palGetBasePath()
{
    return g_basePath;
}

// ---- Whole files ----

uint8_t* palReadFile(const std::string& fileName, int& fileSize, bool useBasePath)
{
    std::string name = useBasePath ? palMakeFullFileName(fileName) : fileName;
    std::error_code ec;
    // On Linux fopen() can open a directory for reading, so it is turned away beforehand.
    if (fs::is_directory(fs::u8path(name), ec))
        return nullptr;
    FILE* f = std::fopen(name.c_str(), "rb");
    if (!f)
        return nullptr;
    // Stays -1 if the seek to the end fails, which the check below treats as an error.
    off_t size = -1;
    if (fseeko(f, 0, SEEK_END) == 0)
        size = ftello(f);
    // The size travels as an int: a file beyond that is refused rather than cut.
    if (size < 0 || size > INT_MAX || fseeko(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return nullptr;
    }
    // The array passes to the caller, who frees it with delete[]. An empty file gives a non-null
    // pointer with size 0, which tells it apart from a failure; fileSize is not written when null
    // is returned.
    uint8_t* buffer = new uint8_t[size_t(size)];
    size_t read = size > 0 ? std::fread(buffer, 1, size_t(size), f) : 0;
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        delete[] buffer;
        return nullptr;
    }
    // Reports the bytes actually read, which are fewer than the measured size if the file shrank
    // in between.
    fileSize = int(read);
    return buffer;
}

int palReadFromFile(const std::string& fileName, int offset, int sizeToRead, uint8_t* buffer, bool useBasePath)
{
    if (offset < 0 || sizeToRead <= 0 || !buffer)
        return 0;
    std::string name = useBasePath ? palMakeFullFileName(fileName) : fileName;
    std::error_code ec;
    if (fs::is_directory(fs::u8path(name), ec))
        return 0;
    FILE* f = std::fopen(name.c_str(), "rb");
    if (!f)
        return 0;
    int read = 0;
    // An offset at or past the end is a valid seek; the read then returns 0. A slice crossing the
    // end returns only the bytes that exist.
    if (fseeko(f, offset, SEEK_SET) == 0)
        read = int(std::fread(buffer, 1, size_t(sizeToRead), f));
    std::fclose(f);
    return read;
}

// ---- Directories ----

void palGetDirContent(const std::string& dir, std::list<PalFileInfo*>& fileList)
{
    std::error_code ec;
    // A missing or unreadable folder leaves the list as it was. Entries are appended in the order
    // the file system gives them, unsorted.
    fs::directory_iterator it(fs::u8path(dir), ec);
    if (ec)
        return;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        std::string name = it->path().filename().u8string();
        if (name.empty() || name[0] == '.')
            continue; // hidden on this host
        struct stat st;
        // stat() follows links, so a link to a folder is listed as a folder.
        if (stat(it->path().c_str(), &st) != 0)
            continue; // a dangling link: nothing to list
        // The list holds plain pointers, so whoever receives it has to delete the entries.
        auto* info = new PalFileInfo;
        info->fileName = name;
        info->isDir = S_ISDIR(st.st_mode);
        // Keeps the low 32 bits: a 3 GiB file gives -1073741824, which is 3221225472 again when
        // read as unsigned.
        info->size = info->isDir ? 0 : int32_t(uint32_t(uint64_t(st.st_size)));
        std::tm local{};
        localtime_r(&st.st_mtime, &local);
        info->second = local.tm_sec;
        info->minute = local.tm_min;
        info->hour = local.tm_hour;
        info->day = local.tm_mday;
        // The C library counts months from 0 and years from 1900, so 0 and 124 become 1 and 2024.
        info->month = local.tm_mon + 1;
        info->year = local.tm_year + 1900;
        fileList.push_back(info);
    }
}

std::string palMakeCaseInsensitivePath(const std::string& base, const std::string& relPath)
{
    // The walker gets this host's existence test and the two case mappings above as callbacks.
    return palWalkCaseInsensitivePath(base, relPath, exists, toLower, toUpper);
}

// ---- PalFile ----

bool PalFile::open(const std::string& fileName, const std::string& mode)
{
    // Releases the stream of an earlier open(), so after a failure the object is closed and no
    // longer on the old file.
    close();
    std::error_code ec;
    // Determined before fopen(), because "w+b" would empty an existing file and "r+b" cannot
    // create a missing one.
    bool present = fs::exists(fs::u8path(fileName), ec);
    if (fs::is_directory(fs::u8path(fileName), ec))
        return false;
    const char* stdioMode;
    if (mode == "r")
        stdioMode = "rb";
    else if (mode == "w")
        stdioMode = "wb";
    else if (mode == "r+")
        stdioMode = "r+b";
    else
        stdioMode = present ? "r+b" : "w+b"; // read and write, created when missing, kept when present
    if (mode == "r+" && !present)
        return false;
    FILE* stream = std::fopen(fileName.c_str(), stdioMode);
    if (!stream)
        return false;
    // Belongs to this PalFile from here on, through m_file, until close() deletes it.
    auto* file = new HostFile;
    file->stream = stream;
    m_file = file;
    return true;
}

void PalFile::close()
{
    // Makes a second close() do nothing, and lets open() call it on an object that was never
    // opened.
    if (!m_file)
        return;
    std::fclose(hostFile(m_file)->stream);
    delete hostFile(m_file);
    m_file = nullptr;
}

bool PalFile::isOpen()
{
    return m_file != nullptr;
}

// Bytes past the end read as 0.
uint8_t PalFile::read8()
{
    // Needs an open file: unlike read() and seek(), the single-byte calls, getSize(), getPos() and
    // skip() do not test for one.
    HostFile* file = hostFile(m_file);
    file->prepare(HostFile::LastOp::Read);
    int c = std::fgetc(file->stream);
    return c == EOF ? 0 : uint8_t(c);
}

void PalFile::write8(uint8_t value)
{
    HostFile* file = hostFile(m_file);
    file->prepare(HostFile::LastOp::Write);
    std::fputc(value, file->stream);
}

int64_t PalFile::getSize()
{
    HostFile* file = hostFile(m_file);
    // fstat() sees only what has left the stdio buffer, so bytes just written would be missing
    // from the size without this.
    std::fflush(file->stream);
    struct stat st;
    if (fstat(fileno(file->stream), &st) != 0)
        return 0;
    return int64_t(st.st_size);
}

int64_t PalFile::getPos()
{
    return int64_t(ftello(hostFile(m_file)->stream));
}

bool PalFile::seek(int64_t position)
{
    HostFile* file = hostFile(m_file);
    if (!file || position < 0)
        return false;
    // The seek itself allows either direction next, so prepare() need not add another.
    file->lastOp = HostFile::LastOp::None;
    return fseeko(file->stream, off_t(position), SEEK_SET) == 0;
}

bool PalFile::flush()
{
    HostFile* file = hostFile(m_file);
    return file && std::fflush(file->stream) == 0;
}

int64_t PalFile::read(void* buffer, int64_t len)
{
    HostFile* file = hostFile(m_file);
    if (!file || len <= 0)
        return 0;
    // Comes before the transfer, as in write(); a result below len means the end of the file or an
    // error.
    file->prepare(HostFile::LastOp::Read);
    return int64_t(std::fread(buffer, 1, size_t(len), file->stream));
}

int64_t PalFile::write(const void* buffer, int64_t len)
{
    HostFile* file = hostFile(m_file);
    if (!file || len <= 0)
        return 0;
    file->prepare(HostFile::LastOp::Write);
    return int64_t(std::fwrite(buffer, 1, size_t(len), file->stream));
}

void PalFile::skip(int len)
{
    HostFile* file = hostFile(m_file);
    // Relative to the current position; a negative len moves back.
    fseeko(file->stream, len, SEEK_CUR);
    file->lastOp = HostFile::LastOp::None;
}

bool PalFile::eof()
{
    // Compares positions, so it is true as soon as the last byte has been read, and at once for an
    // empty file. feof() would turn true only after a read had failed.
    return getPos() >= getSize();
}

bool PalFile::create(const std::string& fileName)
{
    if (exists(fileName))
        return false;
    // The "x" makes fopen() fail if the file exists, which also covers one that appears after the
    // test above.
    FILE* f = std::fopen(fileName.c_str(), "wbx");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

bool PalFile::mkDir(const std::string& dirName)
{
    std::error_code ec;
    fs::path path = fs::u8path(dirName);
    if (fs::exists(path, ec))
        return false;
    // Missing parent folders are created too. The result is taken from the disk afterwards, not
    // from this call.
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool PalFile::moveRename(const std::string& oldName, const std::string& newName)
{
    // Like the desktop host: never replaces something that is there already.
    if (!exists(oldName) || exists(newName))
        return false;
    // On POSIX systems a rename replaces an existing target file without asking, hence the test
    // above. A move to another file system fails and returns false.
    std::error_code ec;
    fs::rename(fs::u8path(oldName), fs::u8path(newName), ec);
    return !ec;
}

bool PalFile::del(const std::string& name)
{
    std::error_code ec;
    fs::path path = fs::u8path(name);
    // symlink_status() looks at the link itself, so a link whose target is gone can still be
    // deleted.
    if (!fs::exists(fs::symlink_status(path, ec)))
        return false;
    // Removes a file, a link or an empty folder; a folder with contents gives an error and false.
    return fs::remove(path, ec) && !ec;
}
