// PK8000 program loader for MSX CAS files: a binary or BASIC program's block goes straight
// into memory and is run; ASCII and data files, and the blocks after the program, are left
// to the machine's own tape routines.

#include <memory>

#include "core/Platform.h"
#include "core/Cpu.h"
#include "devices/tape/TapeFileParser.h"
#include "machines/pk8000/Pk8000.h"

// ---- Program loader ----

namespace {

int word(const uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

} // namespace

Pk8000FileLoader::Pk8000FileLoader()
{
    m_multiblockAvailable = true;
}

bool Pk8000FileLoader::loadFile(const std::string& fileName, bool run)
{
    int size = 0;
    std::unique_ptr<uint8_t[]> buf = readWholeFile(fileName, size);
    if (!buf)
        return false;
    if (!m_as)
        return refuse(fileName, "The PK8000 loader has no address space to load into");
    TapeFileParser parser(buf.get(), size);
    int headerPos = 0, headerLen = 0;
    if (size <= 38 || parser.getFormat() != TapeFileParser::MsxCas || !parser.getNextBlock(headerPos, headerLen))
        return refuse(fileName, "Not a CAS tape file (no block header at its start, or shorter than 39 bytes)");
    const uint8_t* data = buf.get();
    uint8_t type = data[headerPos];
    if (type != 0xD0 && type != 0xD3)
        return true; // ASCII and data files are read by the machine's own tape routines
    for (int i = headerPos + 1; i < headerPos + 10; i++)
        if (data[i] != type)
            return refuse(fileName, "Damaged CAS file header (the type byte is not repeated ten times)");
    // The program block's marker follows the ten type bytes and the six of the name at once
    // (at 24) or after padding to 32; a 1F at 24 is the start of the marker, whole or damaged.
    int expectedBlock = data[24] == 0x1F ? 24 : 32;
    int pos = 0, blockLen = 0;
    if (!parser.getNextBlock(pos, blockLen) || pos != expectedBlock + 8)
        return refuse(fileName, "Damaged CAS file (no data block after the file header)");
    int block = pos - 8;
    auto* cpu = m_platform ? dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu()) : nullptr;
    int nextBlock = size;

    if (type == 0xD0) {
        if (pos + 6 > size)
            return refuse(fileName, "Damaged CAS file (the program block has no address words)");
        int begin = word(data + pos), end = word(data + pos + 2), entry = word(data + pos + 4);
        int dataPos = pos + 6;
        int len = end - begin;
        if (begin == 0xF6D0) {
            // A loader wrapper: the real block follows the wrapper's own code. Every byte the
            // wrapper form reads lies inside the file, the three words included.
            if (block + 111 > size)
                return refuse(fileName, "Damaged CAS file (the loader wrapper is cut short)");
            begin = word(data + block + 105);
            len = word(data + block + 107);
            entry = word(data + block + 109);
            dataPos = block + 111;
            if (size - (pos + 6) <= 95 || size - (pos + 20) < len)
                return refuse(fileName, "Damaged CAS file (" + std::to_string(len) + " program bytes announced, " +
                                            std::to_string(size - dataPos) + " present)");
            nextBlock = block + 117;
        } else
            nextBlock = dataPos + (len > 0 ? len : 0);
        if (len < 0)
            return refuse(fileName, "Damaged CAS file (the program ends before it begins)");
        if (dataPos + len == size + 1) {
            // A recording cut a moment early loses the block's last byte, often a byte the
            // program never reads: the bytes present are loaded, and the user is told.
            note(fileName, "The last block is 1 byte shorter than its header says: the " +
                               std::to_string(size - dataPos) + " bytes present were loaded");
            len = size - dataPos;
            nextBlock = size;
        } else if (dataPos + len > size) {
            return refuse(fileName, "Damaged CAS file (the last block is " + std::to_string(dataPos + len - size) +
                                        " bytes shorter than its header says)");
        }
        if (run && cpu) {
            m_as->writeByte(0x4000, 0);
            m_as->writeByte(0x4001, 0);
            warmUpForRun();
            cpu->setPC(uint16_t(entry));
            cpu->enableHooks();
        }
        for (int i = 0; i < len; i++)
            m_as->writeByte((begin + i) & 0xFFFF, data[dataPos + i]);
    } else {
        int dataLen = size - pos;
        if (dataLen > 44799)
            return refuse(fileName, "The BASIC program is too large for the machine's memory (" +
                                        std::to_string(dataLen) + " bytes, at most 44799)");
        m_as->writeByte(0x4000, 0);
        m_as->writeByte(0x4001, 0);
        if (cpu) {
            warmUpForRun();
            cpu->enableHooks();
        }
        m_as->writeByte(0x4000, 0);
        // The program text is copied along its chain of line links, so that trailing bytes
        // of the tape block (filler, the next header) never reach memory.
        int addr = 0x4001;
        int src = pos;
        int linkAddr = 0x4001;
        int last = 0x4000;
        while (src < size && addr < 0xEEFF) {
            uint8_t b = data[src++];
            m_as->writeByte(addr, b);
            last = addr;
            if (addr == linkAddr + 1) {
                // The high byte of the current link: the next link sits where it points.
                int link = m_as->readByte(linkAddr) | (b << 8);
                if (link == 0)
                    break;
                linkAddr = link;
            }
            addr++;
        }
        nextBlock = src;
        int e = addr >= 0xEEFF ? 0xEFFF : last + 0x101;
        if (cpu) {
            for (int p = 0xF930; p <= 0xF934; p += 2) {
                m_as->writeByte(p, uint8_t(e));
                m_as->writeByte(p + 1, uint8_t(e >> 8));
            }
            if (run) {
                int kbd = m_as->readByte(0xFA2C) | (m_as->readByte(0xFA2D) << 8);
                static const uint8_t runCmd[4] = {0x52, 0x55, 0x4E, 0x0D};
                for (int i = 0; i < 4; i++)
                    m_as->writeByte((kbd + i) & 0xFFFF, runCmd[i]);
                m_as->writeByte(0xFA2A, uint8_t(kbd + 4));
                m_as->writeByte(0xFA2B, uint8_t((kbd + 4) >> 8));
            }
            cpu->setPC(0x030D);
            cpu->disableHooks();
            scheduler()->exec(uint64_t(cpu->getKDiv()) * runTicks(100000), true);
            cpu->enableHooks();
        }
    }

    if (run && nextBlock < size)
        continueOnTape(fileName, nextBlock);
    return true;
}
