// The lazy mixer against the plain one on real machines: the same program run twice, once
// with the mixer caught up when a source changes and at the end of each run, and steady
// sources not asked, once with the mixer served by the scheduler at every sample and every
// source asked each time, must give the same stream of samples, sample for sample.

#include <functional>
#include <string>
#include <vector>

#include "cpu/Cpu8080.h"
#include "devices/sound/SoundMixer.h"
#include "devices/tape/WavReader.h"
#include "tests/machines/zx/ZxFixture.h"

namespace {

// Something done to the machine from outside at an exact clock, as a device of the scheduler
// (registered after the machine's own): done between the runs, it would fall between other
// steps of the processor in the two modes, as the mixer's events end the runs in one.
struct TimedAction : ActiveDevice {
    std::function<void()> action;
    TimedAction(uint64_t clock, std::function<void()> f) : action(std::move(f)) { setClock(clock); }
    void operate() override
    {
        action();
        suspend();
    }
};

struct LazyMixerMachines : ZxFixture {
    SoundMixer* mixer() { return dynamic_cast<SoundMixer*>(emulation->getSoundMixer()); }

    // Runs in steps of a 50th of a second, as the host's frames go.
    void runSteps(double seconds)
    {
        for (int i = 0; i < int(seconds * 50); i++)
            run(0.02);
    }

    std::vector<TimedAction*> actions;
    // The action after the given emulated time from now.
    void after(double seconds, std::function<void()> action)
    {
        uint64_t clock = emulation->getCurClock() + uint64_t(double(emulation->getFrequency()) * seconds);
        actions.push_back(new TimedAction(clock, std::move(action)));
    }

    void poke(int addr, const std::vector<uint8_t>& bytes)
    {
        for (size_t i = 0; i < bytes.size(); i++)
            platform->getCpu()->getAddrSpace()->writeByte(addr + int(i), bytes[i]);
    }

