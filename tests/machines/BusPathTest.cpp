// Real programs run twice on the same machine: once as the machine is built (memory read
// and written in place, page switches through the tables an address space keeps for each
// selection, register bytes of a shared page on the bus), and once with every access of
// the processor through its address space's calls and every selector asked on each access.
// Memory, registers and clocks must be the same at every checkpoint.

#include "tests/machines/MachineFixture.h"

#include <cstring>
#include <sstream>

#include "core/AddrSpace.h"
#include "core/Memory.h"
#include "machines/korvet/Korvet.h"

namespace {

// The processor's memory space behind calls alone: no page in place, no shortcut. The
// tags reach the processor's wait policy as before (the accesses set them).
struct BusOnlySpace : AddressableDevice {
    AddressableDevice* space = nullptr;
    uint8_t readByte(int addr) override { return space->readByte(addr); }
    void writeByte(int addr, uint8_t value) override { space->writeByte(addr, value); }
    uint8_t peekByte(int addr) override { return space->peekByte(addr); }
};

// The Specialist MX's page-switching loop of the workload benchmark: at FFC0, beside the
// registers, it copies RAM-disk bytes to the RAM page, one page switch a byte read and one
// a byte written.
const uint8_t c_mxPageLoop[] = {0xF3, 0x32, 0xFD, 0xFF, 0x46, 0x32, 0xFC, 0xFF, 0x70,
                                0x23, 0x7C, 0xE6, 0x3F, 0x67, 0xC3, 0xC1, 0xFF};

// The same copy with the byte stored by a subroutine in the RAM page, the stack in the
// shared page: the code moves between that page and the in-place pages on every byte.
//   8000 70 23 7C E6 3F 67 C9  MOV M,B; INX H; MOV A,H; ANI 3F; MOV H,A; RET
//   FFC0 31 B0 FF  LXI SP,FFB0
//   FFC3 21 00 00  LXI H,0
//   FFC6 F3        DI
//   FFC7 32 FD FF  STA FFFD
//   FFCA 46        MOV B,M
//   FFCB 32 FC FF  STA FFFC
//   FFCE CD 00 80  CALL 8000
//   FFD1 C3 C7 FF  JMP FFC7
std::string mxPageCallImage()
{
    std::string image(0xFFD4 - 0x8000, '\0');
    const uint8_t subroutine[] = {0x70, 0x23, 0x7C, 0xE6, 0x3F, 0x67, 0xC9};
    const uint8_t loop[] = {0x31, 0xB0, 0xFF, 0x21, 0x00, 0x00, 0xF3, 0x32, 0xFD, 0xFF,
                            0x46, 0x32, 0xFC, 0xFF, 0xCD, 0x00, 0x80, 0xC3, 0xC7, 0xFF};
    image.replace(0, sizeof subroutine, reinterpret_cast<const char*>(subroutine), sizeof subroutine);
    image.replace(0xFFC0 - 0x8000, sizeof loop, reinterpret_cast<const char*>(loop), sizeof loop);
    return image;
}

uint64_t hashBytes(const uint8_t* bytes, size_t size)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; i++)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

struct BusPathFixture : MachineFixture {
    BusOnlySpace busOnly;

    void putCommonFiles(const std::string& platformName)
    {
        if (platformName == "spec.mx") {
            putTestDataFile("specimx/specimx.rom", testDataFile("specimx/specimx.rom"));
        } else {
            putTestDataFile("korvet/korvet20.rom", testDataFile("korvet/korvet20.rom"));
            putTestDataFile("korvet/korvet2.fnt", testDataFile("korvet/korvet2.fnt"));
            putTestDataFile("korvet/korvet_map.bin", OVRIX_KORVET_MAP);
        }
    }
    // Every access on the bus: the processor on calls, every selector asked per access.
    void takeEverythingToTheBus()
    {
        Cpu* cpu = platform->getCpu();
        busOnly.space = cpu->getAddrSpace();
        cpu->attachAddrSpace(&busOnly);
        if (auto* mapper = dynamic_cast<AddrSpaceMapper*>(EmuObject::findObj(objName + ".pageMapper")))
            mapper->setSeenThrough(false);
    }
    std::string state()
    {
        auto* cpu = static_cast<Cpu8080Compatible*>(platform->getCpu());
        std::ostringstream os;
        os << std::hex << "PC=" << cpu->getPC() << " SP=" << cpu->getSP() << " AF=" << cpu->getAF()
           << " BC=" << cpu->getBC() << " DE=" << cpu->getDE() << " HL=" << cpu->getHL()
           << " INTE=" << cpu->getInte() << std::dec << " clock=" << cpu->getClock();
        for (const char* name : {"ram", "videoRam", "upperRam", "ramDisk0", "ramDisk1", "ramDisk2", "ramDisk3",
                                 "ramDisk4", "ramDisk5", "ramDisk6", "ramDisk7"})
            if (auto* ram = dynamic_cast<Ram*>(EmuObject::findObj(objName + "." + name)))
                os << " " << name << "=" << std::hex << hashBytes(ram->getDataPtr(), ram->getSize()) << std::dec;
        if (auto* graphics = dynamic_cast<KorvetGraphicsAdapter*>(EmuObject::findObj(objName + ".graphicsAdapter")))
            for (int k = 0; k < 3; k++)
                os << " plane" << k << "=" << std::hex << hashBytes(graphics->plane(k), 0x10000) << std::dec;
        if (auto* text = dynamic_cast<KorvetTextAdapter*>(EmuObject::findObj(objName + ".textAdapter")))
            os << " text=" << std::hex << hashBytes(text->chars(), 1024) << hashBytes(text->attrs(), 1024) << std::dec;
        return os.str();
    }
};

