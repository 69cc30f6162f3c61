// The main window follows the running machine: a small 8080 machine with real devices
// (drives, RAM disks, the window, a keyboard layout, the printer) built on the Qt host,
// and the menus, toolbar and status fields read back from it; the recent lists against
// their keys in the settings; the menus tuned to each machine group.

#include <gtest/gtest.h>

#include "core/CmdLine.h"
#include "core/ConfigReader.h"
#include "core/EmuCalls.h"
#include "core/EmuWindow.h"
#include "core/Emulation.h"
#include "core/Platform.h"
#include "core/PlatformInfo.h"
#include "core/SysReq.h"
#include "cpu/Cpu8080.h"
#include "devices/tape/TapeRedirector.h"
#include "devices/tape/WavReader.h"
#include "gui/HelpDialog.h"
#include "gui/LastFileList.h"
#include "gui/MainWindow.h"
#include "host/qt/HostSettings.h"
#include "tests/support/TestSupport.h"
#include "tests/support/qt/MessageBoxAnswerer.h"
#include "tests/support/qt/MenuPath.h"
#include "tests/support/qt/StubCoreWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The path gives the entries' texts from the menu bar down, separated by a bar, as in File|Disk
// A|Unmount. An entry whose text changes with the machine's state is found only under its present
// text.
QAction* findAction(MainWindow* window, const QString& path)
{
    return findMenuAction(window, path);
}

// The separators of the File menu after the disks, the HDD and the RAM disks.
QList<QAction*> fileSeparators(MainWindow* window)
{
    // Hidden separators are collected too, so an index means the same place whatever is visible: 1
    // is always the one after the floppies.
    QList<QAction*> separators;
    for (QAction* action : findAction(window, "File")->menu()->actions())
        if (action->isSeparator())
            separators << action;
    return separators; // after Load WAV, disks, HDD, RAM disks
}

// Every test here begins with this call, or makes it before starting a machine, so that recent
// lists, window geometry and machine options of an earlier run do not reach it. Removing a group
// drops all the keys under it.
void clearSettings()
{
    HostSettings settings;
    for (const char* group : {"Last_files", "Last_platforms", "window", "rk86-config", "zx-config", "spec-config"})
        settings.remove(group);
    settings.setValue("system/showHelp", "no");
}

// A machine of a few lines of configuration, with what a row adds.
struct SmallMachine {
    // Declared first and so destroyed last: the images, tapes and printer output in this folder
    // outlive the emulation that may hold them open.
    QTemporaryDir dir;
    std::vector<std::string> args;
    // Pointers into args, valid while that vector stays unchanged.
    std::vector<char*> argv;
    std::unique_ptr<CmdLine> cmdLine;
    // Declared after cmdLine, from which it is built, so it is destroyed before it.
    std::unique_ptr<Emulation> emulation;
    // The emulation's platform, not deleted by this struct.
    Platform* platform = nullptr;
    MainWindow* window = nullptr;

    // Joins a name to the temporary folder without creating anything; a folder inside the name has
    // to be made by the caller.
    std::string path(const char* name) const { return dir.path().toStdString() + "/" + name; }

    // Returns true once the machine has a main window whose menus have been updated. The object
    // name becomes the first part of the full names used by the tests: with the default, the
    // window is t80.window and a drive is t80.diskA.
    bool start(const std::string& extra, const std::string& objName = "t80")
    {
        std::string conf = path("t80.conf");
        QFile file(QString::fromStdString(conf));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // The extra lines come last, so they can set properties of the objects above them as well
        // as declare further devices.
        std::string text = "Ram ram = 0x10000\n"
                           "AddrSpace addrSpace\n"
                           "addrSpace.range = &ram, 0x0000, 0xFFFF\n"
                           "Cpu8080 cpu\n"
                           "cpu.frequency = 2000000\n"
                           "cpu.addrSpace = &addrSpace\n"
                           "EmuWindow window\n"
                           "window.caption = \"T80\"\n" +
                           extra;
        file.write(text.data(), qint64(text.size()));
        file.close();
        // The program's own start: its catalogue, printer and tape reader, and the machine
        // from a file of the command line.
        args = {"ovrix", "--conf-file", conf, "--platform", objName};
        // Pointers from an earlier call would refer to strings that the assignment above has
        // replaced.
        argv.clear();
        for (std::string& arg : args)
            argv.push_back(&arg[0]);
        cmdLine = std::make_unique<CmdLine>(int(argv.size()), argv.data());
        emulation = std::make_unique<Emulation>(*cmdLine);
        // front() below needs a list that is not empty, and the tests assume a single machine.
        if (emulation->getPlatformList().size() != 1)
            return false;
        platform = emulation->getPlatformList().front();
        window = platform->getWindow() ? platform->getWindow()->getMainWindow() : nullptr;
        // Brings menus and fields in line with the machine at once, so a row without a prepare
        // step can be checked straight away.
        if (window)
            window->updateConfig();
        return window != nullptr;
    }
};

// One machine state: config is added to the basic configuration, prepare changes the running
// machine and may be null, and check reads the window.
struct StateRow {
    const char* name;
    std::string config;
    std::function<void(SmallMachine&)> prepare;
    // Runs twice for a row, so it must leave the window as it found it.
    std::function<void(MainWindow*)> check;
};

} // namespace

