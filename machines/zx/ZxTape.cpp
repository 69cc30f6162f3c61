// ZX Spectrum tape files through the ROM's block routines, and the program loader that
// types LOAD "" for a TAP or TZX file.

#include <memory>

#include "core/Platform.h"
#include "cpu/CpuZ80.h"
#include "devices/tape/TapeRedirector.h"
#include "devices/tape/WavReader.h"
#include "host/Pal.h"
#include "machines/zx/Zx.h"

namespace {

template <class T> EmuObject* createHook(const EmuValuesList& parameters)
{
    if (!parameters[0].isInt())
        return nullptr;
    return new T(int(uint16_t(parameters[0].asInt())));
}

const uint16_t c_carry = 0x0001;

} // namespace

EmuObject* ZxTapeInHook::create(const EmuValuesList& parameters)
{
    return createHook<ZxTapeInHook>(parameters);
}

EmuObject* ZxTapeOutHook::create(const EmuValuesList& parameters)
{
    return createHook<ZxTapeOutHook>(parameters);
}

bool ZxTapeInHook::hookProc()
{
    auto cpu = dynamic_cast<CpuZ80*>(m_cpu);
    if (!cpu || !m_isEnabled || !m_tapeRedirector || isWavPlaying() || !checkSignature())
        return false;
    TapeRedirector* tape = m_tapeRedirector;
    if (!tape->isOpen())
        tape->openFile();
    if (tape->isCancelled())
        return false;

    uint16_t ix = cpu->getIX();
    uint16_t length = cpu->getDE();
    uint16_t af = cpu->getAF2();
    bool load = (af & c_carry) != 0;
    bool ok = false;
    if (tape->isOpen() && !tape->isEof() && (tape->isTap() || tape->isTzx())) {
        uint32_t blockLength = tape->advanceToNextBlock();
        // A block needs its flag and checksum bytes, and a block that the file cuts
        // short is a failed load: its missing bytes are not zeros.
        if (blockLength >= 2 && tape->bytesAvailable(int(blockLength))) {
            uint32_t n = length >= blockLength - 1 ? blockLength - 2 : length;
            uint8_t flag = uint8_t(tape->readByte());
            // The ROM skips a block of another type (a header where data is expected).
            if (flag == uint8_t(af >> 8)) {
                AddressableDevice* mem = cpu->getAddrSpace();
                for (uint32_t i = 0; i < n; i++) {
                    uint8_t value = uint8_t(tape->readByte());
                    if (load && mem)
                        mem->writeByte(uint16_t(ix + i), value);
                }
                if (tape->isOpen())
                    tape->readByte();
                ix = uint16_t(ix + n);
                ok = true;
            }
        }
    }
    cpu->setIX(ix);
    cpu->setAF(ok ? uint16_t(af | c_carry) : uint16_t(af & ~c_carry));
    cpu->ret();
    if (tape->isOpen() && tape->isEof())
        tape->closeFile();
    return true;
}

bool ZxTapeOutHook::reportFailure(CpuZ80* cpu)
{
    // SA-BYTES opens with LD HL,SA/LD-RET; that routine ends in the BREAK report (RST 8,
    // DEFB 0Ch) for a save the user broke off. A file that could not be created is such a
    // save: the ROM then says "D BREAK - CONT repeats" instead of "0 OK".
    AddressableDevice* mem = cpu->getAddrSpace();
    if (!mem)
        return false;
    uint16_t ret = uint16_t(mem->readByte(uint16_t(m_addr + 1)) | mem->readByte(uint16_t(m_addr + 2)) << 8);
    for (int i = 0; i < 0x20; i++) {
        uint16_t addr = uint16_t(ret + i);
        if (mem->readByte(addr) == 0xCF && mem->readByte(uint16_t(addr + 1)) == 0x0C) {
            cpu->setPC(addr);
            return true;
        }
    }
    return false;
}