    // An 8-bit mono WAV at 44.1 kHz: a square wave of 40 samples a period.
    std::string squareWav(int periods)
    {
        std::string data;
        for (int p = 0; p < periods; p++)
            data += std::string(20, char(0xE0)) + std::string(20, char(0x20));
        auto le = [](uint32_t v, int bytes) {
            std::string out;
            for (int i = 0; i < bytes; i++)
                out += char(uint8_t(v >> (8 * i)));
            return out;
        };
        return "RIFF" + le(uint32_t(36 + data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
               le(44100, 4) + le(44100, 4) + le(1, 2) + le(8, 2) + "data" + le(uint32_t(data.size()), 4) + data;
    }

    // The machine started by start, then the scenario, with the mixer in the given mode
    // from the start; the samples from the start on.
    std::vector<TestHost::Sample> listen(bool lazy, const std::function<bool()>& start,
                                         const std::function<void()>& scenario)
    {
        if (!start() || !mixer()) {
            ADD_FAILURE() << "the machine did not start\n" << TestHost::logText();
            return {};
        }
        mixer()->setLazy(lazy);
        mixer()->setTakingSteadySamples(lazy);
        mixer()->catchUp(); // both streams from the same sample on
        palStart();
        TestHost::clearSamples();
        scenario();
        std::vector<TestHost::Sample> samples = TestHost::samples();
        for (TimedAction* action : actions)
            delete action;
        actions.clear();
        TearDown();
        return samples;
    }

    // Both modes, compared; the stream must also hold more than one level, or it proves
    // little.
    void expectSameStreams(const char* name, const std::function<bool()>& start,
                           const std::function<void()>& scenario)
    {
        std::vector<TestHost::Sample> eager = listen(false, start, scenario);
        std::vector<TestHost::Sample> lazy = listen(true, start, scenario);
        ASSERT_FALSE(eager.empty()) << name;
        ASSERT_EQ(lazy.size(), eager.size()) << name;
        size_t changes = 0;
        for (size_t i = 0; i < eager.size(); i++) {
            ASSERT_EQ(lazy[i].left, eager[i].left) << name << ": sample " << i;
            ASSERT_EQ(lazy[i].right, eager[i].right) << name << ": sample " << i;
            if (i && (eager[i].left != eager[i - 1].left || eager[i].right != eager[i - 1].right))
                ++changes;
        }
        EXPECT_GT(changes, 20u) << name << ": a stream with sound in it";
    }
};

} // namespace

// The monitor's bell (INTE drives the beeper), then a recording played into the tape input
// and heard through the WAV source, ended by the recording itself (the speed-up it had set
// falls back to normal inside a sample).
TEST_F(LazyMixerMachines, Rk86BellAndPlayedRecording)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    auto start = [&] {
        prepare();
        putTestDataFile("rk86/mon32.bin", rom);
        putTestDataFile("rk86/font.bin", font);
        putFile("tone.wav", squareWav(2000));
        MachineFixture::start("rk86");
        return platform != nullptr;
    };
    expectSameStreams("rk86", start, [&] {
        after(1.0, [&] {
            // MVI C,07 / CALL F809 (the monitor's character output) / JMP $
            poke(0, {0x0E, 0x07, 0xCD, 0x09, 0xF8, 0xC3, 0x05, 0x00});
            static_cast<Cpu8080Compatible*>(platform->getCpu())->setPC(0);
        });
        after(1.5, [&] { EXPECT_TRUE(emulation->getWavReader()->loadFile(base + "tone.wav", nullptr)); });
        runSteps(4.0);
    });
}

// The 8253's counter 0 set to a 1 kHz square wave by a program, then silenced by a new
// mode word, at the Apogey's RK-86 wiring of the timer's sound.
TEST_F(LazyMixerMachines, ApogeyTimerTone)
{
    OVRIX_REQUIRE_TESTDATA(rom, "apogey/apogee.rom");
    OVRIX_REQUIRE_TESTDATA(font, "apogey/apogee.fnt");
    OVRIX_REQUIRE_TESTDATA(romDisk, "apogey/romdisk.rom");
    auto start = [&] {
        prepare();
        putTestDataFile("apogey/apogee.rom", rom);
        putTestDataFile("apogey/apogee.fnt", font);
        putTestDataFile("apogey/romdisk.rom", romDisk);
        MachineFixture::start("apogey");
        return platform != nullptr;
    };
    expectSameStreams("apogey", start, [&] {
        after(1.0, [&] {
        // MVI A,36; STA EC03 (counter 0, mode 3); MVI A,F2; STA EC00; MVI A,06; STA EC00
        // (1778: 1 kHz at 16/9 MHz); then a count loop and the mode word again: silence.
        poke(0x3000, {0x3E, 0x36, 0x32, 0x03, 0xEC, 0x3E, 0xF2, 0x32, 0x00, 0xEC, 0x3E, 0x06, 0x32,
                      0x00, 0xEC, 0x01, 0x00, 0x00, 0x0B, 0x78, 0xB1, 0xC2, 0x12, 0x30, 0x3E, 0x36,
                      0x32, 0x03, 0xEC, 0xC3, 0x1D, 0x30});
        static_cast<Cpu8080Compatible*>(platform->getCpu())->setPC(0x3000);
        });
        runSteps(2.5);
    });
}

// 128 BASIC playing a scale on the AY again and again, with the General Sound card on (its
// firmware sets its DACs and volumes as it starts).
TEST_F(LazyMixerMachines, Zx128PlayWithTheGeneralSoundCard)
{
    OVRIX_REQUIRE_TESTDATA(rom0, "zx/128-0.rom");
    OVRIX_REQUIRE_TESTDATA(rom1, "zx/128-1.rom");
    OVRIX_REQUIRE_TESTDATA(gs, "zx/gs105a.rom");
    auto start = [&] {
        options = {{"CFG_GS", "ON"}};
        return startZx("zx.128",
                       {{"zx/128-0.rom", "zx/128-0.rom"}, {"zx/128-1.rom", "zx/128-1.rom"}, {"zx/gs105a.rom", "zx/gs105a.rom"}},
                       "zx/128-1.rom");
    };
    expectSameStreams("zx128", start, [&] {
        runSteps(1.5);
        typeZx("~\n"); // 128 BASIC, the menu's second item
        runSteps(1.0);
        for (const char* line : {"1 PLAY \"cdefgab\"\n", "2 GOTO 1\n", "run\n"}) {
            typeZx(line);
            runSteps(0.5);
        }
        runSteps(2.0);
    });
}

// The Mikrosha's own wiring: counter 2 set to a 1 kHz square wave, its gate and the sound
// gate opened through the first PPI's port C, closed again after a count loop.
TEST_F(LazyMixerMachines, MikroshaTimerToneThroughItsGates)
{
    OVRIX_REQUIRE_TESTDATA(rom, "mikrosha/mikrosha.rom");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    auto start = [&] {
        prepare();
        putTestDataFile("mikrosha/mikrosha.rom", rom);
        putTestDataFile("mikrosha/font.bin", font);
        MachineFixture::start("mikrosha");
        return platform != nullptr;
    };
    expectSameStreams("mikrosha", start, [&] {
        after(1.0, [&] {
            // MVI A,B6; STA D803; MVI A,F2; STA D802; MVI A,06; STA D802 (1778);
            // MVI A,06; STA C002 (both gates); LXI B,0; DCX B; MOV A,B; ORA C; JNZ;
            // XRA A; STA C002; JMP $
            poke(0x3000, {0x3E, 0xB6, 0x32, 0x03, 0xD8, 0x3E, 0xF2, 0x32, 0x02, 0xD8, 0x3E, 0x06,
                          0x32, 0x02, 0xD8, 0x3E, 0x06, 0x32, 0x02, 0xC0, 0x01, 0x00, 0x00, 0x0B,
                          0x78, 0xB1, 0xC2, 0x17, 0x30, 0xAF, 0x32, 0x02, 0xC0, 0xC3, 0x21, 0x30});
            static_cast<Cpu8080Compatible*>(platform->getCpu())->setPC(0x3000);
        });
        runSteps(2.5);
    });
}

// The Korvet's sound parts driven at exact clocks while its ROM runs: the 8253's counter 0
// as a square wave heard through the gate on the second PPI's port C, the covox levels on
// the same port, and the AY on the third PPI. Counter 2 counts raster lines all along.
TEST_F(LazyMixerMachines, KorvetTimerCovoxAndAy)
{
    OVRIX_REQUIRE_TESTDATA(rom, "korvet/korvet20.rom");
    OVRIX_REQUIRE_TESTDATA(font, "korvet/korvet2.fnt");
    auto start = [&] {
        prepare();
        putTestDataFile("korvet/korvet20.rom", rom);
        putTestDataFile("korvet/korvet2.fnt", font);
        putTestDataFile("korvet/korvet_map.bin", OVRIX_KORVET_MAP);
        MachineFixture::start("korvet");
        return platform != nullptr;
    };
    auto write = [&](const char* name, std::vector<std::pair<int, uint8_t>> writes) {
        auto* device = object<AddressableDevice>(name);
        ASSERT_NE(device, nullptr) << name;
        for (const auto& w : writes)
            device->writeByte(w.first, w.second);
    };
    expectSameStreams("korvet", start, [&] {
        after(1.0, [&] {
            write("pit", {{3, 0x36}, {0, 0x00}, {0, 0x04}}); // counter 0, mode 3, 1024
            write("ppi2", {{3, 0x80}, {2, 0x09}});           // all out; gate on, covox 7
        });
        after(1.4, [&] { write("ppi2", {{2, 0x03}}); }); // gate off, covox 14
        after(1.7, [&] { write("ppi2", {{2, 0x00}}); }); // covox 0
        after(1.9, [&] {
            // Tone A at period 0x100, full level, only tone A mixed.
            write("psg", {{1, 0}, {0, 0x00}, {1, 1}, {0, 0x01}, {1, 8}, {0, 15}, {1, 7}, {0, 0x3E}});
        });
        after(2.3, [&] { write("psg", {{1, 8}, {0, 0}}); });
        runSteps(2.6);
    });
}
