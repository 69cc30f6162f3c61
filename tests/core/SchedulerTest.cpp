#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "core/Emulation.h"
#include "core/ObjectIndex.h"
#include "core/Scheduler.h"
#include "host/Pal.h"
#include "host/test/TestHost.h"

namespace {

struct Event {
    int device;
    uint64_t time; // the scheduler's current time when the device was served
    bool operator==(const Event& other) const { return device == other.device && time == other.time; }
};
void PrintTo(const Event& e, std::ostream* os)
{
    *os << "{" << e.device << " at " << e.time << "}";
}

// Moves its clock on by a fixed step on every event; an extra action may run first.
struct Ticker : ActiveDevice {
    Ticker(int id, uint64_t step, std::vector<Event>* log = nullptr) : id(id), step(step), log(log) {}
    void operate() override
    {
        ++count;
        if (log)
            log->push_back({id, masterClock()});
        m_curClock += step;
        if (action)
            action(*this); // last: it may delete the device
    }
    // What a bus master does to the processor it holds: its clock only moves forward.
    void delay(uint64_t ticks) { m_curClock += ticks; }
    int id;
    uint64_t step;
    std::vector<Event>* log;
    std::function<void(Ticker&)> action;
    int count = 0;
};

// Records what the root hands to the sound mixer.
struct MixerProbe : EmuObject {
    bool setFrequency(int64_t freq) override
    {
        frequencies.push_back(freq);
        return true;
    }
    std::vector<int64_t> frequencies;
};

constexpr int64_t c_ns = 1000000000; // test host counter units per second

struct SchedulerFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    void SetUp() override
    {
        TestHost::setCounter(0);
        emulation = new Emulation;
        emulation->setFrequency(1000000); // one master tick per microsecond
    }
    void TearDown() override
    {
        delete emulation;
        TestHost::setCounter(0);
    }
};

} // namespace

TEST_F(SchedulerFixture, EarliestClockFirstAndEarliestRegisteredOnATie)
{
    std::vector<Event> log;
    Ticker a(1, 30, &log), b(2, 20, &log), c(3, 30, &log);
    emulation->exec(61);
    // At 0 all three are due: registration order. At 60 they meet again; the event at 80
    // is the one in progress when the target passes.
    const std::vector<Event> expected = {{1, 0},  {2, 0},  {3, 0},  {2, 20}, {1, 30}, {3, 30},
                                         {2, 40}, {1, 60}, {2, 60}, {3, 60}, {2, 80}};
    EXPECT_EQ(log, expected);
}

TEST_F(SchedulerFixture, OvershootCarriedIntoTheNextRun)
{
    Ticker cpu(1, 7);
    uint64_t total = 0;
    for (int run = 0; run < 100; ++run) {
        emulation->exec(25);
        total += 25;
        // Each run may finish the event in progress, never more than one step late.
        EXPECT_EQ(emulation->getCurClock(), total + emulation->getOvershoot());
        EXPECT_LT(emulation->getOvershoot(), 7u);
    }
    EXPECT_EQ(cpu.count, int(emulation->getCurClock() / 7 + 1)); // every event up to now
}

TEST_F(SchedulerFixture, ZeroTicksWithoutOvershootRunsNothing)
{
    Ticker cpu(1, 4);
    emulation->exec(0);
    EXPECT_EQ(cpu.count, 0);
    EXPECT_EQ(emulation->getCurClock(), 0u);
}

TEST_F(SchedulerFixture, CurrentTimeNeverMovesBackwards)
{
    std::vector<Event> log;
    Ticker cpu(1, 10, &log);
    Ticker late(2, 3, &log);
    late.suspend();
    emulation->exec(100);
    uint64_t before = emulation->getCurClock();
    // Woken with a clock far in the past: it catches up while the time stands still.
    late.setClock(5);
    late.resume();
    log.clear();
    emulation->exec(50);
    uint64_t previous = before;
    for (const Event& event : log) {
        EXPECT_GE(event.time, previous);
        previous = event.time;
    }
    EXPECT_GE(late.getClock(), before);
    EXPECT_GE(late.count, 30);
}

