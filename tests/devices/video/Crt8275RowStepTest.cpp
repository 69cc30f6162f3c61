#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Emulation.h"
#include "core/PlatformCore.h"
#include "devices/io/Dma8257.h"
#include "devices/video/Crt8275.h"
#include "tests/devices/DeviceTestSupport.h"

namespace {

const int64_t MASTER = 16000000;

// Both cores note where every frame's vertical retrace falls; only the first one wants
// the horizontal retraces, so the raster steps half lines for it and whole rows for the
// other. Whatever the processor does to the chip, the two must see the same frames.
struct LineCore : PlatformCore {
    std::vector<uint64_t> vrtcs;
    int lastLineEnded = -1; // the line of the latest end of a horizontal retrace told
    void vrtc(bool isActive) override { vrtcs.push_back(g_emulation->getCurClock() * 2 + (isActive ? 1 : 0)); }
    void hrtc(bool isActive, int line) override
    {
        if (!isActive)
            lastLineEnded = line;
    }
};
struct RowCore : LineCore {
    bool usesHrtc() const override { return false; }
};

// A processor that reprograms the chip's row timing once, at a chosen clock, from inside
// its own step, as a program would; first it asks the raster for the line of the latest
// end of a horizontal retrace (as a core that wants them only at times does).
struct ReprogrammingCpu : ClockOnlyCpu {
    Crt8275* crt = nullptr;
    const LineCore* core = nullptr;
    uint64_t writeAt = 0;
    bool isDone = false;
    int lineEndedAtWrite = -2;
    int lineToldAtWrite = -2;
    void operate() override
    {
        if (!isDone && m_curClock >= writeAt) {
            isDone = true;
            crt->leaveRowStep();
            lineEndedAtWrite = crt->getLastHrtcEndLine();
            lineToldAtWrite = core->lastLineEnded;
            crt->writeByte(1, 0x00);
            crt->writeByte(0, 0x3F); // 64 characters
            crt->writeByte(0, 0x1D);
            crt->writeByte(0, 0x97); // 8 lines
            crt->writeByte(0, 0x95); // 12 retrace characters
            crt->writeByte(1, 0x27);
        }
        ClockOnlyCpu::operate();
    }
};

struct RasterRun {
    std::vector<uint64_t> vrtcs;
    int64_t charged = 0;
    int lineEndedAtWrite = 0;
    int lineToldAtWrite = 0;
};

RasterRun runMachine(bool isRowCore, bool isCrtFirst, uint64_t writeAt)
{
    Emulation emulation;
    emulation.setFrequency(MASTER);
    std::unique_ptr<Crt8275> crt;
    std::unique_ptr<ReprogrammingCpu> cpu;
    // The order of creation decides who wins a tie of clocks.
    if (isCrtFirst)
        crt.reset(new Crt8275);
    cpu.reset(new ReprogrammingCpu);
    if (!isCrtFirst)
        crt.reset(new Crt8275);
    FlatMemory memory;
    Dma8257 dma;
    LineCore lineCore;
    RowCore rowCore;
    cpu->setFrequency(MASTER / 9);
    cpu->crt = crt.get();
    cpu->core = isRowCore ? &rowCore : &lineCore;
    cpu->writeAt = writeAt;
    dma.setFrequency(MASTER / 9);
    dma.attachAddrSpace(&memory);
    dma.attachCpu(cpu.get());
    crt->setFrequency(MASTER / 12);
    crt->attachDMA(&dma, 2);
    crt->attachCore(isRowCore ? static_cast<LineCore*>(&rowCore) : &lineCore);
    crt->init();
    for (int i = 0; i < 0x800; i++)
        memory.bytes[size_t(0x7000 + i)] = 0x20;
    dma.writeByte(8, 0x80);
    dma.writeByte(4, 0x00);
    dma.writeByte(4, 0x70);
    dma.writeByte(5, uint8_t((78 * 30 - 1) & 0xFF));
    dma.writeByte(5, uint8_t(0x80 | ((78 * 30 - 1) >> 8)));
    dma.writeByte(8, 0xA4);
    const uint8_t reset[] = {0x4D, 0x1D, 0x99, 0x93};
    crt->writeByte(1, 0x00);
    for (uint8_t p : reset)
        crt->writeByte(0, p);
    crt->writeByte(1, 0xE0);
    crt->writeByte(1, 0x27);

    RasterRun run;
    const uint64_t frame = uint64_t(31 * 10 * 86 * 12);
    emulation.exec(frame * 4);
    run.vrtcs = isRowCore ? rowCore.vrtcs : lineCore.vrtcs;
    run.charged = cpu->charged;
    run.lineEndedAtWrite = cpu->lineEndedAtWrite;
    run.lineToldAtWrite = cpu->lineToldAtWrite;
    return run;
}

} // namespace

TEST(Crt8275RowStep, WholeRowStepsGiveTheSameFramesAsHalfLineSteps)
{
    // Reprogramming in the middle of the third frame's tenth row, at every character
    // clock across two scan lines: each phase of a line and both winners of a tie.
    const uint64_t line = 86 * 12;
    const uint64_t rowStart = uint64_t(31 * 10 * 86 * 12) * 2 + 9 * 10 * line;
    for (bool isCrtFirst : {false, true}) {
        for (uint64_t at = rowStart + 4 * line; at < rowStart + 6 * line; at += 12) {
            RasterRun byLines = runMachine(false, isCrtFirst, at);
            RasterRun byRows = runMachine(true, isCrtFirst, at);
            ASSERT_GT(byLines.vrtcs.size(), 4u);
            EXPECT_EQ(byRows.vrtcs, byLines.vrtcs) << "write at " << at << (isCrtFirst ? ", chip first" : "");
            EXPECT_EQ(byRows.charged, byLines.charged) << "write at " << at;
            // The line the raster knows is the line it told, or would have told.
            EXPECT_GE(byLines.lineToldAtWrite, 0);
            EXPECT_EQ(byLines.lineEndedAtWrite, byLines.lineToldAtWrite) << "write at " << at;
            EXPECT_EQ(byRows.lineEndedAtWrite, byLines.lineToldAtWrite) << "write at " << at;
        }
    }
}

TEST(Crt8275RowStep, RasterStepsWholeRowsOnlyForACoreWithoutHorizontalRetraces)
{
    Emulation emulation;
    emulation.setFrequency(MASTER);
    CrtRig rig(MASTER / 12, MASTER / 9);
    LineCore lineCore;
    RowCore rowCore;
    struct Case { PlatformCore* core; bool isRowStep; } cases[] = {{&lineCore, false}, {&rowCore, true}};
    for (const Case& c : cases) {
        rig.crt.attachCore(c.core);
        rig.program(78, 30, 1, 10, 9, 0x90, 16);
        emulation.exec(rig.frameTicks() * 2);
        EXPECT_EQ(rig.crt.isRowStepping(), c.isRowStep);
    }
}
