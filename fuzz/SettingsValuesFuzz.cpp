// Settings applied to a running machine, as the settings dialog, the menus and a stored
// settings file apply them: the input is lines "object.property = value" (the first byte
// chooses the machine), each set on the machine's object through emuSetPropertyValue
// while the machine runs (a while after each value taken). The machines are the project's
// own configurations (data/), built once each without their ROM files; every property an
// input set is set back to the value it read before, and the machine reset, so that each
// input meets the machine as the first one did.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/EmuCalls.h"
#include "fuzz/FuzzSupport.h"

namespace {

struct MachineConf {
    const char* file; // under data/
    const char* objName;
};

const MachineConf c_machines[] = {
    {"rk86/rk86.conf", "rk86"},         {"specialist/specialist.conf", "spec"}, {"orion/orion.conf", "orion"},
    {"zx/zx48.conf", "zx"},             {"vector/vector.conf", "vector"},       {"pk8000/pk8000.conf", "pk8000"},
    {"lvov/lvov.conf", "lvov"},         {"korvet/korvet.conf", "korvet"},
};

// The machine of the catalogue entry, built on first use. Every configuration file of the
// data folder is copied into the fuzz folder first, so that includes resolve there.
Platform* machine(size_t index)
{
    static Emulation* root = nullptr;
    static Platform* platforms[sizeof c_machines / sizeof c_machines[0]] = {};
    if (!root) {
        fuzz::beginInput();
        namespace fs = std::filesystem;
        for (const auto& entry : fs::recursive_directory_iterator(OVRIX_DATA_DIR))
            if (entry.is_regular_file() && entry.path().extension() == ".conf") {
                std::ifstream in(entry.path(), std::ios::binary);
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                TestHost::writeFile(fs::relative(entry.path(), OVRIX_DATA_DIR).string(), text);
            }
        root = new Emulation;
        root->setFrequency(16000000);
    }
    if (!platforms[index]) {
        const MachineConf& m = c_machines[index];
        platforms[index] = new Platform(fuzz::baseDir() + m.file, m.objName);
        root->addChild(platforms[index]);
    }
    return platforms[index];
}

void trim(std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    size_t e = s.find_last_not_of(" \t\r");
    s = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Platform* platform = machine(data[0] % (sizeof c_machines / sizeof c_machines[0]));
    TestHost::reset();
    TestHost::setBasePath(fuzz::baseDir());
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::pair<std::string, std::string>> restore; // object.property, old value
    size_t pos = 0;
    for (int lineNo = 0; pos < text.size() && lineNo < 64; lineNo++) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        size_t dot = line.find('.'), eq = line.find('=');
        if (dot == std::string::npos || eq == std::string::npos || eq < dot)
            continue;
        std::string object = line.substr(0, dot), property = line.substr(dot + 1, eq - dot - 1),
                    value = line.substr(eq + 1);
        trim(object);
        trim(property);
        trim(value);
        std::string fullName = platform->getName() + "." + object;
        restore.emplace_back(fullName + "\n" + property, emuGetPropertyValue(fullName, property));
        // A value refused changed nothing: running the machine again would only repeat the
        // run of an input before.
        if (emuSetPropertyValue(fullName, property, value))
            g_emulation->exec(4000, true);
    }
    for (auto it = restore.rbegin(); it != restore.rend(); ++it) {
        size_t nl = it->first.find('\n');
        if (!it->second.empty())
            emuSetPropertyValue(it->first.substr(0, nl), it->first.substr(nl + 1), it->second);
    }
    platform->reset();
    fuzz::endInput();
    return 0;
}
