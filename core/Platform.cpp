#include "core/Platform.h"

#include "core/ConfigReader.h"
#include "core/EmuConfig.h"
#include "core/EmuWindow.h"
#include "core/Emulation.h"
#include "core/FileLoader.h"
#include "core/KbdLayout.h"
#include "core/KbdTapper.h"
#include "core/Keyboard.h"
#include "core/PlatformCore.h"
#include "core/SysReq.h"
#include "core/Cpu.h"
#include "core/CrtRenderer.h"
#include "core/PlatformParts.h"
#include "host/Pal.h"

namespace {
std::string baseDirOf(const std::string& configFileName)
{
    size_t pos = configFileName.find_last_of("/\\");
    return pos == std::string::npos ? std::string() : configFileName.substr(0, pos) + "/";
}

void refreshConfigView()
{
    Emulation* root = EmuContext::root();
    if (root && root->getConfig())
        root->getConfig()->updateConfig();
}
} // namespace

Platform::Platform(const std::string& configFileName, const std::string& objName)
    : m_baseDir(baseDirOf(configFileName)), m_objName(objName), m_configFileName(configFileName)
{
    // A second copy of a catalogue entry gets "$1", "$2", ... so that the objects of the
    // two machines never share names; options and dialogs still go by m_objName.
    std::string name = objName;
    for (int n = 1; findObj(name); n++)
        name = objName + "$" + std::to_string(n);
    setName(name);

    if (Emulation* root = EmuContext::root())
        root->takeMissingFiles(); // what an earlier reader left is not this machine's
    startConfigAllocation();

    ConfigReader reader(configFileName, name, m_objName);
    reader.processConfigFile(this);
    endConfigAllocation();
    m_configError = reader.getFirstError();

    findChildren();
    init();
    reset();
    if (m_window) {
        m_window->show();
        // A machine that starts in spite of an error in its configuration may still lack a
        // part (a blank screen for a misspelt class): the first cause is named.
        if (!m_configError.empty())
            palMsgBox("The configuration of this machine has errors. The first one:\n" + m_configError);
        reportMissingFiles();
    }
}

void Platform::reportMissingFiles()
{
    Emulation* root = EmuContext::root();
    if (!root)
        return;
    std::vector<Emulation::MissingFile> files = root->takeMissingFiles();
    if (files.empty())
        return;
    // Told once, when the machine starts: without its ROM it shows an empty screen, and a
    // new user would not know which file to put where.
    std::string text = "Files this machine needs are missing. It runs without them, as a board without "
                       "its ROM would:\n";
    for (const Emulation::MissingFile& file : files) {
        text += "\n" + file.fullName + " (" + std::to_string(file.expectedSize) + " bytes";
        if (file.foundSize > file.expectedSize)
            text += ", " + std::to_string(file.foundSize) + " found: the wrong size";
        else if (file.foundSize >= 0)
            text += ", only " + std::to_string(file.foundSize) + " found";
        text += ")";
    }
    palMsgBox(text);
}

Platform::~Platform()
{
    shutdown();
    // The debugger goes first: its breakpoints leave a processor that still exists, and
    // nothing of it is left to look at a machine that is gone.
    PlatformParts::get().deleteDebugger(m_debugWindow);
    m_debugWindow = nullptr;
    // Nothing may keep pointing into this machine once it is gone: a debug request of its
    // processor would otherwise stop every later scheduler run, and the active platform
    // would be a dangling pointer for the next focus or chooser request.
    if (Emulation* root = EmuContext::root())
        root->platformDeleted(this);
    for (EmuObject* child : m_children)
        delete child;
    m_children.clear();
}

