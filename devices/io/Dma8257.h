// Intel 8257 four-channel DMA controller.
//
//   addr  read                   write
//   0-7   channel n = addr / 2: even addresses the 16-bit address register, odd ones the
//         count register (bits 13-0 terminal count, 14 write, 15 read); low byte first,
//         one flip-flop for all registers
//   8     status (TC bits 0-3,   mode (bits 0-3 channel enable, 6 TC stop, 7 autoload)
//         cleared by the read)
//   9-15  0xFF                   ignored
//
// Devices call dmaRequest for one cycle on their channel; the processor is charged the
// bus time through Cpu::hrq. Rotating priority and extended write are stored only.

#ifndef OVRIX_DMA8257_H
#define OVRIX_DMA8257_H

#include <cstdint>
#include <string>

#include "core/EmuObjects.h"
#include "core/Cpu.h"

class Dma8257 : public AddressableDevice
{
public:
    Dma8257();
    ~Dma8257() override;

    void reset() override;
    const EmuPropertyTable* propertyTable() const override;
    std::string getDebugInfo() override;

    void writeByte(int addr, uint8_t value) override;
    uint8_t readByte(int addr) override;
    uint8_t peekByte(int addr) override;

    // One DMA cycle on the channel: false when the channel is disabled. time is the
    // requester's clock on the first cycle of a burst (the bus is taken at the next
    // processor clock boundary), 0 on the following ones.
    bool dmaRequest(int channel, uint8_t& value, uint64_t time = 0);
    // The same cycle without charging the processor: the bus time is added to charge, for
    // a requester that makes a whole burst in one step and hands it over with chargeCpu.
    bool dmaCycle(int channel, uint8_t& value, uint64_t time, uint64_t& charge);
    void chargeCpu(uint64_t charge);
    // A run of n read cycles on the channel that stays clear of the terminal count (so of
    // autoload too) and within one in-place memory page: the bytes those cycles would
    // read, or nullptr when the run is not such a run. Nothing changes until commitReadRun,
    // which makes the n cycles exactly as n dmaCycle calls would (time as for the first).
    const uint8_t* peekReadRun(int channel, int n) const;
    void commitReadRun(int channel, int n, uint64_t time, uint64_t& charge);

    uint8_t getMR() const { return m_modeReg; }
    void attachAddrSpace(AddressableDevice* addrSpace);
    void attachCpu(Cpu* cpu) { m_cpu = cpu; }
    Cpu* getCpu() const { return m_cpu; }

private:
    static constexpr uint8_t MODE_TC_STOP = 0x40;
    static constexpr uint8_t MODE_AUTOLOAD = 0x80;
    static constexpr uint16_t COUNT_MASK = 0x3FFF;
    static constexpr uint16_t TRANSFER_WRITE = 0x4000;
    static constexpr uint16_t TRANSFER_READ = 0x8000;

    void calcDmaPercentage();

    AddressableDevice* m_addrSpace = nullptr;
    // A plain address space's in-place pages: most fetches read RAM without a call.
    uint8_t* const* m_directReadPages = nullptr;
    Cpu* m_cpu = nullptr;
    bool m_swapRW = false;

    uint16_t m_address[4] = {};
    uint16_t m_count[4] = {};
    uint16_t m_initAddress[4] = {};
    uint16_t m_initCount[4] = {};
    uint8_t m_modeReg = 0;
    uint8_t m_statusReg = 0;
    bool m_lowByteNext = true;

    // Bus time taken from the processor, for the status bar's DMA share.
    uint64_t m_stolenTicks = 0;
    uint64_t m_lastPercentageTime = 0;
    float m_percentage = 0;
    int m_percentageReads = 0;
};