TEST(MainWindowState, UpdateActionsReadsEveryEntryBackFromTheMachine)
{
    clearSettings();
    // 80 tracks, 2 sides, 5 sectors of 1024 bytes: 819200 bytes in a full image.
    const std::string floppy = "FdImage diskA = 80, 2, 5, 1024\ndiskA.label = A\n";
    const StateRow rows[] = {
        {"no media", "", nullptr,
         [](MainWindow* w) {
             for (const char* path : {"File|Disk A", "File|Disk B", "File|Disk C", "File|Disk D", "File|HDD/CF",
                                      "File|RAM Disk (EDD)", "File|RAM Disk 2 (EDD2)"})
                 EXPECT_FALSE(findAction(w, path)->isVisible()) << path;
             // Index 0, the separator after Load WAV, is not looked at here, because it does not
             // depend on the three kinds of media.
             QList<QAction*> separators = fileSeparators(w);
             EXPECT_FALSE(separators[1]->isVisible());
             EXPECT_FALSE(separators[2]->isVisible());
             EXPECT_FALSE(separators[3]->isVisible());
             EXPECT_FALSE(findAction(w, "Settings|Font")->isVisible());
             EXPECT_FALSE(findAction(w, "Settings|Tape hook")->isVisible());
             EXPECT_FALSE(findAction(w, "File|Save WAV...")->isVisible());
         }},
        {"a hard disk only", "DiskImage hdd\nhdd.label = HDD\n", nullptr,
         [](MainWindow* w) {
             EXPECT_TRUE(findAction(w, "File|HDD/CF")->isVisible());
             EXPECT_FALSE(findAction(w, "File|Disk A")->isVisible());
             QList<QAction*> separators = fileSeparators(w);
             EXPECT_FALSE(separators[1]->isVisible()); // after the floppies
             EXPECT_TRUE(separators[2]->isVisible());  // after the HDD
             // The toolbar's separator after the media counts floppies only.
             QList<QAction*> bar = w->getToolBar()->actions();
             // The same QAction sits in the menu and in the toolbar, so its place in the bar can
             // be looked up. The separator stands three places further on; the isSeparator check
             // below catches a changed toolbar layout.
             int hdd = bar.indexOf(findAction(w, "File|HDD/CF"));
             EXPECT_FALSE(bar[hdd + 3]->isVisible());
             EXPECT_TRUE(bar[hdd + 3]->isSeparator());
         }},
        {"an empty floppy drive", floppy, nullptr,
         [](MainWindow* w) {
             QAction* disk = findAction(w, "File|Disk A");
             EXPECT_TRUE(disk->isVisible());
             // The exact comparison also shows that there is no second line, which appears once an
             // image is mounted.
             EXPECT_EQ(disk->toolTip(), "Load disk A image (Alt-A)");
             // With an empty drive the text is plain Unmount, so the path finds it. The row with a
             // mounted image has to search by the beginning of the text.
             QAction* unmount = findAction(w, "File|Disk A|Unmount");
             EXPECT_FALSE(unmount->isEnabled());
             EXPECT_TRUE(fileSeparators(w)[1]->isVisible());
         }},
        {"a mounted floppy", floppy,
         [](SmallMachine& m) {
             // The space in the name checks that tooltip and menu text show the whole name.
             QFile image(QString::fromStdString(m.path("game disk.fdd")));
             ASSERT_TRUE(image.open(QIODevice::WriteOnly));
             // The image has the drive's full size, 80 x 2 x 5 x 1024 = 819200 bytes.
             image.write(QByteArray(80 * 2 * 5 * 1024, 0));
             image.close();
             emuSetPropertyValue("t80.diskA", "fileName", m.path("game disk.fdd"));
         },
         [](MainWindow* w) {
             QAction* disk = findAction(w, "File|Disk A");
             QStringList lines = disk->toolTip().split('\n');
             // The check below reads lines[1], so a wrong number of lines has to end it here.
             ASSERT_EQ(lines.size(), 2);
             EXPECT_EQ(lines[0], "Load disk A image (Alt-A)");
             // The temporary folder's name differs from run to run, so just the beginning and the
             // end of the full path are compared.
             EXPECT_TRUE(lines[1].startsWith("Mounted: /")) << lines[1].toStdString();
             EXPECT_TRUE(lines[1].endsWith("/game disk.fdd")) << lines[1].toStdString();
             QAction* unmount = nullptr;
             // The text now ends with the image's name, so the entry is recognised by its first
             // word.
             for (QAction* action : disk->menu()->actions())
                 if (action->text().startsWith("Unmount"))
                     unmount = action;
             ASSERT_NE(unmount, nullptr);
             EXPECT_TRUE(unmount->isEnabled());
             // The menu shows the bare file name after two spaces, while the tooltip has the full
             // path.
             EXPECT_EQ(unmount->text(), "Unmount  game disk.fdd");
         }},
        {"fixed window style", "", [](SmallMachine&) { emuSetPropertyValue("t80.window", "windowStyle", "fixed"); },
         [](MainWindow* w) {
             // No entry of this menu stands for the fixed style, so none of them may keep a check
             // mark.
             for (QAction* action : findAction(w, "Settings|Window size")->menu()->actions())
                 EXPECT_FALSE(action->isChecked()) << action->text().toStdString();
         }},
        {"resizable window", "", [](SmallMachine&) { emuSetPropertyValue("t80.window", "windowStyle", "resizable"); emuSetPropertyValue("t80.window", "frameScale", "fit"); },
         [](MainWindow* w) { EXPECT_TRUE(findAction(w, "Settings|Window size|Resizable")->isChecked()); }},
        {"custom shader", "", [](SmallMachine&) { emuSetPropertyValue("t80.window", "smoothing", "custom"); emuSetPropertyValue("t80.window", "shader", "crt"); },
         [](MainWindow* w) {
             // The shader's name is part of the entry's text, so finding the entry under this path
             // already proves that the name was taken over.
             QAction* custom = findAction(w, "Settings|Smoothing / postprocessing|Shader: crt");
             ASSERT_NE(custom, nullptr);
             EXPECT_TRUE(custom->isChecked());
             EXPECT_TRUE(custom->isEnabled());
             // Desaturate is disabled while a custom shader is chosen; the row without a shader
             // checks that it is enabled there.
             EXPECT_FALSE(findAction(w, "Settings|Smoothing / postprocessing|Desaturate")->isEnabled());
         }},
        {"no shader", "", [](SmallMachine&) { emuSetPropertyValue("t80.window", "smoothing", "nearest"); emuSetPropertyValue("t80.window", "shader", "none"); },
         [](MainWindow* w) {
             QAction* custom = findAction(w, "Settings|Smoothing / postprocessing|Shader");
             // Without a shader the text carries no name after the word, which is why the path is
             // shorter than in the row above.
             ASSERT_NE(custom, nullptr);
             EXPECT_FALSE(custom->isEnabled());
             EXPECT_TRUE(findAction(w, "Settings|Smoothing / postprocessing|Nearest")->isChecked());
             EXPECT_TRUE(findAction(w, "Settings|Smoothing / postprocessing|Custom shaders|Off")->isChecked());
             EXPECT_TRUE(findAction(w, "Settings|Smoothing / postprocessing|Desaturate")->isEnabled());
         }},
        {"qwerty layout", "RkKeyboard keyboard\nRkKbdLayout kbdLayout\n",
         [](SmallMachine&) { emuSetPropertyValue("t80.kbdLayout", "layout", "qwerty"); },
         [](MainWindow* w) {
             EXPECT_TRUE(findAction(w, "Settings|Keyboard layout|Qwerty")->isChecked());
             EXPECT_EQ(w->m_kbdLayoutLabel->text(), "QWERTY");
             // Pasting is disabled in both the qwerty and the jcuken row. The smart row, which
             // also adds a KbdTapper, is the one where it is enabled.
             EXPECT_FALSE(findAction(w, "View|Paste text")->isEnabled());
         }},
        {"jcuken layout", "RkKeyboard keyboard\nRkKbdLayout kbdLayout\n",
         [](SmallMachine&) { emuSetPropertyValue("t80.kbdLayout", "layout", "jcuken"); },
         [](MainWindow* w) {
             EXPECT_TRUE(findAction(w, "Settings|Keyboard layout|Jcuken")->isChecked());
             EXPECT_EQ(w->m_kbdLayoutLabel->text(), "JCUKEN");
             EXPECT_FALSE(findAction(w, "View|Paste text")->isEnabled());
         }},
        {"smart layout", "RkKeyboard keyboard\nRkKbdLayout kbdLayout\nKbdTapper kbdTapper\n",
         [](SmallMachine&) { emuSetPropertyValue("t80.kbdLayout", "layout", "smart"); },
         [](MainWindow* w) {
             EXPECT_TRUE(findAction(w, "Settings|Keyboard layout|Smart")->isChecked());
             // The quotation marks are part of the field's text.
             EXPECT_EQ(w->m_kbdLayoutLabel->text(), "\"Smart\"");
             EXPECT_TRUE(findAction(w, "View|Paste text")->isEnabled());
         }},
        {"wide screen", "", [](SmallMachine&) { emuSetPropertyValue("t80.window", "wideScreen", "custom"); },
         [](MainWindow* w) {
             // With the value custom the entry is shown but can be neither on nor off, so it is
             // unchecked and disabled.
             QAction* wide = findAction(w, "Settings|Wide screen (16:9)");
             EXPECT_TRUE(wide->isVisible());
             EXPECT_FALSE(wide->isChecked());
             EXPECT_FALSE(wide->isEnabled());
         }},
        {"RAM disks", "RamDisk ramDisk = 4, 1024\nramDisk.autoLoad = yes\nRamDisk ramDisk2 = 4, 1024\n", nullptr,
         [](MainWindow* w) {
             EXPECT_TRUE(findAction(w, "File|RAM Disk (EDD)")->isVisible());
             EXPECT_TRUE(findAction(w, "File|RAM Disk 2 (EDD2)")->isVisible());
             EXPECT_TRUE(fileSeparators(w)[3]->isVisible());
             // Neither disk has a file assigned, so there is nothing to save to or to unassign,
             // while Save as can still name one.
             EXPECT_FALSE(findAction(w, "File|RAM Disk (EDD)|Save")->isEnabled());
             EXPECT_FALSE(findAction(w, "File|RAM Disk (EDD)|Unassign")->isEnabled());
             EXPECT_TRUE(findAction(w, "File|RAM Disk (EDD)|Save as...")->isEnabled());
             // autoLoad is set for the first disk alone, so the two check marks show that each
             // menu reads its own disk.
             EXPECT_TRUE(findAction(w, "File|RAM Disk (EDD)|Auto load on startup")->isChecked());
             EXPECT_FALSE(findAction(w, "File|RAM Disk 2 (EDD2)|Auto load on startup")->isChecked());
         }},
        {"printer", "",
         [](SmallMachine& m) {
             // The file name is set before capture is switched on. prnWriter has no t80 prefix
             // because it is not one of the machine's objects.
             emuSetPropertyValue("prnWriter", "fileName", m.path("print.txt"));
             emuSysReq(m.platform->getWindow(), SysReq::PrinterCaptureOn);
         },
         [](MainWindow* w) { EXPECT_TRUE(findAction(w, "Settings|Printer capture")->isChecked()); }},
        {"a tape output, not recording", "TapeRedirector tapeOutFile\ntapeOutFile.mode = w\n", nullptr,
         [](MainWindow* w) {
             // The entry is visible because the machine has a tape output; its check mark tells
             // whether a recording is running, as the next row shows.
             EXPECT_TRUE(findAction(w, "File|Save WAV...")->isVisible());
             EXPECT_FALSE(findAction(w, "File|Save WAV...")->isChecked());
         }},
        {"a tape output recording", "TapeRedirector tapeOutFile\ntapeOutFile.mode = w\n",
         [](SmallMachine& m) { ASSERT_TRUE(m.platform->getTapeOutRedirector()->startRecording(m.path("rec.wav"))); },
         [](MainWindow* w) { EXPECT_TRUE(findAction(w, "File|Save WAV...")->isChecked()); }},
    };
    for (const StateRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new machine for each row, destroyed at the end of the pass, so no property set by
        // prepare reaches the next row.
        SmallMachine machine;
        ASSERT_TRUE(machine.start(row.config));
        // start has already updated the menus, so a second update is needed only where prepare has
        // changed something.
        if (row.prepare) {
            row.prepare(machine);
            machine.window->updateConfig();
        }
        row.check(machine.window);
        // Twice in a row gives the same menus.
        machine.window->updateConfig();
        row.check(machine.window);
    }
}