void Platform::findChildren()
{
    for (EmuObject* child : m_children) {
        if (!m_window)
            m_window = dynamic_cast<EmuWindow*>(child);
        if (!m_cpu)
            m_cpu = dynamic_cast<Cpu*>(child);
        if (!m_core)
            m_core = dynamic_cast<PlatformCore*>(child);
        if (!m_kbdLayout)
            m_kbdLayout = dynamic_cast<KbdLayout*>(child);
        if (auto renderer = dynamic_cast<CrtRenderer*>(child)) {
            if (!m_renderer)
                m_renderer = renderer;
            else if (!m_renderer2)
                m_renderer2 = renderer;
        }
        PlatformParts::get().sortChild(*this, child);
        if (!m_loader)
            m_loader = dynamic_cast<FileLoader*>(child);
        if (!m_configTabId)
            if (auto tab = dynamic_cast<EmuConfigTab*>(child))
                m_configTabId = tab->getTabId();
        if (!m_keyboard)
            m_keyboard = dynamic_cast<Keyboard*>(child);
        if (!m_kbdTapper)
            m_kbdTapper = dynamic_cast<KbdTapper*>(child);
        if (auto group = dynamic_cast<EmuObjectGroup*>(child)) {
            const std::string& childName = group->name();
            size_t dot = childName.find_last_of('.');
            if (dot != std::string::npos && childName.substr(dot) == ".tapeGrp")
                m_tapeGrp = group;
        }
    }
    if (m_kbdLayout && m_keyboard)
        m_kbdLayout->setKeyboard(m_keyboard);
}

void Platform::attachDisk(DiskImage* disk, const std::string& label)
{
    // Placed by label; of two images with one label the later one wins.
    if (label == "A")
        m_diskA = disk;
    else if (label == "B")
        m_diskB = disk;
    else if (label == "C")
        m_diskC = disk;
    else if (label == "D")
        m_diskD = disk;
    else if (label == "HDD")
        m_hdd = disk;
}

void Platform::attachRamDisk(RamDisk* ramDisk, const std::string& label)
{
    // "EDD2" is the second disk; any other label the first (the later one wins).
    if (label == "EDD2")
        m_ramDisk2 = ramDisk;
    else
        m_ramDisk = ramDisk;
}

DiskImage* Platform::getDisk(int index) const
{
    switch (index) {
    case 0: return m_diskA;
    case 1: return m_diskB;
    case 2: return m_diskC;
    case 3: return m_diskD;
    case 4: return m_hdd;
    default: return nullptr;
    }
}

bool Platform::ownsObject(const EmuObject* obj) const
{
    for (const EmuObject* child : m_children)
        if (child == obj)
            return true;
    return false;
}

void Platform::init()
{
    for (EmuObject* child : m_children)
        child->init();
}

void Platform::shutdown()
{
    for (EmuObject* child : m_children)
        child->shutdown();
}

void Platform::reset()
{
    for (EmuObject* child : m_children)
        child->reset();
}

void Platform::addChild(EmuObject* child)
{
    if (child)
        m_children.push_back(child);
}

namespace {

const std::pair<const char*, unsigned> c_menuWords[] = {{"copyText", Platform::CopyText},
                                                        {"printerCapture", Platform::PrinterCapture},
                                                        {"load", Platform::Load},
                                                        {"loadRun", Platform::LoadRun}};
const char* const c_fixedColorModes[] = {"original", "mono", "grayscale"};
// The main window has three entries for a machine's own colour modes.
const int c_maxOwnColorModes = 3;

bool isFixedColorMode(const std::string& word)
{
    for (const char* fixed : c_fixedColorModes)
        if (word == fixed)
            return true;
    return false;
}

} // namespace

// "none", or a list of the words of c_menuWords.
bool Platform::setMenus(const EmuValuesList& values)
{
    unsigned menus = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string& word = values[i].asString();
        if (word == "none" && values.size() == 1)
            break;
        unsigned bit = 0;
        for (const auto& entry : c_menuWords)
            if (word == entry.first)
                bit = entry.second;
        if (!bit)
            return false;
        menus |= bit;
    }
    m_menus = menus;
    return true;
}

// Fixed entries by their word; a machine's own entry as its menu text followed by its mode
// word: original, mono, "Color (Brennik)", color1
bool Platform::setColorModes(const EmuValuesList& values)
{
    std::vector<ColorMode> modes;
    int own = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string& item = values[i].asString();
        if (item.empty())
            return false;
        if (isFixedColorMode(item)) {
            modes.push_back({"", item});
            continue;
        }
        if (i + 1 >= values.size() || values[i + 1].asString().empty() || ++own > c_maxOwnColorModes)
            return false;
        modes.push_back({item, values[i + 1].asString()});
        ++i;
    }
    m_colorModes = modes;
    return true;
}


std::string Platform::menusText() const
{
    std::string words;
    for (const auto& entry : c_menuWords)
        if (m_menus & entry.second)
            words += (words.empty() ? "" : ", ") + std::string(entry.first);
    return words.empty() ? "none" : words;
}