TEST_F(SchedulerFixture, EveryStepAdvancesTime)
{
    // A device whose step leaves its clock where it was must not hold the time forever.
    Ticker stuck(1, 0);
    Ticker cpu(2, 10);
    emulation->exec(1000);
    EXPECT_GE(emulation->getCurClock(), 1000u);
    EXPECT_EQ(cpu.count, 100);
    EXPECT_GE(stuck.count, 1);
    EXPECT_LE(stuck.count, 1001);

    // One that moves its clock backwards is treated the same.
    stuck.action = [](Ticker& t) { t.setClock(0); };
    emulation->exec(1000);
    EXPECT_GE(emulation->getCurClock(), 2000u);
    EXPECT_EQ(cpu.count, 200);
}

TEST_F(SchedulerFixture, NothingToServeLetsTimePass)
{
    emulation->exec(500); // empty list
    EXPECT_EQ(emulation->getCurClock(), 500u);
    Ticker parked(1, 1);
    parked.setClock(UINT64_MAX);
    Ticker asleep(2, 1);
    asleep.suspend();
    emulation->exec(500);
    EXPECT_EQ(emulation->getCurClock(), 1000u);
    EXPECT_EQ(parked.count + asleep.count, 0);
}

TEST_F(SchedulerFixture, DevicesJoinAndLeaveDuringARun)
{
    std::vector<Event> log;
    Ticker* joined = nullptr;
    Ticker* doomed = new Ticker(3, 5, &log);
    Ticker cpu(1, 10, &log);
    cpu.action = [&](Ticker& self) {
        if (g_emulation->getCurClock() == 20 && !joined)
            joined = new Ticker(2, 10, &log); // starts at the current time
        if (g_emulation->getCurClock() == 40) {
            delete doomed;
            doomed = nullptr;
        }
        (void)self;
    };
    // A device that deletes itself inside its own step.
    Ticker* selfDeleting = new Ticker(4, 5, &log);
    selfDeleting->action = [&](Ticker& self) {
        if (g_emulation->getCurClock() == 15)
            delete &self;
    };
    emulation->exec(60);
    ASSERT_NE(joined, nullptr);
    int joinedAt = -1, doomedAfter = 0, selfAfter = 0;
    for (const Event& e : log) {
        if (e.device == 2 && joinedAt < 0)
            joinedAt = int(e.time);
        if (e.device == 3 && e.time > 40)
            ++doomedAfter;
        if (e.device == 4 && e.time > 15)
            ++selfAfter;
    }
    EXPECT_EQ(joinedAt, 20);
    EXPECT_EQ(doomedAfter, 0);
    EXPECT_EQ(selfAfter, 0);
    delete joined;
}

TEST_F(SchedulerFixture, PauseStopsEveryRun)
{
    Ticker cpu(1, 1);
    emulation->setPaused(true);
    emulation->exec(100);
    emulation->exec(100, true);
    EXPECT_EQ(cpu.count, 0);
    EXPECT_EQ(emulation->getCurClock(), 0u);
    emulation->togglePause();
    emulation->exec(100);
    EXPECT_EQ(cpu.count, 101); // the events at 0 to 100
}

TEST_F(SchedulerFixture, DebugRequestStopsUnforcedRuns)
{
    Ticker cpu(1, 10);
    cpu.action = [](Ticker& self) {
        if (g_emulation->getCurClock() == 30)
            g_emulation->debugRequest(reinterpret_cast<Cpu*>(&self));
    };
    emulation->exec(95);
    // Stopped at its next check after the request; the overshoot is dropped.
    EXPECT_EQ(cpu.count, 4);
    EXPECT_EQ(emulation->getOvershoot(), 0u);
    // No platform owns this processor, so no debugger can ever clear the request: it is
    // dropped rather than left to stop every later run.
    EXPECT_EQ(emulation->getDebugRequest(), nullptr);
    // Forced runs (program loaders) ignore a pending request and leave it pending.
    emulation->debugRequest(reinterpret_cast<Cpu*>(&cpu));
    emulation->exec(100, true);
    EXPECT_EQ(cpu.count, 14);
    EXPECT_NE(emulation->getDebugRequest(), nullptr);
    emulation->debugRequest(nullptr);
    emulation->exec(100);
    EXPECT_EQ(cpu.count, 24);
}

