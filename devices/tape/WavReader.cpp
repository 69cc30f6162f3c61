/*
 * Plays a WAV or CSW-1 recording as a one-bit tape level in emulated time. loadFile parses the
 * header into a Format, notes the clock at the start and takes the first sample; from then on
 * getCurValue turns the clock time since the start into a sample number and reads up to it. The
 * sound source asks through the same call as the machine, so both share one position in the file.
 * When a request goes beyond the last sample, playback stops and the redirector that supplied the
 * file is closed.
 */
#include "devices/tape/WavReader.h"

#include <climits>
#include <cstring>

#include "devices/sound/SoundMixer.h"
#include "devices/tape/TapeRedirector.h"
#include "host/Pal.h"

// ---- WavSoundSource ----

int WavSoundSource::calcValue()
{
    // Asking for the level moves the recording on and can end it, just as a read by the machine
    // does.
    return m_wavReader && m_wavReader->getCurValue() ? 0x1FFF : 0;
}

uint64_t WavSoundSource::getSample()
{
    uint64_t sample = SoundSource::getSample();
    // Checked after the sample is taken, as playback may have ended by then; loadFile wakes the
    // source when the next recording starts.
    if (!m_wavReader || !m_wavReader->isPlaying())
        setSteady(0); // the level is read at each sample: nothing to take up later
    return sample;
}

// ---- WavReader ----

WavReader::WavReader()
{
    m_soundSource = new WavSoundSource(this);
}

WavReader::~WavReader()
{
    // Comes before the file and the source go, since catching up may still ask the source for
    // levels, and those are read from m_file.
    SoundMixer::catchUpSound();
    m_file.close();
    delete m_soundSource;
}

namespace {
std::string minutesSeconds(int64_t seconds)
{
    // Pads the seconds to two digits: 65 gives "1:05".
    std::string secs = std::to_string(seconds % 60);
    return std::to_string(seconds / 60) + ":" + (secs.size() < 2 ? "0" : "") + secs;
}

const char* const CHANNEL_WORDS[] = {"left", "right", "mix"};
} // namespace

const EmuPropertyTable* WavReader::propertyTable() const
{
    using P = EmuProperties<WavReader>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::indexWords("channel", CHANNEL_WORDS, &WavReader::m_channel),
        P::integer(
            "speedUpFactor",
            [](WavReader& reader, int64_t factor) {
                // A factor outside 1 to 1000 becomes 1, so 0 and 1001 both mean normal speed.
                // While a recording plays, the new factor is applied at once.
                reader.m_speedUpFactor = factor <= 0 || factor > 1000 ? 1 : int(factor);
                if (reader.m_isPlaying)
                    speedUpTemporarily(unsigned(reader.m_speedUpFactor));
            },
            &WavReader::m_speedUpFactor),
        P::custom("currentFile", nullptr,
                  [](WavReader& reader) { return reader.m_isPlaying ? reader.m_fileName : std::string(); }),
        P::custom("position", nullptr,
                  [](WavReader& reader) -> std::string {
                      if (!reader.m_isPlaying || reader.m_format.sampleRate <= 0)
                          return "";
                      std::string pos = minutesSeconds(reader.m_curSample / reader.m_format.sampleRate);
                      // The length of a CSW recording is not known without reading all its pulses
                      // (nSamples stays 0), so only the elapsed time is shown.
                      if (!reader.m_format.csw)
                          pos += "/" + minutesSeconds(reader.m_format.nSamples / reader.m_format.sampleRate);
                      return pos;
                  }),
    });
    return &table;
}

void WavReader::logError(const char* message)
{
    emuLog << message << " " << m_fileName << "\n";
}

