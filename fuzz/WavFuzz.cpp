// WAV recordings: the input is played as a .wav file (RIFF chunks, PCM format, samples).

#include <cstddef>
#include <cstdint>

#include "fuzz/TapeFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::playRecording("input.wav", data, size, 400000);
    return 0;
}
