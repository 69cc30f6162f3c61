// The platform option panels: what each stores in its settings group, what the host hands
// from there to the configuration reader, and the dialog that shows them. A picture of
// every panel and of the help window is left in the test output folder.

#include <gtest/gtest.h>

#include "core/EmuWindow.h"
#include "core/Emulation.h"
#include "core/Platform.h"
#include "gui/ConfigWidget.h"
#include "gui/HelpDialog.h"
#include "gui/PlatformConfigDialog.h"
#include "host/Pal.h"
#include "host/qt/HostSettings.h"
#include "host/qt/PalQt.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>

#include <map>
#include <memory>
#include <string>

namespace {

// Drops the keys stored under the group, so "zx" empties "zx-config", the same place stored()
// reads. Tests call it first so that a panel loads with nothing saved and the leavings of an
// earlier test cannot decide the result.
void clearGroup(const QString& group)
{
    HostSettings().remove(group + "-config");
}

// Reads the group back as text through a settings object of its own, so a test sees what was
// written and not what the panel holds. QMap keeps its keys sorted, which the key comparison in
// EachPanelStoresItsKeys relies on. Looking up a key that is not there gives empty text, the same
// as a key stored empty.
QMap<QString, QString> stored(const QString& group)
{
    HostSettings settings;
    settings.beginGroup(group + "-config");
    QMap<QString, QString> values;
    for (const QString& key : settings.childKeys())
        values[key] = settings.value(key).toString();
    return values;
}

// Searches the panel's whole widget tree by object name and type. With QWidget as the type it
// finds a control of whatever widget class. A missing control is reported by name, but the test
// goes on and null is returned, so a caller that cannot go on without it has to check.
template <class T> T* child(QWidget* panel, const char* name)
{
    T* widget = panel->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

void savePicture(QWidget* widget, const QString& name)
{
    // Creates the folder with its parents, and succeeds too when it is already there, so the
    // picture tests can run in any order.
    QDir().mkpath(OVRIX_TEST_OUTPUT_DIR);
    // A widget that was never shown has no useful size yet. The larger of hint and present size is
    // taken for width and height separately: a hint of 700x200 on a widget of 640x480 gives
    // 700x480.
    widget->resize(widget->sizeHint().expandedTo(widget->size()));
    EXPECT_TRUE(widget->grab().save(QString(OVRIX_TEST_OUTPUT_DIR) + "/" + name));
}

// Presses a button of the dialog once it runs.
void pressWhenShown(const char* button)
{
    // A zero timer fires once an event loop runs, here the dialog's own. It has to be set before
    // configure(), which does not return until the dialog closes. The lambda keeps just the
    // pointer, so the name must outlive the call, as a string literal does.
    QTimer::singleShot(0, [button]() {
        if (QWidget* dialog = QApplication::activeModalWidget())
            if (auto* push = dialog->findChild<QPushButton*>(button))
                push->click();
    });
}

} // namespace

TEST(PlatformOptionPanels, ZxPanelStoresItsFourSwitches)
{
    clearGroup("zx");
    std::unique_ptr<ConfigWidget> panel(ConfigWidget::create("zx"));
    // The group is empty at this point, so what the boxes show next are the defaults: TS on, the
    // others off.
    panel->loadConfig();
    EXPECT_TRUE(child<QCheckBox>(panel.get(), "tsCheckBox")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(panel.get(), "gsCheckBox")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(panel.get(), "bdiCheckBox")->isChecked());
    savePicture(panel.get(), "option-panel-zx.png");
    panel->saveConfig();
    // The whole map is compared, so a key too many fails the test just as a missing one does.
    QMap<QString, QString> expected{
        {"CFG_AY_TS", "ON"}, {"CFG_GS", "OFF"}, {"CFG_AY_48K", "OFF"}, {"CFG_BDI_48_128", "OFF"}};
    EXPECT_EQ(stored("zx"), expected);

    // The tick is not saved. It makes the box differ from its default, so that setDefaults() has
    // something to undo.
    child<QCheckBox>(panel.get(), "bdiCheckBox")->setChecked(true);
    panel->setDefaults();
    EXPECT_FALSE(child<QCheckBox>(panel.get(), "bdiCheckBox")->isChecked());

    // What the host hands to the reader for any platform of the group.
    std::map<std::string, std::string> defines;
    // The part of the name before the dot picks the group: "zx.opense" reads "zx-config". The size
    // is checked before the values because operator[] on the map would itself add an entry for a
    // missing key.
    palGetPlatformDefines("zx.opense", defines);
    EXPECT_EQ(defines.size(), 4u);
    EXPECT_EQ(defines["CFG_AY_TS"], "ON");
    EXPECT_EQ(defines["CFG_BDI_48_128"], "OFF");
}

TEST(PlatformOptionPanels, EachPanelStoresItsKeys)
{
    struct Row {
        const char* group;
        QStringList keys;
    };
    // The keys may stand here in any order, since they are sorted before the comparison. "spec"
    // means the group's sound panel; its storage options belong to another panel and are covered
    // by the dialog test.
    const Row rows[] = {
        {"rk86", {"CFG_EXT_STORAGE", "CFG_ROMDISK_FILE", "CFG_SD_DIR", "CFG_SD_IMG", "CFG_SD_TYPE"}},
        {"apogey", {"CFG_ROMDISK_FILE", "CFG_SD_DIR"}},
        {"partner", {"CFG_SD_DIR"}},
        {"mikrosha", {"CFG_EXT_STORAGE", "CFG_ROMDISK_FILE"}},
        {"kr04", {"CFG_EXT_STORAGE", "CFG_SD_DIR"}},
        {"mikro80", {"CFG_ROMDISK_FILE"}},
        {"ut88", {"CFG_ROMDISK_FILE", "CFG_SD_DIR", "CFG_SD_IMG", "CFG_SD_TYPE"}},
        {"korvet", {"CFG_PPI3"}},
        {"vector", {"CFG_EDD", "CFG_TS"}},
        {"spec", {"CFG_INTS", "CFG_AY"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.group);
        clearGroup(row.group);
        std::unique_ptr<ConfigWidget> panel(ConfigWidget::create(row.group));
        // Loading from an empty group and saving straight away must write the full set of keys,
        // including those the user never touched.
        panel->loadConfig();
        panel->saveConfig();
        // The stored keys come out of a QMap in sorted order, so the row's list is sorted in a
        // copy first: CFG_INTS, CFG_AY becomes CFG_AY, CFG_INTS.
        EXPECT_EQ(stored(row.group).keys(), [&] {
            QStringList keys = row.keys;
            keys.sort();
            return keys;
        }());
        savePicture(panel.get(), QString("option-panel-%1.png").arg(row.group));
    }
    // The loop leaves its groups stored, so these lines read the defaults it saved. The same key
    // has a different default from one machine to another: CFG_EXT_STORAGE is ROMDISK, NONE or SD.
    EXPECT_EQ(stored("rk86").value("CFG_ROMDISK_FILE"), "rk86/romdisk.bin");
    EXPECT_EQ(stored("rk86").value("CFG_SD_TYPE"), "TKDZRL");
    EXPECT_EQ(stored("rk86").value("CFG_EXT_STORAGE"), "ROMDISK");
    EXPECT_EQ(stored("mikrosha").value("CFG_EXT_STORAGE"), "NONE");
    EXPECT_EQ(stored("kr04").value("CFG_EXT_STORAGE"), "SD");
    EXPECT_EQ(stored("korvet").value("CFG_PPI3"), "AY");
    EXPECT_EQ(stored("vector").value("CFG_EDD"), "EDD");

    // Mikrosha's ROM disk only while its box is ticked.
    std::unique_ptr<ConfigWidget> mikrosha(ConfigWidget::create("mikrosha"));
    // Starts from the NONE that the loop stored, so the ROMDISK found afterwards can come from the
    // tick alone.
    mikrosha->loadConfig();
    child<QCheckBox>(mikrosha.get(), "romDiskEnableCheckBox")->setChecked(true);
    mikrosha->saveConfig();
    EXPECT_EQ(stored("mikrosha").value("CFG_EXT_STORAGE"), "ROMDISK");

    // The RK-86's SD adapter in place of its ROM disk while its box is ticked.
    std::unique_ptr<ConfigWidget> rk86(ConfigWidget::create("rk86"));
    rk86->loadConfig();
    child<QCheckBox>(rk86.get(), "sdEnableCheckBox")->setChecked(true);
    rk86->saveConfig();
    EXPECT_EQ(stored("rk86").value("CFG_EXT_STORAGE"), "SD");
    std::map<std::string, std::string> defines;
    // A variant's name reaches the options of its family: "rk86.16" is given what the "rk86" panel
    // has just saved.
    palGetPlatformDefines("rk86.16", defines);
    EXPECT_EQ(defines["CFG_EXT_STORAGE"], "SD");

    // A stored EDD word of another text selects no button, and saves as empty text.
    HostSettings().setValue("vector-config/CFG_EDD", "LOTS");
    std::unique_ptr<ConfigWidget> vector(ConfigWidget::create("vector"));
    vector->loadConfig();
    // An unknown word is not treated like a missing key. With no key the panel chose EDD, as
    // checked above; here that default must not step in and show a choice the settings do not
    // hold.
    for (const char* name : {"noneRadioButton", "edd1RadioButton", "edd2RadioButton", "eramRadioButton"})
        EXPECT_FALSE(child<QRadioButton>(vector.get(), name)->isChecked()) << name;
    vector->saveConfig();
    EXPECT_EQ(stored("vector").value("CFG_EDD"), "");
}

// A file name with blanks, commas or a '#' reaches the machine's configuration whole.
TEST(PlatformOptionPanels, PathsReadBackThroughTheConfiguration)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The names hold characters that mean something in a configuration file: a comma separates
    // list items and a '#' starts a comment. The blank of " lead.bin" follows the folder and its
    // slash, so it lies inside the value and is not trimmed.
    const char* const names[] = {"plain.bin", "with space.bin", "a,b.bin", "no#comment.bin", " lead.bin"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        QString path = dir.filePath(name);
        clearGroup("rk86");
        std::unique_ptr<ConfigWidget> panel(ConfigWidget::create("rk86"));
        panel->loadConfig();
        // The label's text is what the panel saves, so setting it stands for choosing a file
        // without opening a file dialog.
        child<QLabel>(panel.get(), "romDiskLabel")->setText(path);
        panel->saveConfig();

        // The configuration uses the option as a value, as the machines' files do.
        QString conf = dir.filePath("probe.conf");
        QFile file(conf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("EmuWindow window\nwindow.caption = @CFG_ROMDISK_FILE\n");
        // Closed before the platform is built, so that the buffered text is on the disk when the
        // configuration is read.
        file.close();
        Emulation emulation;
        // Built after saveConfig(), because @CFG_ROMDISK_FILE is replaced by what the settings
        // hold when the file is read. The name "rk86" ties the probe file to the "rk86" group.
        auto* platform = new Platform(conf.toStdString(), "rk86");
        emulation.addChild(platform);
        ASSERT_NE(platform->getWindow(), nullptr);
        // The reader trims the blanks at a value's ends, quoted or not.
        EXPECT_EQ(QString::fromStdString(platform->getWindow()->getPropertyStringValue("caption")), path.trimmed());

        // A second panel knows the path from the settings alone. It must show it unchanged, with
        // no trimming, unlike the value read through the configuration.
        std::unique_ptr<ConfigWidget> again(ConfigWidget::create("rk86"));
        again->loadConfig();
        EXPECT_EQ(child<QLabel>(again.get(), "romDiskLabel")->text(), path);
    }
    // The last path points into a temporary folder that goes away with this test, so it must not
    // stay stored.
    clearGroup("rk86");
}

TEST(PlatformOptionPanels, DialogShowsTheGroupsPanelsAndRestartsOnlyOnAChange)
{
    // Variants are looked up by their family: "spec.mx" counts as "spec" and "rk86.16" as "rk86".
    for (const char* name : {"zx", "spec.mx", "rk86.16", "apogey", "korvet", "vector"})
        EXPECT_TRUE(PlatformConfigDialog::hasConfig(name)) << name;
    for (const char* name : {"orion", "lvov", "pk8000", "bashkiria"})
        EXPECT_FALSE(PlatformConfigDialog::hasConfig(name)) << name;

    clearGroup("zx");
    {
        // A new dialog for each step, so that it takes its values from the settings and not from
        // controls left over from the step before. The button press is queued first because
        // configure() blocks.
        PlatformConfigDialog dialog;
        pressWhenShown("cancelButton");
        EXPECT_FALSE(dialog.configure("zx.128"));
    }
    EXPECT_TRUE(stored("zx").isEmpty()); // Cancel stores nothing

    {
        PlatformConfigDialog dialog;
        pressWhenShown("okButton");
        EXPECT_TRUE(dialog.configure("zx.128")); // the first OK stores the defaults: a change
    }
    {
        PlatformConfigDialog dialog;
        pressWhenShown("okButton");
        EXPECT_FALSE(dialog.configure("zx.128")); // nothing changed: no restart
    }

    // The Specialist: the storage panel above the sound panel, both saved, both reset.
    clearGroup("spec");
    {
        PlatformConfigDialog dialog;
        // Runs inside the dialog's own event loop, once configure() has set up the panels for
        // "spec.mx". Before that call the storage panel could not be examined.
        QTimer::singleShot(0, [&dialog]() {
            ASSERT_NE(dialog.storagePanel(), nullptr);
            QWidget* storage = dialog.storagePanel();
            // The storage panel is shared between groups and tuned for this one: for the
            // Specialist the ROM disk box is taken away, the SDOS box stays and the MSX choice is
            // greyed out.
            EXPECT_TRUE(storage->findChild<QWidget*>("romDiskGroupBox")->isHidden());
            EXPECT_FALSE(storage->findChild<QWidget*>("sdosGroupBox")->isHidden());
            EXPECT_FALSE(storage->findChild<QWidget*>("msxRadioButton")->isEnabled());
            storage->findChild<QLabel*>("sdLabel")->setText("elsewhere/sd");
            savePicture(&dialog, "platform-config-dialog-spec.png");
            dialog.findChild<QPushButton*>("okButton")->click();
        });
        EXPECT_TRUE(dialog.configure("spec.mx"));
    }
    // Both panels write into the one "spec" group: CFG_SD_DIR comes from the storage panel, CFG_AY
    // from the sound panel.
    QMap<QString, QString> spec = stored("spec");
    EXPECT_EQ(spec.value("CFG_SD_DIR"), "elsewhere/sd");
    EXPECT_EQ(spec.value("CFG_SD_TYPE"), "TKDZRL");
    EXPECT_EQ(spec.value("CFG_AY"), "NONE");
    {
        PlatformConfigDialog dialog;
        QTimer::singleShot(0, [&dialog]() {
            dialog.findChild<QPushButton*>("defaultsButton")->click();
            // The label goes from the stored "elsewhere/sd" to the default, which shows that the
            // Defaults button reaches the storage panel as well as the group's own.
            EXPECT_EQ(dialog.storagePanel()->findChild<QLabel*>("sdLabel")->text(), "spec/sdcard");
            dialog.findChild<QPushButton*>("cancelButton")->click();
        });
        EXPECT_FALSE(dialog.configure("spec"));
    }
    EXPECT_EQ(stored("spec").value("CFG_SD_DIR"), "elsewhere/sd"); // Defaults then Cancel: nothing stored
}

TEST(PlatformOptionPanels, HelpWindowPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString page = QString(OVRIX_DATA_DIR) + "/rk86/rk86.html";
    if (!QFile::exists(page))
        GTEST_SKIP() << "no help page " << page.toStdString();
    // The call returns while the window still exists, so its text can be read and its picture
    // taken. The test then deletes the window itself.
    HelpDialog* help = HelpDialog::execute(page, true);
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->textBrowser()->toPlainText().isEmpty());
    savePicture(help, "help-window-rk86.png");
    delete help;
}

// A control that nothing in the machine follows is disabled and says why; one that a
// machine acts on is enabled.
TEST(PlatformOptionPanels, ControlsNoMachineActsOnAreDisabledWithTheReason)
{
    struct Row {
        const char* group;
        const char* control;
        bool enabled;
    };
    // "spec" again means the sound panel here. Its storage panel needs tuning first and is checked
    // after the loop.
    const Row rows[] = {
        {"rk86", "romDiskGroupBox", true},      {"rk86", "sdGroupBox", true},
        {"rk86", "sdosGroupBox", false},        {"apogey", "romDiskGroupBox", true},
        {"apogey", "sdGroupBox", false},        {"partner", "sdGroupBox", false},
        {"kr04", "sdGroupBox", false},          {"mikrosha", "romDiskGroupBox", false},
        {"mikro80", "romDiskGroupBox", false},  {"ut88", "romDiskGroupBox", false},
        {"vector", "eramRadioButton", false},   {"vector", "edd2RadioButton", true},
        {"spec", "ayRadioButton", false},       {"spec", "tsRadioButton", false},
        {"spec", "noneRadioButton", true},      {"spec", "intsCheckBox", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.group) + " " + row.control);
        std::unique_ptr<ConfigWidget> panel(ConfigWidget::create(row.group));
        panel->loadConfig();
        QWidget* control = child<QWidget>(panel.get(), row.control);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->isEnabled(), row.enabled);
        // The panel is not shown in this test, so isVisible() would be false for its labels;
        // isHidden() tells whether a label was hidden on purpose.
        bool saysNotEmulated = false;
        for (QLabel* label : panel->findChildren<QLabel*>())
            saysNotEmulated = saysNotEmulated || (!label->isHidden() && label->text().contains("not emulated", Qt::CaseInsensitive));
        // The reason is looked for only with a disabled control. An enabled one proves nothing
        // about the labels, since its panel may also hold a disabled one: the RK-86 has a working
        // ROM disk box beside a disabled SDOS box.
        if (!row.enabled)
            EXPECT_TRUE(saysNotEmulated);
    }
    // The Specialist's storage panel (the dialog shows it above the sound panel) offers the
    // SD adapter on its second 8255.
    clearGroup("spec");
    std::unique_ptr<ConfigWidget> storage(ConfigWidget::create("apogey"));
    // The storage panel is the one made for "apogey", and tune() turns it to the options of
    // "spec". It must come before loadConfig(), so that the right group is read, and the save
    // below lands in "spec" too.
    storage->tune(QString("spec"));
    storage->loadConfig();
    EXPECT_TRUE(child<QWidget>(storage.get(), "sdGroupBox")->isEnabled());
    EXPECT_FALSE(child<QWidget>(storage.get(), "sdEnableCheckBox")->isHidden());
    child<QCheckBox>(storage.get(), "sdEnableCheckBox")->setChecked(true);
    storage->saveConfig();
    EXPECT_EQ(stored("spec").value("CFG_EXT_STORAGE"), "SD");
}

