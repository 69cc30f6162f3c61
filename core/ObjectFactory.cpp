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

// Fills m_registry with pairs of name and function and makes no object: a function runs later,
// when createObject looks its name up. The string is what a lookup compares, letter for letter,
// and the function decides which class is made, so the two need not agree. The map sorts by name,
// so the order of these lines matters only if a name is repeated: the later line would silently
// win. Changing a string breaks the configurations that use it, while renaming a class changes
// only the right side.
ObjectFactory::ObjectFactory()
{
    // Object model and configuration
    reg("EmuObjectGroup", plainCreate<EmuObjectGroup>);
    // The registered name is shorter than the class name here and on the next line: a lookup of
    // "EmuConfigTab" finds nothing. The create function is stored as a pointer and gets the value
    // list when createObject calls it; if it returns null, so does createObject.
    reg("ConfigTab", EmuConfigTab::create);
    reg("ConfigRadioSelector", EmuConfigRadioSelector::create);

    // Emulation engine and machine framework
    reg("EmuWindow", plainCreate<EmuWindow>);
    // The address space classes from here through AddrSpaceWriteSplitter each name their own
    // create, so the value list reaches code of that class. Such a function has to match
    // CreateObjectFunc exactly: it takes the list by const reference and returns EmuObject*, since
    // a function returning a pointer to the derived class does not convert and the line would not
    // compile.
    reg("AddrSpace", AddrSpace::create);
    reg("AddrSpaceMapper", AddrSpaceMapper::create);
    reg("AddrSpaceShifter", AddrSpaceShifter::create);
    reg("AddrSpaceInverter", AddrSpaceInverter::create);
    reg("AddrSpaceWriteSplitter", AddrSpaceWriteSplitter::create);
    // Both Ram constructors need a size, so a bare new Ram would not compile; create has to supply
    // one.
    reg("Ram", Ram::create);
    // Rom also has a constructor without arguments, so a plain new would compile here and the
    // mistake would show only when running: with the members at their in-class defaults, size 0
    // and a null image, readByte gives 0xFF at every address.
    reg("Rom", Rom::create);
    // The constant byte has no default: the constructor NullSpace declares takes it as an
    // argument, so this class too depends on create.
    reg("NullSpace", NullSpace::create);
    reg("Cpu8080StatusWordSpace", Cpu8080StatusWordSpace::create);
    reg("RkKbdLayout", plainCreate<RkKbdLayout>);
    // A second name for RkKbdLayout, not a second class: both strings make the same type, and
    // dropping either line breaks the configurations that use that spelling.
    reg("RkKeybLayout", plainCreate<RkKbdLayout>);
    reg("KrKbdLayout", plainCreate<KrKbdLayout>);
    // KrKbdLayout answers to two names as well. A change to the class shows under both, so
    // behaviour meant for one name alone needs a class of its own.
    reg("Kr04KbdLayout", plainCreate<KrKbdLayout>);
    reg("KbdLayoutHelper", plainCreate<KbdLayoutHelper>);
    reg("RkFileLoader", plainCreate<RkFileLoader>);
    reg("CloseFileHook", CloseFileHook::create);
    reg("KbdTapper", plainCreate<KbdTapper>);
    reg("Register", plainCreate<Register>);
    reg("PageSelector", plainCreate<PageSelector>);
    reg("Splitter", plainCreate<Splitter>);
    // Unlike Register, PageSelector and Splitter just above, Translator is made by its own create;
    // swapping in plainCreate would take that function out of the path from the object line to the
    // object.
    reg("Translator", Translator::create);
    reg("PeriodicInt8080", PeriodicInt8080::create);

    // Processors and hooks
    reg("Cpu8080", plainCreate<Cpu8080>);
    reg("CpuZ80", plainCreate<CpuZ80>);
    reg("Ret8080Hook", Ret8080Hook::create);

    // Chips, sound and media
    reg("GeneralSoundSource", plainCreate<GeneralSoundSource>);
    reg("Covox", Covox::create);
    reg("TapeRedirector", plainCreate<TapeRedirector>);
    // The names of the tape hooks from here through RfsTapeOutHook differ by a few letters, and
    // the compiler cannot catch a crossed pair: "RkTapeInHook" entered with RkTapeOutHook::create
    // has the right type and goes wrong only when a configuration asks for it.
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
    reg("Ppi8255", plainCreate<Ppi8255>);
    reg("Dma8257", plainCreate<Dma8257>);
    reg("Crt8275", plainCreate<Crt8275>);
    reg("Pic8259", plainCreate<Pic8259>);
    reg("Pit8253", plainCreate<Pit8253>);
    reg("Pit8253Helper", plainCreate<Pit8253Helper>);
    reg("Pit8253SoundSource", plainCreate<Pit8253SoundSource>);
    // A machine's variant is a full entry of its own. Lookup is by whole name, so nothing falls
    // back from "RkPit8253SoundSource" to "Pit8253SoundSource" if this line is missing.
    reg("RkPit8253SoundSource", plainCreate<RkPit8253SoundSource>);
    reg("Psg3910", plainCreate<Psg3910>);
    reg("ScreenTextReader", plainCreate<ScreenTextReader>);
    reg("Psg3910SoundSource", plainCreate<Psg3910SoundSource>);
    reg("TurboSound", plainCreate<TurboSound>);
    reg("GsPorts", plainCreate<GsPorts>);
    reg("GsInternalPorts", plainCreate<GsInternalPorts>);
    reg("GsSoundMem", plainCreate<GsSoundMem>);
    reg("GsSoundSource", plainCreate<GsSoundSource>);
    reg("GsCardRunner", plainCreate<GsCardRunner>);
    // Storage
    reg("DiskImage", plainCreate<DiskImage>);
    // FdImage goes through create while DiskImage above does not, so one line cannot serve as the
    // pattern for the other.
    reg("FdImage", FdImage::create);
    reg("Fdc1793", plainCreate<Fdc1793>);
    reg("AtaDrive", plainCreate<AtaDrive>);
    reg("PpiAtaAdapter", plainCreate<PpiAtaAdapter>);
    reg("SdCard", plainCreate<SdCard>);
    reg("SdAdapter", plainCreate<SdAdapter>);
    reg("PpiSdAdapter", plainCreate<PpiSdAdapter>);
    reg("RamDisk", RamDisk::create);

    // Machine models
    reg("RkKeyboard", plainCreate<RkKeyboard>);
    reg("RkPpi8255Circuit", plainCreate<RkPpi8255Circuit>);
    reg("Kr03Ppi8255Circuit", plainCreate<Kr03Ppi8255Circuit>);
    reg("Rk86Core", plainCreate<Rk86Core>);
    reg("Rk86Renderer", plainCreate<Rk86Renderer>);
    reg("RkRivezirerRenderer", plainCreate<RkRivezirerRenderer>);
    reg("RkRamFontRenderer", plainCreate<RkRamFontRenderer>);
    reg("KrKeyboard", plainCreate<KrKeyboard>);
    // The same class as the line above under another name, as with the KrKbdLayout pair.
    reg("Kr04Keyboard", plainCreate<KrKeyboard>);
    reg("RkRomDisk", RkRomDisk::create);
    // A qualified name such as ExtRkRomDisk::create also compiles when the class merely inherits
    // the function, and the object made is then whatever the base's function makes. A class
    // derived from one of these therefore needs a create of its own before it is entered this way.
    reg("ExtRkRomDisk", ExtRkRomDisk::create);
    reg("ApogeyRomDisk", ApogeyRomDisk::create);
    reg("RomDiskPageSelector", plainCreate<RomDiskPageSelector>);
    reg("RkFddController", plainCreate<RkFddController>);
    reg("RkFddRegister", plainCreate<RkFddRegister>);
    reg("Mikro80Core", plainCreate<Mikro80Core>);
    reg("Mikro80Renderer", plainCreate<Mikro80Renderer>);
    reg("Mikro80TapeRegister", plainCreate<Mikro80TapeRegister>);
    reg("Ut88Core", plainCreate<Ut88Core>);
    reg("Ut88Renderer", plainCreate<Ut88Renderer>);
    // A separate entry beside the common AddrSpaceMapper; a configuration picks between them by
    // the name it writes.
    reg("Ut88AddrSpaceMapper", Ut88AddrSpaceMapper::create);
    reg("Ut88MemPageSelector", plainCreate<Ut88MemPageSelector>);
    reg("RkSdController", RkSdController::create);
    reg("SpecCore", plainCreate<SpecCore>);
    reg("SpecRenderer", plainCreate<SpecRenderer>);
    reg("SpecVideoRam", SpecVideoRam::create);
    reg("SpecPpi8255Circuit", plainCreate<SpecPpi8255Circuit>);
    reg("SpecKeyboard", plainCreate<SpecKeyboard>);
    reg("SpecKbdLayout", plainCreate<SpecKbdLayout>);
    reg("SpecFileLoader", plainCreate<SpecFileLoader>);
    reg("Sp580FileLoader", plainCreate<Sp580FileLoader>);
    reg("SpecMxMemPageSelector", plainCreate<SpecMxMemPageSelector>);
    reg("SpecMxColorRegister", plainCreate<SpecMxColorRegister>);
    reg("SpecMxFddControlRegisters", plainCreate<SpecMxFddControlRegisters>);
    reg("SpecMxPit8253SoundSource", plainCreate<SpecMxPit8253SoundSource>);
    reg("SpecRomDisk", plainCreate<SpecRomDisk>);
    reg("SpecMxFileLoader", plainCreate<SpecMxFileLoader>);
    reg("EurekaCore", plainCreate<EurekaCore>);
    reg("EurekaRenderer", plainCreate<EurekaRenderer>);
    // The only Ppi8255 circuit in this table that is made by its own create; the others go through
    // plainCreate.
    reg("EurekaPpi8255Circuit", EurekaPpi8255Circuit::create);
    reg("ApogeyCore", plainCreate<ApogeyCore>);
    reg("ApogeyRenderer", plainCreate<ApogeyRenderer>);
    reg("MikroshaCore", plainCreate<MikroshaCore>);
    reg("MikroshaRenderer", plainCreate<MikroshaRenderer>);
    reg("MikroshaPpi8255Circuit", plainCreate<MikroshaPpi8255Circuit>);
    reg("MikroshaPpi2Circuit", plainCreate<MikroshaPpi2Circuit>);
    reg("MikroshaPit8253SoundSource", plainCreate<MikroshaPit8253SoundSource>);
    reg("KristaKbdLayout", plainCreate<KristaKbdLayout>);
    reg("Bashkiria2mCore", plainCreate<Bashkiria2mCore>);
    reg("Bashkiria2mRenderer", plainCreate<Bashkiria2mRenderer>);
    reg("Bashkiria2mPalette", plainCreate<Bashkiria2mPalette>);
    reg("Bashkiria2mPpi8255Circuit1", plainCreate<Bashkiria2mPpi8255Circuit1>);
    reg("Bashkiria2mPpi8255Circuit2", plainCreate<Bashkiria2mPpi8255Circuit2>);
    reg("Bashkiria2mKeyboard", plainCreate<Bashkiria2mKeyboard>);
    reg("Bashkiria2mKbdMem", plainCreate<Bashkiria2mKbdMem>);
    reg("Bashkiria2mKbdLayout", plainCreate<Bashkiria2mKbdLayout>);
    reg("Bashkiria2mPit8253SoundSource", plainCreate<Bashkiria2mPit8253SoundSource>);
    reg("Bashkiria2mSpi8251", plainCreate<Bashkiria2mSpi8251>);
    reg("LvovCore", plainCreate<LvovCore>);
    reg("LvovRenderer", plainCreate<LvovRenderer>);
    reg("LvovPpi8255Circuit1", plainCreate<LvovPpi8255Circuit1>);
    reg("LvovPpi8255Circuit2", plainCreate<LvovPpi8255Circuit2>);
    reg("LvovKeyboard", plainCreate<LvovKeyboard>);
    reg("LvovKbdLayout", plainCreate<LvovKbdLayout>);
    reg("LvovCpuWaits", plainCreate<LvovCpuWaits>);
    reg("LvovCpuCycleWaits", plainCreate<LvovCpuCycleWaits>);
    reg("LvovFileLoader", plainCreate<LvovFileLoader>);
    reg("OrionCore", plainCreate<OrionCore>);
    reg("OrionRenderer", plainCreate<OrionRenderer>);
    reg("OrionMemPageSelector", plainCreate<OrionMemPageSelector>);
    reg("OrionScreenSelector", plainCreate<OrionScreenSelector>);
    reg("OrionColorModeSelector", plainCreate<OrionColorModeSelector>);
    reg("OrionFddControlRegister", plainCreate<OrionFddControlRegister>);
    reg("OrionFddQueryRegister", plainCreate<OrionFddQueryRegister>);
    reg("OrionFileLoader", plainCreate<OrionFileLoader>);
    reg("PalmiraCore", plainCreate<PalmiraCore>);
    reg("PalmiraRenderer", plainCreate<PalmiraRenderer>);
    reg("PalmiraConfigRegister", plainCreate<PalmiraConfigRegister>);
    reg("PartnerAddrSpace", PartnerAddrSpace::create);
    reg("Kr04Core", plainCreate<Kr04Core>);
    reg("Kr04Renderer", plainCreate<Kr04Renderer>);
    reg("Kr04Ppi8255Circuit", plainCreate<Kr04Ppi8255Circuit>);
    reg("Kr04PpiColor8255Circuit", plainCreate<Kr04PpiColor8255Circuit>);
    reg("Kr04Pit8253SoundSource", plainCreate<Kr04Pit8253SoundSource>);
    reg("Kr04CpuWaits", plainCreate<Kr04CpuWaits>);
    reg("Kr04FileLoader", plainCreate<Kr04FileLoader>);
    reg("PartnerAddrSpaceSelector", plainCreate<PartnerAddrSpaceSelector>);
    reg("PartnerModuleSelector", plainCreate<PartnerModuleSelector>);
    reg("PartnerMcpgSelector", plainCreate<PartnerMcpgSelector>);
    reg("PartnerFddControlRegister", plainCreate<PartnerFddControlRegister>);
    reg("PartnerCore", plainCreate<PartnerCore>);
    reg("PartnerRenderer", plainCreate<PartnerRenderer>);
    reg("PartnerMcpgRenderer", plainCreate<PartnerMcpgRenderer>);
    reg("PartnerPpi8255Circuit", plainCreate<PartnerPpi8255Circuit>);
    reg("PartnerRamUpdater", plainCreate<PartnerRamUpdater>);
    reg("VectorCore", plainCreate<VectorCore>);
    // Entered with plainCreate, where PartnerAddrSpace and KorvetAddrSpace use create. The choice
    // follows the class, not the words in its name, so look at the class before copying a
    // neighbouring line.
    reg("VectorAddrSpace", plainCreate<VectorAddrSpace>);
    reg("VectorRamDiskSelector", plainCreate<VectorRamDiskSelector>);
    reg("VectorEramSelector", plainCreate<VectorEramSelector>);
    reg("VectorColorRegister", plainCreate<VectorColorRegister>);
    reg("VectorRenderer", plainCreate<VectorRenderer>);
    reg("VectorKeyboard", plainCreate<VectorKeyboard>);
    reg("VectorKbdLayout", plainCreate<VectorKbdLayout>);
    reg("VectorPpi8255Circuit", plainCreate<VectorPpi8255Circuit>);
    reg("VectorPpi8255Circuit2", plainCreate<VectorPpi8255Circuit2>);
    reg("VectorCpuWaits", plainCreate<VectorCpuWaits>);
    reg("VectorZ80CpuWaits", plainCreate<VectorZ80CpuWaits>);
    reg("VectorFddControlRegister", plainCreate<VectorFddControlRegister>);
    reg("VectorHddRegisters", plainCreate<VectorHddRegisters>);
    reg("VectorFileLoader", plainCreate<VectorFileLoader>);
    reg("KorvetAddrSpace", KorvetAddrSpace::create);
    reg("KorvetAddrSpaceSelector", plainCreate<KorvetAddrSpaceSelector>);
    reg("KorvetCpuCycleWaits", plainCreate<KorvetCpuCycleWaits>);
    reg("KorvetCore", plainCreate<KorvetCore>);
    reg("KorvetGraphicsAdapter", plainCreate<KorvetGraphicsAdapter>);
    reg("KorvetTextAdapter", plainCreate<KorvetTextAdapter>);
    reg("KorvetColorRegister", plainCreate<KorvetColorRegister>);
    reg("KorvetLutRegister", plainCreate<KorvetLutRegister>);
    reg("KorvetRenderer", plainCreate<KorvetRenderer>);
    reg("KorvetKeyboard", plainCreate<KorvetKeyboard>);
    reg("KorvetKeyboardRegisters", plainCreate<KorvetKeyboardRegisters>);
    reg("KorvetKbdLayout", plainCreate<KorvetKbdLayout>);
    reg("KorvetPpi8255Circuit", plainCreate<KorvetPpi8255Circuit>);
    reg("KorvetPpi8255Circuit2", plainCreate<KorvetPpi8255Circuit2>);
    reg("KorvetFddMotor", plainCreate<KorvetFddMotor>);
    reg("KorvetPit8253SoundSource", plainCreate<KorvetPit8253SoundSource>);
    reg("KorvetPpiPsgAdapter", plainCreate<KorvetPpiPsgAdapter>);
    reg("Pk8000Core", plainCreate<Pk8000Core>);
    reg("Pk8000Renderer", plainCreate<Pk8000Renderer>);
    reg("Pk8000Ppi8255Circuit2", plainCreate<Pk8000Ppi8255Circuit2>);
    reg("Pk8000ColorSelector", plainCreate<Pk8000ColorSelector>);
    reg("Pk8000TxtBufSelector", plainCreate<Pk8000TxtBufSelector>);
    reg("Pk8000SymGenBufSelector", plainCreate<Pk8000SymGenBufSelector>);
    reg("Pk8000GrBufSelector", plainCreate<Pk8000GrBufSelector>);
    reg("Pk8000ColBufSelector", plainCreate<Pk8000ColBufSelector>);
    reg("Pk8000Mode1ColorMem", plainCreate<Pk8000Mode1ColorMem>);
    reg("Pk8000Ppi8255Circuit1", plainCreate<Pk8000Ppi8255Circuit1>);
    reg("Pk8000Keyboard", plainCreate<Pk8000Keyboard>);
    reg("Pk8000KbdLayout", plainCreate<Pk8000KbdLayout>);
    reg("Pk8000InputRegister", plainCreate<Pk8000InputRegister>);
    reg("Pk8000CpuWaits", plainCreate<Pk8000CpuWaits>);
    reg("Pk8000FddControlRegister", plainCreate<Pk8000FddControlRegister>);
    reg("Pk8000FdcStatusRegisters", plainCreate<Pk8000FdcStatusRegisters>);
    // The ROM disk is made by create and its selector on the next line by plainCreate: two
    // independent entries, each of which a configuration has to name for itself.
    reg("Pk8000RomDisk", Pk8000RomDisk::create);
    reg("Pk8000RomDiskSelector", plainCreate<Pk8000RomDiskSelector>);
    reg("Pk8000FileLoader", plainCreate<Pk8000FileLoader>);
    reg("ZxCore", plainCreate<ZxCore>);
    reg("ZxPorts", plainCreate<ZxPorts>);
    reg("ZxKeyboard", plainCreate<ZxKeyboard>);
    reg("ZxKbdLayout", plainCreate<ZxKbdLayout>);
    reg("ZxBdiAddrSpace", plainCreate<ZxBdiAddrSpace>);
    reg("ZxRenderer", plainCreate<ZxRenderer>);
    reg("ZxVidMemAdapter", plainCreate<ZxVidMemAdapter>);
    // The tape hooks of this machine use create like those in the tape block above, while the file
    // loader after them does not.
    reg("ZxTapeInHook", ZxTapeInHook::create);
    reg("ZxTapeOutHook", ZxTapeOutHook::create);
    reg("ZxFileLoader", plainCreate<ZxFileLoader>);
}

