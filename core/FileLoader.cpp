#include "core/FileLoader.h"

#include <memory>

#include "core/EmuWindow.h"
#include "core/Emulation.h"
#include "core/Platform.h"
#include "cpu/Cpu.h"
#include "devices/tape/TapeRedirector.h"
#include "host/Pal.h"
#include "host/PalFile.h"

const EmuPropertyTable* FileLoader::propertyTable() const
{
    using P = EmuProperties<FileLoader>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::text("filter", &FileLoader::m_filter, nullptr),
        P::attach<AddressableDevice>("addrSpace", &FileLoader::attachAddrSpace, "AddressableDevice"),
        P::attach<TapeRedirector>("tapeRedirector", &FileLoader::attachTapeRedirector, "TapeRedirector"),
        P::integer(
            "skipTicks",
            [](FileLoader& loader, int64_t ticks) {
                if (loader.m_defaultSkipTicks == 0)
                    loader.m_defaultSkipTicks = loader.m_skipTicks;
                loader.m_skipTicks = int(ticks);
            },
            nullptr),
        // Shown only by loaders that can load several blocks.
        P::custom(
            "allowMultiblock",
            [](FileLoader& loader, const EmuValuesList& values) { return setYesNo(values, loader.m_allowMultiblock); },
            [](FileLoader& loader) {
                return loader.m_multiblockAvailable ? yesNoText(loader.m_allowMultiblock) : std::string();
            }),
        P::custom(
            "loadFile",
            [](FileLoader& loader, const EmuValuesList& values) {
                return !values[0].asString().empty() && loader.loadAndReport(values[0].asString(), false);
            },
            nullptr),
        P::custom(
            "loadRunFile",
            [](FileLoader& loader, const EmuValuesList& values) {
                return !values[0].asString().empty() && loader.loadAndReport(values[0].asString(), true);
            },
            nullptr),
        P::custom("lastFile", nullptr, [](FileLoader& loader) { return loader.m_lastFile; }),
    });
    return &table;
}

bool FileLoader::loadAndReport(const std::string& fileName, bool run)
{
    m_lastError.clear();
    m_lastNote.clear();
    if (!loadFile(fileName, run)) {
        emuLog << "Error loading file: " << fileName << "\n";
        palMsgBox("Error loading file: " + fileName + "\n" +
                      (m_lastError.empty() ? std::string("The file cannot be loaded on this machine.") : m_lastError),
                  true);
        return false;
    }
    m_lastFile = fileName;
    if (!m_lastNote.empty())
        palMsgBox(fileName + "\n" + m_lastNote);
    if (m_platform)
        m_platform->updateDebugger();
    return true;
}

bool FileLoader::chooseAndLoadFile(bool run)
{
    PalWindow* window = nullptr;
    if (m_platform && m_platform->getWindow())
        window = m_platform->getWindow();
    std::string fileName = palOpenFileDialog("Open file", m_filter, false, window);
    if (g_emulation)
        g_emulation->restoreFocus();
    if (fileName.empty())
        return true;
    return loadAndReport(fileName, run);
}

bool FileLoader::refuse(const std::string& fileName, const std::string& reason)
{
    m_lastError = reason;
    emuLog << fileName << ": " << reason << "\n";
    return false;
}

void FileLoader::note(const std::string& fileName, const std::string& text)
{
    m_lastNote = text;
    emuLog << "Warning: " << fileName << ": " << text << "\n";
}