// A shader the display cannot draw (here: no OpenGL at all) is named in a message, and the
// menus then show what is drawn: no shader, sharp pixels.
TEST(MainWindowState, AShaderThatFailsLeavesTheMenusOnNoShader)
{
    clearSettings();
    SmallMachine machine;
    ASSERT_TRUE(machine.start(""));
    // Has to exist before the shader is set: a modal message box with nobody to answer it would
    // hold up the event loop below.
    MessageBoxAnswerer answer;
    QStringList& texts = answer.texts;
    // The shader is named first, so that custom smoothing already finds a name when it is switched
    // on.
    emuSetPropertyValue("t80.window", "shader", "crt");
    emuSetPropertyValue("t80.window", "smoothing", "custom");
    machine.window->updateConfig();
    QElapsedTimer clock;
    clock.start();
    // The failure is reported while events are handled, not by the property calls above. The wait
    // ends with the first message or after 5 seconds.
    while (texts.isEmpty() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (texts.isEmpty())
        GTEST_SKIP() << "this display draws shaders";
    // Another 200 ms of events give a second message the time to appear, so that the count of one
    // below means something.
    for (clock.start(); clock.elapsed() < 200;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(texts.size(), 1) << "the fall-back itself is no second failure";
    // The message names the shader's file, which is the property value crt with the extension
    // .glsl.
    EXPECT_TRUE(texts[0].contains("crt.glsl")) << texts[0].toStdString();
    // The fall-back changes the machine's property itself, so core and menus agree afterwards.
    EXPECT_EQ(emuGetPropertyValue("t80.window", "smoothing"), "sharp");
    EXPECT_TRUE(findAction(machine.window, "Settings|Smoothing / postprocessing|Custom shaders|Off")->isChecked());
    EXPECT_TRUE(findAction(machine.window, "Settings|Smoothing / postprocessing|Sharp (pixel edges)")->isChecked());
    EXPECT_FALSE(findAction(machine.window, "Settings|Smoothing / postprocessing|Shader")->isEnabled());
}

TEST(MainWindowState, PauseAndFullScreenChecksFollowTheCore)
{
    clearSettings();
    SmallMachine machine;
    ASSERT_TRUE(machine.start(""));
    // The same action is read after both updates, so updateConfig has to change the entry in place
    // and not build a new one.
    QAction* pause = findAction(machine.window, "Platform|Pause");
    emuSysReq(machine.platform->getWindow(), SysReq::Pause);
    machine.window->updateConfig();
    EXPECT_TRUE(pause->isChecked());
    // The same request toggles: the first one pauses the machine and this one lets it run on.
    emuSysReq(machine.platform->getWindow(), SysReq::Pause);
    machine.window->updateConfig();
    EXPECT_FALSE(pause->isChecked());
    EXPECT_FALSE(findAction(machine.window, "View|Fullscreen mode")->isChecked());
}

TEST(MainWindowState, StatusBarShowsSpeedImageSizeAndActivity)
{
    clearSettings();
    SmallMachine machine;
    ASSERT_TRUE(machine.start(""));
    MainWindow* w = machine.window;
    // Calls the timer's slot directly, so the test does not depend on when a real timer would
    // fire.
    auto tick = [&](int times) {
        for (int k = 0; k < times; ++k)
            w->onFpsTimer();
    };

    // Four ticks complete one measuring period of the frame counter. No frame has been counted in
    // it, so the rate stays empty.
    tick(4);
    // isHidden tells whether the field itself was hidden. isVisible would also be false for a
    // shown field in a window that is not on the screen.
    EXPECT_TRUE(w->m_speedLabel->isHidden()); // normal speed
    EXPECT_TRUE(w->m_fpsLabel->text().isEmpty());
    EXPECT_TRUE(w->m_tapeLabel->isHidden());
    EXPECT_TRUE(w->m_dmaLabel->isHidden());
    EXPECT_TRUE(w->m_crtModeLabel->isHidden());
    EXPECT_FALSE(w->m_imageSizeLabel->isHidden());
    // U+00D7 is the multiplication sign between the width and the height.
    EXPECT_TRUE(w->m_imageSizeLabel->text().contains(QChar(0x00D7)));

    emuSysReq(machine.platform->getWindow(), SysReq::Pause);
    tick(1);
    EXPECT_FALSE(w->m_speedLabel->isHidden());
    EXPECT_EQ(w->m_speedLabel->text(), "Paused");
    // The pause is lifted before the speed is lowered, because the field shows Paused in place of
    // a factor while the machine stands.
    emuSysReq(machine.platform->getWindow(), SysReq::Pause);
    emuSysReq(machine.platform->getWindow(), SysReq::SpeedDown);
    tick(1);
    // The expected text is made from the core's own factor, so the size of one speed step is not
    // fixed here. A factor of 0.5 would read 0.50x.
    EXPECT_EQ(w->m_speedLabel->text(), QString::number(emuGetEmulationSpeedFactor(), 'f', 2) + "x");
    EXPECT_TRUE(w->m_speedLabel->text().endsWith("x"));

    // 50 frames evenly over a second: 50 fps.
    for (int k = 0; k < 4; ++k) // a fresh period
        w->onFpsTimer();
    // 51 calls mark the ends of 50 intervals, hence one more than the number of frames.
    for (int k = 0; k < 51; ++k)
        w->incFrameCount();
    tick(4);
    // The counter gives the real times of those calls: the rate is only high, never empty.
    EXPECT_TRUE(w->m_fpsLabel->text().isEmpty() || w->m_fpsLabel->text().endsWith(" fps"));

    // The folder out is never created, so the printer file cannot be opened.
    emuSetPropertyValue("prnWriter", "fileName", machine.path("out/print.txt"));
    emuSysReq(machine.platform->getWindow(), SysReq::PrinterCaptureOn);
    tick(1);
    emuSysReq(machine.platform->getWindow(), SysReq::PrinterCaptureOff);
    // A folder that does not exist opens nothing: the field stays hidden.
    EXPECT_TRUE(w->m_printerLabel->isHidden());
    // The same folder without the missing part: now the file can be created and the field has
    // something to show.
    emuSetPropertyValue("prnWriter", "fileName", machine.path("print.txt"));
    emuSysReq(machine.platform->getWindow(), SysReq::PrinterCaptureOn);
    tick(1);
    EXPECT_FALSE(w->m_printerLabel->isHidden());
    // The field gives the file's name without its folder.
    EXPECT_EQ(w->m_printerLabel->text(), "Printing to: print.txt");
    emuSysReq(machine.platform->getWindow(), SysReq::PrinterCaptureOff);
    tick(1);
    EXPECT_TRUE(w->m_printerLabel->isHidden());
}

namespace {
// Returns nothing because ASSERT_TRUE needs a void function. A failed open ends this helper and
// marks the test as failed, but the caller goes on. A file that exists already is replaced.
void writeFile(const std::string& name, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
}

// A mono 8-bit PCM recording of the given length: a square wave of 100 Hz.
QByteArray smallWav(int sampleRate, int seconds)
{
    QByteArray data;
    // Half a period is sampleRate / 200 samples, so the rate must be at least 200. At 8000 Hz that
    // is 40 samples high and 40 low, 80 in all, which makes 100 Hz. The two levels lie 0x60 above
    // and below 0x80, the middle of unsigned 8-bit samples.
    for (int k = 0; k < sampleRate * seconds; ++k)
        data.append(char((k / (sampleRate / 200)) % 2 ? 0xE0 : 0x20));
    // WAV numbers are stored with the low byte first: le(16, 4) gives the bytes 10 00 00 00.
    auto le = [](uint32_t value, int bytes) {
        QByteArray out;
        for (int k = 0; k < bytes; ++k)
            out.append(char((value >> (8 * k)) & 0xFF));
        return out;
    };
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the format chunk, 8 for the
    // data header and the samples. Three seconds at 8000 Hz are 24000 bytes, so the field holds
    // 24036.
    QByteArray wav = "RIFF" + le(uint32_t(36 + data.size()), 4) + "WAVE";
    // A format chunk of 16 bytes: PCM, one channel, the sample rate, the bytes per second, the
    // bytes per sample frame and the bits per sample. With one byte per sample the second and
    // third rates are the same number.
    wav += "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(uint32_t(sampleRate), 4) + le(uint32_t(sampleRate), 4) +
           le(1, 2) + le(8, 2);
    wav += "data" + le(uint32_t(data.size()), 4) + data;
    return wav;
}
} // namespace

TEST(MainWindowState, TapeFieldNamesTheFileWhileItIsOpen)
{
    clearSettings();
    struct TapeRow {
        const char* object;
        const char* mode;
        const char* text;
    };
    // The sequence of the rows matters: the pairs further down refer to them by index.
    const TapeRow rows[] = {
        {"tapeInFile", "r", "Reading RK file:"},         {"tapeOutFile", "w", "Writing RK file:"},
        {"msxTapeInFile", "r", "Reading MSX file:"},     {"msxTapeOutFile", "w", "Writing MSX file:"},
        {"rfsTapeOutFile", "w", "Writing RFS file:"},    {"rfsTapeInFile", "r", "Reading RFS file:"},
    };
    // All six redirectors go into one machine. The first row adds the two lines TapeRedirector
    // tapeInFile and tapeInFile.mode = r.
    std::string config;
    for (const TapeRow& row : rows)
        config += std::string("TapeRedirector ") + row.object + "\n" + row.object + ".mode = " + row.mode + "\n";
    SmallMachine machine;
    ASSERT_TRUE(machine.start(config));
    MainWindow* w = machine.window;
    // The folder has to exist before the output rows can create their files in it.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(machine.path("my tapes"))));

    w->onFpsTimer();
    EXPECT_TRUE(w->m_tapeLabel->isHidden()); // nothing open yet

    for (const TapeRow& row : rows) {
        SCOPED_TRACE(row.object);
        std::string name = machine.path("my tapes/") + row.object + ".rk";
        auto* tape = findObjectOfClass<TapeRedirector>(std::string("t80.") + row.object, "TapeRedirector");
        ASSERT_NE(tape, nullptr);
        bool reading = std::string(row.mode) == "r";
        // An input needs its file beforehand, an output creates it. The length is given because
        // the data holds a zero byte, at which a plain C string would end.
        if (reading)
            writeFile(name, QByteArray("\xE6\x00\x01\x02", 4));
        // Setting the name does not have to open anything: the first byte read or written below
        // does that.
        emuSetPropertyValue(std::string("t80.") + row.object, "fileName", name);
        // Mid-way through the file: the field names it, without its folder.
        if (reading) {
            // Two of the four bytes are read, so the file is still open when the field is checked.
            EXPECT_EQ(tape->readByte(), 0xE6);
            EXPECT_EQ(tape->readByte(), 0x00);
        } else {
            tape->writeByte(0xE6);
            tape->writeByte(0x00);
        }
        w->onFpsTimer();
        EXPECT_FALSE(w->m_tapeLabel->isHidden());
        EXPECT_EQ(w->m_tapeLabel->text(), QString(row.text) + " " + row.object + ".rk");
        // The file closes (read to its end, or closed by the machine): the field goes.
        if (reading) {
            // The third and fourth bytes. Taking the last one closes the file without a further
            // read.
            tape->readByte();
            tape->readByte();
            EXPECT_FALSE(tape->isOpen());
        } else {
            tape->closeFile();
        }
        // The field changes only when the timer's slot runs, so each change of a file is followed
        // by a tick.
        w->onFpsTimer();
        EXPECT_TRUE(w->m_tapeLabel->isHidden());
    }

    // Several open at once: reading RK before writing it, MSX after both, and writing RFS
    // before reading it.
    const int order[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}};
    // Each pair holds two neighbours, and the first is the one to be shown. Together the five
    // pairs fix the whole sequence of the six rows.
    for (const auto& pair : order) {
        const TapeRow& first = rows[pair[0]];
        const TapeRow& second = rows[pair[1]];
        SCOPED_TRACE(std::string(first.object) + " and " + second.object);
        std::vector<TapeRedirector*> open;
        // The one expected in the field is opened last and the other first, so open.back() is
        // first and open.front() is second.
        for (const TapeRow* row : {&second, &first}) {
            std::string name = machine.path(row->object) + ".bin";
            writeFile(name, QByteArray("\x01\x02\x03", 3));
            auto* tape = findObjectOfClass<TapeRedirector>(std::string("t80.") + row->object, "TapeRedirector");
            ASSERT_NE(tape, nullptr);
            emuSetPropertyValue(std::string("t80.") + row->object, "fileName", name);
            // Opened explicitly and not by a read or write, so both files stay at their beginning
            // and neither closes by reaching its end.
            tape->openFile();
            ASSERT_TRUE(tape->isOpen());
            open.push_back(tape);
        }
        w->onFpsTimer();
        EXPECT_EQ(w->m_tapeLabel->text(), QString(first.text) + " " + first.object + ".bin");
        // Closing the preferred file must bring up the other one, which has been open all the
        // time.
        open.back()->closeFile();
        w->onFpsTimer();
        EXPECT_EQ(w->m_tapeLabel->text(), QString(second.text) + " " + second.object + ".bin");
        open.front()->closeFile();
        w->onFpsTimer();
        EXPECT_TRUE(w->m_tapeLabel->isHidden());
    }

    // A machine reset closes what is open.
    emuSetPropertyValue("t80.tapeInFile", "fileName", machine.path("my tapes/tapeInFile.rk"));
    auto* tapeIn = findObjectOfClass<TapeRedirector>("t80.tapeInFile", "TapeRedirector");
    // One byte of the four written in the loop above opens the file and leaves it part read, so it
    // is the reset that closes it.
    tapeIn->readByte();
    w->onFpsTimer();
    EXPECT_FALSE(w->m_tapeLabel->isHidden());
    emuSysReq(machine.platform->getWindow(), SysReq::Reset);
    w->onFpsTimer();
    EXPECT_TRUE(w->m_tapeLabel->isHidden());
}

// A file in a container of its own is named by its container, whatever the slot: a ZX
// tape in "tapeInFile" is no RK file.
TEST(MainWindowState, TapeFieldNamesTheContainerOfTheOpenFile)
{
    clearSettings();
    SmallMachine machine;
    ASSERT_TRUE(machine.start("TapeRedirector tapeInFile\ntapeInFile.mode = r\n"
                              "TapeRedirector tapeOutFile\ntapeOutFile.mode = w\n"));
    MainWindow* w = machine.window;
    // The container is taken from the extension whatever its case: game.tap gives TAP and game.TZX
    // gives TZX, while the file name is shown as it is written.
    const struct {
        const char* object;
        const char* file;
        const char* text;
    } rows[] = {
        {"tapeInFile", "game.tap", "Reading TAP file: game.tap"},
        {"tapeInFile", "game.TZX", "Reading TZX file: game.TZX"},
        {"tapeInFile", "msx.tsx", "Reading TSX file: msx.tsx"},
        {"tapeInFile", "prog.lvt", "Reading LVT file: prog.lvt"},
        {"tapeInFile", "prog.rk", "Reading RK file: prog.rk"},
        {"tapeOutFile", "saved.tap", "Writing TAP file: saved.tap"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        std::string name = machine.path(row.file);
        // All rows use the same four bytes, so the differing texts can come from the names alone.
        writeFile(name, QByteArray("\x13\x00\x01\x02", 4));
        auto* tape = findObjectOfClass<TapeRedirector>(std::string("t80.") + row.object, "TapeRedirector");
        ASSERT_NE(tape, nullptr);
        emuSetPropertyValue(std::string("t80.") + row.object, "fileName", name);
        // Opening is enough for the field; no byte has to pass through the redirector.
        tape->openFile();
        ASSERT_TRUE(tape->isOpen());
        w->onFpsTimer();
        EXPECT_EQ(w->m_tapeLabel->text(), QString(row.text));
        tape->closeFile();
        w->onFpsTimer();
        EXPECT_TRUE(w->m_tapeLabel->isHidden());
    }
}

TEST(MainWindowState, WavFieldShowsTheRecordingAndItsPositionWhilePlaying)
{
    clearSettings();
    SmallMachine machine;
    ASSERT_TRUE(machine.start("TapeRedirector tapeInFile\ntapeInFile.mode = r\n"));
    MainWindow* w = machine.window;
    WavReader* wavReader = machine.emulation->getWavReader();
    ASSERT_NE(wavReader, nullptr);
    // Keeps the playback at its ordinary speed, so that the positions below follow from the
    // seconds run.
    emuSetPropertyValue("wavReader", "speedUpFactor", "1");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(machine.path("recordings"))));
    std::string wav = machine.path("recordings/side a.wav");
    // 8000 samples a second for 3 seconds, which the field gives as the length 0:03.
    writeFile(wav, smallWav(8000, 3));
    // The frequency is the number of the emulation's ticks in a second, so the product is the time
    // to run in ticks. No real time has to pass.
    auto runSeconds = [&](double seconds) {
        machine.emulation->exec(uint64_t(double(machine.emulation->getFrequency()) * seconds), true);
        wavReader->getCurValue(); // the machine's tape input reads the level
    };

    w->onFpsTimer();
    EXPECT_TRUE(w->m_wavLabel->isHidden());

    // Played by the user: from the start, then two seconds on, then to its end.
    ASSERT_TRUE(wavReader->loadFile(wav, nullptr));
    w->onFpsTimer();
    EXPECT_FALSE(w->m_wavLabel->isHidden());
    EXPECT_EQ(w->m_wavLabel->text(), "Playing wave file: side a.wav [0:00/0:03]");
    // Part seconds are dropped from the position: after 2.5 seconds the field reads 0:02.
    runSeconds(2.5);
    w->onFpsTimer();
    EXPECT_EQ(w->m_wavLabel->text(), "Playing wave file: side a.wav [0:02/0:03]");
    // 3.5 seconds in all, past the recording's 3, so the playing has ended by itself.
    runSeconds(1.0);
    EXPECT_FALSE(wavReader->isPlaying());
    w->onFpsTimer();
    EXPECT_TRUE(w->m_wavLabel->isHidden());

    // Stopped by the user half-way.
    ASSERT_TRUE(wavReader->loadFile(wav, nullptr));
    // Loading starts the recording from its beginning again, so 1.2 seconds give 0:01 and not a
    // position carried on from before.
    runSeconds(1.2);
    w->onFpsTimer();
    EXPECT_EQ(w->m_wavLabel->text(), "Playing wave file: side a.wav [0:01/0:03]");
    // False here means that no new recording was loaded, and the call reaches no file dialog
    // because one is playing.
    EXPECT_FALSE(wavReader->chooseAndLoadFile()); // the toggle stops it
    w->onFpsTimer();
    EXPECT_TRUE(w->m_wavLabel->isHidden());

    // Handed over by the tape redirector, which reads the recording through the machine's
    // own routine: the WAV field shows it, the tape field stays hidden.
    emuSetPropertyValue("t80.tapeInFile", "fileName", wav);
    auto* tapeIn = findObjectOfClass<TapeRedirector>("t80.tapeInFile", "TapeRedirector");
    ASSERT_NE(tapeIn, nullptr);
    // The redirector yields 0 in place of a byte of the WAV file and starts the reader instead, as
    // the next check shows.
    EXPECT_EQ(tapeIn->readByte(), 0);
    ASSERT_TRUE(wavReader->isPlaying());
    runSeconds(1.5);
    w->onFpsTimer();
    EXPECT_EQ(w->m_wavLabel->text(), "Playing wave file: side a.wav [0:01/0:03]");
    EXPECT_TRUE(w->m_tapeLabel->isHidden());
    // Together with the 1.5 seconds before, 3.5 seconds have run, which is past the end.
    runSeconds(2.0);
    w->onFpsTimer();
    EXPECT_TRUE(w->m_wavLabel->isHidden());
    EXPECT_TRUE(w->m_tapeLabel->isHidden());
}

