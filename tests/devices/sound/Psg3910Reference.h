// The sound chip as it was stepped before its counters ran from wrap to wrap: every level
// computed in the first step of an update and in each step where a heard counter wraps, the
// steps between added at once, the levels summed in doubles step group by step group. Kept
// as the yardstick that the event-driven chip must match output for output.

#ifndef OVRIX_PSG3910REFERENCE_H
#define OVRIX_PSG3910REFERENCE_H

#include <algorithm>
#include <cstdint>

#include "core/EmuObjects.h"

const double REFERENCE_LEVELS[16] = {0.0,    0.0137, 0.0205, 0.0291, 0.0424, 0.0618, 0.0847, 0.1369,
                                     0.1691, 0.2647, 0.3527, 0.4499, 0.5704, 0.6837, 0.8482, 1.0};
const int REFERENCE_STEP_CLOCKS = 8;

class SteppedPsg3910
{
public:
    SteppedPsg3910();
    // The master ticks of a chip clock, as the chip's own divider.
    void setKDiv(int kDiv) { m_kDiv = kDiv; }
    void reset();
    void writeByte(int addr, uint8_t value);
    void updateState();
    void getOutputs(uint16_t out[3]);

private:
    struct Channel {
        uint32_t tonePeriod = 0;
        int amplitude = 0;
        bool isEnvelopeMode = false;
        bool isToneDisabled = true;
        bool isNoiseDisabled = true;
        uint32_t toneCounter = 0;
        bool toneOutput = false;
        double currentAmplitude = 0.0;
    };

    void applyRegister(int reg, uint8_t value);
    void step();
    void envelopeStep();
    void noiseStep();
    bool isSilent() const;
    void advanceNoise(uint64_t shifts);
    void advanceEnvelope(uint64_t envelopeSteps);
    void advanceSteps(uint64_t steps);
    uint64_t stepsBeforeLevelChange() const;

    int m_kDiv = 1;
    uint64_t m_lastOutputTime = 0;
    uint64_t m_lastStepEnd = 0;
    uint64_t m_silentSteps = 0;
    double m_accumulators[3] = {};
    Channel m_channels[3];
    uint32_t m_noisePeriod = 0;
    uint32_t m_envelopePeriod = 0;
    uint32_t m_envelopeCounter = 0;
    int m_envelopeStep = 0;
    bool m_envelopeAttack = false;
    bool m_envelopeAlternate = false;
    bool m_envelopeHold = false;
    int m_noiseShift = 1;
    bool m_noiseOutput = false;
    uint32_t m_noiseCounter = 0;
    int m_envelopeLevel = 0;
    int m_selectedRegister = 0;
    uint8_t m_registers[16] = {};
};


inline SteppedPsg3910::SteppedPsg3910()
{
    uint64_t now = EmuObject::masterClock();
    uint64_t stepTicks = uint64_t(REFERENCE_STEP_CLOCKS) * uint64_t(m_kDiv);
    m_lastOutputTime = now;
    m_lastStepEnd = now / stepTicks * stepTicks;
    reset();
}

inline void SteppedPsg3910::reset()
{
    m_selectedRegister = 0;
    for (uint8_t& reg : m_registers)
        reg = 0;
    for (Channel& channel : m_channels)
        channel = Channel();
    m_noisePeriod = m_envelopePeriod = m_envelopeCounter = 0;
    m_envelopeStep = 0;
    m_envelopeAttack = m_envelopeAlternate = m_envelopeHold = false;
    m_envelopeLevel = 0;
    m_noiseShift = 1;
    m_noiseOutput = false;
    m_noiseCounter = 0;
    m_silentSteps = 0;
    for (double& acc : m_accumulators)
        acc = 0.0;
}

inline void SteppedPsg3910::writeByte(int addr, uint8_t value)
{
    // Up to the present with the old values first: a write affects only the steps from
    // the one in progress on.
    updateState();
    if (m_silentSteps > 0) {
        advanceSteps(m_silentSteps);
        m_silentSteps = 0;
    }
    if (addr & 1) {
        m_selectedRegister = value & 0x0F;
        return;
    }
    m_registers[m_selectedRegister] = value;
    applyRegister(m_selectedRegister, value);
}

inline void SteppedPsg3910::applyRegister(int reg, uint8_t value)
{
    switch (reg) {
    case 0:
    case 2:
    case 4: {
        Channel& channel = m_channels[reg / 2];
        channel.tonePeriod = (channel.tonePeriod & 0xF00) | value;
        break;
    }
    case 1:
    case 3:
    case 5: {
        Channel& channel = m_channels[reg / 2];
        channel.tonePeriod = (channel.tonePeriod & 0x0FF) | (uint32_t(value & 0x0F) << 8);
        break;
    }
    case 6: m_noisePeriod = uint32_t(value & 0x1F) * 2; break;
    case 7:
        for (int i = 0; i < 3; i++) {
            m_channels[i].isToneDisabled = (value >> i) & 1;
            m_channels[i].isNoiseDisabled = (value >> (i + 3)) & 1;
        }
        break;
    case 8:
    case 9:
    case 10: {
        Channel& channel = m_channels[reg - 8];
        channel.amplitude = value & 0x0F;
        channel.isEnvelopeMode = value & 0x10;
        break;
    }
    case 11:
    case 12:
        m_envelopePeriod = (uint32_t(m_registers[11]) | (uint32_t(m_registers[12]) << 8)) * 2;
        break;
    case 13:
        m_envelopeHold = value & 0x01;
        m_envelopeAlternate = value & 0x02;
        m_envelopeAttack = value & 0x04;
        if (!(value & 0x08)) {
            // Without "continue" the envelope ends after one ramp at level 0.
            m_envelopeHold = true;
            m_envelopeAlternate = m_envelopeAttack;
        }
        m_envelopeStep = 0; // the level changes at the next envelope step
        break;
    default: break;
    }
}

