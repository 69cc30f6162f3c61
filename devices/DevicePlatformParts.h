// The engine's parts (core/PlatformParts.h) served by the classes of cpu/ and devices/.

#ifndef OVRIX_DEVICEPLATFORMPARTS_H
#define OVRIX_DEVICEPLATFORMPARTS_H

#include "core/PlatformParts.h"

// Implements the engine's interface so that its callers need not know the device classes. It has
// no fields of its own, so the pointers it hands out must be kept by the caller.
class DevicePlatformParts : public PlatformParts
{
public:
    void sortChild(Platform& platform, EmuObject* child) override;
    EmuObject* diskObject(DiskImage* disk) override;
    void chooseDiskFile(DiskImage* disk) override;
    void ramDiskRequest(RamDisk* ramDisk, RamDiskAction action) override;
    TapeRedirector* tapeOutput(const Platform& platform) override;
    void recordTapeOutput(Platform& platform) override;
    // Takes the pointer by reference: null asks for a new window, which is then stored in it.
    void startDebugger(Platform& platform, DebugWindow*& debugger) override;
    void drawDebugger(DebugWindow* debugger) override;
    void updateDebugger(DebugWindow* debugger) override;
    void deleteDebugger(DebugWindow* debugger) override;
    TapeRedirector* findTapeRedirector(const std::string& objName) override;
    void continueOnTape(TapeRedirector* tape, const std::string& fileName, int64_t pos) override;
    // The mixer comes back as a plain EmuObject, the other two with their own types.
    void createRootObjects(EmuObject*& soundMixer, WavReader*& wavReader, PrnWriter*& prnWriter) override;
    void deleteWavReader(WavReader* wavReader) override;
    void chooseWavFile(WavReader* wavReader) override;
    void togglePrinterCapture(PrnWriter* prnWriter) override;
    void setPrinterCapture(PrnWriter* prnWriter, bool on) override;
    bool isWavPlaying(WavReader* wavReader) override;
    bool wavLevel(WavReader* wavReader) override;
    void printByte(PrnWriter* prnWriter, uint8_t byte) override;
};

#endif // OVRIX_DEVICEPLATFORMPARTS_H
