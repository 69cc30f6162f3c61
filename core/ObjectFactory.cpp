// The table of class names that configuration files may use. Adding a class takes its
// header in the matching include block and one reg line in the matching table block;
// the blocks keep additions from different areas of the program apart.

#include "core/ObjectFactory.h"

// Object model and configuration
#include "core/EmuConfig.h"
#include "core/EmuObjects.h"

// Emulation engine and machine framework
#include "core/AddrSpace.h"
#include "core/BusModules.h"
#include "core/CloseFileHook.h"
#include "core/EmuWindow.h"
#include "core/FileLoader.h"
#include "core/KbdLayout.h"
#include "core/KbdTapper.h"
#include "core/Memory.h"

// Processors and hooks
#include "cpu/Cpu8080.h"
#include "cpu/CpuHook.h"
#include "cpu/CpuZ80.h"

// Chips, sound and media
#include "devices/io/Dma8257.h"
#include "devices/io/Pic8259.h"
#include "devices/io/Pit8253.h"
#include "devices/io/Ppi8255.h"
#include "devices/sound/GsCard.h"
#include "devices/sound/Psg3910.h"
#include "devices/sound/SoundSource.h"
#include "devices/storage/AtaDrive.h"
#include "devices/storage/DiskImage.h"
#include "devices/storage/Fdc1793.h"
#include "devices/storage/RamDisk.h"
#include "devices/storage/SdCard.h"
#include "devices/tape/TapeHooks.h"
#include "devices/tape/TapeRedirector.h"
#include "devices/video/Crt8275.h"
#include "devices/video/ScreenTextReader.h"

// Machine models
#include "machines/bashkiria/Bashkiria2m.h"
#include "machines/korvet/Korvet.h"
#include "machines/lvov/Lvov.h"
#include "machines/orion/Orion.h"
#include "machines/pk8000/Pk8000.h"
#include "machines/rk/Apogey.h"
#include "machines/rk/Kr04.h"
#include "machines/rk/Mikro80.h"
#include "machines/rk/Mikrosha.h"
#include "machines/rk/Palmira.h"
#include "machines/rk/Partner.h"
#include "machines/rk/Rk86.h"
#include "machines/rk/RkFdd.h"
#include "machines/rk/RkRomDisk.h"
#include "machines/rk/RkSdController.h"
#include "machines/rk/Ut88.h"
#include "machines/specialist/Eureka.h"
#include "machines/specialist/Specialist.h"
#include "machines/specialist/SpecialistMx.h"
#include "machines/vector/Vector.h"
#include "machines/zx/Zx.h"

