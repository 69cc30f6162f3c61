// General Sound card for the ZX Spectrum: a Z80 of its own with ROM, paged RAM and a
// periodic interrupt (ordinary configured objects), a command/data mailbox to the host
// and four 8-bit DACs with 6-bit volumes. These four classes are the card's own logic;
// the configuration wires the two sides' outputs to each other's inputs.
//
//   GsPorts: the host side, in the Spectrum's I/O space
//     addr   read                                  write
//     0      data from the card (clears bit 7)     data to the card (sets bit 7)
//     other  status | 0x7E                         command (sets bit 0)
//
//   GsInternalPorts: the card side, port = addr & 0x0F
//     port   read                                  write
//     0      0                                     memory page (masked by "pageBits")
//     1      command                               -
//     2      data from the host (clears bit 7)     -
//     3      0                                     data to the host (sets bit 7)
//     4      status                                -
//     5      0, clears the command flag            clears the command flag
//     6-9    0                                     volume of DAC 0-3 (6 bits)
//     10     0, bit 7 = inverted page bit 1        bit 7 = inverted page bit 1
//
//   status: bit 7 data flag, bit 0 command flag
//
//   GsSoundMem: a window on the card's RAM at 0x4000; a read of its upper half (0x6000 on
//     the card's bus) also latches the byte into DAC (addr >> 8) & 3.
//   GsSoundSource: the four DACs; 0 and 1 left, 2 and 3 right, or all in mono.
//   GsCardRunner: runs the card's CPU and interrupt lazily (below).
//
// Not emulated: port 11 (the command flag from a volume bit), which the firmware does not use.

#ifndef OVRIX_GSCARD_H
#define OVRIX_GSCARD_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/EmuObjects.h"
#include "devices/sound/SoundSource.h"

class AddrSpace;
class CpuZ80;
class GsInternalPorts;

// The card's Z80 polls its ports all the time; stepped alongside the host it costs the
// scheduler a pass for every few of its instructions. Its devices ("device", the CPU first,
// then its interrupt: the order in which the scheduler would serve them on a tie) leave the
// scheduler list and run only when the host side needs the card up to date: when the host
// reaches the card's ports and when the mixer reads the card's sound, which is every sample.
// Nothing else on the host side sees the card, so the host meets it in the state it would
// have stepping alongside: every card event before the present has run, each at its own time.
//
// Most of the time the firmware sits in its command loop with nothing to do and its
// interrupts off:
//   026E  IN A,(4)      poll the status: a command?
//         RRCA
//         JR C,command
//         LD A,(4084)   a module loaded?
//         OR A
//         JR Z,026E     51 T-states a turn
// With no command flag and a zero byte there, a turn changes nothing but R (six M1 cycles)
// and the clock, and nothing else on the card can reach its CPU while IFF1 is off: the
// runner brings the CPU to the loop's head, runs one turn as usual, then adds the rest of
// the whole turns before the present at once. The loop is found by its bytes at the PC
// (any firmware with the same loop), never while a hook (a breakpoint) sits on it.
class GsCardRunner : public EmuObject
{
public:
    const EmuPropertyTable* propertyTable() const override;

    // Brings the card up to the present.
    void catchUp();
    // The same for the card's sound alone: an idle card's CPU may stay less than a turn of
    // its loop behind, and its interrupts (no-ops there) further.
    void catchUpForSound();

    // Turns of the idle loop added without running them, since the start.
    uint64_t getSkippedTurns() const { return m_skippedTurns; }

private:
    void catchUpTo(uint64_t clock);
    // True when the CPU is left idle at the loop's head, less than a turn before present.
    bool skipIdleTurns(uint64_t present);
    // The head of the idle loop the CPU is in, or -1; offset is the position of the
    // CPU's next instruction in the turn, in T-states.
    int idleLoopHead(int& offset);

    // A byte of the card's memory as the CPU would read it, without a read's effects: in
    // place where the CPU's space has the page in place.
    uint8_t peek(uint16_t addr);

