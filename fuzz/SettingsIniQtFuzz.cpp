// The user's settings file: the INI text is Qt's to parse (QSettings); what is fuzzed here
// is that parse together with everything the host makes of it at start-up: the host
// options with their checked sample rate, the saved platform and a platform's user
// options. Built only with the Qt host (its name ends in "QtFuzz").

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "host/Pal.h"
#include "host/qt/PalQt.h"

namespace {

struct Store {
    int argc = 1;
    char name[16] = "ovrix-fuzz";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
    QString fileName;
    Store()
    {
        QDir(dir.path()).mkpath("_settings");
        palQtSetSettingsLocation(dir.path());
        fileName = QSettings().fileName();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Store store;
    {
        QFile file(store.fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    // Each input is a new file to the store, not the cached one of the last input.
    QSettings().sync();
    HostOptions options = palQtReadHostOptions();
    if (!palQtIsValidSampleRate(options.sampleRate))
        __builtin_trap();
    std::map<std::string, std::string> defines;
    palGetPlatformDefines("rk86", defines);
    palGetDefaultPlatform();
    return 0;
}
