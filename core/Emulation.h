// The root object "emulation": object index, scheduler list, emulated time and the
// master frequency, and the requests devices post to the root.

#ifndef OVRIX_EMULATION_H
#define OVRIX_EMULATION_H

#include <cstdint>
#include <string>
#include <vector>

#include "EmuObjects.h"

class Cpu;
class CmdLine;

class Emulation : public ParentObject
{
public:
    explicit Emulation(CmdLine* cmdLine = nullptr);
    ~Emulation() override;

    bool setFrequency(int64_t freq) override;
    bool setProperty(const std::string& propertyName, const EmuValuesList& values) override;
    std::string getPropertyStringValue(const std::string& propertyName) override;
    void addChild(EmuObject* child) override;

    // Object index
    void addObject(EmuObject* obj);
    void removeObject(EmuObject* obj);
    EmuObject* findObject(const std::string& objName) const;

    // Scheduler list
    void registerActiveDevice(IActive* device);
    void unregisterActiveDevice(IActive* device);

    uint64_t getCurClock() const { return m_curClock; }
    int64_t getFrequency() const { return m_frequency; }
    int getSampleRate() const { return m_sampleRate; }
    bool getPausedState() const { return m_isPaused; }
    bool getVsync() const { return m_vsync; }
    CmdLine* getCmdLine() const { return m_cmdLine; }

    // Requests from objects
    void screenUpdateReq() { m_isScreenUpdateRequested = true; }
    void debugRequest(Cpu* cpu) { m_debugReqCpu = cpu; }
    Cpu* getDebugRequest() const { return m_debugReqCpu; }
    void restoreFocus();
    void setTemporarySpeedUpFactor(unsigned factor);
    void setTemporarySpeedUpFactorDbl(double factor);

    // Runs the scheduler until the current time reaches the given time (master ticks).
    void exec(uint64_t ticks, bool forced = false);

private:
    std::vector<IActive*> m_activeDevicesList;
    int m_nActiveDevices = 0;
    uint64_t m_overshoot = 0;
    Cpu* m_debugReqCpu = nullptr;
    bool m_isScreenUpdateRequested = false;
    bool m_isPaused = false;
    bool m_vsync = false;
    double m_savedSpeedFactor = 1.0;
    double m_curSpeedFactor = 1.0;
    int64_t m_frequency = 0;
    uint64_t m_effectiveFrequency = 0;
    int m_sampleRate = 48000;
    std::vector<EmuObject*> m_objects;
    uint64_t m_curClock = 0;
    CmdLine* m_cmdLine = nullptr;
};

extern Emulation* g_emulation;

#endif // OVRIX_EMULATION_H
