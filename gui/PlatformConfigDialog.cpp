/*
 * Lets the user edit the hardware options of one platform group and reports whether they changed.
 * configure builds the panels for the group, runs the dialog modally, saves on OK and compares the
 * stored options from before and after. The panels live for one such call, so the pointers to them
 * are null outside it.
 */
#include "gui/PlatformConfigDialog.h"

#include "gui/ConfigWidget.h"
#include "host/qt/HostSettings.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMap>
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
    // Takes up spare height, so the panels inserted above it later stay at the top.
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

// Variants share the options of their family: orion.2 and orion both give orion.
QString PlatformConfigDialog::getGroupName(const QString& platformName)
{
    int point = platformName.indexOf('.');
    return point < 0 ? platformName : platformName.left(point);
}

bool PlatformConfigDialog::hasConfig(const QString& platformName)
{
    return ConfigWidget::hasOptions(getGroupName(platformName));
}

namespace {

// Every option of the group, to tell whether OK changed anything.
QMap<QString, QString> storedOptions(const QString& group)
{
    HostSettings settings;
    settings.beginGroup(group + "-config");
    QMap<QString, QString> options;
    for (const QString& key : settings.childKeys())
        options[key] = settings.value(key).toString();
    settings.endGroup();
    return options;
}

} // namespace

bool PlatformConfigDialog::configure(const QString& platformName)
{
    // configure can be called again on the same dialog; a second connection would run onDefaults
    // twice for one click.
    connect(m_defaultsButton, &QPushButton::clicked, this, &PlatformConfigDialog::onDefaults,
            Qt::UniqueConnection);
    QString group = getGroupName(platformName);
    m_panel = ConfigWidget::create(group);
    m_panel->setParent(this);
    m_layout->insertWidget(0, m_panel);
    m_panel->loadConfig();
    if (ConfigWidget::hasStoragePanel(group)) {
        m_storagePanel = new ApogeyConfigWidget(this);
        m_storagePanel->tune(group);
        // Goes to place 0 as well and so stands above the panel inserted before it.
        m_layout->insertWidget(0, m_storagePanel);
        m_storagePanel->loadConfig();
    }

    // Taken after the panels have loaded and before the user can act, so the comparison at the end
    // shows what OK wrote.
    QMap<QString, QString> before = storedOptions(group);
    bool accepted = exec() == QDialog::Accepted;
    if (accepted) {
        // The storage panel is saved with the group's own panel: both are options of the
        // one group.
        m_panel->saveConfig();
        if (m_storagePanel)
            m_storagePanel->saveConfig();
    }
    // Deleting a panel also takes it out of the layout; the null pointers keep onDefaults and the
    // accessors from a freed one. The storage panel may be null here, which delete allows.
    delete m_panel;
    m_panel = nullptr;
    delete m_storagePanel;
    m_storagePanel = nullptr;
    // The platform is built again only when its options did change.
    return accepted && storedOptions(group) != before;
}

void PlatformConfigDialog::onDefaults()
{
    if (m_panel)
        m_panel->setDefaults();
    if (m_storagePanel)
        m_storagePanel->setDefaults();
}
