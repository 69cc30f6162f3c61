// Intel 8253 programmable interval timer: three 16-bit down counters, each with a gate
// input and an output.
//
//   addr  read                    write
//   0-2   counter 0-2 (or latch)  counter 0-2 count
//   3     0xFF                    control word: SC(7-6) RL(5-4) M(3-1) BCD(0)
//
// The counters are not stepped clock by clock: each is brought up to date from the
// emulation time whenever it is touched (an access, a gate change, a sound sample), in
// whole periods of its clock. Output changes go to the machine core's timer(); a counter
// whose output must raise interrupts on time gets a Pit8253Helper, which wakes it at its
// next output change. Each counter also keeps how long its output was high, from which
// the sound sources take the average level of a sample period.
//
// Deviations from the chip:
//   - a count written in modes 0, 2, 3 and 4 starts two counter clocks later (the chip
//     takes one): the clock in progress at the write is counted as the first;
//   - modes 1 and 5 (hardware-triggered one-shot and strobe) never count: the output stays
//     high and a rising gate triggers nothing. No machine of ours uses them;
//   - in mode 3 a count of 3 runs high for 2 clocks and low for 32769, and a count of 1
//     high for 32769 and low for 32768 (the chip: high 2, low 1; 1 is not a legal count).
// Not emulated: the clock and gate of the silicon at the level of single edges.

#ifndef OVRIX_PIT8253_H
#define OVRIX_PIT8253_H

#include <cstdint>
#include <string>

#include "core/EmuObjects.h"
#include "devices/sound/SoundMixer.h"
#include "devices/sound/SoundSource.h"

class Pit8253;
class Pit8253Helper;
class PlatformCore;

// One counter. Not a configured object: the chip owns it, outside the object index.
class Pit8253Counter
{
public:
    Pit8253Counter(Pit8253* pit, int number);

    void attachCore(PlatformCore* core) { m_core = core; }
    void attachHelper(Pit8253Helper* helper) { m_helper = helper; }
    void setKDiv(int kDiv)
    {
        m_kDiv = kDiv;
        m_clockSplitTime = UINT64_MAX;
    }

    // An externally clocked counter is advanced only by operateForTicks from the machine
    // code that clocks it, never from the emulation time. That code brings the sound mixer
    // up to date first where the counter is heard (catchUpSound): a sound source that
    // clocks one inside its own sample needs nothing, and a counter clocked by raster lines
    // (Korvet, Kr-04) is heard only through the gate it sets, whose change catches up.
    void setExtClock(bool extClock) { m_extClock = extClock; }
    bool isExtClock() const { return m_extClock; }

    void setMode(int mode);
    // value: the count as written, in BCD when isBcd.
    void setCounter(uint16_t value, bool isBcd);
    void setGate(bool gate);
    // Stops a count in progress until the rest of it is written (mode 0, two-byte format).
    void stopCounting();
    bool getOut() const { return m_out; }
    // The count as the chip would read it back, in BCD when isBcd.
    uint16_t readCount(bool isBcd) const;

    // Called by the sound sources at every sample: the cases with nothing to count inline.
    // The lazy mixer's samples due by now are taken first, with the counter as it was.
    void updateState()
    {
        SoundMixer::catchUpSound();
        uint64_t now = EmuObject::masterClock();
        if (now == m_lastUpdateTime)
            return; // a sound source and the chip's own access often ask at the same tick
        if (!m_extClock && now > m_lastUpdateTime && m_loadDelay == 0 && (!m_gate || !m_isCounting)) {
            // Nothing counts and the output holds: the parts of clocks at either end and
            // the whole clocks between add up to the time itself.
            if (m_out)
                m_highTicks += int64_t(now - m_lastUpdateTime);
            m_lastUpdateTime = now;
            return;
        }
        updateCounting(now);
    }
    void operateForTicks(int64_t ticks);
    void planIrq();

    // 0..0x3FFF: the share of the time since the statistics start with the output high.
    // Asked for at every sound sample: kept here, where the sources inline them.
    uint32_t getAvgOut()
    {
        uint64_t elapsed = EmuObject::masterClock() - m_statsStart;
        if (elapsed == 0 || m_highTicks <= 0)
            return 0;
        uint64_t high = uint64_t(m_highTicks);
        if (high >= elapsed)
            return 0x3FFF;
        return uint32_t(high * 0x3FFF / elapsed);
    }
    void getStats(uint64_t& elapsed, uint64_t& high)
    {
        elapsed = EmuObject::masterClock() - m_statsStart;
        high = m_highTicks > 0 ? uint64_t(m_highTicks) : 0;
    }
    void resetStats()
    {
        m_cycleCount = 0;
        m_highTicks = 0;
        m_statsStart = m_lastUpdateTime = EmuObject::masterClock();
    }
    uint64_t getCycleCount() const { return m_cycleCount; }

