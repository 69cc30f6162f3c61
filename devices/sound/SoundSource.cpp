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

uint64_t SoundSource::getSample()
{
    // Volume has no range check; 64 bits keep an extreme one from overflowing.
    int64_t value = int64_t(calcValue()) * m_ampFactor / 100;
    return packSample(value, value);
}

void SoundSource::setVolume(int volume)
{
    m_volume = volume;
    updateAmpFactor();
}

void SoundSource::setNegative(bool negative)
{
    m_isNegative = negative;
    updateAmpFactor();
}

void SoundSource::setMuted(bool muted)
{
    m_isMuted = muted;
    updateAmpFactor();
}

void SoundSource::updateAmpFactor()
{
    if (m_isMuted)
        m_ampFactor = 0;
    else
        m_ampFactor = m_isNegative ? -m_volume : m_volume;
}

bool SoundSource::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (EmuObject::setProperty(propertyName, values))
        return true;
    if (propertyName == "volume") {
        if (!values[0].isInt())
            return false;
        setVolume(int(values[0].asInt()));
        return true;
    }
    if (propertyName == "muted") {
        bool muted = false;
        if (!setYesNo(values, muted))
            return false;
        setMuted(muted);
        return true;
    }
    if (propertyName == "polarity") {
        const std::string& word = values[0].asString();
        if (word != "positive" && word != "negative")
            return false;
        setNegative(word == "negative");
        return true;
    }
    return false;
}

std::string SoundSource::getPropertyStringValue(const std::string& propertyName)
{
    std::string res = EmuObject::getPropertyStringValue(propertyName);
    if (!res.empty())
        return res;
    if (propertyName == "muted")
        return m_isMuted ? "yes" : "no";
    return "";
}

// ---- MixingSoundSource ----

bool MixingSoundSource::setProperty(const std::string& propertyName, const EmuValuesList& values)
{
    if (SoundSource::setProperty(propertyName, values))
        return true;
    if (propertyName == "mixing") {
        const std::string& word = values[0].asString();
        if (word != "mono" && word != "stereo")
            return false;
        m_isStereo = word == "stereo";
        return true;
    }
    return false;
}

std::string MixingSoundSource::getPropertyStringValue(const std::string& propertyName)
{
    std::string res = SoundSource::getPropertyStringValue(propertyName);
    if (!res.empty())
        return res;
    if (propertyName == "mixing")
        return m_isStereo ? "stereo" : "mono";
    return "";
}

// ---- GeneralSoundSource ----

EmuObject* GeneralSoundSource::create(const EmuValuesList& parameters)
{
    (void)parameters;
    return new GeneralSoundSource;
}

void GeneralSoundSource::initConnections()
{
    registerInput("input", [this](unsigned value) { setValue(int(value)); });
}

void GeneralSoundSource::updateStats()
{
    uint64_t time = now();
    if (m_level)
        m_highTime += time - m_lastChangeTime;
    m_lastChangeTime = time;
}

void GeneralSoundSource::setValue(int level)
{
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
    uint64_t time = now();
    m_integral += int64_t(time - m_lastChangeTime) * m_value;
    m_lastChangeTime = time;
}

void Covox::setValue(int value)
{
    updateStats();
    m_value = value;
}

int Covox::calcValue()
{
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