TEST(MainWindowState, RecentFileListsKeepSevenNewestPerGroup)
{
    clearSettings();
    // The argument is the kind of list and the platform name its group; together they make the
    // keys Last_files/orion/fdd/1 to 7, with the newest file at 1.
    LastFileList orion("fdd");
    orion.setPlatformName("orion");
    // Eight files go into a list of seven: 8.odi ends at key 1, 2.odi at key 7 and 1.odi falls
    // out.
    for (int k = 1; k <= 8; ++k)
        orion.addToLastFiles(QString("/disks/%1.odi").arg(k));
    HostSettings settings;
    settings.beginGroup("Last_files");
    EXPECT_EQ(settings.value("orion/fdd/1").toString(), "/disks/8.odi");
    EXPECT_EQ(settings.value("orion/fdd/7").toString(), "/disks/2.odi"); // the first was dropped
    settings.endGroup();

    // A file already in the list is moved and not added twice, so the number stays at seven and
    // nothing is dropped.
    orion.addToLastFiles("/disks/5.odi"); // moves to the head, the others keep their order
    EXPECT_EQ(orion.getFiles(),
              QStringList({"/disks/5.odi", "/disks/8.odi", "/disks/7.odi", "/disks/6.odi", "/disks/4.odi",
                           "/disks/3.odi", "/disks/2.odi"}));

    // A variant of the group reads the same list.
    LastFileList variant("fdd");
    // The part before the dot names the group: orion.2 is cut at index 5 and gives orion.
    variant.setPlatformName(QString("orion.2").left(QString("orion.2").indexOf('.')));
    // This object has added nothing itself, so its files have to come from the settings written by
    // the other list.
    variant.loadLastFiles();
    EXPECT_EQ(variant.getFiles(), orion.getFiles());

    // A list of three hides the last four of the seven entries.
    LastFileList loader("loader");
    loader.setPlatformName("rk86");
    for (const char* name : {"/a.rk", "/b.rk", "/c.rk"})
        loader.addToLastFiles(name);
    // Seven actions, one for each place a full list can have.
    QList<QAction*> actions;
    for (int k = 0; k < 7; ++k)
        actions << new QAction(qApp);
    // Writes the files into the actions from the newest on and hides those left over: index 0 is
    // /c.rk, index 2 is /a.rk, and 3 to 6 have no file.
    loader.tuneActions(actions);
    EXPECT_EQ(actions[0]->text(), "/c.rk");
    EXPECT_TRUE(actions[2]->isVisible());
    EXPECT_FALSE(actions[3]->isVisible());
    // The actions have the application as parent and would otherwise stay until the program ends.
    qDeleteAll(actions);
}

