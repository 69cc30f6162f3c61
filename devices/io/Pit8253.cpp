#include "devices/io/Pit8253.h"

#include <limits>

#include "core/PlatformCore.h"
#include "devices/sound/SoundMixer.h"

namespace {

uint64_t emulationTime()
{
    return EmuObject::masterClock();
}

// A BCD count keeps its four decades in the nibbles; digits above 9 weigh as they stand.
int64_t bcdToBinary(uint16_t value)
{
    return (value & 0xF) + ((value >> 4) & 0xF) * 10 + ((value >> 8) & 0xF) * 100 + ((value >> 12) & 0xF) * 1000;
}

uint16_t binaryToBcd(int64_t value)
{
    value %= 10000;
    return uint16_t((value % 10) | ((value / 10 % 10) << 4) | ((value / 100 % 10) << 8) | ((value / 1000) << 12));
}

// Mode 3: clocks of the high and the low half of one cycle for a count.
void mode3Halves(int64_t reload, int64_t& high, int64_t& low)
{
    if (reload == 3) {
        high = 2;
        low = 32769;
    } else if (reload == 1) {
        high = 32769;
        low = 32768;
    } else {
        high = (reload + 1) / 2;
        low = reload / 2;
    }
}

// Mode 0 at reset: the other modes start with the output high.
bool outputAtModeSet(int mode)
{
    return mode != 0;
}

} // namespace

// ---- Pit8253Counter ----

Pit8253Counter::Pit8253Counter(Pit8253* pit, int number) : m_number(number), m_kDiv(pit->getKDiv())
{
    m_lastUpdateTime = emulationTime();
}

void Pit8253Counter::report()
{
    if (m_out == m_lastReportedOut)
        return;
    m_lastReportedOut = m_out;
    if (m_core)
        m_core->timer(m_number, m_out);
}

void Pit8253Counter::updateCounting(uint64_t now)
{
    if (m_extClock || now < m_lastUpdateTime) {
        m_lastUpdateTime = now;
        return;
    }
    uint64_t kDiv = uint64_t(m_kDiv);
    // Whole counter clocks between the two times; the parts of clocks at either end go
    // into the high time in master ticks. The last time's clock is kept from its own
    // division while that time stands.
    if (m_clockSplitTime != m_lastUpdateTime) {
        m_clockSplitTime = m_lastUpdateTime;
        m_lastClock = m_lastUpdateTime / kDiv;
        m_lastClockPhase = m_lastUpdateTime % kDiv;
    }
    uint64_t nowClock = now / kDiv;
    uint64_t nowPhase = now - nowClock * kDiv;
    if (m_out)
        m_highTicks -= int64_t(m_lastClockPhase);
    operateForTicks(int64_t(nowClock - m_lastClock));
    if (m_out)
        m_highTicks += int64_t(nowPhase);
    m_lastUpdateTime = now;
    m_clockSplitTime = now;
    m_lastClock = nowClock;
    m_lastClockPhase = nowPhase;
}

void Pit8253Counter::operateForTicks(int64_t ticks)
{
    if (ticks <= 0)
        return;
    if (m_loadDelay > 0) {
        int64_t spent = ticks < m_loadDelay ? ticks : m_loadDelay;
        addHigh(spent);
        m_loadDelay -= spent;
        ticks -= spent;
        if (ticks == 0)
            return;
    }
    if (!m_gate || !m_isCounting) {
        addHigh(ticks);
        return;
    }
    switch (m_mode) {
    case 0: operateMode0(ticks); break;
    case 2: operateMode2(ticks); break;
    case 3: operateMode3(ticks); break;
    case 4: operateMode4(ticks); break;
    default: addHigh(ticks); break;
    }
    report();
}

void Pit8253Counter::operateMode0(int64_t ticks)
{
    if (!m_out && ticks >= m_count) {
        m_out = true;
        ++m_cycleCount;
        addHigh(ticks - m_count);
    } else {
        addHigh(ticks);
    }
    // Counting goes on past the terminal count, the output staying high.
    m_count = ((m_count - ticks) % m_countRange + m_countRange) % m_countRange;
}