// The scheduler on its own, with the index the devices register in and no root: what a
// chip's test needs.
TEST(StandaloneScheduler, ServesPausesRunsPastThePauseAndDropsAnUnownedDebugRequest)
{
    Scheduler scheduler;
    ObjectIndex index;
    EmuContextScope context(&index, &scheduler);
    scheduler.setMasterFrequency(1000000);
    ASSERT_EQ(EmuContext::root(), nullptr);

    std::vector<Event> log;
    Ticker a(1, 30, &log), b(2, 20, &log);
    a.setName("a");
    EXPECT_EQ(EmuObject::findObj("a"), &a);
    EXPECT_EQ(a.getClock(), 0u); // joined at the scheduler's present

    // Earliest first, the earlier registered on a tie; the event at 60 is the one in
    // progress when the target passes.
    scheduler.exec(41);
    EXPECT_EQ(log, (std::vector<Event>{{1, 0}, {2, 0}, {2, 20}, {1, 30}, {2, 40}, {1, 60}}));
    EXPECT_EQ(scheduler.getCurClock(), 60u);

    // 30 ticks a run, less the 19 the last one passed its target by.
    struct Row {
        const char* what;
        bool paused;
        bool unpaused; // execUnpaused in place of exec
        std::vector<Event> events;
    };
    const Row rows[] = {
        {"paused: nothing runs", true, false, {}},
        {"a run past the pause", true, true, {{2, 60}, {2, 80}}},
        {"running", false, false, {{1, 90}, {2, 100}, {1, 120}}},
    };
    for (const Row& row : rows) {
        log.clear();
        scheduler.setPaused(row.paused);
        if (row.unpaused)
            scheduler.execUnpaused(30);
        else
            scheduler.exec(30);
        EXPECT_EQ(log, row.events) << row.what;
        EXPECT_EQ(scheduler.getPausedState(), row.paused) << row.what; // as the user left it
    }

    // No machine owns the processor: the request is dropped rather than left to stop
    // every later run.
    log.clear();
    scheduler.debugRequest(reinterpret_cast<Cpu*>(&a));
    EXPECT_TRUE(scheduler.isHeld());
    scheduler.exec(100);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(scheduler.getDebugRequest(), nullptr);
    EXPECT_FALSE(scheduler.isHeld());
}

// ---- Runs of one device without a new scan ----

// A chip whose next event lies far ahead is reprogrammed by a processor write: the
// write brings the chip's clock back to now, so the chip comes before the processor's
// next instruction.
TEST_F(SchedulerFixture, ClockMovedEarlierByAnotherDeviceIsServedInTime)
{
    std::vector<Event> log;
    Ticker cpu(1, 10, &log);
    Ticker chip(2, 100, &log);
    cpu.action = [&](Ticker&) {
        if (g_emulation->getCurClock() == 20)
            chip.syncronize();
    };
    emulation->exec(45);
    const std::vector<Event> expected = {{1, 0}, {2, 0}, {1, 10}, {1, 20}, {2, 20}, {1, 30}, {1, 40}, {1, 50}};
    EXPECT_EQ(log, expected);

    // A device that suspends itself in its step is not served again, however far off
    // the others are.
    log.clear();
    cpu.action = [](Ticker& self) {
        if (self.count == 9)
            self.suspend();
    };
    emulation->exec(100);
    EXPECT_EQ(cpu.count, 9);
}

