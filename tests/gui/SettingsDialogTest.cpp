// The option store and the settings dialog against a running emulation: a program folder
// of the test's own with a small catalogue (the RK-86, with blank ROM and font), its own
// settings file, and the program's real Emulation, platform and main window.

#include <gtest/gtest.h>

#include "core/CmdLine.h"
#include "core/EmuCalls.h"
#include "core/EmuWindow.h"
#include "core/Emulation.h"
#include "core/Platform.h"
#include "gui/AboutDialog.h"
#include "gui/MainWindow.h"
#include "gui/SettingsDialog.h"
#include "gui/SettingsDialogForm.h"
#include "host/qt/HostSettings.h"
#include "host/qt/PaintWidget.h"
#include "host/qt/PalQt.h"
#include "tests/support/qt/MessageBoxAnswerer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QGuiApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file. Where the
// difference matters, the caller checks that the result is not empty.
QByteArray readAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file's contents and reports whether it took the full number of bytes. The file
// closes as the function returns, so the program can read it straight away.
bool writeAll(const QString& fileName, const QByteArray& contents)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

// Asks the running emulation for a property. Together with stored() for the settings file and
// store().peek() for the option store, it lets a test tell a value that was merely saved from one
// that reached the machine.
std::string running(const std::string& object, const std::string& property)
{
    return emuGetPropertyValue(object, property);
}

// Answers every message box and question that opens while it lives with its default
// button, and counts them.
struct ModalAnswerer : MessageBoxAnswerer {
    ModalAnswerer() : MessageBoxAnswerer(QMessageBox::Yes) {}
};

// The catalogue: the RK-86 and a variant of it that shares its family group, and a group
// that has only a variant.
const char* const catalogue = "emulation.frequency = 1680000000\n"
                              "config.addPlatform = \"RK-86\", rk86/rk86.conf, rk86, rk86\n"
                              "config.addPlatform = \"RK-86 (variant)\", rk86/rk86.conf, rk86.2, rk86v\n"
                              "config.addPlatform = \"RK-86 (with a disk)\", rk86/disk.conf, rk86disk, rk86disk\n"
                              "config.addPlatform = \"Orion (variant)\", rk86/rk86.conf, orion.2, orionv\n"
                              "emulation.processCmdLine = yes\n";

} // namespace

// Gives a test its own program folder, settings file and emulation. SetUp() writes the files and
// points the host at them, start() brings the emulation up, and TearDown() undoes both. A test
// that needs further files or another catalogue writes them before it calls start(), because the
// catalogue is read there.
class SettingsStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test's body but still runs TearDown(), which copes
        // with an emulation that was never made.
        ASSERT_TRUE(dir.isValid());
        programDir = dir.path();
        ASSERT_TRUE(QDir(programDir).mkpath("_settings"));
        ASSERT_TRUE(QDir(programDir).mkpath("rk86"));
        ASSERT_TRUE(writeAll(programDir + "/ovrix.conf", catalogue));
        QByteArray rk86 = readAll(QString(OVRIX_DATA_DIR) + "/rk86/rk86.conf");
        ASSERT_FALSE(rk86.isEmpty());
        ASSERT_TRUE(writeAll(programDir + "/rk86/rk86.conf", rk86));
        // The same machine with a drive added. The disk images that the tests make are 40 * 1 * 9
        // * 512 = 184320 bytes, to fit these figures.
        ASSERT_TRUE(writeAll(programDir + "/rk86/disk.conf", rk86 + "\nFdImage diskA = 40, 1, 9, 512\n"
                                                                      "diskA.label = A\n"
                                                                      "diskA.autoMount = yes\n"));
        // Blank stand-ins for the monitor ROM and the font: the machine is never run, and a
        // platform that misses a file says so in a message box, whose event loop would show
        // the main window, which the offscreen platform cannot draw.
        ASSERT_TRUE(writeAll(programDir + "/rk86/mon32.bin", QByteArray(2048, '\0')));
        ASSERT_TRUE(writeAll(programDir + "/rk86/font.bin", QByteArray(2048, '\0')));
        iniFile = programDir + "/_settings/ovrix.ini";
        // The host has to look into the test's folder before start() runs; otherwise the emulation
        // would come up with the real program's settings and catalogue.
        palQtSetSettingsLocation(programDir);
        palQtSetBasePath(programDir);
    }
    void TearDown() override
    {
        // The dialog is reached through the running platform's window, so it is hidden while the
        // emulation still exists.
        if (mainWindow() && mainWindow()->getSettingsDialog())
            mainWindow()->getSettingsDialog()->hide();
        delete emulation;
        // Cleared so that mainWindow() and dialog() answer null from here on and do not follow a
        // dangling pointer.
        emulation = nullptr;
        // These locations hold for the whole process, while the test's folder is deleted with the
        // fixture. Without putting them back, later tests in this program would look for their
        // settings in a folder that is gone.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        palQtSetSettingsLocation(QCoreApplication::applicationDirPath());
        palQtSetBasePath(QCoreApplication::applicationDirPath());
    }

    // Starts the program's emulation with this settings file; the platform saved in it runs.
    void start(const QByteArray& ini = QByteArray(), const char* platform = "rk86")
    {
        QByteArray text = ini;
        // The platform is appended only when the text has no [system] section.
        // "[rk86]\nwindow.frameScale=3x\n" gets "[system]" and "platform=rk86" added, but a text
        // with its own [system] section must name its platform there, as the argument is then
        // ignored.
        if (!text.contains("[system]"))
            text += QByteArray("\n[system]\nplatform=") + platform + "\n";
        // Written before the host options are read and the emulation is made, since both take
        // their values from this file.
        ASSERT_TRUE(writeAll(iniFile, text));
        palQtReadHostOptions(); // as the host's start-up does: its defaults where none are stored
        emulation = new Emulation(cmdLine);
        // Lets events queued during the construction be handled before the platform and its window
        // are looked for.
        QCoreApplication::processEvents();
        ASSERT_FALSE(emulation->getPlatformList().empty()) << "the platform did not start";
        ASSERT_NE(mainWindow(), nullptr);
        ASSERT_NE(dialog(), nullptr);
    }

    // Another platform from the platform menu. The main window stays hidden: the offscreen
    // platform cannot show its OpenGL display.
    void switchTo(const char* platform)
    {
        emuSelectPlatform(platform);
        if (mainWindow())
            mainWindow()->hide();
    }

    // Looks the window up afresh at each call through the first platform in the list. After
    // switchTo() the helpers must be called again, and pointers from before the switch not kept.
    // The result is null before start(), with no platform running, or for a platform without a
    // window.
    MainWindow* mainWindow() const
    {
        if (!emulation || emulation->getPlatformList().empty())
            return nullptr;
        EmuWindow* window = emulation->getPlatformList().front()->getWindow();
        return window ? window->getMainWindow() : nullptr;
    }
    SettingsDialog* dialog() const { return mainWindow() ? mainWindow()->getSettingsDialog() : nullptr; }
    // This and store() follow dialog() without a check, so they may be used only once start() has
    // found a dialog.
    Ui_SettingsDialog& ui() const { return *dialog()->form(); }
    OptionStore& store() const { return dialog()->store(); }

    // Keys are written as "group/name". A missing key gives empty text here, so tests about a
    // key's absence use isStored().
    QString stored(const QString& key) const { return HostSettings().value(key).toString(); }
    bool isStored(const QString& key) const { return HostSettings().contains(key); }

    QTemporaryDir dir;
    QString programDir;
    QString iniFile;
    // Must stay declared before cmdLine: members are initialised in the order of their
    // declaration, and cmdLine is built from this array. The single entry is the program's name,
    // so no options are given.
    const char* argv[1] = {"ovrixqt"};
    CmdLine cmdLine{1, argv};
    Emulation* emulation = nullptr;
};