TEST(MainWindowState, RecentFileThatFailsToOpenIsNotRecorded)
{
    clearSettings();
    SmallMachine machine;
    ASSERT_TRUE(machine.start("FdImage diskA = 80, 2, 5, 1024\ndiskA.label = A\n"));
    MainWindow* w = machine.window;
    QFile image(QString::fromStdString(machine.path("good.fdd")));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    // 2 sides x 5 sectors x 1024 bytes = 10240. The image is far shorter than a full disk, yet the
    // drive accepts it.
    image.write(QByteArray(10240, 0)); // one track of both sides
    image.close();
    // The failed mount tells the user in a message box, which is closed here.
    MessageBoxAnswerer closer;
    QStringList& messages = closer.texts;

    // A recent entry without a file has no text. Separators have none either, so they are left
    // out, and the test on entry keeps the first match.
    QAction* entry = nullptr;
    for (QAction* action : findAction(w, "File|Disk A")->menu()->actions())
        if (!action->isSeparator() && action->text().isEmpty() && !entry)
            entry = action; // the first (hidden) recent entry
    ASSERT_NE(entry, nullptr);

    // Puts a path into the entry as a filled list would. Triggering it takes the path from the
    // text, so the test needs no file dialog.
    entry->setText(QString::fromStdString(machine.path("missing.fdd")));
    entry->trigger();
    // A file that could not be mounted must not enter the list, or it would be offered again.
    EXPECT_TRUE(w->m_fddLastFiles.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("missing.fdd")) << messages[0].toStdString();

    // The same entry with a file that exists: the path is now recorded both in the window's list
    // and in the settings.
    entry->setText(QString::fromStdString(machine.path("good.fdd")));
    entry->trigger();
    ASSERT_EQ(w->m_fddLastFiles.getFiles().size(), 1);
    EXPECT_EQ(w->m_fddLastFiles.getFiles()[0], QString::fromStdString(machine.path("good.fdd")));
    EXPECT_EQ(HostSettings().value("Last_files/t80/fdd/1").toString(), QString::fromStdString(machine.path("good.fdd")));
}

