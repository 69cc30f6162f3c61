// The configuration reader with every class of the factory: the input is the configuration
// file of a platform, which is built, started, run for a few thousand instructions and
// deleted again, as a platform is when the user chooses another one, under one root.

#include <cstddef>
#include <cstdint>

#include "core/Emulation.h"
#include "core/Platform.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::beginInput();
    std::string fileName = fuzz::writeInput("fuzz.conf", data, size);

    // One root for the whole run: a platform leaves it as it found it when deleted, as when
    // the user chooses another one.
    static Emulation* emulation = [] {
        auto* root = new Emulation;
        root->setFrequency(16000000);
        return root;
    }();
    auto* platform = new Platform(fileName, "fuzz");
    emulation->addChild(platform);
    // A 16 MHz master: 1.25 ms of emulated time, some 500 instructions of a 2 MHz 8080. The
    // machine has no ROM here and runs what the configuration left in its memory; four times
    // as long ran each input four times slower for no more paths (side by side over 90 s,
    // the corpus of the shorter run covered more).
    emulation->exec(20000, true);
    delete platform;
    fuzz::endInput();
    return 0;
}
