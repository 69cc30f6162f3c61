// The settings dialog: seven tabs over the option store. It is modeless and lives as long
// as the main window that created it; the main window re-reads the options into it at
// every platform start and after every menu command that changes one.

#ifndef OVRIX_SETTINGSDIALOG_H
#define OVRIX_SETTINGSDIALOG_H

#include <QDialog>
#include <QString>

#include "gui/OptionStore.h"

class MainWindow;
class QAbstractButton;
class QRadioButton;
class QWidget;
class Ui_SettingsDialog;

class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget* mainWindow);
    ~SettingsDialog() override;

    // At every platform start: the running options are read, the stored ones loaded and
    // sent to the platform, and the form shows the result.
    void initConfig();
    // Shows the dialog with the running values, without waiting.
    void execute();
    // Re-reads the running values into the map and the form.
    void updateConfig();
    // Writes the map to the user settings.
    void saveConfig();
    QString getOptionValue(const QString& key);

    void resetPlatformOptions();
    void resetAllOptions();

    void fillControlValues();
    void fillEnabledPlatformList();
    void saveEnabledPlatformList();

    OptionStore& store() { return m_store; }
    Ui_SettingsDialog* form() const { return m_ui; }

signals:
    // After a reset: what the main window shows from the settings (recent files) is stale.
    void settingsReset();

public slots:
    void onResetShowHelp();

private slots:
    void on_volumeSpinBox_valueChanged(int value);
    void on_presetComboBox_currentIndexChanged(int index);
    void on_fixedSizeRadioButton_toggled(bool on);
    void on_autoSizeRadioButton_toggled(bool on);
    void on_userSizeRadioButton_toggled(bool on);
    void on_fixedScaleRadioButton_toggled(bool on);
    void on_stretchRadioButton_toggled(bool on);
    void on_stretchPropIntRadioButton_toggled(bool on);
    void on_aspectCheckBox_toggled(bool on);
    void on_applyPushButton_clicked();
    void on_speedUpCheckBox_toggled(bool on);
    void on_okPushButton_clicked();
    void on_limitFpsCheckBox_toggled(bool on);
    void on_volumeSlider_valueChanged(int value);
    void on_fixedScaleComboBox_currentIndexChanged(int index);
    void on_smoothingNearestRadioButton_toggled(bool on);
    void on_smoothingBilinearRadioButton_toggled(bool on);
    void on_smoothingSharpRadioButton_toggled(bool on);
    void on_smoothingCustomRadioButton_toggled(bool on);
    void on_shaderComboBox_currentIndexChanged(int index);
    void on_selectedPlatformsCheckBox_toggled(bool on);

private:
    void adjustPresetComboBoxState();
    void readRunningConfig();
    void applyControls(bool& restartNeeded);
    void fillColorModes();
    void applyColorMode();

    // Bindings of one control to one option.
    void fillBool(QAbstractButton* box, const QString& key);
    void applyBool(QAbstractButton* box, const QString& key);
    void fillConditionalBool(QAbstractButton* box, const QString& key);
    void applyConditionalBool(QAbstractButton* box, const QString& key);
    struct RadioValue {
        QRadioButton* button;
        const char* value;
    };
    void fillRadios(std::initializer_list<RadioValue> radios, const QString& value);
    // The ticked button's value; empty when none is ticked.
    static QString tickedValue(std::initializer_list<RadioValue> radios);

    Ui_SettingsDialog* m_ui;
    MainWindow* m_mainWindow;
    OptionStore m_store;
    bool m_presetGuard = true;
};

#endif // OVRIX_SETTINGSDIALOG_H
