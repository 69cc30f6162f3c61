#include "devices/sound/Psg3910.h"

#include <algorithm>

#include "devices/sound/SoundMixer.h"

namespace {

// Output level of each of the 16 amplitude steps, relative to full scale.
const double logAmps[16] = {0.0,    0.0137, 0.0205, 0.0291, 0.0424, 0.0618, 0.0847, 0.1369,
                            0.1691, 0.2647, 0.3527, 0.4499, 0.5704, 0.6837, 0.8482, 1.0};

// The noise register, started at 1 and only ever shifted, runs round this many states.
const uint64_t NOISE_CYCLE = 114681;

uint64_t emulationTime()
{
    return EmuObject::masterClock();
}

// The noise register shifted n times, n <= 15: the bits entering at the top are made of bits
// the register already holds (a new bit needs 15 shifts to reach the tap at bit 2).
uint32_t shiftNoise(uint32_t r, unsigned n)
{
    uint32_t mask = (1u << n) - 1;
    return (r >> n) | (((r ^ (r >> 2)) & mask) << (17 - n));
}

} // namespace

// ---- Psg3910::Counter ----

uint64_t Psg3910::Counter::wrapBefore(uint64_t step)
{
    if (nextWrap >= step)
        return 0;
    uint64_t every = stepsPerWrap();
    uint64_t wraps = 1 + (step - 1 - nextWrap) / every;
    wrapAt(nextWrap + (wraps - 1) * every);
    return wraps;
}

void Psg3910::Counter::setPeriod(uint32_t newPeriod, uint64_t fromStep)
{
    period = newPeriod;
    // A count already at or past the new period wraps in the first step.
    uint64_t wrap = zeroStep + stepsPerWrap() - 1;
    nextWrap = wrap > fromStep ? wrap : fromStep;
}

// ---- Psg3910 ----

Psg3910::Psg3910()
{
    uint64_t now = emulationTime();
    m_gridTick = now / stepTicks() * stepTicks();
    m_lastUpdateTime = m_gridTick;
    m_lastOutputTime = now;
    reset();
}

uint64_t Psg3910::firstStepFrom(uint64_t tick) const
{
    if (tick <= m_gridTick)
        return m_gridStep;
    uint64_t ticks = stepTicks();
    return m_gridStep + (tick - m_gridTick + ticks - 1) / ticks;
}

bool Psg3910::setFrequency(int64_t freq)
{
    SoundMixer::catchUpSound();
    // The steps to come take the new length from the end of the one the last update took.
    uint64_t step = stepAfterLastUpdate();
    uint64_t tick = stepTick(step);
    if (!AddressableDevice::setFrequency(freq))
        return false;
    m_gridStep = step;
    m_gridTick = tick;
    planNextEvent();
    return true;
}

void Psg3910::reset()
{
    SoundMixer::catchUpSound();
    // The generators start over from the end of the step the last update took; what was
    // integrated since the last read is dropped.
    uint64_t step = stepAfterLastUpdate();
    m_gridTick = stepTick(step);
    m_gridStep = step;
    m_selectedRegister = 0;
    for (uint8_t& reg : m_registers)
        reg = 0;
    Counter counter;
    counter.zeroStep = counter.nextWrap = step;
    for (Channel& channel : m_channels) {
        uint64_t levelStart = channel.levelStart;
        channel = Channel();
        channel.tone = counter;
        channel.levelStart = levelStart;
    }
    m_noise = m_envelope = counter;
    m_envelopeStep = 0;
    m_envelopeAttack = m_envelopeAlternate = m_envelopeHold = false;
    m_envelopeLevel = 0;
    m_noiseShift = 1;
    m_noiseOutput = false;
    m_pendingStep = NO_STEP;
    m_isHeard = false;
    updateHearing();
    planNextEvent();
}

void Psg3910::writeByte(int addr, uint8_t value)
{
    SoundMixer::catchUpSound();
    // Up to the present with the old values first: the write is heard from the first step
    // that starts at or after it. A select too is an update: a reset or a new clock starts
    // from the step of the last one.
    updateState();
    if (addr & 1) {
        m_selectedRegister = value & 0x0F;
        return;
    }
    uint64_t step = firstStepFrom(emulationTime());
    catchUp(step);
    m_registers[m_selectedRegister] = value;
    applyRegister(m_selectedRegister, value, step);
    updateHearing();
    m_pendingStep = step;
    planNextEvent();
}

uint8_t Psg3910::readByte(int addr)
{
    if (addr & 1)
        return uint8_t(m_selectedRegister);
    return m_registers[m_selectedRegister];
}