    int getMode() const { return m_mode; }
    bool isCounting() const { return m_isCounting; }
    // Counter clocks to the next planned change of the output; 0 when none is planned.
    int64_t clocksToNextChange() const;

private:
    void operateMode0(int64_t ticks);
    void operateMode2(int64_t ticks);
    void operateMode3(int64_t ticks);
    void operateMode4(int64_t ticks);
    void updateCounting(uint64_t now);
    void startMode3Half(bool high);
    void report();
    void addHigh(int64_t clocks)
    {
        if (m_out)
            m_highTicks += clocks * m_kDiv;
    }

    int m_number;
    int m_kDiv = 1;
    PlatformCore* m_core = nullptr;
    Pit8253Helper* m_helper = nullptr;
    bool m_extClock = false;
    int m_mode = 0;
    bool m_gate = true;
    bool m_out = false;
    bool m_lastReportedOut = false;
    int64_t m_count = 0xFFFF;   // counter clocks, 1..0x10000 while counting
    int64_t m_reload = 0xFFFF;  // the last count written, in clocks; 0 written means the maximum
    int64_t m_countRange = 0x10000; // 0x10000 in binary, 10000 in BCD
    bool m_isReloadPending = false; // modes 2 and 3: a count written while counting
    bool m_isCounting = false;
    bool m_isStrobeArmed = false;   // mode 4: the strobe is still to come
    int64_t m_loadDelay = 0;
    // Mode 3: the periods of the half in progress still to run.
    int64_t m_halfLeft = 0;
    uint64_t m_lastUpdateTime = 0;
    // m_lastUpdateTime split into counter clocks and master ticks into the clock, as of the
    // time m_clockSplitTime (the split is redone when the two differ).
    uint64_t m_clockSplitTime = UINT64_MAX;
    uint64_t m_lastClock = 0;
    uint64_t m_lastClockPhase = 0;
    uint64_t m_statsStart = 0;
    uint64_t m_cycleCount = 0;
    int64_t m_highTicks = 0; // master ticks with the output high since the statistics start
};

class Pit8253 : public AddressableDevice
{
public:
    Pit8253();
    ~Pit8253() override;

    bool setFrequency(int64_t freq) override;
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;

    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;
    uint8_t peekByte(int addr) override;

    Pit8253Counter* getCounter(int counter) { return m_counters[counter]; }
    bool getOut(int counter) { return m_counters[counter]->getOut(); }
    void setGate(int counter, bool gate) { m_counters[counter]->setGate(gate); }
    void updateState();
    // Every counter to mode 0, output low, nothing counting.
    void mute();

private:
    void writeControl(uint8_t value);

    struct CounterPort {
        uint16_t writeBuffer = 0; // the count being written, byte by byte
        uint16_t outputLatch = 0; // the count held by a latch command
        bool isLatched = false;
        int format = 0;           // RL: 1 low byte, 2 high byte, 3 low then high; 0 before any
        bool isHighByteNext = false;
        bool isBcd = false;
    };

    Pit8253Counter* m_counters[3];
    CounterPort m_ports[3];
};

// Wakes one counter at its next planned output change, so that an interrupt the output
// raises comes on time. Suspended while nothing is planned.
class Pit8253Helper : public ActiveDevice
{
public:
    Pit8253Helper();

    void operate() override;
    void attachCounter(Pit8253Counter* counter) { m_counter = counter; }

private:
    Pit8253Counter* m_counter = nullptr;
};

// The three outputs summed, each as its share of the period spent low (the loudspeaker
// sits between the output and the supply).
class Pit8253SoundSource : public SoundSource
{
public:
    const EmuPropertyTable* propertyTable() const override;
    int calcValue() override;
    // Prepares the timer for this source's wiring when "pit" is set.
    virtual void tuneupPit() {}

protected:
    // One output's share of the sample (the share of the time it spent low), its statistics
    // started anew for the next sample.
    int takeLowShare(int counterIndex);

    Pit8253* m_pit = nullptr;
};

// The RK-86 wiring: counter 1 clocks counter 2 and counter 2 gates the sound of counter 0,
// which is heard only while counter 2's output is low.
class RkPit8253SoundSource : public Pit8253SoundSource
{
public:
    void reset() override;
    int calcValue() override;
    void tuneupPit() override;
};

#endif // OVRIX_PIT8253_H
