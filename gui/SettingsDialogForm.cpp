/*
 * Builds the widget tree of the settings dialog and puts the texts on it. Setup creates each
 * page's controls under a page widget without a parent, hands the page to the tab widget, then has
 * the second method fill in the translatable texts, and as its last step lets Qt connect the
 * dialog's slots by object name. The two methods share the member pointers and rely on the same
 * combo box positions: empty entries added by the first are filled by index in the second. No
 * option is read or stored here; the values set are only starting states.
 */
#include "SettingsDialogForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Creates a widget under the given parent, which then owns and deletes it. The object name matters
// at run time: the automatic connection at the end of setupUi pairs a slot such as
// on_volumeSlider_valueChanged with the child named volumeSlider. Renaming a control here without
// renaming its slot compiles, but the slot is no longer called.
template <typename W> W* make(QWidget* parent, const char* name)
{
    W* widget = new W(parent);
    widget->setObjectName(name);
    return widget;
}

// Makes a sunken horizontal separator. It goes through make, so it also gets an object name and an
// owner; the caller still has to place it in a layout.
QFrame* hLine(QWidget* parent, const char* name)
{
    QFrame* frame = make<QFrame>(parent, name);
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

// Passing the widget to the constructor installs the layout on it, so the widget owns the layout.
// A widget holds one layout at a time: a second call for the same widget would leave the first in
// place and only print a Qt warning.
QVBoxLayout* vBox(QWidget* widget)
{
    return new QVBoxLayout(widget);
}

// Looks the text up in the translation context "SettingsDialog". Context and English source text
// together form the key, so changing either one loses the existing translation. When no
// translation is found, the English text comes back unchanged.
QString tr(const char* text)
{
    return QCoreApplication::translate("SettingsDialog", text);
}

} // namespace

