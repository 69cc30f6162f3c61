/*
 * Runs the adapter as a state machine driven by writes to port B. Falling strobe edges take bytes
 * from the data port into m_params, and cmd() is tried as they arrive until a handler has enough
 * to fill m_answer, which further strobes then send out. WRITE and MOVE span several such
 * exchanges, counted in m_exchangeCount. File commands share the slot m_file, which holds a path
 * and a position rather than an open host file, so OPEN has to come before READ and WRITE. Names
 * from the machine pass through resolveName() before a host file is touched.
 */
#include "machines/rk/RkSdController.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "devices/tape/RkTapeBlock.h"
#include "host/Pal.h"

namespace fs = std::filesystem;

namespace {

// Must stay above 512, the largest block WRITE asks for in one exchange.
const size_t PARAM_BUFFER_SIZE = 514;
// The largest program file a BOOT or EXEC can use: a 64 KiB block, its header and trailer.
const int MAX_PROGRAM_FILE = 0x10000 + 16;

// Whether path lies inside root (both canonical): "/games2" is not inside "/games".
bool isInside(const fs::path& path, const fs::path& root)
{
    // Whole path components are compared, not characters. The root counts as inside itself;
    // resolveName() rejects that case separately when the root is not allowed.
    auto r = root.begin(), p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (r->empty() && std::next(r) == root.end())
            break; // a trailing separator of the root
        if (p == path.end() || *p != *r)
            return false;
    }
    return true;
}

} // namespace

// The root must be in its final form before loadBootImage() resolves a name against it. The mode
// is still rk here, so a later switch to spec loads the boot image again.
RkSdController::RkSdController(const std::string& root) : m_root(palMakeFullFileName(root))
{
    // A root that is a lone separator is kept, since trimming it would leave an empty name, which
    // resolveName() refuses.
    while (m_root.size() > 1 && (m_root.back() == '/' || m_root.back() == '\\'))
        m_root.pop_back();
    m_params.reserve(PARAM_BUFFER_SIZE);
    loadBootImage();
}

RkSdController::~RkSdController()
{
    clearListing();
}

EmuObject* RkSdController::create(const EmuValuesList& parameters)
{
    if (parameters[0].asString().empty())
        return nullptr;
    auto* controller = new RkSdController(parameters[0].asString());
    // The machine still starts, with an empty card, but the user learns why it is empty.
    std::error_code ec;
    if (!fs::is_directory(fs::u8path(controller->m_root), ec)) {
        emuLog << "SD card folder not found: " << controller->m_root << "\n";
        palMsgBox("The SD card folder " + controller->m_root +
                  " does not exist.\nThe machine's SD card is empty until the folder is made.");
    }
    return controller;
}

// The list holds owning raw pointers, so the entries are deleted before the list is emptied.
void RkSdController::clearListing()
{
    for (PalFileInfo* info : m_listing)
        delete info;
    m_listing.clear();
}

// Rebuilds the name from its accepted parts, finds it on the host without regard to case, then
// checks where it really leads. For example, "GAMES\.\\A.RK" becomes "GAMES/A.RK".
std::string RkSdController::resolveName(const std::string& name, bool allowRoot) const
{
    if (m_root.empty())
        return "";
    std::string text = name;
    std::replace(text.begin(), text.end(), '\\', '/');
    if (!text.empty() && text[0] == '/')
        return ""; // absolute
    std::string rel;
    size_t start = 0;
    // The last part sets start to size + 1, which ends the loop. An empty name makes one pass with
    // an empty part and so leaves rel empty.
    while (start <= text.size()) {
        size_t slash = text.find('/', start);
        std::string part = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash == std::string::npos ? text.size() + 1 : slash + 1;
        if (part.empty() || part == ".")
            continue;
        // ".." climbs out; a drive or stream name ("C:", "a:b") means another place on
        // some hosts.
        if (part == ".." || part.find(':') != std::string::npos)
            return "";
        rel += rel.empty() ? part : "/" + part;
    }
    if (rel.empty())
        return allowRoot ? m_root : "";
    std::string path = palMakeCaseInsensitivePath(m_root, rel);

    // Links are followed as the host will follow them; the place they lead must still be
    // inside the root.
    std::error_code ec;
    // weakly_canonical accepts a path whose tail does not exist yet, which create, mkdir and the
    // target of a move depend on. If it fails, the name is refused.
    fs::path root = fs::weakly_canonical(fs::u8path(m_root), ec);
    if (ec)
        return "";
    fs::path real = fs::weakly_canonical(fs::u8path(path), ec);
    if (ec || !isInside(real, root))
        return "";
    // A link inside the folder may lead back to the root, so the root is tested again after links
    // are resolved.
    if (!allowRoot && real == root)
        return "";
    // The canonical form serves the check only; callers get the path with its links unresolved.
    return path;
}

