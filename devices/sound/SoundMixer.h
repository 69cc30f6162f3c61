// The sound mixer "soundMixer", clocked at the audio sample rate. At each sample it asks
// every registered source for the average level of the period just gone, sums them,
// applies the master volume and mute, and sends one stereo pair of signed 16-bit values to
// the host (palPlaySample).
//
//   volume   shift   offset    output
//   1..6     7 - v   0         signed sum >> shift
//   7        0       -0x8000   each source measured from its own minimum, re-centred
//
// A period need not be a whole number of master ticks: the remainder is carried from sample
// to sample, so over one second of samples the clock advances by exactly the frequency.
//
// The mixer is lazy by default: the scheduler does not serve it at every sample (48,000 a
// second at normal speed, each one a pass of the scheduler and a cut in the processor's
// row of steps). Its samples are taken when they are needed, each with the present at its
// own clock as the scheduler would set it: before a source's state moves on (catchUpSound,
// called by every source and every device behind one at its entry points), and at the end
// of each run of the root's scheduler, so the host gets every sample in time. A sample at
// the very clock of a change is taken before the change: the root creates the mixer before
// every device, so an eager mixer goes first on that tie too (but for the sample at its
// creation, which the first run takes). setLazy(false) brings back the mixer served event
// by event, the plain order the lazy one is compared with.

#ifndef OVRIX_SOUNDMIXER_H
#define OVRIX_SOUNDMIXER_H

#include <cstdint>
#include <vector>

#include "core/EmuObjects.h"
#include "core/PlatformParts.h"
#include "core/Scheduler.h"

class SoundSource;

class SoundMixer : public ActiveDevice, public MixerControls
{
public:
    SoundMixer();
    ~SoundMixer() override;

    // The effective master frequency (master ticks per emulated second times the speed
    // factor), at the emulation's current sample rate. Refused (false, period unchanged)
    // for a frequency or a sample rate that is not positive.
    bool setFrequency(int64_t frequency) override;
    // One sample, at the mixer's clock (the eager mixer's event).
    void operate() override;

    // One mixer is lazy at a time: the sources catch up the last one made lazy.
    void setLazy(bool lazy);
    bool isLazy() const { return m_isLazy; }
    // A steady source's sample taken without asking it (on by default); off, every source
    // is asked at every sample: with setLazy(false) the plain mixer to compare with.
    void setTakingSteadySamples(bool on)
    {
        outputChanges();
        m_isTakingSteadySamples = on;
    }
    // Takes every sample whose period has ended by the present.
    void catchUp() override;
    // For the sources: the lazy mixer's samples up to the present, before a source's state
    // moves on. Free while nothing is due.
    static void catchUpSound()
    {
        SoundMixer* mixer = s_lazyMixer;
        if (mixer && mixer->m_sampleClock.getClock() <= mixer->m_scheduler->getCurClock())
            mixer->catchUp();
    }
    // The clock of the last sample taken, by whichever mixer took it.
    static uint64_t getLastSampleClock() { return s_lastSampleClock; }
    // A source's steady sample changes or ends: the mixer's output is mixed again.
    static void outputChanges() { s_steadyOutputOf = nullptr; }
    // The clock of the next sample, in either mode.
    uint64_t getSampleClock() const { return m_isLazy ? m_sampleClock.getClock() : getClock(); }

    void addSoundSource(SoundSource* source);
    // Takes no samples: a source leaves from its destructor, when it can give none any more.
    // Whoever deletes sources catches the mixer up first (the root does it before a
    // machine's objects go).
    void removeSoundSource(SoundSource* source);

    void toggleMute() override;
    bool isMuted() const { return m_isMuted; }
    void setVolume(int volume) override;
    int getVolume() const override { return m_volume; }

    int64_t getTicksPerSample() const { return m_ticksPerSample; }
    int getSampleRate() const { return m_sampleRate; }

private:
    // Serves the lazy mixer's samples in a catch-up. Kept out of the scheduler list; the
    // mixer itself stays in the list, suspended, so that it keeps its place there for the
    // eager mode.
    class SampleClock : public IActive
    {
    public:
        explicit SampleClock(SoundMixer* mixer) : m_mixer(mixer) {}
        void operate() override { m_mixer->takeSample(m_curClock); }
        bool operateUntil(uint64_t lastClock, uint64_t& now, Cpu* const* debugRequest) override;

    private:
        SoundMixer* m_mixer;
    };

    // Mixes the period ending at clock and moves clock to the end of the next period.
    void takeSample(uint64_t& clock);

    static inline SoundMixer* s_lazyMixer = nullptr;
    static inline uint64_t s_lastSampleClock = 0;
    // The mixer whose last output stays until a source changes, or null.
    static inline SoundMixer* s_steadyOutputOf = nullptr;
    int16_t m_output[2] = {}; // the last sample's

    std::vector<SoundSource*> m_sources;
    Scheduler* m_scheduler = nullptr;
    SampleClock m_sampleClock{this};
    bool m_isLazy = false;
    bool m_isTakingSteadySamples = true;
    uint64_t m_lazyStartClock = 0;
    bool m_isCatchingUp = false;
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
