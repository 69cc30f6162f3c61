#include "core/Scheduler.h"

#include <algorithm>

#include "core/EmuObjects.h"

void Scheduler::registerActiveDevice(IActive* device)
{
    m_activeDevicesList.push_back(device);
    m_nActiveDevices = int(m_activeDevicesList.size());
    // Room for every device: rebuilding the running list never allocates.
    m_runningDevices.reserve(m_activeDevicesList.size());
    ++m_listVersion;
    ++IActive::s_clockEpoch;
    ++IActive::s_runningVersion;
}

void Scheduler::unregisterActiveDevice(IActive* device)
{
    m_activeDevicesList.erase(std::remove(m_activeDevicesList.begin(), m_activeDevicesList.end(), device),
                              m_activeDevicesList.end());
    m_nActiveDevices = int(m_activeDevicesList.size());
    ++m_listVersion;
    ++IActive::s_clockEpoch;
    ++IActive::s_runningVersion;
}

void Scheduler::updateRunningDevices()
{
    m_runningDevices.clear();
    for (IActive* device : m_activeDevicesList)
        if (!device->m_isSuspended)
            m_runningDevices.push_back(device);
    m_nRunningDevices = int(m_runningDevices.size());
    m_runningVersion = IActive::s_runningVersion;
}

bool Scheduler::isServedBefore(const IActive* a, const IActive* b) const
{
    for (const IActive* device : m_activeDevicesList) {
        if (device == b)
            return false;
        if (device == a)
            return std::find(m_activeDevicesList.begin(), m_activeDevicesList.end(), b) != m_activeDevicesList.end();
    }
    return false;
}

void Scheduler::debugRequest(Cpu* cpu)
{
    m_debugReqCpu = cpu;
    ++IActive::s_clockEpoch; // ends a run of events of one device
}

void Scheduler::exec(uint64_t ticks, bool forced)
{
    if (m_isPaused)
        return;

    uint64_t target = m_curClock + ticks - m_overshoot;
    bool stoppedForDebugger = m_serveObserver ? runScheduler<true>(target, forced) : runScheduler<false>(target, forced);
    if (stoppedForDebugger) {
        showDebuggerForRequest();
        return;
    }
    m_overshoot = m_curClock - target;

    if (m_debugReqCpu && !forced)
        showDebuggerForRequest();
}

void Scheduler::execUnpaused(uint64_t ticks)
{
    bool wasPaused = m_isPaused;
    m_isPaused = false;
    exec(ticks, true);
    m_isPaused = wasPaused;
}

// The innermost loop of the program: one pass per event of every device.
//
// A pass picks the device with the earliest clock (the earlier registered on a tie) and
// also notes the last clock at which that device would still be picked over all the
// others. While its next event stays within that limit it is served again without a new
// scan, as long as nothing a scan would see has changed: the list of devices, a debug
// request, a clock moved back, a device woken or suspended (the clock epoch). A clock
// that another device only moves forward cannot change the choice.
//
// A batching pass scans only the devices that are not suspended (kept in the list's order,
// so a tie goes the same way); without batching every pass scans the whole list, the
// plain order the batched one is compared with.
template <bool t_observed> bool Scheduler::runScheduler(uint64_t target, bool forced)
{
    if (m_isBatching)
        return forced ? runScheduler<true, true, t_observed>(target) : runScheduler<false, true, t_observed>(target);
    return forced ? runScheduler<true, false, t_observed>(target) : runScheduler<false, false, t_observed>(target);
}

template <bool t_forced, bool t_batching, bool t_observed> bool Scheduler::runScheduler(uint64_t target)
{
    IActive* lastServed = nullptr;
    uint64_t lastServedClock = 0;
    unsigned listVersion = m_listVersion;
    while (m_curClock < target) {
        if (!t_forced && m_debugReqCpu)
            return true;

        // Devices may join or leave the list, or be suspended and woken, inside operate():
        // read it afresh every pass.
        IActive* const* device;
        IActive* const* end;
        if (t_batching) {
            if (m_runningVersion != IActive::s_runningVersion)
                updateRunningDevices();
            device = m_runningDevices.data();
            end = device + m_nRunningDevices;
        } else {
            device = m_activeDevicesList.data();
            end = device + m_nActiveDevices;
        }
        IActive* next = nullptr;
        uint64_t nextClock = UINT64_MAX; // a device parked at the maximum is never picked
        uint64_t lastClockServed = 0;    // last clock at which next still goes first
        for (; device != end; ++device) {
            if (!t_batching && (*device)->m_isSuspended)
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
        if (!t_batching)
            lastClockServed = nextClock;
        // Joining, leaving, suspending and debug requests move the epoch on too: one test
        // per event.
        const unsigned clockEpoch = IActive::s_clockEpoch;
        uint64_t now = m_curClock;
        // A device with a path of its own runs the steps that start before the target in one
        // call (a processor's instructions, without the virtual call and this loop around
        // each); the step that starts at or past the target is served below, as it would
        // be here. Not for a device behind the present: its steps do not move time.
        if (t_batching && nextClock >= now && nextClock < target && nextClock < lastClockServed) {
            static Cpu* const noDebugRequest = nullptr;
            uint64_t lastClock = std::min(lastClockServed, target - 1);
            if (next->operateUntil(lastClock, m_curClock, t_forced ? &noDebugRequest : &m_debugReqCpu)) {
                now = m_curClock;
                lastServedClock = now;
                nextClock = next->m_curClock;
                if (clockEpoch != IActive::s_clockEpoch || !(nextClock > lastServedClock && nextClock <= lastClockServed))
                    continue;
            }
        }
        do {
            // A device may be behind (woken with an old clock): it catches up, time stays.
            if (nextClock > now)
                now = nextClock;
            m_curClock = now;
            lastServedClock = nextClock;
            if (t_observed)
                m_serveObserver(m_serveObserverContext, next, now);
            next->operate();
            if (now >= target || clockEpoch != IActive::s_clockEpoch)
                break;
            nextClock = next->m_curClock;
            // A step that took no time goes back to the pass above, which charges it.
        } while (nextClock > lastServedClock && nextClock <= lastClockServed);
    }
    return false;
}

void Scheduler::catchUp(IActive* const* devices, int count, uint64_t clock)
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

void Scheduler::showDebuggerForRequest()
{
    m_overshoot = 0;
    if (!showDebuggerFor(m_debugReqCpu))
        m_debugReqCpu = nullptr; // no platform owns it: kept, it would stop every later run
}
