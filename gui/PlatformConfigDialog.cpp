#include "PlatformConfigDialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>
#include <QVBoxLayout>

PlatformConfigDialog::PlatformConfigDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("PlatformConfigDialog");
    setWindowModality(Qt::ApplicationModal);
    resize(523, 408);
    setWindowTitle(tr("Platform Configuration"));

    m_layout = new QVBoxLayout(this);
    m_layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* line = new QFrame(this);
    line->setObjectName("line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_layout->addWidget(line);

    auto* buttons = new QHBoxLayout;
    m_defaultsButton = new QPushButton(tr("Reset to defaults"), this);
    m_defaultsButton->setObjectName("defaultsButton");
    buttons->addWidget(m_defaultsButton);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_okButton = new QPushButton(tr("Ok / Reset"), this);
    m_okButton->setObjectName("okButton");
    m_okButton->setDefault(true);
    buttons->addWidget(m_okButton);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName("cancelButton");
    buttons->addWidget(m_cancelButton);
    m_layout->addLayout(buttons);

    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString PlatformConfigDialog::getGroupName(const QString& platformName)
{
    int point = platformName.indexOf('.');
    return point < 0 ? platformName : platformName.left(point);
}

bool PlatformConfigDialog::hasConfig(const QString& platformName)
{
    static const QStringList groups = {"apogey", "rk86",  "kr04",   "mikrosha", "partner", "mikro80",
                                       "ut88",   "korvet", "vector", "zx",       "spec"};
    return groups.contains(getGroupName(platformName));
}

bool PlatformConfigDialog::configure(const QString& platformName)
{
    (void)platformName;
    connect(m_defaultsButton, &QPushButton::clicked, this, &PlatformConfigDialog::onDefaults,
            Qt::UniqueConnection);
    return exec() == QDialog::Accepted;
}

void PlatformConfigDialog::onDefaults() {}
