// The About box: the program's name and version, and the toolkit, compiler and host it
// runs on, as the build and the running system report them.

#ifndef OVRIX_ABOUTDIALOG_H
#define OVRIX_ABOUTDIALOG_H

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class Ui_AboutDialog
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QLabel* label;
    QLabel* nameLabel;
    QLabel* sysinfoLabel;
    QPushButton* closePushButton;
};

class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    // Fills the texts and runs the box modally.
    void execute();
    // "Ovrix v. 4.0.533/qt" and "Qt 6.4.2 / gcc 12 / linux / x86_64 / xcb / fusion".
    static QString nameText();
    static QString sysinfoText();
    // The toolkit and compiler this program was built with: "Qt 6.4.2 / gcc 12 / ".
    static QString buildPrefix();

    Ui_AboutDialog* form() const { return ui; }

private:
    void fillTexts();

    Ui_AboutDialog* ui;
};

#endif // OVRIX_ABOUTDIALOG_H