// ---- The store and the settings file ----

TEST_F(SettingsStore, TheFirstStartFillsThePlatformsGroupWithTheRunningValues)
{
    start();
    HostSettings settings;
    settings.beginGroup("rk86");
    EXPECT_EQ(settings.value("window.frameScale").toString().toStdString(), running("rk86.window", "frameScale"));
    EXPECT_EQ(settings.value("window.smoothing").toString().toStdString(), running("rk86.window", "smoothing"));
    EXPECT_EQ(settings.value("kbdLayout.layout").toString().toStdString(), running("rk86.kbdLayout", "layout"));
    // Options of the emulation object are common to the platforms and must not be copied into one
    // platform's group.
    for (const QString& key : settings.childKeys())
        EXPECT_FALSE(key.startsWith("emulation.")) << key.toStdString();
    settings.endGroup();
    EXPECT_FALSE(settings.childGroups().contains("common")) << "nothing until the first save";
    // Without this, the comparisons above would also pass if both sides were empty.
    EXPECT_FALSE(running("rk86.window", "frameScale").empty());
}

TEST_F(SettingsStore, AStoredFrameScaleReachesTheRunningWindow)
{
    // The stored values are followed in two directions: to the running window, and to the
    // controls, where "3x" means the fixed-scale button together with its entry in the list.
    start("[rk86]\nwindow.frameScale=3x\nwindow.smoothing=nearest\n");
    EXPECT_EQ(running("rk86.window", "frameScale"), "3x");
    EXPECT_EQ(running("rk86.window", "smoothing"), "nearest");
    EXPECT_TRUE(ui().fixedScaleRadioButton->isChecked());
    EXPECT_EQ(ui().fixedScaleComboBox->currentText(), "3x");
}

TEST_F(SettingsStore, CommonWinsOverThePlatformsGroup)
{
    // The two groups disagree on purpose, 2 against 6. Both the emulation and the store must
    // settle on 6.
    start("[rk86]\nemulation.volume=2\n[common]\nemulation.volume=6\n");
    EXPECT_EQ(running("emulation", "volume"), "6");
    EXPECT_EQ(store().peek("emulation.volume"), "6");
}

TEST_F(SettingsStore, APlatformResetRemovesItsRecentFilesAndFoldersAndKeepsTheSystemOptions)
{
    // In an INI file a backslash separates nested groups, so "rk86\loader\1" under [Last_files] is
    // the key "Last_files/rk86/loader/1" checked below. The entries of "other" show that the reset
    // stays with its own platform.
    start("[rk86]\nwindow.frameScale=3x\n"
          "[Last_files]\nrk86\\loader\\1=/tmp/a.rk\nother\\loader\\1=/tmp/b.rk\n"
          "[dirs]\nrk86\\openDir=/tmp\nother\\openDir=/tmp\n"
          "[system]\nplatform=rk86\nshowHelp=no\nlocale=ru\n");
    // The initial options are the values before the stored ones were applied. If this were "3x" as
    // well, the test could not see the reset happen.
    QString initialScale = store().initialOptions().value("window.frameScale");
    ASSERT_NE(initialScale, "3x");
    int resets = 0;
    QObject::connect(dialog(), &SettingsDialog::settingsReset, [&resets] { ++resets; });
    dialog()->resetPlatformOptions();
    EXPECT_FALSE(isStored("Last_files/rk86/loader/1"));
    EXPECT_FALSE(isStored("dirs/rk86/openDir"));
    EXPECT_TRUE(isStored("Last_files/other/loader/1")) << "another platform's";
    EXPECT_TRUE(isStored("dirs/other/openDir"));
    // The reset does not leave the platform's group empty: it writes the initial value back and
    // also applies it to the running window.
    EXPECT_EQ(stored("rk86/window.frameScale"), initialScale);
    EXPECT_EQ(running("rk86.window", "frameScale"), initialScale.toStdString());
    EXPECT_EQ(stored("system/showHelp"), "no");
    EXPECT_EQ(stored("system/locale"), "ru");
    EXPECT_EQ(resets, 1) << "the menus' recent lists are told to read again";
}

TEST_F(SettingsStore, ResetAllKeepsTheSystemDefaults)
{
    // These three system options are stored with values other than their defaults, so each must
    // visibly change. The size and language options are not in the text, and must have their
    // default values stored all the same.
    start("[system]\nplatform=rk86\nshowHelp=no\nvsync=no\nsampleRate=22050\n[rk86]\nwindow.frameScale=3x\n");
    dialog()->resetAllOptions();
    EXPECT_EQ(stored("system/showHelp"), "yes");
    EXPECT_EQ(stored("system/preserveSize"), "yes");
    EXPECT_EQ(stored("system/vsync"), "yes");
    EXPECT_EQ(stored("system/sampleRate"), "48000");
    EXPECT_EQ(stored("system/locale"), "system");
    EXPECT_EQ(dialog()->getOptionValue("showHelp"), "yes");
    // The chosen platform is a system key without a default to return to, so the full reset
    // removes it.
    EXPECT_FALSE(isStored("system/platform"));
}

TEST_F(SettingsStore, AResetAfterASecondPlatformRestoresTheProgramsOwnDefaults)
{
    start("[common]\nemulation.volume=2\n[rk86]\nwavReader.channel=right\n");
    // Taken before the switch, for comparison after the reset. The assertions below make sure that
    // the stored values really differ from the program's own.
    QString programVolume = store().initialOptions().value("emulation.volume");
    QString programChannel = store().initialOptions().value("wavReader.channel");
    ASSERT_NE(programVolume, "2");
    ASSERT_NE(programChannel, "right");
    ASSERT_EQ(running("emulation", "volume"), "2");

    // The second platform finds the volume at 2 and the channel at "right". If the store took the
    // running values as the initial ones at this point, the reset would bring back the user's
    // values and not the program's.
    switchTo("rk86.2"); // the global objects keep what the first platform set
    ASSERT_EQ(store().getPlatformObjectName(), "rk86.2");
    dialog()->resetAllOptions();
    EXPECT_EQ(QString::fromStdString(running("emulation", "volume")), programVolume);
    EXPECT_EQ(QString::fromStdString(running("wavReader", "channel")), programChannel);
}

TEST_F(SettingsStore, VariantsOfOneFamilyKeepTheirOwnValues)
{
    start();
    // setValue() changes the store, and saveConfig() writes it under the running platform's full
    // name, so "rk86" and "rk86.2" do not overwrite each other.
    store().setValue("window.frameScale", "3x");
    dialog()->saveConfig();
    switchTo("rk86.2");
    store().setValue("window.frameScale", "2x");
    dialog()->saveConfig();
    EXPECT_EQ(stored("rk86/window.frameScale"), "3x");
    EXPECT_EQ(stored("rk86.2/window.frameScale"), "2x");
    switchTo("rk86");
    // The machine was started anew by the switch, so this value was read back from the "rk86"
    // group after "rk86.2" had saved 2x.
    EXPECT_EQ(running("rk86.window", "frameScale"), "3x");
}

TEST_F(SettingsStore, AnInvalidStoredSampleRateFallsBackAndIsReported)
{
    // "abc" is not a number, so the default of 48000 is used in its place. The dialog shows the
    // value in use and not the stored text, and saving then puts it into the file.
    start("[system]\nplatform=rk86\nsampleRate=abc\n");
    EXPECT_EQ(dialog()->getOptionValue("sampleRate"), "48000");
    EXPECT_EQ(ui().srComboBox->currentText(), "48000");
    dialog()->saveConfig();
    EXPECT_EQ(stored("system/sampleRate"), "48000") << "the stored value is repaired";
}

TEST_F(SettingsStore, UntickedLimitFpsMeansNoLimitToTheCore)
{
    start("[system]\nplatform=rk86\nmaxFps=60\nlimitFps=true\n");
    EXPECT_EQ(emulation->getFrameRate(), 60);
    // Unticking the box gives the emulation a frame rate of 0, its value for no limit. Ticking it
    // again brings the number in the spin box back into force, here 75.
    ui().limitFpsCheckBox->setChecked(false);
    ui().applyPushButton->click();
    EXPECT_EQ(emulation->getFrameRate(), 0);
    EXPECT_EQ(stored("system/limitFps"), "false");
    ui().limitFpsCheckBox->setChecked(true);
    ui().fpsSpinBox->setValue(75);
    ui().applyPushButton->click();
    EXPECT_EQ(emulation->getFrameRate(), 75);
}

TEST_F(SettingsStore, NumericFieldsTakeOnlyNumbersInTheirRange)
{
    start();
    // Apply can open a message box, for instance the restart notice after the sample rate changes.
    // Without the answerer the click would wait for a person.
    ModalAnswerer answerer;
    // Cases run in order on the same dialog, and a refused text must leave the last accepted
    // value. After "1024" is taken, "12a" (not a number) and "50" (too small) both leave 1024. The
    // sample rate stays at 22050 after 500 and 300000.
    struct Case {
        QLineEdit* edit;
        const char* key;
        const char* text;
        bool taken;
    } cases[] = {
        {ui().widthLineEdit, "window.defaultWindowWidth", "1024", true},
        {ui().widthLineEdit, "window.defaultWindowWidth", "12a", false},
        {ui().widthLineEdit, "window.defaultWindowWidth", "50", false},
        {ui().heightLineEdit, "window.defaultWindowHeight", "700", true},
        {ui().heightLineEdit, "window.defaultWindowHeight", "99999", false},
        {ui().customFormatLineEdit, "window.customScreenFormat", "1.777", true},
        {ui().customFormatLineEdit, "window.customScreenFormat", "9.999", false},
        {ui().srComboBox->lineEdit(), "sampleRate", "22050", true},
        {ui().srComboBox->lineEdit(), "sampleRate", "500", false},
        {ui().srComboBox->lineEdit(), "sampleRate", "300000", false},
    };
    for (const Case& c : cases) {
        // Read before the text is entered, so that a refused value can be compared with whatever
        // the cases before it left in the store.
        QString before = store().peek(c.key);
        c.edit->setText(c.text);
        ui().applyPushButton->click();
        EXPECT_EQ(store().peek(c.key), c.taken ? QString(c.text) : before) << c.key << " " << c.text;
    }
}

TEST_F(SettingsStore, AMediumChosenInItsDialogIsStoredAtOnce)
{
    // Cyrillic letters in the path: the settings file keeps them for either toolkit build.
    QString image = programDir + QString::fromUtf8("/Диски/игра.img");
    ASSERT_TRUE(QDir(programDir).mkpath(QString::fromUtf8("Диски")));
    // 40 * 9 * 512 = 184320 bytes, the size of the drive described in disk.conf, so that the image
    // can be mounted.
    ASSERT_TRUE(writeAll(image, QByteArray(40 * 9 * 512, char(0xE5))));
    start(QByteArray(), "rk86disk");
    // onMediumOpen() does not return until its file dialog closes, so the answer has to come from
    // a timer that ticks inside the dialog's loop. It repeats because the dialog may not be
    // visible at the first tick.
    QTimer answer;
    answer.setInterval(10);
    int tries = 0;
    QObject::connect(&answer, &QTimer::timeout, [image, &tries] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* fileDialog = qobject_cast<QFileDialog*>(widget))
                if (fileDialog->isVisible()) {
                    // Given up after 10 s: the test then fails on the file name, it does not hang.
                    if (++tries > 1000) {
                        static_cast<QDialog*>(fileDialog)->reject();
                        continue;
                    }
                    // The folder is set first because the name given next has no path of its own.
                    fileDialog->setDirectory(QFileInfo(image).absolutePath());
                    fileDialog->selectFile(QFileInfo(image).fileName());
                    // selectFile leaves the name field alone while it has the focus, and the
                    // list of the folder fills in later: the name is typed as a person would.
                    if (auto* nameEdit = fileDialog->findChild<QLineEdit*>("fileNameEdit"))
                        nameEdit->setText(QFileInfo(image).fileName());
                    // accept() is protected in QFileDialog but public in QDialog. The call is
                    // virtual, so the file dialog's own version still runs and checks the name.
                    static_cast<QDialog*>(fileDialog)->accept();
                }
    });
    answer.start();
    mainWindow()->onMediumOpen(MainWindow::DiskA);
    answer.stop();
    EXPECT_EQ(QString::fromStdString(running("rk86disk.diskA", "fileName")), image);
    EXPECT_EQ(stored("rk86disk/diskA.permanentFileName"), image) << "stored when chosen, not at quit";
    // The file's raw bytes are compared, so the Cyrillic letters must stand in it as plain UTF-8
    // and not as escape codes.
    EXPECT_TRUE(readAll(iniFile).contains(("diskA.permanentFileName=" + image).toUtf8()));
}

// Both builds run this against the same literal text: what one writes the other reads.
TEST_F(SettingsStore, SettingsTextIsTheSameForBothToolkitBuilds)
{
    QString image = programDir + QString::fromUtf8("/Игры/диск.img");
    ASSERT_TRUE(QDir(programDir).mkpath(QString::fromUtf8("Игры")));
    ASSERT_TRUE(writeAll(image, QByteArray(40 * 9 * 512, char(0xE5))));
    QByteArray line = "diskA.permanentFileName=" + image.toUtf8();
    // The line goes in as a person or the other build would have written it. It must be understood
    // on reading and come out of saveConfig() with the same bytes.
    start("[rk86disk]\n" + line + "\n", "rk86disk");
    EXPECT_EQ(QString::fromStdString(running("rk86disk.diskA", "fileName")), image) << "read back and mounted";
    dialog()->saveConfig();
    EXPECT_TRUE(readAll(iniFile).contains(line)) << readAll(iniFile).constData();
}

