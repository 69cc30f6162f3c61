/*
 * Provides the option panels of the platform groups and moves their values between widgets and
 * stored settings. create() picks a panel from the tables below and tunes it to the group;
 * loadConfig() then collects defaults from the group's configuration file and fills the controls,
 * setDefaults() puts those defaults back into the controls, and saveConfig() writes them out. The
 * panels share the base class's m_group, m_defaults and m_settings, so tuning comes before loading
 * and loading before setDefaults(). File names are quoted in the settings and plain in the labels.
 */
#include "gui/ConfigWidget.h"

#include "core/EmuCalls.h"
#include "host/Pal.h"
#include "host/qt/HostSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <QFile>
#include <QRegularExpression>

namespace {

QGroupBox* newGroupBox(QWidget* parent, const char* name, const QString& title)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    return box;
}

// Returns the widget with its own type, so that creating, naming and assigning it fit in one
// expression.
template <class T> T* named(T* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// A file line of a storage group: the current name and the button that changes it.
void addFileRow(QVBoxLayout* layout, QWidget* parent, QLabel*& label, const char* labelName, const QString& text,
                QToolButton*& button, const char* buttonName, const QString& toolTip)
{
    // The label and button are handed back through the reference parameters, which the callers
    // bind to their member pointers for later loading and connecting.
    auto* row = new QHBoxLayout;
    label = named(new QLabel(text, parent), labelName);
    label->setMaximumWidth(600);
    // Stretch 1 gives the label the spare width of the row and keeps the button at its natural
    // size at the right edge.
    row->addWidget(label, 1);
    button = named(new QToolButton(parent), buttonName);
    button->setText("...");
    button->setToolTip(toolTip);
    row->addWidget(button);
    layout->addLayout(row);
}

// A disabled control says why: nothing in the machine would follow it.
QLabel* addNote(QVBoxLayout* layout, QWidget* parent, const char* name)
{
    auto* note = named(new QLabel(parent), name);
    note->setWordWrap(true);
    // Hidden until setNotEmulated(), or the panel itself, has a reason to show it.
    note->hide();
    layout->addWidget(note);
    return note;
}

// Ties the two states together: the note is visible exactly when the control is disabled. The text
// is set in both cases, so a later call with another state needs no cleanup.
void setNotEmulated(QWidget* control, QLabel* note, bool notEmulated, const QString& why)
{
    control->setEnabled(!notEmulated);
    note->setText(why);
    note->setVisible(notEmulated);
}

void finishPanel(QVBoxLayout* layout)
{
    // Takes the spare height below the last control, so it has to be the last item added to the
    // layout.
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

// The comparison is exact and case-sensitive. An unset option arrives as an empty string and so
// counts as off.
bool isOn(const QVariant& value, const char* on = "ON")
{
    return value.toString() == on;
}

// Gives the two words isOn() understands with its default argument, so a saved box loads back the
// same.
const char* onOff(const QCheckBox* box)
{
    return box->isChecked() ? "ON" : "OFF";
}


// ---- What each platform group has ----

// The panel of a group with options of its own; every other group with options shows the
// storage panel.
enum class PanelKind { Storage, Korvet, Vector, Zx, Spec };

// storageToo is only reported, through hasStoragePanel(); create() builds one panel per call and
// does not combine two.
struct PanelRow {
    const char* group;
    PanelKind kind;
    bool storageToo; // the storage panel shows above the group's own
};

// A group may stand both here and in storageRows, as "spec" does. This table then decides what
// create() builds, and the storage row serves the storage panel shown above it.
const PanelRow panelRows[] = {
    {"korvet", PanelKind::Korvet, false},
    {"vector", PanelKind::Vector, false},
    {"zx", PanelKind::Zx, false},
    {"spec", PanelKind::Spec, true},
};

// How the storage panel keeps "CFG_EXT_STORAGE": not at all, from one of its Enable boxes,
// or as the SD adapter in place of the ROM disk.
enum class StorageSwitch { None, RomDisk, Sd, SdOrRomDisk };

// The storage panel of one group: the controls it shows, the ones the machine's
// configuration acts on (the others are disabled as not emulated), the keys it saves and
// their defaults.
enum StorageFlag : unsigned {
    // Showing and acting are separate bits. For "mikrosha" the flags are 1 + 4 = 5: the ROM disk
    // box and its Enable box are shown, but 5 & 64 is 0, so tune() disables the box and displays
    // the note.
    RomDiskEnable = 1u << 0, // the controls shown
    SdEnable = 1u << 1,
    RomDiskBox = 1u << 2,
    SdBox = 1u << 3,
    SdosBox = 1u << 4,
    PlainSdosOnly = 1u << 5, // only the TKD_ZRL scheme can be chosen
    RomDiskActs = 1u << 6,   // the machine's configuration reads the ROM disk options
    SdActs = 1u << 7,        // ... and the SD adapter's
};

struct StorageRow {
    const char* group;
    unsigned flags;
    StorageSwitch storage;
    // Slots a row does not name are null. The loops go over all six and skip the nulls, so a row
    // that uses all six needs no terminator.
    const char* keys[6];        // ends at the first null
    // Key and value, for the keys the machine's configuration gives no default for; ends
    // at the first null key.
    const char* defaults[6][2];
};

// On the RK-86 and the Specialist the SD adapter takes the ROM disk's 8255 (or the
// Specialist's second one) when enabled.
const StorageRow storageRows[] = {
    {"apogey", RomDiskBox | SdBox | RomDiskActs, StorageSwitch::None,
     {"CFG_ROMDISK_FILE", "CFG_SD_DIR"},
     {{"CFG_SD_DIR", "apogey/sdcard"}}},
    {"rk86", SdEnable | RomDiskBox | SdBox | SdosBox | RomDiskActs | SdActs, StorageSwitch::SdOrRomDisk,
     {"CFG_EXT_STORAGE", "CFG_ROMDISK_FILE", "CFG_SD_DIR", "CFG_SD_IMG", "CFG_SD_TYPE"},
     {{"CFG_SD_IMG", "rk86/sd_rk86.img"}, {"CFG_SD_TYPE", "TKDZRL"}}},
    {"mikrosha", RomDiskEnable | RomDiskBox, StorageSwitch::RomDisk,
     {"CFG_EXT_STORAGE", "CFG_ROMDISK_FILE"},
     {{"CFG_EXT_STORAGE", "NONE"}, {"CFG_ROMDISK_FILE", "mikrosha/extrom.bin"}}},
    {"kr04", SdEnable | SdBox, StorageSwitch::Sd,
     {"CFG_EXT_STORAGE", "CFG_SD_DIR"},
     {{"CFG_EXT_STORAGE", "SD"}, {"CFG_SD_DIR", "kr04/sdcard"}}},
    {"partner", SdBox, StorageSwitch::None,
     {"CFG_SD_DIR"},
     {{"CFG_SD_DIR", "partner/sdcard"}}},
    {"mikro80", RomDiskBox, StorageSwitch::None,
     {"CFG_ROMDISK_FILE"},
     {{"CFG_ROMDISK_FILE", "mikro80/romdisk.bin"}}},
    {"ut88", RomDiskBox, StorageSwitch::None,
     {"CFG_ROMDISK_FILE", "CFG_SD_DIR", "CFG_SD_IMG", "CFG_SD_TYPE"},
     {{"CFG_ROMDISK_FILE", "ut88/romdisk.bin"}}},
    {"spec", SdEnable | SdBox | SdosBox | PlainSdosOnly | SdActs, StorageSwitch::Sd,
     {"CFG_EXT_STORAGE", "CFG_ROMDISK_FILE", "CFG_SD_DIR", "CFG_SD_IMG", "CFG_SD_TYPE"},
     {{"CFG_SD_IMG", "spec/sd_spec.img"}, {"CFG_SD_TYPE", "TKDZRL"}}},
};

// A group without a row of its own: every control but the Enable boxes and the SDOS
// adapter, none acted on, no defaults.
const StorageRow otherStorage = {
    nullptr, RomDiskBox | SdBox, StorageSwitch::None,
    {"CFG_ROMDISK_FILE", "CFG_SD_DIR", "CFG_SD_IMG", "CFG_SD_TYPE"},
    {}};

// Null means that the group has no panel of its own, which create() takes as the storage panel.
// The pointer leads into the constant table and is not to be freed.
const PanelRow* findPanel(const QString& group)
{
    for (const PanelRow& row : panelRows)
        if (group == row.group)
            return &row;
    return nullptr;
}

// Null keeps "no row" apart from a real row, which hasOptions() depends on; callers that just need
// some row use storageOf().
const StorageRow* findStorage(const QString& group)
{
    for (const StorageRow& row : storageRows)
        if (group == row.group)
            return &row;
    return nullptr;
}

const StorageRow& storageOf(const QString& group)
{
    const StorageRow* row = findStorage(group);
    return row ? *row : otherStorage;
}

// The configuration file of a group's first platform: from the running program's catalogue,
// or, before one is read, from ovrix.conf.
QString configurationFileOf(const QDir& base, const QString& group)
{
    // The whole name has to match, so a variant with a dotted suffix does not stand in for its
    // group.
    for (const PlatformInfo& info : emuGetPlatforms())
        if (QString::fromStdString(info.objName) == group)
            return QString::fromStdString(info.configFileName);
    QFile catalogue(base.absoluteFilePath("ovrix.conf"));
    if (!catalogue.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // Captures the file name and then the object name. A line such as config.addPlatform = "RK",
    // rk86/a.conf, rk86 gives "rk86/a.conf" and "rk86". The display name must be quoted, so a
    // comma inside it does no harm.
    static const QRegularExpression entry(
        R"(^\s*config\.addPlatform\s*=\s*"[^"]*"\s*,\s*([^,\s]+)\s*,\s*([^,\s]+))");
    while (!catalogue.atEnd()) {
        QRegularExpressionMatch match = entry.match(QString::fromUtf8(catalogue.readLine()));
        if (match.hasMatch() && match.captured(2) == group)
            return match.captured(1);
    }
    // An empty name is a valid answer: readConfigurationDefaults() returns at once and the panel
    // is left with its own defaults.
    return QString();
}

// The value a configuration gives an option that is not set: the "@KEY = value" that
// follows "ifndef KEY", in the file and in the files it includes. The GUI shows these as
// the defaults so that OK stores what the machine would use anyway.
void readConfigurationDefaults(const QDir& base, const QString& fileName, QMap<QString, QString>& defaults,
                               int depth)
{
    // Included names are resolved against the base directory too, not against the including file's
    // folder.
    QFile file(base.absoluteFilePath(fileName));
    // Depths 0 to 8 are read, nine levels in all, which also ends a chain of files that include
    // each other. The empty name is tested before the open, since it would resolve to the base
    // directory itself.
    if (depth > 8 || fileName.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    static const QRegularExpression ifndef(R"(^\s*ifndef\s+(\w+)\s*$)");
    static const QRegularExpression include(R"(^\s*include\s+(\S+)\s*$)");
    static const QRegularExpression assign(R"(^\s*@(\w+)\s*=\s*(.*)$)");
    // Holds the key of an "ifndef" until the next line that is not blank. Blank lines in between
    // are skipped without clearing it, but a comment line there does clear it.
    QString pending;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        if (line.trimmed().isEmpty())
            continue;
        QRegularExpressionMatch match = assign.match(line);
        // The first value found wins. Includes are read where they stand, so a default from an
        // earlier include is kept over one further down in the including file. For example,
        // "ifndef CFG_TS" followed by "@CFG_TS = ON # two chips" stores "ON".
        if (match.hasMatch() && match.captured(1) == pending && !defaults.contains(pending)) {
            QString value = match.captured(2);
            // A comment ends the value outside quotes.
            bool quoted = false;
            for (int k = 0; k < value.size(); ++k) {
                // Every double quote flips the state, so in "a#b" # note the first '#' belongs to
                // the value and the second one cuts it, leaving a#b after trimming and unquoting.
                if (value[k] == '"')
                    quoted = !quoted;
                else if (value[k] == '#' && !quoted) {
                    value.truncate(k);
                    break;
                }
            }
            defaults[pending] = ConfigWidget::unquoteValue(value.trimmed());
        }
        // Cleared after the assignment test and before the "ifndef" test: earlier, the assignment
        // would never match; later, the key just found would be lost.
        pending.clear();
        if ((match = ifndef.match(line)).hasMatch())
            pending = match.captured(1);
        else if ((match = include.match(line)).hasMatch())
            readConfigurationDefaults(base, match.captured(1), defaults, depth + 1);
    }
}

} // namespace

// ---- ConfigWidget ----

ConfigWidget::ConfigWidget(QWidget* parent)
    : QWidget(parent), m_settings(new HostSettings), m_baseDir(QString::fromUtf8(palGetBasePath().c_str()))
{
}

ConfigWidget::~ConfigWidget() = default;

// Returns a panel without a parent, so the caller has to place it in a parent or delete it. It is
// already tuned but not loaded: the controls still hold their construction state until
// loadConfig() runs.
ConfigWidget* ConfigWidget::create(const QString& group)
{
    ConfigWidget* widget = nullptr;
    const PanelRow* row = findPanel(group);
    // A group missing from panelRows falls to the storage panel, even if it has no storage row
    // either; such a group gets otherStorage with its boxes disabled.
    switch (row ? row->kind : PanelKind::Storage) {
    case PanelKind::Korvet:
        widget = new KorvetConfigWidget;
        break;
    case PanelKind::Vector:
        widget = new VectorConfigWidget;
        break;
    case PanelKind::Zx:
        widget = new ZxConfigWidget;
        break;
    case PanelKind::Spec:
        widget = new SpecConfigWidget;
        break;
    case PanelKind::Storage:
        widget = new ApogeyConfigWidget;
        break;
    }
    widget->tune(group);
    return widget;
}

// Says whether a table knows the group. create() does not check this and gives a panel for any
// name.
bool ConfigWidget::hasOptions(const QString& group)
{
    return findPanel(group) || findStorage(group);
}

bool ConfigWidget::hasStoragePanel(const QString& group)
{
    const PanelRow* row = findPanel(group);
    return row && row->storageToo;
}

void ConfigWidget::tune(const QString& group)
{
    // Stored first, because the storage panel's tune() looks up its row by m_group.
    m_group = group;
    tune();
}

// The options reach the configuration as the text of a variable, read as a value list:
// a comma would split a file name, blanks at its ends would be trimmed and a '#' would
// cut it. Quoted, it reads back whole.
QString ConfigWidget::quoteValue(const QString& value)
{
    // One of these characters anywhere is enough to quote the whole value: my disk.bin becomes "my
    // disk.bin", while rk86/sd.img stays bare. A double quote inside the value is not escaped,
    // which is why selectFile() refuses such names.
    static const QString special = QStringLiteral(",#@& \t");
    for (QChar c : value)
        if (special.contains(c))
            return "\"" + value + "\"";
    return value;
}

QString ConfigWidget::unquoteValue(const QString& value)
{
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one. A pair with nothing between gives an empty string, and an unquoted value passes
    // unchanged.
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        return value.mid(1, value.size() - 2);
    return value;
}

void ConfigWidget::fillDefaults(std::initializer_list<std::pair<const char*, const char*>> ownDefaults)
{
    // Emptied first so that nothing from an earlier load survives. The configuration file is read
    // before the panel's own defaults, which then fill only the gaps.
    m_defaults.clear();
    readConfigurationDefaults(m_baseDir, configurationFileOf(m_baseDir, m_group), m_defaults, 0);
    for (const auto& pair : ownDefaults)
        ownDefault(pair.first, pair.second);
}

// Never replaces a value the configuration gave, so what the machine would use by itself takes
// precedence over the panel's tables.
void ConfigWidget::ownDefault(const char* key, const char* value)
{
    if (!m_defaults.contains(key))
        m_defaults[key] = value;
}

void ConfigWidget::optBegin()
{
    // Gives each platform group its own section, such as "rk86-config". Needs a matching optEnd():
    // a group left open would become the prefix of every key used afterwards.
    m_settings->beginGroup(m_group + "-config");
}

void ConfigWidget::optEnd()
{
    m_settings->endGroup();
}

QVariant ConfigWidget::optLoad(const QString& key)
{
    // A stored value beats the default, even if it is an empty string. A key in neither place
    // gives an empty string, so fillDefaults() has to run before the first load.
    return m_settings->value(key, m_defaults.value(key));
}

void ConfigWidget::optSave(const QString& key, const QString& value)
{
    m_settings->setValue(key, value);
}

QString ConfigWidget::selectFile(const QString& current, bool folder, const QString& title, const QString& filter)
{
    QStringList filters;
    filters << filter << tr("All Files (*.*)");
    // A folder opens on itself, a file on the folder that holds it: "rk86/sd_rk86.img" starts in
    // "rk86". Relative names count from the base directory and absolute ones stay as they are.
    QString start = folder ? current : QFileInfo(current).path();
    QDir startDir(m_baseDir.absoluteFilePath(start));
    // A stored path may have been removed since; the dialog then starts in the base directory.
    if (!startDir.exists())
        startDir = m_baseDir;

    QFileDialog dialog(this, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(folder ? QFileDialog::Directory : QFileDialog::ExistingFiles);
    dialog.setNameFilters(filters);
    dialog.setDirectory(startDir);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    QString chosen = dialog.selectedFiles().first();
    // The configuration language cannot quote a double quote: such a name would not read
    // back as it was chosen.
    if (chosen.contains('"')) {
        QMessageBox::warning(this, tr("Ovrix"), tr("A file name with a double quote can't be used: ") + chosen);
        return QString();
    }
    // With a base of /opt/ovrix, /opt/ovrix/rk86/a.bin is kept as rk86/a.bin, so the setting
    // survives a move of the whole directory. /home/a.bin would give ../../home/a.bin and is kept
    // absolute instead.
    QString relative = m_baseDir.relativeFilePath(chosen);
    return relative.startsWith("..") ? chosen : relative;
}

// An empty result means cancelled or refused and leaves the label alone. Only the label changes
// here; the setting is written by saveConfig().
void ConfigWidget::selectFile(QLabel* label, bool folder, const QString& title, const QString& filter)
{
    QString name = selectFile(label->text(), folder, title, filter);
    if (!name.isEmpty())
        label->setText(name);
}

// ---- ApogeyConfigWidget ----

ApogeyConfigWidget::ApogeyConfigWidget(QWidget* parent) : ConfigWidget(parent)
{
    setObjectName("ApogeyConfigWidget");
    resize(400, 470);
    // Builds the controls for every storage group at once; tune() later hides and disables what
    // the group at hand does not have. The file names given to the rows are placeholders that
    // loadConfig() overwrites.
    auto* layout = new QVBoxLayout(this);

    m_romDiskGroupBox = newGroupBox(this, "romDiskGroupBox", tr("ROM Disk"));
    auto* romLayout = new QVBoxLayout(m_romDiskGroupBox);
    m_romDiskEnableCheckBox = named(new QCheckBox(tr("Enable"), m_romDiskGroupBox), "romDiskEnableCheckBox");
    romLayout->addWidget(m_romDiskEnableCheckBox);
    addFileRow(romLayout, m_romDiskGroupBox, m_romDiskLabel, "romDiskLabel", "apogey/romdisk512.bin",
               m_romDiskToolButton, "romDiskToolButton", tr("Select file"));
    m_romDiskNote = addNote(romLayout, this, "romDiskNote");
    layout->addWidget(m_romDiskGroupBox);

    m_sdGroupBox = newGroupBox(this, "sdGroupBox", tr("SD Adapter (zorvik)"));
    auto* sdLayout = new QVBoxLayout(m_sdGroupBox);
    m_sdEnableCheckBox = named(new QCheckBox(tr("Enable"), m_sdGroupBox), "sdEnableCheckBox");
    sdLayout->addWidget(m_sdEnableCheckBox);
    addFileRow(sdLayout, m_sdGroupBox, m_sdLabel, "sdLabel", "apogey/sdcard/", m_sdToolButton, "sdToolButton",
               tr("Select folder"));
    m_sdNote = addNote(sdLayout, this, "sdNote");
    layout->addWidget(m_sdGroupBox);

    m_sdosGroupBox = newGroupBox(this, "sdosGroupBox", tr("SD Adapter (SDOS)"));
    auto* sdosLayout = new QVBoxLayout(m_sdosGroupBox);
    auto* grid = new QGridLayout;
    // The five buttons share one parent, which is what makes Qt treat them as one exclusive set.
    m_tkdZrlRadioButton = named(new QRadioButton("TKD_ZRL", m_sdosGroupBox), "tkdZrlRadioButton");
    m_tkdZrlVv55RadioButton = named(new QRadioButton(tr("TKD_ZRL on i8255"), m_sdosGroupBox), "tkdZrlVv55RadioButton");
    m_r5voxRadioButton = named(new QRadioButton("r5vox", m_sdosGroupBox), "r5voxRadioButton");
    m_r5voxVv55RadioButton = named(new QRadioButton(tr("r5vox on i8255"), m_sdosGroupBox), "r5voxVv55RadioButton");
    m_msxRadioButton = named(new QRadioButton("MSX", m_sdosGroupBox), "msxRadioButton");
    grid->addWidget(m_tkdZrlRadioButton, 0, 0);
    grid->addWidget(m_tkdZrlVv55RadioButton, 0, 1);
    grid->addWidget(m_r5voxRadioButton, 2, 0);
    grid->addWidget(m_r5voxVv55RadioButton, 2, 1);
    grid->addWidget(m_msxRadioButton, 3, 0);
    sdosLayout->addLayout(grid);
    addFileRow(sdosLayout, m_sdosGroupBox, m_sdosLabel, "sdosLabel", "rk86/sd_rk86.img", m_sdosToolButton,
               "sdosToolButton", tr("Select folder"));
    m_sdosNote = addNote(sdosLayout, this, "sdosNote");
    layout->addWidget(m_sdosGroupBox);
    finishPanel(layout);

    // Each call puts its second widget right after its first, so the pairs form a chain and have
    // to run from the first control to the last.
    setTabOrder(m_romDiskEnableCheckBox, m_romDiskToolButton);
    setTabOrder(m_romDiskToolButton, m_sdEnableCheckBox);
    setTabOrder(m_sdEnableCheckBox, m_sdToolButton);
    setTabOrder(m_sdToolButton, m_tkdZrlRadioButton);
    setTabOrder(m_tkdZrlRadioButton, m_tkdZrlVv55RadioButton);
    setTabOrder(m_tkdZrlVv55RadioButton, m_r5voxRadioButton);
    setTabOrder(m_r5voxRadioButton, m_r5voxVv55RadioButton);
    setTabOrder(m_r5voxVv55RadioButton, m_msxRadioButton);
    setTabOrder(m_msxRadioButton, m_sdosToolButton);

    connect(m_romDiskToolButton, &QToolButton::clicked, this, &ApogeyConfigWidget::onSelectRomDisk);
    connect(m_sdToolButton, &QToolButton::clicked, this, &ApogeyConfigWidget::onSelectSdDir);
    connect(m_sdosToolButton, &QToolButton::clicked, this, &ApogeyConfigWidget::onSelectSdImg);
}

void ApogeyConfigWidget::tune()
{
    const unsigned flags = storageOf(m_group).flags;
    // Visibility comes from the "shown" bits and enabling from the "acts" bits further down, so a
    // box can be visible and disabled at once, as the SD box of "apogey" is.
    m_romDiskEnableCheckBox->setVisible(flags & RomDiskEnable);
    m_sdEnableCheckBox->setVisible(flags & SdEnable);
    m_romDiskGroupBox->setVisible(flags & RomDiskBox);
    m_sdGroupBox->setVisible(flags & SdBox);
    m_sdosGroupBox->setVisible(flags & SdosBox);
    // For "spec" this leaves TKD_ZRL as the one scheme not disabled individually; the box as a
    // whole is handled below.
    bool allSchemes = !(flags & PlainSdosOnly);
    m_tkdZrlVv55RadioButton->setEnabled(allSchemes);
    m_r5voxRadioButton->setEnabled(allSchemes);
    m_r5voxVv55RadioButton->setEnabled(allSchemes);
    m_msxRadioButton->setEnabled(allSchemes);

    // Only the machines whose configuration reads an option have it enabled; elsewhere the
    // box says so.
    setNotEmulated(m_romDiskGroupBox, m_romDiskNote, !(flags & RomDiskActs),
                   tr("Not emulated: this machine's configuration has no ROM disk port."));
    setNotEmulated(m_sdGroupBox, m_sdNote, !(flags & SdActs),
                   tr("Not emulated: no port of this machine is known for the adapter."));
    // Passed as a plain true because no flag says that an SDOS adapter acts: wherever this box is
    // shown, it is disabled.
    setNotEmulated(m_sdosGroupBox, m_sdosNote, true,
                   tr("Not emulated: no machine here has an SD-card image adapter; the SD adapter above "
                      "serves a folder."));
}

// The row decides, not what is visible. "ut88" hides both SD boxes but lists their three keys, so
// saveConfig() writes those from the hidden controls.
QStringList ApogeyConfigWidget::savedKeys() const
{
    QStringList keys;
    for (const char* key : storageOf(m_group).keys)
        if (key)
            keys << key;
    return keys;
}

void ApogeyConfigWidget::loadConfig()
{
    // The row's defaults come from a table and not from a fixed list, so they are added after this
    // call; made before it, they would be cleared again.
    fillDefaults({});
    for (const auto& pair : storageOf(m_group).defaults)
        if (pair[0])
            ownDefault(pair[0], pair[1]);

    optBegin();
    QString storage = optLoad("CFG_EXT_STORAGE").toString();
    // One key drives both Enable boxes, so at most one of them ends up ticked. "NONE", or a group
    // without this key, leaves both clear.
    m_sdEnableCheckBox->setChecked(storage == "SD");
    m_romDiskEnableCheckBox->setChecked(storage == "ROMDISK");
    // A stored name may carry the quotes quoteValue() added; the label shows it without them, and
    // selectFile() starts from that plain text.
    m_romDiskLabel->setText(unquoteValue(optLoad("CFG_ROMDISK_FILE").toString()));
    m_sdLabel->setText(unquoteValue(optLoad("CFG_SD_DIR").toString()));
    m_sdosLabel->setText(unquoteValue(optLoad("CFG_SD_IMG").toString()));
    QString type = optLoad("CFG_SD_TYPE").toString();
    // Radio buttons of one group box exclude each other: to select none, lift that first.
    QRadioButton* types[5] = {m_tkdZrlRadioButton, m_tkdZrlVv55RadioButton, m_r5voxRadioButton,
                              m_r5voxVv55RadioButton, m_msxRadioButton};
    // The words are in the same order as the buttons above, and the index pairs them: a new scheme
    // needs an entry in both arrays and a branch in saveConfig().
    const char* words[5] = {"TKDZRL", "TKDZRL_VV55", "R5VOX", "R5VOX_VV55", "MSX"};
    for (QRadioButton* button : types)
        button->setAutoExclusive(false);
    // Each button is set, not just the matching one, so an unknown word leaves all five clear.
    for (int k = 0; k < 5; ++k)
        types[k]->setChecked(type == words[k]);
    // Restored once the states are final, so that clicks exclude each other again.
    for (QRadioButton* button : types)
        button->setAutoExclusive(true);
    optEnd();
}

void ApogeyConfigWidget::saveConfig()
{
    optBegin();
    // Keys outside the group's list are never written, so the settings do not collect options that
    // belong to other machines.
    for (const QString& key : savedKeys()) {
        if (key == "CFG_EXT_STORAGE") {
            // A cleared SD box means different things: on "kr04" it saves "NONE", while on "rk86"
            // it saves "ROMDISK", because there the ROM disk takes the adapter's place.
            switch (storageOf(m_group).storage) {
            case StorageSwitch::Sd:
                optSave(key, m_sdEnableCheckBox->isChecked() ? "SD" : "NONE");
                break;
            case StorageSwitch::SdOrRomDisk:
                optSave(key, m_sdEnableCheckBox->isChecked() ? "SD" : "ROMDISK");
                break;
            // None shares this branch only to complete the switch: the rows marked None do not
            // list CFG_EXT_STORAGE, so they do not get here.
            case StorageSwitch::RomDisk:
            case StorageSwitch::None:
                optSave(key, m_romDiskEnableCheckBox->isChecked() ? "ROMDISK" : "NONE");
                break;
            }
        } else if (key == "CFG_ROMDISK_FILE") {
            optSave(key, quoteValue(m_romDiskLabel->text()));
        } else if (key == "CFG_SD_DIR") {
            optSave(key, quoteValue(m_sdLabel->text()));
        } else if (key == "CFG_SD_IMG") {
            optSave(key, quoteValue(m_sdosLabel->text()));
        } else if (key == "CFG_SD_TYPE") {
            // Stands both for the first button and for none being checked, so a valid scheme word
            // is written in either case.
            QString type = "TKDZRL";
            if (m_tkdZrlVv55RadioButton->isChecked())
                type = "TKDZRL_VV55";
            else if (m_r5voxRadioButton->isChecked())
                type = "R5VOX";
            else if (m_r5voxVv55RadioButton->isChecked())
                type = "R5VOX_VV55";
            else if (m_msxRadioButton->isChecked())
                type = "MSX";
            optSave(key, type);
        }
    }
    optEnd();
}

// Works on the controls alone, and nothing is stored until saveConfig(). It relies on the map
// filled by loadConfig(), whose configuration values are already unquoted and go into the labels
// as they are.
void ApogeyConfigWidget::setDefaults()
{
    m_romDiskLabel->setText(m_defaults.value("CFG_ROMDISK_FILE"));
    m_sdLabel->setText(m_defaults.value("CFG_SD_DIR"));
    m_sdosLabel->setText(m_defaults.value("CFG_SD_IMG"));
    m_sdEnableCheckBox->setChecked(m_defaults.value("CFG_EXT_STORAGE") == "SD");
    m_romDiskEnableCheckBox->setChecked(m_defaults.value("CFG_EXT_STORAGE") == "ROMDISK");
    if (m_defaults.value("CFG_SD_TYPE") == "TKDZRL")
        m_tkdZrlRadioButton->setChecked(true);
}

void ApogeyConfigWidget::onSelectRomDisk()
{
    selectFile(m_romDiskLabel, false, tr("Select ROM Disk File"), tr("ROM Disk Files") + " (*.bin *.rom)");
}

void ApogeyConfigWidget::onSelectSdDir()
{
    // The folder flag makes the dialog pick directories and start inside the current one.
    selectFile(m_sdLabel, true, tr("Select SD Card Folder"), "*.*");
}

void ApogeyConfigWidget::onSelectSdImg()
{
    selectFile(m_sdosLabel, false, tr("Select SD Card Image File"), "*.*");
}

// ---- KorvetConfigWidget ----

KorvetConfigWidget::KorvetConfigWidget(QWidget* parent) : ConfigWidget(parent)
{
    setObjectName("KorvetConfigWidget");
    resize(400, 300);
    auto* layout = new QVBoxLayout(this);
    // The storage, sound and device options differ too much to share controls, so this panel has a
    // single box for a single key, CFG_PPI3.
    QGroupBox* box = newGroupBox(this, "ppi3GroupBox", tr("3d PPI"));
    auto* boxLayout = new QVBoxLayout(box);
    m_psgCheckBox = named(new QCheckBox("PSG AY-3910", box), "psgCheckBox");
    boxLayout->addWidget(m_psgCheckBox);
    layout->addWidget(box);
    finishPanel(layout);
}

void KorvetConfigWidget::loadConfig()
{
    fillDefaults({});
    optBegin();
    // The option names a device and not a switch, so "AY" is passed as the word for on; any other
    // value, "NONE" included, clears the box.
    m_psgCheckBox->setChecked(isOn(optLoad("CFG_PPI3"), "AY"));
    optEnd();
}

void KorvetConfigWidget::saveConfig()
{
    optBegin();
    // Writes the same word loadConfig() tests for; "ON" here would read back as unticked.
    optSave("CFG_PPI3", m_psgCheckBox->isChecked() ? "AY" : "NONE");
    optEnd();
}

void KorvetConfigWidget::setDefaults()
{
    // Needs the map from loadConfig(). Without a default in the configuration the lookup is empty
    // and the box is cleared.
    m_psgCheckBox->setChecked(m_defaults.value("CFG_PPI3") == "AY");
}

// ---- VectorConfigWidget ----

VectorConfigWidget::VectorConfigWidget(QWidget* parent) : ConfigWidget(parent)
{
    setObjectName("VectorConfigWidget");
    resize(400, 300);
    auto* layout = new QVBoxLayout(this);
    QGroupBox* box = newGroupBox(this, "ppi3GroupBox", tr("EDD (Quasi-Disk)"));
    auto* boxLayout = new QVBoxLayout(box);
    m_noneRadioButton = named(new QRadioButton(tr("None"), box), "noneRadioButton");
    m_edd1RadioButton = named(new QRadioButton(tr("1 EDD, Mirtal scheme (port 10h)"), box), "edd1RadioButton");
    m_edd2RadioButton = named(new QRadioButton(tr("2 EDDs, Mirtal scheme (ports 10h, 11h)"), box), "edd2RadioButton");
    m_eramRadioButton = named(new QRadioButton("ERAM", box), "eramRadioButton");
    boxLayout->addWidget(m_noneRadioButton);
    boxLayout->addWidget(m_edd1RadioButton);
    boxLayout->addWidget(m_edd2RadioButton);
    boxLayout->addWidget(m_eramRadioButton);
    // The configuration builds an ordinary EDD for ERAM: the choice would change nothing.
    m_eramNote = addNote(boxLayout, box, "eramNote");
    // Applied once in the constructor because it holds for every group that uses this panel. The
    // other three buttons stay available.
    setNotEmulated(m_eramRadioButton, m_eramNote, true, tr("ERAM: not emulated."));
    layout->addWidget(box);
    m_tsCheckBox = named(new QCheckBox("Turbo Sound (2 AY)", this), "tsCheckBox");
    layout->addWidget(m_tsCheckBox);
    finishPanel(layout);
}

void VectorConfigWidget::loadConfig()
{
    fillDefaults({});
    optBegin();
    QString edd = optLoad("CFG_EDD").toString();
    // Buttons and words are paired by index. A stored "ERAM" still checks its disabled button, so
    // the panel shows the setting as it is, and saving without a change keeps it.
    QRadioButton* buttons[4] = {m_noneRadioButton, m_edd1RadioButton, m_edd2RadioButton, m_eramRadioButton};
    const char* words[4] = {"NONE", "EDD", "EDDx2", "ERAM"};
    // Exclusivity is lifted for the same reason as in the storage panel: an exclusive set refuses
    // to have its checked button cleared.
    for (QRadioButton* button : buttons)
        button->setAutoExclusive(false);
    for (int k = 0; k < 4; ++k)
        buttons[k]->setChecked(edd == words[k]);
    for (QRadioButton* button : buttons)
        button->setAutoExclusive(true);
    m_tsCheckBox->setChecked(isOn(optLoad("CFG_TS")));
    optEnd();
}

void VectorConfigWidget::saveConfig()
{
    QString edd;
    if (m_noneRadioButton->isChecked())
        edd = "NONE";
    else if (m_edd1RadioButton->isChecked())
        edd = "EDD";
    else if (m_edd2RadioButton->isChecked())
        edd = "EDDx2";
    else if (m_eramRadioButton->isChecked())
        edd = "ERAM";
    optBegin();
    // These words are fixed and hold none of the characters quoteValue() looks for, so they are
    // written bare, unlike file names.
    optSave("CFG_EDD", edd);
    optSave("CFG_TS", onOff(m_tsCheckBox));
    optEnd();
}

void VectorConfigWidget::setDefaults()
{
    if (m_defaults.value("CFG_EDD") == "EDD")
        m_edd1RadioButton->setChecked(true);
    m_tsCheckBox->setChecked(m_defaults.value("CFG_TS") == "ON");
}

// ---- ZxConfigWidget ----

ZxConfigWidget::ZxConfigWidget(QWidget* parent) : ConfigWidget(parent)
{
    setObjectName("ZxConfigWidget");
    resize(400, 300);
    auto* layout = new QVBoxLayout(this);
    QGroupBox* box = newGroupBox(this, "ayGroupBox", tr("Sound hardware"));
    auto* boxLayout = new QVBoxLayout(box);
    m_tsCheckBox = named(new QCheckBox(tr("2 AYs (NedoPC Turbo Sound)"), box), "tsCheckBox");
    m_gsCheckBox = named(new QCheckBox("General Sound", box), "gsCheckBox");
    // The doubled ampersand displays as a single one; one alone would mark the next character as a
    // keyboard shortcut.
    m_ay48kCheckBox = named(new QCheckBox(tr("AY && GS in 48K configuration"), box), "ay48kCheckBox");
    boxLayout->addWidget(m_tsCheckBox);
    boxLayout->addWidget(m_gsCheckBox);
    boxLayout->addWidget(m_ay48kCheckBox);
    layout->addWidget(box);
    m_bdiCheckBox = named(new QCheckBox(tr("TR-DOS in 48K && 128K confugurations"), this), "bdiCheckBox");
    layout->addWidget(m_bdiCheckBox);
    finishPanel(layout);
    // The last box has a different parent from the first three, and the chain carries the keyboard
    // focus across in the order shown.
    setTabOrder(m_tsCheckBox, m_gsCheckBox);
    setTabOrder(m_gsCheckBox, m_ay48kCheckBox);
    setTabOrder(m_ay48kCheckBox, m_bdiCheckBox);
}

void ZxConfigWidget::loadConfig()
{
    fillDefaults({});
    optBegin();
    // The four options are independent of each other. Each is ticked only for "ON", so an option
    // with neither a stored value nor a default appears off.
    m_tsCheckBox->setChecked(isOn(optLoad("CFG_AY_TS")));
    m_gsCheckBox->setChecked(isOn(optLoad("CFG_GS")));
    m_ay48kCheckBox->setChecked(isOn(optLoad("CFG_AY_48K")));
    m_bdiCheckBox->setChecked(isOn(optLoad("CFG_BDI_48_128")));
    optEnd();
}

void ZxConfigWidget::saveConfig()
{
    optBegin();
    // Every box is written, ticked or not. An explicit "OFF" is needed to override a configuration
    // whose default is "ON".
    optSave("CFG_AY_TS", onOff(m_tsCheckBox));
    optSave("CFG_GS", onOff(m_gsCheckBox));
    optSave("CFG_AY_48K", onOff(m_ay48kCheckBox));
    optSave("CFG_BDI_48_128", onOff(m_bdiCheckBox));
    optEnd();
}

void ZxConfigWidget::setDefaults()
{
    // Compares with the same word as isOn(), but reads the defaults alone and passes over what is
    // stored.
    m_tsCheckBox->setChecked(m_defaults.value("CFG_AY_TS") == "ON");
    m_gsCheckBox->setChecked(m_defaults.value("CFG_GS") == "ON");
    m_ay48kCheckBox->setChecked(m_defaults.value("CFG_AY_48K") == "ON");
    m_bdiCheckBox->setChecked(m_defaults.value("CFG_BDI_48_128") == "ON");
}

// ---- SpecConfigWidget ----

SpecConfigWidget::SpecConfigWidget(QWidget* parent) : ConfigWidget(parent)
{
    setObjectName("SpecConfigWidget");
    resize(400, 300);
    auto* layout = new QVBoxLayout(this);
    // This panel appears below the storage panel, as storageToo says for "spec", so its top margin
    // is dropped and the other three are kept.
    layout->setContentsMargins(layout->contentsMargins().left(), 0, layout->contentsMargins().right(),
                               layout->contentsMargins().bottom());
    QGroupBox* box = newGroupBox(this, "soundGroupBox", tr("Sound hardware"));
    auto* boxLayout = new QVBoxLayout(box);
    m_noneRadioButton = named(new QRadioButton(tr("None"), box), "noneRadioButton");
    m_ayRadioButton = named(new QRadioButton("AY", box), "ayRadioButton");
    m_tsRadioButton = named(new QRadioButton("2 AY (Turbo Sound)", box), "tsRadioButton");
    boxLayout->addWidget(m_noneRadioButton);
    boxLayout->addWidget(m_ayRadioButton);
    boxLayout->addWidget(m_tsRadioButton);
    // No source gives the port of an AY on the Specialist: its configuration fits none.
    m_ayNote = addNote(boxLayout, box, "ayNote");
    // Two buttons share one note here, so they are disabled directly and the note is shown once,
    // without going through setNotEmulated().
    m_ayRadioButton->setEnabled(false);
    m_tsRadioButton->setEnabled(false);
    m_ayNote->setText(tr("AY and Turbo Sound: not emulated (no port of the Specialist is known for them)."));
    m_ayNote->show();
    layout->addWidget(box);
    m_intsCheckBox = named(new QCheckBox(tr("Frame interrupts"), this), "intsCheckBox");
    layout->addWidget(m_intsCheckBox);
    finishPanel(layout);
    setTabOrder(m_noneRadioButton, m_ayRadioButton);
    setTabOrder(m_ayRadioButton, m_tsRadioButton);
    setTabOrder(m_tsRadioButton, m_intsCheckBox);
}

void SpecConfigWidget::loadConfig()
{
    // The configuration reads no AY option: the panel keeps its own default.
    fillDefaults({{"CFG_AY", "NONE"}});
    optBegin();
    m_intsCheckBox->setChecked(isOn(optLoad("CFG_INTS")));
    // A stored "AY" or "TS" checks its button although that is disabled, and saveConfig() writes
    // the same word back. With nothing stored, the default "NONE" selects the first button.
    QString ay = optLoad("CFG_AY").toString();
    QRadioButton* buttons[3] = {m_noneRadioButton, m_ayRadioButton, m_tsRadioButton};
    const char* words[3] = {"NONE", "AY", "TS"};
    for (QRadioButton* button : buttons)
        button->setAutoExclusive(false);
    for (int k = 0; k < 3; ++k)
        buttons[k]->setChecked(ay == words[k]);
    for (QRadioButton* button : buttons)
        button->setAutoExclusive(true);
    optEnd();
}

void SpecConfigWidget::saveConfig()
{
    QString ay;
    if (m_noneRadioButton->isChecked())
        ay = "NONE";
    else if (m_ayRadioButton->isChecked())
        ay = "AY";
    else if (m_tsRadioButton->isChecked())
        ay = "TS";
    // The storage panel of "spec" writes to this same section, but the two sets of keys do not
    // overlap, so the panels can be saved in either order.
    optBegin();
    optSave("CFG_INTS", onOff(m_intsCheckBox));
    optSave("CFG_AY", ay);
    optEnd();
}

// Defaults resets this panel too: a button that says "Reset to defaults" and leaves half
// the dialog as it was would surprise anyone.
void SpecConfigWidget::setDefaults()
{
    m_intsCheckBox->setChecked(m_defaults.value("CFG_INTS") == "ON");
    // Checking this button clears the other two through their exclusivity, which loadConfig()
    // restored.
    if (m_defaults.value("CFG_AY") == "NONE")
        m_noneRadioButton->setChecked(true);
}
