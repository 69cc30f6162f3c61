/*
 * Shows a platform's HTML page in a browser with Back and Forward buttons, in one window shared
 * through m_instance. execute loads a page into the current window or a new one, and activate then
 * brings that window to the front. Closing ends the window's life: it reports an unchecked box,
 * gives up the shared pointer and deletes itself, so a caller has to ask for the window again
 * instead of keeping its pointer.
 */
#include "gui/HelpDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpDialog* HelpDialog::m_instance = nullptr;

HelpDialog::HelpDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("HelpDialog");
    resize(665, 500);
    setWindowTitle(tr("Ovrix help"));

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    m_textBrowser = new QTextBrowser(this);
    m_textBrowser->setObjectName("textBrowser");
    layout->addWidget(m_textBrowser);
    m_hintLabel = new QLabel(tr("This help can be accessed at any time by \"Help->Platform help\" menu item"), this);
    m_hintLabel->setObjectName("hintLabel");
    layout->addWidget(m_hintLabel);

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName("horizontalLayout");
    // The pages link to each other (the key maps, the settings file): the way back.
    m_backButton = new QPushButton(tr("Back"), this);
    m_backButton->setObjectName("backButton");
    m_backButton->setShortcut(QKeySequence::Back);
    // Both buttons start disabled and follow the browser's availability signals connected below,
    // so they can be pressed only while there is a page to go to.
    m_backButton->setEnabled(false);
    buttons->addWidget(m_backButton);
    m_forwardButton = new QPushButton(tr("Forward"), this);
    m_forwardButton->setObjectName("forwardButton");
    m_forwardButton->setShortcut(QKeySequence::Forward);
    m_forwardButton->setEnabled(false);
    buttons->addWidget(m_forwardButton);
    connect(m_backButton, &QPushButton::clicked, m_textBrowser, &QTextBrowser::backward);
    connect(m_forwardButton, &QPushButton::clicked, m_textBrowser, &QTextBrowser::forward);
    connect(m_textBrowser, &QTextBrowser::backwardAvailable, m_backButton, &QPushButton::setEnabled);
    connect(m_textBrowser, &QTextBrowser::forwardAvailable, m_forwardButton, &QPushButton::setEnabled);
    m_showNextTimeCheckBox = new QCheckBox(tr("Show next time"), this);
    m_showNextTimeCheckBox->setObjectName("showNextTimeCheckBox");
    m_showNextTimeCheckBox->setChecked(true);
    buttons->addWidget(m_showNextTimeCheckBox);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_closeButton = new QPushButton(tr("Close"), this);
    m_closeButton->setObjectName("closeButton");
    buttons->addWidget(m_closeButton);
    layout->addLayout(buttons);

    setTabOrder(m_textBrowser, m_backButton);
    setTabOrder(m_backButton, m_forwardButton);
    setTabOrder(m_forwardButton, m_showNextTimeCheckBox);
    setTabOrder(m_showNextTimeCheckBox, m_closeButton);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);
}

HelpDialog::~HelpDialog()
{
    // A closed window is deleted later, from the event loop, and execute may have stored a new one
    // by then; the test keeps the old window from clearing that pointer.
    if (m_instance == this)
        m_instance = nullptr;
}

HelpDialog* HelpDialog::execute(const QString& fileName, bool showCheckBox)
{
    if (fileName.isEmpty())
        return nullptr;
    if (!m_instance)
        m_instance = new HelpDialog;
    m_instance->m_textBrowser->setSource(QUrl::fromLocalFile(fileName));
    // A platform's page starts a history of its own: Back never leads to another machine.
    m_instance->m_textBrowser->clearHistory();
    // The box starts checked, so a new window opened with it hidden emits nothing when it is
    // closed.
    m_instance->m_showNextTimeCheckBox->setVisible(showCheckBox);
    m_instance->m_hintLabel->setVisible(showCheckBox);
    return m_instance;
}

void HelpDialog::activate()
{
    if (!m_instance)
        return;
    m_instance->show();
    m_instance->raise();
    m_instance->activateWindow();
}

void HelpDialog::closeEvent(QCloseEvent* event)
{
    // The box is read once, at closing: unchecking it and checking it again before that changes
    // nothing.
    if (!m_showNextTimeCheckBox->isChecked())
        emit resetShowHelp();
    event->accept();
    if (m_instance == this)
        m_instance = nullptr;
    // A closed help window is not used again: the next page gets a new one.
    deleteLater();
}

void HelpDialog::reject()
{
    // Esc ends in reject, which in QDialog would only hide the window; close sends it through
    // closeEvent, so the window is deleted as well.
    close();
}
