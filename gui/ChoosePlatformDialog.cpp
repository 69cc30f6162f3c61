/*
 * Shows the platforms as a list and turns the accepted row into an index in the caller's vector.
 * The constructor builds the widgets once; execute() refills the list, hides what the settings
 * leave out, runs the dialog and saves the choice if asked. List rows and vector elements share
 * the same numbering throughout, which is why filtered platforms are hidden and not left out.
 */
#include "gui/ChoosePlatformDialog.h"

#include "host/qt/HostSettings.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>
#include <QVBoxLayout>

ChoosePlatformDialog::ChoosePlatformDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("ChoosePlatformDialog");
    setWindowModality(Qt::ApplicationModal);
    resize(400, 300);
    setWindowTitle(tr("Select Platform"));

    auto* layout = new QVBoxLayout(this);
    m_platformListWidget = new QListWidget(this);
    m_platformListWidget->setObjectName("platformListWidget");
    m_platformListWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_platformListWidget);

    m_defaultCheckBox = new QCheckBox(tr("Set as default"), this);
    m_defaultCheckBox->setObjectName("defaultCheckBox");
    // Ticked from the start, so OK also saves the platform as default unless the user clears the
    // box.
    m_defaultCheckBox->setChecked(true);
    layout->addWidget(m_defaultCheckBox);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_okPushButton = new QPushButton(tr("Ok"), this);
    m_okPushButton->setObjectName("okPushButton");
    m_okPushButton->setDefault(true);
    m_okPushButton->setAutoDefault(true);
    buttons->addWidget(m_okPushButton);
    m_cancelPushButton = new QPushButton(tr("Cancel"), this);
    m_cancelPushButton->setObjectName("cancelPushButton");
    buttons->addWidget(m_cancelPushButton);
    layout->addLayout(buttons);

    connect(m_okPushButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelPushButton, &QPushButton::clicked, this, &QDialog::reject);
    // The slot's name fits Qt's automatic naming scheme, but it is connected by hand; a
    // connectSlotsByName() call here would connect it a second time.
    connect(m_platformListWidget, &QListWidget::doubleClicked, this,
            &ChoosePlatformDialog::on_platformListWidget_doubleClicked);
}

void ChoosePlatformDialog::on_platformListWidget_doubleClicked()
{
    accept();
}

bool ChoosePlatformDialog::execute(std::vector<PlatformInfo>& platforms, int& index, bool& newWindow,
                                   const QString& text, bool flag)
{
    (void)text;
    (void)flag;
    HostSettings settings;
    settings.beginGroup("system");
    // Only the exact word "yes" turns the filter on; a missing or different value shows the whole
    // list.
    bool onlyEnabled = settings.value("selectedPlatformsOnly").toString() == "yes";
    QStringList enabled = settings.value("enabledPlatforms").toStringList();
    settings.endGroup();

    m_platformListWidget->clear();
    bool anyEnabled = false;
    for (const PlatformInfo& info : platforms) {
        QString objName = QString::fromUtf8(info.objName.c_str());
        // Giving the list as parent appends the item, so row n stands for platforms[n].
        auto* item = new QListWidgetItem(QString::fromUtf8(info.platformName.c_str()), m_platformListWidget);
        if (onlyEnabled) {
            // The part before the first dot is compared: "rk86.x" is looked up as "rk86". Without
            // a dot indexOf() gives -1 and left(-1) returns the whole name.
            if (enabled.contains(objName.left(objName.indexOf('.'))))
                anyEnabled = true;
            else
                item->setHidden(true);
        }
        if (!objName.contains('.')) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
    }
    // With every row hidden there is nothing to accept, so only Cancel is left.
    if (onlyEnabled && !anyEnabled) {
        m_okPushButton->setEnabled(false);
        m_defaultCheckBox->setEnabled(false);
    }
    // A hidden row would be chosen by OK without the user ever seeing it: the first shown
    // row is offered instead.
    QListWidgetItem* preselected = m_platformListWidget->item(index);
    if (preselected && preselected->isHidden()) {
        for (int row = 0; row < m_platformListWidget->count(); ++row)
            if (!m_platformListWidget->item(row)->isHidden()) {
                index = row;
                break;
            }
    }
    m_platformListWidget->setCurrentRow(index);

    if (exec() != QDialog::Accepted)
        return false;
    int row = m_platformListWidget->currentRow();
    // Only a preselection outside the catalogue leaves no row current: nothing was chosen.
    if (row < 0 || row >= int(platforms.size()))
        return false;
    index = row;
    newWindow = false;
    if (m_defaultCheckBox->isChecked()) {
        // The "system" group is closed by now, so the key needs its full path; inside the open
        // group it would become "system/system/platform".
        settings.setValue("system/platform", QString::fromUtf8(platforms[size_t(row)].objName.c_str()));
    }
    return true;
}