namespace {

// One device of a scenario that exercises every way a step can touch the clocks: each
// event of device i chooses by (i, event count) what it does to which other device.
struct ScenarioRun {
    std::vector<Event> log;
    std::vector<uint64_t> overshoots;
    std::vector<uint64_t> finalClocks;
};

ScenarioRun runScenario(Emulation& emulation, bool batching, uint64_t debugStopAt)
{
    emulation.setBatching(batching);
    ScenarioRun run;
    const uint64_t steps[] = {7, 10, 10, 3, 64, 25};
    std::vector<std::unique_ptr<Ticker>> devices;
    for (int i = 0; i < 6; ++i)
        devices.push_back(std::make_unique<Ticker>(i, steps[i], &run.log));
    devices[5]->setClock(UINT64_MAX); // parked until another device wakes it
    std::unique_ptr<Ticker> guest;
    for (auto& device : devices) {
        Ticker* self = device.get();
        self->action = [&devices, &guest, &run, self, debugStopAt](Ticker&) {
            uint32_t h = uint32_t(self->id * 2654435761u) ^ uint32_t(self->count * 40503u);
            h ^= h >> 13;
            Ticker& other = *devices[(h >> 4) % devices.size()];
            uint64_t now = g_emulation->getCurClock();
            switch (h % 23) {
            case 0: other.syncronize(); break;                      // reprogrammed: now
            case 1:                                                  // held by a bus master
                if (other.getClock() < UINT64_MAX / 2)
                    other.delay(h % 50);
                break;
            case 2: if (&other != self) other.suspend(); break;
            case 3: other.resume(); break;
            case 4: self->delay(0); self->setClock(now); break;     // a step that took no time
            case 5: other.setClock(now + h % 40); break;
            case 6: self->suspend(); break;
            case 7:
                if (!guest)
                    guest = std::make_unique<Ticker>(9, 13, &run.log); // joins at now
                else
                    guest.reset();
                break;
            default: break;
            }
            if (self->id == 3 && self->count % 5 == 0)
                devices[0]->resume();
            if (now >= debugStopAt && !g_emulation->getDebugRequest())
                g_emulation->debugRequest(reinterpret_cast<Cpu*>(self));
        };
    }
    for (int pass = 0; pass < 40; ++pass) {
        emulation.exec(97 + uint64_t(pass % 7) * 31, pass % 9 == 8);
        run.overshoots.push_back(emulation.getOvershoot());
        run.log.push_back({-1, emulation.getCurClock()}); // where each run ended
        for (auto& device : devices)
            device->resume(); // keep the scenario going
    }
    for (auto& device : devices)
        run.finalClocks.push_back(device->getClock());
    guest.reset();
    devices.clear();
    return run;
}

} // namespace

TEST(Scheduler, RunsOfOneDeviceServeInThePlainScanOrder)
{
    // The same scenario twice, each under a root of its own, once with a full scan for
    // every event.
    auto runUnderRoot = [](bool batching, uint64_t debugStopAt) {
        Emulation root;
        root.setFrequency(1000000);
        return runScenario(root, batching, debugStopAt);
    };
    for (uint64_t debugStopAt : {UINT64_MAX, uint64_t(1500)}) {
        SCOPED_TRACE(debugStopAt);
        ScenarioRun plain = runUnderRoot(false, debugStopAt);
        ScenarioRun batched = runUnderRoot(true, debugStopAt);

        EXPECT_GT(plain.log.size(), 800u);
        size_t same = 0;
        while (same < plain.log.size() && same < batched.log.size() && plain.log[same] == batched.log[same])
            ++same;
        if (same < plain.log.size() || same < batched.log.size()) {
            size_t from = same < 6 ? 0 : same - 6;
            std::vector<Event> plainTail(plain.log.begin() + long(from),
                                         plain.log.begin() + long(std::min(plain.log.size(), same + 4)));
            std::vector<Event> batchedTail(batched.log.begin() + long(from),
                                           batched.log.begin() + long(std::min(batched.log.size(), same + 4)));
            ADD_FAILURE() << "orders part at event " << same;
            EXPECT_EQ(batchedTail, plainTail);
        }
        EXPECT_EQ(batched.overshoots, plain.overshoots);
        EXPECT_EQ(batched.finalClocks, plain.finalClocks);
    }
}