// With nothing stored, OK stores what the machine's configuration would use anyway: the
// panels take the defaults the configurations give, and keep their own only where none does.
TEST(PlatformOptionPanels, DefaultsAreWhatTheMachinesConfigurationUses)
{
    struct Row {
        const char* group;
        bool storage; // the storage panel of a group that has a panel of its own
        const char* key;
        const char* value;
    };
    // An empty expected value, as for the UT-88's SD folder, would match a missing key too; that
    // the key is written is checked by EachPanelStoresItsKeys.
    const Row rows[] = {
        {"apogey", false, "CFG_ROMDISK_FILE", "apogey/romdisk.rom"},
        {"apogey", false, "CFG_SD_DIR", "apogey/sdcard"},
        {"rk86", false, "CFG_EXT_STORAGE", "ROMDISK"},
        {"rk86", false, "CFG_ROMDISK_FILE", "rk86/romdisk.bin"},
        {"rk86", false, "CFG_SD_DIR", "rk86/sdcard"},
        {"rk86", false, "CFG_SD_IMG", "rk86/sd_rk86.img"},
        {"mikrosha", false, "CFG_ROMDISK_FILE", "mikrosha/extrom.bin"},
        {"kr04", false, "CFG_SD_DIR", "kr04/sdcard"},
        {"ut88", false, "CFG_SD_DIR", ""},
        {"spec", true, "CFG_EXT_STORAGE", "NONE"},
        {"spec", true, "CFG_SD_DIR", "spec/sdcard"},
        {"spec", true, "CFG_SD_TYPE", "TKDZRL"},
        {"spec", false, "CFG_INTS", "OFF"},
        {"spec", false, "CFG_AY", "NONE"},
        {"korvet", false, "CFG_PPI3", "AY"},
        {"vector", false, "CFG_TS", "OFF"},
        {"zx", false, "CFG_GS", "OFF"},
        {"zx", false, "CFG_AY_48K", "OFF"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.group) + " " + row.key);
        // Cleared before, so that loading falls back to the defaults, and again after, so that the
        // next row of the same group does not read what this one saved.
        clearGroup(row.group);
        // A storage row uses the panel made for "apogey" and the next line tunes it to the row's
        // group. The other rows are tuned to the name they were made with.
        std::unique_ptr<ConfigWidget> panel(ConfigWidget::create(row.storage ? "apogey" : row.group));
        panel->tune(QString(row.group));
        panel->loadConfig();
        panel->saveConfig();
        EXPECT_EQ(stored(row.group).value(row.key), row.value);
        clearGroup(row.group);
    }
}