// Gives the one factory of the program. The constructor is private, so this is the way to reach
// it, and the caller must not delete the pointer.
ObjectFactory* ObjectFactory::get()
{
    // Built on the first call, with the whole table filled before get returns, so code that runs
    // during static initialisation can already look names up. The language makes this first
    // construction happen once even when threads race for it; later changes through reg have no
    // lock.
    static ObjectFactory instance;
    return &instance;
}

// Can also be called after construction, to add a name or to put another function in place of a
// built-in one. Objects already made are not affected, as only the table changes.
void ObjectFactory::reg(const std::string& className, CreateObjectFunc createFunc)
{
    // Assignment through operator[] is what makes the later entry win; insert or emplace would
    // keep the earlier function.
    m_registry[className] = createFunc;
}

// Tells whether the name is known without making anything. A true answer does not promise an
// object, since the create function may still refuse its arguments.
bool ObjectFactory::isRegistered(const std::string& className) const
{
    return m_registry.count(className) != 0;
}

// Finds the function, lets it make the object, then connects it. Null covers both an unknown name
// and refused arguments; a caller that must tell them apart asks isRegistered. The factory keeps
// no pointer to the result, so it never deletes it.
EmuObject* ObjectFactory::createObject(const std::string& className, const EmuValuesList& values)
{
    // find leaves the table alone. Using operator[] here would enter an unknown name with a null
    // function, which isRegistered would from then on report as known.
    auto it = m_registry.find(className);
    if (it == m_registry.end())
        return nullptr;
    // The list is handed over unread: how many values are needed and what they mean is up to the
    // class's function.
    EmuObject* obj = it->second(values);
    if (!obj)
        return nullptr;
    // Has to wait until the constructor is done: from here a virtual call reaches the most derived
    // class, which it would not from a base constructor. It also has to come after the null check
    // above.
    obj->initConnections();
    return obj;
}