struct Program {
    const char* name;
    const char* platform;
    std::vector<const char*> testData; // files the run needs
    double startSeconds;               // before the program is started (and the path chosen)
    double checkpointSeconds;          // between the compared states
    int checkpoints;
};

struct BusPathTest : BusPathFixture, ::testing::WithParamInterface<Program> {
    // The states at the checkpoints of one run; bus chooses the path.
    std::vector<std::string> runProgram(const Program& program, bool bus)
    {
        prepare();
        putCommonFiles(program.platform);
        start(program.platform);
        run(program.startSeconds);
        if (bus)
            takeEverythingToTheBus();
        const std::string name = program.name;
        if (name == "MxPageLoop" || name == "MxPageCall") {
            // Bytes of each RAM-disk page of their own, so that every copy shows.
            for (int page = 0; page < 8; page++) {
                auto* ram = dynamic_cast<Ram*>(EmuObject::findObj(objName + ".ramDisk" + std::to_string(page)));
                EXPECT_NE(ram, nullptr);
                for (unsigned i = 0; ram && i < ram->getSize(); i++)
                    ram->getDataPtr()[i] = uint8_t(i * 7 + unsigned(page) * 13 + (i >> 8));
            }
            if (name == "MxPageLoop") {
                putFile("mxpages.cpu", "FFC0\nFFC0\n");
                putFile("mxpages.i80",
                        std::string(reinterpret_cast<const char*>(c_mxPageLoop), sizeof c_mxPageLoop));
            } else {
                putFile("mxpages.cpu", "8000\nFFC0\n");
                putFile("mxpages.i80", mxPageCallImage());
            }
            EXPECT_TRUE(emuSetPropertyValue(objName + ".loader", "loadRunFile", base + "mxpages.cpu"))
                << TestHost::logText();
        } else if (name == "KorvetMicroDos") {
            putTestDataFile("microdos.kdi", testDataFile("korvet/microdos.kdi"));
            EXPECT_TRUE(emuSetPropertyValue(objName + ".diskA", "fileName", base + "microdos.kdi"));
            platform->reset();
        }
        std::vector<std::string> states;
        for (int i = 0; i < program.checkpoints; i++) {
            run(program.checkpointSeconds);
            states.push_back(state());
        }
        return states;
    }
};

} // namespace

TEST_P(BusPathTest, InPlaceAndBusGiveTheSameMachine)
{
    const Program& program = GetParam();
    for (const char* file : program.testData)
        if (testDataFile(file).empty())
            GTEST_SKIP() << file << " is not in the test data";
    std::vector<std::string> inPlace = runProgram(program, false);
    std::vector<std::string> bus = runProgram(program, true);
    ASSERT_EQ(inPlace.size(), bus.size());
    for (size_t i = 0; i < inPlace.size(); i++)
        EXPECT_EQ(inPlace[i], bus[i]) << "checkpoint " << i;
    // Each checkpoint saw the program move on.
    for (size_t i = 1; i < inPlace.size(); i++)
        EXPECT_NE(inPlace[i], inPlace[i - 1]) << "checkpoint " << i;
}

INSTANTIATE_TEST_SUITE_P(
    RealPrograms, BusPathTest,
    ::testing::Values(
        // The monitor copies itself to RAM, unpacks its font and waits for a key in FFxx.
        Program{"MxMonitorBoot", "spec.mx", {"specimx/specimx.rom"}, 0.0, 0.25, 8},
        Program{"MxPageLoop", "spec.mx", {"specimx/specimx.rom"}, 1.0, 0.2, 5},
        Program{"MxPageCall", "spec.mx", {"specimx/specimx.rom"}, 1.0, 0.2, 5},
        // The ROM's memory tests, then the system read from drive A through the WD1793.
        Program{"KorvetMicroDos",
                "korvet",
                {"korvet/korvet20.rom", "korvet/korvet2.fnt", "korvet/microdos.kdi"},
                0.5,
                3.0,
                9}),
    [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });
