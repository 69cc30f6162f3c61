// The sound mixer "soundMixer": an active device clocked at the audio sample rate. At each
// sample it asks every registered source for the average level of the period just gone,
// sums them, applies the master volume and mute, and sends one stereo pair of signed 16-bit
// values to the host (palPlaySample).
//
//   volume   shift   offset    output
//   1..6     7 - v   0         signed sum >> shift
//   7        0       -0x8000   each source measured from its own minimum, re-centred
//
// A period need not be a whole number of master ticks: the remainder is carried from sample
// to sample, so over one second of samples the clock advances by exactly the frequency.

#ifndef OVRIX_SOUNDMIXER_H
#define OVRIX_SOUNDMIXER_H

#include <cstdint>
#include <vector>

#include "core/EmuObjects.h"
#include "core/PlatformParts.h"

class SoundSource;

class SoundMixer : public ActiveDevice, public MixerControls
{
public:
    SoundMixer();

    // The effective master frequency (master ticks per emulated second times the speed
    // factor), at the emulation's current sample rate. Refused (false, period unchanged)
    // for a frequency or a sample rate that is not positive.
    bool setFrequency(int64_t frequency) override;
    void operate() override;

    void addSoundSource(SoundSource* source);
    void removeSoundSource(SoundSource* source);

    void toggleMute() override { m_isMuted = !m_isMuted; }
    bool isMuted() const { return m_isMuted; }
    void setVolume(int volume) override;
    int getVolume() const override { return m_volume; }

    int64_t getTicksPerSample() const { return m_ticksPerSample; }
    int getSampleRate() const { return m_sampleRate; }

private:
    std::vector<SoundSource*> m_sources;
    int m_sampleRate = 48000;
    int64_t m_ticksPerSample = 300;
    int64_t m_tickRemainder = 0;
    int64_t m_accumulatedRemainder = 0;
    bool m_isMuted = false;
    int m_volume = 5;
    int m_outputShift = 2;
    int m_outputOffset = 0;
};

#endif // OVRIX_SOUNDMIXER_H