void Pit8253Counter::operateMode2(int64_t ticks)
{
    // The output is low for the one clock with the count at 1. A count written while
    // counting takes over when the current cycle ends.
    int64_t kDiv = m_kDiv;
    if (m_isReloadPending) {
        if (ticks < m_count) {
            m_highTicks += ticks * kDiv;
            m_count -= ticks;
            m_out = m_count != 1;
            return;
        }
        m_highTicks += (m_count - 1) * kDiv;
        ++m_cycleCount;
        ticks -= m_count;
        m_count = m_reload;
        m_isReloadPending = false;
    }
    int64_t cycles = ticks / m_reload;
    int64_t rest = ticks % m_reload;
    m_cycleCount += uint64_t(cycles);
    m_highTicks += cycles * (m_reload - 1) * kDiv;
    if (rest >= m_count) {
        m_highTicks += (rest - 1) * kDiv;
        ++m_cycleCount;
        m_count += m_reload - rest;
    } else {
        m_highTicks += rest * kDiv;
        m_count -= rest;
    }
    m_out = m_count != 1;
}

void Pit8253Counter::startMode3Half(bool high)
{
    // Each half takes the count in force when it starts, so a new count is heard from the
    // next output change on.
    int64_t highClocks, lowClocks;
    mode3Halves(m_reload, highClocks, lowClocks);
    m_out = high;
    m_halfLeft = high ? highClocks : lowClocks;
}

void Pit8253Counter::operateMode3(int64_t ticks)
{
    while (ticks >= m_halfLeft) {
        ticks -= m_halfLeft;
        addHigh(m_halfLeft);
        if (m_out) {
            startMode3Half(false);
            continue;
        }
        ++m_cycleCount;
        startMode3Half(true);
        // At the start of a cycle whole cycles can be skipped at once.
        int64_t highClocks, lowClocks;
        mode3Halves(m_reload, highClocks, lowClocks);
        int64_t cycles = ticks / (highClocks + lowClocks);
        m_cycleCount += uint64_t(cycles);
        m_highTicks += cycles * highClocks * m_kDiv;
        ticks -= cycles * (highClocks + lowClocks);
    }
    addHigh(ticks);
    m_halfLeft -= ticks;
}

void Pit8253Counter::operateMode4(int64_t ticks)
{
    // The output drops for the one clock after the count reaches 0, once per count written.
    int64_t before = m_count;
    m_count = ((m_count - ticks) % m_countRange + m_countRange) % m_countRange;
    if (!m_isStrobeArmed) {
        addHigh(ticks);
        return;
    }
    if (m_out) {
        if (ticks < before) {
            addHigh(ticks);
            return;
        }
        addHigh(before);
        ticks -= before;
        if (ticks == 0) {
            m_out = false; // the strobe clock starts now
            return;
        }
    }
    // The strobe clock passes, then the output stays high.
    m_out = true;
    m_isStrobeArmed = false;
    ++m_cycleCount;
    addHigh(ticks - 1);
}

void Pit8253Counter::setMode(int mode)
{
    updateState();
    m_mode = mode;
    m_out = outputAtModeSet(mode);
    m_isCounting = false;
    m_isReloadPending = false;
    m_isStrobeArmed = false;
    m_loadDelay = 0;
    report();
    planIrq();
}

void Pit8253Counter::setCounter(uint16_t value, bool isBcd)
{
    updateState();
    m_countRange = isBcd ? 10000 : 0x10000;
    m_reload = isBcd ? bcdToBinary(value) : value;
    if (m_reload == 0)
        m_reload = m_countRange;
    switch (m_mode) {
    case 0:
        m_count = m_reload;
        m_isCounting = true;
        m_out = false;
        m_loadDelay = 2;
        break;
    case 2:
    case 3:
        if (m_isCounting) {
            m_isReloadPending = m_mode == 2;
            break;
        }
        m_count = m_reload;
        m_isCounting = true;
        m_loadDelay = 2;
        if (m_mode == 3)
            startMode3Half(true);
        break;
    case 4:
        m_count = m_reload;
        m_isCounting = true;
        m_isStrobeArmed = true;
        m_out = true;
        m_loadDelay = 2;
        break;
    default:
        break; // modes 1 and 5 wait for a gate trigger that is not emulated
    }
    report();
    planIrq();
}

void Pit8253Counter::stopCounting()
{
    updateState();
    m_isCounting = false;
    planIrq();
}

void Pit8253Counter::setGate(bool gate)
{
    if (gate == m_gate)
        return;
    updateState();
    m_gate = gate;
    if (m_mode == 2 || m_mode == 3) {
        // Gate low forces the output high at once; the rising gate restarts the count
        // from the start of a cycle, the output staying high.
        m_out = true;
        if (gate && m_isCounting) {
            m_count = m_reload;
            m_isReloadPending = false;
            m_loadDelay = 2; // as for a written count
            if (m_mode == 3)
                startMode3Half(true);
        }
    }
    report();
    planIrq();
}