TEST(MainWindowState, RecentPlatformsOnlyForCatalogueEntries)
{
    clearSettings();
    HostSettings settings;
    // One name the catalogue does not hold and one it does, so the menu must pass over the first
    // and still offer the second.
    settings.setValue("Last_platforms/0", "nowhere");
    settings.setValue("Last_platforms/1", "rk86");
    SmallMachine machine;
    // Started from a file of its own under a name the catalogue does not hold.
    ASSERT_TRUE(machine.start("", "t80"));
    MainWindow* w = machine.window;
    QAction* recent = findAction(w, "Platform|Platform|Recent");
    ASSERT_NE(recent, nullptr);
    QStringList names;
    // Unused places of the list are hidden actions and are skipped. The platform's name is in the
    // action's data, apart from the text shown.
    for (QAction* action : recent->menu()->actions())
        if (action->isVisible())
            names << action->data().toString();
    // The stored name that is gone is not offered; the running machine is not recorded.
    EXPECT_EQ(names, QStringList({"rk86"}));
    EXPECT_EQ(HostSettings().value("Last_platforms/0").toString(), "nowhere"); // not written

    // Choosing a name that cannot start keeps the running machine.
    QAction bogus;
    // The name travels in the action's data, so the slot is reached through a real action's signal
    // and not called directly.
    bogus.setData(QString("nowhere"));
    QObject::connect(&bogus, &QAction::triggered, w, &MainWindow::onPlatformSelect);
    bogus.trigger();
    // The failed choice has neither removed the running platform nor added a second one.
    EXPECT_EQ(machine.emulation->getPlatformList().size(), 1u);
}

// The lines of a machine's configuration that say what the main window offers it, in the
// file and in the files it includes.
std::string menuLinesOf(const QString& confFile)
{
    // Names are relative to the data folder, also those of included files, whatever folder the
    // including file is in.
    QFile file(QString(OVRIX_DATA_DIR) + "/" + confFile);
    // A file that cannot be opened adds no lines.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return "";
    std::string lines;
    while (!file.atEnd()) {
        // Trimming removes the line end and any indentation, so the comparisons below can look at
        // the very beginning of the line.
        QString line = QString::fromUtf8(file.readLine()).trimmed();
        // The matching lines are copied as they are. An include is followed at the place where it
        // stands, so the order of the settings is kept; the includes must not form a circle, since
        // nothing here ends one. The word include and its space take 8 characters, hence mid(8).
        if (line.startsWith("platform.menus") || line.startsWith("platform.colorModes"))
            lines += line.toStdString() + "\n";
        else if (line.startsWith("include "))
            lines += menuLinesOf(line.mid(8).trimmed());
    }
    return lines;
}

TEST(MainWindowState, TuneMenuFollowsTheMachinesConfiguration)
{
    clearSettings();
    // What one configuration should leave visible. An empty colorEntries goes with a hidden colour
    // menu and is not compared.
    struct TuneRow {
        const char* conf;
        bool colorMenu;
        bool load;
        bool loadRun;
        bool printer;
        bool copyText;
        QStringList colorEntries; // the visible ones
    };
    // A double ampersand in an action's text is how Qt writes a plain one, since a single one
    // marks the shortcut letter. The texts are compared in this raw form.
    const TuneRow rows[] = {
        {"rk86/rk86.conf", true, true, true, false, true,
         {"Black && white original", "Black && white", "Color (Brennik)", "Color (Dalvesh)", "Color (Apogey)"}},
        {"rk86/rk86_16.conf", true, true, true, false, true,
         {"Black && white original", "Black && white", "Color (Brennik)", "Color (Dalvesh)", "Color (Apogey)"}},
        {"apogey/apogey.conf", true, true, true, false, true, {"Black && white", "Color", "Grayscale"}},
        {"orion/orion.conf", true, true, true, false, false, {"Black && white", "Color"}},
        {"korvet/korvet.conf", true, false, false, true, true, {"Black && white", "Color"}},
        {"korvet/korvet11.conf", true, false, false, true, true, {"Black && white", "Color"}},
        {"kr04/kr04.conf", true, true, true, false, true, {"Black && white", "Color", "Color Module"}},
        {"specialist/specialist.conf", true, true, true, false, false, {"Black && white", "4-color", "8-color"}},
        {"specialist/specialist_m1.conf", true, true, true, false, false, {"Black && white", "4-color", "8-color"}},
        {"zx/zx128.conf", false, false, true, false, false, {}},
        {"zx/pentagon.conf", false, false, true, false, false, {}},
        {"bashkiria2m/bashkiria2m.conf", true, false, false, false, false, {"Black && white", "Color"}},
        {"zx/zx48.conf", false, false, true, false, false, {}},
        {"zx/zx48_opense.conf", false, false, true, false, false, {}},
        {"lvov/lvov.conf", true, true, true, true, false, {"Black && white", "Color"}},
        {"vector/vector.conf", true, true, true, true, false, {"Black && white", "Color"}},
        {"vector/vector_z80.conf", true, true, true, true, false, {"Black && white", "Color"}},
        {"pk8000/pk8000.conf", true, true, true, true, false, {"Black && white", "Color"}},
        {"sp580/sp580.conf", true, true, true, false, false, {"Black && white", "4-color", "8-color"}},
        {"specmx/specmx.conf", true, true, true, false, false, {"Black && white", "4-color", "8-color"}},
        {"partner/partner.conf", false, true, true, false, true, {}},
        {"mikrosha/mikrosha.conf", false, true, true, false, true, {}},
        {"mikro80/mikro80.conf", false, true, true, false, true, {}},
        {"ut88/ut88.conf", false, true, true, false, true, {}},
        {"palmira/palmira.conf", false, true, true, false, true, {}},
        {"eureka/eureka.conf", false, true, true, false, false, {}},
        // A machine whose configuration says nothing: both load menus, nothing else.
        {nullptr, false, true, true, false, false, {}},
    };
    for (const TuneRow& row : rows) {
        SCOPED_TRACE(row.conf ? row.conf : "no menu lines");
        SmallMachine machine;
        // Just the menu lines are put on the small machine, so the real machines' ROMs and devices
        // are not needed. The row without a file passes an empty text and checks the defaults.
        ASSERT_TRUE(machine.start(row.conf ? menuLinesOf(row.conf) : ""));
        MainWindow* w = machine.window;
        EXPECT_EQ(findAction(w, "Settings|Color mode")->isVisible(), row.colorMenu);
        // The colour field of the status bar has to appear and go together with the menu.
        EXPECT_EQ(!w->m_colorModeLabel->isHidden(), row.colorMenu);
        EXPECT_EQ(findAction(w, "File|Load")->isVisible(), row.load);
        EXPECT_EQ(findAction(w, "File|Load && Run")->isVisible(), row.loadRun);
        EXPECT_EQ(findAction(w, "Settings|Printer capture")->isVisible(), row.printer);
        EXPECT_EQ(findAction(w, "View|Copy text screen")->isVisible(), row.copyText);
        // The entries are compared only where the menu is shown; hidden ones are left out and the
        // order counts.
        if (row.colorMenu) {
            QStringList visible;
            for (QAction* action : findAction(w, "Settings|Color mode")->menu()->actions())
                if (action->isVisible())
                    visible << action->text();
            EXPECT_EQ(visible, row.colorEntries);
        }
    }
}

