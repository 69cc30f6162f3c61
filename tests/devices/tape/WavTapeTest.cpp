// Recordings: the WAV and CSW reader (formats, levels, refusals, end of playback) and the
// writer (headers, runs, polarity), and recordings written and read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/ObjectFactory.h"
#include "core/Platform.h"
#include "core/PlatformCore.h"
#include "devices/tape/TapeRedirector.h"
#include "devices/tape/WavReader.h"
#include "devices/tape/WavWriter.h"
#include "host/test/TestHost.h"
#include "host/test/TestPlatformHost.h"
#include "tests/support/EmulationFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// 44100 x 40: one sample is 40 master ticks, in the reader and the writer alike.
const int64_t c_freq = 44100 * 40;

// Low byte first, with bits above 16 dropped: 44100 (0xAC44) becomes 0x44 0xAC.
void put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// The low half goes first, so 100000 (0x000186A0) becomes A0 86 01 00.
void put32(Bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Copies exactly four characters, so the tag must have at least that many; "fmt " needs its space.
void putTag(Bytes& b, const char* tag)
{
    b.insert(b.end(), tag, tag + 4);
}

// The defaults describe a valid file: mono, 44100 Hz, 8-bit PCM. Tests fill the members by
// position, as in {1, 44100, 16}, so their order must stay as it is.
struct WavSpec {
    int channels = 1;
    int rate = 44100;
    int bits = 8;
    int format = 1;
    Bytes extraChunk; // a whole chunk placed before "fmt "
};

// Writes whatever the spec says, valid or not, so that the same function can make the damaged
// files. Without an extra chunk the header takes 44 bytes, with the data length at offset 40. No
// pad byte is added after data of odd length.
Bytes makeWav(const WavSpec& spec, const Bytes& data)
{
    Bytes b;
    putTag(b, "RIFF");
    // A placeholder; the real length is known when everything else has been appended.
    put32(b, 0);
    putTag(b, "WAVE");
    b.insert(b.end(), spec.extraChunk.begin(), spec.extraChunk.end());
    putTag(b, "fmt ");
    put32(b, 16);
    put16(b, uint32_t(spec.format));
    put16(b, uint32_t(spec.channels));
    put32(b, uint32_t(spec.rate));
    put32(b, uint32_t(spec.rate * spec.channels * spec.bits / 8));
    put16(b, uint32_t(spec.channels * spec.bits / 8));
    put16(b, uint32_t(spec.bits));
    putTag(b, "data");
    put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    // The RIFF length leaves out the tag and the length field itself: 4 data bytes make a file of
    // 48 bytes and a length of 40.
    uint32_t riff = uint32_t(b.size() - 8);
    for (int i = 0; i < 4; i++)
        b[size_t(4 + i)] = uint8_t(riff >> (8 * i));
    return b;
}

// The pulses are given in their stored form: a byte other than 0 is a length in samples, and a 0
// announces a four-byte length.
Bytes makeCsw(const Bytes& pulses, int rate = 44100, int minor = 1, int flags = 0)
{
    std::string sig = "Compressed Square Wave\x1A";
    Bytes b(sig.begin(), sig.end());
    b.push_back(1);
    b.push_back(uint8_t(minor));
    put16(b, uint32_t(rate));
    b.push_back(1);
    b.push_back(uint8_t(flags));
    // The fields so far take 29 bytes; three zero bytes bring the header to 32, where the pulses
    // begin. The version is at offset 23, the compression at 27 and the flags at 28.
    b.resize(32, 0);
    b.insert(b.end(), pulses.begin(), pulses.end());
    return b;
}

// A machine core whose tape output the test sets.
class TapeCore : public PlatformCore
{
public:
    // The object factory calls this for the name "TapeCore", which is how the platform of
    // WriterFixture comes by this core.
    static EmuObject* create(const EmuValuesList&) { return new TapeCore; }
};

struct Ticker : ActiveDevice {
    // 40 ticks are one sample at c_freq, so a run of 40 ticks moves the machine on by a single
    // sample.
    void operate() override { m_curClock += 40; }
};

struct WavFixture : EmulationFixture {
    std::string base;
    WavReader* reader = nullptr;
    Ticker* ticker = nullptr;
    void SetUp() override
    {
        EmulationFixture::SetUp();
        // Message boxes are collected outside the fixture, so those of earlier tests are dropped
        // before any are counted.
        TestPlatformHost::reset();
        emulation->setFrequency(c_freq);
        base = TestHost::useTempBasePath();
        reader = new WavReader;
        reader->setName("wavReader");
        // With the reader attached, a redirector in the same emulation can hand its recordings
        // over to it.
        emulation->attachWavReader(reader);
        ticker = new Ticker; // one step a sample
    }
    std::string file(const std::string& name, const Bytes& bytes) { return TestHost::writeFile(base + name, bytes); }
    // Levels at the next n samples.
    std::string levels(int n)
    {
        // Time moves on before each reading, so the sample at the present moment is left out.
        // Right after loading, the string begins with the second sample of the file.
        std::string out;
        for (int i = 0; i < n; i++) {
            emulation->exec(40);
            out += reader->getCurValue() ? '1' : '0';
        }
        return out;
    }
    // Searches the whole log, so a test that checks several messages clears it in between.
    bool logged(const std::string& text) { return TestHost::logText().find(text) != std::string::npos; }
};

// One byte a sample: 0xE0 and 0x20 lie 96 above and below the middle value 0x80, far enough to
// switch the level either way.
Bytes bytes8(const std::string& pattern)
{
    Bytes b;
    for (char c : pattern)
        b.push_back(c == '1' ? 0xE0 : 0x20);
    return b;
}

} // namespace

