// A root object with the mixer running at the host's sample rate, for the tests that listen
// to a chip through its sound source: run emulated time, then read the samples the test
// host received, or leave them as a WAV file for an outside tool to measure.

#ifndef OVRIX_SOUNDTESTSUPPORT_H
#define OVRIX_SOUNDTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Emulation.h"
#include "devices/sound/SoundMixer.h"
#include "host/Pal.h"
#include "host/test/TestHost.h"

struct SoundFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    SoundMixer* mixer = nullptr;
    int64_t masterFrequency = 16000000;

    void SetUp() override
    {
        TestHost::reset();
        palStart();
        emulation = new Emulation;
        emulation->setFrequency(masterFrequency);
        mixer = dynamic_cast<SoundMixer*>(emulation->findObject("soundMixer"));
        if (!mixer)
            mixer = new SoundMixer;
        ASSERT_TRUE(mixer->setFrequency(masterFrequency));
        mixer->setVolume(6); // the signed sum halved: three full-scale channels still fit
    }
    void TearDown() override
    {
        delete emulation;
        TestHost::reset();
    }

    void runSeconds(double seconds) { emulation->exec(uint64_t(double(masterFrequency) * seconds)); }

    static std::vector<int> channel(bool right)
    {
        std::vector<int> out;
        for (const TestHost::Sample& s : TestHost::samples())
            out.push_back(right ? s.right : s.left);
        return out;
    }

    // Crossings of the middle between the lowest and the highest sample.
    static int levelChanges(const std::vector<int>& samples)
    {
        if (samples.empty())
            return 0;
        int lo = samples[0], hi = samples[0];
        for (int v : samples) {
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        if (lo == hi)
            return 0;
        double middle = (lo + hi) / 2.0;
        int changes = 0;
        bool above = samples[0] > middle;
        for (int v : samples) {
            bool nowAbove = v > middle;
            if (nowAbove != above)
                ++changes;
            above = nowAbove;
        }
        return changes;
    }

    // The samples received, as a 16-bit stereo WAV file.
    static bool writeWav(const std::string& path, int sampleRate)
    {
        const std::vector<TestHost::Sample>& samples = TestHost::samples();
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        auto put32 = [f](uint32_t v) {
            uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
            std::fwrite(b, 1, 4, f);
        };
        auto put16 = [f](uint16_t v) {
            uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
            std::fwrite(b, 1, 2, f);
        };
        uint32_t dataBytes = uint32_t(samples.size() * 4);
        std::fwrite("RIFF", 1, 4, f);
        put32(36 + dataBytes);
        std::fwrite("WAVEfmt ", 1, 8, f);
        put32(16);
        put16(1);
        put16(2);
        put32(uint32_t(sampleRate));
        put32(uint32_t(sampleRate) * 4);
        put16(4);
        put16(16);
        std::fwrite("data", 1, 4, f);
        put32(dataBytes);
        for (const TestHost::Sample& s : samples) {
            put16(uint16_t(s.left));
            put16(uint16_t(s.right));
        }
        return std::fclose(f) == 0;
    }
};

#endif // OVRIX_SOUNDTESTSUPPORT_H