TEST_F(SettingsStore, TheEnabledPlatformListOffersNoVariants)
{
    start("[system]\nplatform=rk86\nenabledPlatforms=rk86disk\n");
    dialog()->fillEnabledPlatformList();
    QListWidget* list = ui().platformsListWidget;
    // Four catalogue entries give three rows. "rk86.2" is folded into "rk86", while "orion.2" has
    // no base entry and stands for its group.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "RK-86");
    // The title is cut at its bracket and the blank before it stays: "RK-86 (with a disk)" becomes
    // "RK-86 ".
    EXPECT_EQ(list->item(1)->text(), "RK-86 ");
    EXPECT_EQ(list->item(2)->text(), "Orion "); // a group without a base entry is offered too
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    list->item(0)->setCheckState(Qt::Checked);
    list->item(2)->setCheckState(Qt::Checked);
    dialog()->saveEnabledPlatformList();
    // The names are saved in the order of the list and without a variant's suffix, so the row made
    // from "orion.2" is stored as "orion".
    EXPECT_EQ(HostSettings().value("system/enabledPlatforms").toStringList(),
              QStringList({"rk86", "rk86disk", "orion"}));
}

// ---- The dialog ----

TEST_F(SettingsStore, EachTabsControlsSetTheirOptionsOnApply)
{
    start();
    ModalAnswerer answerer;
    // One change made by hand: which control to set, and the option and text that must come of it.
    // The object is the full name of the running one, such as "rk86.window", since the option's
    // key leaves the platform out.
    struct Case {
        const char* tab;
        std::function<void(Ui_SettingsDialog&)> set;
        const char* key;
        const char* value;
        const char* object; // where the running value is read back, null for none
    } cases[] = {
        {"System", [](Ui_SettingsDialog& f) { f.showHelpCheckBox->setChecked(false); }, "showHelp", "no", nullptr},
        {"System", [](Ui_SettingsDialog& f) { f.langComboBox->setCurrentIndex(1); }, "locale", "en", nullptr},
        {"System", [](Ui_SettingsDialog& f) { f.volumeSlider->setValue(3); }, "emulation.volume", "3", "emulation"},
        {"System", [](Ui_SettingsDialog& f) { f.vsyncCheckBox->setChecked(false); }, "vsync", "no", nullptr},
        {"Window", [](Ui_SettingsDialog& f) { f.presetComboBox->setCurrentIndex(4); }, "window.frameScale", "2.5x",
         "rk86.window"},
        {"Window", [](Ui_SettingsDialog& f) { f.presetComboBox->setCurrentIndex(8); }, "window.windowStyle",
         "resizable", "rk86.window"},
        {"Window", [](Ui_SettingsDialog& f) { f.aspectCheckBox->setChecked(true); }, "window.aspectCorrection", "yes",
         "rk86.window"},
        {"Window", [](Ui_SettingsDialog& f) { f.wideComboBox->setCurrentIndex(1); }, "window.wideScreen", "yes",
         "rk86.window"},
        {"Debugger", [](Ui_SettingsDialog& f) { f.debugHltCheckBox->setChecked(true); }, "cpu.debugOnHalt", "yes",
         "rk86.cpu"},
        {"Debugger", [](Ui_SettingsDialog& f) { f.upperZ80checkBox->setChecked(true); },
         "emulation.debugZ80MnemoUpperCase", "yes", "emulation"},
        {"Debugger", [](Ui_SettingsDialog& f) { f.swapF5F9checkBox->setChecked(false); }, "emulation.debugSwapF5F9",
         "no", "emulation"},
        {"Screen", [](Ui_SettingsDialog& f) { f.smoothingNearestRadioButton->setChecked(true); }, "window.smoothing",
         "nearest", "rk86.window"},
        {"Screen", [](Ui_SettingsDialog& f) { f.bwRadioButton->setChecked(true); }, "crtRenderer.colorMode",
         "original", "rk86.crtRenderer"},
        {"Screen", [](Ui_SettingsDialog& f) { f.color2RadioButton->setChecked(true); }, "crtRenderer.colorMode",
         "color2", "rk86.crtRenderer"},
        {"Screen", [](Ui_SettingsDialog& f) { f.mixingScanlineRadioButton->setChecked(true); }, "window.fieldsMixing",
         "scanline", "rk86.window"},
        {"Tape", [](Ui_SettingsDialog& f) { f.wavChannelComboBox->setCurrentIndex(1); }, "wavReader.channel", "right",
         "wavReader"},
        {"Tape",
         [](Ui_SettingsDialog& f) {
             // The factor is that of the spin box while the speed-up is ticked. The next case
             // unticks it and must store 1, the factor for no speed-up.
             f.speedUpCheckBox->setChecked(true);
             f.speedUpSpinBox->setValue(4);
         },
         "wavReader.speedUpFactor", "4", nullptr},
        {"Tape", [](Ui_SettingsDialog& f) { f.speedUpCheckBox->setChecked(false); }, "wavReader.speedUpFactor", "1",
         nullptr},
        {"Keyboard", [](Ui_SettingsDialog& f) { f.jcukenRadioButton->setChecked(true); }, "kbdLayout.layout",
         "jcuken", "rk86.kbdLayout"},
        {"Keyboard", [](Ui_SettingsDialog& f) { f.smartRadioButton->setChecked(true); }, "kbdLayout.layout", "smart",
         "rk86.kbdLayout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + " " + c.key + "=" + c.value);
        // Returns with the dialog open and its controls loaded afresh from the store. The changes
        // of earlier cases stay applied, so a case must not count on the defaults.
        dialog()->execute();
        c.set(ui());
        ui().applyPushButton->click();
        EXPECT_EQ(store().peek(c.key), c.value);
        // The group depends on the kind of option: "showHelp" is stored as "system/showHelp", and
        // "window.frameScale" as "rk86/window.frameScale".
        EXPECT_EQ(stored((OptionStore::isSystemOption(c.key)       ? "system/"
                          : OptionStore::isCommonOption(c.key) ? "common/"
                                                               : "rk86/") +
                         QString(c.key)),
                  c.value);
        if (c.object) {
            // Takes what follows the last dot, the property's own name: "window.frameScale" gives
            // "frameScale", which is then asked of the object named in the case.
            QString property = QString(c.key).section('.', -1);
            EXPECT_EQ(running(c.object, property.toStdString()), c.value);
        }
    }
    EXPECT_TRUE(dialog()->isVisible()) << "Apply leaves the dialog open";
}

TEST_F(SettingsStore, ControlsOfWhatThePlatformLacksAreHiddenAndLeftAlone)
{
    start();
    // The RK-86 has no AY chip, no keyboard-type choice and no crop option.
    EXPECT_TRUE(ui().ayStereoCheckBox->isHidden());
    EXPECT_TRUE(ui().kbdTypeGroupBox->isHidden());
    EXPECT_TRUE(ui().gsStereoCheckBox->isHidden());
    // Code can tick a box the user cannot see. Apply must pass over it; otherwise the store would
    // gain options for objects the machine does not have.
    ui().ayStereoCheckBox->setChecked(true);
    ui().applyPushButton->click();
    EXPECT_FALSE(store().contains("psgSoundSource.mixing"));
    EXPECT_FALSE(store().contains("keyboard.matrix"));
    EXPECT_FALSE(ui().colorGroupBox->isHidden()) << "the RK-86 has colour modes";
    // Qt takes a single ampersand in a button's text as the mark of a shortcut letter, so a
    // doubled one is needed to show it.
    EXPECT_EQ(ui().bwRadioButton->text(), "Black && while (original)");
}

// A machine whose keyboard has no ЙЦУКЕН arrangement (the Bashkiria-2M) is not offered
// that layout, neither in the dialog nor in the menu; the RK-86 is.
TEST_F(SettingsStore, OnlyTheLayoutsAMachineTakesAreOffered)
{
    ASSERT_TRUE(QDir(programDir).mkpath("bashkiria2m"));
    QByteArray conf = readAll(QString(OVRIX_DATA_DIR) + "/bashkiria2m/bashkiria2m.conf");
    ASSERT_FALSE(conf.isEmpty());
    ASSERT_TRUE(writeAll(programDir + "/bashkiria2m/bashkiria2m.conf", conf));
    // Blank like the ROMs in SetUp(), and for the same reason: a missing file would open a message
    // box.
    ASSERT_TRUE(writeAll(programDir + "/bashkiria2m/b2m.rom", QByteArray(8192, '\0')));
    // Replaces the catalogue written by SetUp(). This has to happen before start(), which reads
    // it.
    ASSERT_TRUE(writeAll(programDir + "/ovrix.conf",
                         QByteArray(catalogue) + "config.addPlatform = \"Bashkiria-2M\", "
                                                 "bashkiria2m/bashkiria2m.conf, bashkiria, bashkiria2m\n"));
    // Finds the menu item by its text, in whichever main window is current when it is called. It
    // is called anew for each platform.
    auto jcukenMenuItem = [this]() -> QAction* {
        for (QAction* action : mainWindow()->findChildren<QAction*>())
            if (action->text() == "Jcuken")
                return action;
        return nullptr;
    };
    start(QByteArray(), "bashkiria");
    struct Case { const char* platform; bool offered; } cases[] = {{"bashkiria", false}, {"rk86", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        if (std::string(c.platform) != "bashkiria")
            switchTo(c.platform);
        ASSERT_NE(dialog(), nullptr);
        dialog()->execute();
        EXPECT_EQ(!ui().jcukenRadioButton->isHidden(), c.offered);
        EXPECT_FALSE(ui().qwertyRadioButton->isHidden());
        EXPECT_FALSE(ui().smartRadioButton->isHidden());
        // Brings the menu up to date with the running machine before the item's visibility is
        // checked.
        mainWindow()->updateConfig();
        QAction* item = jcukenMenuItem();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->isVisible(), c.offered);
        dialog()->hide();
    }
}

TEST_F(SettingsStore, PresetsAndInterlocks)
{
    start();
    // The interlocks answer to changes of the controls themselves, so nothing needs to be applied
    // until the shader check at the end.
    Ui_SettingsDialog& f = ui();
    f.presetComboBox->setCurrentIndex(4); // 2.5x
    EXPECT_TRUE(f.autoSizeRadioButton->isChecked());
    EXPECT_TRUE(f.fixedScaleRadioButton->isChecked());
    EXPECT_EQ(f.fixedScaleComboBox->currentText(), "2.5x");
    EXPECT_FALSE(f.stretchRadioButton->isEnabled());
    EXPECT_FALSE(f.stretchPropIntRadioButton->isEnabled());
    // Choosing the preset moved several other controls. Their changes must not throw the preset's
    // own choice back to another entry.
    EXPECT_EQ(f.presetComboBox->currentIndex(), 4);

    // The two lists count differently: entry 4 is 3x here but 2.5x among the presets. A change by
    // hand makes the preset list follow.
    f.fixedScaleComboBox->setCurrentIndex(4); // 3x by hand
    EXPECT_EQ(f.presetComboBox->currentText(), "3x");
    f.aspectCheckBox->setChecked(!f.aspectCheckBox->isChecked());
    EXPECT_EQ(f.presetComboBox->currentText(), "3x") << "the aspect plays no part";

    f.presetComboBox->setCurrentIndex(8);
    EXPECT_TRUE(f.userSizeRadioButton->isChecked());
    EXPECT_TRUE(f.stretchRadioButton->isChecked());
    EXPECT_EQ(f.presetComboBox->currentIndex(), 8);

    // A window of fixed size matches none of the presets, so the list falls back to its first
    // entry. The width can be typed in this mode and is locked again with automatic size.
    f.fixedSizeRadioButton->setChecked(true);
    EXPECT_EQ(f.presetComboBox->currentIndex(), 0);
    EXPECT_TRUE(f.widthLineEdit->isEnabled());
    f.autoSizeRadioButton->setChecked(true);
    EXPECT_FALSE(f.widthLineEdit->isEnabled());

    f.limitFpsCheckBox->setChecked(false);
    EXPECT_FALSE(f.fpsSpinBox->isEnabled());
    f.selectedPlatformsCheckBox->setChecked(true);
    EXPECT_TRUE(f.platformsListWidget->isEnabled());
    // The slider and the spin box follow each other in both directions. The warning shows at 7 and
    // is gone again at 4.
    f.volumeSlider->setValue(7);
    EXPECT_EQ(f.volumeSpinBox->value(), 7);
    EXPECT_FALSE(f.warnLabel->isHidden());
    f.volumeSpinBox->setValue(4);
    EXPECT_EQ(f.volumeSlider->value(), 4);
    EXPECT_TRUE(f.warnLabel->isHidden());

    // No shader: the custom radio is off limits and Apply writes "none" with sharp smoothing.
    f.shaderComboBox->addItem("crt");
    // Choosing a shader not only allows the custom smoothing but selects it. Going back to entry 0
    // locks the button and moves the choice to sharp.
    f.shaderComboBox->setCurrentIndex(1);
    EXPECT_TRUE(f.smoothingCustomRadioButton->isEnabled());
    EXPECT_TRUE(f.smoothingCustomRadioButton->isChecked());
    f.shaderComboBox->setCurrentIndex(0);
    EXPECT_FALSE(f.smoothingCustomRadioButton->isEnabled());
    EXPECT_TRUE(f.smoothingSharpRadioButton->isChecked());
    // A disabled button can still be checked from code. This makes a state the user could not
    // click together, custom smoothing without a shader, and Apply must still store a pair that
    // fits.
    f.smoothingCustomRadioButton->setChecked(true);
    EXPECT_FALSE(f.desaturateCheckBox->isEnabled());
    f.applyPushButton->click();
    EXPECT_EQ(store().peek("window.shader"), "none");
    EXPECT_EQ(store().peek("window.smoothing"), "sharp");
}

TEST_F(SettingsStore, OkStoresAndClosesCancelStoresNothing)
{
    start();
    dialog()->execute();
    EXPECT_TRUE(dialog()->isVisible());
    ui().debugHltCheckBox->setChecked(true);
    // Taken after the box is ticked, so the comparison shows that neither the tick nor the closing
    // with Cancel changes a byte of the file.
    QByteArray before = readAll(iniFile);
    ui().cancelPushButton->click();
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_EQ(readAll(iniFile), before);
    // The controls are loaded again on opening, so the tick that Cancel left behind must be gone.
    dialog()->execute();
    EXPECT_FALSE(ui().debugHltCheckBox->isChecked()) << "reopened with the stored values";
    ui().debugHltCheckBox->setChecked(true);
    ui().okPushButton->click();
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_EQ(stored("rk86/cpu.debugOnHalt"), "yes");
    EXPECT_EQ(running("rk86.cpu", "debugOnHalt"), "yes");
}

TEST_F(SettingsStore, TheRestartNoticeIsShownOncePerChange)
{
    start();
    ModalAnswerer answerer;
    // The two kinds of change are applied one after the other, so the count shows which of them
    // raised the notice.
    ui().volumeSlider->setValue(2);
    ui().applyPushButton->click();
    EXPECT_EQ(answerer.answered, 0) << "the volume needs no restart";
    ui().srComboBox->setCurrentText("22050");
    ui().applyPushButton->click();
    ASSERT_EQ(answerer.answered, 1);
    EXPECT_EQ(answerer.texts.value(0), "Some settings will take effect after emulator restart");
    // Applying again with the same sample rate must stay silent. The notice depends on a change
    // since the last Apply, not on the rate differing from the one at start.
    ui().applyPushButton->click();
    EXPECT_EQ(answerer.answered, 1) << "nothing changed since";
}

TEST_F(SettingsStore, AMenuCommandRefreshesTheOpenDialog)
{
    start();
    dialog()->execute();
    // The command acts on the running machine while the dialog is open. updateConfig() must then
    // carry the new layout into the dialog's controls, or a later Apply would write the old one
    // back.
    mainWindow()->onJcuken();
    mainWindow()->updateConfig();
    EXPECT_TRUE(ui().jcukenRadioButton->isChecked());
}

TEST_F(SettingsStore, TheAboutBoxShowsTheRealVersions)
{
    start();
    QString text = AboutDialog::sysinfoText();
    EXPECT_TRUE(text.startsWith(QString("Qt ") + qVersion() + " / ")) << text.toStdString();
#if defined(__clang__)
    // clang defines __GNUC__ too, so it has to be asked for first.
    EXPECT_TRUE(text.contains(QString(" / clang %1 / ").arg(__clang_major__))) << text.toStdString();
#elif defined(__GNUC__)
    EXPECT_TRUE(text.contains(QString(" / gcc %1 / ").arg(__GNUC__))) << text.toStdString();
#endif
    // The expected ending is put together from the running application, so it holds on whichever
    // window-system plugin and style the test uses.
    EXPECT_TRUE(text.endsWith(" / " + QGuiApplication::platformName() + " / " + QApplication::style()->objectName()))
        << text.toStdString();

    // Shown from the Help menu; the pointer stays visible while the box is open.
    bool timerWhileOpen = true;
    QString shownName;
    // onAbout() returns only when the box is closed, so the box is examined and accepted from a
    // timer inside its loop. If it never became the active window, the name would stay empty and
    // the flag true, and both checks below would fail.
    QTimer::singleShot(50, [&] {
        if (auto* about = qobject_cast<AboutDialog*>(QApplication::activeModalWidget())) {
            shownName = about->form()->nameLabel->text();
            timerWhileOpen = mainWindow()->getPaintWidget()->isHideCursorTimerActive();
            about->accept();
        }
    });
    mainWindow()->onAbout();
    EXPECT_EQ(shownName, "Ovrix v. 4.0.533/qt");
    EXPECT_FALSE(timerWhileOpen);
    // The timer that hides the pointer must be running again once the box is closed.
    EXPECT_TRUE(mainWindow()->getPaintWidget()->isHideCursorTimerActive());
}

// ---- Screenshots for a person to look at, on the X display ----

TEST_F(SettingsStore, ScreenshotsOfEachTabAndTheAboutBox)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "screenshots are taken on the X display (SettingsOnX)";
    start();
    QString outDir = QString(OVRIX_TEST_OUTPUT_DIR);
    ASSERT_TRUE(QDir().mkpath(outDir));
    dialog()->execute();
    // Lets the window be laid out and painted before its picture is taken; the same is done after
    // each change of tab.
    QCoreApplication::processEvents();
    for (int tab = 0; tab < ui().configTabWidget->count(); ++tab) {
        ui().configTabWidget->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        // The file is named after the tab's object name, so "systemTab" gives
        // "settings-systemTab.png". SettingsOnX looks for these names, so renaming a tab means
        // changing its list too.
        QString name = ui().configTabWidget->widget(tab)->objectName();
        QString file = outDir + "/settings-" + name + ".png";
        EXPECT_TRUE(dialog()->grab().save(file)) << file.toStdString();
    }
    AboutDialog about(mainWindow());
    // Set before execute(), which blocks until the box is accepted. The delay gives the box time
    // to appear first.
    QTimer::singleShot(100, [&] {
        EXPECT_TRUE(about.grab().save(outDir + "/about.png"));
        about.accept();
    });
    about.execute();
}

