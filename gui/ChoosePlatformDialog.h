// The platform chooser: the modal list from which the user picks the machine to run.

#ifndef OVRIX_CHOOSEPLATFORMDIALOG_H
#define OVRIX_CHOOSEPLATFORMDIALOG_H

#include <vector>

#include <QDialog>
#include <QString>

#include "core/PlatformInfo.h"

class QCheckBox;
class QListWidget;
class QPushButton;

class ChoosePlatformDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ChoosePlatformDialog(QWidget* parent = nullptr);

    // Preselects row index; on OK stores the chosen row in index, clears newWindow and,
    // with "Set as default" ticked, saves the choice. False on cancel, both left alone.
    bool execute(std::vector<PlatformInfo>& platforms, int& index, bool& newWindow, const QString& text = QString(),
                 bool flag = false);

    QListWidget* platformListWidget() const { return m_platformListWidget; }
    QCheckBox* defaultCheckBox() const { return m_defaultCheckBox; }
    QPushButton* okPushButton() const { return m_okPushButton; }

private slots:
    void on_platformListWidget_doubleClicked();

private:
    QListWidget* m_platformListWidget = nullptr;
    QCheckBox* m_defaultCheckBox = nullptr;
    QPushButton* m_okPushButton = nullptr;
    QPushButton* m_cancelPushButton = nullptr;
};

#endif // OVRIX_CHOOSEPLATFORMDIALOG_H