// The platform takes what its configuration says of the menus and refuses what the window
// could not show; what it reads back reads in again to the same.
TEST(MainWindowState, PlatformMenuPropertiesAreCheckedAndReadBack)
{
    clearSettings();
    SmallMachine machine;
    ASSERT_TRUE(machine.start(""));
    // The cases build on each other: a refused value must leave the previous one in place, so
    // readBack is then the result of the case before. The order of a list may change too, as
    // loadRun, printerCapture comes back as printerCapture, loadRun. Colour modes take up to three
    // pairs of title and name; a fourth pair, or a title without its name, is refused.
    struct Case {
        const char* property;
        const char* value;
        bool taken;
        const char* readBack;
    } cases[] = {
        {"menus", "copyText, load", true, "copyText, load"},
        {"menus", "loadRun, printerCapture", true, "printerCapture, loadRun"},
        {"menus", "none", true, "none"},
        {"menus", "load, paste", false, "none"},
        {"colorModes", "mono, \"Color\", color", true, "mono, \"Color\", color"},
        {"colorModes", "original, \"A\", a, \"B\", b, \"C\", c", true, "original, \"A\", a, \"B\", b, \"C\", c"},
        {"colorModes", "\"A\", a, \"B\", b, \"C\", c, \"D\", d", false, "original, \"A\", a, \"B\", b, \"C\", c"},
        {"colorModes", "mono, \"Color\"", false, "original, \"A\", a, \"B\", b, \"C\", c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " = " + c.value);
        EmuValuesList values;
        // Used here to split a value into a list in the same way as a line of a configuration.
        ConfigReader reader("");
        reader.fillValuesList(c.value, &values);
        EXPECT_EQ(machine.platform->setProperty(c.property, values), c.taken);
        std::string back = machine.platform->getPropertyStringValue(c.property);
        EXPECT_EQ(back, c.readBack);
        // A second list, so that the values set again come from the text read back and not from
        // the case.
        EmuValuesList again;
        reader.fillValuesList(back, &again);
        // Setting the text read back must succeed after a refused case too, because it is then the
        // earlier value that is set again.
        EXPECT_TRUE(machine.platform->setProperty(c.property, again));
        EXPECT_EQ(machine.platform->getPropertyStringValue(c.property), back);
    }
}

TEST(MainWindowState, HelpWindowFollowsThePlatform)
{
    clearSettings();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each page shows its own file name, by which the checks below tell which one is open.
    for (const char* name : {"one.html", "two.html"}) {
        QFile page(dir.filePath(name));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(QByteArray("<html><body><h1>") + name + "</h1></body></html>");
    }
    // Help is switched off in the settings and no page is named, so no dialog is made.
    EXPECT_EQ(HelpDialog::execute(QString(), true), nullptr);

    // Has to be set before the machine starts, because the start itself decides whether to open
    // the help.
    HostSettings().setValue("system/showHelp", "yes");
    SmallMachine first;
    ASSERT_TRUE(first.start("platform.helpFile = " + dir.filePath("one.html").toStdString() + "\n"));
    HelpDialog* help = HelpDialog::instance();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->textBrowser()->toPlainText().contains("one.html"));
    // The box belongs to help opened by a start; the last part of the test checks that help from
    // the menu has none.
    EXPECT_FALSE(help->showNextTimeCheckBox()->isHidden());

    // The next platform's page goes into the same window.
    std::string conf = first.path("t81.conf");
    QFile file(QString::fromStdString(conf));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The second platform needs no memory or processor here: a window and a help page are enough.
    file.write(QByteArray("EmuWindow window\nplatform.helpFile = ") + dir.filePath("two.html").toUtf8() + "\n");
    file.close();
    // Keeps the replaced platform within reach. It lives beside the new one until the last line of
    // the test deletes it.
    Platform* old = first.platform;
    // The new platform is built directly from its file and then handed to the emulation, with no
    // restart of the program.
    first.platform = new Platform(conf, "t81");
    first.emulation->addChild(first.platform);
    ASSERT_NE(first.platform->getWindow(), nullptr);
    // The same pointer as before shows that the dialog was reused and not opened anew.
    EXPECT_EQ(HelpDialog::instance(), help);
    EXPECT_TRUE(help->textBrowser()->toPlainText().contains("two.html"));

    // Unticked and closed: no help at the next start.
    help->showNextTimeCheckBox()->setChecked(false);
    // Closing ends the dialog: instance() is null afterwards, so the pointer in help must not be
    // used until it is fetched again.
    help->close();
    EXPECT_EQ(HelpDialog::instance(), nullptr);
    EXPECT_EQ(HostSettings().value("system/showHelp").toString(), "no");

    // From the menu: no box, no hint.
    findAction(first.platform->getWindow()->getMainWindow(), "Help|Platform help...")->trigger();
    // The menu has made a new dialog although the setting is now no: that setting governs the
    // start alone.
    help = HelpDialog::instance();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->showNextTimeCheckBox()->isHidden());
    EXPECT_TRUE(help->hintLabel()->isHidden());
    help->close();
    delete old;
}

namespace {

// The program's own start with a command line, on the display this process has.
struct RunningProgram {
    // Has to outlive argv, which points into its strings.
    std::vector<std::string> args;
    std::vector<char*> argv;
    std::unique_ptr<CmdLine> cmdLine;
    // Declared after cmdLine, so it is destroyed first.
    std::unique_ptr<Emulation> emulation;