// Inline: the 8275 makes one of these for every character of every row.
inline bool Dma8257::dmaCycle(int channel, uint8_t& value, uint64_t time, uint64_t& charge)
{
    channel &= 3;
    if (!(m_modeReg & (1 << channel)))
        return false;

    bool autoload = m_modeReg & MODE_AUTOLOAD;
    if (channel == 2 && autoload && (m_count[2] & COUNT_MASK) == COUNT_MASK) {
        m_address[2] = m_address[3];
        m_count[2] = m_count[3];
    }

    uint16_t count = m_count[channel];
    m_count[channel] = (count & ~COUNT_MASK) | ((count - 1) & COUNT_MASK);

    uint16_t transfer = count & (TRANSFER_READ | TRANSFER_WRITE);
    if (m_swapRW && (transfer == TRANSFER_READ || transfer == TRANSFER_WRITE))
        transfer ^= TRANSFER_READ | TRANSFER_WRITE;
    if (m_addrSpace) {
        if (transfer == TRANSFER_WRITE)
            m_addrSpace->writeByte(m_address[channel], value);
        else if (transfer == TRANSFER_READ) {
            uint16_t addr = m_address[channel];
            const uint8_t* page = m_directReadPages ? m_directReadPages[addr >> AddrSpace::c_directPageBits] : nullptr;
            value = page ? page[addr & AddrSpace::c_directPageMask] : m_addrSpace->readByte(addr);
        }
    }
    m_address[channel]++;

    if ((m_count[channel] & COUNT_MASK) == COUNT_MASK) {
        m_statusReg |= uint8_t(1 << channel);
        if ((m_modeReg & MODE_TC_STOP) && !(channel == 2 && autoload))
            m_modeReg &= uint8_t(~(1 << channel));
    }

    if (m_cpu) {
        uint64_t cpuKDiv = uint64_t(m_cpu->getKDiv());
        charge += 4 * uint64_t(m_kDiv);
        if (time != 0 && cpuKDiv > 0 && time % cpuKDiv != 0)
            charge += cpuKDiv - time % cpuKDiv;
    }
    return true;
}

inline const uint8_t* Dma8257::peekReadRun(int channel, int n) const
{
    channel &= 3;
    if (n <= 0 || !(m_modeReg & (1 << channel)) || !m_directReadPages)
        return nullptr;
    uint16_t count = m_count[channel];
    uint16_t transfer = count & (TRANSFER_READ | TRANSFER_WRITE);
    if (m_swapRW && (transfer == TRANSFER_READ || transfer == TRANSFER_WRITE))
        transfer ^= TRANSFER_READ | TRANSFER_WRITE;
    // A count of c reaches the terminal count on cycle c + 1; one already past it may
    // reload from channel 3 on the next cycle.
    int left = int(count & COUNT_MASK);
    if (transfer != TRANSFER_READ || left == COUNT_MASK || left < n)
        return nullptr;
    unsigned first = m_address[channel];
    unsigned last = first + unsigned(n) - 1;
    if (last > 0xFFFF || (first >> AddrSpace::c_directPageBits) != (last >> AddrSpace::c_directPageBits))
        return nullptr;
    const uint8_t* page = m_directReadPages[first >> AddrSpace::c_directPageBits];
    return page ? page + (first & AddrSpace::c_directPageMask) : nullptr;
}

inline void Dma8257::commitReadRun(int channel, int n, uint64_t time, uint64_t& charge)
{
    channel &= 3;
    uint16_t count = m_count[channel];
    m_count[channel] = uint16_t((count & ~COUNT_MASK) | ((count - n) & COUNT_MASK));
    m_address[channel] = uint16_t(m_address[channel] + n);
    if (m_cpu) {
        uint64_t cpuKDiv = uint64_t(m_cpu->getKDiv());
        charge += 4 * uint64_t(m_kDiv) * uint64_t(n);
        if (time != 0 && cpuKDiv > 0 && time % cpuKDiv != 0)
            charge += cpuKDiv - time % cpuKDiv;
    }
}

#endif // OVRIX_DMA8257_H
