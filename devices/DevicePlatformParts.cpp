/*
 * Carries out requests on disks, RAM disks, tape, the debugger, the printer and the WAV reader by
 * forwarding them to the concrete classes. No state is kept between calls: each method works on
 * the object it is given or looks one up by name. Objects made by startDebugger and
 * createRootObjects go back through reference parameters, and the caller hands those pointers in
 * again for later calls.
 */
#include "devices/DevicePlatformParts.h"

#include "core/EmuWindow.h"
#include "core/Emulation.h"
#include "core/ObjectIndex.h"
#include "core/Platform.h"
#include "cpu/DebugWindow.h"
#include "devices/io/PrnWriter.h"
#include "devices/sound/SoundMixer.h"
#include "devices/storage/DiskImage.h"
#include "devices/storage/RamDisk.h"
#include "devices/tape/TapeRedirector.h"
#include "devices/tape/WavReader.h"
#include "host/Pal.h"

// Finds the kind of child by dynamic_cast and attaches it under its own label. A child that is
// neither a disk image nor a RAM disk is left alone.
void DevicePlatformParts::sortChild(Platform& platform, EmuObject* child)
{
    if (auto disk = dynamic_cast<DiskImage*>(child))
        platform.attachDisk(disk, disk->getLabel());
    if (auto ramDisk = dynamic_cast<RamDisk*>(child))
        platform.attachRamDisk(ramDisk, ramDisk->getLabel());
}

// The conversion to the base pointer needs the full definition of DiskImage, which is included
// here.
EmuObject* DevicePlatformParts::diskObject(DiskImage* disk)
{
    return disk;
}

void DevicePlatformParts::chooseDiskFile(DiskImage* disk)
{
    disk->chooseFile();
}

void DevicePlatformParts::ramDiskRequest(RamDisk* ramDisk, RamDiskAction action)
{
    switch (action) {
    case RamDiskAction::Load: ramDisk->loadFromFile(); break;
    case RamDiskAction::Save: ramDisk->saveToFile(); break;
    case RamDiskAction::Open: ramDisk->openFile(); break;
    case RamDiskAction::SaveAs: ramDisk->saveFileAs(); break;
    }
}

// Looks up the object named after the platform plus ".tapeOutFile". The result is null when there
// is no index, no such object, or one of another class, so callers must test it.
TapeRedirector* DevicePlatformParts::tapeOutput(const Platform& platform)
{
    ObjectIndex* index = EmuContext::index();
    return index ? dynamic_cast<TapeRedirector*>(index->findObject(platform.getName() + ".tapeOutFile")) : nullptr;
}

// Works as a toggle: with a wave writer present the call ends the recording, otherwise it asks for
// a file and starts one.
void DevicePlatformParts::recordTapeOutput(Platform& platform)
{
    TapeRedirector* tape = tapeOutput(platform);
    if (!tape)
        return;
    if (tape->getWavWriter()) {
        tape->closeFile();
        return;
    }
    std::string fileName = palOpenFileDialog("Save wave file", "Wav Files (*.wav)|*.wav;*.WAV|CSW Files (*.csw)|*.csw;*.CSW",
                                             true, platform.getWindow());
    // Focus is given back before the name is tested, so this also happens when the dialog yields
    // no name.
    EmuObject::restoreWindowFocus();
    if (!fileName.empty())
        tape->startRecording(fileName);
}

// The window is built on the first call only and stored through the reference. Later calls find it
// there and just start debugging again.
void DevicePlatformParts::startDebugger(Platform& platform, DebugWindow*& debugger)
{
    if (!debugger) {
        debugger = new DebugWindow(&platform);
        debugger->init();
        EmuWindow* window = platform.getWindow();
        // A platform without a window still gets a debugger, with nothing after the "Debug: "
        // prefix.
        debugger->setCaption("Debug: " + (window ? window->getCaption() : std::string()));
    }
    debugger->startDebug();
}

void DevicePlatformParts::drawDebugger(DebugWindow* debugger)
{
    debugger->draw();
}

void DevicePlatformParts::updateDebugger(DebugWindow* debugger)
{
    debugger->update();
}

// The pointer comes by value, so the caller's copy keeps the old address. It must be cleared
// before startDebugger is called again, or no new window would be made.
void DevicePlatformParts::deleteDebugger(DebugWindow* debugger)
{
    delete debugger;
}

TapeRedirector* DevicePlatformParts::findTapeRedirector(const std::string& objName)
{
    return findObjectOfClass<TapeRedirector>(objName, "TapeRedirector");
}

// A negative pos means that no position is to be set; otherwise it is narrowed to 32 bits.
void DevicePlatformParts::continueOnTape(TapeRedirector* tape, const std::string& fileName, int64_t pos)
{
    tape->assignFile(fileName, "r");
    tape->openFile();
    // This second assignment comes after the open, so it replaces the stored name without
    // affecting the file just opened.
    tape->assignFile("", "r");
    if (pos >= 0)
        tape->setFilePos(uint32_t(pos));
}

// Overwrites all three pointers without looking at their old values. The names set here are the
// ones the objects can be looked up by.
void DevicePlatformParts::createRootObjects(EmuObject*& soundMixer, WavReader*& wavReader, PrnWriter*& prnWriter)
{
    soundMixer = new SoundMixer;
    soundMixer->setName("soundMixer");
    wavReader = new WavReader;
    wavReader->setName("wavReader");
    prnWriter = new PrnWriter;
    prnWriter->setName("prnWriter");
}

void DevicePlatformParts::deleteWavReader(WavReader* wavReader)
{
    delete wavReader;
}

void DevicePlatformParts::chooseWavFile(WavReader* wavReader)
{
    wavReader->chooseAndLoadFile();
}

// Goes through setPrinterCapture, so menu-style toggling and explicit switching share one path.
void DevicePlatformParts::togglePrinterCapture(PrnWriter* prnWriter)
{
    setPrinterCapture(prnWriter, !prnWriter->isCapturing());
}

void DevicePlatformParts::setPrinterCapture(PrnWriter* prnWriter, bool on)
{
    if (on)
        prnWriter->startPrinting();
    else
        prnWriter->stopPrinting();
}

bool DevicePlatformParts::isWavPlaying(WavReader* wavReader)
{
    return wavReader->isPlaying();
}

bool DevicePlatformParts::wavLevel(WavReader* wavReader)
{
    return wavReader->getCurValue();
}

void DevicePlatformParts::printByte(PrnWriter* prnWriter, uint8_t byte)
{
    prnWriter->printByte(byte);
}
