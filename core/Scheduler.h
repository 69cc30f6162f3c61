// The scheduler: the list of clocked devices, the present of the master clock and its
// frequency, the user's pause and a processor's request to stop for the debugger. It
// serves the device with the earliest next event, one event at a time, until a target.
// It needs no root: a test of a chip runs one on its own.

#ifndef OVRIX_SCHEDULER_H
#define OVRIX_SCHEDULER_H

#include <cstdint>
#include <vector>

class Cpu;
class IActive;

class Scheduler
{
public:
    Scheduler() = default;
    virtual ~Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void registerActiveDevice(IActive* device);
    void unregisterActiveDevice(IActive* device);
    // Whether a wins a tie of clocks with b (the one registered first); false when
    // either is not in the list.
    bool isServedBefore(const IActive* a, const IActive* b) const;

    uint64_t getCurClock() const { return m_curClock; }
    // Master ticks a second; 0 until a root or a test sets it.
    int64_t getFrequency() const { return m_frequency; }
    void setMasterFrequency(int64_t freq) { m_frequency = freq; }

    bool getPausedState() const { return m_isPaused; }
    void setPaused(bool paused) { m_isPaused = paused; }
    void togglePause() { m_isPaused = !m_isPaused; }

    // A processor asks to stop for its debugger (null: the request is withdrawn).
    void debugRequest(Cpu* cpu);
    Cpu* getDebugRequest() const { return m_debugReqCpu; }
    // Paused by the user or stopped for the debugger: a picture drawn now is kept as it is.
    bool isHeld() const { return m_isPaused || m_debugReqCpu; }

    // Serves the device with the earliest next event for ticks master ticks. A forced run
    // ignores a pending debug request; nothing runs while paused.
    void exec(uint64_t ticks, bool forced = false);
    // A forced run also while the user has paused: a loader or a reset driving the machine.
    // The pause is as the user left it afterwards.
    void execUnpaused(uint64_t ticks);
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

    // Told of every event served one at a time (not the steps a device runs in a row on
    // its own path), with the present it was served at; for tests comparing orders of
    // service. Null: none. Set between runs.
    using ServeObserver = void (*)(void* context, const IActive* device, uint64_t clock);
    void setServeObserver(ServeObserver observer, void* context)
    {
        m_serveObserver = observer;
        m_serveObserverContext = context;
    }

protected:
    // Shows the debugger of the machine whose processor asked; false where no machine
    // owns that processor (a scheduler on its own has none).
    virtual bool showDebuggerFor(Cpu* cpu)
    {
        (void)cpu;
        return false;
    }

private:
    // Serves devices until the target time; true when it stopped for a debug request.
    template <bool t_forced, bool t_batching, bool t_observed> bool runScheduler(uint64_t target);
    template <bool t_observed> bool runScheduler(uint64_t target, bool forced);
    void showDebuggerForRequest();
    void updateRunningDevices();

    std::vector<IActive*> m_activeDevicesList;
    int m_nActiveDevices = 0;
    // The devices of the list that are not suspended, in the list's order: what a pass
    // scans. Rebuilt before a pass when a device has been suspended or woken, or the list
    // has changed, since it was last built.
    std::vector<IActive*> m_runningDevices;
    int m_nRunningDevices = 0;
    unsigned m_runningVersion = ~0u;
    uint64_t m_overshoot = 0;
    Cpu* m_debugReqCpu = nullptr;
    bool m_isPaused = false;
    int64_t m_frequency = 0;
    uint64_t m_curClock = 0;

    bool m_isBatching = true;
    // Bumped whenever a device joins or leaves the scheduler list.
    unsigned m_listVersion = 0;
    ServeObserver m_serveObserver = nullptr;
    void* m_serveObserverContext = nullptr;
};

#endif // OVRIX_SCHEDULER_H