// Call this once per dialog, before any member pointer is used, since the pointers get their
// values here. The order inside counts: pages must be in the tab widget before the texts are set
// and before the slots are connected, and starting values come before the connection so that they
// trigger no slot.
void Ui_SettingsDialog::setupUi(QDialog* dialog)
{
    // A name the caller has already given the dialog is kept.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName("SettingsDialog");
    // Only a starting size: the user can still resize the dialog, and the layout can enforce a
    // larger minimum.
    dialog->resize(530, 621);
    QVBoxLayout* mainLayout = new QVBoxLayout(dialog);
    configTabWidget = make<QTabWidget>(dialog, "configTabWidget");
    configTabWidget->setTabPosition(QTabWidget::North);
    mainLayout->addWidget(configTabWidget);
    line = hLine(dialog, "line");
    mainLayout->addWidget(line);
    // This layout is created without a parent because it is nested: addLayout below makes it part
    // of mainLayout. The buttons themselves are children of the dialog, not of the layout.
    QHBoxLayout* buttons = new QHBoxLayout;
    autoSaveCheckBox = make<QCheckBox>(dialog, "autoSaveCheckBox");
    // Shown ticked but disabled, so the user can see the state and cannot change it.
    autoSaveCheckBox->setEnabled(false);
    autoSaveCheckBox->setChecked(true);
    buttons->addWidget(autoSaveCheckBox);
    // The stretch takes the spare width, which keeps the check box at the left edge and the three
    // buttons at the right.
    buttons->addStretch();
    okPushButton = make<QPushButton>(dialog, "okPushButton");
    okPushButton->setAutoDefault(true);
    // Makes Ok the button that Enter presses, unless another auto-default button has the focus.
    okPushButton->setDefault(true);
    cancelPushButton = make<QPushButton>(dialog, "cancelPushButton");
    applyPushButton = make<QPushButton>(dialog, "applyPushButton");
    buttons->addWidget(okPushButton);
    buttons->addWidget(cancelPushButton);
    buttons->addWidget(applyPushButton);
    mainLayout->addLayout(buttons);

    // ---- System ----
    systemTab = make<QWidget>(nullptr, "systemTab");
    QVBoxLayout* system = vBox(systemTab);
    generalGroupBox = make<QGroupBox>(systemTab, "generalGroupBox");
    QGridLayout* general = new QGridLayout(generalGroupBox);
    langLabel = make<QLabel>(generalGroupBox, "langLabel");
    langComboBox = make<QComboBox>(generalGroupBox, "langComboBox");
    // Three empty entries reserve the positions 0 to 2 that retranslateUi fills. They have to
    // exist first, because setItemText does nothing for an index that is not there.
    langComboBox->addItems({QString(), QString(), QString()});
    showHelpCheckBox = make<QCheckBox>(generalGroupBox, "showHelpCheckBox");
    fusionCheckBox = make<QCheckBox>(generalGroupBox, "fusionCheckBox");
    fusionCheckBox->setToolTip(QString());
    general->addWidget(langLabel, 0, 0);
    general->addWidget(langComboBox, 0, 1);
    general->addWidget(showHelpCheckBox, 1, 0, 1, 2);
    general->addWidget(fusionCheckBox, 2, 0, 1, 2);
    system->addWidget(generalGroupBox);

    videoGroupBox = make<QGroupBox>(systemTab, "videoGroupBox");
    QHBoxLayout* video = new QHBoxLayout(videoGroupBox);
    limitFpsCheckBox = make<QCheckBox>(videoGroupBox, "limitFpsCheckBox");
    fpsSpinBox = make<QSpinBox>(videoGroupBox, "fpsSpinBox");
    fpsSpinBox->setSpecialValueText(QString());
    // The range is set before the value because a spin box clamps what it is given. The arrows
    // move by 5, for example from 50 to 55, and from 198 they stop at 200; a typed value such as
    // 53 is accepted as well.
    fpsSpinBox->setRange(20, 200);
    fpsSpinBox->setSingleStep(5);
    fpsSpinBox->setValue(50);
    fpsSpinBox->setMinimumWidth(50);
    vsyncCheckBox = make<QCheckBox>(videoGroupBox, "vsyncCheckBox");
    // This text is fixed and not part of retranslateUi, so it reads the same in each language. The
    // star points to the note in label_5 about options that need a restart.
    vsyncCheckBox->setText("V-Sync*");
    vsyncCheckBox->setToolTip(QString());
    video->addWidget(limitFpsCheckBox);
    video->addWidget(fpsSpinBox);
    video->addStretch();
    video->addWidget(vsyncCheckBox);
    system->addWidget(videoGroupBox);

    soundGroupBox = make<QGroupBox>(systemTab, "soundGroupBox");
    QGridLayout* sound = new QGridLayout(soundGroupBox);
    srLabel = make<QLabel>(soundGroupBox, "srLabel");
    srComboBox = make<QComboBox>(soundGroupBox, "srComboBox");
    // Being editable, the box accepts a typed rate too, so its current text is not necessarily one
    // of the seven entries. Code that reads it should take the text, not the index.
    srComboBox->setEditable(true);
    srComboBox->addItems({"96000", "48000", "44100", "24000", "22050", "12000", "8000"});
    volumeLabel = make<QLabel>(soundGroupBox, "volumeLabel");
    muteCheckBox = make<QCheckBox>(soundGroupBox, "muteCheckBox");
    muteCheckBox->setEnabled(false);
    volumeSpinBox = make<QSpinBox>(soundGroupBox, "volumeSpinBox");
    volumeSpinBox->setRange(1, 7);
    volumeSpinBox->setValue(5);
    volumeSpinBox->setMinimumWidth(40);
    volumeSlider = make<QSlider>(soundGroupBox, "volumeSlider");
    volumeSlider->setOrientation(Qt::Horizontal);
    // Same range and starting value as volumeSpinBox, so a value copied from one to the other is
    // never clamped. Change both ranges together.
    volumeSlider->setRange(1, 7);
    // With Qt's default page step of 10, one click beside the handle would jump straight to an end
    // of the 1 to 7 range; a step of 1 moves it by one position.
    volumeSlider->setPageStep(1);
    volumeSlider->setValue(5);
    // With tracking on, valueChanged is emitted during a drag, not only when the handle is
    // released, so a slot connected to it runs for each position passed.
    volumeSlider->setTracking(true);
    volumeSlider->setTickPosition(QSlider::TicksAbove);
    volumeSlider->setTickInterval(1);
    volumeSlider->setMinimumWidth(120);
    warnLabel = make<QLabel>(soundGroupBox, "warnLabel");
    warnLabel->setStyleSheet("color: maroon");
    sound->addWidget(srLabel, 0, 0);
    sound->addWidget(srComboBox, 0, 1, 1, 2);
    sound->addWidget(volumeLabel, 1, 0);
    sound->addWidget(muteCheckBox, 1, 1);
    sound->addWidget(volumeSpinBox, 1, 2);
    sound->addWidget(volumeSlider, 1, 3);
    sound->addWidget(warnLabel, 1, 4);
    system->addWidget(soundGroupBox);

    uiGroupBox = make<QGroupBox>(systemTab, "uiGroupBox");
    QVBoxLayout* ui = vBox(uiGroupBox);
    selectedPlatformsCheckBox = make<QCheckBox>(uiGroupBox, "selectedPlatformsCheckBox");
    platformsListWidget = make<QListWidget>(uiGroupBox, "platformsListWidget");
    // Disabled to agree with selectedPlatformsCheckBox, which starts unticked.
    platformsListWidget->setEnabled(false);
    ui->addWidget(selectedPlatformsCheckBox);
    ui->addWidget(platformsListWidget);
    system->addWidget(uiGroupBox);
    label_5 = make<QLabel>(systemTab, "label_5");
    system->addWidget(label_5);
    // addTab gives the page its parent and so brings the controls on it into the dialog's object
    // tree. Until then the automatic slot connection could not find them. The title is empty here
    // and set by retranslateUi.
    configTabWidget->addTab(systemTab, QString());

    // ---- Window ----
    windowTab = make<QWidget>(nullptr, "windowTab");
    QVBoxLayout* window = vBox(windowTab);
    QHBoxLayout* preset = new QHBoxLayout;
    presetLabel = make<QLabel>(windowTab, "presetLabel");
    // Starts from a copy of the label's current font, so only the weight changes and family and
    // size stay as they were.
    QFont bold = presetLabel->font();
    bold.setBold(true);
    presetLabel->setFont(bold);
    presetComboBox = make<QComboBox>(windowTab, "presetComboBox");
    // Nine entries, of which the empty ones at 0 and 8 are filled by index in retranslateUi.
    // Entries 1 to 7 are the scales of fixedScaleComboBox in the same order, shifted by one: "2x"
    // is index 3 here and index 2 there. Adding or moving an entry means adjusting the fixed
    // indexes too.
    presetComboBox->addItems({QString(), "1x", "1.5x", "2x", "2.5x", "3x", "4x", "5x", QString()});
    preset->addWidget(presetLabel);
    preset->addWidget(presetComboBox);
    preset->addStretch();
    window->addLayout(preset);
    line_2 = hLine(windowTab, "line_2");
    window->addWidget(line_2);

    windowSizeGroupBox = make<QGroupBox>(windowTab, "windowSizeGroupBox");
    QGridLayout* size = new QGridLayout(windowSizeGroupBox);
    // Radio buttons exclude each other when they share a parent widget, so the parent passed to
    // make decides the group, not the layout cell. These three share windowSizeGroupBox and form
    // one choice, separate from the scaling buttons on the same page. None is ticked here, so the
    // group has no selection until one is set.
    autoSizeRadioButton = make<QRadioButton>(windowSizeGroupBox, "autoSizeRadioButton");
    userSizeRadioButton = make<QRadioButton>(windowSizeGroupBox, "userSizeRadioButton");
    preserveSizeCheckBox = make<QCheckBox>(windowSizeGroupBox, "preserveSizeCheckBox");
    preserveSizeCheckBox->setChecked(true);
    fixedSizeRadioButton = make<QRadioButton>(windowSizeGroupBox, "fixedSizeRadioButton");
    label_6 = make<QLabel>(windowSizeGroupBox, "label_6");
    widthLineEdit = make<QLineEdit>(windowSizeGroupBox, "widthLineEdit");
    widthLineEdit->setText("800");
    label_7 = make<QLabel>(windowSizeGroupBox, "label_7");
    heightLineEdit = make<QLineEdit>(windowSizeGroupBox, "heightLineEdit");
    heightLineEdit->setText("600");
    // The grid has five columns because the fixed-size row needs them: button, label, width,
    // label, height. The rows above fill the same width with spans, 5 in the first and 2 plus 3 in
    // the second.
    size->addWidget(autoSizeRadioButton, 0, 0, 1, 5);
    size->addWidget(userSizeRadioButton, 1, 0, 1, 2);
    size->addWidget(preserveSizeCheckBox, 1, 2, 1, 3);
    size->addWidget(fixedSizeRadioButton, 2, 0);
    size->addWidget(label_6, 2, 1);
    size->addWidget(widthLineEdit, 2, 2);
    size->addWidget(label_7, 2, 3);
    size->addWidget(heightLineEdit, 2, 4);
    window->addWidget(windowSizeGroupBox);

    scalingGroupBox = make<QGroupBox>(windowTab, "scalingGroupBox");
    QGridLayout* scaling = new QGridLayout(scalingGroupBox);
    fixedScaleRadioButton = make<QRadioButton>(scalingGroupBox, "fixedScaleRadioButton");
    fixedScaleComboBox = make<QComboBox>(scalingGroupBox, "fixedScaleComboBox");
    fixedScaleComboBox->setEditable(false);
    // Keep these in step with entries 1 to 7 of presetComboBox, which list the same scales.
    fixedScaleComboBox->addItems({"1x", "1.5x", "2x", "2.5x", "3x", "4x", "5x"});
    stretchRadioButton = make<QRadioButton>(scalingGroupBox, "stretchRadioButton");
    stretchPropIntRadioButton = make<QRadioButton>(scalingGroupBox, "stretchPropIntRadioButton");
    line_3 = hLine(scalingGroupBox, "line_3");
    aspectCheckBox = make<QCheckBox>(scalingGroupBox, "aspectCheckBox");
    scaling->addWidget(fixedScaleRadioButton, 0, 0);
    scaling->addWidget(fixedScaleComboBox, 0, 1);
    scaling->addWidget(stretchRadioButton, 1, 0, 1, 2);
    scaling->addWidget(stretchPropIntRadioButton, 2, 0, 1, 2);
    scaling->addWidget(line_3, 3, 0, 1, 2);
    scaling->addWidget(aspectCheckBox, 4, 0, 1, 2);

    arOnGroupBox = make<QGroupBox>(scalingGroupBox, "arOnGroupBox");
    QGridLayout* arOn = new QGridLayout(arOnGroupBox);
    wideLabel = make<QLabel>(arOnGroupBox, "wideLabel");
    wideComboBox = make<QComboBox>(arOnGroupBox, "wideComboBox");
    // The third entry is an empty place for the translated "Custom" text; the two ratios are the
    // same in each language.
    wideComboBox->addItems({"4:3", "16:9", QString()});
    label_3 = make<QLabel>(arOnGroupBox, "label_3");
    customFormatLineEdit = make<QLineEdit>(arOnGroupBox, "customFormatLineEdit");
    // The mask is set before the text, so the text is fitted to it: one digit, a fixed point and
    // up to three decimals, which "1.666" fills exactly. The largest value that can be entered is
    // 9.999. A "0" in a mask allows a digit without requiring it, so a shorter entry such as "1.3"
    // is possible.
    customFormatLineEdit->setInputMask("0.000");
    customFormatLineEdit->setText("1.666");
    arOn->addWidget(wideLabel, 0, 0);
    arOn->addWidget(wideComboBox, 0, 1);
    arOn->addWidget(label_3, 1, 0);
    arOn->addWidget(customFormatLineEdit, 1, 1);
    scaling->addWidget(arOnGroupBox, 5, 0, 1, 2);

    // A box of its own inside scalingGroupBox, which gives its two radio buttons a different
    // parent. Placed directly in the outer box, they would join the scaling choice, and ticking
    // one would untick the scale mode.
    arOffgroupBox = make<QGroupBox>(scalingGroupBox, "arOffgroupBox");
    QVBoxLayout* arOff = vBox(arOffgroupBox);
    adaptArRadioButton = make<QRadioButton>(arOffgroupBox, "adaptArRadioButton");
    sqrArRadioButton = make<QRadioButton>(arOffgroupBox, "sqrArRadioButton");
    arOff->addWidget(adaptArRadioButton);
    arOff->addWidget(sqrArRadioButton);
    scaling->addWidget(arOffgroupBox, 6, 0, 1, 2);
    window->addWidget(scalingGroupBox);
    grayBackgroundCheckBox = make<QCheckBox>(windowTab, "grayBackgroundCheckBox");
    window->addWidget(grayBackgroundCheckBox);
    // Absorbs spare height at the bottom, so the groups stay together at the top when the dialog
    // is enlarged.
    window->addStretch();
    configTabWidget->addTab(windowTab, QString());

    // ---- Debugger ----
    debugTab = make<QWidget>(nullptr, "debugTab");
    QVBoxLayout* debug = vBox(debugTab);
    debugOnGroupBox = make<QGroupBox>(debugTab, "debugOnGroupBox");
    QVBoxLayout* debugOn = vBox(debugOnGroupBox);
    debugHltCheckBox = make<QCheckBox>(debugOnGroupBox, "debugHltCheckBox");
    debugIllegalCheckBox = make<QCheckBox>(debugOnGroupBox, "debugIllegalCheckBox");
    debugOn->addWidget(debugHltCheckBox);
    debugOn->addWidget(debugIllegalCheckBox);
    debug->addWidget(debugOnGroupBox);
    mnemonicsGroupBox = make<QGroupBox>(debugTab, "mnemonicsGroupBox");
    QVBoxLayout* mnemonics = vBox(mnemonicsGroupBox);
    upper8080checkBox = make<QCheckBox>(mnemonicsGroupBox, "upper8080checkBox");
    upper8080checkBox->setChecked(true);
    upperZ80checkBox = make<QCheckBox>(mnemonicsGroupBox, "upperZ80checkBox");
    forceZ80checkBox = make<QCheckBox>(mnemonicsGroupBox, "forceZ80checkBox");
    mnemonics->addWidget(upper8080checkBox);
    mnemonics->addWidget(upperZ80checkBox);
    mnemonics->addWidget(forceZ80checkBox);
    debug->addWidget(mnemonicsGroupBox);
    controlGroupBox = make<QGroupBox>(debugTab, "controlGroupBox");
    QVBoxLayout* control = vBox(controlGroupBox);
    swapF5F9checkBox = make<QCheckBox>(controlGroupBox, "swapF5F9checkBox");
    control->addWidget(swapF5F9checkBox);
    // Nested in controlGroupBox to hold the code page choice. Its three radio buttons are
    // exclusive among themselves because this box is their parent.
    groupBox = make<QGroupBox>(controlGroupBox, "groupBox");
    QHBoxLayout* codePage = new QHBoxLayout(groupBox);
    rkCodePageRadioButton = make<QRadioButton>(groupBox, "rkCodePageRadioButton");
    koi8CodePageRadioButton = make<QRadioButton>(groupBox, "koi8CodePageRadioButton");
    codePage->addWidget(rkCodePageRadioButton);
    codePage->addWidget(koi8CodePageRadioButton);
    asciiCodePageRadioButton = make<QRadioButton>(groupBox, "asciiCodePageRadioButton");
    codePage->addWidget(asciiCodePageRadioButton);
    control->addWidget(groupBox);
    resetKeysCheckBox = make<QCheckBox>(controlGroupBox, "resetKeysCheckBox");
    resetKeysCheckBox->setChecked(true);
    control->addWidget(resetKeysCheckBox);
    debug->addWidget(controlGroupBox);
    debug->addStretch();
    configTabWidget->addTab(debugTab, QString());

    // ---- Screen ----
    screenTab = make<QWidget>(nullptr, "screenTab");
    QVBoxLayout* screen = vBox(screenTab);
    colorGroupBox = make<QGroupBox>(screenTab, "colorGroupBox");
    QVBoxLayout* color = vBox(colorGroupBox);
    color2RadioButton = make<QRadioButton>(colorGroupBox, "color2RadioButton");
    color2RadioButton->setText("Color 2");
    color3RadioButton = make<QRadioButton>(colorGroupBox, "color3RadioButton");
    color3RadioButton->setText("Color 3");
    bwRadioButton = make<QRadioButton>(colorGroupBox, "bwRadioButton");
    // The doubled ampersand shows as a single one. A lone "&" in a button text would be taken as
    // the marker for a keyboard shortcut and disappear from the label.
    bwRadioButton->setText("Black && white");
    bw2RadioButton = make<QRadioButton>(colorGroupBox, "bw2RadioButton");
    bw2RadioButton->setText("Black && white 2");
    color1RadioButton = make<QRadioButton>(colorGroupBox, "color1RadioButton");
    color1RadioButton->setText("Color 1");
    // This list decides the order on screen, which differs from the order of creation above: the
    // two black and white modes come first, then colors 1 to 3. Their texts are fixed, so
    // retranslateUi does not touch them.
    for (QRadioButton* button :
         {bwRadioButton, bw2RadioButton, color1RadioButton, color2RadioButton, color3RadioButton})
        color->addWidget(button);
    screen->addWidget(colorGroupBox);
    mixingGroupBox = make<QGroupBox>(screenTab, "mixingGroupBox");
    QVBoxLayout* mixing = vBox(mixingGroupBox);
    mixingOffRadioButton = make<QRadioButton>(mixingGroupBox, "mixingOffRadioButton");
    mixingAverageRadioButton = make<QRadioButton>(mixingGroupBox, "mixingAverageRadioButton");
    mixingMixRadioButton = make<QRadioButton>(mixingGroupBox, "mixingMixRadioButton");
    mixingInterlaceRadioButton = make<QRadioButton>(mixingGroupBox, "mixingInterlaceRadioButton");
    mixingScanlineRadioButton = make<QRadioButton>(mixingGroupBox, "mixingScanlineRadioButton");
    for (QRadioButton* button : {mixingOffRadioButton, mixingAverageRadioButton, mixingMixRadioButton,
                                 mixingInterlaceRadioButton, mixingScanlineRadioButton})
        mixing->addWidget(button);
    screen->addWidget(mixingGroupBox);
    smoothingGroupBox = make<QGroupBox>(screenTab, "smoothingGroupBox");
    QGridLayout* smoothing = new QGridLayout(smoothingGroupBox);
    smoothingNearestRadioButton = make<QRadioButton>(smoothingGroupBox, "smoothingNearestRadioButton");
    smoothingSharpRadioButton = make<QRadioButton>(smoothingGroupBox, "smoothingSharpRadioButton");
    smoothingBilinearRadioButton = make<QRadioButton>(smoothingGroupBox, "smoothingBilinearRadioButton");
    smoothingCustomRadioButton = make<QRadioButton>(smoothingGroupBox, "smoothingCustomRadioButton");
    // Starts without entries, so its current index is -1 and its current text empty until the list
    // is filled. It shares a grid row with smoothingCustomRadioButton.
    shaderComboBox = make<QComboBox>(smoothingGroupBox, "shaderComboBox");
    desaturateCheckBox = make<QCheckBox>(smoothingGroupBox, "desaturateCheckBox");
    smoothing->addWidget(smoothingNearestRadioButton, 0, 0, 1, 2);
    smoothing->addWidget(smoothingSharpRadioButton, 1, 0, 1, 2);
    smoothing->addWidget(smoothingBilinearRadioButton, 2, 0, 1, 2);
    smoothing->addWidget(smoothingCustomRadioButton, 3, 0);
    smoothing->addWidget(shaderComboBox, 3, 1);
    smoothing->addWidget(desaturateCheckBox, 4, 0, 1, 2);
    screen->addWidget(smoothingGroupBox);
    altFontCheckBox = make<QCheckBox>(screenTab, "altFontCheckBox");
    cropCheckBox = make<QCheckBox>(screenTab, "cropCheckBox");
    screen->addWidget(altFontCheckBox);
    screen->addWidget(cropCheckBox);
    screen->addStretch();
    configTabWidget->addTab(screenTab, QString());

    // ---- Tape ----
    tapeTab = make<QWidget>(nullptr, "tapeTab");
    QGridLayout* tape = new QGridLayout(tapeTab);
    label_9 = make<QLabel>(tapeTab, "label_9");
    wavChannelComboBox = make<QComboBox>(tapeTab, "wavChannelComboBox");
    // Empty places again: retranslateUi names positions 0, 1 and 2 Left, Right and Mix, so the
    // number and order must match.
    wavChannelComboBox->addItems({QString(), QString(), QString()});
    speedUpCheckBox = make<QCheckBox>(tapeTab, "speedUpCheckBox");
    speedUpSpinBox = make<QSpinBox>(tapeTab, "speedUpSpinBox");
    // No value is set after this. A new spin box holds 0, and the range lifts that to the minimum,
    // so the control starts at 2.
    speedUpSpinBox->setRange(2, 12);
    tapeRedirectCheckBox = make<QCheckBox>(tapeTab, "tapeRedirectCheckBox");
    muteTapeCheckBox = make<QCheckBox>(tapeTab, "muteTapeCheckBox");
    tapeSuppressOpeningCheckBox = make<QCheckBox>(tapeTab, "tapeSuppressOpeningCheckBox");
    tapeMultiblockCheckBox = make<QCheckBox>(tapeTab, "tapeMultiblockCheckBox");
    tape->addWidget(label_9, 0, 0);
    tape->addWidget(wavChannelComboBox, 0, 1);
    tape->addWidget(speedUpCheckBox, 1, 0);
    tape->addWidget(speedUpSpinBox, 1, 1);
    tape->addWidget(tapeRedirectCheckBox, 2, 0, 1, 2);
    tape->addWidget(muteTapeCheckBox, 3, 0, 1, 2);
    tape->addWidget(tapeSuppressOpeningCheckBox, 4, 0, 1, 2);
    tape->addWidget(tapeMultiblockCheckBox, 5, 0, 1, 2);
    // The controls use rows 0 to 5. Giving the empty row 6 the only stretch sends spare height
    // there and keeps the others packed at the top. A control added in row 6 requires moving this
    // down.
    tape->setRowStretch(6, 1);
    configTabWidget->addTab(tapeTab, QString());

    // ---- Keyboard ----
    keybTab = make<QWidget>(nullptr, "keybTab");
    QVBoxLayout* keyb = vBox(keybTab);
    layoutGroupBox = make<QGroupBox>(keybTab, "layoutGroupBox");
    QVBoxLayout* layout = vBox(layoutGroupBox);
    qwertyRadioButton = make<QRadioButton>(layoutGroupBox, "qwertyRadioButton");
    qwertyRadioButton->setText("Qwerty");
    jcukenRadioButton = make<QRadioButton>(layoutGroupBox, "jcukenRadioButton");
    smartRadioButton = make<QRadioButton>(layoutGroupBox, "smartRadioButton");
    layout->addWidget(qwertyRadioButton);
    layout->addWidget(jcukenRadioButton);
    layout->addWidget(smartRadioButton);
    keyb->addWidget(layoutGroupBox);
    // A second box on the page, so the keyboard type is chosen independently of the layout above.
    kbdTypeGroupBox = make<QGroupBox>(keybTab, "kbdTypeGroupBox");
    QVBoxLayout* kbdType = vBox(kbdTypeGroupBox);
    kbdOriginalRadioButton = make<QRadioButton>(kbdTypeGroupBox, "kbdOriginalRadioButton");
    kbdRamfosRadioButton = make<QRadioButton>(kbdTypeGroupBox, "kbdRamfosRadioButton");
    kbdRamfosRadioButton->setText("RAMFOS (MX)");
    kbdLikRadioButton = make<QRadioButton>(kbdTypeGroupBox, "kbdLikRadioButton");
    kbdEurekaRadioButton = make<QRadioButton>(kbdTypeGroupBox, "kbdEurekaRadioButton");
    kbdEurekaRadioButton->setText("Eureka");
    for (QRadioButton* button : {kbdOriginalRadioButton, kbdRamfosRadioButton, kbdLikRadioButton, kbdEurekaRadioButton})
        kbdType->addWidget(button);
    keyb->addWidget(kbdTypeGroupBox);
    numpadJoystickCheckBox = make<QCheckBox>(keybTab, "numpadJoystickCheckBox");
    downAsNumpad5CheckBox = make<QCheckBox>(keybTab, "downAsNumpad5CheckBox");
    upAsNumpad5CheckBox = make<QCheckBox>(keybTab, "upAsNumpad5CheckBox");
    keyb->addWidget(numpadJoystickCheckBox);
    keyb->addWidget(downAsNumpad5CheckBox);
    keyb->addWidget(upAsNumpad5CheckBox);
    keyb->addStretch();
    configTabWidget->addTab(keybTab, QString());

    // ---- Misc. ----
    miscTab = make<QWidget>(nullptr, "miscTab");
    QVBoxLayout* misc = vBox(miscTab);
    fastResetCheckBox = make<QCheckBox>(miscTab, "fastResetCheckBox");
    ayStereoCheckBox = make<QCheckBox>(miscTab, "ayStereoCheckBox");
    gsStereoCheckBox = make<QCheckBox>(miscTab, "gsStereoCheckBox");
    misc->addWidget(fastResetCheckBox);
    misc->addWidget(ayStereoCheckBox);
    misc->addWidget(gsStereoCheckBox);
    misc->addStretch();
    configTabWidget->addTab(miscTab, QString());

    // Runs after the last page is added, because it uses the member pointers without checking them
    // and looks up each tab by its page.
    retranslateUi(dialog);
    // Cancel is connected by hand, since the dialog class declares no on_cancelPushButton_clicked
    // slot. reject hides the dialog without deleting it, so it can be shown again. Ok and Apply
    // have named slots and are handled by the connection below.
    QObject::connect(cancelPushButton, &QPushButton::clicked, dialog, &QDialog::reject);
    configTabWidget->setCurrentIndex(0);
    srComboBox->setCurrentIndex(0);
    // Searches the dialog's children for names matching its on_name_signal slots. It has to stay
    // last: a control created after it would not be connected, and values set after it would
    // already call the slots. A slot that matches no child only causes a warning at run time.
    QMetaObject::connectSlotsByName(dialog);
}

