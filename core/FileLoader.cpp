/*
 * Common ground of the program-file loaders: a user's request comes in through the file dialog or
 * a load property, passes through loadAndReport and ends in the loadFile that a derived loader
 * supplies. That loadFile answers by its result and by the texts refuse and note leave in
 * m_lastError and m_lastNote, which loadAndReport clears beforehand and shows afterwards. The
 * protected helpers are its tools: a size-checked read, a boot of the machine before the program
 * is written, scaled waits and the hand-off of further blocks to the tape.
 */
#include "core/FileLoader.h"

#include <memory>

#include "core/EmuWindow.h"
#include "core/Platform.h"
#include "core/Cpu.h"
#include "core/PlatformParts.h"
#include "host/Pal.h"
#include "host/PalFile.h"

const EmuPropertyTable* FileLoader::propertyTable() const
{
    using P = EmuProperties<FileLoader>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::text("filter", &FileLoader::m_filter, nullptr),
        P::attach<AddressableDevice>("addrSpace", &FileLoader::attachAddrSpace, "AddressableDevice"),
        P::custom(
            "tapeRedirector",
            [](FileLoader& loader, const EmuValuesList& values) {
                TapeRedirector* tape = PlatformParts::get().findTapeRedirector(values[0].asString());
                // An unknown name fails the property and leaves a redirector attached earlier in
                // place.
                if (!tape)
                    return false;
                loader.attachTapeRedirector(tape);
                return true;
            },
            nullptr),
        P::integer(
            "skipTicks",
            [](FileLoader& loader, int64_t ticks) {
                // Only the first assignment saves the loader's own value. Setting 1000000 and then
                // 500000 over the built-in 2000000 keeps 2000000 as the base, so runTicks(400)
                // gives 100.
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
    // Cleared first, so that a loadFile failing without a reason gets the general text and not the
    // reason of an earlier file.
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
    // Done before the name is looked at, so a cancelled dialog gives the focus back too.
    restoreWindowFocus();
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
    // A later note replaces an earlier one in the message box; the log keeps both.
    m_lastNote = text;
    emuLog << "Warning: " << fileName << ": " << text << "\n";
}

std::unique_ptr<uint8_t[]> FileLoader::readWholeFile(const std::string& fileName, int& size, int64_t maxSize)
{
    // Set first, so that each failing return leaves the size at 0.
    size = 0;
    if (maxSize < 0)
        maxSize = m_maxFileSize;
    PalFile file;
    if (!file.open(fileName, "r")) {
        refuse(fileName, "File not found or not readable");
        return nullptr;
    }
    // The size is checked before the buffer is allocated: with the default limit a file of 1048577
    // bytes is refused unread.
    int64_t fileSize = file.getSize();
    if (fileSize > maxSize) {
        file.close();
        refuse(fileName, "File too large (" + std::to_string(fileSize) + " bytes, a file of this kind has at most " +
                             std::to_string(maxSize) + ")");
        return nullptr;
    }
    // An empty file still gets a one-byte buffer, because a null result means failure; its size
    // comes back as 0.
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
    PlatformParts::get().continueOnTape(m_tapeRedirector, fileName, pos);
    return true;
}

uint64_t FileLoader::runTicks(uint64_t ticks) const
{
    if (m_defaultSkipTicks <= 0)
        return ticks;
    // Multiplying first keeps the fraction: 500000 / 2000000 alone would be 0. Negative skip ticks
    // count as 0, since the unsigned cast would make them huge.
    return ticks * uint64_t(m_skipTicks > 0 ? m_skipTicks : 0) / uint64_t(m_defaultSkipTicks);
}

bool FileLoader::warmUpForRun()
{
    if (!m_platform || !scheduler())
        return false;
    // Tested before the reset, so a machine with another CPU is left as it was.
    auto cpu = dynamic_cast<Cpu8080Compatible*>(m_platform->getCpu());
    if (!cpu)
        return false;

    m_platform->reset();
    // The hooks are still off on return. The wait is converted from CPU cycles by the divider:
    // 2000000 cycles at a divider of 8 are 16000000 ticks.
    cpu->disableHooks();
    // A paused machine still has to boot before the program is written, or the ROM would
    // overwrite it (or never have initialised the hardware) when the pause ends.
    runUnpaused(uint64_t(cpu->getKDiv()) * uint64_t(m_skipTicks > 0 ? m_skipTicks : 0));
    return true;
}
