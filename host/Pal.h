// The host-platform interface: everything the emulation core asks of the host.
// The core is built against these declarations only; the Qt host (host/qt) and the
// toolkit-free test host (host/test) implement them. Strings are UTF-8.

#ifndef OVRIX_PAL_H
#define OVRIX_PAL_H

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "host/PalFile.h"

class PalWindow;
struct PlatformInfo;
struct SelectItem;

// Life cycle and configuration
bool palInit(int& argc, char** argv);
void palStart();
void palExecute();
void palRequestForQuit();
void palQuit();
// Called where the program has nothing to do; the hosts have nothing to do there either.
void palIdle();
void palGetPalDefines(std::list<std::string>& defines);
void palGetPlatformDefines(const std::string& platformName, std::map<std::string, std::string>& definesMap);
std::string palGetDefaultPlatform();
std::string palGetBasePath();
void palUpdateConfig();

// Time and audio
int64_t palGetCounter();
int64_t palGetCounterFreq();
void palPlaySample(int16_t left, int16_t right);
bool palSetVsync(bool vsync);
bool palSetSampleRate(int sampleRate);

// Files
std::string palMakeFullFileName(const std::string& fileName);
uint8_t* palReadFile(const std::string& fileName, int& fileSize, bool useBasePath = true);
int palReadFromFile(const std::string& fileName, int offset, int sizeToRead, uint8_t* buffer,
                    bool useBasePath = true);
void palGetDirContent(const std::string& dir, std::list<PalFileInfo*>& fileList);
std::string palMakeCaseInsensitivePath(const std::string& base, const std::string& relPath);

// Dialogs, messages, clipboard and log
// A save dialog proposes defaultName (a name without folders) in the folder it remembers,
// and gives a name typed without an extension the first extension of the chosen filter.
// The folder is remembered per machine and direction, or under folderKind for files of a
// kind of their own that every machine shares (screenshots).
std::string palOpenFileDialog(const std::string& title, const std::string& filter, bool write,
                              PalWindow* window = nullptr, const std::string& defaultName = "",
                              const std::string& folderKind = "");
void palMsgBox(const std::string& msg, bool critical = false);
bool palChoosePlatform(std::vector<PlatformInfo>& platforms, int& pos, bool& newWindow,
                       bool setDefault = false, PalWindow* window = nullptr);
bool palChooseConfiguration(const std::string& platformName, PalWindow* window = nullptr);
void palCopyTextToClipboard(const char* text);
std::string palGetTextFromClipboard();
void palLog(const std::string& text);

// Hooks for a configuration window that another host provides; empty in ours.
void palSetRunFileName(const std::string& runFileName);
void palShowConfigWindow(int curTabId = -1);
void palAddTabToConfigWindow(int tabId, const std::string& tabName);
void palRemoveTabFromConfigWindow(int tabId);
void palAddRadioSelectorToTab(int tabId, int column, const std::string& caption, const std::string& object,
                              const std::string& property, SelectItem* items, int nItems);
void palSetTabOptFileName(int tabId, const std::string& optFileName);
void palWxProcessMessages();

// The diagnostic log stream; every piece goes to palLog.
class EmuLog
{
public:
    EmuLog& operator<<(const std::string& s);
    EmuLog& operator<<(const char* s);
    EmuLog& operator<<(int n);
};

extern EmuLog emuLog;

#endif // OVRIX_PAL_H
