// What the engine does with parts whose classes live in the layers above it: the disk and
// RAM-disk images a platform serves its menus with, its tape output, its debugger, the tape
// redirector a loader hands the rest of a file to, and the root's tape reader and printer.
// The engine holds them by pointer and never sees their classes; the one implementation
// (devices/DevicePlatformParts) is installed with the classes, before any configuration is
// read. Until then a stand-in serves: no part is ever found, so none is asked for anything.

#ifndef OVRIX_PLATFORMPARTS_H
#define OVRIX_PLATFORMPARTS_H

#include <cstdint>
#include <string>

class DebugWindow;
class DiskImage;
class EmuObject;
class Platform;
class PrnWriter;
class RamDisk;
class TapeRedirector;
class WavReader;

class PlatformParts
{
public:
    enum class RamDiskAction { Load, Save, Open, SaveAs };

    static PlatformParts& get();
    // The implementation the program, the tests and the tools install; null restores the
    // stand-in. Not owned.
    static void install(PlatformParts* parts);

    virtual ~PlatformParts() = default;

    // A platform's child: a disk image or a RAM disk takes its place by label.
    virtual void sortChild(Platform& platform, EmuObject* child) = 0;
    virtual EmuObject* diskObject(DiskImage* disk) = 0;
    virtual void chooseDiskFile(DiskImage* disk) = 0;
    virtual void ramDiskRequest(RamDisk* ramDisk, RamDiskAction action) = 0;

    // The platform's ".tapeOutFile", and the recording to a file the user chooses or its end.
    virtual TapeRedirector* tapeOutput(const Platform& platform) = 0;
    virtual void recordTapeOutput(Platform& platform) = 0;

    // The debugger of a platform: made on its first use, started, redrawn, deleted with it.
    virtual void startDebugger(Platform& platform, DebugWindow*& debugger) = 0;
    virtual void drawDebugger(DebugWindow* debugger) = 0;
    virtual void updateDebugger(DebugWindow* debugger) = 0;
    virtual void deleteDebugger(DebugWindow* debugger) = 0;

    // A loader's "tapeRedirector" (null, logged, when the name is no redirector), and the
    // hand-off of the rest of a multiblock file to it from pos (from its start when negative).
    virtual TapeRedirector* findTapeRedirector(const std::string& objName) = 0;
    virtual void continueOnTape(TapeRedirector* tape, const std::string& fileName, int64_t pos) = 0;

    // The root's global objects "soundMixer", "wavReader" and "prnWriter".
    virtual void createRootObjects(EmuObject*& soundMixer, WavReader*& wavReader, PrnWriter*& prnWriter) = 0;
    virtual void deleteWavReader(WavReader* wavReader) = 0;
    virtual void chooseWavFile(WavReader* wavReader) = 0;
    virtual void togglePrinterCapture(PrnWriter* prnWriter) = 0;
    virtual void setPrinterCapture(PrnWriter* prnWriter, bool on) = 0;
    // A recording playing into the tape input, its level now, and a byte to the printer.
    virtual bool isWavPlaying(WavReader* wavReader) = 0;
    virtual bool wavLevel(WavReader* wavReader) = 0;
    virtual void printByte(PrnWriter* prnWriter, uint8_t byte) = 0;
};

// The root's sound mixer as the root adjusts it; the mixer's class implements it.
class MixerControls
{
public:
    virtual void setVolume(int volume) = 0;
    virtual int getVolume() const = 0;
    virtual void toggleMute() = 0;
    // Every sample whose period has ended by the present handed to the host.
    virtual void catchUp() = 0;

protected:
    ~MixerControls() = default;
};

#endif // OVRIX_PLATFORMPARTS_H
