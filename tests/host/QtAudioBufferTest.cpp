// The audio buffer between the mixer and the audio output, read as the output reads it.

#include <gtest/gtest.h>

#include "host/Pal.h"
#include "host/qt/EmuAudioIoDevice.h"
#include "host/qt/PalQt.h"
#include "host/qt/RenderHelper.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Frame {
    int16_t left;
    int16_t right;
};

// The frames of a read; the bytes are little-endian left, right pairs.
std::vector<Frame> framesOf(const QByteArray& bytes)
{
    std::vector<Frame> frames(size_t(bytes.size()) / 4);
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData()) + i * 4;
        frames[i].left = int16_t(p[0] | (p[1] << 8));
        frames[i].right = int16_t(p[2] | (p[3] << 8));
    }
    return frames;
}

struct QtAudioBuffer : ::testing::Test {
    std::unique_ptr<EmuAudioIoDevice> device = std::make_unique<EmuAudioIoDevice>();
    void SetUp() override { device->start(); }

    // Frame i holds left = i, right = -i - 1 (as 16-bit values), so each one is told apart.
    void addFrames(int count, int first = 0)
    {
        for (int i = first; i < first + count; ++i)
            device->addSample(int16_t(i), int16_t(-i - 1));
    }
};

} // namespace

TEST_F(QtAudioBuffer, BytesAreInterleavedLittleEndianLeftThenRight)
{
    device->addSample(int16_t(0x1234), int16_t(-2));
    device->addSample(int16_t(-32768));
    QByteArray bytes = device->read(8);
    const uint8_t expected[] = {0x34, 0x12, 0xFE, 0xFF, 0x00, 0x80, 0x00, 0x80};
    ASSERT_EQ(bytes.size(), 8);
    EXPECT_EQ(std::memcmp(bytes.constData(), expected, 8), 0);
}

TEST_F(QtAudioBuffer, AStarvedReadIsPaddedWithTheLastLevelHeld)
{
    struct Case {
        const char* name;
        qint64 requested;
        qint64 returned;
        int64_t framesLeft;
    } cases[] = {
        {"more than the minimum read", 8192, 4096, 0},
        {"exactly the minimum read", 4096, 4096, 0},
        {"part of the minimum read", 1000, 1000, 1024 - 250},
    };
    for (const Case& c : cases) {
        EmuAudioIoDevice empty;
        empty.start();
        QByteArray bytes = empty.read(c.requested);
        EXPECT_EQ(bytes.size(), c.returned) << c.name;
        EXPECT_EQ(bytes.count('\0'), bytes.size()) << c.name;
        EXPECT_EQ(empty.getFrameCount(), c.framesLeft) << c.name;
    }

    // Three frames held: they come first, then copies of the last one.
    addFrames(3, 10);
    std::vector<Frame> frames = framesOf(device->read(1 << 20));
    ASSERT_EQ(frames.size(), 1024u);
    EXPECT_EQ(frames[0].left, 10);
    EXPECT_EQ(frames[2].left, 12);
    EXPECT_EQ(frames[3].left, 12);
    EXPECT_EQ(frames[1023].right, -13);
}

TEST_F(QtAudioBuffer, ABacklogBeyond4096FramesLosesItsNewestFrames)
{
    addFrames(10000);
    std::vector<Frame> first = framesOf(device->read(9600));
    ASSERT_EQ(first.size(), 2400u);
    EXPECT_EQ(first[0].left, 0);
    EXPECT_EQ(first[2399].left, 2399);
    EXPECT_EQ(device->getFrameCount(), 4096 - 2400);

    // What is left runs on from frame 2400 to 4095; frames 4096 on were dropped.
    std::vector<Frame> rest = framesOf(device->read(1 << 20));
    ASSERT_EQ(rest.size(), 1696u);
    EXPECT_EQ(rest.front().left, 2400);
    EXPECT_EQ(rest.back().left, 4095);
    EXPECT_EQ(device->getFrameCount(), 0);
}

TEST_F(QtAudioBuffer, AFullBufferDropsSamplesButRemembersTheLastOne)
{
    addFrames(EmuAudioIoDevice::bufferFrames + 5);
    EXPECT_EQ(device->getFrameCount(), EmuAudioIoDevice::bufferFrames);
    device->addSample(int16_t(777), int16_t(-777));
    EXPECT_EQ(device->getFrameCount(), EmuAudioIoDevice::bufferFrames);

    std::vector<Frame> kept = framesOf(device->read(1 << 20));
    ASSERT_EQ(kept.size(), size_t(EmuAudioIoDevice::backlogFrames));
    EXPECT_EQ(kept.back().left, 4095);

    // Starved now: the padding is the sample that was dropped last.
    std::vector<Frame> padding = framesOf(device->read(4));
    ASSERT_EQ(padding.size(), 1u);
    EXPECT_EQ(padding[0].left, 777);
    EXPECT_EQ(padding[0].right, -777);
}

TEST_F(QtAudioBuffer, TheOutputIsToldThereIsAlwaysDataAndCannotWrite)
{
    EXPECT_EQ(device->bytesAvailable(), 65536);
    addFrames(5000);
    EXPECT_EQ(device->bytesAvailable(), 65536);
    EXPECT_FALSE(device->isWritable());
}

// The host's whole life in one test, as the program lives it when the core asks to quit
// before the start (an empty catalogue): the start still brings up audio and the pump, and
// the event loop is not entered. This machine may have no audio output at all: the host
// must start and run all the same, the buffer filling up and dropping what no output takes.
TEST(QtHostLifeCycle, AQuitBeforeTheStartSkipsTheLoopAndSamplesQueueWithOrWithoutAnOutput)
{
    ASSERT_EQ(palQtGetAudioDevice(), nullptr);
    palPlaySample(100, -100); // before the start: nowhere to go

    palRequestForQuit();
    palStart();
    EmuAudioIoDevice* device = palQtGetAudioDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(g_renderHelper->isTimerActive());
    bool loopRan = false;
    QTimer::singleShot(0, [&loopRan] {
        loopRan = true;
        QCoreApplication::quit();
    });
    palExecute();
    EXPECT_FALSE(loopRan);

    int64_t held = device->getFrameCount();
    EXPECT_LE(held, EmuAudioIoDevice::backlogFrames); // only what the output may have padded
    for (int i = 0; i < 2 * EmuAudioIoDevice::bufferFrames; ++i)
        palPlaySample(int16_t(i), int16_t(-i));
    EXPECT_GE(device->getFrameCount(), held);
    EXPECT_LE(device->getFrameCount(), EmuAudioIoDevice::bufferFrames);

    // A few rounds of the event loop with the pump and the output running.
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(loopRan);
    EXPECT_LE(device->getFrameCount(), EmuAudioIoDevice::bufferFrames);
}
