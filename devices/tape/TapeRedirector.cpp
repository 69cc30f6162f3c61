/*
 * Presents a tape file as a stream of bytes that opens itself on the first access and closes
 * itself at its end or after an idle time. m_pos follows the file's own position, and m_remaining
 * counts what is left of the current TAP or TZX block; for other files it stays 0. WAV and CSW
 * files are not streamed but handed to a reader or recorder, with m_isCancelled set so that the
 * hooks decline. closeFile returns all of this to the start, after which the next access may open
 * a file again.
 */
#include "devices/tape/TapeRedirector.h"

#include <cstring>

#include "devices/tape/CloseFileHook.h"
#include "core/EmuWindow.h"
#include "core/Platform.h"
#include "devices/tape/TapeFileParser.h"
#include "devices/tape/TzxBlocks.h"
#include "devices/tape/WavReader.h"
#include "devices/tape/WavWriter.h"
#include "host/Pal.h"

TapeRedirector::~TapeRedirector()
{
    if (m_isOpen)
        m_file.close();
    delete m_wavWriter;
    m_wavWriter = nullptr;
    delete m_timer;
    m_timer = nullptr;
    // A recording this redirector handed over belongs to its machine, which is going.
    if (WavReader* reader = wavReader())
        reader->tapeRedirectorDeleted(this);
}

const EmuPropertyTable* TapeRedirector::propertyTable() const
{
    using P = EmuProperties<TapeRedirector>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::custom(
            "fileName",
            [](TapeRedirector& tape, const EmuValuesList& values) {
                const std::string& value = values[0].asString();
                // An empty value stays empty, since openFile takes that as the sign to ask with a
                // dialog.
                tape.m_fixedFileName = value.empty() ? std::string() : palMakeFullFileName(value);
                return true;
            },
            nullptr),
        P::custom(
            "mode",
            [](TapeRedirector& tape, const EmuValuesList& values) {
                const std::string& value = values[0].asString();
                // Any other word is refused and the earlier mode stays.
                if (value != "r" && value != "w" && value != "rw")
                    return false;
                tape.m_mode = value;
                return true;
            },
            nullptr),
        P::text("filter", &TapeRedirector::m_filter, nullptr),
        P::integer(
            "timeout",
            [](TapeRedirector& tape, int64_t ms) { tape.m_timeout = ms < 0 ? 0 : ms > INT32_MAX ? INT32_MAX : int(ms); },
            nullptr),
        // Recordings of the tape output; a machine whose tape routine measures its pulses
        // finer than 44.1 kHz can hold them takes a higher rate.
        P::intRange(
            "sampleRate", [](TapeRedirector& tape, int64_t rate) { tape.m_sampleRate = int(rate); }, nullptr, 8000,
            192000),
        P::custom("currentFile", nullptr,
                  [](TapeRedirector& tape) { return tape.m_isOpen ? tape.m_curFileName : std::string(); }),
        // The container the open file is read or written as; "" for raw bytes, whose layout is
        // the machine's own.
        P::custom("format", nullptr,
                  [](TapeRedirector& tape) { return tape.m_isOpen ? tape.m_formatName : std::string(); }),
        P::custom("recording", nullptr,
                  [](TapeRedirector& tape) {
                      return tape.m_mode == "w" ? yesNoText(tape.m_wavWriter != nullptr) : std::string();
                  }),
    });
    return &table;
}

// Only notes name and mode for the next openFile; a file already open goes on unchanged. Unlike
// the properties, neither value is checked or completed here.
void TapeRedirector::assignFile(const std::string& fileName, const std::string& mode)
{
    m_fixedFileName = fileName;
    m_mode = mode;
}

namespace {
// Takes the ending in all lower or all upper case, so ".Tap" is no match. Both spellings must have
// the same length, as only the lower one is measured.
bool endsWith(const std::string& name, const char* lower, const char* upper)
{
    size_t n = std::strlen(lower);
    if (name.size() < n)
        return false;
    std::string tail = name.substr(name.size() - n);
    return tail == lower || tail == upper;
}
} // namespace

