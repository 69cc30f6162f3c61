// Tape input from WAV and CSW recordings ("wavReader", one per emulation). Playing a
// recording is not emulated yet: the reader never plays and the tape level stays low.

#ifndef OVRIX_WAVREADER_H
#define OVRIX_WAVREADER_H

#include "EmuObjects.h"

class WavReader : public EmuObject
{
public:
    // Stops a playing recording, else would ask for one; nothing plays yet, so nothing to do.
    bool chooseAndLoadFile();
    bool isPlaying() const { return m_isPlaying; }
    bool getCurValue() const { return false; }

private:
    bool m_isPlaying = false;
};

#endif // OVRIX_WAVREADER_H
