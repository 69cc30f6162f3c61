// Tape output to a recording: "wavWriter" samples the tape-output level of a machine's
// core 44100 times an emulated second while the machine's own routine saves a program,
// and writes it as an 8-bit mono WAV or as a CSW-1 run-length file. A tape redirector
// creates it for a ".wav" or ".csw" name, owns it and deletes it when it closes.
//
// A recording starts at the first change of the signal. The sizes of the WAV header and
// the CSW flags are written when the writer is deleted.

#ifndef OVRIX_WAVWRITER_H
#define OVRIX_WAVWRITER_H

#include <cstdint>
#include <string>

#include "core/EmuObjects.h"
#include "host/PalFile.h"

class PlatformCore;
class TapeRedirector;

class WavWriter : public ActiveDevice
{
public:
    // A file that cannot be created is reported to the user; the writer then stays inert.
    // The owner, when given, hears of every change of the signal (its idle timer).
    WavWriter(Platform* platform, const std::string& fileName, bool csw, TapeRedirector* owner = nullptr,
              int sampleRate = c_sampleRate);
    ~WavWriter() override;

    void operate() override;
    const EmuPropertyTable* propertyTable() const override;

    bool isOpen() const { return m_isOpen; }
    // A save's leader alone changes the signal thousands of times; a few changes are a
    // key click or a border write that touched the tape bit.
    bool hasRecordedASave() const { return m_changes >= c_saveChanges; }
    // Forgets what was recorded: the file holds its header again and the recording starts
    // at the next change of the signal.
    void startAgain();

    static const int c_sampleRate = 44100;
    static const int c_saveChanges = 200;

private:
    void writeRun(uint32_t length);
    void writeHeader();

    int64_t m_ticksPerSample = 1;
    int m_sampleRate = c_sampleRate;
    PalFile m_file;
    std::string m_fileName;
    bool m_isOpen = false;
    PlatformCore* m_core = nullptr;
    uint32_t m_samplesWritten = 0;
    bool m_initialLevel = false;
    bool m_csw = false;
    uint32_t m_runLength = 0;
    bool m_runLevel = false;
    bool m_lastLevel = false;
    int m_changes = 0;
    TapeRedirector* m_owner = nullptr;
};

#endif // OVRIX_WAVWRITER_H
