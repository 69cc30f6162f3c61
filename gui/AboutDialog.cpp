/*
 * Builds the box's widgets in code and fills its two information labels just before it is shown.
 * Ui_AboutDialog creates the widgets with placeholder texts, and AboutDialog owns that structure
 * while Qt's parent-child tree owns the widgets themselves. execute() is the path to use: it swaps
 * the placeholders for nameText() and sysinfoText() and then blocks in exec(), so a dialog shown
 * by exec() alone would still read "sysinfo".
 */
#include "gui/AboutDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QSysInfo>
#include <QVBoxLayout>

void Ui_AboutDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName("AboutDialog");
    dialog->resize(413, 198);
    dialog->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(9);
    verticalLayout->setContentsMargins(12, 12, 12, 12);

    auto* horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName("horizontalLayout_2");
    horizontalLayout_2->setSpacing(12);
    label = new QLabel(dialog);
    label->setObjectName("label");
    label->setPixmap(QPixmap(":/icons/ovrix.png"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    horizontalLayout_2->addWidget(label);
    auto* verticalLayout_2 = new QVBoxLayout;
    verticalLayout_2->setObjectName("verticalLayout_2");
    nameLabel = new QLabel(dialog);
    nameLabel->setObjectName("nameLabel");
    QFont bold = nameLabel->font();
    bold.setBold(true);
    nameLabel->setFont(bold);
    sysinfoLabel = new QLabel(dialog);
    sysinfoLabel->setObjectName("sysinfoLabel");
    verticalLayout_2->addWidget(nameLabel);
    verticalLayout_2->addWidget(sysinfoLabel);
    horizontalLayout_2->addLayout(verticalLayout_2);
    verticalLayout->addLayout(horizontalLayout_2);

    // The expanding spacer takes the spare height, so the line and the button stay at the bottom
    // when the dialog grows.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* line = new QFrame(dialog);
    line->setObjectName("line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(line);

    auto* horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    closePushButton = new QPushButton(dialog);
    closePushButton->setObjectName("closePushButton");
    closePushButton->setDefault(true);
    horizontalLayout->addWidget(closePushButton);
    verticalLayout->addLayout(horizontalLayout);

    // Has to follow the creation of the labels and the button, because it writes through their
    // pointers.
    retranslateUi(dialog);
    QObject::connect(closePushButton, &QPushButton::clicked, dialog, &QDialog::accept);
    // Qt matches slots called on_<object name>_<signal> here, so the object names set above are
    // part of the contract.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_AboutDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("AboutDialog", "About"));
    nameLabel->setText("Ovrix/qt");
    sysinfoLabel->setText("sysinfo");
    closePushButton->setText(QCoreApplication::translate("AboutDialog", "Close"));
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent), ui(new Ui_AboutDialog)
{
    ui->setupUi(this);
}

AboutDialog::~AboutDialog()
{
    // Frees only the structure of pointers. The widgets are children of the dialog and go with it
    // in the base destructor.
    delete ui;
}

QString AboutDialog::nameText()
{
    return "Ovrix v. 4.0.533/qt";
}

QString AboutDialog::buildPrefix()
{
#if defined(__clang__)
    // Clang is tested first because it defines __GNUC__ as well and would otherwise be reported as
    // gcc.
    QString compiler = QString("clang %1").arg(__clang_major__);
#elif defined(__GNUC__)
    QString compiler = QString("gcc %1").arg(__GNUC__);
#elif defined(_MSC_VER)
    QString compiler = QString("msvc %1").arg(_MSC_VER);
#else
    QString compiler = "unknown compiler";
#endif
    // qVersion() names the Qt library loaded at run time, while the compiler was fixed at build
    // time. The trailing separator lets sysinfoText() append straight on.
    return QString("Qt ") + qVersion() + " / " + compiler + " / ";
}

QString AboutDialog::sysinfoText()
{
    QString style = QApplication::style() ? QApplication::style()->objectName() : QString();
    return buildPrefix() + QSysInfo::kernelType() + " / " + QSysInfo::buildCpuArchitecture() + " / " +
           QGuiApplication::platformName() + " / " + style;
}

void AboutDialog::fillTexts()
{
    ui->nameLabel->setText(nameText());
    ui->sysinfoLabel->setText(sysinfoText());
}

void AboutDialog::execute()
{
    fillTexts();
    exec();
}
