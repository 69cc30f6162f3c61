// ZX Spectrum TAP and TZX files read by the tape-input hook into a 64 KiB memory: header
// and data loads of the lengths and flags the input's first bytes choose, until the tape
// ends. The hook must never read past a block or write outside the block's data.

#include <cstddef>
#include <cstdint>

#include "core/Memory.h"
#include "cpu/CpuZ80.h"
#include "fuzz/TapeFuzzSupport.h"
#include "machines/zx/Zx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CpuZ80* cpu = nullptr;
    static Ram* ram = nullptr;
    static ZxTapeInHook* hook = nullptr;
    if (!cpu) {
        fuzz::tapeRoot();
        ram = new Ram(0x10000);
        cpu = new CpuZ80;
        cpu->attachAddrSpace(ram);
        hook = new ZxTapeInHook(0x0559);
        fuzz::tapeRedirector();
        hook->setProperty("tapeRedirector", EmuValuesList("tape"));
        cpu->addHook(hook);
    }
    // Odd sizes go in as TZX, even ones as TAP, so that both readers see every input.
    TapeRedirector* tape = fuzz::tapeFor(size & 1 ? "input.tzx" : "input.tap", data, size);
    tape->openFile();
    for (int call = 0; call < 64 && tape->isOpen(); call++) {
        uint8_t choice = size ? data[call % size] : 0;
        cpu->setSP(0xFF00);
        cpu->setIX(uint16_t(choice << 8));
        cpu->setDE(choice & 1 ? 17 : uint16_t(choice * 97));
        cpu->setAF2(uint16_t((choice & 2 ? 0xFF00 : 0x0000) | (choice & 4 ? 0 : 1)));
        hook->hookProc();
    }
    tape->closeFile();
    return 0;
}