inline void SteppedPsg3910::envelopeStep()
{
    if (m_envelopeStep < 16) {
        m_envelopeLevel = m_envelopeAttack ? m_envelopeStep : 15 - m_envelopeStep;
        ++m_envelopeStep;
        return;
    }
    if (m_envelopeHold) {
        m_envelopeLevel = m_envelopeAlternate == m_envelopeAttack ? 0 : 15;
        return;
    }
    if (m_envelopeAlternate)
        m_envelopeAttack = !m_envelopeAttack;
    m_envelopeStep = 1;
    m_envelopeLevel = m_envelopeAttack ? 0 : 15;
}

inline void SteppedPsg3910::noiseStep()
{
    int r = m_noiseShift;
    r = (((r ^ (r >> 2)) & 1) << 16) | (r >> 1);
    m_noiseShift = r;
    m_noiseOutput = (r >> 1) & 1;
}

inline void SteppedPsg3910::step()
{
    if (++m_noiseCounter >= m_noisePeriod) {
        m_noiseCounter = 0;
        noiseStep();
    }
    if (++m_envelopeCounter >= m_envelopePeriod) {
        m_envelopeCounter = 0;
        envelopeStep();
    }
    for (Channel& channel : m_channels) {
        if (++channel.toneCounter >= channel.tonePeriod) {
            channel.toneCounter = 0;
            channel.toneOutput = !channel.toneOutput;
        }
        bool isOn = (channel.isToneDisabled || channel.toneOutput) && (channel.isNoiseDisabled || m_noiseOutput);
        channel.currentAmplitude = isOn ? REFERENCE_LEVELS[channel.isEnvelopeMode ? m_envelopeLevel : channel.amplitude] : 0.0;
    }
}

namespace reference_psg {

// Runs steps times the counting of step(), "if (++counter >= period) counter = 0", at once;
// returns how often the counter wrapped.
inline uint64_t advanceCounter(uint32_t& counter, uint32_t period, uint64_t steps)
{
    uint64_t first = period > counter ? period - counter : 1; // the step of the first wrap
    if (steps < first) {
        counter += uint32_t(steps);
        return 0;
    }
    uint64_t after = steps - first;
    if (period <= 1) {
        counter = 0;
        return 1 + after;
    }
    if (after < period) {
        counter = uint32_t(after);
        return 1;
    }
    counter = uint32_t(after % period);
    return 1 + after / period;
}

} // namespace reference_psg

// Every channel at the fixed amplitude 0: whatever the tone and noise do, the outputs stay 0.
inline bool SteppedPsg3910::isSilent() const
{
    for (const Channel& channel : m_channels)
        if (channel.isEnvelopeMode || channel.amplitude != 0)
            return false;
    return true;
}

// The noise register shifted n times. Up to 14 shifts at once read only bits the register
// already held (a new bit enters at bit 16 and needs 14 shifts to reach the tap at bit 2).
inline void SteppedPsg3910::advanceNoise(uint64_t shifts)
{
    if (shifts == 0)
        return;
    uint32_t r = uint32_t(m_noiseShift);
    for (; shifts >= 14; shifts -= 14)
        r = (r >> 14) | (((r ^ (r >> 2)) & 0x3FFF) << 3);
    for (; shifts > 0; --shifts)
        r = (((r ^ (r >> 2)) & 1) << 16) | (r >> 1);
    m_noiseShift = int(r);
    m_noiseOutput = (r >> 1) & 1;
}

// The envelope stepped n times: a held envelope stays where its first held step puts it, a
// repeating one comes back to the end of its ramp every 16 steps, its direction turned if
// it alternates.
inline void SteppedPsg3910::advanceEnvelope(uint64_t envelopeSteps)
{
    if (envelopeSteps == 0)
        return;
    if (m_envelopeStep >= 16) {
        if (m_envelopeHold) {
            envelopeStep();
            return;
        }
        if (uint64_t ramps = envelopeSteps / 16) {
            if (m_envelopeAlternate && (ramps & 1))
                m_envelopeAttack = !m_envelopeAttack;
            m_envelopeLevel = m_envelopeAttack ? 15 : 0;
            envelopeSteps %= 16;
            if (envelopeSteps == 0)
                return;
        }
        envelopeStep(); // the ramp starts over
        --envelopeSteps;
    }
    // Along the ramp each step sets the level of the step it leaves.
    uint64_t alongRamp = std::min<uint64_t>(envelopeSteps, uint64_t(16 - m_envelopeStep));
    if (alongRamp > 0) {
        m_envelopeStep += int(alongRamp);
        m_envelopeLevel = m_envelopeAttack ? m_envelopeStep - 1 : 16 - m_envelopeStep;
        envelopeSteps -= alongRamp;
    }
    if (envelopeSteps > 0)
        advanceEnvelope(envelopeSteps);
}

