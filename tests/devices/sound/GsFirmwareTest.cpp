#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/AddrSpace.h"
#include "core/BusModules.h"
#include "core/CpuHook.h"
#include "core/Emulation.h"
#include "core/Memory.h"
#include "cpu/CpuZ80.h"
#include "devices/sound/GsCard.h"
#include "tests/devices/sound/SoundTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// The General Sound card with its own firmware, wired as a configuration wires it:
//
//   card bus  0000-3FFF  ROM, its first 16 KiB
//             4000-7FFF  16 KiB RAM behind the sound window (DAC samples from 6000)
//             8000-FFFF  the page of port 0: 0 the whole ROM, 1-15 RAM of 32 KiB each
//   card I/O  GsInternalPorts; a 37.5 kHz interrupt (12 MHz / 320)
//
// The host side is GsPorts, driven by the test as the Spectrum's IN and OUT would.
struct GsCardRig {
    static const int PAGES = 16;
    std::vector<EmuObject*> owned;
    Rom* rom = nullptr;
    Ram* fixedRam = nullptr;
    GsSoundMem* window = nullptr;
    AddrSpaceMapper* pager = nullptr;
    AddrSpace* bus = nullptr;
    GsInternalPorts* card = nullptr;
    GsPorts* host = nullptr;
    GsSoundSource* dacs = nullptr;
    CpuZ80* cpu = nullptr;
    PeriodicInt8080* interrupt = nullptr;

    template <class T> T* own(T* obj)
    {
        owned.push_back(obj);
        obj->initConnections();
        return obj;
    }

    // inPlaceLow: 4000-5FFF straight on the RAM (as the machine's configuration maps it),
    // the window at 6000-7FFF alone.
    explicit GsCardRig(const std::string& romFile, bool inPlaceLow = false)
    {
        rom = own(new Rom(0x8000, romFile, 0));
        fixedRam = own(new Ram(0x4000));
        window = own(new GsSoundMem);
        window->attachMemory(fixedRam);
        pager = own(new AddrSpaceMapper(PAGES));
        pager->attachPage(0, rom);
        for (int page = 1; page < PAGES; page++)
            pager->attachPage(page, own(new Ram(0x8000)));
        bus = own(new AddrSpace);
        bus->addRange(0x0000, 0x3FFF, rom, 0);
        if (inPlaceLow) {
            bus->addRange(0x4000, 0x5FFF, fixedRam, 0);
            bus->addRange(0x6000, 0x7FFF, window, 0x2000);
        } else {
            bus->addRange(0x4000, 0x7FFF, window, 0);
        }
        bus->addRange(0x8000, 0xFFFF, pager, 0);

        card = own(new GsInternalPorts);
        card->setProperty("pageBits", EmuValuesList("4"));
        host = own(new GsPorts);
        dacs = own(new GsSoundSource);
        host->connect("dataOut", card, "dataIn");
        host->connect("command", card, "command");
        host->connect("status", card, "status");
        card->connect("dataOut", host, "dataIn");
        card->connect("status", host, "status");
        card->connect("memPage", pager, "page");
        for (int i = 0; i < 4; i++) {
            EmuConnectionParams indexed;
            indexed.indexed = true;
            indexed.index = i;
            card->connect("volume" + std::to_string(i), dacs, "volume", indexed);
            window->connect("sample" + std::to_string(i), dacs, "sample", indexed);
        }

        cpu = own(new CpuZ80);
        cpu->setName("gsCpu");
        cpu->setFrequency(12000000);
        cpu->attachAddrSpace(bus);
        cpu->attachIoAddrSpace(card);
        cpu->reset();
        interrupt = own(dynamic_cast<PeriodicInt8080*>(PeriodicInt8080::create(EmuValuesList("gsCpu", "7", "37500"))));
        interrupt->setProperty("active", EmuValuesList("yes"));
    }
    // The card's CPU and interrupt out of the scheduler, brought up to date by the host's
    // port accesses and the mixer's reads, as the machine's configuration runs it.
    void runLazily()
    {
        interrupt->setName("gsInt");
        GsCardRunner* runner = own(new GsCardRunner);
        runner->setName("gsRunner");
        ASSERT_TRUE(runner->setProperty("device", EmuValuesList("gsCpu")));
        ASSERT_TRUE(runner->setProperty("device", EmuValuesList("gsInt")));
        ASSERT_TRUE(host->setProperty("runner", EmuValuesList("gsRunner")));
        ASSERT_TRUE(dacs->setProperty("runner", EmuValuesList("gsRunner")));
    }
    ~GsCardRig()
    {
        for (auto it = owned.rbegin(); it != owned.rend(); ++it)
            delete *it;
    }