// ---- Main-loop cycle ----

TEST_F(SchedulerFixture, HostTimeBecomesMasterTicks)
{
    Ticker cpu(1, 1);
    TestHost::setCounter(5 * c_ns);
    emulation->mainLoopCycle(); // the first cycle covers 2 ms
    EXPECT_EQ(emulation->getCurClock(), 2000u);
    TestHost::advanceCounter(10000000); // 10 ms
    emulation->mainLoopCycle();
    EXPECT_EQ(emulation->getCurClock(), 12000u);
    TestHost::advanceCounter(3 * c_ns); // a stall: at most 1/20 s is made up
    emulation->mainLoopCycle();
    EXPECT_EQ(emulation->getCurClock(), 62000u);

    emulation->setPaused(true); // host time passes, nothing is made up afterwards
    TestHost::advanceCounter(10000000);
    emulation->mainLoopCycle();
    emulation->setPaused(false);
    TestHost::advanceCounter(1000000);
    emulation->mainLoopCycle();
    EXPECT_EQ(emulation->getCurClock(), 63000u);

    emulation->setSpeedByGrade(12); // twice as fast
    TestHost::advanceCounter(1000000);
    emulation->mainLoopCycle();
    EXPECT_EQ(emulation->getCurClock(), 65000u);
}

TEST_F(SchedulerFixture, FramePacing)
{
    TestHost::setCounter(c_ns);
    emulation->mainLoopCycle();
    emulation->screenUpdateReq(); // no limit: drawn in the very next cycle
    TestHost::advanceCounter(2000000);
    emulation->mainLoopCycle();
    EXPECT_FALSE(emulation->isScreenUpdateRequested());

    emulation->setFrameRate(50); // now a frame needs more than 20 ms since the last one
    emulation->screenUpdateReq();
    for (int i = 0; i < 10; ++i) {
        TestHost::advanceCounter(2000000);
        emulation->mainLoopCycle();
        EXPECT_TRUE(emulation->isScreenUpdateRequested()) << i;
    }
    TestHost::advanceCounter(2000000);
    emulation->mainLoopCycle();
    EXPECT_FALSE(emulation->isScreenUpdateRequested());
}

// At full throttle, with a frame requested in every cycle, the window gets one about every
// 1/60 s of host time (every 1/25 s under a limit of 25); at normal speed every requested one.
TEST_F(SchedulerFixture, FullThrottleShowsFramesAtTheDisplaysRate)
{
    struct Case {
        bool fullThrottle;
        int frameRate;
        int framesPerSecond; // 0: one a cycle
    } cases[] = {{false, 0, 0}, {true, 0, 60}, {true, 25, 25}, {true, 100, 60}};
    // Each pass takes host time, so that a full-throttle cycle ends.
    Ticker cpu(1, 1000);
    cpu.action = [](Ticker&) { TestHost::advanceCounter(10000); };
    for (const Case& c : cases) {
        if (c.fullThrottle)
            emulation->fullThrottleOn();
        else
            emulation->fastForwardOff();
        emulation->setFrameRate(c.frameRate);
        TestHost::setCounter(c_ns);
        emulation->mainLoopCycle();
        int64_t start = c_ns;
        int draws = 0, cycles = 0;
        while (palGetCounter() - start < c_ns) {
            emulation->screenUpdateReq();
            TestHost::advanceCounter(2000000);
            emulation->mainLoopCycle();
            ++cycles;
            draws += emulation->isScreenUpdateRequested() ? 0 : 1;
        }
        double seconds = double(palGetCounter() - start) / double(c_ns);
        double expected = c.framesPerSecond ? seconds * c.framesPerSecond : cycles;
        // A frame waits for the first cycle after its interval: fewer than the rate, by the
        // cycles' length.
        EXPECT_LE(draws, expected + 1) << c.fullThrottle << " " << c.frameRate;
        EXPECT_GE(draws, c.framesPerSecond ? expected * 0.6 : expected) << c.fullThrottle << " " << c.frameRate;
    }
}

