// The program's start-up from its main configuration: the input is split at its first two
// zero bytes into ovrix.conf, the file given with --conf-file and the one given with
// --post-conf (each may be empty or missing), and the whole start-up runs as the program
// runs it with those options: the catalogue, the platform the files build, the post
// configuration read into it. The root is deleted again, as the program does at exit.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/CmdLine.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::beginInput();
    std::string parts[3];
    int part = 0;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0 && part < 2)
            part++;
        else
            parts[part] += char(data[i]);
    }
    TestHost::writeFile("ovrix.conf", parts[0]);
    std::string confFile = TestHost::writeFile("user.conf", parts[1]);
    std::string postConf = TestHost::writeFile("post.conf", parts[2]);
    const char* argv[] = {"ovrix", "--conf-file", confFile.c_str(), "--post-conf", postConf.c_str()};
    CmdLine cmdLine(5, argv);
    auto* emulation = new Emulation(cmdLine);
    // A 16 MHz master: 1 ms of whatever was built.
    if (!emulation->getPlatformList().empty())
        emulation->exec(16000, true);
    delete emulation;
    fuzz::endInput();
    return 0;
}
