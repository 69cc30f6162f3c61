/*
 * Drives a parallel port chip through its byte addresses, 0 to 2 for ports A to C and 3 for
 * control words, and checks both what reads return and what an attached circuit is told. The
 * circuit supplies fixed input levels and turns output and direction calls into text entries. The
 * fixture links the two by object name. take() hands over the entries gathered so far and empties
 * the record, so tests call it after their preparatory writes to compare only the step that
 * follows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Emulation.h"
#include "devices/io/Ppi8255.h"

namespace {

// Records every call the chip makes, in order.
struct RecordingCircuit : Ppi8255Circuit {
    std::vector<std::string> calls;
    // The levels differ so that a mixed-up port shows, and the two halves of C differ (A and 5) so
    // that a read of a split port reveals where each half came from.
    int portA = 0x11, portB = 0x22, portC = 0xA5;
    // Input reads leave no entry, so a test can read ports without disturbing the sequence it
    // compares.
    int getPortA() override { return portA; }
    int getPortB() override { return portB; }
    int getPortC() override { return portC; }
    void setPortA(uint8_t v) override { calls.push_back("A=" + std::to_string(v)); }
    void setPortB(uint8_t v) override { calls.push_back("B=" + std::to_string(v)); }
    void setPortC(uint8_t v) override { calls.push_back("C=" + std::to_string(v)); }
    void setPortAMode(bool in) override { calls.push_back(std::string("modeA ") + (in ? "in" : "out")); }
    void setPortBMode(bool in) override { calls.push_back(std::string("modeB ") + (in ? "in" : "out")); }
    void setPortCLoMode(bool in) override { calls.push_back(std::string("modeClo ") + (in ? "in" : "out")); }
    void setPortCHiMode(bool in) override { calls.push_back(std::string("modeChi ") + (in ? "in" : "out")); }
};

struct PpiFixture : ::testing::Test {
    Emulation* emulation = nullptr;
    Ppi8255* ppi = nullptr;
    RecordingCircuit* circuit = nullptr;
    void SetUp() override
    {
        // The emulation is created before the other objects and deleted after them. The circuit
        // needs its name before the property is set, because the property finds it by that name.
        emulation = new Emulation;
        ppi = new Ppi8255;
        circuit = new RecordingCircuit;
        circuit->setName("circuit");
        ASSERT_TRUE(ppi->setProperty("circuit", EmuValuesList("circuit")));
    }
    void TearDown() override
    {
        delete ppi;
        delete circuit;
        delete emulation;
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> calls;
        calls.swap(circuit->calls);
        return calls;
    }
};

using Calls = std::vector<std::string>;

} // namespace

TEST_F(PpiFixture, ModeWordTellsTheCircuitInOrder)
{
    // Bit 7 marks a mode word; bits 4, 1, 3 and 0 make A, B, C high and C low inputs. 0x82 sets
    // only bit 1, so B alone is an input. An output port is sent its cleared latch right after its
    // direction; C is sent once, after both halves, and not at all when both are inputs, as with
    // 0x89.
    struct Case { uint8_t control; Calls calls; } cases[] = {
        {0x82, {"modeA out", "A=0", "modeB in", "modeClo out", "modeChi out", "C=0"}},
        {0x9B, {"modeA in", "modeB in", "modeClo in", "modeChi in"}},
        {0x80, {"modeA out", "A=0", "modeB out", "B=0", "modeClo out", "modeChi out", "C=0"}},
        {0x89, {"modeA out", "A=0", "modeB out", "B=0", "modeClo in", "modeChi in"}},
        {0x81, {"modeA out", "A=0", "modeB out", "B=0", "modeClo in", "modeChi out", "C=0"}},
        // Mode 1 bits (5 and 2) are ignored: the ports work in mode 0.
        {0xA6, {"modeA out", "A=0", "modeB in", "modeClo out", "modeChi out", "C=0"}},
    };
    for (const Case& c : cases) {
        ppi->writeByte(3, c.control);
        EXPECT_EQ(take(), c.calls) << int(c.control);
    }
}

TEST_F(PpiFixture, Mode2RequestOnlyClearsTheLatches)
{
    ppi->writeByte(3, 0x80);
    ppi->writeByte(0, 0x12);
    ppi->writeByte(2, 0x34);
    take();
    // Bit 6 asks for mode 2. The nonzero values written before prove that the latches of A and C
    // are cleared, although the circuit hears nothing of it.
    ppi->writeByte(3, 0xC0);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(ppi->readByte(0), 0x00) << "still an output, latch cleared";
    EXPECT_EQ(ppi->readByte(2), 0x00);
}

TEST_F(PpiFixture, PortsReadInputsFromTheCircuitAndOutputsFromTheLatch)
{
    ppi->writeByte(3, 0x8A); // A out, C high in, B in, C low out
    ppi->writeByte(0, 0x5A);
    ppi->writeByte(1, 0x77); // input: ignored
    EXPECT_EQ(ppi->readByte(0), 0x5A);
    EXPECT_EQ(ppi->readByte(1), 0x22);
    ppi->writeByte(2, 0xFF);
    // The circuit's 0xA5 gives 0xA0 and the written 0xFF gives 0x0F, together 0xAF.
    EXPECT_EQ(ppi->readByte(2), 0xA0 | 0x0F) << "high half from the circuit, low half from the latch";
    EXPECT_EQ(ppi->readByte(3), 0xFF);
}

TEST_F(PpiFixture, PortCWriteChangesOnlyOutputHalves)
{
    ppi->writeByte(3, 0x88); // C high input, C low output
    take();
    // Only the low half of 0x3C goes out, 0x0C or 12; the input half is sent as zeros. With the
    // directions swapped below, 0x30 or 48 remains.
    ppi->writeByte(2, 0x3C);
    EXPECT_EQ(take(), Calls({"C=12"}));
    ppi->writeByte(3, 0x81); // C low input, C high output
    take();
    ppi->writeByte(2, 0x3C);
    EXPECT_EQ(take(), Calls({"C=48"}));
    ppi->writeByte(3, 0x99); // both halves input: writes go nowhere
    take();
    ppi->writeByte(2, 0xFF);
    EXPECT_TRUE(take().empty());
}

TEST_F(PpiFixture, BitSetResetOfPortC)
{
    ppi->writeByte(3, 0x80);
    take();
    // With bit 7 clear the control byte changes one bit of C: bits 3 to 1 pick it and bit 0 is its
    // new value. 0x0F is bit 7 to 1, giving 128; 0x05 adds bit 2, giving 132; 0x0E clears bit 7
    // and leaves 4.
    ppi->writeByte(3, 0x0F); // bit 7 set
    EXPECT_EQ(take(), Calls({"C=128"}));
    ppi->writeByte(3, 0x05); // bit 2 set
    EXPECT_EQ(take(), Calls({"C=132"}));
    ppi->writeByte(3, 0x0E); // bit 7 reset
    EXPECT_EQ(take(), Calls({"C=4"}));
    ppi->writeByte(3, 0x88); // C high input
    take();
    ppi->writeByte(3, 0x0F);
    EXPECT_TRUE(take().empty()) << "a bit of an input half is left alone";
}

TEST_F(PpiFixture, ResetMakesAllPortsInputs)
{
    ppi->writeByte(3, 0x80);
    ppi->writeByte(0, 0x12);
    take();
    ppi->reset();
    EXPECT_EQ(take(), Calls({"modeA in", "modeB in", "modeClo in", "modeChi in"}));
    // The circuit's level, not the 0x12 written earlier, shows that A really became an input.
    EXPECT_EQ(ppi->readByte(0), 0x11);

    ppi->writeByte(3, 0x80);
    ppi->writeByte(0, 0x12);
    // With this property on, a reset keeps both directions and latches, and the circuit is not
    // called.
    ASSERT_TRUE(ppi->setProperty("noReset", EmuValuesList("yes")));
    take();
    ppi->reset();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(ppi->readByte(0), 0x12);
    EXPECT_FALSE(ppi->setProperty("noReset", EmuValuesList("maybe")));
}

TEST_F(PpiFixture, WithoutCircuitInputsReadZero)
{
    Ppi8255 bare;
    EXPECT_EQ(bare.readByte(0), 0);
    EXPECT_EQ(bare.readByte(1), 0);
    EXPECT_EQ(bare.readByte(2), 0);
    bare.writeByte(3, 0x80);
    bare.writeByte(1, 0x42);
    // An output is read back from the latch, so this works with no circuit attached.
    EXPECT_EQ(bare.readByte(1), 0x42);
    EXPECT_FALSE(bare.setProperty("circuit", EmuValuesList("nothing")));
}

// A circuit that overrides nothing drives every bit high, unlike a chip with no circuit, whose
// inputs read 0.
TEST(Ppi8255CircuitDefaults, ReadAllOnes)
{
    Ppi8255Circuit circuit;
    EXPECT_EQ(circuit.getPortA(), int(0xFFFFFFFF));
    EXPECT_EQ(circuit.getPortB(), int(0xFFFFFFFF));
    EXPECT_EQ(circuit.getPortC(), int(0xFFFFFFFF));
}
