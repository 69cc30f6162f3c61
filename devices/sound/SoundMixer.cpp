#include "devices/sound/SoundMixer.h"

#include <algorithm>

#include "core/Emulation.h"
#include "devices/sound/SoundSource.h"
#include "host/Pal.h"

SoundMixer::SoundMixer()
{
    setName("soundMixer");
}

bool SoundMixer::setFrequency(int64_t frequency)
{
    Emulation* root = EmuContext::root();
    int rate = root ? root->getSampleRate() : 0;
    if (frequency <= 0 || rate <= 0)
        return false; // a rate of 0 would divide by zero here and in every operate
    m_sampleRate = rate;
    m_ticksPerSample = frequency / rate;
    m_tickRemainder = frequency % rate;
    return true;
}

void SoundMixer::addSoundSource(SoundSource* source)
{
    m_sources.push_back(source);
}

void SoundMixer::removeSoundSource(SoundSource* source)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

void SoundMixer::setVolume(int volume)
{
    if (volume < 1 || volume > 7)
        return;
    m_volume = volume;
    m_outputShift = 7 - volume;
    m_outputOffset = volume == 7 ? -0x8000 : 0;
}

void SoundMixer::operate()
{
    // The sums wrap like the 32-bit registers they stand for; unsigned keeps that defined.
    uint32_t leftSum = 0;
    uint32_t rightSum = 0;
    for (SoundSource* source : m_sources) {
        uint64_t sample = source->getSample();
        int64_t left = int32_t(uint32_t(sample));
        int64_t right = int32_t(uint32_t(sample >> 32));
        if (m_volume == 7) {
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
    palPlaySample(int16_t(uint16_t(uint32_t(leftOut))), int16_t(uint16_t(uint32_t(rightOut))));

    // The carried remainder makes a whole tick only now and then (several only after a
    // change of the rate): divide only then.
    m_accumulatedRemainder += m_tickRemainder;
    int64_t carry = 0;
    if (m_accumulatedRemainder >= m_sampleRate) {
        carry = m_accumulatedRemainder / m_sampleRate;
        m_accumulatedRemainder %= m_sampleRate;
    }
    m_curClock += uint64_t(m_ticksPerSample + carry);
}
