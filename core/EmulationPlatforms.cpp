// The root's platform list, the host events it routes to platforms, and what the
// command line asks for.

#include "core/Emulation.h"

#include <algorithm>
#include <cctype>

#include "core/CmdLine.h"
#include "core/ConfigReader.h"
#include "core/EmuCalls.h"
#include "core/EmuConfig.h"
#include "core/EmuWindow.h"
#include "core/FileLoader.h"
#include "core/Platform.h"
#include "core/SysReq.h"
#include "core/Cpu.h"
#include "core/PlatformParts.h"
#include "host/Pal.h"

Emulation::Emulation(CmdLine& cmdLine) : m_cmdLine(&cmdLine)
{
    g_emulation = this;
    EmuContext::install(this, this, this);
    setName("emulation");
    addObject(this);

    m_config = new EmuConfig;
    m_config->setName("config");
    PlatformParts::get().createRootObjects(m_soundMixer, m_wavReader, m_prnWriter);
    m_ownsSoundMixer = m_soundMixer != nullptr;
    setSoundMixer(m_soundMixer);

    ConfigReader reader("ovrix.conf");
    if (!reader.processConfigFile(this)) {
        palMsgBox("Error: ovrix.conf not found!", true);
        palRequestForQuit();
        return;
    }
    m_config->updateConfig();

    if (!m_platformList.empty()) {
        checkPlatforms();
        return;
    }
    reportDroppedPlatform();

    std::string defaultPlatform = palGetDefaultPlatform();
    if (!defaultPlatform.empty() && runPlatform(defaultPlatform))
        return;
    reportDroppedPlatform();

    if (m_config->getPlatformInfos().empty()) {
        palRequestForQuit();
        return;
    }

    PlatformInfo pi;
    bool newWindow = false;
    if (!m_config->choosePlatform(pi, "", newWindow, true, nullptr)) {
        palRequestForQuit();
        return;
    }
    addChild(new Platform(pi.configFileName, pi.objName));
    m_config->updateConfig();
    checkPlatforms();
}

void Emulation::addChild(EmuObject* child)
{
    if (auto platform = dynamic_cast<Platform*>(child))
        m_platformList.push_back(platform);
}

bool Emulation::runPlatform(const std::string& objName)
{
    const PlatformInfo* pi = m_config ? m_config->findPlatformInfo(objName) : nullptr;
    if (!pi)
        return false;
    Platform* platform = new Platform(pi->configFileName, objName);
    if (!platform->getWindow()) {
        m_droppedPlatformError = platform->getConfigError();
        delete platform;
        return false;
    }
    addChild(platform);
    return true;
}

void Emulation::newPlatform(const std::string& objName)
{
    deleteAllPlatforms();
    runPlatform(objName);
    checkPlatforms();
}

void Emulation::deleteAllPlatforms()
{
    // Each destructor takes its platform off the list; copy first so the walk stays valid.
    std::vector<Platform*> platforms(m_platformList.begin(), m_platformList.end());
    for (Platform* platform : platforms)
        delete platform;
    m_platformList.clear();
}

// Before the chooser takes over from a machine that could not start, the user learns why.
void Emulation::reportDroppedPlatform()
{
    if (m_droppedPlatformError.empty())
        return;
    palMsgBox("Error: Can't create platform.\n\nThe first error in its configuration:\n" + m_droppedPlatformError,
              true);
    m_droppedPlatformError.clear();
}

void Emulation::checkPlatforms()
{
    std::string reason;
    reason.swap(m_droppedPlatformError);
    std::vector<Platform*> windowless;
    for (Platform* platform : m_platformList)
        if (!platform->getWindow())
            windowless.push_back(platform);
    for (Platform* platform : windowless) {
        if (reason.empty())
            reason = platform->getConfigError();
        delete platform; // leaves the list in platformDeleted
    }
    // A configuration that makes no window most often lost it to an error further up.
    std::string cause = reason.empty() ? std::string() : "\n\nThe first error in its configuration:\n" + reason;
    if (m_platformList.empty()) {
        palMsgBox("Error: Can't create platform, exiting.\nRun again to select another one." + cause, true);
        palRequestForQuit();
    } else if (!windowless.empty()) {
        palMsgBox("Error: Can't create platform." + cause, true);
    }
}

void Emulation::platformDeleted(Platform* platform)
{
    // Its sound sources are heard up to the present while they still exist.
    if (m_mixerControls)
        m_mixerControls->catchUp();
    m_platformList.remove(platform);
    if (m_activePlatform == platform)
        m_activePlatform = nullptr;
    if (getDebugRequest() && platform->ownsObject(getDebugRequest()))
        debugRequest(nullptr);
}

Platform* Emulation::platformByWindow(const EmuWindow* window) const
{
    if (!window)
        return nullptr;
    for (Platform* platform : m_platformList)
        if (platform->getWindow() == window)
            return platform;
    return nullptr;
}

