// The root object "emulation": the program's scheduler and object index, the main-loop
// cycle with its speed control, the global objects and the requests devices post to the
// root.

#ifndef OVRIX_EMULATION_H
#define OVRIX_EMULATION_H

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "core/EmuObjects.h"
#include "core/ObjectIndex.h"
#include "core/Scheduler.h"

class Cpu;
class CmdLine;
class EmuConfig;
class EmuWindow;
class Platform;
class PrnWriter;
class MixerControls;
class WavReader;
enum class PalKeyCode;
enum class SysReq : int;

class Emulation : public ParentObject, public Scheduler, public ObjectIndex
{
public:
    // A bare root for tests: no global objects, no "ovrix.conf".
    explicit Emulation(CmdLine* cmdLine = nullptr);
    // The program's root: creates "config", "soundMixer", "wavReader" and "prnWriter",
    // reads "ovrix.conf" and starts a platform (or asks the host to quit).
    explicit Emulation(CmdLine& cmdLine);
    ~Emulation() override;

    bool setFrequency(int64_t freq) override;
    // The scheduler's run, then the sound mixer's samples up to its end: the host has every
    // sample of the run by then.
    void exec(uint64_t ticks, bool forced = false);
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

    uint64_t getEffectiveFrequency() const { return m_effectiveFrequency; }
    int getSampleRate() const { return m_sampleRate; }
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
    void restoreFocus();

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
    void setSoundMixer(EmuObject* soundMixer);
    EmuObject* getSoundMixer() const { return m_soundMixer; }

private:
    std::vector<MissingFile> m_missingFiles;
    void deleteAllPlatforms();
    void choosePlatformRequest(EmuWindow* window, Platform* platform);
    void chooseConfigurationRequest(EmuWindow* window, Platform* platform);
    MixerControls* mixer() const { return m_mixerControls; }
    void informSoundMixer(uint64_t freq);
    void drawPlatforms();
    bool showDebuggerFor(Cpu* cpu) override;

    uint64_t m_curHostTime = 0;
    uint64_t m_prevHostTime = 0; // 0 until the first cycle has run
    uint64_t m_timeSinceLastDraw = 0;
    bool m_isScreenUpdateRequested = false;
    bool m_isFullThrottle = false;
    double m_savedSpeedFactor = 1.0;
    double m_curSpeedFactor = 1.0;
    int m_speedGrade = 0;
    uint64_t m_effectiveFrequency = 0;
    int m_maxFps = 0;
    bool m_vsync = true;
    int m_sampleRate = 48000;
    // Frames handed to the window a second at full throttle, at most: a display's refresh.
    static constexpr int c_fullThrottleMaxFps = 60;
    std::list<Platform*> m_platformList;
    EmuObject* m_soundMixer = nullptr;
    MixerControls* m_mixerControls = nullptr; // the same object, or null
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

    // Full-throttle passes per cycle, averaged over about three cycles. Kept fractional
    // so that the average settles on the pass count instead of below it.
    double m_avgNn = 1.0;
};

// The program's one root, for the host's entry points and the program's start. Objects
// reach theirs through EmuContext, which the root installs.
extern Emulation* g_emulation;

#endif // OVRIX_EMULATION_H