// A default comes from the files the configuration includes too, without its comment.
TEST(PlatformOptionPanels, DefaultsFollowTheConfigurationsIncludes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const QString& name, const char* text) {
        // Opening a file does not create its folder, so "box" is made before "box/box.conf" is
        // written.
        QDir(dir.path()).mkpath(QFileInfo(name).path());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // The quoted title holds a comma. Splitting the line without regard to the quotes would shift
    // the fields, and the configuration for "rk86" would not be found.
    write("ovrix.conf", "config.addPlatform = \"Box, test\", box/box.conf, rk86, rk86\n");
    // The SD default stands after the include, so reading has to go on in this file once the
    // included one is done. A default inside ifndef applies when the option has no value yet.
    write("box/box.conf", "# a test machine\ninclude box/disk.conf\nifndef CFG_SD_DIR\n@CFG_SD_DIR = box/sd\nendif\n");
    write("box/disk.conf", "ifndef CFG_ROMDISK_FILE\n"
                           "@CFG_ROMDISK_FILE = \"box/my disk#1.bin\"   # the image\n"
                           "endif\n"
                           "include box/disk.conf\n"); // an include loop ends
    // Set before the panel is made, so that its defaults are looked up in this folder's catalogue
    // and not in the program's.
    palQtSetBasePath(dir.path());
    clearGroup("rk86");
    std::unique_ptr<ConfigWidget> panel(ConfigWidget::create("rk86"));
    panel->loadConfig();
    // The first '#' is inside the quotes and belongs to the name; the second, after the closing
    // quote, starts the comment. Quotes, blanks and comment are gone from the result.
    EXPECT_EQ(child<QLabel>(panel.get(), "romDiskLabel")->text(), "box/my disk#1.bin");
    EXPECT_EQ(child<QLabel>(panel.get(), "sdLabel")->text(), "box/sd");
    EXPECT_EQ(child<QLabel>(panel.get(), "sdosLabel")->text(), "rk86/sd_rk86.img"); // the panel's own
    // The base path holds for the whole process, and the temporary folder is about to be deleted,
    // so it is put back for the tests that follow.
    palQtSetBasePath(QCoreApplication::applicationDirPath());
    clearGroup("rk86");
}