// The kind follows from the name alone; the contents are not looked at. An empty name clears all
// the kinds.
void TapeRedirector::setKindFromName()
{
    const std::string& name = m_curFileName;
    bool longEnough = name.size() > 3;
    m_isTap = longEnough && endsWith(name, ".tap", ".TAP");
    m_isTzx = longEnough && (endsWith(name, ".tzx", ".TZX") || endsWith(name, ".tsx", ".TSX"));
    m_isLvt = isLvtFileName(name);
    m_formatName = m_isTap ? "TAP" : !m_isTzx ? (m_isLvt ? "LVT" : "") : endsWith(name, ".tsx", ".TSX") ? "TSX" : "TZX";
}

// Closes whatever is in use, settles the name, and ends with an open file or with m_isCancelled
// set. Callers therefore look at isOpen or isCancelled afterwards, as there is no return value.
void TapeRedirector::openFile()
{
    if (m_isOpen || m_wavWriter)
        closeFile();
    m_openFailed = false;

    if (!m_fixedFileName.empty())
        m_curFileName = m_fixedFileName;
    else {
        PalWindow* window = m_platform ? m_platform->getWindow() : nullptr;
        bool write = m_mode == "w";
        m_curFileName = palOpenFileDialog(write ? "Save tape file" : "Open tape file",
                                          m_filter + "|Wav Files (*.wav)|*.wav;*.WAV|CSW Files (*.csw)|*.csw;*.CSW",
                                          write, window);
        restoreWindowFocus();
    }

    bool isWav = m_curFileName.size() >= 4 && endsWith(m_curFileName, ".wav", ".WAV");
    bool isCsw = m_curFileName.size() >= 4 && endsWith(m_curFileName, ".csw", ".CSW");
    if (isWav || isCsw) {
        // The machine's own routine runs on the recording; the hooks stand aside.
        m_isCancelled = true;
        if (m_mode == "r") {
            if (WavReader* reader = wavReader())
                reader->loadFile(m_curFileName, this);
        } else if (m_mode == "w") {
            m_wavWriter = new WavWriter(m_platform, m_curFileName, isCsw, this, m_sampleRate);
            if (!m_wavWriter->isOpen()) {
                // The user has been told; nothing is recorded.
                delete m_wavWriter;
                // The null pointer also tells startRecording that no recording began.
                m_wavWriter = nullptr;
            }
        }
        return;
    }

    setKindFromName();
    if (m_curFileName.empty()) {
        // Remains set until closeFile, so that the dialog does not come up again for every further
        // byte the machine asks for.
        m_isCancelled = true;
        return;
    }
    // No mode means reading.
    m_isOpen = m_file.open(m_curFileName, m_mode.empty() ? "r" : m_mode);
    m_isCancelled = !m_isOpen;
    m_openFailed = !m_isOpen;
    if (!m_isOpen) {
        // The machine's routine goes on without the file: the user must know that nothing
        // is being saved (or loaded).
        bool write = m_mode == "w";
        std::string message = (write ? "Can't create file " : "Can't open file ") + m_curFileName;
        emuLog << message << "\n";
        palMsgBox(message + (write ? "\nThe program is not being saved." : ""), true);
    }
    m_remaining = 0;
    m_tzxWalk = TzxWalk();
    m_pos = 0;
    m_fileSize = m_isOpen ? m_file.getSize() : 0;
    // Starts the idle time for an open file and stops the timer after a failed open.
    updateTimer();
}

// Clearing m_isCancelled lets the hooks ask for a file again. The current name and the kind flags
// are kept, because switchToNextLvt needs the name after closing.
void TapeRedirector::closeFile()
{
    if (m_isOpen)
        m_file.close();
    m_isOpen = false;
    m_isCancelled = false;
    delete m_wavWriter;
    m_wavWriter = nullptr;
    m_remaining = 0;
    m_tzxWalk = TzxWalk();
    m_pos = 0;
    m_fileSize = 0;
    updateTimer();
}