// As written in the configuration, the texts quoted; "" for no colour menu.
std::string Platform::colorModesText() const
{
    std::string list;
    for (const ColorMode& mode : m_colorModes) {
        if (!list.empty())
            list += ", ";
        list += mode.text.empty() ? mode.mode : "\"" + mode.text + "\", " + mode.mode;
    }
    return list;
}

namespace {
const char* const CODE_PAGE_WORDS[] = {"rk", "koi8", "ascii"};
} // namespace

const EmuPropertyTable* Platform::propertyTable() const
{
    using P = EmuProperties<Platform>;
    static const EmuPropertyTable table(EmuObject::propertyTable(), {
        P::text("helpFile", &Platform::m_helpFile),
        // Read only: the file this platform was built from, so that the main window can tell
        // a catalogue entry from a file of the command line of the same name.
        P::custom("configFile", nullptr, [](Platform& platform) { return platform.m_configFileName; }),
        P::indexWords("codePage", CODE_PAGE_WORDS, &Platform::m_codePage),
        P::yesNo("muteTape", &Platform::m_muteTape),
        // Shown only where a fast reset is configured.
        P::custom(
            "fastReset", [](Platform& platform, const EmuValuesList& values) { return setYesNo(values, platform.m_fastReset); },
            [](Platform& platform) {
                return platform.m_fastResetCpuTicks == 0 ? std::string() : yesNoText(platform.m_fastReset);
            }),
        P::integer("fastResetCpuTicks", &Platform::m_fastResetCpuTicks, nullptr),
        // What the main window offers the machine (see data/README.md).
        P::custom(
            "menus", [](Platform& platform, const EmuValuesList& values) { return platform.setMenus(values); },
            [](Platform& platform) { return platform.menusText(); }),
        P::custom(
            "colorModes",
            [](Platform& platform, const EmuValuesList& values) { return platform.setColorModes(values); },
            [](Platform& platform) { return platform.colorModesText(); }),
    });
    return &table;
}

void Platform::draw()
{
    if (m_core)
        m_core->draw();
    if (m_debugWindow)
        PlatformParts::get().drawDebugger(m_debugWindow);
}

void Platform::processKey(PalKeyCode key, bool pressed, unsigned unicodeKey)
{
    if (m_kbdLayout)
        m_kbdLayout->processKey(key, pressed, unicodeKey);
}

void Platform::resetKeys()
{
    if (m_kbdLayout)
        m_kbdLayout->resetKeys();
}

void Platform::mouseDrag(int x, int y)
{
    if (m_renderer)
        m_renderer->mouseDrag(x, y);
}

bool Platform::loadFile(const std::string& fileName, bool run)
{
    if (!m_loader)
        return false;
    bool res = m_loader->loadAndReport(fileName, run);
    updateDebugger();
    return res;
}

void Platform::updateDebugger()
{
    if (m_debugWindow)
        PlatformParts::get().updateDebugger(m_debugWindow);
}

void Platform::updateScreenOnce()
{
    if (m_renderer)
        m_renderer->updateScreenOnce();
    updateDebugger();
}

void Platform::reqScreenUpdateForDebug()
{
    if (m_renderer)
        m_renderer->prepareDebugScreen();
    if (m_renderer2)
        m_renderer2->prepareDebugScreen();
}

std::string Platform::getAllDebugInfo()
{
    std::string res;
    for (EmuObject* child : m_children) {
        std::string info = child->getDebugInfo();
        if (info.empty())
            continue;
        if (!res.empty())
            res += "\n\n";
        res += info;
    }
    return res;
}

void Platform::showDebugger()
{
    // Only the two processors whose registers the debugger knows. Another one's request
    // is dropped: left pending it would stop every later run.
    if (!m_cpu || (m_cpu->getType() != 0 && m_cpu->getType() != 1) || !dynamic_cast<Cpu8080Compatible*>(m_cpu)) {
        withdrawDebugRequestOf(m_cpu);
        return;
    }
    PlatformParts::get().startDebugger(*this, m_debugWindow);
}

void Platform::fastReset()
{
    auto cpu = dynamic_cast<Cpu8080Compatible*>(m_cpu);
    if (!m_fastReset || m_fastResetCpuTicks == 0 || !cpu || !scheduler())
        return;
    cpu->disableHooks();
    scheduler()->exec(uint64_t(cpu->getKDiv()) * uint64_t(m_fastResetCpuTicks), false);
    cpu->enableHooks();
}