bool WavReader::loadFile(const std::string& fileName, TapeRedirector* redirector)
{
    // The new file is read into a file object and a format of its own: one that cannot be
    // played must not leave half of it over the recording that plays.
    std::string oldName = m_fileName;
    // Set this early because logError prints m_fileName; each failure below puts the old name
    // back.
    m_fileName = fileName;
    PalFile file;
    if (!file.open(fileName, "r")) {
        logError("Can't open file");
        m_fileName = oldName;
        return false;
    }
    int64_t fileSize = file.getSize();
    Format format;
    if (!readWavHeader(file, fileSize, format)) {
        file.close();
        m_fileName = oldName;
        return false;
    }

    // A redirector that hands over a second file while its first one plays is not closed, as it
    // now belongs to the new recording. If the redirector differs, the old one is closed.
    if (m_isPlaying)
        stopPlaying(redirector != m_redirector);
    m_file = file;
    m_fileName = fileName;
    m_format = format;
    // The header readers leave the file at its first sample byte, and m_filePos is counted on from
    // there.
    m_filePos = m_file.getPos();
    m_redirector = redirector;
    // Done while m_isPlaying is still false, so that the time before the start is heard as silence
    // and not as part of the new recording.
    SoundMixer::catchUpSound();
    m_startTime = masterClock();
    m_isPlaying = true;
    m_soundSource->wakeUp();
    m_curSample = 0;
    m_curLevel = format.initialLevel;
    m_remainingPulse = 0;
    m_dataAvailable = true;
    // Sample 0 is taken now, so that the level is right before any time has passed; getCurValue
    // then reads only the samples after it.
    readSample();
    speedUpTemporarily(unsigned(m_speedUpFactor));
    return true;
}

bool WavReader::chooseAndLoadFile()
{
    if (m_isPlaying) {
        // The redirector that handed the file over stays cancelled until it is closed (a
        // machine reset or a close hook): the user chose to stop the tape.
        stopPlaying(false);
        return false;
    }
    std::string fileName =
        palOpenFileDialog("Open wave file", "Wav and csw files|*.wav;*.WAV;*.csw;*.CSW", false, nullptr);
    restoreWindowFocus();
    if (fileName.empty())
        return true;
    return loadFile(fileName, nullptr);
}

void WavReader::stopPlaying(bool closeRedirector)
{
    // Comes before m_isPlaying is cleared, because getCurValue answers low from then on and the
    // last stretch of the tape would be lost to the sound.
    SoundMixer::catchUpSound();
    m_isPlaying = false;
    m_file.close();
    speedUpTemporarily(0);
    // The member is cleared before closeFile is called, so the reader no longer refers to this
    // redirector should that call lead back here.
    TapeRedirector* redirector = m_redirector;
    m_redirector = nullptr;
    if (closeRedirector && redirector)
        redirector->closeFile();
}

void WavReader::tapeRedirectorDeleted(TapeRedirector* redirector)
{
    // Other redirectors leave the playback alone. The pointer is dropped first and stopPlaying
    // gets false, so that nothing is called on an object that is going away.
    if (redirector && redirector == m_redirector) {
        m_redirector = nullptr;
        if (m_isPlaying)
            stopPlaying(false);
    }
}

namespace {
// Consumes four bytes whether they match or not, so a caller that wants to try another format must
// seek back.
bool readTag(PalFile& file, const char* tag)
{
    char buf[4];
    for (char& c : buf)
        c = char(file.read8());
    return std::memcmp(buf, tag, 4) == 0;
}
} // namespace