ObjectFactory::ObjectFactory()
{
    // Object model and configuration
    reg("EmuObjectGroup", EmuObjectGroup::create);
    reg("ConfigTab", EmuConfigTab::create);
    reg("ConfigRadioSelector", EmuConfigRadioSelector::create);

    // Emulation engine and machine framework
    reg("EmuWindow", EmuWindow::create);
    reg("AddrSpace", AddrSpace::create);
    reg("AddrSpaceMapper", AddrSpaceMapper::create);
    reg("AddrSpaceShifter", AddrSpaceShifter::create);
    reg("AddrSpaceInverter", AddrSpaceInverter::create);
    reg("AddrSpaceWriteSplitter", AddrSpaceWriteSplitter::create);
    reg("Ram", Ram::create);
    reg("Rom", Rom::create);
    reg("NullSpace", NullSpace::create);
    reg("Cpu8080StatusWordSpace", Cpu8080StatusWordSpace::create);
    reg("RkKbdLayout", RkKbdLayout::create);
    reg("RkKeybLayout", RkKbdLayout::create);
    reg("KrKbdLayout", KrKbdLayout::create);
    reg("Kr04KbdLayout", KrKbdLayout::create);
    reg("KbdLayoutHelper", KbdLayoutHelper::create);
    reg("RkFileLoader", RkFileLoader::create);
    reg("CloseFileHook", CloseFileHook::create);
    reg("KbdTapper", KbdTapper::create);
    reg("Register", Register::create);
    reg("PageSelector", PageSelector::create);
    reg("Splitter", Splitter::create);
    reg("Translator", Translator::create);
    reg("PeriodicInt8080", PeriodicInt8080::create);

    // Processors and hooks
    reg("Cpu8080", Cpu8080::create);
    reg("CpuZ80", CpuZ80::create);
    reg("Ret8080Hook", Ret8080Hook::create);

    // Chips, sound and media
    reg("GeneralSoundSource", GeneralSoundSource::create);
    reg("Covox", Covox::create);
    reg("TapeRedirector", TapeRedirector::create);
    reg("RkTapeInHook", RkTapeInHook::create);
    reg("RkTapeOutHook", RkTapeOutHook::create);
    reg("MsxTapeInHeaderHook", MsxTapeInHeaderHook::create);
    reg("MsxTapeInHook", MsxTapeInHook::create);
    reg("MsxTapeOutHeaderHook", MsxTapeOutHeaderHook::create);
    reg("MsxTapeOutHook", MsxTapeOutHook::create);
    reg("RfsTapeInHeaderHook", RfsTapeInHeaderHook::create);
    reg("RfsTapeInHook", RfsTapeInHook::create);
    reg("RfsTapeOutHeaderHook", RfsTapeOutHeaderHook::create);
    reg("RfsTapeOutHook", RfsTapeOutHook::create);
    reg("Ppi8255", Ppi8255::create);
    reg("Dma8257", Dma8257::create);
    reg("Crt8275", Crt8275::create);
    reg("Pic8259", Pic8259::create);
    reg("Pit8253", Pit8253::create);
    reg("Pit8253Helper", Pit8253Helper::create);
    reg("Pit8253SoundSource", Pit8253SoundSource::create);
    reg("RkPit8253SoundSource", RkPit8253SoundSource::create);
    reg("Psg3910", Psg3910::create);
    reg("ScreenTextReader", ScreenTextReader::create);
    reg("Psg3910SoundSource", Psg3910SoundSource::create);
    reg("TurboSound", TurboSound::create);
    reg("GsPorts", GsPorts::create);
    reg("GsInternalPorts", GsInternalPorts::create);
    reg("GsSoundMem", GsSoundMem::create);
    reg("GsSoundSource", GsSoundSource::create);
    reg("GsCardRunner", GsCardRunner::create);
    // Storage
    reg("DiskImage", DiskImage::create);
    reg("FdImage", FdImage::create);
    reg("Fdc1793", Fdc1793::create);
    reg("AtaDrive", AtaDrive::create);
    reg("PpiAtaAdapter", PpiAtaAdapter::create);
    reg("SdCard", SdCard::create);
    reg("SdAdapter", SdAdapter::create);
    reg("PpiSdAdapter", PpiSdAdapter::create);
    reg("RamDisk", RamDisk::create);

    // Machine models
    reg("RkKeyboard", RkKeyboard::create);
    reg("RkPpi8255Circuit", RkPpi8255Circuit::create);
    reg("Kr03Ppi8255Circuit", Kr03Ppi8255Circuit::create);
    reg("Rk86Core", Rk86Core::create);
    reg("Rk86Renderer", Rk86Renderer::create);
    reg("RkRivezirerRenderer", RkRivezirerRenderer::create);
    reg("RkRamFontRenderer", RkRamFontRenderer::create);
    reg("KrKeyboard", KrKeyboard::create);
    reg("Kr04Keyboard", KrKeyboard::create);
    reg("RkRomDisk", RkRomDisk::create);
    reg("ExtRkRomDisk", ExtRkRomDisk::create);
    reg("ApogeyRomDisk", ApogeyRomDisk::create);
    reg("RomDiskPageSelector", RomDiskPageSelector::create);
    reg("RkFddController", RkFddController::create);
    reg("RkFddRegister", RkFddRegister::create);
    reg("Mikro80Core", Mikro80Core::create);
    reg("Mikro80Renderer", Mikro80Renderer::create);
    reg("Mikro80TapeRegister", Mikro80TapeRegister::create);
    reg("Ut88Core", Ut88Core::create);
    reg("Ut88Renderer", Ut88Renderer::create);
    reg("Ut88AddrSpaceMapper", Ut88AddrSpaceMapper::create);
    reg("Ut88MemPageSelector", Ut88MemPageSelector::create);
    reg("RkSdController", RkSdController::create);
    reg("SpecCore", SpecCore::create);
    reg("SpecRenderer", SpecRenderer::create);
    reg("SpecVideoRam", SpecVideoRam::create);
    reg("SpecPpi8255Circuit", SpecPpi8255Circuit::create);
    reg("SpecKeyboard", SpecKeyboard::create);
    reg("SpecKbdLayout", SpecKbdLayout::create);
    reg("SpecFileLoader", SpecFileLoader::create);
    reg("Sp580FileLoader", Sp580FileLoader::create);
    reg("SpecMxMemPageSelector", SpecMxMemPageSelector::create);
    reg("SpecMxColorRegister", SpecMxColorRegister::create);
    reg("SpecMxFddControlRegisters", SpecMxFddControlRegisters::create);
    reg("SpecMxPit8253SoundSource", SpecMxPit8253SoundSource::create);
    reg("SpecRomDisk", SpecRomDisk::create);
    reg("SpecMxFileLoader", SpecMxFileLoader::create);
    reg("EurekaCore", EurekaCore::create);
    reg("EurekaRenderer", EurekaRenderer::create);
    reg("EurekaPpi8255Circuit", EurekaPpi8255Circuit::create);
    reg("ApogeyCore", ApogeyCore::create);
    reg("ApogeyRenderer", ApogeyRenderer::create);
    reg("MikroshaCore", MikroshaCore::create);
    reg("MikroshaRenderer", MikroshaRenderer::create);
    reg("MikroshaPpi8255Circuit", MikroshaPpi8255Circuit::create);
    reg("MikroshaPpi2Circuit", MikroshaPpi2Circuit::create);
    reg("MikroshaPit8253SoundSource", MikroshaPit8253SoundSource::create);
    reg("KristaKbdLayout", KristaKbdLayout::create);
    reg("Bashkiria2mCore", Bashkiria2mCore::create);
    reg("Bashkiria2mRenderer", Bashkiria2mRenderer::create);
    reg("Bashkiria2mPalette", Bashkiria2mPalette::create);
    reg("Bashkiria2mPpi8255Circuit1", Bashkiria2mPpi8255Circuit1::create);
    reg("Bashkiria2mPpi8255Circuit2", Bashkiria2mPpi8255Circuit2::create);
    reg("Bashkiria2mKeyboard", Bashkiria2mKeyboard::create);
    reg("Bashkiria2mKbdMem", Bashkiria2mKbdMem::create);
    reg("Bashkiria2mKbdLayout", Bashkiria2mKbdLayout::create);
    reg("Bashkiria2mPit8253SoundSource", Bashkiria2mPit8253SoundSource::create);
    reg("Bashkiria2mSpi8251", Bashkiria2mSpi8251::create);
    reg("LvovCore", LvovCore::create);
    reg("LvovRenderer", LvovRenderer::create);
    reg("LvovPpi8255Circuit1", LvovPpi8255Circuit1::create);
    reg("LvovPpi8255Circuit2", LvovPpi8255Circuit2::create);
    reg("LvovKeyboard", LvovKeyboard::create);
    reg("LvovKbdLayout", LvovKbdLayout::create);
    reg("LvovCpuWaits", LvovCpuWaits::create);
    reg("LvovCpuCycleWaits", LvovCpuCycleWaits::create);
    reg("LvovFileLoader", LvovFileLoader::create);
    reg("OrionCore", OrionCore::create);
    reg("OrionRenderer", OrionRenderer::create);
    reg("OrionMemPageSelector", OrionMemPageSelector::create);
    reg("OrionScreenSelector", OrionScreenSelector::create);
    reg("OrionColorModeSelector", OrionColorModeSelector::create);
    reg("OrionFddControlRegister", OrionFddControlRegister::create);
    reg("OrionFddQueryRegister", OrionFddQueryRegister::create);
    reg("OrionFileLoader", OrionFileLoader::create);
    reg("PalmiraCore", PalmiraCore::create);
    reg("PalmiraRenderer", PalmiraRenderer::create);
    reg("PalmiraConfigRegister", PalmiraConfigRegister::create);
    reg("PartnerAddrSpace", PartnerAddrSpace::create);
    reg("Kr04Core", Kr04Core::create);
    reg("Kr04Renderer", Kr04Renderer::create);
    reg("Kr04Ppi8255Circuit", Kr04Ppi8255Circuit::create);
    reg("Kr04PpiColor8255Circuit", Kr04PpiColor8255Circuit::create);
    reg("Kr04Pit8253SoundSource", Kr04Pit8253SoundSource::create);
    reg("Kr04CpuWaits", Kr04CpuWaits::create);
    reg("Kr04FileLoader", Kr04FileLoader::create);
    reg("PartnerAddrSpaceSelector", PartnerAddrSpaceSelector::create);
    reg("PartnerModuleSelector", PartnerModuleSelector::create);
    reg("PartnerMcpgSelector", PartnerMcpgSelector::create);
    reg("PartnerFddControlRegister", PartnerFddControlRegister::create);
    reg("PartnerCore", PartnerCore::create);
    reg("PartnerRenderer", PartnerRenderer::create);
    reg("PartnerMcpgRenderer", PartnerMcpgRenderer::create);
    reg("PartnerPpi8255Circuit", PartnerPpi8255Circuit::create);
    reg("PartnerRamUpdater", PartnerRamUpdater::create);
    reg("VectorCore", VectorCore::create);
    reg("VectorAddrSpace", VectorAddrSpace::create);
    reg("VectorRamDiskSelector", VectorRamDiskSelector::create);
    reg("VectorEramSelector", VectorEramSelector::create);
    reg("VectorColorRegister", VectorColorRegister::create);
    reg("VectorRenderer", VectorRenderer::create);
    reg("VectorKeyboard", VectorKeyboard::create);
    reg("VectorKbdLayout", VectorKbdLayout::create);
    reg("VectorPpi8255Circuit", VectorPpi8255Circuit::create);
    reg("VectorPpi8255Circuit2", VectorPpi8255Circuit2::create);
    reg("VectorCpuWaits", VectorCpuWaits::create);
    reg("VectorZ80CpuWaits", VectorZ80CpuWaits::create);
    reg("VectorFddControlRegister", VectorFddControlRegister::create);
    reg("VectorHddRegisters", VectorHddRegisters::create);
    reg("VectorFileLoader", VectorFileLoader::create);
    reg("KorvetAddrSpace", KorvetAddrSpace::create);
    reg("KorvetAddrSpaceSelector", KorvetAddrSpaceSelector::create);
    reg("KorvetCpuCycleWaits", KorvetCpuCycleWaits::create);
    reg("KorvetCore", KorvetCore::create);
    reg("KorvetGraphicsAdapter", KorvetGraphicsAdapter::create);
    reg("KorvetTextAdapter", KorvetTextAdapter::create);
    reg("KorvetColorRegister", KorvetColorRegister::create);
    reg("KorvetLutRegister", KorvetLutRegister::create);
    reg("KorvetRenderer", KorvetRenderer::create);
    reg("KorvetKeyboard", KorvetKeyboard::create);
    reg("KorvetKeyboardRegisters", KorvetKeyboardRegisters::create);
    reg("KorvetKbdLayout", KorvetKbdLayout::create);
    reg("KorvetPpi8255Circuit", KorvetPpi8255Circuit::create);
    reg("KorvetPpi8255Circuit2", KorvetPpi8255Circuit2::create);
    reg("KorvetFddMotor", KorvetFddMotor::create);
    reg("KorvetPit8253SoundSource", KorvetPit8253SoundSource::create);
    reg("KorvetPpiPsgAdapter", KorvetPpiPsgAdapter::create);
    reg("Pk8000Core", Pk8000Core::create);
    reg("Pk8000Renderer", Pk8000Renderer::create);
    reg("Pk8000Ppi8255Circuit2", Pk8000Ppi8255Circuit2::create);
    reg("Pk8000ColorSelector", Pk8000ColorSelector::create);
    reg("Pk8000TxtBufSelector", Pk8000TxtBufSelector::create);
    reg("Pk8000SymGenBufSelector", Pk8000SymGenBufSelector::create);
    reg("Pk8000GrBufSelector", Pk8000GrBufSelector::create);
    reg("Pk8000ColBufSelector", Pk8000ColBufSelector::create);
    reg("Pk8000Mode1ColorMem", Pk8000Mode1ColorMem::create);
    reg("Pk8000Ppi8255Circuit1", Pk8000Ppi8255Circuit1::create);
    reg("Pk8000Keyboard", Pk8000Keyboard::create);
    reg("Pk8000KbdLayout", Pk8000KbdLayout::create);
    reg("Pk8000InputRegister", Pk8000InputRegister::create);
    reg("Pk8000CpuWaits", Pk8000CpuWaits::create);
    reg("Pk8000FddControlRegister", Pk8000FddControlRegister::create);
    reg("Pk8000FdcStatusRegisters", Pk8000FdcStatusRegisters::create);
    reg("Pk8000RomDisk", Pk8000RomDisk::create);
    reg("Pk8000RomDiskSelector", Pk8000RomDiskSelector::create);
    reg("Pk8000FileLoader", Pk8000FileLoader::create);
    reg("ZxCore", ZxCore::create);
    reg("ZxPorts", ZxPorts::create);
    reg("ZxKeyboard", ZxKeyboard::create);
    reg("ZxKbdLayout", ZxKbdLayout::create);
    reg("ZxBdiAddrSpace", ZxBdiAddrSpace::create);
    reg("ZxRenderer", ZxRenderer::create);
    reg("ZxVidMemAdapter", ZxVidMemAdapter::create);
    reg("ZxTapeInHook", ZxTapeInHook::create);
    reg("ZxTapeOutHook", ZxTapeOutHook::create);
    reg("ZxFileLoader", ZxFileLoader::create);
}

ObjectFactory* ObjectFactory::get()
{
    static ObjectFactory instance;
    return &instance;
}

void ObjectFactory::reg(const std::string& className, CreateObjectFunc createFunc)
{
    m_registry[className] = createFunc;
}

bool ObjectFactory::isRegistered(const std::string& className) const
{
    return m_registry.count(className) != 0;
}

EmuObject* ObjectFactory::createObject(const std::string& className, const EmuValuesList& values)
{
    auto it = m_registry.find(className);
    if (it == m_registry.end())
        return nullptr;
    EmuObject* obj = it->second(values);
    if (!obj)
        return nullptr;
    obj->initConnections();
    return obj;
}
