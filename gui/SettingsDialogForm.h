// The settings dialog's form: one pointer per widget, built by setupUi and labelled by
// retranslateUi, as a form compiled by the toolkit would be. The object names are the ones
// the dialog's slots are connected by.

#ifndef OVRIX_SETTINGSDIALOGFORM_H
#define OVRIX_SETTINGSDIALOGFORM_H

class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QWidget;

class Ui_SettingsDialog
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QTabWidget* configTabWidget;
    QFrame* line;
    QCheckBox* autoSaveCheckBox;
    QPushButton* okPushButton;
    QPushButton* cancelPushButton;
    QPushButton* applyPushButton;

    // System
    QWidget* systemTab;
    QGroupBox* generalGroupBox;
    QLabel* langLabel;
    QComboBox* langComboBox;
    QCheckBox* showHelpCheckBox;
    QCheckBox* fusionCheckBox;
    QGroupBox* videoGroupBox;
    QCheckBox* limitFpsCheckBox;
    QSpinBox* fpsSpinBox;
    QCheckBox* vsyncCheckBox;
    QGroupBox* soundGroupBox;
    QLabel* srLabel;
    QComboBox* srComboBox;
    QLabel* volumeLabel;
    QCheckBox* muteCheckBox;
    QSpinBox* volumeSpinBox;
    QSlider* volumeSlider;
    QLabel* warnLabel;
    QGroupBox* uiGroupBox;
    QCheckBox* selectedPlatformsCheckBox;
    QListWidget* platformsListWidget;
    QLabel* label_5;

    // Window
    QWidget* windowTab;
    QLabel* presetLabel;
    QComboBox* presetComboBox;
    QFrame* line_2;
    QGroupBox* windowSizeGroupBox;
    QRadioButton* autoSizeRadioButton;
    QRadioButton* userSizeRadioButton;
    QCheckBox* preserveSizeCheckBox;
    QRadioButton* fixedSizeRadioButton;
    QLabel* label_6;
    QLineEdit* widthLineEdit;
    QLabel* label_7;
    QLineEdit* heightLineEdit;
    QGroupBox* scalingGroupBox;
    QRadioButton* fixedScaleRadioButton;
    QComboBox* fixedScaleComboBox;
    QRadioButton* stretchRadioButton;
    QRadioButton* stretchPropIntRadioButton;
    QFrame* line_3;
    QCheckBox* aspectCheckBox;
    QGroupBox* arOnGroupBox;
    QLabel* wideLabel;
    QComboBox* wideComboBox;
    QLabel* label_3;
    QLineEdit* customFormatLineEdit;
    QGroupBox* arOffgroupBox;
    QRadioButton* adaptArRadioButton;
    QRadioButton* sqrArRadioButton;
    QCheckBox* grayBackgroundCheckBox;

    // Debugger
    QWidget* debugTab;
    QGroupBox* debugOnGroupBox;
    QCheckBox* debugHltCheckBox;
    QCheckBox* debugIllegalCheckBox;
    QGroupBox* mnemonicsGroupBox;
    QCheckBox* upper8080checkBox;
    QCheckBox* upperZ80checkBox;
    QCheckBox* forceZ80checkBox;
    QGroupBox* controlGroupBox;
    QCheckBox* swapF5F9checkBox;
    QGroupBox* groupBox;
    QRadioButton* rkCodePageRadioButton;
    QRadioButton* koi8CodePageRadioButton;
    QRadioButton* asciiCodePageRadioButton;
    QCheckBox* resetKeysCheckBox;

    // Screen
    QWidget* screenTab;
    QGroupBox* colorGroupBox;
    QRadioButton* color1RadioButton;
    QRadioButton* color2RadioButton;
    QRadioButton* color3RadioButton;
    QRadioButton* bwRadioButton;
    QRadioButton* bw2RadioButton;
    QGroupBox* mixingGroupBox;
    QRadioButton* mixingOffRadioButton;
    QRadioButton* mixingAverageRadioButton;
    QRadioButton* mixingMixRadioButton;
    QRadioButton* mixingInterlaceRadioButton;
    QRadioButton* mixingScanlineRadioButton;
    QGroupBox* smoothingGroupBox;
    QRadioButton* smoothingNearestRadioButton;
    QRadioButton* smoothingSharpRadioButton;
    QRadioButton* smoothingBilinearRadioButton;
    QRadioButton* smoothingCustomRadioButton;
    QComboBox* shaderComboBox;
    QCheckBox* desaturateCheckBox;
    QCheckBox* altFontCheckBox;
    QCheckBox* cropCheckBox;

    // Tape
    QWidget* tapeTab;
    QLabel* label_9;
    QComboBox* wavChannelComboBox;
    QCheckBox* speedUpCheckBox;
    QSpinBox* speedUpSpinBox;
    QCheckBox* tapeRedirectCheckBox;
    QCheckBox* muteTapeCheckBox;
    QCheckBox* tapeSuppressOpeningCheckBox;
    QCheckBox* tapeMultiblockCheckBox;

    // Keyboard
    QWidget* keybTab;
    QGroupBox* layoutGroupBox;
    QRadioButton* qwertyRadioButton;
    QRadioButton* jcukenRadioButton;
    QRadioButton* smartRadioButton;
    QGroupBox* kbdTypeGroupBox;
    QRadioButton* kbdOriginalRadioButton;
    QRadioButton* kbdRamfosRadioButton;
    QRadioButton* kbdLikRadioButton;
    QRadioButton* kbdEurekaRadioButton;
    QCheckBox* numpadJoystickCheckBox;
    QCheckBox* downAsNumpad5CheckBox;
    QCheckBox* upAsNumpad5CheckBox;

    // Misc.
    QWidget* miscTab;
    QCheckBox* fastResetCheckBox;
    QCheckBox* ayStereoCheckBox;
    QCheckBox* gsStereoCheckBox;
};

#endif // OVRIX_SETTINGSDIALOGFORM_H