// Looks for the "fmt " chunk first and for "data" after it, and leaves the file at the first
// sample byte. A "data" chunk before "fmt " is passed over like any other. The variable left
// counts what remains of the RIFF body, and each chunk length is checked against it before the
// chunk is skipped or accepted.
bool WavReader::readWavHeader(PalFile& file, int64_t fileSize, Format& format)
{
    if (fileSize < 8) {
        logError("Invalid file size:");
        return false;
    }
    if (!readTag(file, "RIFF")) {
        file.seek(0);
        return readCswHeader(file, fileSize, format);
    }
    int64_t riffLen = file.read32();
    // The length does not count the tag and itself, 8 bytes, and must at least cover the "WAVE"
    // tag. Bytes after the RIFF body are tolerated.
    if (fileSize - 8 < riffLen || riffLen < 4) {
        logError("Invalid WAV file format:");
        return false;
    }
    if (!readTag(file, "WAVE")) {
        logError("Not WAVE file:");
        return false;
    }

    // Chunks of odd length are followed by a pad byte that their length does not count.
    int64_t left = riffLen - 4;
    bool fmtFound = false;
    while (!fmtFound) {
        if (left < 8)
            break;
        bool isFmt = readTag(file, "fmt ");
        int64_t len = file.read32();
        int64_t padded = len + (len & 1);
        // The 8 is the chunk's own tag and length. A "fmt " chunk needs the 16 bytes read below (2
        // + 2 + 4 + 6 + 2); a longer one, say of 18, has its last 2 skipped.
        if (len > left - 8 || (isFmt && len < 16)) {
            logError("Invalid WAV file format:");
            return false;
        }
        left -= 8 + len;
        if (isFmt) {
            int tag = file.read16();
            int channels = file.read16();
            int64_t sampleRate = file.read32();
            file.skip(6);
            int bits = file.read16();
            file.skip(int(len - 16));
            if (tag != 1) {
                logError("Not PCM WAV file:");
                return false;
            }
            if (channels < 1 || channels > 2 || bits < 8 || bits > 16) {
                logError("Invalid WAV file format, should be mono or stereo and 8 or 16 bit:");
                return false;
            }
            if (sampleRate <= 0 || sampleRate > INT_MAX) {
                logError("Invalid WAV file format:");
                return false;
            }
            format.channels = channels;
            format.sampleRate = int(sampleRate);
            // Samples of 9 to 15 bits are stored left-aligned in two bytes.
            format.bytesPerSample = (bits + 7) / 8;
            fmtFound = true;
        } else
            file.skip(int(len));
        if (padded != len && left > 0) {
            file.skip(1);
            left -= 1;
        }
    }
    if (!fmtFound) {
        logError("Invalid WAV file format:");
        return false;
    }

    bool dataFound = false;
    int64_t dataLen = 0;
    while (!dataFound) {
        if (left < 8)
            break;
        left -= 8;
        bool isData = readTag(file, "data");
        int64_t len = file.read32();
        if (len > left) {
            logError("Invalid WAV file format:");
            return false;
        }
        if (isData) {
            dataLen = len;
            dataFound = true;
        } else {
            // The pad byte counts only if the body still holds it: a length of 5 skips 6 bytes
            // when 6 are left, but 5 when the body ends there.
            int64_t padded = len + (len & 1) > left ? len : len + (len & 1);
            file.skip(int(padded));
            left -= padded;
        }
    }
    if (!dataFound) {
        logError("Invalid WAV file format:");
        return false;
    }
    format.csw = false;
    // One sample here is a frame of all channels: 1000 data bytes of 16-bit stereo make 250.
    format.nSamples = dataLen / (format.bytesPerSample * format.channels);
    // Kept as a file offset, so that chunks after the data are not played as samples.
    format.dataEnd = file.getPos() + dataLen;
    format.initialLevel = false;
    return true;
}

bool WavReader::readCswHeader(PalFile& file, int64_t fileSize, Format& format)
{
    if (fileSize <= 31) {
        logError("Invalid file size:");
        return false;
    }
    static const char c_signature[] = "Compressed Square Wave\x1A";
    char buf[23];
    for (char& c : buf)
        c = char(file.read8());
    if (std::memcmp(buf, c_signature, 23) != 0) {
        logError("Invalid file format:");
        return false;
    }
    int major = file.read8();
    int minor = file.read8();
    if (major != 1) {
        logError("Only CSW-1 supported for now:");
        return false;
    }
    int sampleRate = file.read16();
    int compression = file.read8();
    if (compression != 1) {
        logError("Only RLE CSW compression supported for now:");
        return false;
    }
    if (sampleRate == 0) {
        logError("Invalid file format:");
        return false;
    }
    int flags = file.read8();
    // The header fills 32 bytes, which is why files of 31 or fewer were refused; the pulses start
    // right after it.
    file.seek(0x20);
    format.csw = true;
    format.channels = 1;
    format.bytesPerSample = 1;
    format.sampleRate = sampleRate;
    format.nSamples = 0;
    format.dataEnd = fileSize;
    // The first pulse inverts the level: it is thus low for version 1.00 and has the
    // level of flag bit 0 otherwise.
    format.initialLevel = minor == 0 ? true : (flags & 1) == 0;
    return true;
}

