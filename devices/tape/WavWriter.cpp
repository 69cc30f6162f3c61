/*
 * Turns a one-bit tape signal into a sound file while the emulation runs. The constructor creates
 * the file and writes a header for an empty recording; operate() then takes one sample a call, and
 * the destructor goes back to fill in what is known only at the end. CSW output holds the current
 * run in m_runLength and m_runLevel and writes it when the level changes, while WAV output stores
 * a byte for each sample. After a failed open m_isOpen stays false and nothing is recorded.
 */
#include "devices/tape/WavWriter.h"

#include "core/Platform.h"
#include "core/PlatformCore.h"
#include "devices/tape/TapeRedirector.h"
#include "host/Pal.h"

namespace {
const uint8_t c_wavHeader[44] = {
    'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
    16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x44, 0xAC, 0, 0,
    1, 0, 8, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0,
};
const uint8_t c_cswHeader[32] = {
    'C', 'o', 'm', 'p', 'r', 'e', 's', 's', 'e', 'd', ' ', 'S', 'q', 'u', 'a', 'r',
    'e', ' ', 'W', 'a', 'v', 'e', 0x1A, 1, 1, 0x44, 0xAC, 1, 0, 0, 0, 0,
};
const int c_cswFlagsOffset = 0x1C;
} // namespace

WavWriter::WavWriter(Platform* platform, const std::string& fileName, bool csw, TapeRedirector* owner,
                     int sampleRate)
    : m_sampleRate(sampleRate > 0 ? sampleRate : c_sampleRate), m_csw(csw), m_owner(owner)
{
    // A CSW-1 header holds its rate in 16 bits.
    if (m_csw && m_sampleRate > 0xFFFF)
        m_sampleRate = c_sampleRate;
    setName("wavWriter");
    m_platform = platform;
    m_core = platform ? platform->getCore() : nullptr;
    int64_t freq = masterFrequency();
    // Rounded down: 16,000,000 ticks a second at 44100 samples gives 362. The minimum of 1 makes
    // sure that operate() moves its clock on.
    m_ticksPerSample = freq / m_sampleRate > 0 ? freq / m_sampleRate : 1;
    m_initialLevel = m_core && m_core->getTapeOut();
    m_lastLevel = m_initialLevel;

    if (!m_file.open(fileName, "w")) {
        // Silence here would let the user believe the program was saved.
        emuLog << "Can't create file " << fileName << "\n";
        palMsgBox("Can't create file " + fileName + "\nThe program is not being saved.", true);
        return;
    }
    m_isOpen = true;
    m_fileName = fileName;
    writeHeader();
}

void WavWriter::writeHeader()
{
    const uint8_t* header = m_csw ? c_cswHeader : c_wavHeader;
    int headerSize = m_csw ? int(sizeof c_cswHeader) : int(sizeof c_wavHeader);
    for (int i = 0; i < headerSize; i++)
        m_file.write8(header[i]);
    // The rate in the header: at 24 (and the byte rate at 28, one byte a sample) in a
    // WAV, a 16-bit word at 0x19 in a CSW.
    if (m_sampleRate != c_sampleRate) {
        if (m_csw) {
            m_file.seek(0x19);
            m_file.write8(uint8_t(m_sampleRate));
            m_file.write8(uint8_t(m_sampleRate >> 8));
        } else {
            m_file.seek(24);
            m_file.write32(uint32_t(m_sampleRate));
            m_file.write32(uint32_t(m_sampleRate));
        }
        m_file.seek(headerSize);
    }
    // The run starts with one sample at the initial level, so the first change writes a run of 1
    // and the length is not zero.
    m_runLength = 1;
    m_runLevel = m_initialLevel;
}

void WavWriter::startAgain()
{
    if (!m_isOpen)
        return;
    // Opened again to cut the file back to its header.
    m_file.close();
    m_isOpen = m_file.open(m_fileName, "w");
    if (!m_isOpen)
        return;
    m_initialLevel = m_core && m_core->getTapeOut();
    m_lastLevel = m_initialLevel;
    m_samplesWritten = 0;
    m_changes = 0;
    writeHeader();
}

WavWriter::~WavWriter()
{
    if (!m_isOpen)
        return;
    if (m_csw) {
        // The last run is still pending, because operate() writes a run only when the level leaves
        // it.
        writeRun(m_runLength);
        // Bit 0 is the level of the first pulse, which is the level the writer started at.
        m_file.seek(c_cswFlagsOffset);
        m_file.write8(m_initialLevel ? 1 : 0);
    } else {
        // The RIFF size leaves out its own first 8 bytes: 1000 samples give 1036 here and 1000 in
        // the data size at 40.
        m_file.seek(4);
        m_file.write32(m_samplesWritten + 36);
        m_file.seek(40);
        m_file.write32(m_samplesWritten);
    }
    m_file.close();
}

const EmuPropertyTable* WavWriter::propertyTable() const
{
    using P = EmuProperties<WavWriter>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::custom("currentFile", nullptr,
                  [](WavWriter& writer) { return writer.m_isOpen ? writer.m_fileName : std::string(); }),
    });
    return &table;
}

void WavWriter::writeRun(uint32_t length)
{
    // Zero is the escape for a long run: 255 is the single byte 0xFF, 256 is a 0 followed by the
    // length in 32 bits.
    if (length <= 255)
        m_file.write8(uint8_t(length));
    else {
        m_file.write8(0);
        m_file.write32(length);
    }
}

void WavWriter::operate()
{
    // The clock moves before any return, so an inert writer keeps its place in the schedule.
    m_curClock += uint64_t(m_ticksPerSample);
    if (!m_isOpen || !m_core)
        return;
    bool level = m_core->getTapeOut();
    if (m_samplesWritten == 0 && level == m_initialLevel)
        return;
    m_samplesWritten++;
    if (level != m_lastLevel) {
        m_lastLevel = level;
        m_changes++;
        if (m_owner)
            m_owner->tapeActivity();
    }
    if (!m_csw) {
        // 8-bit WAV samples are unsigned around 0x80; these two lie 0x60 to either side.
        m_file.write8(level ? 0xE0 : 0x20);
        return;
    }
    if (level == m_runLevel)
        m_runLength++;
    else {
        writeRun(m_runLength);
        m_runLevel = level;
        m_runLength = 1;
    }
}