// Sets texts only, so it can be repeated after a language change without altering values, ticks or
// the current index of a combo box. It needs setupUi to have run far enough to create the widgets.
// Controls missing from it, such as "Qwerty" or the scale lists, got a fixed text at creation. A
// new control with translatable text needs a line here as well.
void Ui_SettingsDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(tr("Settings"));
    autoSaveCheckBox->setText(tr("Auto save"));
    okPushButton->setText(tr("Ok"));
    cancelPushButton->setText(tr("Cancel"));
    applyPushButton->setText(tr("Apply"));

    generalGroupBox->setTitle(tr("General"));
    langLabel->setText(tr("Language* :"));
    langComboBox->setItemText(0, tr("System default"));
    langComboBox->setItemText(1, tr("English"));
    langComboBox->setItemText(2, tr("Russian"));
    showHelpCheckBox->setText(tr("Show platform help on startup"));
    fusionCheckBox->setText(tr("Fusion UI style (may be necessary for dark theme)*"));
    videoGroupBox->setTitle(tr("Video"));
    limitFpsCheckBox->setText(tr("Limit FPS to:"));
    soundGroupBox->setTitle(tr("Sound"));
    srLabel->setText(tr("Sample rate* :"));
    volumeLabel->setText(tr("Volume:"));
    muteCheckBox->setText(tr("Mute"));
    warnLabel->setText(tr("Not recommended!"));
    uiGroupBox->setTitle(tr("User interface"));
    selectedPlatformsCheckBox->setText(tr("Show selected platforms only*"));
    // Explains the star in texts on this page, such as "Language* :". An option that takes effect
    // only after a restart should carry the star in its own text.
    label_5->setText(tr("* Options marked by \"*\" take effect after emulator restart"));

    presetLabel->setText(tr("Window preset:"));
    presetComboBox->setItemText(0, tr("- None -"));
    // Index 8 is the last of the nine presets. If scales are added to the list in setupUi, this
    // number has to move with the end of the list, or a scale would be overwritten.
    presetComboBox->setItemText(8, tr("Resizable"));
    windowSizeGroupBox->setTitle(tr("Window size"));
    autoSizeRadioButton->setText(tr("Auto size"));
    userSizeRadioButton->setText(tr("User-changeable"));
    preserveSizeCheckBox->setText(tr("Preserve user-changeable size"));
    fixedSizeRadioButton->setText(tr("Fixed:"));
    label_6->setText(tr("Width:"));
    label_7->setText(tr("Height:"));
    scalingGroupBox->setTitle(tr("Scaling"));
    fixedScaleRadioButton->setText(tr("Fixed scale:"));
    stretchRadioButton->setText(tr("Stretch to window"));
    stretchPropIntRadioButton->setText(tr("Fit to window with integer scale factor"));
    aspectCheckBox->setText(tr("Exact original aspect ratio"));
    arOnGroupBox->setTitle(tr("Exact aspect ratio ON mode settings"));
    wideLabel->setText(tr("Screen format:"));
    wideComboBox->setItemText(2, tr("Custom"));
    label_3->setText(tr("Custom format:"));
    arOffgroupBox->setTitle(tr("Exact aspect ratio OFF mode settings"));
    adaptArRadioButton->setText(tr("Adaptive AR (integer scale)"));
    sqrArRadioButton->setText(tr("Square pixels (1:1)"));
    grayBackgroundCheckBox->setText(tr("Gray background"));

    debugOnGroupBox->setTitle(tr("Debug on"));
    debugHltCheckBox->setText(tr("HLT"));
    debugIllegalCheckBox->setText(tr("Illegal 8080 instructions"));
    mnemonicsGroupBox->setTitle(tr("Mnemonics (all platforms)"));
    upper8080checkBox->setText(tr("8080 upper case mnemonics"));
    upperZ80checkBox->setText(tr("Z80 upper case mnemonics"));
    forceZ80checkBox->setText(tr("Use Z80 mnemonics for 8080"));
    controlGroupBox->setTitle(tr("Control (all platforms)"));
    swapF5F9checkBox->setText(tr("Swap F5 and F9 (VS like)"));
    // Qt recognises the markup and shows the tooltip as rich text, which wraps long lines. The
    // tags are part of the lookup key, so a translation must be stored under the whole string.
    swapF5F9checkBox->setToolTip(tr("<html><head/><body><p>Use F5 for \"Run\" and F9 for \"Set breakpoint\"</p></body></html>"));
    groupBox->setTitle(tr("Code page"));
    rkCodePageRadioButton->setText(tr("RK-86"));
    koi8CodePageRadioButton->setText(tr("KOI-8"));
    asciiCodePageRadioButton->setText(tr("ASCII"));
    resetKeysCheckBox->setText(tr("Reset pressed keys on leaving debugger"));

    // Only the title is translated for this box; the five buttons keep the texts given in setupUi.
    colorGroupBox->setTitle(tr("Color mode"));
    mixingGroupBox->setTitle(tr("Field mixing"));
    mixingOffRadioButton->setText(tr("Off"));
    mixingAverageRadioButton->setText(tr("Average (old method)"));
    mixingMixRadioButton->setText(tr("Mix (noflick)"));
    mixingInterlaceRadioButton->setText(tr("Interlace"));
    mixingScanlineRadioButton->setText(tr("Scanline"));
    smoothingGroupBox->setTitle(tr("Smoothing / post-processing"));
    smoothingNearestRadioButton->setText(tr("Nearest"));
    smoothingSharpRadioButton->setText(tr("Sharp (smooth pixel edges)"));
    smoothingBilinearRadioButton->setText(tr("Bilinear"));
    smoothingCustomRadioButton->setText(tr("Custom shader:"));
    desaturateCheckBox->setText(tr("Desaturate"));
    // The escapes stand for the multiplication sign, so the label reads 8×16, 8×12, 8×8 while the
    // source line stays plain ASCII.
    altFontCheckBox->setText(tr("Alternate font (8\u00d716, 8\u00d712, 8\u00d78)"));
    cropCheckBox->setText(tr("Show visible area"));

    label_9->setText(tr("WAV file channel:"));
    wavChannelComboBox->setItemText(0, tr("Left"));
    wavChannelComboBox->setItemText(1, tr("Right"));
    wavChannelComboBox->setItemText(2, tr("Mix"));
    speedUpCheckBox->setText(tr("Speed up while playing wav, times"));
    tapeRedirectCheckBox->setText(tr("Redirect tape calls to file"));
    muteTapeCheckBox->setText(tr("Mute tape output"));
    tapeSuppressOpeningCheckBox->setText(tr("Suppress file opening on reset"));
    tapeMultiblockCheckBox->setText(tr("Load multiblock files"));

    layoutGroupBox->setTitle(tr("Layout"));
    jcukenRadioButton->setText(tr("Jcuken"));
    smartRadioButton->setText(tr("\"Smart\" layout"));
    kbdTypeGroupBox->setTitle(tr("Keyboard type"));
    kbdOriginalRadioButton->setText(tr("Original"));
    kbdLikRadioButton->setText(tr("Lik"));
    numpadJoystickCheckBox->setText(tr("Joystick on numpad only"));
    // The compiler joins the two literals before the call, so this is one translation key. The
    // space at the end of the first part keeps "of" and "combining" apart.
    numpadJoystickCheckBox->setToolTip(tr("Joystick only assigned to arrow keys, 5 and Ins on the numpad instead of "
                                          "combining with keyboard arrows, Space and Enter"));
    downAsNumpad5CheckBox->setText(tr("Down key acts as Numpad 5 (Menu)"));
    upAsNumpad5CheckBox->setText(tr("Up key acts as Numpad 5 (Menu)"));

    fastResetCheckBox->setText(tr("Fast reset"));
    ayStereoCheckBox->setText(tr("AY stereo mode (ABC)"));
    gsStereoCheckBox->setText(tr("GS Stereo mode"));

    // Each tab is found through its page and not by a fixed number, so the pages can be reordered
    // in setupUi without changes here. For a page that was not added, indexOf gives -1 and the
    // call has no effect.
    configTabWidget->setTabText(configTabWidget->indexOf(systemTab), tr("System"));
    configTabWidget->setTabText(configTabWidget->indexOf(windowTab), tr("Window"));
    configTabWidget->setTabText(configTabWidget->indexOf(debugTab), tr("Debugger"));
    configTabWidget->setTabText(configTabWidget->indexOf(screenTab), tr("Screen"));
    configTabWidget->setTabText(configTabWidget->indexOf(tapeTab), tr("Tape"));
    configTabWidget->setTabText(configTabWidget->indexOf(keybTab), tr("Keyboard"));
    configTabWidget->setTabText(configTabWidget->indexOf(miscTab), tr("Misc."));
}