bool TapeRedirector::startRecording(const std::string& fileName)
{
    closeFile();
    std::string name = fileName;
    // "take1" becomes "take1.wav", while "take1.csw" keeps its ending and is recorded as CSW.
    if (!endsWith(name, ".wav", ".WAV") && !endsWith(name, ".csw", ".CSW"))
        name += ".wav";
    // The configured name and mode are lent to openFile for this one call, so that it records
    // without a dialog, and are put back for later openings.
    std::string fixedFileName = m_fixedFileName;
    std::string mode = m_mode;
    m_fixedFileName = name;
    m_mode = "w";
    openFile();
    m_fixedFileName = fixedFileName;
    m_mode = mode;
    if (!m_wavWriter) {
        closeFile(); // not left cancelled: the hooks may still ask for a file
        return false;
    }
    return true;
}

void TapeRedirector::tapeActivity()
{
    // A recording ends when the signal has been still for the idle time, a file when no
    // byte has come for it.
    if (m_timeout == 0)
        return;
    if (!m_timer)
        m_timer = new CloseFileTimer(this);
    // m_isOpen is not tested, unlike in updateTimer: it is false while a recording runs.
    m_timer->start(unsigned(m_timeout));
}

// A recorder that has no save yet is kept and starts again, so a long wait before the save does
// not end the recording; otherwise closeFile finishes it.
void TapeRedirector::idleTimeElapsed()
{
    if (m_wavWriter && !m_wavWriter->hasRecordedASave()) {
        m_wavWriter->startAgain();
        return;
    }
    closeFile();
}

void TapeRedirector::updateTimer()
{
    // With a timeout of 0 a file is never closed for idleness.
    if (m_isOpen && m_timeout != 0) {
        if (!m_timer)
            m_timer = new CloseFileTimer(this);
        m_timer->start(unsigned(m_timeout));
    } else if (m_timer) {
        // Stopped, not deleted: this may run inside the timer's own event.
        m_timer->stop();
    }
}

// Refuses at once after a cancellation, so a series of reads cannot bring up a series of dialogs.
bool TapeRedirector::openForRead()
{
    if (m_isCancelled)
        return false;
    openFile();
    return m_isOpen;
}

// One byte without any block counting, closing or timer, which makes it fit for the length bytes
// between blocks. At the end it gives 0 and does not move.
uint8_t TapeRedirector::readRaw()
{
    if (m_pos >= m_fileSize)
        return 0;
    m_pos++;
    return m_file.read8();
}

// Opens the file when needed, moves to the next block once the current one is used up, and takes
// one byte. A result of 0 can be data or mean that there was none; only isCancelled and isEof tell
// more.
int TapeRedirector::readByte()
{
    if (m_isTap || m_isTzx || !m_isOpen) {
        if (!m_isOpen) {
            if (!openForRead())
                return 0;
            // A newly opened container stands at its first block header, which must be passed
            // before data can be read.
            if (m_isTap || m_isTzx)
                advanceToNextBlock();
        } else if (m_remaining == 0)
            advanceToNextBlock();
        if (!m_isOpen)
            return 0;
        // No data block is left: the tape has ended. Neither the next block's length nor
        // a byte past the end is data.
        if ((m_isTap || m_isTzx) && m_remaining == 0) {
            closeFile();
            return 0;
        }
    }
    if (m_pos >= m_fileSize) {
        // An empty file, or a position set at its end.
        bool lvt = m_isLvt;
        closeFile();
        if (lvt)
            switchToNextLvt();
        return 0;
    }

    uint8_t value = readRaw();
    // Stays 0 for files without blocks; the test keeps the unsigned count from wrapping.
    if (m_remaining > 0)
        m_remaining--;
    // The file closes together with its last byte, not on the read after it, so isEof already
    // holds at the next question. An LVT set goes on in its next file instead. A read after the
    // close opens the file anew.
    if (m_pos >= m_fileSize) {
        bool lvt = m_isLvt;
        closeFile();
        if (lvt)
            switchToNextLvt();
    }
    updateTimer();
    return value;
}