uint16_t Pit8253Counter::readCount(bool isBcd) const
{
    int64_t count = m_count;
    if (m_mode == 3 && m_isCounting) {
        // The chip counts a half down by two at a time.
        int64_t highClocks, lowClocks;
        mode3Halves(m_reload, highClocks, lowClocks);
        count = m_halfLeft * 2;
        if (count > highClocks + lowClocks)
            --count;
    }
    count %= m_countRange;
    return isBcd ? binaryToBcd(count) : uint16_t(count);
}

int64_t Pit8253Counter::clocksToNextChange() const
{
    if (!m_isCounting || !m_gate)
        return 0;
    switch (m_mode) {
    case 0: return m_out ? 0 : m_loadDelay + m_count;
    case 2: return m_out ? m_loadDelay + m_count - 1 : 1;
    case 3: return m_loadDelay + m_halfLeft;
    case 4:
        if (!m_isStrobeArmed)
            return 0;
        return m_out ? m_loadDelay + m_count : 1;
    default: return 0;
    }
}

void Pit8253Counter::planIrq()
{
    if (!m_helper)
        return;
    int64_t clocks = clocksToNextChange();
    if (clocks <= 0) {
        m_helper->suspend();
        m_helper->setClock(std::numeric_limits<uint64_t>::max());
        return;
    }
    uint64_t kDiv = uint64_t(m_kDiv);
    m_helper->setClock(kDiv * (emulationTime() / kDiv + uint64_t(clocks)));
    m_helper->resume();
}


// ---- Pit8253 ----

Pit8253::Pit8253()
{
    for (int i = 0; i < 3; i++)
        m_counters[i] = new Pit8253Counter(this, i);
}

Pit8253::~Pit8253()
{
    for (Pit8253Counter* counter : m_counters)
        delete counter;
}

bool Pit8253::setFrequency(int64_t freq)
{
    if (!AddressableDevice::setFrequency(freq))
        return false;
    for (Pit8253Counter* counter : m_counters) {
        counter->updateState();
        counter->setKDiv(m_kDiv);
    }
    return true;
}

bool Pit8253::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (AddressableDevice::setProperty(propertyName, values))
        return true;
    if (propertyName != "core" && propertyName != "helper")
        return false;
    if (!values[0].isInt() || values[0].asInt() < 0 || values[0].asInt() > 2)
        return false;
    Pit8253Counter* counter = m_counters[values[0].asInt()];
    if (propertyName == "core") {
        PlatformCore* core = findObjectOfClass<PlatformCore>(values[1].asString(), "PlatformCore");
        if (!core)
            return false;
        counter->attachCore(core);
        return true;
    }
    Pit8253Helper* helper = findObjectOfClass<Pit8253Helper>(values[1].asString(), "Pit8253Helper");
    if (!helper)
        return false;
    counter->attachHelper(helper);
    helper->attachCounter(counter);
    counter->planIrq();
    return true;
}

void Pit8253::writeControl(uint8_t value)
{
    int select = value >> 6;
    if (select == 3)
        return; // the read-back command of the later 8254
    CounterPort& port = m_ports[select];
    Pit8253Counter* counter = m_counters[select];
    int format = (value >> 4) & 3;
    if (format == 0) {
        // Counter latch: the output latch holds the count until it has been read; a
        // second latch before that is ignored.
        if (port.isLatched)
            return;
        counter->updateState();
        port.outputLatch = counter->readCount(port.isBcd);
        port.isLatched = true;
        // A high-byte-only counter reads its high byte first and only.
        port.isHighByteNext = port.format == 2;
        return;
    }
    int mode = (value >> 1) & 7;
    if (mode >= 6)
        mode -= 4;
    port.format = format;
    port.isBcd = value & 1;
    port.isLatched = false;
    port.isHighByteNext = format == 2;
    port.writeBuffer = 0;
    counter->setMode(mode);
}