// The counters, the noise register, the envelope and the tone phases moved as steps times
// step() moves them; the channels' levels are left as they are.
inline void SteppedPsg3910::advanceSteps(uint64_t steps)
{
    advanceNoise(reference_psg::advanceCounter(m_noiseCounter, m_noisePeriod, steps));
    advanceEnvelope(reference_psg::advanceCounter(m_envelopeCounter, m_envelopePeriod, steps));
    for (Channel& channel : m_channels)
        if (reference_psg::advanceCounter(channel.toneCounter, channel.tonePeriod, steps) & 1)
            channel.toneOutput = !channel.toneOutput;
}

// How many of the next steps leave every channel's level as the last step left it: steps
// before the next wrap of a counter that an audible channel hears.
inline uint64_t SteppedPsg3910::stepsBeforeLevelChange() const
{
    auto stepsToWrap = [](uint32_t counter, uint32_t period) -> uint64_t {
        return period > counter ? period - counter - 1 : 0;
    };
    uint64_t steps = UINT64_MAX;
    bool hearsNoise = false;
    bool hearsEnvelope = false;
    for (const Channel& channel : m_channels) {
        if (!channel.isEnvelopeMode && channel.amplitude == 0)
            continue;
        if (!channel.isToneDisabled)
            steps = std::min(steps, stepsToWrap(channel.toneCounter, channel.tonePeriod));
        hearsNoise = hearsNoise || !channel.isNoiseDisabled;
        hearsEnvelope = hearsEnvelope || channel.isEnvelopeMode;
    }
    if (hearsNoise)
        steps = std::min(steps, stepsToWrap(m_noiseCounter, m_noisePeriod));
    if (hearsEnvelope) {
        int heldLevel = m_envelopeAlternate == m_envelopeAttack ? 0 : 15;
        bool isSettled = m_envelopeStep >= 16 && m_envelopeHold && m_envelopeLevel == heldLevel;
        if (!isSettled)
            steps = std::min(steps, stepsToWrap(m_envelopeCounter, m_envelopePeriod));
    }
    return steps;
}

inline void SteppedPsg3910::updateState()
{
    uint64_t now = EmuObject::masterClock();
    if (m_lastStepEnd >= now)
        return;
    uint64_t stepTicks = uint64_t(REFERENCE_STEP_CLOCKS) * uint64_t(m_kDiv);
    double stepWeight = double(stepTicks);
    uint64_t steps = (now - m_lastStepEnd + stepTicks - 1) / stepTicks;
    m_lastStepEnd += steps * stepTicks;
    if (isSilent()) {
        // Nothing but a write can end the silence: the generators catch up then.
        m_silentSteps += steps;
        for (Channel& channel : m_channels)
            channel.currentAmplitude = 0.0;
        return;
    }
    // The first step takes up the registers written since the last one; after it the levels
    // change only where a heard counter wraps, and the steps between are added at once.
    for (;;) {
        step();
        --steps;
        for (int i = 0; i < 3; i++)
            m_accumulators[i] += m_channels[i].currentAmplitude * stepWeight;
        if (steps == 0)
            return;
        uint64_t unchanged = std::min(steps, stepsBeforeLevelChange());
        if (unchanged > 0) {
            advanceSteps(unchanged);
            steps -= unchanged;
            double weight = stepWeight * double(unchanged);
            for (int i = 0; i < 3; i++)
                m_accumulators[i] += m_channels[i].currentAmplitude * weight;
            if (steps == 0)
                return;
        }
    }
}

inline void SteppedPsg3910::getOutputs(uint16_t out[3])
{
    updateState();
    uint64_t now = EmuObject::masterClock();
    uint64_t span = now - m_lastOutputTime;
    // Nothing heard since the last read (a silent chip's every read) leaves nothing to carry.
    if (span == 0 || (m_accumulators[0] == 0.0 && m_accumulators[1] == 0.0 && m_accumulators[2] == 0.0)) {
        m_lastOutputTime = now;
        out[0] = out[1] = out[2] = 0;
        return;
    }
    // The last step may end after the present: its future part goes to the next read.
    double over = double(m_lastStepEnd - now);
    for (int i = 0; i < 3; i++) {
        double carry = m_channels[i].currentAmplitude * over;
        double level = (m_accumulators[i] - carry) / double(span) * 16383.0;
        out[i] = uint16_t(level < 0.0 ? 0 : level > 16383.0 ? 16383 : int(level));
        m_accumulators[i] = carry;
    }
    m_lastOutputTime = now;
}

#endif // OVRIX_PSG3910REFERENCE_H
