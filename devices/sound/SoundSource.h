// Sound sources. Each registers with the mixer "soundMixer" while it exists; it does not
// produce samples on its own but integrates its output level over emulated time, and the
// mixer reads the average of the last period with getSample. 0x3FFF is one full-scale
// channel; a source with several channels may exceed it.
//
// A source whose samples stay the same until its state next changes (a beeper or a covox
// that holds its level, no recording playing) says so in its getSample: the mixer then
// takes that sample without asking, and the source, at its next change, first takes up the
// state its skipped samples would have left (the period in progress starting at the
// mixer's last sample).
//
//   GeneralSoundSource   one-bit beeper (a port bit, the 8080 INTE pin); input "input"
//   Covox                8-bit DAC; the construction argument shifts its output right
//
// Not emulated: any filtering of the real output stages.

#ifndef OVRIX_SOUNDSOURCE_H
#define OVRIX_SOUNDSOURCE_H

#include <cstdint>
#include <string>

#include "core/EmuObjects.h"

class SoundMixer;

class SoundSource : public EmuObject
{
public:
    SoundSource();
    ~SoundSource() override;

    const EmuPropertyTable* propertyTable() const override;

    // The current level, averaged since the previous call.
    virtual int calcValue() = 0;
    // Left level in the low 32 bits, right level in the high 32 bits, both signed.
    virtual uint64_t getSample();
    // The level of silence, from which the mixer measures at master volume 7.
    virtual int getMinimumSampleValue() { return 0; }
    // The same sample until its state next changes: the mixer takes getSteadySample.
    bool isSteady() const { return m_isSteady; }
    uint64_t getSteadySample() const { return m_steadySample; }

    void setVolume(int volume);
    void setNegative(bool negative);
    void setMuted(bool muted);

protected:
    static uint64_t now();
    // From getSample only, where the mixer asks: level (as calcValue gives it) at every
    // sample from now on, at this source's volume.
    void setSteady(int level);
    // Back from the steady state; the clock of the mixer's last sample, where the period in
    // progress began.
    uint64_t wake();
    // 0 when muted, else the volume in percent, negated for negative polarity.
    int getAmpFactor() const { return m_ampFactor; }
    // Left and right levels as getSample hands them over, each cut to 32 bits.
    static uint64_t packSample(int64_t left, int64_t right)
    {
        return uint64_t(uint32_t(int32_t(left))) | (uint64_t(uint32_t(int32_t(right))) << 32);
    }

private:
    void updateAmpFactor();

    int m_ampFactor = 100;
    int m_volume = 100;
    bool m_isSteady = false;
    int m_steadyLevel = 0;
    uint64_t m_steadySample = 0;
    bool m_isMuted = false;
    bool m_isNegative = false;
};

// A source with several channels heard either in stereo or summed: property "mixing",
// "stereo" (the default) or "mono".
class MixingSoundSource : public SoundSource
{
public:
    const EmuPropertyTable* propertyTable() const override;

protected:
    bool m_isStereo = true;
};

class GeneralSoundSource : public SoundSource
{
public:
    void initConnections() override;
    int calcValue() override;
    uint64_t getSample() override;

    // Nonzero is a high line.
    void setValue(int level);
    void updateStats();

private:
    int m_level = 0;
    uint64_t m_lastSampleTime = 0;
    uint64_t m_lastChangeTime = 0;
    uint64_t m_highTime = 0; // master ticks; 64 bits, since at full throttle a period is long
};

class Covox : public SoundSource
{
public:
    explicit Covox(int shift = 0);
    // Argument: the output shift, 0 when missing.
    static EmuObject* create(const EmuValuesList& parameters);

    int calcValue() override;
    uint64_t getSample() override;

    void setValue(int value);
    void updateStats();

private:
    int m_shift;
    int m_value = 0;
    uint64_t m_lastSampleTime = 0;
    uint64_t m_lastChangeTime = 0;
    int64_t m_integral = 0; // value x master ticks since the last sample
};

#endif // OVRIX_SOUNDSOURCE_H