TEST_F(WavFixture, EightBitMonoPlaysInEmulatedTimeAndEnds)
{
    ASSERT_TRUE(reader->loadFile(file("a.wav", makeWav({}, bytes8("0011100110"))), nullptr));
    EXPECT_TRUE(reader->isPlaying());
    EXPECT_EQ(emulation->getCurSpeedFactor(), 1.0);
    EXPECT_EQ(reader->getPropertyStringValue("currentFile"), base + "a.wav");
    EXPECT_EQ(reader->getPropertyStringValue("position"), "0:00/0:00");
    // Ten samples were loaded and the first is already current, so nine steps reach the last one
    // without ending the playback.
    EXPECT_EQ(levels(9), "011100110");
    // Two reads at one time read nothing new.
    EXPECT_EQ(reader->getCurValue(), reader->getCurValue());
    // Three steps past the last sample; the reader notices the end while it is being read.
    levels(3);
    EXPECT_FALSE(reader->isPlaying());
    EXPECT_EQ(reader->getPropertyStringValue("currentFile"), "");
    EXPECT_EQ(reader->getPropertyStringValue("position"), "");
}

TEST_F(WavFixture, SpeedUpWhilePlayingAndNormalSpeedAtTheEnd)
{
    reader->setProperty("speedUpFactor", EmuValuesList("4"));
    ASSERT_TRUE(reader->loadFile(file("a.wav", makeWav({}, bytes8("01"))), nullptr));
    EXPECT_EQ(emulation->getCurSpeedFactor(), 4.0);
    // Four steps for a recording of two samples, so the end is passed and the normal speed must be
    // back.
    levels(4);
    EXPECT_FALSE(reader->isPlaying());
    EXPECT_EQ(emulation->getCurSpeedFactor(), 1.0);
}

TEST_F(WavFixture, SixteenBitHysteresis)
{
    Bytes data;
    // On the 8-bit scale the values are cut toward zero: -300 / 256 gives -1. Rounding down would
    // give -2 and let the level fall two samples too early.
    for (int v : {600, 768, -300, -511, -512, 600})
        put16(data, uint32_t(uint16_t(int16_t(v))));
    ASSERT_TRUE(reader->loadFile(file("h.wav", makeWav({1, 44100, 16}, data)), nullptr));
    // 600 is 2 on the 8-bit scale: no rise; 768 (3) rises; -300 (-1) and -511 (-1) hold;
    // -512 (-2) falls; 600 does not rise again.
    EXPECT_EQ(reader->getCurValue(), false);
    // The first sample was read above, so these are the other five: up at 768, held twice, down at
    // -512 and still down at 600.
    EXPECT_EQ(levels(5), "11100");
}