void RkSdController::loadBootImage()
{
    // Filled first, so that bytes no file data replaces read as FF.
    std::memset(m_bootImage, 0xFF, sizeof m_bootImage);
    std::string path = resolveName(m_isSpec ? "BOOT/BOOT.RKS" : "BOOT/BOOT.RK", false);
    if (!path.empty())
        palReadFromFile(path, 0, sizeof m_bootImage, m_bootImage, false);
}

// Restarts the handshake only: the file slots and the rest of a directory listing are kept.
void RkSdController::reset()
{
    m_state = m_isSpec ? S2 : S0;
    m_exchangeCount = 0;
    m_continuation = false;
    m_prevControl = 0;
    m_params.clear();
}

const EmuPropertyTable* RkSdController::propertyTable() const
{
    using P = EmuProperties<RkSdController>;
    static const EmuPropertyTable table(Ppi8255Circuit::propertyTable(), {
        P::words<bool>(
            "mode", {{"rk", false}, {"spec", true}},
            [](RkSdController& controller, bool isSpec) {
                // The mode is set first, because both the choice of boot file and the starting
                // state depend on it.
                controller.m_isSpec = isSpec;
                controller.loadBootImage();
                controller.reset();
            },
            &RkSdController::m_isSpec),
    });
    return &table;
}

int RkSdController::getPortA()
{
    return m_isSpec ? 0xFF : m_outByte;
}

int RkSdController::getPortC()
{
    return m_isSpec ? m_outByte : 0xFF;
}

void RkSdController::setPortA(uint8_t value)
{
    if (!m_isSpec)
        m_inByte = value;
}

void RkSdController::setPortC(uint8_t value)
{
    if (m_isSpec)
        m_inByte = value;
}

// Drops a half-received request and waits for a new handshake, which begins at S0 in rk mode and
// at S2 in spec mode. The file slots keep their state.
void RkSdController::toIdle()
{
    m_state = m_isSpec ? S2 : S0;
    m_exchangeCount = 0;
    m_continuation = false;
    m_params.clear();
}

// Shows the first answer byte at once but leaves m_sendPos at 0. The next write to port B puts a
// boot image byte in m_outByte, so the first strobe in S10 has to send m_answer[0] again.
void RkSdController::answerReady()
{
    m_state = S10;
    m_sendPos = 0;
    m_outByte = m_answer.empty() ? 0xFF : m_answer[0];
}

