#include "core/Emulation.h"

#include <algorithm>
#include <cmath>

#include "core/EmuConfig.h"
#include "core/Platform.h"
#include "devices/io/PrnWriter.h"
#include "devices/sound/SoundMixer.h"
#include "devices/tape/WavReader.h"
#include "host/Pal.h"

Emulation* g_emulation = nullptr;

Emulation::Emulation(CmdLine* cmdLine) : m_cmdLine(cmdLine)
{
    g_emulation = this;
    addObject(this);
    setName("emulation");
}

Emulation::~Emulation()
{
    deleteAllPlatforms();
    delete m_config;
    m_config = nullptr;
    delete m_wavReader;
    m_wavReader = nullptr;

    // What the index still holds: "prnWriter" and the objects of the main configuration.
    // The mixer goes last, as any of them may still have a sound source registered with
    // it. The index is re-read after each deletion: an object may delete others it owns.
    EmuObject* ownMixer = m_ownsSoundMixer ? m_soundMixer : nullptr;
    m_deletingObjects = true;
    for (size_t i = 0; i < m_objects.size();) {
        EmuObject* obj = m_objects[i];
        if (!obj || obj == this || obj == ownMixer) {
            ++i;
            continue;
        }
        delete obj; // its destructor takes it off the index
    }
    m_prnWriter = nullptr;
    m_soundMixer = nullptr;
    delete ownMixer;

    m_objects.clear();
    m_objectPositions.clear();
    m_objectsByName.clear();
    g_emulation = nullptr;
}

bool Emulation::setFrequency(int64_t freq)
{
    if (freq <= 0)
        return false;
    m_frequency = freq;
    updateFrequency();
    return true;
}

SoundMixer* Emulation::mixer() const
{
    return dynamic_cast<SoundMixer*>(m_soundMixer);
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

void Emulation::addObject(EmuObject* obj)
{
    if (!m_objectPositions.emplace(obj, m_objects.size()).second)
        return;
    m_objects.push_back(obj);
    indexName(obj, obj->name());
}

void Emulation::removeObject(EmuObject* obj)
{
    auto it = m_objectPositions.find(obj);
    if (it == m_objectPositions.end())
        return;
    unindexName(obj, obj->name());
    m_objects[it->second] = nullptr;
    m_objectPositions.erase(it);
    // Compacted when half is holes, so that removing every object costs linear time.
    if (++m_removedObjects * 2 > m_objects.size() && m_objects.size() > 64 && !m_deletingObjects) {
        m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), nullptr), m_objects.end());
        for (size_t i = 0; i < m_objects.size(); i++)
            m_objectPositions[m_objects[i]] = i;
        m_removedObjects = 0;
    }
}

void Emulation::indexName(EmuObject* obj, const std::string& name)
{
    if (name.empty())
        return;
    // Kept in the order the objects were added: the first of a name is the one found.
    std::vector<EmuObject*>& named = m_objectsByName[name];
    size_t position = m_objectPositions[obj];
    auto at = std::find_if(named.begin(), named.end(),
                           [&](EmuObject* other) { return m_objectPositions[other] > position; });
    named.insert(at, obj);
}

void Emulation::unindexName(EmuObject* obj, const std::string& name)
{
    auto it = m_objectsByName.find(name);
    if (it == m_objectsByName.end())
        return;
    std::vector<EmuObject*>& named = it->second;
    named.erase(std::remove(named.begin(), named.end(), obj), named.end());
    if (named.empty())
        m_objectsByName.erase(it);
}

void Emulation::objectRenamed(EmuObject* obj, const std::string& oldName, const std::string& newName)
{
    if (m_objectPositions.count(obj) == 0)
        return;
    unindexName(obj, oldName);
    indexName(obj, newName);
}

EmuObject* Emulation::findObject(const std::string& objName) const
{
    auto it = m_objectsByName.find(objName);
    return it == m_objectsByName.end() ? nullptr : it->second.front();
}

// ---- Scheduler ----

void Emulation::registerActiveDevice(IActive* device)
{
    m_activeDevicesList.push_back(device);
    m_nActiveDevices = int(m_activeDevicesList.size());
    ++m_listVersion;
    ++IActive::s_clockEpoch;
}

void Emulation::unregisterActiveDevice(IActive* device)
{
    m_activeDevicesList.erase(std::remove(m_activeDevicesList.begin(), m_activeDevicesList.end(), device),
                              m_activeDevicesList.end());
    m_nActiveDevices = int(m_activeDevicesList.size());
    ++m_listVersion;
    ++IActive::s_clockEpoch;
}

bool Emulation::isServedBefore(const IActive* a, const IActive* b) const
{
    for (const IActive* device : m_activeDevicesList) {
        if (device == b)
            return false;
        if (device == a)
            return std::find(m_activeDevicesList.begin(), m_activeDevicesList.end(), b) != m_activeDevicesList.end();
    }
    return false;
}

void Emulation::exec(uint64_t ticks, bool forced)
{
    if (m_isPaused)
        return;

    uint64_t target = m_curClock + ticks - m_overshoot;
    bool stoppedForDebugger = forced ? runScheduler<true>(target) : runScheduler<false>(target);
    if (stoppedForDebugger) {
        showDebuggerForRequest();
        return;
    }
    m_overshoot = m_curClock - target;

    if (m_debugReqCpu && !forced)
        showDebuggerForRequest();
}

