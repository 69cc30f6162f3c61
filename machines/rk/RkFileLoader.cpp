#include "machines/rk/RkFileLoader.h"

#include "core/Cpu.h"
#include "core/Platform.h"
#include "devices/tape/RkTapeBlock.h"
#include "host/Pal.h"

RkFileLoader::RkFileLoader()
{
    m_multiblockAvailable = true;
}

bool RkFileLoader::loadFile(const std::string& fileName, bool run)
{
    int fileSizeInt = 0;
    std::unique_ptr<uint8_t[]> buf = readWholeFile(fileName, fileSizeInt);
    if (!buf)
        return false;
    if (!m_as)
        return refuse(fileName, "The RK loader has no address space to load into");

    const uint8_t* data = buf.get();
    int64_t fileSize = fileSizeInt;
    RkTapeBlock block = readRkTapeBlock(data, fileSize, c_rkTapeFormat);
    switch (block.error) {
    case RkTapeBlock::Error::None:
        break;
    case RkTapeBlock::Error::ForeignHeader:
        return refuse(fileName, "Not an RK program file (starts with a tape header of another format)");
    case RkTapeBlock::Error::DataCutShort:
        return refuse(fileName, "Damaged RK program file (" + std::to_string(block.length) +
                                    " data bytes announced, " + std::to_string(fileSize - block.dataPos) +
                                    " bytes left)");
    default:
        return refuse(fileName,
                      "RK program file too short (" + std::to_string(fileSize) + " bytes, at least 5 expected)");
    }
    int start = block.start;

    bool runPathTaken = run && warmUpForRun();
    if (runPathTaken)
        afterReset();

    // A block whose addresses wrap past FFFF is read but not written: such a header is
    // damage far more often than a program meant to run over the monitor's work area.
    if (!block.wraps())
        for (int64_t i = 0; i < block.length; i++)
            m_as->writeByte(int(start + i), data[block.dataPos + i]);
    if (!block.hasChecksum)
        emuLog << "Warning: no checksum in file " << fileName << "\n";

    // The further blocks of a multiblock file, each from its sync byte.
    int64_t restPos = fileSize;
    if (block.hasChecksum && m_allowMultiblock && m_tapeRedirector)
        restPos = findRkTapeSync(data, fileSize, block.endPos);

    if (runPathTaken) {
        auto cpu = static_cast<Cpu8080Compatible*>(m_platform->getCpu());
        cpu->enableHooks();
        cpu->setPC(uint16_t(start));
        if (restPos < fileSize)
            continueOnTape(fileName, restPos);
    }
    return true;
}