TEST_F(WavFixture, StereoChannelSelection)
{
    // Left high, right low in every frame; the mix of 0xF0 and 0x20 is (112 - 96) / 2 = 8.
    Bytes data;
    // As signed values, 0xF0 is 112 and 0x20 is -96. The mix of 8 is small but above the rising
    // limit of 3, so "mix" reads as high.
    for (int i = 0; i < 4; i++) {
        data.push_back(0xF0);
        data.push_back(0x20);
    }
    std::string wav = file("s.wav", makeWav({2, 44100, 8}, data));
    struct Case {
        const char* channel;
        const char* expected;
    } cases[] = {{"left", "111"}, {"right", "000"}, {"mix", "111"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        ASSERT_TRUE(reader->setProperty("channel", EmuValuesList(c.channel)));
        // The file is loaded again for each channel while the previous playback has not yet ended,
        // so the new recording also has to replace the old one.
        ASSERT_TRUE(reader->loadFile(wav, nullptr));
        EXPECT_EQ(levels(3), c.expected);
    }
    // An unknown channel is refused and leaves the setting of the last row in place.
    EXPECT_FALSE(reader->setProperty("channel", EmuValuesList("both")));
    EXPECT_EQ(reader->getPropertyStringValue("channel"), "mix");
}

TEST_F(WavFixture, OddChunkPadByteIsHonoured)
{
    WavSpec spec;
    Bytes list;
    putTag(list, "LIST");
    // The chunk length counts the three bytes of content and not the pad byte. A reader that
    // ignored the pad would look for the next chunk one byte too early and miss "fmt ".
    put32(list, 3);
    list.insert(list.end(), {'a', 'b', 'c', 0}); // three bytes and the pad byte
    spec.extraChunk = list;
    ASSERT_TRUE(reader->loadFile(file("pad.wav", makeWav(spec, bytes8("0110"))), nullptr)) << TestHost::logText();
    EXPECT_EQ(levels(3), "110");
}

TEST_F(WavFixture, DamagedWavFilesAreRefusedWithALoggedError)
{
    // Each message is expected with a space and the full path behind it, so the log tells which
    // file was refused and why.
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    } cases[] = {
        {"no channels", makeWav({0, 44100, 8}, bytes8("01")),
         "Invalid WAV file format, should be mono or stereo and 8 or 16 bit:"},
        {"three channels", makeWav({3, 44100, 8}, bytes8("010")),
         "Invalid WAV file format, should be mono or stereo and 8 or 16 bit:"},
        {"four bits", makeWav({1, 44100, 4}, bytes8("01")),
         "Invalid WAV file format, should be mono or stereo and 8 or 16 bit:"},
        {"24 bits", makeWav({1, 44100, 24}, bytes8("010")),
         "Invalid WAV file format, should be mono or stereo and 8 or 16 bit:"},
        {"sample rate 0", makeWav({1, 0, 8}, bytes8("01")), "Invalid WAV file format:"},
        {"not PCM", makeWav({1, 44100, 8, 3}, bytes8("01")), "Not PCM WAV file:"},
        {"short", Bytes{'R', 'I', 'F'}, "Invalid file size:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestHost::clearLog();
        EXPECT_FALSE(reader->loadFile(file("bad.wav", c.file), nullptr));
        EXPECT_FALSE(reader->isPlaying());
        EXPECT_TRUE(logged(std::string(c.message) + " " + base + "bad.wav")) << TestHost::logText();
    }

    // A data chunk that claims more than the file holds; a RIFF length past the end.
    Bytes longData = makeWav({}, bytes8("0101"));
    // Offset 40 holds the low byte of the data length, 4 before this. The RIFF length is raised as
    // well, from 40 to 240, which still fits its low byte, so both lengths run past the 48 bytes
    // of the file.
    longData[40] = 200;
    longData[4] += 200;
    TestHost::clearLog();
    EXPECT_FALSE(reader->loadFile(file("long.wav", longData), nullptr));
    EXPECT_TRUE(logged("Invalid WAV file format:"));
    // A complete RIFF header with no chunks in it, so there is no format to play by.
    Bytes noFmt;
    putTag(noFmt, "RIFF");
    put32(noFmt, 4);
    putTag(noFmt, "WAVE");
    EXPECT_FALSE(reader->loadFile(file("nofmt.wav", noFmt), nullptr));
    EXPECT_FALSE(reader->loadFile(base + "absent.wav", nullptr));
    EXPECT_TRUE(logged("Can't open file " + base + "absent.wav"));
}

TEST_F(WavFixture, CswLongPulseAndPosition)
{
    // The zero byte announces the four-byte length 100000. A pulse of two samples follows, 100002
    // samples in all.
    Bytes pulses = {0};
    put32(pulses, 100000);
    pulses.push_back(2);
    ASSERT_TRUE(reader->loadFile(file("long.csw", makeCsw(pulses)), nullptr));
    // Version 1.01, flag bit 0 clear: the first pulse is low.
    EXPECT_EQ(levels(99999), std::string(99999, '0'));
    EXPECT_EQ(levels(2), "11");
    // Sample 100001 at 44100 a second is about 2.3 seconds in. Unlike for a WAV file, no total
    // length is shown.
    EXPECT_EQ(reader->getPropertyStringValue("position"), "0:02");
    levels(2);
    EXPECT_FALSE(reader->isPlaying());
}

TEST_F(WavFixture, CswPolarityFromTheFlagsAndTheVersion)
{
    // Flag bit 0 makes the first pulse high: samples 0 and 1 are high, 2 and 3 low, and the string
    // begins with sample 1.
    ASSERT_TRUE(reader->loadFile(file("hi.csw", makeCsw({2, 2}, 44100, 1, 1)), nullptr));
    EXPECT_EQ(levels(3), "100");
    ASSERT_TRUE(reader->loadFile(file("v0.csw", makeCsw({2, 2}, 44100, 0, 1)), nullptr));
    EXPECT_EQ(levels(3), "011"); // version 1.00: flags not read, first pulse low
}

TEST_F(WavFixture, DamagedCswFilesAreRefused)
{
    // A good pulse of 3, then a long form whose length is 0.
    Bytes zeroPulse = {3, 0};
    put32(zeroPulse, 0);
    Bytes hugePulse = {3, 0};
    // One more than the largest 32-bit signed integer.
    put32(hugePulse, 0x80000000u);
    // A bad header is found while loading, so loadFile fails. Pulses are checked when the playback
    // reaches them, so a file with a bad pulse loads and reports its error later.
    struct Case {
        const char* what;
        Bytes file;
        bool loads;
        const char* message;
    } cases[] = {
        {"sample rate 0", makeCsw({3}, 0), false, "Invalid file format:"},
        {"version 2", [] { Bytes b = makeCsw({3}); b[23] = 2; return b; }(), false, "Only CSW-1 supported for now:"},
        {"compression 2", [] { Bytes b = makeCsw({3}); b[27] = 2; return b; }(), false,
         "Only RLE CSW compression supported for now:"},
        {"signature", [] { Bytes b = makeCsw({3}); b[0] = 'c'; return b; }(), false, "Invalid file format:"},
        {"pulse 0", makeCsw(zeroPulse), true, "Invalid CSW pulse length:"},
        {"pulse above INT_MAX", makeCsw(hugePulse), true, "Invalid CSW pulse length:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestHost::clearLog();
        EXPECT_EQ(reader->loadFile(file("bad.csw", c.file), nullptr), c.loads);
        if (c.loads) {
            // The bad pulse ends the recording where it stands.
            levels(10);
            EXPECT_FALSE(reader->isPlaying());
        }
        EXPECT_TRUE(logged(std::string(c.message) + " " + base + "bad.csw")) << TestHost::logText();
    }
}

TEST_F(WavFixture, ABadFileLeavesThePlayingRecordingAsItWas)
{
    ASSERT_TRUE(reader->loadFile(file("good.wav", makeWav({}, bytes8("0111111111"))), nullptr));
    EXPECT_EQ(levels(2), "11");
    TestHost::clearLog();
    // A recording without channels is refused before it takes the place of the one being played.
    EXPECT_FALSE(reader->loadFile(file("bad.wav", makeWav({0, 44100, 8}, bytes8("01"))), nullptr));
    EXPECT_TRUE(logged("bad.wav"));
    EXPECT_TRUE(reader->isPlaying());
    EXPECT_EQ(reader->getPropertyStringValue("currentFile"), base + "good.wav");
    // The playback goes on from where it was, three samples further.
    EXPECT_EQ(levels(3), "111");
}

TEST_F(WavFixture, LoadWavRequestStopsPlaybackAndLeavesTheRedirectorCancelled)
{
    auto* tape = new TapeRedirector;
    tape->setName("tape");
    tape->assignFile(file("t.wav", makeWav({}, bytes8("0101010101"))), "r");
    // The read opens the file, finds a recording and passes it to the attached reader.
    tape->readByte();
    ASSERT_TRUE(reader->isPlaying());
    // During playback the request means stop: the reader ends the recording, opens no dialog and
    // returns false.
    EXPECT_FALSE(reader->chooseAndLoadFile());
    EXPECT_FALSE(reader->isPlaying());
    // Stopping by hand leaves the redirector cancelled, so its next read does not start the same
    // recording again. The natural end of a recording, tested below, does clear that state.
    EXPECT_TRUE(tape->isCancelled());
    EXPECT_TRUE(TestHost::fileDialogRequests().empty());
    // Not playing: the dialog; cancelling it is no failure.
    EXPECT_TRUE(reader->chooseAndLoadFile());
    ASSERT_EQ(TestHost::fileDialogRequests().size(), 1u);
    EXPECT_EQ(TestHost::fileDialogRequests()[0].title, "Open wave file");
    EXPECT_EQ(TestHost::fileDialogRequests()[0].filter, "Wav and csw files|*.wav;*.WAV;*.csw;*.CSW");
}

TEST_F(WavFixture, EndOfRecordingClosesTheRedirectorThatHandedItOver)
{
    auto* tape = new TapeRedirector;
    tape->setName("tape");
    tape->assignFile(file("t.csw", makeCsw({2, 2})), "r");
    tape->readByte();
    EXPECT_TRUE(tape->isCancelled());
    // Two pulses of two samples are over after four, so six steps pass the end.
    levels(6);
    EXPECT_FALSE(reader->isPlaying());
    // The reader has closed the redirector that gave it the file, and the next read may open a
    // file again.
    EXPECT_FALSE(tape->isCancelled());
}

// ---- Writer ----

namespace {

// Adds a machine to the reader's fixture. The writer records the output of that machine's core,
// which the tests set through tapeOut.
struct WriterFixture : WavFixture {
    Platform* platform = nullptr;
    TapeCore* core = nullptr;
    void SetUp() override
    {
        WavFixture::SetUp();
        // Registered before the platform is built, as its configuration names this type.
        ObjectFactory::get()->reg("TapeCore", TapeCore::create);
        TestHost::writeFile(base + "tp.conf", std::string("TapeCore core\n"));
        platform = new Platform(base + "tp.conf", "tp");
        core = dynamic_cast<TapeCore*>(platform->getCore());
        // Ends the set-up if the configuration did not give a core of the expected type.
        ASSERT_NE(core, nullptr);
    }
    void TearDown() override
    {
        // The platform goes first, while the emulation of the base fixture still stands.
        delete platform;
        WavFixture::TearDown();
    }
    // Holds each level of the pattern for one sample.
    void play(const std::string& pattern)
    {
        for (char c : pattern) {
            // The level is set before the time passes, so it lasts for the sample that follows.
            // The other order would shift the pattern by one sample.
            core->tapeOut(c == '1');
            emulation->exec(40);
        }
    }
    // One call for a run of equal samples, without a change of level inside it. The product is
    // formed in 64 bits so that long runs do not overflow.
    void hold(bool level, int samples)
    {
        core->tapeOut(level);
        emulation->exec(uint64_t(40) * uint64_t(samples));
    }
};

// Reads a value stored low byte first; pos + 3 must lie inside the string. Each char goes through
// uint8_t because char may be signed, and a byte such as 0xE0 would otherwise spread its sign over
// the upper bits.
uint32_t u32At(const std::string& s, size_t pos)
{
    return uint8_t(s[pos]) | (uint8_t(s[pos + 1]) << 8) | (uint8_t(s[pos + 2]) << 16) |
           (uint32_t(uint8_t(s[pos + 3])) << 24);
}

} // namespace

TEST_F(WriterFixture, SilentMachineWritesOnlyTheWavHeader)
{
    // The last argument picks the format: false for WAV, true for CSW.
    auto* writer = new WavWriter(platform, base + "quiet.wav", false);
    EXPECT_EQ(writer->getName(), "wavWriter");
    EXPECT_EQ(writer->getPropertyStringValue("currentFile"), base + "quiet.wav");
    hold(false, 100);
    // Deleting the writer finishes the file, so this has to come before the file is read.
    delete writer;
    std::string wav = TestHost::readFile(base + "quiet.wav");
    ASSERT_EQ(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // 44 bytes of header less the first 8.
    EXPECT_EQ(u32At(wav, 4), 36u);
    EXPECT_EQ(u32At(wav, 40), 0u);
    EXPECT_EQ(u32At(wav, 24), 44100u);
}

TEST_F(WriterFixture, WavStartsAtTheFirstChangeAndRecordsEachSample)
{
    auto* writer = new WavWriter(platform, base + "w.wav", false);
    // Five samples without a change, which must not appear in the file.
    hold(false, 5);
    play("1101");
    delete writer;
    std::string wav = TestHost::readFile(base + "w.wav");
    // 44 bytes of header and one byte for each of the four samples from the first change on.
    ASSERT_EQ(wav.size(), 48u);
    EXPECT_EQ(u32At(wav, 4), 40u);
    EXPECT_EQ(u32At(wav, 40), 4u);
    EXPECT_EQ(wav.substr(44), "\xE0\xE0\x20\xE0");
}

TEST_F(WriterFixture, CswRunsAndFlags)
{
    auto* writer = new WavWriter(platform, base + "c.csw", true);
    hold(false, 3);
    hold(true, 300);
    hold(false, 255);
    delete writer;
    std::string csw = TestHost::readFile(base + "c.csw");
    // The header, one byte for the starting level, five for the run of 300 and one for the run of
    // 255. The three low samples at the start shrink to a pulse of one.
    ASSERT_EQ(csw.size(), 32u + 1 + 5 + 1);
    EXPECT_EQ(csw.substr(0, 23), std::string("Compressed Square Wave\x1A"));
    EXPECT_EQ(csw[0x1C], 0);               // first pulse low
    EXPECT_EQ(uint8_t(csw[32]), 1);        // the one-sample pulse at the starting level
    EXPECT_EQ(uint8_t(csw[33]), 0);        // 300 as a zero byte and a u32
    EXPECT_EQ(u32At(csw, 34), 300u);
    // 255 is the longest run that fits a single byte.
    EXPECT_EQ(uint8_t(csw[38]), 255);      // the run in progress, closed at 255

    auto* high = new WavWriter(platform, base + "d.csw", true);
    (void)high;
    core->tapeOut(true);
    // This writer ends straight after a change, before any time has passed.
    delete high;
    core->tapeOut(false);
    // The output is low again when this writer starts, so the file holds a one-sample pulse, the
    // run of 2 and the run of 256.
    auto* fromHigh = new WavWriter(platform, base + "e.csw", true);
    hold(true, 2);
    hold(false, 256);
    delete fromHigh;
    csw = TestHost::readFile(base + "e.csw");
    ASSERT_EQ(csw.size(), 32u + 1 + 1 + 5);
    EXPECT_EQ(uint8_t(csw[34]), 0); // a run of 256 takes the long form
    EXPECT_EQ(u32At(csw, 35), 256u);
}

TEST_F(WriterFixture, RecordingsReadBackAsWritten)
{
    const std::string lowFirst = "1110001101000011111100000101";
    struct Case {
        const char* name;
        bool csw;
        bool startHigh;
    } cases[] = {{"low.wav", false, false}, {"high.wav", false, true}, {"low.csw", true, false},
                 {"high.csw", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pattern's first sample differs from the level the writer starts at.
        std::string pattern = lowFirst;
        // A pattern turned over for the high start keeps its first sample a change, which is what
        // starts the recording.
        if (c.startHigh)
            for (char& ch : pattern)
                ch = ch == '1' ? '0' : '1';
        // Set before the writer is created, because the writer takes the level it finds as the
        // starting one.
        core->tapeOut(c.startHigh);
        auto* writer = new WavWriter(platform, base + c.name, c.csw);
        hold(c.startHigh, 3);
        play(pattern);
        // Holds the last level a little longer, so that the final sample of the pattern is surely
        // in the file.
        hold(pattern.back() == '1', 2);
        delete writer;
        ASSERT_TRUE(reader->loadFile(base + c.name, nullptr)) << TestHost::logText();
        // The sample that is current right after loading, which levels() would leave out.
        std::string got = std::string(1, reader->getCurValue() ? '1' : '0');
        if (c.csw) {
            // A CSW recording begins with a one-sample pulse at the starting level.
            got += levels(int(pattern.size()));
            EXPECT_EQ(got, (c.startHigh ? "1" : "0") + pattern);
        } else {
            // A WAV recording begins with the first change, so the sample read above is already
            // the first of the pattern and one fewer is left.
            got += levels(int(pattern.size()) - 1);
            EXPECT_EQ(got, pattern);
        }
    }
}

TEST_F(WriterFixture, FileThatCannotBeCreatedIsReportedToTheUser)
{
    std::string name = base + "no/such/folder/out.wav";
    auto* writer = new WavWriter(platform, name, false);
    // The constructor reports the failure in a message box and leaves a writer that is not open
    // but can still be used and deleted.
    EXPECT_FALSE(writer->isOpen());
    EXPECT_EQ(writer->getPropertyStringValue("currentFile"), "");
    ASSERT_EQ(TestPlatformHost::msgBoxes().size(), 1u);
    EXPECT_NE(TestPlatformHost::msgBoxes()[0].text.find(name), std::string::npos);
    hold(true, 10); // inert
    delete writer;

    // Through a redirector: the user is told, nothing is kept attached.
    auto* tape = new TapeRedirector;
    tape->setName("outTape");
    // The redirector needs a platform whose output it can record before it opens a recording for
    // writing.
    tape->setPlatform(platform);
    tape->assignFile(name, "w");
    tape->openFile();
    EXPECT_EQ(tape->getWavWriter(), nullptr);
    EXPECT_TRUE(tape->isCancelled());
    // One box from the writer made directly and one from this attempt.
    EXPECT_EQ(TestPlatformHost::msgBoxes().size(), 2u);
    delete tape;
}

TEST_F(WriterFixture, RecordingOnRequestEndsAfterASaveWhenTheSignalHasBeenStillForTheIdleTime)
{
    auto* tape = new TapeRedirector;
    tape->setName("outTape");
    tape->setPlatform(platform);
    ASSERT_TRUE(tape->setProperty("timeout", EmuValuesList("100")));
    ASSERT_TRUE(tape->startRecording(base + "rec")); // ".wav" added
    ASSERT_NE(tape->getWavWriter(), nullptr);
    EXPECT_TRUE(tape->isCancelled()); // the hooks stand aside for the signal
    // 100 ms in ticks, the same as the timeout set above.
    uint64_t tenthOfASecond = uint64_t(emulation->getFrequency()) / 10;
    // Three times the idle time, yet the recording must not end, because no change has started it.
    emulation->exec(3 * tenthOfASecond); // no signal yet: the idle time has not begun
    ASSERT_NE(tape->getWavWriter(), nullptr);
    // A few stray changes (a key click on the tape bit): after the idle time the file
    // holds its header again and the recording waits for the next change.
    play("1010");
    emulation->exec(tenthOfASecond * 2);
    ASSERT_NE(tape->getWavWriter(), nullptr);
    // Four changes are far from a save, so the recording goes on after the idle time instead of
    // ending.
    EXPECT_FALSE(tape->getWavWriter()->hasRecordedASave());
    // A save: its leader changes the signal hundreds of times.
    for (int i = 0; i < WavWriter::c_saveChanges; i++)
        play("10");
    hold(true, 100);
    // About 52 ms since the last change, counting the 100 samples held before: still within the
    // idle time.
    emulation->exec(tenthOfASecond / 2);
    EXPECT_NE(tape->getWavWriter(), nullptr);
    // Now more than 100 ms without a change, and with a save recorded this ends the recording and
    // frees the redirector.
    emulation->exec(tenthOfASecond);
    EXPECT_EQ(tape->getWavWriter(), nullptr);
    EXPECT_FALSE(tape->isCancelled());
    // From the save's first change to the idle time after its last: the stray changes are
    // gone.
    std::string wav = TestHost::readFile(base + "rec.wav");
    // Two samples a turn and a tenth of a second of still signal, at one byte a sample. The few
    // bytes of tolerance allow for the exact moment at which the idle time is noticed.
    size_t samples = 2 * WavWriter::c_saveChanges + WavWriter::c_sampleRate / 10;
    EXPECT_NEAR(double(wav.size()), double(44 + samples), 5.0);
    EXPECT_EQ(u32At(wav, 40), wav.size() - 44);

    // A recording that cannot be created leaves the redirector free for the hooks.
    EXPECT_FALSE(tape->startRecording(base + "no/such/folder/rec.csw"));
    EXPECT_EQ(tape->getWavWriter(), nullptr);
    EXPECT_FALSE(tape->isCancelled());
    EXPECT_EQ(TestPlatformHost::msgBoxes().size(), 1u);
    delete tape;
}
