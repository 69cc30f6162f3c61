#include "core/PlatformParts.h"

namespace {

// The engine alone: no class above it is known, so no child is ever sorted in as a part
// and the root makes no global objects; what would be asked of a part is never asked.
class NoPlatformParts : public PlatformParts
{
public:
    void sortChild(Platform&, EmuObject*) override {}
    EmuObject* diskObject(DiskImage*) override { return nullptr; }
    void chooseDiskFile(DiskImage*) override {}
    void ramDiskRequest(RamDisk*, RamDiskAction) override {}
    TapeRedirector* tapeOutput(const Platform&) override { return nullptr; }
    void recordTapeOutput(Platform&) override {}
    void startDebugger(Platform&, DebugWindow*&) override {}
    void drawDebugger(DebugWindow*) override {}
    void updateDebugger(DebugWindow*) override {}
    void deleteDebugger(DebugWindow*) override {}
    TapeRedirector* findTapeRedirector(const std::string&) override { return nullptr; }
    void continueOnTape(TapeRedirector*, const std::string&, int64_t) override {}
    void createRootObjects(EmuObject*&, WavReader*&, PrnWriter*&) override {}
    void deleteWavReader(WavReader*) override {}
    void chooseWavFile(WavReader*) override {}
    void togglePrinterCapture(PrnWriter*) override {}
    void setPrinterCapture(PrnWriter*, bool) override {}
    bool isWavPlaying(WavReader*) override { return false; }
    bool wavLevel(WavReader*) override { return false; }
    void printByte(PrnWriter*, uint8_t) override {}
};

NoPlatformParts s_noParts;
PlatformParts* s_parts = &s_noParts;

} // namespace

PlatformParts& PlatformParts::get()
{
    return *s_parts;
}

void PlatformParts::install(PlatformParts* parts)
{
    s_parts = parts ? parts : &s_noParts;
}
