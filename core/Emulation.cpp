#include "core/Emulation.h"

#include <algorithm>
#include <cmath>

#include "core/EmuConfig.h"
#include "core/Platform.h"
#include "core/PlatformParts.h"
#include "host/Pal.h"

Emulation* g_emulation = nullptr;

Emulation::Emulation(CmdLine* cmdLine) : m_cmdLine(cmdLine)
{
    g_emulation = this;
    EmuContext::install(this, this, this);
    addObject(this);
    setName("emulation");
}

Emulation::~Emulation()
{
    deleteAllPlatforms();
    delete m_config;
    m_config = nullptr;
    PlatformParts::get().deleteWavReader(m_wavReader);
    m_wavReader = nullptr;

    // What the index still holds: "prnWriter" and the objects of the main configuration.
    // The mixer goes last, as any of them may still have a sound source registered with
    // it.
    EmuObject* ownMixer = m_ownsSoundMixer ? m_soundMixer : nullptr;
    deleteObjectsExcept(this, ownMixer);
    m_prnWriter = nullptr;
    setSoundMixer(nullptr);
    delete ownMixer;
    g_emulation = nullptr;
    EmuContext::install(nullptr, nullptr, nullptr);
}

bool Emulation::setFrequency(int64_t freq)
{
    if (freq <= 0)
        return false;
    setMasterFrequency(freq);
    updateFrequency();
    return true;
}

void Emulation::exec(uint64_t ticks, bool forced)
{
    Scheduler::exec(ticks, forced);
    if (m_mixerControls)
        m_mixerControls->catchUp();
}

void Emulation::setSoundMixer(EmuObject* soundMixer)
{
    m_soundMixer = soundMixer;
    m_mixerControls = dynamic_cast<MixerControls*>(soundMixer);
}

const EmuPropertyTable* Emulation::propertyTable() const
{
    using P = EmuProperties<Emulation>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::integer(
            "maxFps", [](Emulation& emulation, int64_t fps) { emulation.setFrameRate(int(fps)); }, nullptr),
        P::custom(
            "volume",
            [](Emulation& emulation, const EmuValuesList& values) {
                if (!values[0].isInt() || !emulation.mixer())
                    return false;
                emulation.mixer()->setVolume(int(values[0].asInt()));
                return true;
            },
            [](Emulation& emulation) {
                return emulation.mixer() ? std::to_string(emulation.mixer()->getVolume()) : std::string();
            }),
        P::yesNo("vsync", &Emulation::setVsync, nullptr),
        // Taken also when the host refuses the rate.
        P::integer(
            "sampleRate", [](Emulation& emulation, int64_t rate) { emulation.setSampleRate(int(rate)); }, nullptr),
        P::custom(
            "runPlatform",
            [](Emulation& emulation, const EmuValuesList& values) {
                // A platform the command line started wins over the file's own choice.
                if (!emulation.m_platformCreatedFromCmdLine)
                    emulation.runPlatform(values[0].asString());
                return true;
            },
            nullptr),
        P::custom(
            "processCmdLine",
            [](Emulation& emulation, const EmuValuesList&) {
                emulation.processCmdLine();
                return true;
            },
            nullptr),
        P::yesNo("debug8080MnemoUpperCase", &Emulation::m_debug8080MnemoUpperCase),
        P::yesNo("debugZ80MnemoUpperCase", &Emulation::m_debugZ80MnemoUpperCase),
        P::yesNo("debugForceZ80Mnemonics", &Emulation::m_debugForceZ80Mnemonics),
        P::yesNo("debugSwapF5F9", &Emulation::m_debugSwapF5F9),
        P::yesNo("debugResetKeys", &Emulation::m_debugResetKeys),
    });
    return &table;
}

bool Emulation::showDebuggerFor(Cpu* cpu)
{
    Platform* platform = platformByCpu(cpu);
    if (!platform)
        return false;
    platform->showDebugger();
    return true;
}

// ---- Main-loop cycle ----

void Emulation::draw()
{
    drawPlatforms();
    m_isScreenUpdateRequested = false;
    m_timeSinceLastDraw = 0;
}

void Emulation::drawPlatforms()
{
    for (Platform* platform : m_platformList)
        platform->draw();
}