void Psg3910::applyRegister(int reg, uint8_t value, uint64_t fromStep)
{
    switch (reg) {
    case 0:
    case 2:
    case 4: {
        Counter& tone = m_channels[reg / 2].tone;
        tone.setPeriod((tone.period & 0xF00) | value, fromStep);
        break;
    }
    case 1:
    case 3:
    case 5: {
        Counter& tone = m_channels[reg / 2].tone;
        tone.setPeriod((tone.period & 0x0FF) | (uint32_t(value & 0x0F) << 8), fromStep);
        break;
    }
    case 6: m_noise.setPeriod(uint32_t(value & 0x1F) * 2, fromStep); break;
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
        m_envelope.setPeriod((uint32_t(m_registers[11]) | (uint32_t(m_registers[12]) << 8)) * 2, fromStep);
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

// Every counter, heard or not, through the steps before the given one.
void Psg3910::catchUp(uint64_t step)
{
    advanceNoise(m_noise.wrapBefore(step));
    advanceEnvelope(m_envelope.wrapBefore(step));
    for (Channel& channel : m_channels)
        if (channel.tone.wrapBefore(step) & 1)
            channel.toneOutput = !channel.toneOutput;
}

void Psg3910::envelopeStep()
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

// The noise register shifted n times, 14 shifts at a time.
void Psg3910::advanceNoise(uint64_t shifts)
{
    if (shifts == 0)
        return;
    if (shifts >= NOISE_CYCLE)
        shifts %= NOISE_CYCLE;
    uint32_t r = m_noiseShift;
    for (; shifts >= 14; shifts -= 14)
        r = shiftNoise(r, 14);
    if (shifts > 0)
        r = shiftNoise(r, unsigned(shifts));
    m_noiseShift = r;
    m_noiseOutput = (r >> 1) & 1;
}

// The envelope stepped n times: a held envelope stays where its first held step puts it, a
// repeating one comes back to the end of its ramp every 16 steps, its direction turned if
// it alternates.
void Psg3910::advanceEnvelope(uint64_t envelopeSteps)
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

// At the end of a held ramp the level no longer moves.
bool Psg3910::isEnvelopeSettled() const
{
    int heldLevel = m_envelopeAlternate == m_envelopeAttack ? 0 : 15;
    return m_envelopeStep >= 16 && m_envelopeHold && m_envelopeLevel == heldLevel;
}

// Which counters' wraps can change a level: those that a channel with a level above 0 (or
// on the envelope) takes.
void Psg3910::updateHearing()
{
    m_isNoiseHeard = m_isEnvelopeHeard = false;
    for (Channel& channel : m_channels) {
        bool isAudible = channel.isEnvelopeMode || channel.amplitude != 0;
        channel.isToneHeard = isAudible && !channel.isToneDisabled;
        m_isNoiseHeard = m_isNoiseHeard || (isAudible && !channel.isNoiseDisabled);
        m_isEnvelopeHeard = m_isEnvelopeHeard || channel.isEnvelopeMode;
    }
    m_isEnvelopeHeard = m_isEnvelopeHeard && !isEnvelopeSettled();
}

double Psg3910::channelLevel(const Channel& channel) const
{
    bool isOn = (channel.isToneDisabled || channel.toneOutput) && (channel.isNoiseDisabled || m_noiseOutput);
    return isOn ? logAmps[channel.isEnvelopeMode ? m_envelopeLevel : channel.amplitude] : 0.0;
}

// One step that wraps a heard counter or takes up a write: the counters that wrap in it, then
// each channel's level from the start of the step.
void Psg3910::takeStep(uint64_t step)
{
    if (m_isNoiseHeard && m_noise.nextWrap == step) {
        m_noise.wrapAt(step);
        m_noiseShift = shiftNoise(m_noiseShift, 1);
        m_noiseOutput = (m_noiseShift >> 1) & 1;
    }
    if (m_isEnvelopeHeard && m_envelope.nextWrap == step) {
        m_envelope.wrapAt(step);
        envelopeStep();
        if (isEnvelopeSettled())
            m_isEnvelopeHeard = false;
    }
    for (Channel& channel : m_channels) {
        if (channel.isToneHeard && channel.tone.nextWrap == step) {
            channel.tone.wrapAt(step);
            channel.toneOutput = !channel.toneOutput;
        }
    }
    if (m_pendingStep == step)
        m_pendingStep = NO_STEP;
    uint64_t tick = stepTick(step);
    for (Channel& channel : m_channels) {
        double level = channelLevel(channel);
        if (level != channel.level) {
            if (channel.level != 0.0)
                channel.integral += channel.level * double(tick - channel.levelStart);
            channel.level = level;
            m_isHeard = m_isHeard || level != 0.0;
            channel.levelStart = tick;
        }
    }
}

// The next wraps of the noise, with nothing else heard changing up to the last of them: the
// noise register shifted as many times, and each channel that takes the noise given the steps
// in which the noise was high.
void Psg3910::takeNoiseRun(uint64_t wraps)
{
    uint64_t every = m_noise.stepsPerWrap();
    uint64_t first = m_noise.nextWrap;
    uint64_t last = first + (wraps - 1) * every;
    // After the k-th shift the noise is heard at what was bit k + 1 of the register.
    uint32_t r = m_noiseShift;
    uint64_t highWraps = 0;
    uint64_t between = wraps - 1; // whole noise periods from the first wrap to the last
    for (; between >= 14; between -= 14) {
        highWraps += unsigned(__builtin_popcount((r >> 2) & 0x3FFF));
        r = shiftNoise(r, 14);
    }
    if (between > 0) {
        highWraps += unsigned(__builtin_popcount((r >> 2) & ((1u << between) - 1)));
        r = shiftNoise(r, unsigned(between));
    }
    m_noiseShift = shiftNoise(r, 1);
    m_noiseOutput = (m_noiseShift >> 1) & 1;
    m_noise.wrapAt(last);

    uint64_t firstTick = stepTick(first);
    uint64_t lastTick = stepTick(last);
    double highTicks = double(highWraps * every * stepTicks());
    for (Channel& channel : m_channels) {
        if (channel.isNoiseDisabled || !(channel.isToneDisabled || channel.toneOutput))
            continue;
        double level = logAmps[channel.isEnvelopeMode ? m_envelopeLevel : channel.amplitude];
        if (level == 0.0)
            continue;
        if (channel.level != 0.0)
            channel.integral += channel.level * double(firstTick - channel.levelStart);
        if (highWraps > 0)
            channel.integral += level * highTicks;
        channel.level = m_noiseOutput ? level : 0.0;
        channel.levelStart = lastTick;
        m_isHeard = true;
    }
}

// The next wraps of the envelope, with nothing else heard changing up to the last of them
// (an envelope played as the waveform, tone and noise off): the envelope stepped as many
// times, or up to where it settles, and each channel on it given the levels it went through.
void Psg3910::takeEnvelopeRun(uint64_t wraps)
{
    uint64_t every = m_envelope.stepsPerWrap();
    uint64_t first = m_envelope.nextWrap;
    double levelSum = 0.0; // the levels held between the first wrap and the last
    uint64_t taken = 1;
    envelopeStep();
    while (taken < wraps && !isEnvelopeSettled()) {
        levelSum += logAmps[m_envelopeLevel];
        envelopeStep();
        ++taken;
    }
    uint64_t last = first + (taken - 1) * every;
    m_envelope.wrapAt(last);
    if (isEnvelopeSettled())
        m_isEnvelopeHeard = false;

    uint64_t firstTick = stepTick(first);
    uint64_t lastTick = stepTick(last);
    double wrapTicks = double(every * stepTicks());
    double level = logAmps[m_envelopeLevel];
    for (Channel& channel : m_channels) {
        bool isOn = (channel.isToneDisabled || channel.toneOutput) && (channel.isNoiseDisabled || m_noiseOutput);
        if (!channel.isEnvelopeMode || !isOn)
            continue;
        if (channel.level != 0.0)
            channel.integral += channel.level * double(firstTick - channel.levelStart);
        if (levelSum != 0.0)
            channel.integral += levelSum * wrapTicks;
        channel.level = level;
        channel.levelStart = lastTick;
        m_isHeard = m_isHeard || level != 0.0 || levelSum != 0.0;
    }
}

void Psg3910::planNextEvent()
{
    uint64_t step = m_pendingStep;
    if (m_isNoiseHeard)
        step = std::min(step, m_noise.nextWrap);
    if (m_isEnvelopeHeard)
        step = std::min(step, m_envelope.nextWrap);
    for (const Channel& channel : m_channels)
        if (channel.isToneHeard)
            step = std::min(step, channel.tone.nextWrap);
    m_nextEventStep = step;
    m_nextEventTick = step == NO_STEP ? NO_STEP : stepTick(step);
}

// The wraps of one heard generator (the noise or the envelope) that come before any other
// heard change and before the present, when it wraps every `every` steps from step on: more
// than one is worth a run. endStep is the first step from the present on, found once.
uint64_t Psg3910::wrapsAlone(uint64_t step, uint64_t every, bool noiseToo, bool envelopeToo, uint64_t now,
                             uint64_t& endStep) const
{
    uint64_t other = m_pendingStep;
    if (noiseToo)
        other = std::min(other, m_noise.nextWrap);
    if (envelopeToo)
        other = std::min(other, m_envelope.nextWrap);
    for (const Channel& channel : m_channels)
        if (channel.isToneHeard)
            other = std::min(other, channel.tone.nextWrap);
    if (other <= step + every)
        return 0;
    if (endStep == NO_STEP)
        endStep = firstStepFrom(now);
    uint64_t end = std::min(other, endStep);
    return (end - 1 - step) / every + 1;
}

// Every heard step that starts before the present.
void Psg3910::runEvents(uint64_t now)
{
    uint64_t endStep = NO_STEP; // the first step from the present on, found when needed
    while (m_nextEventTick < now) {
        uint64_t step = m_nextEventStep;
        if (m_isNoiseHeard && m_noise.nextWrap == step) {
            // The noise alone moving: its wraps before the next other change taken at once.
            uint64_t wraps = wrapsAlone(step, m_noise.stepsPerWrap(), false, m_isEnvelopeHeard, now, endStep);
            if (wraps > 1) {
                takeNoiseRun(wraps);
                planNextEvent();
                continue;
            }
        }
        if (m_isEnvelopeHeard && m_envelope.nextWrap == step) {
            // Likewise the envelope alone moving.
            uint64_t wraps = wrapsAlone(step, m_envelope.stepsPerWrap(), m_isNoiseHeard, false, now, endStep);
            if (wraps > 1) {
                takeEnvelopeRun(wraps);
                planNextEvent();
                continue;
            }
        }
        takeStep(step);
        planNextEvent();
    }
}

void Psg3910::updateState()
{
    SoundMixer::catchUpSound();
    uint64_t now = emulationTime();
    m_lastUpdateTime = now;
    if (m_nextEventTick < now)
        runEvents(now);
}

void Psg3910::getOutputs(uint16_t out[3])
{
    updateState();
    uint64_t now = emulationTime();
    uint64_t span = now - m_lastOutputTime;
    m_lastOutputTime = now;
    if (!m_isHeard || span == 0) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    m_isHeard = false;
    for (int i = 0; i < 3; i++) {
        Channel& channel = m_channels[i];
        if (channel.level == 0.0 && channel.integral == 0.0) {
            out[i] = 0; // a channel at 0 never reads its levelStart
            continue;
        }
        double total = channel.integral + channel.level * double(now - channel.levelStart);
        double level = total / double(span) * 16383.0;
        out[i] = uint16_t(level < 0.0 ? 0 : level > 16383.0 ? 16383 : int(level));
        channel.integral = 0.0;
        channel.levelStart = now;
        m_isHeard = m_isHeard || channel.level != 0.0;
    }
}

// ---- Psg3910SoundSource ----

const EmuPropertyTable* Psg3910SoundSource::propertyTable() const
{
    using P = EmuProperties<Psg3910SoundSource>;
    static const EmuPropertyTable table(MixingSoundSource::propertyTable(), {
        P::link("psg", &Psg3910SoundSource::m_psg, "Psg3910"),
    });
    return &table;
}

uint64_t Psg3910SoundSource::getSample()
{
    if (!m_psg)
        return 0;
    uint16_t out[3];
    m_psg->getOutputs(out);
    if ((out[0] | out[1] | out[2]) == 0)
        return 0;
    int64_t a = out[0], b = out[1], c = out[2];
    // 64 bits: the volume has no range check.
    int64_t factor = getAmpFactor();
    int64_t left, right;
    if (m_isStereo) {
        left = (((3 * a) >> 1) + b + (c >> 1)) * factor / 100;
        right = ((a >> 1) + b + ((3 * c) >> 1)) * factor / 100;
    } else {
        left = right = (a + b + c) * factor / 100;
    }
    return packSample(left, right);
}

// ---- TurboSound ----

bool TurboSound::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (propertyName == "psg1" || propertyName == "psg2") {
        AddressableDevice* chip = findObjectOfClass<AddressableDevice>(values[0].asString(), "AddressableDevice");
        m_chips[propertyName == "psg1" ? 0 : 1] = chip;
        return chip != nullptr;
    }
    return false;
}

void TurboSound::writeByte(int addr, uint8_t value)
{
    if (addr != 0 && (value == 0xFE || value == 0xFF)) {
        m_selected = value & 1 ? 1 : 0;
        return;
    }
    if (AddressableDevice* chip = m_chips[m_selected])
        chip->writeByte(addr, value);
}

uint8_t TurboSound::readByte(int addr)
{
    AddressableDevice* chip = m_chips[m_selected];
    return chip ? chip->readByte(addr) : 0xFF;
}

uint8_t TurboSound::peekByte(int addr)
{
    AddressableDevice* chip = m_chips[m_selected];
    return chip ? chip->peekByte(addr) : 0xFF;
}
