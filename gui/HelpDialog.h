// The one help window shared by every platform: the platform's HTML page, shown at start
// (with a "Show next time" box) or from the Help menu.

#ifndef OVRIX_HELPDIALOG_H
#define OVRIX_HELPDIALOG_H

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextBrowser;

class HelpDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HelpDialog(QWidget* parent = nullptr);
    ~HelpDialog() override;

    // Loads the page into the help window (created when there is none) without showing
    // it; null for an empty name.
    static HelpDialog* execute(const QString& fileName, bool showCheckBox);
    // Shows and raises the help window when there is one.
    static void activate();
    static HelpDialog* instance() { return m_instance; }

    QTextBrowser* textBrowser() const { return m_textBrowser; }
    QCheckBox* showNextTimeCheckBox() const { return m_showNextTimeCheckBox; }
    QLabel* hintLabel() const { return m_hintLabel; }
    QPushButton* backButton() const { return m_backButton; }
    QPushButton* forwardButton() const { return m_forwardButton; }

signals:
    void resetShowHelp();

protected:
    void closeEvent(QCloseEvent* event) override;

public slots:
    void reject() override;

private:
    static HelpDialog* m_instance;

    QTextBrowser* m_textBrowser = nullptr;
    QLabel* m_hintLabel = nullptr;
    QCheckBox* m_showNextTimeCheckBox = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_forwardButton = nullptr;
};

#endif // OVRIX_HELPDIALOG_H