// One write serves two purposes: it selects a boot image byte and it may move the handshake on.
// The states below overwrite m_outByte when they have something of their own to show.
void RkSdController::setPortB(uint8_t value)
{
    m_outByte = m_bootImage[value & 0x7F];
    // In rk mode 44 abandons the exchange from S2 on. It is also the first step of a new
    // handshake, so S0 and S1 must not treat it as an abort.
    if (!m_isSpec && m_state >= S2 && value == 0x44) {
        toIdle();
        m_prevControl = 0;
        return;
    }
    uint8_t strobeBit = m_isSpec ? 0x80 : 0x20;
    // Only a fall of the strobe bit counts: in rk mode 20 followed by 00 is one strobe, while 00
    // written twice is none.
    bool strobe = (m_prevControl & strobeBit) && !(value & strobeBit);

    switch (m_state) {
    // The rk handshake is made of port B values alone: 44, then 40, then 00. Another value after
    // 40 returns to S0.
    case S0:
        if (m_prevControl == 0x44 && value == 0x40)
            m_state = S1;
        break;
    case S1:
        if (value == 0) {
            m_params.clear();
            m_exchangeCount = 0;
            m_state = S5;
        } else {
            toIdle();
        }
        break;
    // The spec handshake sends 13, B4 and 57 through the data port, one per strobe, and then the
    // command code in S7. A wrong second or third byte starts the search again.
    case S2:
        if (strobe && m_inByte == 0x13)
            m_state = S3;
        break;
    case S3:
        if (strobe)
            m_state = m_inByte == 0xB4 ? S4 : S2;
        break;
    case S4:
        if (strobe)
            m_state = m_inByte == 0x57 ? S7 : S2;
        break;
    case S7:
        if (strobe) {
            m_cmdCode = m_inByte;
            m_params.assign(1, m_inByte);
            m_exchangeCount = 0;
            m_continuation = false;
            m_state = S5;
        }
        break;
    case S5:
        if (strobe) {
            m_state = S6;
            // BOOT needs no parameters, so in spec mode its answer is made here. This strobe still
            // shows 40, and the next one sends m_answer[0].
            if (m_isSpec && m_cmdCode == 0 && cmd()) {
                m_state = S10;
                m_sendPos = 0;
            }
            m_outByte = 0x40;
        }
        break;
    case S6:
        if (strobe) {
            m_outByte = 0x42;
            m_state = S8;
        }
        break;
    case S8:
        if (strobe) {
            m_state = S9;
            // In spec mode the command code is already in m_params, so VER can be answered without
            // another byte. The other handlers find too few bytes, return false and leave the
            // machine in S9.
            if (m_isSpec && cmd())
                answerReady();
        }
        break;
    case S9:
        if (strobe) {
            if (m_params.size() >= PARAM_BUFFER_SIZE) {
                // Nothing the machine may send is this long: the request is refused and
                // the exchange ends with the refusal.
                m_continuation = false;
                createErrorAnswer(ErrorCode::TooLong);
                answerReady();
                break;
            }
            m_params.push_back(m_inByte);
            // In rk mode the command code arrives here as the first byte. Later exchanges of the
            // same command carry no code, so m_cmdCode is kept.
            if (m_exchangeCount == 0)
                m_cmdCode = m_params[0];
            if (cmd())
                answerReady();
        }
        break;
    case S10:
        if (strobe && m_sendPos < m_answer.size()) {
            m_outByte = m_answer[m_sendPos++];
            // Parameters are cleared once the answer is out, so the next exchange starts at index
            // 0. In rk mode S8 stays current until 44 ends the exchange; spec mode returns there
            // only while a command expects more.
            if (m_sendPos == m_answer.size()) {
                m_exchangeCount++;
                m_params.clear();
                m_state = !m_isSpec || m_continuation ? S8 : S2;
            }
        }
        break;
    default:
        break;
    }
    // Stored after the switch, because the strobe test and S0 compare the new value with the
    // previous one.
    m_prevControl = value;
}

// ---- Commands ----

bool RkSdController::createErrorAnswer(ErrorCode code)
{
    return createByteAnswer(uint8_t(code));
}

bool RkSdController::createByteAnswer(uint8_t value)
{
    m_answer.assign(1, value);
    return true;
}

// Reads from the given index up to a zero byte or the end of the parameters, so a name without its
// zero is still bounded.
std::string RkSdController::paramText(int from) const
{
    std::string text;
    for (size_t i = size_t(from); i < m_params.size() && m_params[i]; i++)
        text += char(m_params[i]);
    return text;
}

// Returns true when m_answer is ready, errors included, and false when the handler needs more
// bytes. It runs again as each parameter byte arrives, so a handler must check that its request is
// complete before it acts. An unknown code also returns false, but drops the exchange and shows
// the error byte directly.
bool RkSdController::cmd()
{
    switch (m_cmdCode) {
    case 0: return cmdBoot();
    case 1: return cmdVer();
    case 2: return cmdExec();
    case 3: return cmdFind();
    case 4: return cmdOpen();
    case 5: return cmdLseek();
    case 6: return cmdRead();
    case 7: return cmdWrite();
    case 8: return cmdMove();
    default:
        toIdle();
        m_prevControl = 0;
        m_outByte = uint8_t(ErrorCode::BadParameter);
        return false;
    }
}

// Turns a tape file into an answer: 47, start address, mark, length, data, 44. Both words go low
// byte first, whatever their order in the file.
bool RkSdController::loadRkFile(const std::string& path)
{
    if (path.empty())
        return createErrorAnswer(ErrorCode::NotFound);
    std::unique_ptr<uint8_t[]> data(new uint8_t[MAX_PROGRAM_FILE]);
    int size = palReadFromFile(path, 0, MAX_PROGRAM_FILE, data.get(), false);
    RkTapeBlock block = readRkTapeBlock(data.get(), size, m_isSpec ? c_specTapeFormat : c_rkTapeFormat);
    // The answer counts the bytes in 16 bits: a whole 64 KiB block cannot be sent.
    if (!block.ok() || block.length > 0xFFFF)
        return createErrorAnswer(ErrorCode::NotFound);
    unsigned start = block.start;
    unsigned length = unsigned(block.length);
    int64_t pos = block.dataPos;
    m_answer.clear();
    // Seven bytes surround the data. Three bytes for address 0100 in rk mode are sent as 47 00 01
    // 4F 03 00, the data, then 44.
    m_answer.reserve(length + 7);
    m_answer.push_back(0x47);
    m_answer.push_back(uint8_t(start));
    m_answer.push_back(uint8_t(start >> 8));
    m_answer.push_back(m_isSpec ? 0x00 : 0x4F);
    m_answer.push_back(uint8_t(length));
    m_answer.push_back(uint8_t(length >> 8));
    m_answer.insert(m_answer.end(), data.get() + pos, data.get() + pos + length);
    m_answer.push_back(0x44);
    return true;
}