// The innermost loop of the program: one pass per event of every device.
//
// A pass picks the device with the earliest clock (the earlier registered on a tie) and
// also notes the last clock at which that device would still be picked over all the
// others. While its next event stays within that limit it is served again without a new
// scan, as long as nothing a scan would see has changed: the list of devices, a debug
// request, a clock moved back, a device woken or suspended (the clock epoch). A clock
// that another device only moves forward cannot change the choice.
template <bool t_forced> bool Emulation::runScheduler(uint64_t target)
{
    IActive* lastServed = nullptr;
    uint64_t lastServedClock = 0;
    unsigned listVersion = m_listVersion;
    while (m_curClock < target) {
        if (!t_forced && m_debugReqCpu)
            return true;

        // Devices may join or leave the list inside operate(): read it afresh every pass.
        IActive* const* device = m_activeDevicesList.data();
        IActive* const* end = device + m_nActiveDevices;
        IActive* next = nullptr;
        uint64_t nextClock = UINT64_MAX; // a device parked at the maximum is never picked
        uint64_t lastClockServed = 0;    // last clock at which next still goes first
        for (; device != end; ++device) {
            if ((*device)->m_isSuspended)
                continue;
            uint64_t clock = (*device)->m_curClock;
            if (clock < nextClock) {
                // Every device seen so far is earlier in the list and wins a tie.
                lastClockServed = nextClock - 1;
                next = *device;
                nextClock = clock;
            } else if (clock < lastClockServed) {
                // Later in the list: next goes first up to and including this clock.
                lastClockServed = clock;
            }
        }
        if (!next) {
            // Nothing to serve: the time passes idle.
            m_curClock = target;
            break;
        }

        // A step that left the device's clock where it was would have it served at the
        // same instant forever and freeze the program: such a step costs one tick. (The
        // list version tells a new device at a freed address from the one served.)
        if (next == lastServed && nextClock <= lastServedClock && listVersion == m_listVersion) {
            next->m_curClock = m_curClock + 1;
            lastServed = nullptr;
            continue;
        }

        lastServed = next;
        listVersion = m_listVersion;
        if (!m_isBatching)
            lastClockServed = nextClock;
        // Joining, leaving, suspending and debug requests move the epoch on too: one test
        // per event.
        const unsigned clockEpoch = IActive::s_clockEpoch;
        uint64_t now = m_curClock;
        do {
            // A device may be behind (woken with an old clock): it catches up, time stays.
            if (nextClock > now)
                now = nextClock;
            m_curClock = now;
            lastServedClock = nextClock;
            next->operate();
            if (now >= target || clockEpoch != IActive::s_clockEpoch)
                break;
            nextClock = next->m_curClock;
            // A step that took no time goes back to the pass above, which charges it.
        } while (nextClock > lastServedClock && nextClock <= lastClockServed);
    }
    return false;
}

void Emulation::catchUp(IActive* const* devices, int count, uint64_t clock)
{
    uint64_t present = m_curClock;
    while (!m_debugReqCpu) {
        int nextIndex = -1;
        uint64_t nextClock = clock;
        for (int i = 0; i < count; i++) {
            if (!devices[i]->m_isSuspended && devices[i]->m_curClock < nextClock) {
                nextIndex = i;
                nextClock = devices[i]->m_curClock;
            }
        }
        if (nextIndex < 0)
            break;
        IActive* next = devices[nextIndex];
        // The last clock at which next still goes first: before every other device's clock,
        // or at it where next comes earlier in the array.
        uint64_t lastClockServed = clock - 1;
        for (int i = 0; i < count; i++) {
            if (i == nextIndex || devices[i]->m_isSuspended)
                continue;
            uint64_t last = devices[i]->m_curClock - (i < nextIndex ? 1 : 0);
            if (last < lastClockServed)
                lastClockServed = last;
        }
        // As in the scheduler: served again while nothing a scan would see has changed.
        const unsigned clockEpoch = IActive::s_clockEpoch;
        if (next->operateUntil(lastClockServed, m_curClock, &m_debugReqCpu))
            continue;
        do {
            m_curClock = nextClock;
            next->operate();
            // A step that took no time costs one tick, as in the scheduler.
            if (next->m_curClock == nextClock)
                next->m_curClock = nextClock + 1;
            nextClock = next->m_curClock;
        } while (nextClock <= lastClockServed && clockEpoch == IActive::s_clockEpoch && !m_debugReqCpu);
    }
    m_curClock = present;
}

void Emulation::showDebuggerForRequest()
{
    m_overshoot = 0;
    if (Platform* platform = platformByCpu(m_debugReqCpu))
        platform->showDebugger();
    else
        m_debugReqCpu = nullptr; // no platform owns it: kept, it would stop every later run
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
    if (!m_isPaused)
        exec(ticks, false);
    if (!m_isFullThrottle)
        return;

    uint32_t budget = (delta * 7u) >> 3;
    int passes = 1;
    while (uint64_t(palGetCounter() - t0) < budget) {
        ++passes;
        if (!m_isPaused)
            exec(ticks, false);
    }
    // Rounded, not truncated: the integer running average settles two passes below the
    // pass count, and the sound would fall behind the emulation.
    m_avgNn = (double(passes) + 2.0 * m_avgNn) / 3.0;
    informSoundMixer(uint64_t(getAvgPasses()) * uint64_t(m_frequency > 0 ? m_frequency : 0));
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
    m_effectiveFrequency = m_frequency > 0 ? uint64_t(double(m_frequency) * m_curSpeedFactor) : 0;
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
    if (m_isPaused)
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