std::unique_ptr<uint8_t[]> FileLoader::readWholeFile(const std::string& fileName, int& size, int64_t maxSize)
{
    size = 0;
    if (maxSize < 0)
        maxSize = m_maxFileSize;
    PalFile file;
    if (!file.open(fileName, "r")) {
        refuse(fileName, "File not found or not readable");
        return nullptr;
    }
    int64_t fileSize = file.getSize();
    if (fileSize > maxSize) {
        file.close();
        refuse(fileName, "File too large (" + std::to_string(fileSize) + " bytes, a file of this kind has at most " +
                             std::to_string(maxSize) + ")");
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> buf(new uint8_t[size_t(fileSize > 0 ? fileSize : 1)]);
    int64_t read = file.read(buf.get(), fileSize);
    file.close();
    if (read != fileSize) {
        refuse(fileName, "File not readable");
        return nullptr;
    }
    size = int(fileSize);
    return buf;
}

bool FileLoader::continueOnTape(const std::string& fileName, int64_t pos)
{
    if (!m_allowMultiblock || !m_tapeRedirector)
        return false;
    m_tapeRedirector->assignFile(fileName, "r");
    m_tapeRedirector->openFile();
    m_tapeRedirector->assignFile("", "r");
    if (pos >= 0)
        m_tapeRedirector->setFilePos(uint32_t(pos));
    return true;
}

uint64_t FileLoader::runTicks(uint64_t ticks) const
{
    if (m_defaultSkipTicks <= 0)
        return ticks;
    return ticks * uint64_t(m_skipTicks > 0 ? m_skipTicks : 0) / uint64_t(m_defaultSkipTicks);
}

bool FileLoader::warmUpForRun()
{
    if (!m_platform || !g_emulation)
        return false;
    auto cpu = dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu());
    if (!cpu)
        return false;

    m_platform->reset();
    cpu->disableHooks();
    // A paused machine still has to boot before the program is written, or the ROM would
    // overwrite it (or never have initialised the hardware) when the pause ends.
    bool wasPaused = g_emulation->getPausedState();
    g_emulation->setPaused(false);
    g_emulation->exec(uint64_t(cpu->getKDiv()) * uint64_t(m_skipTicks > 0 ? m_skipTicks : 0), true);
    g_emulation->setPaused(wasPaused);
    return true;
}

// ---- RK-86 family ----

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
    int64_t fileSize = fileSizeInt;
    if (fileSize <= 8)
        return refuse(fileName,
                      "RK program file too short (" + std::to_string(fileSize) + " bytes, at least 9 expected)");
    if (!m_as)
        return refuse(fileName, "The RK loader has no address space to load into");

    const uint8_t* data = buf.get();
    int64_t pos = data[0] == 0xE6 ? 1 : 0;
    if ((data[pos] == 0xE6 && data[pos + 1] == 0xE6) || (data[pos] == 0xD3 && data[pos + 1] == 0xD3))
        return refuse(fileName, "Not an RK program file (starts with a tape header of another format)");
    int start = (data[pos] << 8) | data[pos + 1];
    int end = (data[pos + 2] << 8) | data[pos + 3];
    pos += 4;

    // The block length is taken modulo 64K, except that 0000-FFFF is the whole 64K and not 0.
    int64_t len = int64_t(end) - start + 1;
    if (len <= 0)
        len += 0x10000;
    int64_t bytesLeft = fileSize - pos;
    if (bytesLeft <= len + 1)
        return refuse(fileName, "Damaged RK program file (" + std::to_string(len) + " data bytes announced, " +
                                    std::to_string(bytesLeft) + " bytes left)");

    bool runPathTaken = run && warmUpForRun();
    if (runPathTaken)
        afterReset();

    if (end >= start)
        for (int addr = start; addr <= end; addr++)
            m_as->writeByte(addr, data[pos++]);
    else
        pos += len;

    // Trailer: filler up to a sync byte, the sync byte and two checksum bytes.
    int64_t restPos = fileSize;
    while (pos < fileSize && data[pos] != 0xE6)
        pos++;
    if (fileSize - pos >= 4) {
        pos += 3;
        if (m_allowMultiblock && m_tapeRedirector) {
            while (pos < fileSize && data[pos] != 0xE6)
                pos++;
            restPos = pos;
        }
    }

    if (runPathTaken) {
        auto cpu = static_cast<Cpu8080Compatible*>(m_platform->getCpu());
        cpu->enableHooks();
        cpu->setPC(uint16_t(start));
        if (restPos < fileSize)
            continueOnTape(fileName, restPos);
    }
    return true;
}