void Emulation::mainLoopCycle()
{
    int64_t counterFreq = palGetCounterFreq();
    if (counterFreq <= 0)
        return;
    uint64_t freq = uint64_t(counterFreq);

    if (m_prevHostTime == 0) {
        // The first cycle covers 2 ms. A start exactly at 0 would read as "no cycle yet".
        m_prevHostTime = uint64_t(palGetCounter()) - freq / 500;
        if (m_prevHostTime == 0)
            m_prevHostTime = UINT64_MAX;
    }

    bool drawNow;
    // At full throttle the cycles follow back to back and each would show a frame: the
    // window is given no more than the display shows (the machine still draws every one).
    int maxFps = m_isFullThrottle && (m_maxFps <= 0 || m_maxFps > c_fullThrottleMaxFps) ? c_fullThrottleMaxFps : m_maxFps;
    if (m_isScreenUpdateRequested)
        drawNow = maxFps <= 0 || freq / uint64_t(maxFps) < m_timeSinceLastDraw;
    else
        drawNow = freq / 30 < m_timeSinceLastDraw;
    if (drawNow)
        draw();

    uint64_t now = uint64_t(palGetCounter());
    uint32_t delta = uint32_t(now - m_prevHostTime);
    m_timeSinceLastDraw += delta;
    m_curHostTime = now;
    // At most 1/20 s of emulation per cycle: after a stall no long catch-up.
    if (delta > freq / 20)
        delta = uint32_t(freq / 20);
    // At full throttle the host calls the cycles back to back, so each one's share would
    // shrink towards the cost of the cycle itself and the clock reads between the passes
    // would take over: a cycle there covers at least the 2 ms of the first one.
    if (m_isFullThrottle && delta < freq / 500)
        delta = uint32_t(freq / 500);
    uint64_t ticks = uint64_t(delta) * m_effectiveFrequency / freq;
    m_prevHostTime = now != 0 ? now : UINT64_MAX;

    int64_t t0 = palGetCounter();
    if (!getPausedState())
        exec(ticks, false);
    if (!m_isFullThrottle)
        return;

    uint32_t budget = (delta * 7u) >> 3;
    int passes = 1;
    while (uint64_t(palGetCounter() - t0) < budget) {
        ++passes;
        if (!getPausedState())
            exec(ticks, false);
    }
    // Rounded, not truncated: the integer running average settles two passes below the
    // pass count, and the sound would fall behind the emulation.
    m_avgNn = (double(passes) + 2.0 * m_avgNn) / 3.0;
    informSoundMixer(uint64_t(getAvgPasses()) * uint64_t(getFrequency() > 0 ? getFrequency() : 0));
}

int Emulation::getAvgPasses() const
{
    return int(std::lround(m_avgNn));
}

// ---- Speed control ----

void Emulation::informSoundMixer(uint64_t freq)
{
    if (m_soundMixer)
        m_soundMixer->setFrequency(int64_t(freq));
}

void Emulation::updateFrequency()
{
    m_effectiveFrequency = getFrequency() > 0 ? uint64_t(double(getFrequency()) * m_curSpeedFactor) : 0;
    informSoundMixer(m_effectiveFrequency);
}

void Emulation::setVsync(bool vsync)
{
    m_vsync = vsync;
    palSetVsync(vsync);
}

void Emulation::setSampleRate(int sampleRate)
{
    if (!palSetSampleRate(sampleRate))
        return;
    m_sampleRate = sampleRate;
    informSoundMixer(m_effectiveFrequency);
}

void Emulation::setSpeedByGrade(int grade)
{
    // Twelve-tone steps 2^(i/12), four decimals: four grades per major third, twelve per
    // doubling, -48..48 spanning 1/16 to 16 times normal speed.
    static const double c_steps[12] = {1.0,    1.0595, 1.1225, 1.1892, 1.2599, 1.3348,
                                       1.4142, 1.4983, 1.5874, 1.6818, 1.7818, 1.8877};
    grade = std::clamp(grade, -48, 48);
    m_speedGrade = grade;
    double factor = 1.0;
    if (grade != 0) {
        int m = grade < 0 ? -grade : grade;
        factor = double(1 << (m / 12)) * c_steps[m % 12];
        if (grade < 0)
            factor = 1.0 / factor;
    }
    m_savedSpeedFactor = factor;
    m_curSpeedFactor = factor;
    updateFrequency();
}

void Emulation::setTemporarySpeedUpFactor(unsigned factor)
{
    m_curSpeedFactor = factor == 0 ? m_savedSpeedFactor : double(factor);
    updateFrequency();
}

void Emulation::setTemporarySpeedUpFactorDbl(double factor)
{
    // 0 ends the speed-up, as for the integer form.
    m_curSpeedFactor = factor > 0.0 ? factor : m_savedSpeedFactor;
    updateFrequency();
}

void Emulation::speedUp()
{
    setSpeedByGrade(m_speedGrade > 43 ? 48 : m_speedGrade + 4);
}

void Emulation::speedDown()
{
    setSpeedByGrade(m_speedGrade < -43 ? -48 : m_speedGrade - 4);
}

void Emulation::speedUpFine()
{
    setSpeedByGrade(m_speedGrade > 47 ? m_speedGrade : m_speedGrade + 1);
}

void Emulation::speedDownFine()
{
    setSpeedByGrade(m_speedGrade < -47 ? m_speedGrade : m_speedGrade - 1);
}

void Emulation::speedNormal()
{
    setSpeedByGrade(0);
}

void Emulation::fastForwardOn()
{
    m_curSpeedFactor = m_savedSpeedFactor <= 4.0 ? m_savedSpeedFactor * 4.0 : 16.0;
    updateFrequency();
}

void Emulation::fastForwardOff()
{
    m_isFullThrottle = false;
    m_curSpeedFactor = m_savedSpeedFactor;
    updateFrequency();
}

void Emulation::fullThrottleOn()
{
    m_isFullThrottle = true;
    m_curSpeedFactor = 1.0;
    updateFrequency();
}

double Emulation::getEmulationSpeedFactor() const
{
    if (getPausedState())
        return 0.0;
    if (m_isFullThrottle)
        return -1.0;
    return m_curSpeedFactor;
}

void Emulation::reportMissingFile(const std::string& fullName, int expectedSize, int foundSize)
{
    m_missingFiles.push_back({fullName, expectedSize, foundSize});
}

std::vector<Emulation::MissingFile> Emulation::takeMissingFiles()
{
    std::vector<MissingFile> files;
    files.swap(m_missingFiles);
    return files;
}
