// The hardware options of one platform group, in a modal dialog with Defaults, OK and
// Cancel. The option panels themselves come with the settings dialog; until a group has
// one, the dialog offers nothing to change.

#ifndef OVRIX_PLATFORMCONFIGDIALOG_H
#define OVRIX_PLATFORMCONFIGDIALOG_H

#include <QDialog>
#include <QString>

class QPushButton;
class QVBoxLayout;

class PlatformConfigDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PlatformConfigDialog(QWidget* parent = nullptr);

    static QString getGroupName(const QString& platformName);
    static bool hasConfig(const QString& platformName);
    // True when the user pressed OK.
    bool configure(const QString& platformName);

private slots:
    void onDefaults();

private:
    QVBoxLayout* m_layout = nullptr;
    QPushButton* m_defaultsButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

#endif // OVRIX_PLATFORMCONFIGDIALOG_H