TEST(SettingsOnX, ScreenshotsAreTakenOnTheXDisplay)
{
    if (QGuiApplication::platformName() == "xcb")
        GTEST_SKIP() << "this process is on the X display: the screenshots were taken here";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.value("DISPLAY").isEmpty())
        GTEST_SKIP() << "no X display (DISPLAY is not set): start Xvfb for the screenshots";
    // The plugin is chosen when a Qt application starts and cannot be changed in this process. The
    // test program is therefore started a second time with another environment.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same program with a filter that picks the screenshot test alone.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SettingsStore.ScreenshotsOfEachTabAndTheAboutBox"});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(60000));
    QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // A skipped test also ends with exit status 0, so the line that reports success is looked for
    // as well.
    EXPECT_TRUE(output.contains("[       OK ] SettingsStore.ScreenshotsOfEachTabAndTheAboutBox")) << output.constData();
    for (const char* name : {"systemTab", "windowTab", "debugTab", "screenTab", "tapeTab", "keybTab", "miscTab"})
        EXPECT_TRUE(QFile::exists(QString(OVRIX_TEST_OUTPUT_DIR) + "/settings-" + name + ".png")) << name;
    EXPECT_TRUE(QFile::exists(QString(OVRIX_TEST_OUTPUT_DIR) + "/about.png"));
}
