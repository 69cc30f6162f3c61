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
// The chip is lazy: it steps its generators (one step is 8 chip clocks) only when a
// register is written, which first brings it up to date with the old values, or when the
// sound source reads the channels' average levels. Steps in which no counter that an
// audible channel hears wraps are added at once. The noise register shifts with taps at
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

    void reset() override;
    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;

    void updateState();
    // The average levels of channels A, B, C since the previous call, 0..16383 each.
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

    uint64_t m_lastOutputTime = 0;
    uint64_t m_lastStepEnd = 0;
    uint64_t m_silentSteps = 0; // steps of silence the generators have yet to make
    double m_accumulators[3] = {};
    Channel m_channels[3];
    uint32_t m_noisePeriod = 0;    // twice the register value
    uint32_t m_envelopePeriod = 0; // twice the register pair
    uint32_t m_envelopeCounter = 0;
    int m_envelopeStep = 0;        // 0..16
    bool m_envelopeAttack = false;
    bool m_envelopeAlternate = false;
    bool m_envelopeHold = false;
    int m_noiseShift = 1;          // 17 bits
    bool m_noiseOutput = false;
    uint32_t m_noiseCounter = 0;
    int m_envelopeLevel = 0;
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