    std::vector<IActive*> m_devices;
    CpuZ80* m_cpu = nullptr;           // the first device, when it is a Z80
    bool m_othersAreInterrupts = true; // every other device is a periodic interrupt of the CPU
    bool m_isRunning = false;
    AddressableDevice* m_memorySeen = nullptr;
    AddrSpace* m_memorySpace = nullptr; // m_memorySeen, when it is an address space
    AddressableDevice* m_portsSeen = nullptr;
    GsInternalPorts* m_cardPorts = nullptr; // the CPU's port space, when it is the card's
    int m_lastLoopHead = -1;
    // The state a turn of the loop at m_lastLoopHead leaves, once one has been run.
    bool m_hasTurnEnd = false;
    uint16_t m_turnEndAF = 0;
    uint16_t m_turnEndWZ = 0;
    uint8_t m_turnEndQ = 0;
    uint16_t m_idleFlagAddr = 0;
    uint64_t m_idleClock = ~uint64_t(0); // the CPU's clock as the last skip left it
    uint64_t m_skippedTurns = 0;
};

class GsPorts : public AddressableDevice
{
public:
    void initConnections() override;

    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;

    const EmuPropertyTable* propertyTable() const override;

    uint8_t getStatus() const { return m_status; }

private:
    GsCardRunner* m_runner = nullptr; // null: the card steps alongside the host
    uint8_t m_command = 0;
    uint8_t m_dataToCard = 0;
    uint8_t m_dataFromCard = 0;
    uint8_t m_status = 0;
    EmuOutput* m_dataOutput = nullptr;
    EmuOutput* m_commandOutput = nullptr;
    EmuOutput* m_statusOutput = nullptr;
};

class GsInternalPorts : public AddressableDevice
{
public:
    void initConnections() override;
    const EmuPropertyTable* propertyTable() const override;

    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;

    uint8_t getStatus() const { return m_status; }
    int getPage() const { return m_page; }

private:
    void sendStatus();
    void setStatusFromPage();

    uint8_t m_command = 0;
    uint8_t m_dataToHost = 0;
    uint8_t m_dataFromHost = 0;
    uint8_t m_status = 0;
    int m_page = 0;
    uint8_t m_pageMask = 15;
    EmuOutput* m_dataOutput = nullptr;
    EmuOutput* m_statusOutput = nullptr;
    EmuOutput* m_pageOutput = nullptr;
    EmuOutput* m_volumeOutputs[4] = {};
};

class GsSoundMem : public AddressableDevice
{
public:
    void initConnections() override;
    const EmuPropertyTable* propertyTable() const override;

    void attachMemory(AddressableDevice* memory) { m_memory = memory; }
    void writeByte(int addr, uint8_t value) override;
    // Without its memory the window reads as an open bus and latches nothing.
    uint8_t readByte(int addr) override;
    // A look at the memory that latches nothing.
    uint8_t peekByte(int addr) override;

private:
    AddressableDevice* m_memory = nullptr;
    EmuOutput* m_sampleOutputs[4] = {};
};

class GsSoundSource : public MixingSoundSource
{
public:
    void initConnections() override;
    const EmuPropertyTable* propertyTable() const override;

    // Channels outside 0-3 are ignored.
    void setSample(int channel, uint8_t value);
    void setVolume(int channel, int volume);
    void updateStats();

    int calcValue() override { return 0; }
    uint64_t getSample() override;
    // The lowest mono sample at 100 % volume: four DACs at 0, full volume.
    int getMinimumSampleValue() override { return -40957; }

private:
    GsCardRunner* m_runner = nullptr;
    uint64_t m_lastSampleTime = 0;
    uint64_t m_lastUpdateTime = 0;
    uint8_t m_samples[4] = {};
    int m_volumes[4] = {};
    // (sample - 128) x volume x master ticks; 64 bits, since at full throttle a period is long.
    int64_t m_accumulators[4] = {};
};

#endif // OVRIX_GSCARD_H
