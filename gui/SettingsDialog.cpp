/*
 * Shows the option store in a tabbed dialog and takes the user's changes back into it. The store's
 * map sits in the middle: fillControlValues copies the map into the controls, applyControls copies
 * the controls into the map, and separate steps send the map to the running objects and save it.
 * initConfig has to run for a newly started platform before the other calls, since it clears the
 * map and enters the options that platform has. The slots at the end keep controls that depend on
 * one another in step, and they also answer changes made by the code.
 */
#include "gui/SettingsDialog.h"

#include "core/EmuCalls.h"
#include "gui/MainWindow.h"
#include "gui/SettingsDialogForm.h"
#include "host/Pal.h"
#include "host/qt/HostSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

namespace {

// An option the platform lacks is an empty text and comes out as 0.
int toInt(const QString& text)
{
    bool ok = false;
    int value = text.toInt(&ok);
    return ok ? value : 0;
}

// The index is the row in fixedScaleComboBox, and the row plus one is the entry in presetComboBox,
// so the three have to keep the same order.
const char* const scales[] = {"1x", "1.5x", "2x", "2.5x", "3x", "4x", "5x"};

// The colour modes a platform family offers: button text and value, in the order color1,
// color2, color3, bw, bw2; a null text hides the button.
struct ColorModes {
    const char* group;
    const char* texts[5];
    // Columns match those of texts; a column whose button is hidden has an empty value, which
    // applyColorMode does not store.
    const char* values[5];
};
const ColorModes colorModeTable[] = {
    {"apogey",
     {QT_TRANSLATE_NOOP("SettingsDialog", "Color"), nullptr, nullptr,
      QT_TRANSLATE_NOOP("SettingsDialog", "Black && white"), QT_TRANSLATE_NOOP("SettingsDialog", "Grayscale")},
     {"color", "", "", "mono", "grayscale"}},
    {"rk86",
     {QT_TRANSLATE_NOOP("SettingsDialog", "Color mode 1 (Brennik)"),
      QT_TRANSLATE_NOOP("SettingsDialog", "Color mode 2 (Dalvesh)"),
      QT_TRANSLATE_NOOP("SettingsDialog", "Color mode 3 (Apogey)"),
      QT_TRANSLATE_NOOP("SettingsDialog", "Black && while (original)"),
      QT_TRANSLATE_NOOP("SettingsDialog", "Black && white")},
     {"color1", "color2", "color3", "original", "mono"}},
    {"spec",
     {QT_TRANSLATE_NOOP("SettingsDialog", "4-color mode"), QT_TRANSLATE_NOOP("SettingsDialog", "8-color mode"),
      nullptr, QT_TRANSLATE_NOOP("SettingsDialog", "Black && white"), nullptr},
     {"4color", "8color", "", "mono", ""}},
    {"sp580",
     {QT_TRANSLATE_NOOP("SettingsDialog", "4-color mode"), QT_TRANSLATE_NOOP("SettingsDialog", "8-color mode"),
      nullptr, QT_TRANSLATE_NOOP("SettingsDialog", "Black && white"), nullptr},
     {"4color", "8color", "", "mono", ""}},
    {"kr04",
     {QT_TRANSLATE_NOOP("SettingsDialog", "Color"), QT_TRANSLATE_NOOP("SettingsDialog", "Color module"), nullptr,
      QT_TRANSLATE_NOOP("SettingsDialog", "Black && white"), nullptr},
     {"color", "colorModule", "", "mono", ""}},
};

// Null for a group without a row, in which case the colour box is hidden and its option left
// untouched. The pointer leads into the constant table and stays valid.
const ColorModes* colorModesOf(const QString& group)
{
    for (const ColorModes& modes : colorModeTable)
        if (group == modes.group)
            return &modes;
    return nullptr;
}

} // namespace