Platform* Emulation::platformByCpu(const Cpu* cpu) const
{
    if (!cpu)
        return nullptr;
    for (Platform* platform : m_platformList)
        if (platform->getCpu() == cpu)
            return platform;
    return nullptr;
}

void Emulation::processKey(EmuWindow* window, PalKeyCode key, bool pressed, unsigned unicodeKey)
{
    if (Platform* platform = platformByWindow(window))
        platform->processKey(key, pressed, unicodeKey);
    else if (window && key != PalKeyCode::None)
        window->processKey(key, pressed);
}

void Emulation::resetKeys(EmuWindow* window)
{
    if (Platform* platform = platformByWindow(window))
        platform->resetKeys();
}

void Emulation::dropFile(EmuWindow* window, const std::string& fileName)
{
    if (Platform* platform = platformByWindow(window))
        platform->loadFile(fileName, true);
}

void Emulation::setWndFocus(EmuWindow* window)
{
    if (!window)
        return;
    window->focusChanged(true);
    if (Platform* platform = platformByWindow(window))
        m_activePlatform = platform;
}

void Emulation::restoreFocus()
{
    if (m_activePlatform && m_activePlatform->getWindow())
        m_activePlatform->getWindow()->bringToFront();
}

// ---- Command line ----

namespace {
// The text after the last point of the name, ASCII lower case; "" without a point.
std::string lowerCaseExtension(const std::string& fileName)
{
    size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos)
        return "";
    std::string ext = fileName.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext;
}
// True when one of the filter's patterns is "*.ext" for the file's own extension (any
// case). "*" and "*.*" name no kind of file and match nothing here.
bool filterNamesExtension(const std::string& filter, const std::string& fileName)
{
    std::string ext = lowerCaseExtension(fileName);
    if (ext.empty())
        return false;
    // Descriptions and pattern lists alternate: "Text (*.a)|*.a;*.A|Other|*.b".
    for (size_t start = 0, index = 0; start <= filter.size(); index++) {
        size_t end = filter.find('|', start);
        if (end == std::string::npos)
            end = filter.size();
        if (index % 2 == 1)
            for (size_t p = start; p < end;) {
                size_t semi = filter.find(';', p);
                if (semi == std::string::npos || semi > end)
                    semi = end;
                std::string pattern = filter.substr(p, semi - p);
                if (pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 && lowerCaseExtension(pattern) == ext)
                    return true;
                p = semi + 1;
            }
        start = end + 1;
    }
    return false;
}
// "--platform" takes the catalogue's object name; its option word is a switch of its own. Say
// so rather than fall back to the chooser without a word.
void logUnknownPlatform(const std::string& name, const std::vector<PlatformInfo>& platforms)
{
    emuLog << "Unknown platform: " << name;
    for (const PlatformInfo& info : platforms)
        if (info.cmdLineOption == name) {
            emuLog << " (use -" << name << " or --platform " << info.objName << ")";
            break;
        }
    emuLog << "\n";
}
} // namespace

void Emulation::processCmdLine()
{
    if (!m_cmdLine || !m_config)
        return;
    CmdLine& cmdLine = *m_cmdLine;

    cmdLine.processPlatforms(m_config->getPlatformInfos());

    bool run = !cmdLine.checkParam("load");
    std::string fileName = run ? cmdLine["run"] : cmdLine["load"];
    std::string confFile = cmdLine["conf-file"];
    std::string name = cmdLine["platform"];

    // The platform this command line started; its objects are what the options address.
    Platform* started = nullptr;
    size_t platformsBefore = m_platformList.size();

    if (!confFile.empty()) {
        if (name.empty())
            name = "userconfig";
        started = new Platform(confFile, name);
        addChild(started); // kept even without a window: the start-up check drops it
        m_platformCreatedFromCmdLine = true;
    } else {
        if (name.empty()) {
            std::string ext = lowerCaseExtension(fileName);
            if (!ext.empty()) {
                auto it = m_config->getExtentionMap().find(ext);
                if (it != m_config->getExtentionMap().end())
                    name = it->second;
            }
        }
        if (!name.empty() && !m_config->findPlatformInfo(name))
            logUnknownPlatform(name, m_config->getPlatformInfos());
        if (!name.empty()) {
            m_platformCreatedFromCmdLine = runPlatform(name);
            if (m_platformCreatedFromCmdLine && m_platformList.size() > platformsBefore)
                started = m_platformList.back();
        }
    }

    if (m_platformList.empty())
        return;
    // Without a platform of its own the command line addresses the one already running
    // (a "runPlatform" line before the "processCmdLine" line).
    Platform* target = started ? started : m_platformList.front();

    std::string postConf = cmdLine["post-conf"];
    if (!postConf.empty()) {
        // Read into the platform, so that its objects are owned, named and deleted with it.
        ConfigReader reader(postConf, target->getName(), target->getObjName());
        reader.processConfigFile(target);
        m_config->updateConfig();
    }

    // A disk image named as the file to run goes into drive A, as with --disk-a: the
    // machine boots or is told to read it as its own firmware does.
    EmuObject* diskA = PlatformParts::get().diskObject(target->getDisk(0));
    if (!fileName.empty() && diskA && filterNamesExtension(diskA->getPropertyStringValue("filter"), fileName)) {
        if (!emuSetPropertyValue(diskA->getName(), "fileName", fileName))
            palMsgBox("Can't open disk image " + fileName, true);
    } else if (!fileName.empty() && target->getLoader()) {
        target->getLoader()->loadAndReport(fileName, run);
    }

    static const char* const c_imageOptions[][2] = {
        {"disk-a", ".diskA"}, {"disk-b", ".diskB"}, {"disk-c", ".diskC"}, {"disk-d", ".diskD"},
        {"hdd", ".hdd"},      {"edd", ".ramDisk"},  {"edd2", ".ramDisk2"},
    };
    for (const auto& option : c_imageOptions) {
        std::string image = cmdLine[option[0]];
        if (!image.empty())
            emuSetPropertyValue(target->getName() + option[1], "fileName", image);
    }
}