// After a cancellation the byte is dropped. The known size grows only when writing passes the end:
// at position 5 of 5 both become 6.
void TapeRedirector::writeByte(uint8_t value)
{
    if (!m_isOpen && !m_isCancelled)
        openFile();
    if (m_isOpen) {
        m_file.write8(value);
        m_pos++;
        if (m_pos > m_fileSize)
            m_fileSize = m_pos;
    }
    updateTimer();
}

uint8_t TapeRedirector::peekByte()
{
    if (!m_isOpen && !openForRead())
        return 0;
    if (m_pos >= m_fileSize)
        return 0;
    uint8_t value = m_file.read8();
    // read8 moved the file on while m_pos stayed; the seek brings the two together again.
    m_file.seek(int(m_pos));
    return value;
}

uint32_t TapeRedirector::advanceToNextBlock()
{
    if (!m_isTap && !m_isTzx)
        return 0;
    if (m_isOpen && m_remaining > 0) {
        // The unread rest of the block is skipped, but not past the end: position 100 with 50 left
        // in a file of 120 bytes goes to 120.
        int64_t pos = m_pos + int64_t(m_remaining) > m_fileSize ? m_fileSize : m_pos + int64_t(m_remaining);
        setFilePos(uint32_t(pos));
    }
    m_remaining = 0;
    if (!m_isOpen || m_pos >= m_fileSize)
        return 0;

    if (m_isTzx)
        return advanceTzx();

    // TAP: blocks of no length carry nothing and are passed over.
    while (m_fileSize - m_pos >= 2) {
        // The length is stored low byte first: 13 00 is 19 and 00 1B is 6912.
        uint32_t len = readRaw();
        len |= uint32_t(readRaw()) << 8;
        if (len != 0) {
            m_remaining = len;
            return len;
        }
    }
    // Without a stray byte the file stays open at its end, where isEof reports it.
    if (m_pos < m_fileSize) {
        // A stray byte after the last block.
        closeFile();
    }
    return 0;
}

// The walk reads at positions of its own and moves the file behind m_pos's back. Each way out
// therefore either closes the file or calls setFilePos. m_tzxWalk carries the walk from one call
// to the next.
uint32_t TapeRedirector::advanceTzx()
{
    auto read = [this](int64_t pos, uint8_t* buffer, size_t n) -> size_t {
        if (pos >= m_fileSize)
            return 0;
        // Near the end fewer bytes are delivered: 10 wanted at position 95 of 100 gives 5.
        int64_t wanted = m_fileSize - pos < int64_t(n) ? m_fileSize - pos : int64_t(n);
        m_file.seek(int(pos));
        int64_t got = m_file.read(buffer, wanted);
        return got > 0 ? size_t(got) : 0;
    };
    TzxData data;
    TzxStep step = walkTzx(m_tzxWalk, m_fileSize, read, data);
    if (step == TzxStep::Damaged) {
        // A block cut short, or jumps that lead nowhere: the rest of the tape cannot be walked.
        closeFile();
        return 0;
    }
    if (step == TzxStep::End) {
        setFilePos(uint32_t(m_fileSize));
        return 0;
    }
    setFilePos(uint32_t(data.pos));
    m_remaining = data.length;
    // Only the returned value is capped to 32 bits; m_remaining keeps the full length.
    return data.length > UINT32_MAX ? UINT32_MAX : uint32_t(data.length);
}

