#include "devices/sound/SoundMixer.h"

#include <algorithm>

#include "core/Emulation.h"
#include "devices/sound/SoundSource.h"
#include "host/Pal.h"

SoundMixer::SoundMixer()
{
    setName("soundMixer");
    m_scheduler = scheduler();
    // The sample clock registered itself like every active device: it runs only in
    // catch-ups.
    if (m_scheduler)
        m_scheduler->unregisterActiveDevice(&m_sampleClock);
    setLazy(true);
    // A bare root (a test's) has no mixer of its own: this one follows its speed and is
    // caught up at the end of its runs.
    Emulation* root = EmuContext::root();
    if (root && !root->getSoundMixer())
        root->setSoundMixer(this);
}

SoundMixer::~SoundMixer()
{
    outputChanges();
    Emulation* root = EmuContext::root();
    if (root && root->getSoundMixer() == this)
        root->setSoundMixer(nullptr);
    if (s_lazyMixer == this)
        s_lazyMixer = nullptr;
}

bool SoundMixer::setFrequency(int64_t frequency)
{
    Emulation* root = EmuContext::root();
    int rate = root ? root->getSampleRate() : 0;
    if (frequency <= 0 || rate <= 0)
        return false; // a rate of 0 would divide by zero here and in every operate
    // The periods that have ended keep the old length.
    catchUp();
    m_sampleRate = rate;
    m_ticksPerSample = frequency / rate;
    m_tickRemainder = frequency % rate;
    return true;
}

void SoundMixer::setLazy(bool lazy)
{
    if (!m_scheduler)
        lazy = false; // nothing would catch it up
    if (lazy == m_isLazy)
        return;
    if (lazy) {
        m_lazyStartClock = getClock();
        m_sampleClock.setClock(getClock());
        suspend();
        s_lazyMixer = this;
    } else {
        catchUp();
        if (s_lazyMixer == this)
            s_lazyMixer = nullptr;
        setClock(m_sampleClock.getClock());
        resume();
    }
    m_isLazy = lazy;
}

void SoundMixer::catchUp()
{
    if (!m_isLazy || m_isCatchingUp)
        return;
    uint64_t present = m_scheduler->getCurClock();
    uint64_t clock = m_sampleClock.getClock();
    // Until a run has passed the clock at which the mixer became lazy (its creation), a
    // sample there is not yet due: the eager mixer takes it in the run's first pass, after
    // the changes made before the run (the machine's sources joining at that time).
    if (clock > present || (clock == present && clock == m_lazyStartClock))
        return;
    m_isCatchingUp = true;
    // The sources' own calls in the samples find nothing to catch up.
    s_lazyMixer = nullptr;
    // A pending debug request would stop the catch-up: samples are no processor's steps,
    // and the eager mixer of a forced run takes them past the request too.
    Cpu* debugRequest = m_scheduler->getDebugRequest();
    if (debugRequest)
        m_scheduler->debugRequest(nullptr);
    IActive* sampleClock = &m_sampleClock;
    m_scheduler->catchUp(&sampleClock, 1, present + 1);
    if (debugRequest)
        m_scheduler->debugRequest(debugRequest);
    s_lazyMixer = this;
    m_isCatchingUp = false;
}

bool SoundMixer::SampleClock::operateUntil(uint64_t lastClock, uint64_t& now, Cpu* const* debugRequest)
{
    (void)debugRequest;
    do {
        now = m_curClock;
        m_mixer->takeSample(m_curClock);
        // A period of no time costs a tick, as in the scheduler.
        if (m_curClock == now)
            m_curClock = now + 1;
    } while (m_curClock <= lastClock);
    return true;
}

void SoundMixer::addSoundSource(SoundSource* source)
{
    // The periods that have ended were heard without it.
    catchUp();
    outputChanges();
    m_sources.push_back(source);
}

void SoundMixer::removeSoundSource(SoundSource* source)
{
    outputChanges();
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

void SoundMixer::toggleMute()
{
    catchUp();
    outputChanges();
    m_isMuted = !m_isMuted;
}

void SoundMixer::setVolume(int volume)
{
    if (volume < 1 || volume > 7)
        return;
    catchUp();
    outputChanges();
    m_volume = volume;
    m_outputShift = 7 - volume;
    m_outputOffset = volume == 7 ? -0x8000 : 0;
}

void SoundMixer::operate()
{
    if (m_isLazy) {
        // Woken by a resume from outside: the samples are the sample clock's.
        suspend();
        return;
    }
    takeSample(m_curClock);
}

void SoundMixer::takeSample(uint64_t& clock)
{
    if (s_steadyOutputOf != this) {
        // The sums wrap like the 32-bit registers they stand for; unsigned keeps that
        // defined.
        uint32_t leftSum = 0;
        uint32_t rightSum = 0;
        const bool fromMinimum = m_volume == 7;
        const bool takesSteadySamples = m_isTakingSteadySamples;
        bool asked = !takesSteadySamples;
        for (SoundSource* source : m_sources) {
            uint64_t sample;
            if (source->isSteady() && takesSteadySamples) {
                sample = source->getSteadySample();
            } else {
                sample = source->getSample();
                asked = true;
            }
            int64_t left = int32_t(uint32_t(sample));
            int64_t right = int32_t(uint32_t(sample >> 32));
            if (fromMinimum) {
                int64_t minimum = source->getMinimumSampleValue();
                left = left >= minimum ? left - minimum : minimum - left;
                right = right >= minimum ? right - minimum : minimum - right;
            }
            leftSum += uint32_t(left);
            rightSum += uint32_t(right);
        }

        int32_t leftOut = m_outputOffset;
        int32_t rightOut = m_outputOffset;
        if (!m_isMuted) {
            leftOut = (int32_t(leftSum) >> m_outputShift) + m_outputOffset;
            rightOut = (int32_t(rightSum) >> m_outputShift) + m_outputOffset;
        }
        // Only the low 16 bits go out: an overloaded sum wraps rather than clips.
        m_output[0] = int16_t(uint16_t(uint32_t(leftOut)));
        m_output[1] = int16_t(uint16_t(uint32_t(rightOut)));
        // Every source steady all through: the same output until one changes (the source
        // tells, outputChanges).
        if (!asked)
            s_steadyOutputOf = this;
    }
    // A source woken from now on takes up the period after this sample.
    s_lastSampleClock = clock;
    palPlaySample(m_output[0], m_output[1]);

    // The carried remainder makes a whole tick only now and then (several only after a
    // change of the rate): divide only then.
    m_accumulatedRemainder += m_tickRemainder;
    int64_t carry = 0;
    if (m_accumulatedRemainder >= m_sampleRate) {
        carry = m_accumulatedRemainder / m_sampleRate;
        m_accumulatedRemainder %= m_sampleRate;
    }
    clock += uint64_t(m_ticksPerSample + carry);
}