TapeRedirector* Platform::getTapeOutRedirector() const
{
    return PlatformParts::get().tapeOutput(*this);
}

// Starts recording the tape output to a file the user chooses, or stops a recording.
void Platform::recordTapeOutput()
{
    PlatformParts::get().recordTapeOutput(*this);
}

void Platform::sysReq(SysReq request)
{
    switch (request) {
    case SysReq::Reset:
        reset();
        fastReset();
        updateDebugger();
        break;
    case SysReq::Load:
    case SysReq::LoadRun:
        if (m_loader)
            m_loader->chooseAndLoadFile(request == SysReq::LoadRun);
        break;
    case SysReq::Debug:
        if (m_cpu)
            requestDebugger(m_cpu);
        break;
    case SysReq::LayoutQwerty:
    case SysReq::LayoutJcuken:
    case SysReq::LayoutSmart:
        if (m_kbdLayout) {
            const char* layout = request == SysReq::LayoutQwerty ? "qwerty"
                                 : request == SysReq::LayoutJcuken ? "jcuken" : "smart";
            m_kbdLayout->setProperty("layout", EmuValuesList(layout));
            refreshConfigView();
        }
        break;
    case SysReq::DiskA:
    case SysReq::DiskB:
    case SysReq::DiskC:
    case SysReq::DiskD:
    case SysReq::Hdd: {
        DiskImage* disk = request == SysReq::DiskA   ? m_diskA
                          : request == SysReq::DiskB ? m_diskB
                          : request == SysReq::DiskC ? m_diskC
                          : request == SysReq::DiskD ? m_diskD
                                                     : m_hdd;
        if (disk)
            PlatformParts::get().chooseDiskFile(disk);
        break;
    }
    case SysReq::EddLoad:
    case SysReq::EddSave:
    case SysReq::EddOpen:
    case SysReq::EddSaveAs:
    case SysReq::Edd2Load:
    case SysReq::Edd2Save:
    case SysReq::Edd2Open:
    case SysReq::Edd2SaveAs: {
        int first = request >= SysReq::Edd2Load ? int(SysReq::Edd2Load) : int(SysReq::EddLoad);
        RamDisk* ramDisk = first == int(SysReq::Edd2Load) ? m_ramDisk2 : m_ramDisk;
        if (!ramDisk)
            break;
        using Action = PlatformParts::RamDiskAction;
        switch (int(request) - first) {
        case 0: PlatformParts::get().ramDiskRequest(ramDisk, Action::Load); break;
        case 1: PlatformParts::get().ramDiskRequest(ramDisk, Action::Save); break;
        case 2: PlatformParts::get().ramDiskRequest(ramDisk, Action::Open); break;
        default: PlatformParts::get().ramDiskRequest(ramDisk, Action::SaveAs); break;
        }
        break;
    }
    case SysReq::AltRenderer:
        if (m_renderer) {
            m_renderer->toggleRenderingMethod();
            refreshConfigView();
        }
        break;
    case SysReq::ColorMode:
        if (m_renderer) {
            m_renderer->toggleColorMode();
            refreshConfigView();
        }
        break;
    case SysReq::Crop:
        if (m_renderer) {
            m_renderer->toggleCropping();
            refreshConfigView();
        }
        break;
    case SysReq::CopyText:
        if (m_renderer) {
            const char* text = m_renderer->getTextScreen();
            if (text)
                palCopyTextToClipboard(text);
        }
        break;
    case SysReq::FastReset:
        if (m_fastResetCpuTicks != 0) {
            m_fastReset = !m_fastReset;
            refreshConfigView();
        }
        break;
    case SysReq::TapeHook:
        if (m_tapeGrp) {
            std::string enabled = m_tapeGrp->getPropertyStringValue("enabled");
            if (enabled == "yes" || enabled == "no") {
                m_tapeGrp->setProperty("enabled", EmuValuesList(enabled == "yes" ? "no" : "yes"));
                refreshConfigView();
            }
        }
        break;
    case SysReq::SaveWav:
        recordTapeOutput();
        break;
    case SysReq::Paste:
        if (m_kbdTapper && m_kbdLayout && m_kbdLayout->getPropertyStringValue("layout") == "smart")
            m_kbdTapper->typeText(palGetTextFromClipboard());
        break;
    default:
        // RAM disks arrive with their device.
        break;
    }
}