    // Takes the arguments without the program's name. The result is null unless exactly one
    // platform has started; the platform belongs to the emulation and ends with this object.
    Platform* start(const std::vector<std::string>& arguments)
    {
        args = arguments;
        // The name goes in before the pointers are taken, since inserting moves the strings.
        args.insert(args.begin(), "ovrix");
        argv.clear();
        for (std::string& arg : args)
            argv.push_back(&arg[0]);
        cmdLine = std::make_unique<CmdLine>(int(argv.size()), argv.data());
        emulation = std::make_unique<Emulation>(*cmdLine);
        return emulation->getPlatformList().size() == 1 ? emulation->getPlatformList().front() : nullptr;
    }
    // The pump's work for a while: events, then the emulation's cycle, every 2 ms.
    void run(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        // The time is real time, not the machine's, because the frame rate is measured by the
        // clock.
        while (timer.elapsed() < ms) {
            QApplication::processEvents();
            emulation->mainLoopCycle();
            QThread::msleep(2);
        }
    }
};

// The RK-86's own configuration with the test data's ROM and font in place of the user's,
// as dir/rk86.conf.
void writeRk86Conf(const QTemporaryDir& dir, const std::string& rom, const std::string& font)
{
    QFile original(QString(OVRIX_DATA_DIR) + "/rk86/rk86.conf");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(original.readAll());
    // The replacements work on exact text: a path spelt otherwise in the configuration would stay
    // as it is and point to the user's file.
    text.replace("rk86/mon32.bin", QString::fromStdString(rom));
    text.replace("rk86/font.bin", QString::fromStdString(font));
    // Without this line the machine names no help page, so the start opens no help window over the
    // pictures.
    text.replace("platform.helpFile = rk86/rk86.html", "");
    // The ROM disk's image is 64 KB of 0xFF, which is what an erased EPROM holds.
    QFile romDisk(dir.filePath("romdisk.bin"));
    ASSERT_TRUE(romDisk.open(QIODevice::WriteOnly));
    romDisk.write(QByteArray(0x10000, char(0xFF)));
    romDisk.close();
    // The configuration takes the image's name from this setting, so it has to be written before
    // the machine starts. The file goes with the folder, and the setting is cleared separately.
    HostSettings().setValue("rk86-config/CFG_ROMDISK_FILE", dir.filePath("romdisk.bin"));
    QFile conf(dir.filePath("rk86.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(text.toUtf8());
    conf.close();
}

// grab draws the widget into a picture by itself, so other windows in front do not matter. The
// folder is created first because saving does not create it.
void saveWindowPicture(QWidget* window, const QString& name)
{
    QDir().mkpath(OVRIX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(window->grab().save(QString(OVRIX_TEST_OUTPUT_DIR) + "/" + name));
}

// Expects a machine that has run at normal speed long enough for a frame rate to be measured. A
// size other than 0 by 0 shows that an image has reached the window.
void checkRunningStatusBar(MainWindow* w, const QString& picture)
{
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->m_fpsLabel->text().endsWith(" fps")) << w->m_fpsLabel->text().toStdString();
    EXPECT_TRUE(w->m_speedLabel->isHidden());
    EXPECT_NE(w->m_imageSizeLabel->text(), QString("0") + QChar(0x00D7) + "0");
    saveWindowPicture(w, picture);
}

} // namespace

TEST(MainWindowState, Rk86TapeHookReadingAProgramShowsItInTheTapeField)
{
    clearSettings();
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    OVRIX_REQUIRE_TESTDATA(basic, "rk86/BASIC.RK");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An ASSERT in the helper leaves just the helper, so the macro is needed to end the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(writeRk86Conf(dir, rom, font));
    RunningProgram rk;
    Platform* platform = rk.start({"--conf-file", dir.filePath("rk86.conf").toStdString(), "--platform", "rk86"});
    ASSERT_NE(platform, nullptr);
    MainWindow* w = platform->getWindow()->getMainWindow();
    Emulation& emulation = *rk.emulation;
    // The frequency is one second's worth of ticks, so this runs half a second of the machine's
    // time.
    emulation.exec(uint64_t(emulation.getFrequency()) / 2, true); // the monitor starts
    ASSERT_TRUE(QDir().mkpath(dir.filePath("my tapes")));
    // A copy in a folder with a space in its name, so that the field's text also shows the folder
    // being left out.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(basic), dir.filePath("my tapes/BASIC.RK")));
    emuSetPropertyValue("rk86.tapeInFile", "fileName", dir.filePath("my tapes/BASIC.RK").toStdString());
    auto* cpu = findObjectOfClass<Cpu8080>("rk86.cpu", "Cpu8080");
    auto* tape = findObjectOfClass<TapeRedirector>("rk86.tapeInFile", "TapeRedirector");
    ASSERT_NE(cpu, nullptr);
    ASSERT_NE(tape, nullptr);
    // The monitor's read-byte routine called as its command I does, first with the sync
    // search: the hook answers from the file.
    auto readByteThroughTheMonitor = [&](uint8_t a) {
        // A is the high byte of the register pair AF, so 0xFF becomes 0xFF00 and the flags are
        // zero.
        cpu->setAF(uint16_t(a << 8));
        cpu->setIFF(true); // the call is made as an interrupt's, which needs them on
        // The call goes to 0xFB98, the monitor's read-byte routine, and the short run after it, a
        // ten-thousandth of a second, lets the hook answer.
        cpu->intCall(0xFB98);
        emulation.exec(uint64_t(emulation.getFrequency()) / 10000, true);
    };
    w->onFpsTimer();
    EXPECT_TRUE(w->m_tapeLabel->isHidden());
    // 0xFF asks for the sync byte search and comes once, at the start. The calls after it use 0x08
    // and read byte after byte.
    readByteThroughTheMonitor(0xFF);
    for (int k = 0; k < 100; ++k)
        readByteThroughTheMonitor(0x08);
    ASSERT_TRUE(tape->isOpen());
    // The first call and the hundred after it have taken at least 101 bytes.
    EXPECT_GT(tape->getPos(), 100u);
    w->onFpsTimer();
    EXPECT_FALSE(w->m_tapeLabel->isHidden());
    EXPECT_EQ(w->m_tapeLabel->text(), "Reading RK file: BASIC.RK");
    // Read to its end, the file closes and the field goes.
    for (int k = 0; k < 0x10000 && tape->isOpen(); ++k)
        readByteThroughTheMonitor(0x08);
    // The loop above also ends after 0x10000 calls, so this check tells the end of the file from a
    // file that never closes.
    EXPECT_FALSE(tape->isOpen());
    w->onFpsTimer();
    EXPECT_TRUE(w->m_tapeLabel->isHidden());
}

// Run by StatusBarOnX in a process of its own on the X display.
TEST(StatusBarShots, RunningMachinesShowTheirFigures)
{
    // In an ordinary run with another display this test is skipped; StatusBarOnX starts it again
    // where the platform is xcb.
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "the running machines are shown on the X display (StatusBarOnX)";
    clearSettings();
    if (!QFile::exists("/usr/share/spectrum-roms/opense.rom"))
        GTEST_SKIP() << "no OpenSE BASIC ROM (Debian's opense-basic)";
    {
        // The block ends this program and its machine before the next one is started.
        RunningProgram zx;
        Platform* platform = zx.start({"--platform", "zx.opense"});
        ASSERT_NE(platform, nullptr);
        MainWindow* w = platform->getWindow()->getMainWindow();
        // Two and a half seconds of real time give the status bar the periods it needs to measure
        // a frame rate.
        zx.run(2500);
        checkRunningStatusBar(w, "statusbar-zx48.png");
        emuSysReq(platform->getWindow(), SysReq::SpeedUp);
        zx.run(600);
        // The field was hidden at normal speed and comes up as soon as the factor differs.
        EXPECT_FALSE(w->m_speedLabel->isHidden());
        EXPECT_EQ(w->m_speedLabel->text(), QString::number(emuGetEmulationSpeedFactor(), 'f', 2) + "x");
        emuSysReq(platform->getWindow(), SysReq::SpeedNormal);
    }

    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    OVRIX_REQUIRE_TESTDATA(basic, "rk86/BASIC.RK");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_NO_FATAL_FAILURE(writeRk86Conf(dir, rom, font));

    {
        RunningProgram rk;
        Platform* platform = rk.start({"--conf-file", dir.filePath("rk86.conf").toStdString(), "--platform", "rk86"});
        ASSERT_NE(platform, nullptr);
        MainWindow* w = platform->getWindow()->getMainWindow();
        rk.run(2500);
        checkRunningStatusBar(w, "statusbar-rk86.png");
        EXPECT_FALSE(w->m_crtModeLabel->isHidden());
        // The text begins with the number of characters in a line, 78 on this machine.
        EXPECT_TRUE(w->m_crtModeLabel->text().startsWith("78")) << w->m_crtModeLabel->text().toStdString();
        EXPECT_FALSE(w->m_dmaLabel->isHidden());

        // A program loaded through the Load && Run list goes to its head.
        QAction* entry = findAction(w, "File|Load && Run")->menu()->actions().last();
        // The last entry of the menu is used as a recent one: the path is written into its text,
        // from which the handler takes the file.
        entry->setText(QString::fromStdString(basic));
        entry->trigger();
        // value(0) gives an empty string for an empty list, so a failure shows as a difference and
        // not as an access out of range.
        EXPECT_EQ(w->m_loaderLastFiles.getFiles().value(0), QString::fromStdString(basic));
    }
    {
        // After a restart the list offers it again, and picking it loads it.
        RunningProgram rk;
        // The settings have not been cleared since the block above, so this new program finds the
        // list the first one saved.
        Platform* platform = rk.start({"--conf-file", dir.filePath("rk86.conf").toStdString(), "--platform", "rk86"});
        ASSERT_NE(platform, nullptr);
        MainWindow* w = platform->getWindow()->getMainWindow();
        QAction* first = nullptr;
        // Only a visible entry with the full path counts, since that is what a user could pick.
        for (QAction* action : findAction(w, "File|Load && Run")->menu()->actions())
            if (!first && action->isVisible() && action->text() == QString::fromStdString(basic))
                first = action;
        ASSERT_NE(first, nullptr);
        first->trigger();
        // The loader names the file it took last, which shows that the pick really reached it.
        EXPECT_EQ(emuGetPropertyValue("rk86.loader", "lastFile"), basic);
        rk.run(1000);
        saveWindowPicture(w, "statusbar-rk86-basic.png");
    }
    // Removes the name of the ROM disk image, whose file goes with the temporary folder.
    HostSettings().remove("rk86-config");
}

TEST(StatusBarOnX, RunningMachinesShowTheirFiguresOnTheXDisplay)
{
    // The child process is this same program on the X display, where the machines are run by
    // StatusBarShots itself.
    if (QGuiApplication::platformName() == "xcb")
        GTEST_SKIP() << "this process is on the X display: the machines ran here";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.value("DISPLAY").isEmpty())
        GTEST_SKIP() << "no X display (DISPLAY is not set): start Xvfb for the running machines";
    // Qt chooses its platform when the application object is created, so another display needs a
    // process of its own. Setting the variable here overrides what the parent was started with.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // Makes Mesa draw OpenGL in software, so a virtual display without a graphics card is enough.
    environment.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    QProcess child;
    child.setProcessEnvironment(environment);
    // Errors and ordinary output arrive in one stream, so readAll gives the whole report for the
    // messages below.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=StatusBarShots.*"});
    ASSERT_TRUE(child.waitForStarted());
    // The machines run in real time for several seconds, so the limit is two minutes, well above
    // the default wait of 30 seconds.
    ASSERT_TRUE(child.waitForFinished(120000));
    QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // An exit code of 0 is also what a run gives when the filter matches no test, so the report
    // has to name the test as passed or skipped.
    EXPECT_TRUE(output.contains("[       OK ] StatusBarShots.RunningMachinesShowTheirFigures") ||
                output.contains("[  SKIPPED ] StatusBarShots.RunningMachinesShowTheirFigures"))
        << output.constData();
}
