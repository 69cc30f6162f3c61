#include "devices/sound/SoundSource.h"

#include "devices/sound/SoundMixer.h"

namespace {

// The mixer is looked up each time rather than kept: a source must not reach through a
// stale pointer when the mixer went first at shutdown.
SoundMixer* soundMixer()
{
    return dynamic_cast<SoundMixer*>(EmuObject::findObj("soundMixer"));
}

} // namespace

// ---- SoundSource ----

SoundSource::SoundSource()
{
    if (SoundMixer* mixer = soundMixer())
        mixer->addSoundSource(this);
}

SoundSource::~SoundSource()
{
    if (SoundMixer* mixer = soundMixer())
        mixer->removeSoundSource(this);
}

uint64_t SoundSource::now()
{
    return masterClock();
}

uint64_t SoundSource::wake()
{
    m_isSteady = false;
    SoundMixer::outputChanges();
    return SoundMixer::getLastSampleClock();
}

uint64_t SoundSource::getSample()
{
    // Volume has no range check; 64 bits keep an extreme one from overflowing.
    int64_t value = int64_t(calcValue()) * m_ampFactor / 100;
    return packSample(value, value);
}

void SoundSource::setSteady(int level)
{
    SoundMixer::outputChanges();
    m_isSteady = true;
    m_steadyLevel = level;
    int64_t value = int64_t(level) * m_ampFactor / 100;
    m_steadySample = packSample(value, value);
}

void SoundSource::setVolume(int volume)
{
    SoundMixer::catchUpSound();
    m_volume = volume;
    updateAmpFactor();
}

void SoundSource::setNegative(bool negative)
{
    SoundMixer::catchUpSound();
    m_isNegative = negative;
    updateAmpFactor();
}

void SoundSource::setMuted(bool muted)
{
    SoundMixer::catchUpSound();
    m_isMuted = muted;
    updateAmpFactor();
}

void SoundSource::updateAmpFactor()
{
    if (m_isMuted)
        m_ampFactor = 0;
    else
        m_ampFactor = m_isNegative ? -m_volume : m_volume;
    if (m_isSteady)
        setSteady(m_steadyLevel);
}

const EmuPropertyTable* SoundSource::propertyTable() const
{
    using P = EmuProperties<SoundSource>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::integer(
            "volume", [](SoundSource& source, int64_t volume) { source.setVolume(int(volume)); }, nullptr),
        P::yesNo("muted", &SoundSource::setMuted, &SoundSource::m_isMuted),
        P::words<bool>("polarity", {{"positive", false}, {"negative", true}}, &SoundSource::setNegative, nullptr),
    });
    return &table;
}

// ---- MixingSoundSource ----

const EmuPropertyTable* MixingSoundSource::propertyTable() const
{
    using P = EmuProperties<MixingSoundSource>;
    static const EmuPropertyTable table(SoundSource::propertyTable(), {
        P::words<bool>("mixing", {{"mono", false}, {"stereo", true}}, &MixingSoundSource::m_isStereo,
                       &MixingSoundSource::m_isStereo),
    });
    return &table;
}

// ---- GeneralSoundSource ----

void GeneralSoundSource::initConnections()
{
    registerInput("input", [this](unsigned value) { setValue(int(value)); });
}

void GeneralSoundSource::updateStats()
{
    // At one level since before the mixer's last sample: as that sample left it.
    if (isSteady()) {
        m_lastSampleTime = m_lastChangeTime = wake();
        m_highTime = 0;
    }
    uint64_t time = now();
    if (m_level)
        m_highTime += time - m_lastChangeTime;
    m_lastChangeTime = time;
}

void GeneralSoundSource::setValue(int level)
{
    SoundMixer::catchUpSound();
    updateStats();
    m_level = level;
}

int GeneralSoundSource::calcValue()
{
    updateStats();
    uint64_t time = now();
    uint64_t elapsed = time - m_lastSampleTime;
    int result = 0;
    if (elapsed != 0 && m_highTime != 0) // a silent period needs no division
        result = int(m_highTime * 0x3FFF / elapsed);
    m_highTime = 0;
    m_lastSampleTime = time;
    return result;
}

uint64_t GeneralSoundSource::getSample()
{
    uint64_t sample = SoundSource::getSample();
    // A period of one level throughout (the periods are never empty).
    setSteady(m_level ? 0x3FFF : 0);
    return sample;
}

// ---- Covox ----

// A shift outside 0..31 would be undefined on the 64-bit quotient; clamp it.
Covox::Covox(int shift) : m_shift(shift < 0 ? 0 : shift > 31 ? 31 : shift)
{
}

EmuObject* Covox::create(const EmuValuesList& parameters)
{
    return new Covox(int(parameters[0].asInt()));
}

void Covox::updateStats()
{
    // At one value since before the mixer's last sample: as that sample left it.
    if (isSteady()) {
        m_lastSampleTime = m_lastChangeTime = wake();
        m_integral = 0;
    }
    uint64_t time = now();
    m_integral += int64_t(time - m_lastChangeTime) * m_value;
    m_lastChangeTime = time;
}

void Covox::setValue(int value)
{
    SoundMixer::catchUpSound();
    updateStats();
    m_value = value;
}

int Covox::calcValue()
{
    if (isSteady()) {
        m_lastSampleTime = m_lastChangeTime = wake();
        m_integral = 0;
    }
    uint64_t time = now();
    uint64_t elapsed = time - m_lastSampleTime;
    int result = 0;
    if (elapsed != 0) {
        int64_t total = m_integral + int64_t(time - m_lastChangeTime) * m_value;
        result = int((total * 0x3FFF / int64_t(elapsed)) >> m_shift);
    }
    m_integral = 0;
    m_lastChangeTime = time;
    m_lastSampleTime = time;
    return result;
}

uint64_t Covox::getSample()
{
    uint64_t sample = SoundSource::getSample();
    // A period of one value throughout: the integral over the period is the value times its
    // length, divided by it again.
    setSteady(int((int64_t(m_value) * 0x3FFF) >> m_shift));
    return sample;
}