    void run(double seconds) { g_emulation->exec(uint64_t(double(g_emulation->getFrequency()) * seconds)); }
    // The host's side of the mailbox: waits (in emulated time) for the card to take a
    // command or to answer with a data byte.
    bool sendCommand(uint8_t command)
    {
        host->writeByte(1, command);
        for (int i = 0; i < 1000; i++) {
            if (!(host->readByte(1) & 0x01))
                return true;
            run(0.0001);
        }
        return false;
    }
    bool receive(uint8_t& value)
    {
        for (int i = 0; i < 1000; i++) {
            if (host->readByte(1) & 0x80) {
                value = host->readByte(0);
                return true;
            }
            run(0.0001);
        }
        return false;
    }
};

struct GsFirmwareFixture : SoundFixture {
    GsFirmwareFixture() { masterFrequency = 12000000; }
};

} // namespace

TEST_F(GsFirmwareFixture, FirmwareStartsAndAnswersTheHost)
{
    OVRIX_REQUIRE_TESTDATA(romFile, "zx/gs105a.rom");
    GsCardRig rig(romFile);
    // At start the firmware sums its ROM, tests its RAM page by page and leaves the number
    // of pages it found in the data port (its own later reads of port 2 clear the flag,
    // which both directions share).
    ASSERT_EQ(rig.bus->readByte(0), 0xF3) << romFile << ": not read";
    rig.run(4.0);
    EXPECT_EQ(rig.cpu->getPC() & 0xFF00, 0x0200) << "not in the command loop";
    uint8_t pages = rig.host->readByte(0);
    EXPECT_EQ(pages, GsCardRig::PAGES - 1);
    // Command 23h, "get number of RAM pages", answers the same.
    rig.run(0.1);
    ASSERT_TRUE(rig.sendCommand(0x23));
    uint8_t answer = 0;
    ASSERT_TRUE(rig.receive(answer));
    EXPECT_EQ(answer, pages);
}

TEST_F(GsFirmwareFixture, ASampleOutputByTheFirmwareReachesTheMixer)
{
    // Commands 04h (choose a DAC channel), 05h (its volume) and 06h (output a sample)
    // take their argument from the data port. The firmware stores the sample in the
    // channel's buffer at 6000h + 100h x channel and reads it back through the sound
    // window, which latches it into the DAC.
    OVRIX_REQUIRE_TESTDATA(romFile, "zx/gs105a.rom");
    GsCardRig rig(romFile);
    rig.run(4.0);
    struct Step {
        uint8_t data, command;
    };
    auto send = [&](std::initializer_list<Step> steps) {
        for (const Step& step : steps) {
            rig.host->writeByte(0, step.data);
            ASSERT_TRUE(rig.sendCommand(step.command)) << std::hex << int(step.command);
        }
    };
    auto lastSample = [&](bool right) {
        TestHost::clearSamples();
        rig.run(0.01);
        return channel(right).back();
    };
    send({{0x00, 0x04}, {0x3F, 0x05}, {0xFF, 0x06}});
    EXPECT_EQ(lastSample(false), 16255 >> 1); // the mixer at volume 6 halves the level
    EXPECT_EQ(lastSample(true), (16255 / 4) >> 1);
    send({{0x00, 0x06}});
    EXPECT_EQ(lastSample(false), -16383 >> 1);
    send({{0x80, 0x06}});
    EXPECT_EQ(lastSample(false), 0);
    // Channel 2 is on the right.
    send({{0x02, 0x04}, {0x3F, 0x05}, {0xFF, 0x06}});
    EXPECT_EQ(lastSample(true), 16255 >> 1);
    EXPECT_EQ(rig.fixedRam->readByte(0x2200), 0xFF);
}

// The Spectrum's side as a device of the scheduler, registered before the card as the
// machine's CPU is: from 4 s on, every 0.1 ms, it sends the next of its commands (data
// first) once the card has taken the last, and notes the moment and any data byte.
struct PollingHost : IActive {
    GsPorts* ports = nullptr;
    std::vector<std::pair<uint8_t, uint8_t>> steps; // data, command
    size_t nextStep = 0;
    bool isWaiting = false;
    std::vector<uint64_t> log;

    PollingHost() { m_curClock = 4 * 12000000; }
    void operate() override
    {
        m_curClock += 1200;
        if (isWaiting) {
            if (ports->readByte(1) & 0x01)
                return;
            isWaiting = false;
            log.push_back(m_curClock);
            if (ports->readByte(1) & 0x80)
                log.push_back(ports->readByte(0));
        }
        if (nextStep < steps.size()) {
            ports->writeByte(0, steps[nextStep].first);
            ports->writeByte(1, steps[nextStep].second);
            ++nextStep;
            isWaiting = true;
        }
    }
};

// The card's processor as a host access finds it: every register, the interrupt state,
// MEMPTR and its clock.
struct CardState {
    std::vector<uint64_t> values;
    bool operator==(const CardState& other) const { return values == other.values; }
};

