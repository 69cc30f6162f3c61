// What the fuzz targets share: one temporary folder as the program's directory for the whole
// run, and a way to hand an input to the core as a file in it. The test host's records are
// emptied before each input, so that a long run does not grow them without end.

#ifndef OVRIX_FUZZSUPPORT_H
#define OVRIX_FUZZSUPPORT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Emulation.h"
#include "core/Platform.h"
#include "host/test/TestHost.h"

namespace fuzz {

// The program's directory (made on first use, removed when the run ends), with a trailing "/".
inline const std::string& baseDir()
{
    static const std::string dir = TestHost::useTempBasePath();
    return dir;
}

// Starts an input: the host's records as new, the base path in place.
inline void beginInput()
{
    const std::string& dir = baseDir();
    TestHost::reset();
    TestHost::setBasePath(dir);
}

// Ends an input: what it left in the host's records is freed now, so that the input frees
// what it allocated (libFuzzer reruns an input that does not, looking for a leak).
inline void endInput()
{
    TestHost::reset();
    TestHost::setBasePath(baseDir());
}

// Writes the input as a file under the base folder; returns its full name. The bytes go in
// one block copy: a copy by elements would be instrumented, byte by byte, and cost more than
// many a target's whole run on an image of a megabyte.
inline std::string writeInput(const std::string& fileName, const uint8_t* data, size_t size)
{
    return TestHost::writeFile(fileName, std::string(reinterpret_cast<const char*>(data), size));
}

// The image part of an input, the bytes from offset on cut to maxBytes, written as fileName;
// its size goes to imageSize. The caller has checked that the input reaches offset.
inline std::string writeImagePart(const std::string& fileName, const uint8_t* data, size_t size, size_t offset,
                                  size_t maxBytes, size_t& imageSize)
{
    imageSize = std::min(size - offset, maxBytes);
    return writeInput(fileName, data + offset, imageSize);
}

// Whatever a device did to an image, the file keeps its size: one that grew had a write go
// outside it, which ends the run as a crash.
inline void requireImageSize(int64_t sizeAfter, size_t imageSize)
{
    if (sizeAfter != int64_t(imageSize))
        std::abort();
}

// A bare root object at the machines' master frequency, for targets that drive devices
// without a machine around them; made on first use, kept for the whole run.
inline Emulation* bareRoot()
{
    static Emulation* root = [] {
        baseDir();
        auto* emulation = new Emulation;
        emulation->setFrequency(16000000);
        return emulation;
    }();
    return root;
}

// A small machine built from configuration text, for the program-loader targets: the text is
// written as "machine.conf" in the base folder and read as platform objName, under a root of
// its own at the given master frequency. Files the configuration names (a ROM) are written
// first, between beginInput() and this call; loaderMachine does both for a machine without them.
inline Platform* machineFromConf(const char* conf, const char* objName, int64_t frequency = 16000000)
{
    std::string fileName = TestHost::writeFile("machine.conf", conf);
    auto* emulation = new Emulation;
    emulation->setFrequency(frequency);
    auto* platform = new Platform(fileName, objName);
    emulation->addChild(platform);
    return platform;
}

inline Platform* loaderMachine(const char* conf, const char* objName, int64_t frequency = 16000000)
{
    beginInput();
    return machineFromConf(conf, objName, frequency);
}

// The usual body of a program-loader target: the input is written as fileName and loaded;
// odd-sized inputs are only loaded, the others loaded and run.
inline int loadProgram(Platform* platform, const std::string& fileName, const uint8_t* data, size_t size)
{
    beginInput();
    platform->loadFile(writeInput(fileName, data, size), size % 2 == 0);
    endInput();
    return 0;
}

} // namespace fuzz

#endif // OVRIX_FUZZSUPPORT_H