void TapeRedirector::switchToNextLvt()
{
    closeFile();
    if (!isLvtFileName(m_curFileName))
        return;
    m_curFileName = nextLvtFileName(m_curFileName);
    // A next file that does not open ends the set quietly: no message appears, and the redirector
    // is not marked cancelled. The kind flags from the first file still apply.
    m_isOpen = m_file.open(m_curFileName, m_mode.empty() ? "r" : m_mode);
    m_pos = 0;
    m_fileSize = m_isOpen ? m_file.getSize() : 0;
    updateTimer();
}

// Reads a byte and, if the whole sequence starts with it, returns the byte after the sequence
// instead. With the sequence 1 2 3, the stream 1 2 3 7 gives 7, while 1 2 9 gives 1 and the next
// read gives 2.
int TapeRedirector::readByteSkipSeq(const uint8_t* seq, int count)
{
    int first = readByte();
    if (count <= 0 || first != seq[0])
        return first;
    if (count == 1)
        return readByte();
    if (!m_isOpen)
        return first;
    int64_t back = m_pos;
    uint64_t remaining = m_remaining;
    for (int i = 1; i < count; i++) {
        if (!m_isOpen)
            return first;
        int value = readByte();
        if (value != seq[i]) {
            if (m_isOpen) {
                setFilePos(uint32_t(back));
                // The compared bytes were counted off the block, so the count is restored along
                // with the position.
                m_remaining = remaining;
            }
            return first;
        }
    }
    return readByte();
}

void TapeRedirector::skipSeq(const uint8_t* seq, int len)
{
    for (int i = 0; i < len; i++)
        if (readByte() != seq[i]) {
            // A mismatch closes the file; the bytes read so far are not given back.
            closeFile();
            return;
        }
}

// Returns true only when the end came before the sequence. False covers the sequence found, with
// the position just after it, but also a file that could not be opened and an empty sequence.
bool TapeRedirector::waitForSequence(const uint8_t* seq, int len)
{
    if (!m_isOpen) {
        if (m_isCancelled)
            return false;
        openFile();
        if (!m_isOpen)
            return false;
    }
    if (len <= 0)
        return false;
    int matched = 0;
    // In an LVT set readByte goes on to the next file, so the search can run on into it.
    while (m_isOpen && m_pos < m_fileSize) {
        int value = readByte();
        if (value == seq[matched]) {
            if (++matched == len)
                return false;
        } else
            matched = 0;
    }
    // The end came first: the file is closed (the last read closed it).
    if (m_isOpen)
        closeFile();
    return true;
}

// 0 means the start of the file or no file at all; callers who must tell them apart ask isOpen.
uint32_t TapeRedirector::getPos()
{
    return m_isOpen ? uint32_t(m_pos) : 0;
}

// Moves the file and m_pos together but leaves m_remaining alone, so a caller who leaves or enters
// a block has to set it.
void TapeRedirector::setFilePos(uint32_t pos)
{
    if (!m_isOpen)
        return;
    m_file.seek(int(pos));
    m_pos = pos;
}

bool TapeRedirector::isEof()
{
    return !m_isOpen || m_pos >= m_fileSize;
}

// Counts up to the end of the file, not of the current block.
bool TapeRedirector::bytesAvailable(int n)
{
    return m_isOpen && m_fileSize - m_pos >= n;
}

// Stops at the end without closing the file, which the next readByte then does.
void TapeRedirector::skipBytes(int n)
{
    if (!m_isOpen || n <= 0)
        return;
    int64_t pos = m_pos + n > m_fileSize ? m_fileSize : m_pos + n;
    setFilePos(uint32_t(pos));
}

// Fills the buffer completely, with zeros past the end: 4 bytes wanted with 2 left gives the two
// and 00 00. It neither opens nor closes a file and pays no heed to blocks.
void TapeRedirector::readBuffer(uint8_t* buf, int n)
{
    for (int i = 0; i < n; i++)
        buf[i] = m_isOpen ? readRaw() : 0;
}
