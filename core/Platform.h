// One running emulated machine: built from its configuration file, it owns every object
// that file creates, finds the ones the rest of the system reaches (window, CPU, core,
// layout, renderers, loader, keyboard, tape group) and routes host input to them.

#ifndef OVRIX_PLATFORM_H
#define OVRIX_PLATFORM_H

#include <string>
#include <vector>

#include "core/EmuObjects.h"

class Cpu;
class CrtRenderer;
class DebugWindow;
class DiskImage;
class EmuWindow;
class FileLoader;
class KbdLayout;
class KbdTapper;
class Keyboard;
class PlatformCore;
class TapeRedirector;
class RamDisk;
enum class PalKeyCode;
enum class SysReq : int;

class Platform : public ParentObject
{
public:
    Platform(const std::string& configFileName, const std::string& objName);
    ~Platform() override;

    void init() override;
    void shutdown() override;
    void reset() override;
    const EmuPropertyTable* propertyTable() const override;
    void addChild(EmuObject* child) override;
    Platform* asPlatform() override { return this; }
    virtual void draw();

    void processKey(PalKeyCode key, bool pressed, unsigned unicodeKey = 0);
    void resetKeys();
    void mouseDrag(int x, int y);
    // False without a loader or when the loader could not load the file.
    bool loadFile(const std::string& fileName, bool run);
    // The first error of the configuration, "File <name>, line <n>: <what>", or "".
    const std::string& getConfigError() const { return m_configError; }
    void updateDebugger();
    void updateScreenOnce();
    void reqScreenUpdateForDebug();
    std::string getAllDebugInfo();
    void showDebugger();
    void sysReq(SysReq request);

    // True when obj is one of the objects this platform's configuration created.
    bool ownsObject(const EmuObject* obj) const;

    const std::string& getObjName() const { return m_objName; }
    const std::string& getBaseDir() const { return m_baseDir; }
    PlatformCore* getCore() const { return m_core; }
    Cpu* getCpu() const { return m_cpu; }
    EmuWindow* getWindow() const { return m_window; }
    KbdLayout* getKbdLayout() const { return m_kbdLayout; }
    CrtRenderer* getRenderer() const { return m_renderer; }
    CrtRenderer* getRenderer2() const { return m_renderer2; }
    FileLoader* getLoader() const { return m_loader; }
    // index 0-3: the floppy disks "A" to "D", 4: the hard disk; null where there is none.
    DiskImage* getDisk(int index) const;
    // Called by the parts' sorting (PlatformParts::sortChild) while the platform starts.
    void attachDisk(DiskImage* disk, const std::string& label);
    void attachRamDisk(RamDisk* ramDisk, const std::string& label);
    Keyboard* getKeyboard() const { return m_keyboard; }
    RamDisk* getRamDisk() const { return m_ramDisk; }
    RamDisk* getRamDisk2() const { return m_ramDisk2; }
    EmuObjectGroup* getTapeGroup() const { return m_tapeGrp; }
    // The redirector named "tapeOutFile", which also records the tape output to WAV or CSW.
    TapeRedirector* getTapeOutRedirector() const;
    KbdTapper* getKbdTapper() const { return m_kbdTapper; }
    DebugWindow* getDebugWindow() const { return m_debugWindow; }
    int getConfigTabId() const { return m_configTabId; }
    const std::string& getHelpFile() const { return m_helpFile; }
    int getCodePage() const { return m_codePage; }
    bool getMuteTape() const { return m_muteTape; }
    bool getFastReset() const { return m_fastReset; }
    int getFastResetCpuTicks() const { return m_fastResetCpuTicks; }

    // What the main window offers this machine, as its configuration says: the menus of
    // the "menus" property, and the colour modes of "colorModes" (the fixed entries have
    // no text; the machine's own ones a menu text and the renderer's mode word).
    enum Menu : unsigned { CopyText = 1, PrinterCapture = 2, Load = 4, LoadRun = 8 };
    struct ColorMode {
        std::string text;
        std::string mode;
    };
    unsigned getMenus() const { return m_menus; }
    const std::vector<ColorMode>& getColorModes() const { return m_colorModes; }

private:
    void recordTapeOutput();
    void findChildren();
    void reportMissingFiles();
    void fastReset();
    bool setMenus(const EmuValuesList& values);
    bool setColorModes(const EmuValuesList& values);
    std::string menusText() const;
    std::string colorModesText() const;

    std::string m_baseDir;
    std::vector<EmuObject*> m_children;
    std::string m_objName;
    std::string m_configFileName;
    std::string m_configError; // the first error its configuration reader met

    PlatformCore* m_core = nullptr;
    Cpu* m_cpu = nullptr;
    EmuWindow* m_window = nullptr;
    KbdLayout* m_kbdLayout = nullptr;
    CrtRenderer* m_renderer = nullptr;
    CrtRenderer* m_renderer2 = nullptr;
    DiskImage* m_diskA = nullptr;
    DiskImage* m_diskB = nullptr;
    DiskImage* m_diskC = nullptr;
    DiskImage* m_diskD = nullptr;
    DiskImage* m_hdd = nullptr;
    FileLoader* m_loader = nullptr;
    Keyboard* m_keyboard = nullptr;
    RamDisk* m_ramDisk = nullptr;
    RamDisk* m_ramDisk2 = nullptr;
    EmuObjectGroup* m_tapeGrp = nullptr;
    KbdTapper* m_kbdTapper = nullptr;

    int m_configTabId = 0;
    DebugWindow* m_debugWindow = nullptr;

    std::string m_helpFile;
    int m_codePage = 0; // 0 = RK (7-bit, 0x60-0x7F Cyrillic), 1 = KOI-8, 2 = ASCII (ZX)
    bool m_muteTape = false;
    bool m_fastReset = false;
    int m_fastResetCpuTicks = 0;
    unsigned m_menus = Load | LoadRun;
    std::vector<ColorMode> m_colorModes;
};

#endif // OVRIX_PLATFORM_H