bool RkSdController::cmdBoot()
{
    return loadRkFile(resolveName(m_isSpec ? "BOOT/SDBIOS.RKS" : "BOOT/SDBIOS.RK", false));
}

bool RkSdController::cmdVer()
{
    m_answer.assign(1, 0x01);
    m_answer.insert(m_answer.end(), m_version.begin(), m_version.end());
    return true;
}

bool RkSdController::cmdExec()
{
    // The shortest request is the code, one character and a zero. Called per byte, this stays
    // false until the zero that ends the name.
    size_t n = m_params.size();
    if (n < 3 || m_params[n - 1] != 0)
        return false;
    return loadRkFile(resolveName(paramText(1), false));
}

// Lists a folder in batches. Entries leave m_listing as they are examined, so a later request for
// ":" goes on where the last batch stopped.
bool RkSdController::cmdFind()
{
    // Two count bytes follow the name's zero, which is why the zero is looked for third from the
    // end. 03 00 0A 00 asks for up to 10 entries of the root.
    size_t n = m_params.size();
    if (n < 4 || m_params[n - 3] != 0)
        return false;
    std::string path = paramText(1);
    unsigned maxCount = m_params[n - 2] | (m_params[n - 1] << 8);
    // Also closes the current file, even when only the next batch is asked for.
    m_isOpen = false;

    if (path != ":") {
        clearListing();
        std::string dir = resolveName(path);
        if (!dir.empty()) {
            palGetDirContent(dir, m_listing);
            // A link inside the folder that leads out of it is not shown either.
            for (auto it = m_listing.begin(); it != m_listing.end();) {
                std::string entry = (path.empty() ? "" : path + "/") + (*it)->fileName;
                if (resolveName(entry, false).empty()) {
                    delete *it;
                    it = m_listing.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }

    m_answer.clear();
    unsigned sent = 0;
    while (!m_listing.empty()) {
        // Ownership passes to info before the pointer leaves the list, so a skipped entry is freed
        // as well.
        std::unique_ptr<PalFileInfo> info(m_listing.front());
        m_listing.pop_front();
        const std::string& name = info->fileName;
        // The name is split at its first dot, so "A.B.C" gives the extension "B.C", which is
        // rejected for its dot. Names that do not fit 8.3 or are not ASCII are left out and do not
        // count towards the batch.
        size_t dot = name.find('.');
        std::string base = name.substr(0, dot);
        std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
        bool acceptable = base.size() <= 8 && ext.size() <= 3 && ext.find('.') == std::string::npos;
        for (char c : name)
            acceptable = acceptable && uint8_t(c) < 0x80;
        if (!acceptable)
            continue;
        uint8_t record[21];
        // The 21 bytes are: mark 45, name and extension padded with spaces to 8 + 3, attribute,
        // size in 4 bytes, time and date in 2 bytes each, low byte first.
        record[0] = 0x45;
        std::memset(record + 1, ' ', 11);
        for (size_t i = 0; i < base.size(); i++)
            record[1 + i] = uint8_t(std::toupper(static_cast<unsigned char>(base[i])));
        for (size_t i = 0; i < ext.size(); i++)
            record[9 + i] = uint8_t(std::toupper(static_cast<unsigned char>(ext[i])));
        record[12] = info->isDir ? 0x10 : 0x00;
        uint32_t size = uint32_t(info->size);
        for (int i = 0; i < 4; i++)
            record[13 + i] = uint8_t(size >> (8 * i));
        // Seconds are stored halved to fit 5 bits: 12:30:10 gives 12 * 2048 + 30 * 32 + 5 = 63C5h.
        unsigned time = unsigned(info->hour * 2048 + info->minute * 32 + info->second / 2) & 0xFFFF;
        unsigned date = unsigned((info->year - 1980) * 512 + info->month * 32 + info->day) & 0xFFFF;
        record[17] = uint8_t(time);
        record[18] = uint8_t(time >> 8);
        record[19] = uint8_t(date);
        record[20] = uint8_t(date >> 8);
        m_answer.insert(m_answer.end(), record, record + sizeof record);
        // A count of 0 never matches, so the whole listing goes out at once. If the batch fills on
        // the last entry, BatchFull is still sent and the next ":" answers 43 alone.
        if (++sent == maxCount) {
            m_answer.push_back(uint8_t(ErrorCode::BatchFull));
            return true;
        }
    }
    // The listing always ends, also when it is empty.
    m_answer.push_back(0x43);
    return true;
}

bool RkSdController::cmdOpen()
{
    // The sub-mode may itself be 0, so a zero counts as the end of the name only from the fourth
    // byte on. Sub-mode 101 ignores the name but still needs these bytes.
    size_t n = m_params.size();
    if (n < 4 || m_params[n - 1] != 0)
        return false;
    int subMode = m_params[1];
    std::string name = paramText(2);
    switch (subMode) {
    case 0: {
        m_file.path = resolveName(name, false);
        m_file.mode = "r+";
        m_file.size = 0;
        m_file.pos = 0;
        // A failed open leaves nothing open; a read-only file still opens for reading.
        m_isOpen = false;
        if (m_file.path.empty())
            return createErrorAnswer(ErrorCode::NotFound);
        PalFile file;
        // The file is opened only to learn its size and whether it can be written. READ and WRITE
        // open it again by path, using the mode found here.
        if (!file.open(m_file.path, "r+")) {
            m_file.mode = "r";
            if (!file.open(m_file.path, "r"))
                return createErrorAnswer(ErrorCode::NotFound);
        }
        int64_t size = file.getSize();
        file.close();
        // Slot sizes and positions are 32-bit signed, so a larger file is treated as ending at
        // INT32_MAX.
        m_file.size = int32_t(std::min<int64_t>(size, INT32_MAX));
        m_isOpen = true;
        return createByteAnswer(0x43);
    }
    case 1:
        m_file.path = resolveName(name, false);
        m_file.mode = "rw";
        m_file.size = 0;
        m_file.pos = 0;
        m_isOpen = !m_file.path.empty() && PalFile::create(m_file.path);
        return m_isOpen ? createByteAnswer(0x43) : createErrorAnswer(ErrorCode::CreateFailed);
    case 2: {
        std::string path = resolveName(name, false);
        m_isOpen = false;
        return !path.empty() && PalFile::mkDir(path) ? createByteAnswer(0x43)
                                                      : createErrorAnswer(ErrorCode::CreateFailed);
    }
    case 100: {
        std::string path = resolveName(name, false);
        return !path.empty() && PalFile::del(path) ? createByteAnswer(0x43) : createErrorAnswer(ErrorCode::NotFound);
    }
    case 101:
        // Path, mode, size and position move together, so a file put aside keeps its place while
        // the other one is used.
        std::swap(m_file, m_secondFile);
        return createByteAnswer(0x43);
    default:
        return createErrorAnswer(ErrorCode::BadParameter);
    }
}

// Moves or reports the position in the current slot. The four offset bytes are required for each
// sub-mode, even those that ignore them.
bool RkSdController::cmdLseek()
{
    if (m_params.size() < 6)
        return false;
    int subMode = m_params[1];
    // The offset is signed and comes low byte first: FF FF FF FF is -1.
    int32_t offset = int32_t(uint32_t(m_params[2]) | (uint32_t(m_params[3]) << 8) | (uint32_t(m_params[4]) << 16) |
                             (uint32_t(m_params[5]) << 24));
    int64_t value;
    switch (subMode) {
    case 0:
    case 1:
    case 2: {
        // With size 100, offset -4 from the end gives 96, and offset 200 from the start stops at
        // 100. The sum is made in 64 bits so that it cannot overflow.
        int64_t base = subMode == 0 ? 0 : subMode == 1 ? m_file.pos : m_file.size;
        // Kept within the file: a later READ answers only bytes the file has.
        int64_t pos = std::clamp<int64_t>(base + offset, 0, m_file.size);
        m_file.pos = int32_t(pos);
        value = pos;
        break;
    }
    case 100: value = m_file.size; break;
    case 101:
    case 102: value = 0x00100000; break;
    default: return createErrorAnswer(ErrorCode::BadParameter);
    }
    m_answer.assign(1, 0x43);
    for (int i = 0; i < 4; i++)
        m_answer.push_back(uint8_t(uint32_t(value) >> (8 * i)));
    return true;
}

// Answers the mark, the length actually read, the data and 44. Reading at the end of the file is
// no error and gives a length of 0.
bool RkSdController::cmdRead()
{
    if (m_params.size() < 3)
        return false;
    if (!m_isOpen)
        return createErrorAnswer(ErrorCode::NotOpen);
    int64_t count = m_params[1] | (m_params[2] << 8);
    // Cut to what remains: with size 300 and position 256, a request for 512 bytes becomes 44.
    count = std::clamp<int64_t>(std::min<int64_t>(count, int64_t(m_file.size) - m_file.pos), 0, 0xFFFF);
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    int64_t got = 0;
    PalFile file;
    if (count > 0 && file.open(m_file.path, m_file.mode)) {
        if (file.seek(m_file.pos))
            got = file.read(bytes.data(), count);
        file.close();
    }
    // The file may have shrunk on the host since it was opened: what it no longer has
    // is not answered.
    got = std::max<int64_t>(got, 0);
    // Advances by what was read, not by what was asked for, so the position matches the data the
    // machine received.
    m_file.pos += int32_t(got);
    m_answer.assign(1, m_isSpec ? 0x00 : 0x4F);
    m_answer.push_back(uint8_t(got));
    m_answer.push_back(uint8_t(got >> 8));
    m_answer.insert(m_answer.end(), bytes.begin(), bytes.begin() + got);
    m_answer.push_back(0x44);
    return true;
}

// The first exchange brings the total length; each later one brings a block of data. An answer of
// 46 and a size asks for the next block, and 43 ends the write. A length of 1000 is taken as 512
// and then 488.
bool RkSdController::cmdWrite()
{
    if (m_exchangeCount == 0) {
        // Tells S10 to go back to S8 after the answer, so that spec mode accepts the data without
        // a new handshake.
        m_continuation = true;
        if (m_params.size() < 3)
            return false;
        if (!m_isOpen) {
            m_continuation = false;
            return createErrorAnswer(ErrorCode::NotOpen);
        }
        m_writeRemaining = uint16_t(m_params[1] | (m_params[2] << 8));
        if (m_writeRemaining == 0) {
            m_continuation = false; // nothing follows: the exchange is over
            return createByteAnswer(0x43);
        }
    } else {
        // Data is held in m_params until the block is complete, then written to the host in one
        // piece.
        if (m_params.size() < m_writeChunk)
            return false;
        PalFile file;
        int64_t written = 0;
        if (file.open(m_file.path, m_file.mode)) {
            if (file.seek(m_file.pos))
                written = file.write(m_params.data(), m_writeChunk);
            file.close();
        }
        // A short or failed write ends the command, and the slot's position is left unchanged.
        if (written != m_writeChunk) {
            m_continuation = false;
            return createErrorAnswer(ErrorCode::NotOpen);
        }
        m_file.pos += m_writeChunk;
        // The size grows when writing past the old end, so LSEEK and READ can reach the new data.
        m_file.size = std::max(m_file.size, m_file.pos);
        m_writeRemaining = uint16_t(m_writeRemaining - m_writeChunk);
        if (m_writeRemaining == 0) {
            m_continuation = false;
            return createByteAnswer(0x43);
        }
    }
    m_writeChunk = std::min<uint16_t>(m_writeRemaining, 512);
    m_answer.assign(1, 0x46);
    m_answer.push_back(uint8_t(m_writeChunk));
    m_answer.push_back(uint8_t(m_writeChunk >> 8));
    return true;
}

// Takes two exchanges: the source name, answered with 46, then the target. The second has no
// command code, so its name starts at index 0.
bool RkSdController::cmdMove()
{
    size_t n = m_params.size();
    if (m_exchangeCount == 0) {
        m_continuation = true;
        if (n < 3 || m_params[n - 1] != 0)
            return false;
        m_moveSource = paramText(1);
        return createByteAnswer(0x46);
    }
    if (n < 2 || m_params[n - 1] != 0)
        return false;
    m_continuation = false;
    // Both names are resolved only now, just before the move. A refused name and a failed rename
    // give the same NotFound answer.
    std::string source = resolveName(m_moveSource, false);
    std::string target = resolveName(paramText(0), false);
    if (source.empty() || target.empty() || !PalFile::moveRename(source, target))
        return createErrorAnswer(ErrorCode::NotFound);
    return createByteAnswer(0x43);
}
