// The root object "emulation": object index, scheduler list, emulated time and the
// master frequency, the main-loop cycle with its speed control, and the requests
// devices post to the root.

#ifndef OVRIX_EMULATION_H
#define OVRIX_EMULATION_H

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/EmuObjects.h"

class Cpu;
class CmdLine;
class EmuConfig;
class EmuWindow;
class Platform;
class PrnWriter;
class SoundMixer;
class WavReader;
enum class PalKeyCode;
enum class SysReq : int;

class Emulation : public ParentObject
{
public:
    // A bare root for tests: no global objects, no "ovrix.conf".
    explicit Emulation(CmdLine* cmdLine = nullptr);
    // The program's root: creates "config", "soundMixer", "wavReader" and "prnWriter",
    // reads "ovrix.conf" and starts a platform (or asks the host to quit).
    explicit Emulation(CmdLine& cmdLine);
    ~Emulation() override;

    bool setFrequency(int64_t freq) override;
    const EmuPropertyTable* propertyTable() const override;
    void addChild(EmuObject* child) override;

    // Data files (ROM images, fonts) that could not be read whole. The object that reads one
    // logs it and reports it here with the full name it looked under; a platform collects
    // those of its own configuration and tells the user of all of them at once when it starts.
    struct MissingFile {
        std::string fullName;
        int expectedSize; // bytes
        int foundSize;    // -1: no file at all
    };
    void reportMissingFile(const std::string& fullName, int expectedSize, int foundSize);
    std::vector<MissingFile> takeMissingFiles();

    // Object index
    void addObject(EmuObject* obj);
    void removeObject(EmuObject* obj);
    // The first object added of those with the name (a configuration of n objects is built
    // in time linear in n: the index is kept by name).
    EmuObject* findObject(const std::string& objName) const;
    // EmuObject::setName tells the index before the name changes.
    void objectRenamed(EmuObject* obj, const std::string& oldName, const std::string& newName);

    // Scheduler list
    void registerActiveDevice(IActive* device);
    void unregisterActiveDevice(IActive* device);
    // Whether a wins a tie of clocks with b (the one registered first); false when
    // either is not in the list.
    bool isServedBefore(const IActive* a, const IActive* b) const;

    uint64_t getCurClock() const { return m_curClock; }
    int64_t getFrequency() const { return m_frequency; }
    uint64_t getEffectiveFrequency() const { return m_effectiveFrequency; }
    int getSampleRate() const { return m_sampleRate; }
    bool getPausedState() const { return m_isPaused; }
    bool getVsync() const { return m_vsync; }
    int getFrameRate() const { return m_maxFps; }
    CmdLine* getCmdLine() const { return m_cmdLine; }
    const std::list<Platform*>& getPlatforms() const { return m_platformList; }
    const std::list<Platform*>& getPlatformList() const { return m_platformList; }

    // Global objects (null in a bare root)
    EmuConfig* getConfig() const { return m_config; }
    WavReader* getWavReader() const { return m_wavReader; }
    // A bare root has none: a test gives it one, which the root then owns.
    void attachWavReader(WavReader* wavReader) { m_wavReader = wavReader; }
    PrnWriter* getPrnWriter() const { return m_prnWriter; }

    // Platforms
    bool runPlatform(const std::string& objName);
    void newPlatform(const std::string& objName);
    void checkPlatforms();
    void reportDroppedPlatform();
    Platform* platformByWindow(const EmuWindow* window) const;
    Platform* platformByCpu(const Cpu* cpu) const;
    Platform* getActivePlatform() const { return m_activePlatform; }
    bool isPlatformCreatedFromCmdLine() const { return m_platformCreatedFromCmdLine; }
    // Called by a platform's destructor: forgets every pointer into it.
    void platformDeleted(Platform* platform);
    void processCmdLine();
    void sysReq(EmuWindow* window, SysReq request);

    // Host events
    void processKey(EmuWindow* window, PalKeyCode key, bool pressed, unsigned unicodeKey = 0);
    void resetKeys(EmuWindow* window);
    void dropFile(EmuWindow* window, const std::string& fileName);
    void setWndFocus(EmuWindow* window);

    // Debugger options, copied by the debugger window each time it draws
    bool getDebug8080MnemoUpperCase() const { return m_debug8080MnemoUpperCase; }
    bool getDebugZ80MnemoUpperCase() const { return m_debugZ80MnemoUpperCase; }
    bool getDebugForceZ80Mnemonics() const { return m_debugForceZ80Mnemonics; }
    bool getDebugSwapF5F9() const { return m_debugSwapF5F9; }
    bool getDebugResetKeys() const { return m_debugResetKeys; }

    // Requests from objects
    void screenUpdateReq() { m_isScreenUpdateRequested = true; }
    bool isScreenUpdateRequested() const { return m_isScreenUpdateRequested; }
    void debugRequest(Cpu* cpu)
    {
        m_debugReqCpu = cpu;
        ++IActive::s_clockEpoch; // ends a run of events of one device
    }
    Cpu* getDebugRequest() const { return m_debugReqCpu; }
    void restoreFocus();

