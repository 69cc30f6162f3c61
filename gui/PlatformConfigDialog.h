// The hardware options of one platform group, in a modal dialog with Defaults, OK and
// Cancel; OK saves the panel's options.

#ifndef OVRIX_PLATFORMCONFIGDIALOG_H
#define OVRIX_PLATFORMCONFIGDIALOG_H

#include <QDialog>
#include <QString>

class ConfigWidget;
class QPushButton;
class QVBoxLayout;

class PlatformConfigDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PlatformConfigDialog(QWidget* parent = nullptr);

    static QString getGroupName(const QString& platformName);
    static bool hasConfig(const QString& platformName);
    // True when the user pressed OK and the options changed: the platform must be built
    // again to take them.
    bool configure(const QString& platformName);
    ConfigWidget* panel() const { return m_panel; }
    ConfigWidget* storagePanel() const { return m_storagePanel; }

private slots:
    void onDefaults();

private:
    QVBoxLayout* m_layout = nullptr;
    ConfigWidget* m_panel = nullptr;
    ConfigWidget* m_storagePanel = nullptr;
    QPushButton* m_defaultsButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

#endif // OVRIX_PLATFORMCONFIGDIALOG_H