// ---- System requests ----

void Emulation::sysReq(EmuWindow* window, SysReq request)
{
    Platform* platform = platformByWindow(window);

    switch (request) {
    case SysReq::CloseWindow:
        if (platform) {
            delete platform; // leaves the list and the active platform in platformDeleted
            if (m_platformList.empty())
                palRequestForQuit();
        } else if (window)
            window->closeRequest();
        return;
    case SysReq::ShowConfig:
        if (m_config)
            m_config->showConfigWindow(-2);
        return;
    case SysReq::LoadWav:
        if (m_wavReader)
            PlatformParts::get().chooseWavFile(m_wavReader);
        return;
    case SysReq::ChoosePlatform:
        choosePlatformRequest(window, platform);
        return;
    case SysReq::ChooseConfiguration:
        if (platform)
            chooseConfigurationRequest(window, platform);
        return;
    case SysReq::ShowPlatformConfig:
        if (m_config)
            m_config->showConfigWindow(platform ? platform->getConfigTabId() : 0);
        return;
    case SysReq::Exit:
        palRequestForQuit();
        return;
    case SysReq::ForwardOn:
        fastForwardOn();
        return;
    case SysReq::ForwardOff:
        fastForwardOff();
        return;
    case SysReq::Pause:
        togglePause();
        return;
    case SysReq::PauseOn:
        setPaused(true);
        return;
    case SysReq::PauseOff:
        setPaused(false);
        return;
    case SysReq::Mute:
        if (mixer())
            mixer()->toggleMute();
        return;
    case SysReq::PrinterCapture:
        if (m_prnWriter)
            PlatformParts::get().togglePrinterCapture(m_prnWriter);
        return;
    case SysReq::PrinterCaptureOn:
        if (m_prnWriter)
            PlatformParts::get().setPrinterCapture(m_prnWriter, true);
        return;
    case SysReq::PrinterCaptureOff:
        if (m_prnWriter)
            PlatformParts::get().setPrinterCapture(m_prnWriter, false);
        return;
    case SysReq::SpeedUp:
        speedUp();
        return;
    case SysReq::SpeedDown:
        speedDown();
        return;
    case SysReq::SpeedUpFine:
        speedUpFine();
        return;
    case SysReq::SpeedDownFine:
        speedDownFine();
        return;
    case SysReq::SpeedNormal:
        speedNormal();
        return;
    case SysReq::FullThrottle:
        fullThrottleOn();
        return;
    case SysReq::Debug:
        setPaused(false);
        break;
    default:
        break;
    }

    if (!window)
        return;
    window->sysReq(request);
    if (platform)
        platform->sysReq(request);
}

void Emulation::choosePlatformRequest(EmuWindow* window, Platform* platform)
{
    if (!m_config)
        return;
    Platform* current = platform ? platform : m_activePlatform;
    PlatformInfo pi;
    bool newWindow = false;
    if (!m_config->choosePlatform(pi, current ? current->getObjName() : "", newWindow, false, window))
        return;
    if (!newWindow && current)
        delete current;
    addChild(new Platform(pi.configFileName, pi.objName));
    checkPlatforms();
}

void Emulation::chooseConfigurationRequest(EmuWindow* window, Platform* platform)
{
    if (!m_config)
        return;
    std::string objName = platform->getObjName();
    if (!palChooseConfiguration(objName, window))
        return;
    delete platform;
    if (const PlatformInfo* pi = m_config->findPlatformInfo(objName)) {
        std::string configFileName = pi->configFileName;
        addChild(new Platform(configFileName, objName));
    }
    // A platform of no catalogue entry has nothing to come back as; with none left the
    // program ends as after any failed change.
    checkPlatforms();
}