CardState cardState(GsCardRig& rig)
{
    rig.host->readByte(1); // the status: brings a lazy card up to date, changes nothing
    CpuZ80* cpu = rig.cpu;
    return {{cpu->getAF(), cpu->getBC(), cpu->getDE(), cpu->getHL(), cpu->getAF2(), cpu->getBC2(), cpu->getDE2(),
             cpu->getHL2(), cpu->getIX(), cpu->getIY(), cpu->getSP(), cpu->getPC(), cpu->getWZ(), cpu->getQ(),
             cpu->getR(), cpu->getI(), uint64_t(cpu->getIFF()), uint64_t(cpu->getIM()), cpu->getClock()}};
}

std::ostream& operator<<(std::ostream& out, const CardState& state)
{
    for (uint64_t value : state.values)
        out << std::hex << value << ' ';
    return out;
}

// Counts the turns of the firmware's idle loop (its head, 026E in this firmware).
struct TurnCounter : CpuHook {
    int turns = 0;
    TurnCounter() : CpuHook(0x026E) {}
    bool hookProc() override
    {
        ++turns;
        return false;
    }
};

// The same session with the card stepped alongside the host and run lazily: the host gets
// the same answers at the same moments, and the mixer the same samples, one for one. Run
// lazily the card skips the turns of its idle loop between the commands and after them
// (its interrupts are off there), except where a hook sits on the loop; the card's
// processor ends in the same state all the same.
TEST_F(GsFirmwareFixture, TheLazyCardGivesTheHostAndTheMixerWhatTheSteppedOneDoes)
{
    OVRIX_REQUIRE_TESTDATA(romFile, "zx/gs105a.rom");
    struct Session {
        std::vector<uint64_t> hostLog;
        std::vector<int> left, right;
        CardState card;
        uint64_t skippedTurns = 0;
        int hookedTurns = 0;
    };
    auto session = [&](bool lazily, bool hooked, bool inPlaceLow) {
        Session result;
        PollingHost host;
        // 23h the number of pages (answered in the data port), then a channel, its volume
        // and samples, twice.
        host.steps = {{0x00, 0x23}, {0x00, 0x04}, {0x3F, 0x05}, {0xFF, 0x06}, {0x00, 0x06},
                      {0x02, 0x04}, {0x20, 0x05}, {0x80, 0x06}, {0x40, 0x06}, {0x00, 0x23}};
        GsCardRig rig(romFile, inPlaceLow);
        TurnCounter counter;
        host.ports = rig.host;
        if (lazily)
            rig.runLazily();
        rig.run(4.0);
        GsCardRunner* runner = dynamic_cast<GsCardRunner*>(g_emulation->findObject("gsRunner"));
        uint64_t skippedBefore = runner ? runner->getSkippedTurns() : 0;
        if (hooked) {
            cardState(rig); // the hook from the present on
            rig.cpu->addHook(&counter);
        }
        rig.run(0.05);
        result.hostLog = host.log;
        result.left = channel(false);
        result.right = channel(true);
        result.card = cardState(rig);
        if (runner)
            result.skippedTurns = runner->getSkippedTurns() - skippedBefore;
        result.hookedTurns = counter.turns;
        rig.cpu->removeHook(&counter);
        return result;
    };
    struct Case {
        const char* name;
        bool hooked;
        bool inPlaceLow;
    };
    for (const Case& c : {Case{"plain", false, false}, Case{"a hook on the loop", true, false},
                          Case{"the window's lower half in place", false, true}}) {
        SCOPED_TRACE(c.name);
        Session stepped = session(false, c.hooked, c.inPlaceLow);
        TearDown();
        SetUp();
        Session lazy = session(true, c.hooked, c.inPlaceLow);
        TearDown();
        SetUp();
        EXPECT_EQ(stepped.hostLog.size(), 12u) << "every command taken, both answers read";
        EXPECT_EQ(lazy.hostLog, stepped.hostLog);
        EXPECT_EQ(lazy.card, stepped.card);
        EXPECT_EQ(lazy.hookedTurns, stepped.hookedTurns);
        ASSERT_EQ(lazy.left.size(), stepped.left.size());
        EXPECT_TRUE(lazy.left == stepped.left);
        EXPECT_TRUE(lazy.right == stepped.right);
        // The session heard something: the comparison is not of two silences.
        EXPECT_NE(std::count(stepped.left.begin(), stepped.left.end(), stepped.left.front()), int(stepped.left.size()));
        // 50 ms at 51 T-states a turn are 11764 turns, most of them idle.
        if (c.hooked) {
            EXPECT_GT(stepped.hookedTurns, 10000);
            EXPECT_EQ(lazy.skippedTurns, 0u);
        } else {
            EXPECT_GT(lazy.skippedTurns, 10000u);
        }
    }
}