bool ZxTapeOutHook::hookProc()
{
    auto cpu = dynamic_cast<CpuZ80*>(m_cpu);
    if (!cpu || !m_isEnabled || !m_tapeRedirector || !checkSignature() || m_tapeRedirector->isCancelled())
        return false;
    uint16_t length = cpu->getDE();
    // The TAP length word counts the flag and the checksum too: a longer block cannot be
    // written, and the ROM saves it as a signal instead.
    if (uint32_t(length) + 2 > 0xFFFF)
        return false;
    TapeRedirector* tape = m_tapeRedirector;
    if (!tape->isOpen())
        tape->openFile();
    if (tape->openFailed())
        return reportFailure(cpu);
    if (tape->isCancelled() || !tape->isOpen())
        return false;

    uint16_t ix = cpu->getIX();
    uint8_t flag = uint8_t(cpu->getAF() >> 8);
    uint16_t blockLength = uint16_t(length + 2);
    tape->writeByte(uint8_t(blockLength));
    tape->writeByte(uint8_t(blockLength >> 8));
    tape->writeByte(flag);
    uint8_t checksum = flag;
    AddressableDevice* mem = cpu->getAddrSpace();
    for (uint32_t i = 0; i < length; i++) {
        uint8_t value = mem ? mem->readByte(uint16_t(ix + i)) : 0xFF;
        tape->writeByte(value);
        checksum ^= value;
    }
    tape->writeByte(checksum);
    cpu->ret();
    return true;
}

// ---- Program loader ----

const EmuPropertyTable* ZxFileLoader::propertyTable() const
{
    using P = EmuProperties<ZxFileLoader>;
    static const EmuPropertyTable table(FileLoader::propertyTable(), {
        P::words<LoadCommand>("loadCommand",
                              {{"keyword", LoadCommand::Keyword},
                               {"letters", LoadCommand::Letters},
                               {"menu", LoadCommand::Menu}},
                              &ZxFileLoader::m_loadCommand, &ZxFileLoader::m_loadCommand,
                              "keyword, letters or menu"),
    });
    return &table;
}

bool ZxFileLoader::loadFile(const std::string& fileName, bool run)
{
    (void)run; // the tape starts its program itself
    int size = 0;
    // The longest multi-load tapes of the 128K stay within a few megabytes.
    std::unique_ptr<uint8_t[]> data = readWholeFile(fileName, size, 16 * 1024 * 1024);
    if (!data)
        return false;
    if (size < 8)
        return refuse(fileName, "not a TAP or TZX file");
    TapeFileParser parser(data.get(), size);
    if (parser.getFormat() != TapeFileParser::Tsx && parser.getFormat() != TapeFileParser::ZxTap)
        return refuse(fileName, "not a TAP or TZX file");
    if (!m_platform || !scheduler())
        return refuse(fileName, "The ZX loader has no machine to load into");
    auto cpu = dynamic_cast<CpuZ80*>(m_platform->getCpu());
    Keyboard* keyboard = m_platform->getKeyboard();
    if (!cpu || !keyboard)
        return refuse(fileName, "The ZX loader needs a Z80 and a keyboard");

    auto runPeriods = [&](uint64_t periods) { runUnpaused(uint64_t(cpu->getKDiv()) * runTicks(periods)); };
    // One key as a person types it: held for some frames of the ROM's 50 Hz scan, then up
    // for 120 ms, since the ROM takes the same key again only after it has been up for five
    // frames.
    auto type = [&](EmuKey key, EmuKey shift) {
        if (shift != EmuKey::None)
            keyboard->processKey(shift, true);
        keyboard->processKey(key, true);
        runPeriods(200000);
        keyboard->processKey(key, false);
        if (shift != EmuKey::None)
            keyboard->processKey(shift, false);
        runPeriods(420000);
    };
    m_platform->reset();
    runPeriods(6000000);
    switch (m_loadCommand) {
    case LoadCommand::Keyword:
        type(EmuKey::J, EmuKey::None);
        break;
    case LoadCommand::Letters:
        for (EmuKey key : {EmuKey::L, EmuKey::O, EmuKey::A, EmuKey::D, EmuKey::Space})
            type(key, EmuKey::None);
        break;
    case LoadCommand::Menu:
        break;
    }
    if (m_loadCommand != LoadCommand::Menu)
        for (int i = 0; i < 2; i++)
            type(EmuKey::P, EmuKey::Ctrl); // a quotation mark
    if (!m_tapeRedirector)
        return refuse(fileName, "The ZX loader has no tape to play the file on");
    m_tapeRedirector->assignFile(fileName, "r");
    m_tapeRedirector->openFile();
    m_tapeRedirector->assignFile("", "r");
    keyboard->processKey(EmuKey::Enter, true);
    runPeriods(100000);
    keyboard->processKey(EmuKey::Enter, false);
    return true;
}