TEST_F(SchedulerFixture, SpeedGrades)
{
    MixerProbe mixer;
    emulation->setSoundMixer(&mixer);
    struct Case {
        int grade;
        double factor;
    };
    const Case cases[] = {{0, 1.0},    {6, 1.4142},  {12, 2.0},  {-12, 0.5},
                          {48, 16.0},  {-48, 0.0625}, {1, 1.0595}, {28, 4.0 * 1.2599}};
    for (const Case& c : cases) {
        emulation->setSpeedByGrade(c.grade);
        EXPECT_DOUBLE_EQ(emulation->getSavedSpeedFactor(), c.factor) << c.grade;
        EXPECT_DOUBLE_EQ(emulation->getCurSpeedFactor(), c.factor) << c.grade;
        EXPECT_EQ(emulation->getEffectiveFrequency(), uint64_t(1000000 * c.factor)) << c.grade;
        EXPECT_EQ(mixer.frequencies.back(), int64_t(1000000 * c.factor)) << c.grade;
    }

    enum Request { Up, Down, UpFine, DownFine, Normal };
    struct Step {
        Request request;
        int from;
        int to;
    };
    const Step steps[] = {
        {Up, 0, 4},           {Up, 44, 48},        {Up, 48, 48},     {Down, -44, -48},
        {Down, 3, -1},        {UpFine, 47, 48},    {UpFine, 48, 48}, {DownFine, -48, -48},
        {DownFine, 0, -1},    {Normal, 17, 0},
    };
    for (const Step& s : steps) {
        emulation->setSpeedByGrade(s.from);
        switch (s.request) {
        case Up: emulation->speedUp(); break;
        case Down: emulation->speedDown(); break;
        case UpFine: emulation->speedUpFine(); break;
        case DownFine: emulation->speedDownFine(); break;
        case Normal: emulation->speedNormal(); break;
        }
        EXPECT_EQ(emulation->getSpeedGrade(), s.to) << s.from;
    }
}

TEST_F(SchedulerFixture, FastForwardFullThrottleAndTemporarySpeedUp)
{
    MixerProbe mixer;
    emulation->setSoundMixer(&mixer);
    struct Case {
        int grade;
        double forward;
    };
    for (const Case& c : {Case{24, 16.0}, Case{-12, 2.0}, Case{28, 16.0}, Case{0, 4.0}}) {
        emulation->setSpeedByGrade(c.grade);
        emulation->fastForwardOn();
        EXPECT_DOUBLE_EQ(emulation->getCurSpeedFactor(), c.forward) << c.grade;
        EXPECT_EQ(mixer.frequencies.back(), int64_t(1000000 * c.forward));
        emulation->fastForwardOff();
        EXPECT_DOUBLE_EQ(emulation->getCurSpeedFactor(), emulation->getSavedSpeedFactor());
    }

    emulation->setSpeedByGrade(12);
    emulation->fullThrottleOn();
    EXPECT_TRUE(emulation->isFullThrottle());
    EXPECT_DOUBLE_EQ(emulation->getCurSpeedFactor(), 1.0);
    EXPECT_DOUBLE_EQ(emulation->getEmulationSpeedFactor(), -1.0);
    emulation->setPaused(true);
    EXPECT_DOUBLE_EQ(emulation->getEmulationSpeedFactor(), 0.0);
    emulation->setPaused(false);
    emulation->fastForwardOff();
    EXPECT_FALSE(emulation->isFullThrottle());
    EXPECT_DOUBLE_EQ(emulation->getEmulationSpeedFactor(), 2.0);

    emulation->setTemporarySpeedUpFactor(8);
    EXPECT_EQ(emulation->getEffectiveFrequency(), 8000000u);
    emulation->setTemporarySpeedUpFactor(0);
    EXPECT_DOUBLE_EQ(emulation->getCurSpeedFactor(), 2.0);
    emulation->setTemporarySpeedUpFactorDbl(1.5);
    EXPECT_EQ(emulation->getEffectiveFrequency(), 1500000u);
    emulation->setTemporarySpeedUpFactorDbl(0.0);
    EXPECT_DOUBLE_EQ(emulation->getCurSpeedFactor(), 2.0);
}

