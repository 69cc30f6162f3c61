// Tape input from recordings: "wavReader", one per emulation, plays a WAV (RIFF PCM, 8 or
// 16 bits, mono or stereo) or CSW-1 (run-length coded square wave) file into the machines'
// tape inputs in emulated time. A machine's tape circuit asks getCurValue() for the level
// now; the reader reads the file lazily, only as far as the emulated time has come.
//
// A file comes from the user (SysReq::LoadWav) or from a tape redirector that met a
// ".wav" or ".csw" name; that redirector is closed again at the end of the recording, so
// that its tape hooks work again. While a file plays the emulation runs faster by
// "speedUpFactor".

#ifndef OVRIX_WAVREADER_H
#define OVRIX_WAVREADER_H

#include <cstdint>
#include <string>

#include "core/EmuObjects.h"
#include "devices/sound/SoundSource.h"
#include "host/PalFile.h"

class TapeRedirector;
class WavReader;

// Makes the played recording audible.
class WavSoundSource : public SoundSource
{
public:
    explicit WavSoundSource(WavReader* wavReader) : m_wavReader(wavReader) {}
    int calcValue() override;
    // Steady (silent) while nothing plays.
    uint64_t getSample() override;
    // A recording starts.
    void wakeUp() { wake(); }

private:
    WavReader* m_wavReader;
};

class WavReader : public EmuObject
{
public:
    WavReader();
    ~WavReader() override;

    const EmuPropertyTable* propertyTable() const override;

    // Plays the file; redirector (may be null) is closed when the recording ends. A file
    // that cannot be played is logged and leaves a recording that is playing untouched.
    bool loadFile(const std::string& fileName, TapeRedirector* redirector);
    // Stops a recording that plays (false); otherwise asks for a file and plays it. A
    // cancelled dialog is no failure.
    bool chooseAndLoadFile();
    // The tape level now, 0 when nothing plays.
    bool getCurValue();

    bool isPlaying() const { return m_isPlaying; }
    TapeRedirector* getTapeRedirector() const { return m_redirector; }
    // A redirector that goes away while its recording plays ends the playback: the
    // recording belonged to its machine.
    void tapeRedirectorDeleted(TapeRedirector* redirector);

private:
    // The format of an opened file, filled by the header readers.
    struct Format {
        bool csw = false;
        int channels = 1;
        int sampleRate = 0;
        int bytesPerSample = 1;
        int64_t nSamples = 0; // WAV only
        int64_t dataEnd = 0;  // file offset after the last sample byte
        bool initialLevel = false;
    };
    bool readWavHeader(PalFile& file, int64_t fileSize, Format& format);
    bool readCswHeader(PalFile& file, int64_t fileSize, Format& format);
    void readSample();
    void readWavSample();
    void readCswSample();
    int readChannelValue();
    // Ends the playback: file closed, normal speed again, the redirector closed.
    void stopPlaying(bool closeRedirector);
    void logError(const char* message);

    PalFile m_file;
    std::string m_fileName;
    Format m_format;
    int64_t m_filePos = 0;
    bool m_isPlaying = false;
    uint64_t m_startTime = 0;
    int64_t m_curSample = 0;
    bool m_curLevel = false;
    int64_t m_remainingPulse = 0;
    bool m_dataAvailable = false;
    int m_channel = 0; // 0 left, 1 right, 2 mix
    int m_speedUpFactor = 1;
    WavSoundSource* m_soundSource = nullptr;
    TapeRedirector* m_redirector = nullptr;
};

#endif // OVRIX_WAVREADER_H
