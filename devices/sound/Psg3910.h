// General Instrument AY-3-8910 programmable sound generator: three square-wave tone
// channels, one noise generator and one envelope generator, each channel at one of 16
// logarithmic levels.
//
//   addr   read                  write
//   odd    the selected number   select register (value & 0x0F)
//   even   the selected register the selected register
//
//   reg    effect
//   0-5    tone periods A, B, C (12 bits, low byte then the high nibble)
//   6      noise period (5 bits)
//   7      mixer: bits 0-2 tone off A-C, bits 3-5 noise off A-C (bits 6-7: I/O, ignored)
//   8-10   level A, B, C (4 bits), bit 4 the envelope instead
//   11-12  envelope period (16 bits)
//   13     envelope shape: hold, alternate, attack, continue (bits 0-3)
//   14-15  stored only (the I/O ports)
//
// The chip is lazy and counts in steps (one step is 8 chip clocks): each counter keeps the
// step of its next wrap, and only the wraps that can change a channel's level are visited
// (the tone of an audible channel, the noise an audible channel takes, an envelope still
// moving); the others are caught up arithmetically at the next register write. A run of
// noise wraps with nothing else moving is taken in bulk, its heard steps counted from the
// noise register's bits, and so is a run of envelope steps, its levels summed. Each
// channel integrates its level over master ticks from one change to the next, so a silent
// or constant chip costs a compare or two a read and nothing a step. A write takes effect
// from the first step that starts at or after it. The noise register shifts with taps at
// bits 0 and 2 and is heard at its bit 1.
// Not emulated: the I/O ports.

#ifndef OVRIX_PSG3910_H
#define OVRIX_PSG3910_H

#include <cstdint>
#include <string>

#include "core/EmuObjects.h"
#include "devices/sound/SoundSource.h"

class Psg3910 : public AddressableDevice
{
public:
    Psg3910();

    bool setFrequency(int64_t freq) override;
    void reset() override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;

    void updateState();
    // The average levels of channels A, B, C since the previous call, 0..16383 each.
    void getOutputs(uint16_t out[3]);

private:
    // Counts up once a step and wraps, back to 0, in the step its count reaches the period
    // (periods 0 and 1 both wrap every step).
    struct Counter {
        uint32_t period = 0;
        uint64_t zeroStep = 0; // the step that starts with the count at 0
        uint64_t nextWrap = 0;

        uint64_t stepsPerWrap() const { return period > 1 ? period : 1; }
        // Every wrap in the steps before the given one, done; returns how many.
        uint64_t wrapBefore(uint64_t step);
        void wrapAt(uint64_t step)
        {
            zeroStep = step + 1;
            nextWrap = step + stepsPerWrap();
        }
        // A new period in force from the given step; the count runs on.
        void setPeriod(uint32_t newPeriod, uint64_t fromStep);
    };

    struct Channel {
        Counter tone;
        int amplitude = 0;
        bool isEnvelopeMode = false;
        bool isToneDisabled = true;
        bool isNoiseDisabled = true;
        bool toneOutput = false;
        bool isToneHeard = false;
        double level = 0.0;         // of the steps from levelStart on
        uint64_t levelStart = 0;    // master tick
        double integral = 0.0;      // level x master ticks from the last read to levelStart
    };

    static const uint64_t NO_STEP = UINT64_MAX;

    uint64_t stepTicks() const { return uint64_t(STEP_CLOCKS) * uint64_t(m_kDiv); }
    uint64_t stepTick(uint64_t step) const { return m_gridTick + (step - m_gridStep) * stepTicks(); }
    // The first step starting at or after a master tick.
    uint64_t firstStepFrom(uint64_t tick) const;
    // The step the chip's last update left it before: where a reset or a new clock begins.
    uint64_t stepAfterLastUpdate() const { return firstStepFrom(m_lastUpdateTime); }

    void applyRegister(int reg, uint8_t value, uint64_t fromStep);
    void catchUp(uint64_t step);
    void envelopeStep();
    void advanceNoise(uint64_t shifts);
    void advanceEnvelope(uint64_t envelopeSteps);
    bool isEnvelopeSettled() const;
    void updateHearing();
    double channelLevel(const Channel& channel) const;
    void takeStep(uint64_t step);
    void takeNoiseRun(uint64_t wraps);
    void takeEnvelopeRun(uint64_t wraps);
    void planNextEvent();
    uint64_t wrapsAlone(uint64_t step, uint64_t every, bool noiseToo, bool envelopeToo, uint64_t now,
                        uint64_t& endStep) const;
    void runEvents(uint64_t now);

    static const int STEP_CLOCKS = 8;

    uint64_t m_gridTick = 0; // master tick at which step m_gridStep starts
    uint64_t m_gridStep = 0;
    uint64_t m_lastUpdateTime = 0;
    uint64_t m_lastOutputTime = 0;
    uint64_t m_pendingStep = NO_STEP; // the step from which the last write is to be heard
    uint64_t m_nextEventStep = NO_STEP;
    uint64_t m_nextEventTick = NO_STEP;
    Channel m_channels[3];
    Counter m_noise;    // period twice the register value
    Counter m_envelope; // period twice the register pair
    int m_envelopeStep = 0; // 0..16
    bool m_envelopeAttack = false;
    bool m_envelopeAlternate = false;
    bool m_envelopeHold = false;
    int m_envelopeLevel = 0;
    uint32_t m_noiseShift = 1; // 17 bits
    bool m_noiseOutput = false;
    bool m_isNoiseHeard = false;
    bool m_isEnvelopeHeard = false;
    bool m_isHeard = false; // a level or an integral above 0 since the last read
    int m_selectedRegister = 0;
    uint8_t m_registers[16] = {};
};

class Psg3910SoundSource : public MixingSoundSource
{
public:
    const EmuPropertyTable* propertyTable() const override;

    // ABC stereo: A left, B in the middle, C right; mono: the sum.
    uint64_t getSample() override;
    int calcValue() override { return 0; }

private:
    Psg3910* m_psg = nullptr;
};

// Two chips behind one port pair, as on the TurboSound card: 0xFE or 0xFF written to the
// register-select address picks chip 0 or 1 instead of selecting a register.
class TurboSound : public AddressableDevice
{
public:
    // Only "psg1" and "psg2": the card takes no other property.
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;
    void reset() override { m_selected = 0; }

    void writeByte(int addr, uint8_t value) override;
    // An absent chip reads as an open bus.
    uint8_t readByte(int addr) override;
    uint8_t peekByte(int addr) override;

private:
    AddressableDevice* m_chips[2] = {nullptr, nullptr};
    int m_selected = 0;
};

#endif // OVRIX_PSG3910_H