    // The scheduler: serves the device with the earliest next event for ticks master
    // ticks. A forced run ignores a pending debug request; nothing runs while paused.
    void exec(uint64_t ticks, bool forced = false);
    // Runs devices kept out of the scheduler list (a card run lazily) through their events
    // before clock, the earliest first (the earlier in the array on a tie), each with the
    // present set to its own clock as the scheduler sets it; the present is restored after.
    // Stops early at a debug request.
    void catchUp(IActive* const* devices, int count, uint64_t clock);
    // Serving the earliest device again without a new scan while no other can come first
    // (on by default). Off, every event takes a full scan: the plain order to compare with.
    void setBatching(bool on) { m_isBatching = on; }
    // Master ticks by which the last run passed its target; carried into the next run.
    uint64_t getOvershoot() const { return m_overshoot; }

    // One host cycle (every 2 ms): host time to master ticks, frame pacing, full throttle.
    void mainLoopCycle();
    void draw();

    // Speed control. The saved factor is the user's choice (grade or normal), the current
    // factor the one in force; the effective frequency is the master frequency times the
    // current factor and is handed to the sound mixer on every change.
    void updateFrequency();
    void setFrameRate(int maxFps) { m_maxFps = maxFps; }
    void setVsync(bool vsync);
    void setSampleRate(int sampleRate);
    void setSpeedByGrade(int grade);
    void setTemporarySpeedUpFactor(unsigned factor);
    void setTemporarySpeedUpFactorDbl(double factor);
    void speedUp();
    void speedDown();
    void speedUpFine();
    void speedDownFine();
    void speedNormal();
    void fastForwardOn();
    void fastForwardOff();
    void fullThrottleOn();
    void setPaused(bool paused) { m_isPaused = paused; }
    void togglePause() { m_isPaused = !m_isPaused; }
    int getSpeedGrade() const { return m_speedGrade; }
    double getSavedSpeedFactor() const { return m_savedSpeedFactor; }
    double getCurSpeedFactor() const { return m_curSpeedFactor; }
    bool isFullThrottle() const { return m_isFullThrottle; }
    // 0 while paused, -1 at full throttle, otherwise the current speed factor.
    double getEmulationSpeedFactor() const;
    // The running average of scheduler passes per cycle at full throttle, rounded.
    int getAvgPasses() const;

    // The sound mixer "soundMixer" that follows every change of the effective frequency.
    // The root creates and owns it; until then no mixer is informed.
    void setSoundMixer(EmuObject* soundMixer) { m_soundMixer = soundMixer; }
    EmuObject* getSoundMixer() const { return m_soundMixer; }

private:
    std::vector<MissingFile> m_missingFiles;
    void deleteAllPlatforms();
    void choosePlatformRequest(EmuWindow* window, Platform* platform);
    void chooseConfigurationRequest(EmuWindow* window, Platform* platform);
    SoundMixer* mixer() const;
    void informSoundMixer(uint64_t freq);
    // Serves devices until the target time; true when it stopped for a debug request.
    template <bool t_forced> bool runScheduler(uint64_t target);
    void drawPlatforms();
    void showDebuggerForRequest();

    std::vector<IActive*> m_activeDevicesList;
    int m_nActiveDevices = 0;
    uint64_t m_overshoot = 0;
    uint64_t m_curHostTime = 0;
    uint64_t m_prevHostTime = 0; // 0 until the first cycle has run
    uint64_t m_timeSinceLastDraw = 0;
    Cpu* m_debugReqCpu = nullptr;
    bool m_isScreenUpdateRequested = false;
    bool m_isFullThrottle = false;
    bool m_isPaused = false;
    double m_savedSpeedFactor = 1.0;
    double m_curSpeedFactor = 1.0;
    int m_speedGrade = 0;
    int64_t m_frequency = 0;
    uint64_t m_effectiveFrequency = 0;
    int m_maxFps = 0;
    bool m_vsync = true;
    int m_sampleRate = 48000;
    // Every object in the order added; a removed one leaves a null until the vector is
    // compacted. Each object's position, and the named ones by name in the order added.
    // Frames handed to the window a second at full throttle, at most: a display's refresh.
    static constexpr int c_fullThrottleMaxFps = 60;
    std::vector<EmuObject*> m_objects;
    std::unordered_map<const EmuObject*, size_t> m_objectPositions;
    std::unordered_map<std::string, std::vector<EmuObject*>> m_objectsByName;
    size_t m_removedObjects = 0;
    bool m_deletingObjects = false; // no compaction while the destructor walks the vector
    void indexName(EmuObject* obj, const std::string& name);
    void unindexName(EmuObject* obj, const std::string& name);
    std::list<Platform*> m_platformList;
    uint64_t m_curClock = 0;
    EmuObject* m_soundMixer = nullptr;
    CmdLine* m_cmdLine = nullptr;

    EmuConfig* m_config = nullptr;
    WavReader* m_wavReader = nullptr;
    PrnWriter* m_prnWriter = nullptr;
    bool m_ownsSoundMixer = false;
    Platform* m_activePlatform = nullptr;
    bool m_platformCreatedFromCmdLine = false;
    std::string m_droppedPlatformError; // why runPlatform dropped its platform, for checkPlatforms
    bool m_debug8080MnemoUpperCase = true;
    bool m_debugZ80MnemoUpperCase = false;
    bool m_debugForceZ80Mnemonics = false;
    bool m_debugSwapF5F9 = true;
    bool m_debugResetKeys = true;

    bool m_isBatching = true;
    // Bumped whenever a device joins or leaves the scheduler list.
    unsigned m_listVersion = 0;
    // Full-throttle passes per cycle, averaged over about three cycles. Kept fractional
    // so that the average settles on the pass count instead of below it.
    double m_avgNn = 1.0;
};

extern Emulation* g_emulation;

#endif // OVRIX_EMULATION_H