TEST_F(SchedulerFixture, FullThrottlePassAverageSettlesOnThePassCount)
{
    MixerProbe mixer;
    emulation->setSoundMixer(&mixer);
    // Each pass of 2000 ticks takes 0.25 ms of host time, so seven passes fit into seven
    // eighths of a 2 ms cycle.
    Ticker cpu(1, 100);
    cpu.action = [](Ticker&) { TestHost::advanceCounter(12500); };
    emulation->fullThrottleOn();
    int64_t start = c_ns;
    for (int cycle = 0; cycle < 30; ++cycle) {
        TestHost::setCounter(start + cycle * 2000000);
        emulation->mainLoopCycle();
    }
    EXPECT_EQ(emulation->getAvgPasses(), 7);
    EXPECT_EQ(mixer.frequencies.back(), 7 * 1000000);
}

TEST_F(SchedulerFixture, FullThrottleCyclesCalledBackToBackStillCoverTwoMilliseconds)
{
    // The host calls the next cycle 10 us after the last one; each 100 ticks take 1 us.
    Ticker cpu(1, 100);
    TestHost::setCounter(c_ns);
    emulation->mainLoopCycle();
    cpu.action = [](Ticker&) { TestHost::advanceCounter(1000); };
    emulation->fullThrottleOn();
    TestHost::advanceCounter(10000);
    uint64_t before = emulation->getCurClock();
    emulation->mainLoopCycle();
    // Passes of 10 ticks each would end the cycle's budget after about 900 ticks.
    EXPECT_GE(emulation->getCurClock() - before, 2000u);
}

TEST_F(SchedulerFixture, RootProperties)
{
    TestHost::setAcceptSampleRate(false);
    EXPECT_TRUE(emulation->setProperty("sampleRate", EmuValuesList("44100")));
    EXPECT_EQ(emulation->getSampleRate(), 48000);
    TestHost::setAcceptSampleRate(true);
    MixerProbe mixer;
    emulation->setSoundMixer(&mixer);
    EXPECT_TRUE(emulation->setProperty("sampleRate", EmuValuesList("44100")));
    EXPECT_EQ(emulation->getSampleRate(), 44100);
    EXPECT_EQ(mixer.frequencies.back(), 1000000);
    EXPECT_FALSE(emulation->setProperty("sampleRate", EmuValuesList()));

    EXPECT_TRUE(emulation->getVsync());
    EXPECT_TRUE(emulation->setProperty("vsync", EmuValuesList("no")));
    EXPECT_FALSE(emulation->getVsync());
    EXPECT_FALSE(TestHost::lastVsyncRequest());
    EXPECT_TRUE(emulation->setProperty("vsync", EmuValuesList("yes")));
    EXPECT_TRUE(TestHost::lastVsyncRequest());
    EXPECT_FALSE(emulation->setProperty("vsync", EmuValuesList("maybe")));
    EXPECT_TRUE(emulation->setProperty("maxFps", EmuValuesList("60")));
    EXPECT_EQ(emulation->getFrameRate(), 60);
    EXPECT_TRUE(emulation->setProperty("frequency", EmuValuesList("2000000")));
    EXPECT_EQ(emulation->getEffectiveFrequency(), 2000000u);
}