// m_mainWindow is null when the parent is of another type, so the code below checks it before use.
// The map stays empty until it is first read from the running objects.
SettingsDialog::SettingsDialog(QWidget* mainWindow)
    : QDialog(mainWindow), m_ui(new Ui_SettingsDialog), m_mainWindow(qobject_cast<MainWindow*>(mainWindow))
{
    m_ui->setupUi(this);
    // Tab goes from the tab bar to the bottom row first, then into the page, as it always has.
    QTabBar* tabBar = m_ui->configTabWidget->tabBar();
    // Finds the last widget in the focus chain that lies inside the tab bar, so the bar's own
    // children keep their places and the bottom row is linked in after them.
    QWidget* previous = tabBar;
    while (tabBar->isAncestorOf(previous->nextInFocusChain()))
        previous = previous->nextInFocusChain();
    for (QWidget* next : {static_cast<QWidget*>(m_ui->autoSaveCheckBox), static_cast<QWidget*>(m_ui->okPushButton),
                          static_cast<QWidget*>(m_ui->cancelPushButton), static_cast<QWidget*>(m_ui->applyPushButton)}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
    // Only what the core and the audio output can take.
    m_ui->srComboBox->setValidator(new QIntValidator(8000, 192000, this));
    m_ui->widthLineEdit->setValidator(new QIntValidator(120, 16384, this));
    m_ui->heightLineEdit->setValidator(new QIntValidator(75, 16384, this));
    // From 0.5 to 4.0 with three decimals. The C locale fixes the dot as the decimal sign, so
    // 1.333 is accepted whatever language the user has set, and standard notation refuses
    // exponents.
    auto* format = new QDoubleValidator(0.5, 4.0, 3, this);
    format->setNotation(QDoubleValidator::StandardNotation);
    format->setLocale(QLocale::c());
    m_ui->customFormatLineEdit->setValidator(format);
    // True means that a change of the preset box is to be carried out; adjustPresetComboBoxState
    // clears it while it moves the box itself.
    m_presetGuard = true;
    if (m_mainWindow)
        m_store.setPlatform(m_mainWindow->m_platformObjectName);
}

SettingsDialog::~SettingsDialog()
{
    delete m_ui;
}

// ---- The option store's entries ----

void SettingsDialog::readRunningConfig()
{
    // Set anew at each reading, as the main window may have moved to another platform since the
    // last one.
    if (m_mainWindow)
        m_store.setPlatform(m_mainWindow->m_platformObjectName);
    m_store.readRunning();
}

void SettingsDialog::initConfig()
{
    // With signals on, emptying and refilling the box would run its slot and change the smoothing
    // buttons.
    m_ui->shaderComboBox->blockSignals(true);
    m_ui->shaderComboBox->clear();
    // Row 0 stands for no shader; the code elsewhere counts on shader names starting at row 1.
    m_ui->shaderComboBox->addItem(tr("- None -"));
    if (m_mainWindow)
        m_ui->shaderComboBox->addItems(m_mainWindow->m_shaderList);
    m_ui->shaderComboBox->blockSignals(false);
    // Drops the former platform's keys; left in the map, they would be loaded, sent and saved for
    // the new platform.
    m_store.clear();
    readRunningConfig();
    // The order matters from here on. The initial values are recorded before stored ones replace
    // them, the shader names are set before a stored name is checked against them, and sending
    // comes after loading.
    m_store.writeInitialSaved();
    m_store.setShaderNames(m_mainWindow ? m_mainWindow->m_shaderList : QStringList());
    m_store.loadSaved();
    m_store.sendToRunning();
    fillControlValues();
}

void SettingsDialog::execute()
{
    // Refreshes the map and the controls from the running objects before showing, which drops
    // edits that were not applied. raise and activateWindow bring a dialog that is already open to
    // the front.
    readRunningConfig();
    fillControlValues();
    fillEnabledPlatformList();
    show();
    raise();
    activateWindow();
}

void SettingsDialog::updateConfig()
{
    readRunningConfig();
    fillControlValues();
    fillEnabledPlatformList();
}

void SettingsDialog::saveConfig()
{
    // Saves the map, not the controls: changes still waiting for Apply are not included.
    m_store.saveStored();
}

QString SettingsDialog::getOptionValue(const QString& key)
{
    return m_store.value(key);
}

void SettingsDialog::onResetShowHelp()
{
    // The map, the check box and the settings change together; with the box left ticked, the next
    // Apply would write "yes" back.
    m_store.setValue("showHelp", "no");
    m_ui->showHelpCheckBox->setChecked(false);
    m_store.saveStored();
}

void SettingsDialog::resetPlatformOptions()
{
    // resetPlatform removes the stored entries and restores the map, nothing more. The steps after
    // it bring the controls, the settings and the running objects into line, and the main window
    // and the listeners are told after that.
    m_store.resetPlatform();
    fillControlValues();
    m_store.saveStored();
    m_store.sendToRunning();
    if (m_mainWindow)
        m_mainWindow->updateActions();
    emit settingsReset();
}

void SettingsDialog::resetAllOptions()
{
    m_store.resetAll();
    fillControlValues();
    m_store.saveStored();
    m_store.sendToRunning();
    if (m_mainWindow)
        m_mainWindow->updateActions();
    emit settingsReset();
}

void SettingsDialog::saveEnabledPlatformList()
{
    // Stores the group names kept in the items' user data rather than the visible texts, and
    // writes them directly, since the list is no part of the option store.
    QStringList enabled;
    for (int row = 0; row < m_ui->platformsListWidget->count(); ++row) {
        QListWidgetItem* item = m_ui->platformsListWidget->item(row);
        if (item->checkState() == Qt::Checked)
            enabled << item->data(Qt::UserRole).toString();
    }
    HostSettings settings;
    settings.setValue("system/enabledPlatforms", enabled);
}

void SettingsDialog::fillEnabledPlatformList()
{
    m_ui->platformsListWidget->clear();
    // One entry a group: its base machine, or its first variant when the catalogue has no
    // base entry (the group could not be enabled otherwise).
    std::vector<PlatformInfo>& platforms = emuGetPlatforms();
    QStringList groups;
    for (const PlatformInfo& info : platforms) {
        QString group = QString::fromUtf8(info.objName.c_str()).section('.', 0, 0);
        if (groups.contains(group))
            continue;
        groups << group;
        const PlatformInfo* shown = &info;
        // Searches the whole list, as the base entry may come after its variants: with orion.2
        // before orion, orion is the one shown.
        for (const PlatformInfo& other : platforms)
            if (QString::fromUtf8(other.objName.c_str()) == group)
                shown = &other;
        QString name = QString::fromUtf8(shown->platformName.c_str());
        auto* item = new QListWidgetItem(name.section('(', 0, 0), m_ui->platformsListWidget);
        item->setData(Qt::UserRole, group);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item shows no check box until it has a check state, so the state is set even for
        // those left unticked.
        item->setCheckState(Qt::Unchecked);
    }
    HostSettings settings;
    QStringList enabled = settings.value("system/enabledPlatforms").toStringList();
    for (int row = 0; row < m_ui->platformsListWidget->count(); ++row) {
        QListWidgetItem* item = m_ui->platformsListWidget->item(row);
        if (enabled.contains(item->data(Qt::UserRole).toString()))
            item->setCheckState(Qt::Checked);
    }
}

// ---- Bindings ----

void SettingsDialog::fillBool(QAbstractButton* box, const QString& key)
{
    box->setChecked(m_store.value(key) == "yes");
}

void SettingsDialog::applyBool(QAbstractButton* box, const QString& key)
{
    m_store.setValue(key, box->isChecked() ? "yes" : "no");
}

void SettingsDialog::fillConditionalBool(QAbstractButton* box, const QString& key)
{
    // peek keeps an option the platform lacks out of the map. Hiding the box also tells
    // applyConditionalBool that there is nothing to store.
    QString value = m_store.peek(key);
    box->setVisible(!value.isEmpty());
    box->setChecked(value == "yes");
}

void SettingsDialog::applyConditionalBool(QAbstractButton* box, const QString& key)
{
    // isHidden tells whether this box itself was hidden. isVisible would also be false on a tab
    // page that is not in front, and its options would then be skipped.
    if (!box->isHidden())
        applyBool(box, key);
}

void SettingsDialog::fillRadios(std::initializer_list<RadioValue> radios, const QString& value)
{
    // A value that matches none of the buttons changes nothing, so the former choice stays ticked.
    for (const RadioValue& radio : radios)
        if (value == radio.value)
            radio.button->setChecked(true);
}

QString SettingsDialog::tickedValue(std::initializer_list<RadioValue> radios)
{
    // Empty when no button is ticked; some callers check for that to keep the former value.
    for (const RadioValue& radio : radios)
        if (radio.button->isChecked())
            return radio.value;
    return QString();
}

// ---- Fill ----

void SettingsDialog::fillControlValues()
{
    // Setting a control runs its slot if the state changes, so the slots below also work during
    // filling. Where a slot may stay silent because the state is already right, the dependent
    // control is set by hand.
    Ui_SettingsDialog& ui = *m_ui;
    QString locale = m_store.value("locale");
    // The rows follow the locales array in applyControls; a text other than en or ru selects the
    // first row, the system's language.
    ui.langComboBox->setCurrentIndex(locale == "en" ? 1 : locale == "ru" ? 2 : 0);
    fillBool(ui.showHelpCheckBox, "showHelp");
    fillBool(ui.preserveSizeCheckBox, "preserveSize");
    fillBool(ui.selectedPlatformsCheckBox, "selectedPlatformsOnly");
    fillBool(ui.fusionCheckBox, "fusionStyle");
    ui.fpsSpinBox->setValue(toInt(m_store.value("maxFps")));
    // This option is kept as "true" or "false" rather than yes and no, and
    // OptionStore::sendToRunning compares it with "true".
    ui.limitFpsCheckBox->setChecked(m_store.value("limitFps") == "true");
    // setChecked emits nothing if the box already had that state, so the spin box is enabled or
    // disabled by a direct call.
    on_limitFpsCheckBox_toggled(ui.limitFpsCheckBox->isChecked());
    fillBool(ui.vsyncCheckBox, "vsync");
    ui.srComboBox->setCurrentText(m_store.value("sampleRate"));

    fillBool(ui.upper8080checkBox, "emulation.debug8080MnemoUpperCase");
    fillBool(ui.upperZ80checkBox, "emulation.debugZ80MnemoUpperCase");
    fillBool(ui.forceZ80checkBox, "emulation.debugForceZ80Mnemonics");
    fillBool(ui.swapF5F9checkBox, "emulation.debugSwapF5F9");
    fillBool(ui.resetKeysCheckBox, "emulation.debugResetKeys");
    fillRadios({{ui.rkCodePageRadioButton, "rk"}, {ui.koi8CodePageRadioButton, "koi8"},
                {ui.asciiCodePageRadioButton, "ascii"}},
               m_store.value("platform.codePage"));

    ui.muteCheckBox->hide();
    int volume = toInt(m_store.value("emulation.volume"));
    ui.volumeSpinBox->setValue(volume);
    ui.volumeSlider->setValue(volume);
    // Reads the slider, which has limited the value to its range. The warning starts at 7.
    ui.warnLabel->setVisible(ui.volumeSlider->value() > 6);

    fillRadios({{ui.autoSizeRadioButton, "autosize"},
                {ui.userSizeRadioButton, "resizable"},
                {ui.fixedSizeRadioButton, "fixed"}},
               m_store.value("window.windowStyle"));
    ui.widthLineEdit->setEnabled(ui.fixedSizeRadioButton->isChecked());
    ui.heightLineEdit->setEnabled(ui.fixedSizeRadioButton->isChecked());
    ui.widthLineEdit->setText(m_store.value("window.defaultWindowWidth"));
    ui.heightLineEdit->setText(m_store.value("window.defaultWindowHeight"));

    QString scale = m_store.value("window.frameScale");
    int scaleIndex = -1;
    for (int k = 0; k < 7; ++k)
        if (scale == scales[k])
            scaleIndex = k;
    // The two-number forms have no row of their own: 2x3 shows as 2x, 3x5 as 3x and 4x6 as 4x, and
    // the next Apply stores the plain form.
    if (scale == "2x3")
        scaleIndex = 2;
    else if (scale == "3x5")
        scaleIndex = 4;
    else if (scale == "4x6")
        scaleIndex = 5;
    if (scaleIndex >= 0) {
        ui.fixedScaleRadioButton->setChecked(true);
        ui.fixedScaleComboBox->setCurrentIndex(scaleIndex);
    } else if (scale == "fit") {
        ui.stretchRadioButton->setChecked(true);
    } else if (scale == "bestFit") {
        ui.stretchPropIntRadioButton->setChecked(true);
    }

    fillRadios({{ui.smoothingNearestRadioButton, "nearest"},
                {ui.smoothingBilinearRadioButton, "bilinear"},
                {ui.smoothingSharpRadioButton, "sharp"},
                {ui.smoothingCustomRadioButton, "custom"}},
               m_store.value("window.smoothing"));
    // The stored word none is not the text of row 0, so findText gives -1 and row 0 is chosen, as
    // it is for a shader that is not in the list.
    int shader = ui.shaderComboBox->findText(m_store.value("window.shader"), Qt::MatchExactly);
    ui.shaderComboBox->setCurrentIndex(shader > 0 ? shader : 0);
    fillBool(ui.aspectCheckBox, "window.aspectCorrection");
    fillRadios({{ui.adaptArRadioButton, "no"}, {ui.sqrArRadioButton, "yes"}}, m_store.value("window.squarePixels"));
    QString wide = m_store.value("window.wideScreen");
    ui.wideComboBox->setCurrentIndex(wide == "yes" ? 1 : wide == "custom" ? 2 : 0);
    ui.customFormatLineEdit->setText(m_store.value("window.customScreenFormat"));
    fillBool(ui.grayBackgroundCheckBox, "window.grayBackground");
    fillBool(ui.desaturateCheckBox, "window.desaturate");
    fillBool(ui.debugHltCheckBox, "cpu.debugOnHalt");
    fillBool(ui.debugIllegalCheckBox, "cpu.debugOnIllegalCmd");

    fillColorModes();
    fillRadios({{ui.mixingOffRadioButton, "none"},
                {ui.mixingAverageRadioButton, "average"},
                {ui.mixingMixRadioButton, "mix"},
                {ui.mixingInterlaceRadioButton, "interlace"},
                {ui.mixingScanlineRadioButton, "scanline"}},
               m_store.value("window.fieldsMixing"));
    QString visibleArea = m_store.peek("crtRenderer.visibleArea");
    ui.cropCheckBox->setEnabled(!visibleArea.isEmpty());
    ui.cropCheckBox->setChecked(visibleArea == "yes");
    QString altRenderer = m_store.peek("crtRenderer.altRenderer");
    ui.altFontCheckBox->setEnabled(!altRenderer.isEmpty());
    ui.altFontCheckBox->setChecked(altRenderer == "yes");

    QString channel = m_store.value("wavReader.channel");
    ui.wavChannelComboBox->setCurrentIndex(channel == "left" ? 0 : channel == "right" ? 1 : 2);
    int speedUp = toInt(m_store.value("wavReader.speedUpFactor"));
    ui.speedUpSpinBox->setValue(speedUp);
    // A factor of 1 means normal speed, so 4 ticks the box and 1 clears it; Apply writes 1 for a
    // cleared box whatever the spin box shows.
    ui.speedUpCheckBox->setChecked(speedUp != 1);
    on_speedUpCheckBox_toggled(ui.speedUpCheckBox->isChecked());
    fillConditionalBool(ui.tapeRedirectCheckBox, "tapeGrp.enabled");
    fillConditionalBool(ui.muteTapeCheckBox, "tapeSoundSource.muted");
    QString suppress = m_store.peek("tapeInHook.suspendAfterResetForMs");
    // The option is a time but the dialog offers a switch: a stored 500 ticks the box, and Apply
    // then writes 200.
    ui.tapeSuppressOpeningCheckBox->setVisible(!suppress.isEmpty());
    ui.tapeSuppressOpeningCheckBox->setChecked(toInt(suppress) > 0);
    fillConditionalBool(ui.tapeMultiblockCheckBox, "loader.allowMultiblock");

    fillRadios({{ui.qwertyRadioButton, "qwerty"}, {ui.jcukenRadioButton, "jcuken"}, {ui.smartRadioButton, "smart"}},
               m_store.value("kbdLayout.layout"));
    // A layout that names the ones it takes offers only those.
    QString layouts = m_store.getRunningValue("kbdLayout.layouts");
    // An empty list sets no limit. The list is split at spaces so that whole words are compared,
    // and it is read from the object without entering the map.
    ui.jcukenRadioButton->setVisible(layouts.isEmpty() || layouts.split(' ').contains("jcuken"));
    fillConditionalBool(ui.numpadJoystickCheckBox, "kbdLayout.numpadJoystick");
    fillConditionalBool(ui.downAsNumpad5CheckBox, "kbdLayout.downAsNumpad5");
    fillConditionalBool(ui.upAsNumpad5CheckBox, "kbdLayout.upAsNumpad5");
    QString matrix = m_store.peek("keyboard.matrix");
    ui.kbdTypeGroupBox->setVisible(!matrix.isEmpty());
    fillRadios({{ui.kbdOriginalRadioButton, "original"},
                {ui.kbdRamfosRadioButton, "ramfos"},
                {ui.kbdLikRadioButton, "lik"},
                {ui.kbdEurekaRadioButton, "eureka"}},
               matrix);
    fillConditionalBool(ui.fastResetCheckBox, "platform.fastReset");
    QString ay = m_store.peek("psgSoundSource.mixing");
    ui.ayStereoCheckBox->setVisible(!ay.isEmpty());
    ui.ayStereoCheckBox->setChecked(ay == "stereo");
    QString gs = m_store.peek("gsSoundSource.mixing");
    ui.gsStereoCheckBox->setVisible(!gs.isEmpty());
    ui.gsStereoCheckBox->setChecked(gs == "stereo");
}

void SettingsDialog::fillColorModes()
{
    Ui_SettingsDialog& ui = *m_ui;
    const ColorModes* modes = colorModesOf(m_store.getPlatformGroup());
    ui.colorGroupBox->setVisible(modes != nullptr);
    if (!modes)
        return;
    QRadioButton* buttons[5] = {ui.color1RadioButton, ui.color2RadioButton, ui.color3RadioButton, ui.bwRadioButton,
                                ui.bw2RadioButton};
    QString value = m_store.peek("crtRenderer.colorMode");
    for (int k = 0; k < 5; ++k) {
        buttons[k]->setVisible(modes->texts[k] != nullptr);
        if (!modes->texts[k])
            continue;
        buttons[k]->setText(tr(modes->texts[k]));
        if (value == modes->values[k])
            buttons[k]->setChecked(true);
    }
}

// ---- Apply ----

void SettingsDialog::applyColorMode()
{
    Ui_SettingsDialog& ui = *m_ui;
    const ColorModes* modes = colorModesOf(m_store.getPlatformGroup());
    if (!modes || ui.colorGroupBox->isHidden())
        return;
    // The order in which the buttons are asked; index into the table's columns.
    const std::pair<QRadioButton*, int> order[] = {
        {ui.bwRadioButton, 3}, {ui.color1RadioButton, 0}, {ui.color2RadioButton, 1},
        {ui.bw2RadioButton, 4}, {ui.color3RadioButton, 2},
    };
    for (const auto& entry : order) {
        if (!entry.first->isChecked())
            continue;
        // A hidden button can still be ticked from an earlier platform. Its column then holds an
        // empty value, as the one for color3 does for spec, and the mode in the map is kept.
        QString value = modes->values[entry.second];
        if (!value.isEmpty())
            m_store.setValue("crtRenderer.colorMode", value);
        return;
    }
}

void SettingsDialog::applyControls(bool& restartNeeded)
{
    // Writes to the map; sending and saving are up to the caller. restartNeeded is raised here and
    // not lowered, so the caller has to start it as false.
    Ui_SettingsDialog& ui = *m_ui;
    // The comparison comes before the change, so an option left as it was asks for no restart.
    auto applyRestartOption = [&](const QString& key, const QString& value) {
        if (m_store.value(key) != value) {
            m_store.setValue(key, value);
            restartNeeded = true;
        }
    };

    const char* const locales[] = {"system", "en", "ru"};
    // qBound turns the -1 of a box without a selection into row 0.
    applyRestartOption("locale", locales[qBound(0, ui.langComboBox->currentIndex(), 2)]);
    applyBool(ui.showHelpCheckBox, "showHelp");
    applyBool(ui.preserveSizeCheckBox, "preserveSize");
    m_store.setValue("limitFps", ui.limitFpsCheckBox->isChecked() ? "true" : "false");
    // The number is kept while the limit is off, ready for when it is turned on again.
    m_store.setValue("maxFps", QString::number(ui.fpsSpinBox->value()));
    applyBool(ui.selectedPlatformsCheckBox, "selectedPlatformsOnly");
    applyRestartOption("fusionStyle", ui.fusionCheckBox->isChecked() ? "yes" : "no");
    applyRestartOption("vsync", ui.vsyncCheckBox->isChecked() ? "yes" : "no");
    // A rate outside what the audio output runs at is not taken.
    if (ui.srComboBox->lineEdit() && ui.srComboBox->lineEdit()->hasAcceptableInput())
        applyRestartOption("sampleRate", QString::number(ui.srComboBox->currentText().toInt()));

    applyBool(ui.upper8080checkBox, "emulation.debug8080MnemoUpperCase");
    applyBool(ui.upperZ80checkBox, "emulation.debugZ80MnemoUpperCase");
    applyBool(ui.forceZ80checkBox, "emulation.debugForceZ80Mnemonics");
    applyBool(ui.swapF5F9checkBox, "emulation.debugSwapF5F9");
    applyBool(ui.resetKeysCheckBox, "emulation.debugResetKeys");
    m_store.setValue("platform.codePage",
                     tickedValue({{ui.rkCodePageRadioButton, "rk"}, {ui.koi8CodePageRadioButton, "koi8"},
                                  {ui.asciiCodePageRadioButton, "ascii"}}));
    m_store.setValue("emulation.volume", QString::number(ui.volumeSlider->value()));

    m_store.setValue("window.windowStyle", tickedValue({{ui.autoSizeRadioButton, "autosize"},
                                                         {ui.userSizeRadioButton, "resizable"},
                                                         {ui.fixedSizeRadioButton, "fixed"}}));
    // Sizes and the screen format only as numbers in their range.
    if (ui.widthLineEdit->hasAcceptableInput())
        m_store.setValue("window.defaultWindowWidth", ui.widthLineEdit->text());
    // A height of 50 lies below the validator's 75, so the old value stays.
    if (ui.heightLineEdit->hasAcceptableInput())
        m_store.setValue("window.defaultWindowHeight", ui.heightLineEdit->text());
    QString scale;
    if (ui.fixedScaleRadioButton->isChecked())
        scale = scales[qBound(0, ui.fixedScaleComboBox->currentIndex(), 6)];
    else if (ui.stretchRadioButton->isChecked())
        scale = "fit";
    else if (ui.stretchPropIntRadioButton->isChecked())
        scale = "bestFit";
    m_store.setValue("window.frameScale", scale);

    if (ui.shaderComboBox->currentIndex() > 0) {
        m_store.setValue("window.shader", ui.shaderComboBox->currentText());
    } else {
        // Custom smoothing goes with a shader. Without one, the choice is moved to sharp here,
        // before the buttons are read below.
        m_store.setValue("window.shader", "none");
        if (ui.smoothingCustomRadioButton->isChecked())
            ui.smoothingSharpRadioButton->setChecked(true);
    }
    QString smoothing = tickedValue({{ui.smoothingNearestRadioButton, "nearest"},
                                     {ui.smoothingBilinearRadioButton, "bilinear"},
                                     {ui.smoothingSharpRadioButton, "sharp"},
                                     {ui.smoothingCustomRadioButton, "custom"}});
    // An empty answer would replace a usable value, so it is not stored; the same holds for
    // squarePixels and fieldsMixing.
    if (!smoothing.isEmpty())
        m_store.setValue("window.smoothing", smoothing);
    QString square = tickedValue({{ui.adaptArRadioButton, "no"}, {ui.sqrArRadioButton, "yes"}});
    if (!square.isEmpty())
        m_store.setValue("window.squarePixels", square);
    applyBool(ui.aspectCheckBox, "window.aspectCorrection");
    const char* const wide[] = {"no", "yes", "custom"};
    m_store.setValue("window.wideScreen", wide[qBound(0, ui.wideComboBox->currentIndex(), 2)]);
    if (ui.customFormatLineEdit->hasAcceptableInput())
        m_store.setValue("window.customScreenFormat", ui.customFormatLineEdit->text());
    applyBool(ui.grayBackgroundCheckBox, "window.grayBackground");
    applyBool(ui.desaturateCheckBox, "window.desaturate");
    applyBool(ui.cropCheckBox, "crtRenderer.visibleArea");
    applyBool(ui.debugHltCheckBox, "cpu.debugOnHalt");
    applyBool(ui.debugIllegalCheckBox, "cpu.debugOnIllegalCmd");
    applyColorMode();
    QString mixing = tickedValue({{ui.mixingOffRadioButton, "none"},
                                  {ui.mixingAverageRadioButton, "average"},
                                  {ui.mixingMixRadioButton, "mix"},
                                  {ui.mixingInterlaceRadioButton, "interlace"},
                                  {ui.mixingScanlineRadioButton, "scanline"}});
    if (!mixing.isEmpty())
        m_store.setValue("window.fieldsMixing", mixing);
    applyBool(ui.altFontCheckBox, "crtRenderer.altRenderer");

    const char* const channels[] = {"left", "right", "mix"};
    m_store.setValue("wavReader.channel", channels[qBound(0, ui.wavChannelComboBox->currentIndex(), 2)]);
    m_store.setValue("wavReader.speedUpFactor",
                     ui.speedUpCheckBox->isChecked() ? QString::number(ui.speedUpSpinBox->value()) : QString("1"));
    applyConditionalBool(ui.tapeRedirectCheckBox, "tapeGrp.enabled");
    applyConditionalBool(ui.muteTapeCheckBox, "tapeSoundSource.muted");
    if (!ui.tapeSuppressOpeningCheckBox->isHidden())
        m_store.setValue("tapeInHook.suspendAfterResetForMs", ui.tapeSuppressOpeningCheckBox->isChecked() ? "200" : "0");
    applyConditionalBool(ui.tapeMultiblockCheckBox, "loader.allowMultiblock");
    applyConditionalBool(ui.numpadJoystickCheckBox, "kbdLayout.numpadJoystick");
    applyConditionalBool(ui.downAsNumpad5CheckBox, "kbdLayout.downAsNumpad5");
    applyConditionalBool(ui.upAsNumpad5CheckBox, "kbdLayout.upAsNumpad5");
    applyConditionalBool(ui.fastResetCheckBox, "platform.fastReset");
    if (!ui.ayStereoCheckBox->isHidden())
        m_store.setValue("psgSoundSource.mixing", ui.ayStereoCheckBox->isChecked() ? "stereo" : "mono");
    if (!ui.gsStereoCheckBox->isHidden())
        m_store.setValue("gsSoundSource.mixing", ui.gsStereoCheckBox->isChecked() ? "stereo" : "mono");
    m_store.setValue("kbdLayout.layout", tickedValue({{ui.qwertyRadioButton, "qwerty"},
                                                       {ui.jcukenRadioButton, "jcuken"},
                                                       {ui.smartRadioButton, "smart"}}));
    if (!ui.kbdTypeGroupBox->isHidden())
        m_store.setValue("keyboard.matrix", tickedValue({{ui.kbdOriginalRadioButton, "original"},
                                                          {ui.kbdRamfosRadioButton, "ramfos"},
                                                          {ui.kbdLikRadioButton, "lik"},
                                                          {ui.kbdEurekaRadioButton, "eureka"}}));
}

void SettingsDialog::on_applyPushButton_clicked()
{
    // The map is filled from the controls first, since sending and saving both read it. The
    // message comes last because exec waits for the user, and by then the options have been sent
    // and stored.
    bool restartNeeded = false;
    applyControls(restartNeeded);
    saveEnabledPlatformList();
    m_store.sendToRunning();
    m_store.saveStored();
    if (m_mainWindow)
        m_mainWindow->updateActions();
    if (restartNeeded) {
        QMessageBox box(QMessageBox::Information, "Ovrix: warning",
                        tr("Some settings will take effect after emulator restart"), QMessageBox::Ok);
        box.exec();
    }
}

void SettingsDialog::on_okPushButton_clicked()
{
    on_applyPushButton_clicked();
    accept();
}

// ---- Interlocks and presets ----

void SettingsDialog::adjustPresetComboBoxState()
{
    Ui_SettingsDialog& ui = *m_ui;
    // Keeps the preset slot from answering the change below; it would otherwise set the very
    // buttons the preset is derived from.
    m_presetGuard = false;
    // 0 stands for a combination that is no preset. Auto size with scale 2x, row 2, gives 3; a
    // resizable window with stretching gives 8.
    int preset = 0;
    if (ui.autoSizeRadioButton->isChecked() && ui.fixedScaleRadioButton->isChecked())
        preset = ui.fixedScaleComboBox->currentIndex() + 1;
    else if (ui.userSizeRadioButton->isChecked() && ui.stretchRadioButton->isChecked())
        preset = 8;
    ui.presetComboBox->setCurrentIndex(preset);
    m_presetGuard = true;
}

void SettingsDialog::on_presetComboBox_currentIndexChanged(int index)
{
    if (!m_presetGuard)
        return;
    Ui_SettingsDialog& ui = *m_ui;
    // The reverse of adjustPresetComboBoxState: 3 selects auto size and row 2. The setChecked
    // calls may run slots that move the preset box for a moment; index is a copy, so the last step
    // still ends on the preset chosen. 0 changes nothing.
    if (index >= 1 && index <= 7) {
        ui.autoSizeRadioButton->setChecked(true);
        ui.fixedScaleRadioButton->setChecked(true);
        ui.fixedScaleComboBox->setCurrentIndex(index - 1);
    } else if (index == 8) {
        ui.userSizeRadioButton->setChecked(true);
        ui.stretchRadioButton->setChecked(true);
    }
}

void SettingsDialog::on_fixedSizeRadioButton_toggled(bool on)
{
    // Runs for both states, so the size fields are locked again when another window style is
    // chosen.
    m_ui->widthLineEdit->setEnabled(on);
    m_ui->heightLineEdit->setEnabled(on);
    if (on) {
        m_ui->stretchRadioButton->setEnabled(true);
        m_ui->stretchPropIntRadioButton->setEnabled(true);
        adjustPresetComboBoxState();
    }
}

void SettingsDialog::on_autoSizeRadioButton_toggled(bool on)
{
    if (!on)
        return;
    // Auto size goes with a fixed scale, so that one is chosen before the other two scale buttons
    // are locked; the other window styles unlock them.
    m_ui->fixedScaleRadioButton->setChecked(true);
    m_ui->stretchRadioButton->setEnabled(false);
    m_ui->stretchPropIntRadioButton->setEnabled(false);
    adjustPresetComboBoxState();
}

void SettingsDialog::on_userSizeRadioButton_toggled(bool on)
{
    if (!on)
        return;
    m_ui->stretchRadioButton->setEnabled(true);
    m_ui->stretchPropIntRadioButton->setEnabled(true);
    adjustPresetComboBoxState();
}

void SettingsDialog::on_fixedScaleRadioButton_toggled(bool on)
{
    // The list follows the button both ways. When the choice moves between scale buttons, one slot
    // runs for the button switched off and one for the button switched on; the preset is worked
    // out in the second, when the new choice is in place.
    m_ui->fixedScaleComboBox->setEnabled(on);
    if (on)
        adjustPresetComboBoxState();
}

void SettingsDialog::on_stretchRadioButton_toggled(bool on)
{
    if (on)
        adjustPresetComboBoxState();
}

void SettingsDialog::on_stretchPropIntRadioButton_toggled(bool on)
{
    // No preset contains this scaling, so the preset box goes to 0.
    if (on)
        adjustPresetComboBoxState();
}

void SettingsDialog::on_aspectCheckBox_toggled(bool)
{
    adjustPresetComboBoxState();
}

void SettingsDialog::on_fixedScaleComboBox_currentIndexChanged(int)
{
    adjustPresetComboBoxState();
}

void SettingsDialog::on_smoothingNearestRadioButton_toggled(bool on)
{
    if (on)
        adjustPresetComboBoxState();
}

void SettingsDialog::on_smoothingBilinearRadioButton_toggled(bool on)
{
    if (on)
        adjustPresetComboBoxState();
}

void SettingsDialog::on_smoothingSharpRadioButton_toggled(bool on)
{
    if (on)
        adjustPresetComboBoxState();
}

void SettingsDialog::on_smoothingCustomRadioButton_toggled(bool on)
{
    if (on)
        adjustPresetComboBoxState();
    // Outside the test so that leaving custom smoothing unlocks the box again.
    m_ui->desaturateCheckBox->setEnabled(!on);
}

void SettingsDialog::on_shaderComboBox_currentIndexChanged(int index)
{
    // Custom smoothing can be chosen while a shader is selected and is ticked along with it. An
    // index of -1, a box without a selection, changes nothing.
    if (index == 0) {
        m_ui->smoothingCustomRadioButton->setEnabled(false);
        m_ui->smoothingSharpRadioButton->setChecked(true);
    } else if (index > 0) {
        m_ui->smoothingCustomRadioButton->setEnabled(true);
        m_ui->smoothingCustomRadioButton->setChecked(true);
    }
}

void SettingsDialog::on_speedUpCheckBox_toggled(bool on)
{
    m_ui->speedUpSpinBox->setEnabled(on);
}

void SettingsDialog::on_limitFpsCheckBox_toggled(bool on)
{
    m_ui->fpsSpinBox->setEnabled(on);
}

void SettingsDialog::on_selectedPlatformsCheckBox_toggled(bool on)
{
    // Locking the list keeps its ticks, and Apply still stores them.
    m_ui->platformsListWidget->setEnabled(on);
}

void SettingsDialog::on_volumeSlider_valueChanged(int value)
{
    // The slider and the spin box set each other. This ends by itself because Qt emits
    // valueChanged just for a real change: moving the slider to 7 sets the spin box to 7, which
    // finds the slider at 7 already.
    m_ui->volumeSpinBox->setValue(value);
    m_ui->warnLabel->setVisible(value > 6);
}

void SettingsDialog::on_volumeSpinBox_valueChanged(int value)
{
    // The warning label follows too, through the slider's own slot.
    m_ui->volumeSlider->setValue(value);
}