void Pit8253::writeByte(int addr, uint8_t value)
{
    addr &= 3;
    if (addr == 3) {
        writeControl(value);
        return;
    }
    CounterPort& port = m_ports[addr];
    Pit8253Counter* counter = m_counters[addr];
    // The write buffer is not the output latch: a count latched for reading does not
    // leak into the byte a one-byte format leaves at 0.
    switch (port.format) {
    case 2:
        port.writeBuffer = uint16_t(value << 8);
        counter->setCounter(port.writeBuffer, port.isBcd);
        break;
    case 3:
        if (!port.isHighByteNext) {
            port.writeBuffer = value;
            port.isHighByteNext = true;
            if (counter->getMode() == 0)
                counter->stopCounting(); // until the high byte arrives
        } else {
            port.writeBuffer = uint16_t((port.writeBuffer & 0xFF) | (value << 8));
            port.isHighByteNext = false;
            counter->setCounter(port.writeBuffer, port.isBcd);
        }
        break;
    default: // 1, and 0 before any control word
        port.writeBuffer = value;
        counter->setCounter(port.writeBuffer, port.isBcd);
        break;
    }
}

uint8_t Pit8253::readByte(int addr)
{
    addr &= 3;
    if (addr == 3)
        return 0xFF;
    CounterPort& port = m_ports[addr];
    Pit8253Counter* counter = m_counters[addr];
    counter->updateState();
    uint16_t value = port.isLatched ? port.outputLatch : counter->readCount(port.isBcd);
    if (port.isHighByteNext) {
        port.isLatched = false;
        if (port.format == 3)
            port.isHighByteNext = false;
        return uint8_t(value >> 8);
    }
    if (port.format == 3)
        port.isHighByteNext = true;
    else
        port.isLatched = false;
    return uint8_t(value);
}

uint8_t Pit8253::peekByte(int addr)
{
    // The byte the next read gives; the latch and the byte flip-flop stay as they are.
    addr &= 3;
    if (addr == 3)
        return 0xFF;
    const CounterPort& port = m_ports[addr];
    Pit8253Counter* counter = m_counters[addr];
    counter->updateState();
    uint16_t value = port.isLatched ? port.outputLatch : counter->readCount(port.isBcd);
    return port.isHighByteNext ? uint8_t(value >> 8) : uint8_t(value);
}

void Pit8253::updateState()
{
    for (Pit8253Counter* counter : m_counters)
        counter->updateState();
}

void Pit8253::mute()
{
    for (Pit8253Counter* counter : m_counters)
        counter->setMode(0);
}

// ---- Pit8253Helper ----

Pit8253Helper::Pit8253Helper()
{
    suspend();
    setClock(std::numeric_limits<uint64_t>::max());
}

void Pit8253Helper::operate()
{
    if (!m_counter) {
        suspend();
        setClock(std::numeric_limits<uint64_t>::max());
        return;
    }
    m_counter->updateState();
    m_counter->planIrq();
}

// ---- Pit8253SoundSource ----

const EmuPropertyTable* Pit8253SoundSource::propertyTable() const
{
    using P = EmuProperties<Pit8253SoundSource>;
    static const EmuPropertyTable table(SoundSource::propertyTable(), {
        P::custom(
            "pit",
            [](Pit8253SoundSource& source, const EmuValuesList& values) {
                if (!setLinkProperty(values, source.m_pit, "Pit8253"))
                    return false;
                source.tuneupPit();
                return true;
            },
            nullptr),
    });
    return &table;
}

int Pit8253SoundSource::calcValue()
{
    if (!m_pit)
        return 0;
    int value = 0;
    for (int i = 0; i < 3; i++)
        value += takeLowShare(i);
    return value;
}

int Pit8253SoundSource::takeLowShare(int counterIndex)
{
    Pit8253Counter* counter = m_pit->getCounter(counterIndex);
    counter->updateState();
    int value = 0x3FFF - int(counter->getAvgOut());
    counter->resetStats();
    return value;
}

// ---- RkPit8253SoundSource ----

void RkPit8253SoundSource::tuneupPit()
{
    m_pit->getCounter(2)->setExtClock(true);
}

void RkPit8253SoundSource::reset()
{
    if (m_pit)
        m_pit->mute();
}

int RkPit8253SoundSource::calcValue()
{
    if (!m_pit)
        return 0;
    Pit8253Counter* tone = m_pit->getCounter(0);
    Pit8253Counter* clock = m_pit->getCounter(1);
    Pit8253Counter* gate = m_pit->getCounter(2);
    tone->updateState();
    clock->updateState();
    gate->operateForTicks(int64_t(clock->getCycleCount()));
    int value = gate->getOut() ? 0 : int(tone->getAvgOut());
    tone->resetStats();
    clock->resetStats();
    gate->resetStats();
    return value;
}