void WavReader::readSample()
{
    if (m_format.csw)
        readCswSample();
    else
        readWavSample();
}

// Eight-bit samples are unsigned around 128 and sixteen-bit ones signed, so byte 0x80 and word 0
// both give 0. m_filePos moves with each read because the end checks rely on it.
int WavReader::readChannelValue()
{
    if (m_format.bytesPerSample == 1) {
        m_filePos += 1;
        return int(m_file.read8()) - 128;
    }
    m_filePos += 2;
    return int(int16_t(m_file.read16()));
}

// Brings one frame to the eight-bit range and turns it into a level with two thresholds, so that
// noise around zero does not flip it: from low, values of 3, 0 and -2 give high, high and low.
void WavReader::readWavSample()
{
    // An incomplete frame at the end is dropped, and the level keeps its last value.
    if (m_format.dataEnd - m_filePos < int64_t(m_format.bytesPerSample) * m_format.channels) {
        m_dataAvailable = false;
        return;
    }
    int v;
    bool sixteen = m_format.bytesPerSample == 2;
    if (m_format.channels == 1)
        v = sixteen ? readChannelValue() / 256 : readChannelValue();
    else {
        // Both channels are read whichever is chosen; otherwise the next frame would start in the
        // middle of this one.
        int left = readChannelValue();
        int right = readChannelValue();
        if (m_channel == 0)
            v = sixteen ? left / 256 : left;
        else if (m_channel == 1)
            v = sixteen ? right / 256 : right;
        else
            v = (sixteen ? (left + right) / 256 : left + right) / 2;
    }
    // Hysteresis: the level rises above +2 and falls at -2 or below.
    if (!m_curLevel)
        m_curLevel = v > 2;
    else
        m_curLevel = v > -2;
}

// Delivers one sample of the current pulse per call and reads a new pulse only when that one is
// used up. The bytes 03 02 hold one level for three samples and the opposite one for two.
void WavReader::readCswSample()
{
    if (m_remainingPulse == 0) {
        if (m_filePos >= m_format.dataEnd) {
            m_dataAvailable = false;
            return;
        }
        int64_t pulse = m_file.read8();
        m_filePos += 1;
        // A zero byte announces a 32-bit length: 00 2C 01 00 00 is a pulse of 300 samples.
        if (pulse == 0) {
            if (m_format.dataEnd - m_filePos < 4) {
                logError("Invalid CSW pulse length:");
                m_dataAvailable = false;
                return;
            }
            pulse = m_file.read32();
            m_filePos += 4;
            // A pulse of no length, or one longer than a sample count can hold, is no
            // recording of a tape.
            if (pulse == 0 || pulse > INT_MAX) {
                logError("Invalid CSW pulse length:");
                m_dataAvailable = false;
                return;
            }
        }
        m_curLevel = !m_curLevel;
        m_remainingPulse = pulse;
    }
    m_remainingPulse -= 1;
    // The end is noted together with the last sample of the last pulse; that sample's level still
    // counts, and only a request beyond it stops the playback.
    if (m_remainingPulse == 0 && m_filePos >= m_format.dataEnd)
        m_dataAvailable = false;
}

bool WavReader::getCurValue()
{
    Scheduler* clock = scheduler();
    if (!m_isPlaying || !clock)
        return false;
    // The recording moves on to the present: the periods before it hear it first.
    SoundMixer::catchUpSound();
    int64_t freq = clock->getFrequency();
    if (freq <= 0)
        return m_curLevel;
    uint64_t elapsed = clock->getCurClock() - m_startTime;
    // Computed from the start each time, so rounding does not add up, and in 128 bits, as clocks
    // times rate could outgrow 64. At 3500000 clocks per second and 44100 Hz, 7000000 clocks give
    // sample 88200.
    int64_t target = int64_t(
        (unsigned __int128)elapsed * unsigned(m_format.sampleRate) / uint64_t(freq));
    while (m_curSample < target) {
        // Tested before each read, so the final level holds until the time calls for one sample
        // more. After stopPlaying the file is closed, so the loop must not go on.
        if (!m_dataAvailable) {
            stopPlaying(true);
            return false;
        }
        readSample();
        m_curSample++;
    }
    return m_curLevel;
}
