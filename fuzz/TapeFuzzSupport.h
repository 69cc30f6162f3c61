// What the tape fuzz targets share: one root for the whole run with a "wavReader" and a tape
// redirector that reads the input file, and a bounded drain of the redirector in the ways
// the tape hooks read it.

#ifndef OVRIX_TAPEFUZZSUPPORT_H
#define OVRIX_TAPEFUZZSUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Emulation.h"
#include "devices/tape/TapeFileParser.h"
#include "devices/tape/TapeRedirector.h"
#include "devices/tape/WavReader.h"
#include "fuzz/FuzzSupport.h"

namespace fuzz {

inline Emulation* tapeRoot()
{
    static Emulation* emulation = [] {
        beginInput();
        auto* e = new Emulation;
        // One sample of a 44.1 kHz recording is 40 master ticks.
        e->setFrequency(44100 * 40);
        auto* reader = new WavReader;
        reader->setName("wavReader");
        e->attachWavReader(reader);
        return e;
    }();
    return emulation;
}

inline TapeRedirector* tapeRedirector()
{
    static TapeRedirector* tape = [] {
        tapeRoot();
        auto* t = new TapeRedirector;
        t->setName("tape");
        return t;
    }();
    return tape;
}

// Writes the input under fileName and gives it to a closed redirector for reading.
inline TapeRedirector* tapeFor(const std::string& fileName, const uint8_t* data, size_t size)
{
    TapeRedirector* tape = tapeRedirector();
    beginInput();
    tape->closeFile();
    tape->assignFile(writeInput(fileName, data, size), "r");
    return tape;
}

// Reads the tape until it closes (a closed tape would open again on the next read), with the
// operations the MSX and RK hooks use mixed in by the bytes read, for at most limit reads.
inline void drainTape(TapeRedirector* tape, int limit)
{
    static const uint8_t c_sync = 0xE6;
    for (int i = 0; i < limit; i++) {
        int value = tape->readByte();
        if (!tape->isOpen())
            return;
        switch (value & 7) {
        case 1:
            tape->advanceToNextBlock();
            break;
        case 2:
            tape->readByteSkipSeq(c_casHeaderSeq, 8);
            break;
        case 3:
            tape->waitForSequence(&c_sync, 1);
            break;
        case 4:
            tape->peekByte();
            break;
        default:
            break;
        }
        if (!tape->isOpen())
            return;
    }
}

// Plays the input as a recording for at most maxSamples samples.
inline void playRecording(const std::string& fileName, const uint8_t* data, size_t size, int maxSamples)
{
    Emulation* emulation = tapeRoot();
    beginInput();
    WavReader* reader = emulation->getWavReader();
    if (!reader->loadFile(writeInput(fileName, data, size), nullptr))
        return;
    for (int done = 0; done < maxSamples && reader->isPlaying(); done += 97) {
        emulation->exec(40 * 97);
        reader->getCurValue();
        reader->getPropertyStringValue("position");
    }
    if (reader->isPlaying())
        reader->chooseAndLoadFile(); // stops it
}

} // namespace fuzz

#endif // OVRIX_TAPEFUZZSUPPORT_H
