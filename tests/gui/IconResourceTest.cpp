// The pictures built into the program: every toolbar and menu entry that asks for an icon
// finds one, on a light desktop and on a dark one, and each picture is one the toolkit can read.

#include <gtest/gtest.h>

#include "gui/MainWindow.h"
#include "host/PalWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPixmap>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

struct EmulatorWindow : PalWindow {
    EmulatorWindow() { m_windowType = PalWindowType::Emulator; }
    void mouseDrag(int, int) override {}
    std::string getPlatformObjectName() override { return "rk86"; }
    void calcDstRect(int srcWidth, int srcHeight, double, int, int, int& dstWidth, int& dstHeight, int& dstX,
                     int& dstY) override
    {
        dstWidth = srcWidth;
        dstHeight = srcHeight;
        dstX = 0;
        dstY = 0;
    }
};

bool drawn(const QIcon& icon)
{
    return !icon.pixmap(QSize(16, 16)).isNull();
}

void collectMenuActions(QMenu* menu, QList<QAction*>& actions)
{
    for (QAction* action : menu->actions()) {
        actions << action;
        if (action->menu())
            collectMenuActions(action->menu(), actions);
    }
}

// What is left without a picture: toolbar entries all show one; a menu entry is named when
// it was given an icon that cannot be drawn (a resource name with no file behind it).
QStringList entriesWithoutPicture(MainWindow& mainWindow)
{
    QStringList missing;
    QToolBar* toolBar = mainWindow.getToolBar();
    if (!toolBar)
        return {"no toolbar"};
    for (QAction* action : toolBar->actions()) {
        if (action->isSeparator())
            continue;
        auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action));
        QIcon icon = action->icon().isNull() && button ? button->icon() : action->icon();
        if (!drawn(icon))
            missing << "toolbar: " + (action->text().isEmpty() && button ? button->toolTip() : action->text());
    }
    QList<QAction*> menuActions;
    for (QAction* action : mainWindow.menuBar()->actions())
        if (action->menu())
            collectMenuActions(action->menu(), menuActions);
    for (QAction* action : menuActions)
        if (!action->icon().isNull() && !drawn(action->icon()))
            missing << "menu: " + action->text();
    return missing;
}

} // namespace

TEST(IconResources, EveryToolbarAndMenuEntryFindsItsPicture)
{
    EmulatorWindow window;
    window.initPalWindow();
    MainWindow* mainWindow = window.getMainWindow();
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_EQ(entriesWithoutPicture(*mainWindow).join(", ").toStdString(), "");
}

TEST(IconResources, DarkDesktopFindsTheLightInkedPictures)
{
    QPalette saved = QApplication::palette();
    QApplication::setPalette(QPalette(QColor(45, 45, 48)));
    {
        EmulatorWindow window;
        MainWindow mainWindow(nullptr);
        mainWindow.setPalWindow(&window);
        EXPECT_EQ(entriesWithoutPicture(mainWindow).join(", ").toStdString(), "");
        mainWindow.setPalWindow(nullptr);
    }
    QApplication::setPalette(saved);
}

TEST(IconResources, PicturesAreReadableAndComeInPairs)
{
    QDir icons(":/icons");
    QStringList names = icons.entryList({"*.png"}, QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        QImage image(icons.filePath(name));
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_TRUE(image.hasAlphaChannel()) << name.toStdString();
        QSize expected = name == "ovrix.png" ? QSize(64, 64) : QSize(32, 32);
        EXPECT_EQ(image.size(), expected) << name.toStdString();
        // A themed picture has its form for the other desktop.
        if (name.endsWith("-dark.png")) {
            EXPECT_TRUE(names.contains(name.chopped(9) + ".png")) << name.toStdString();
        }
    }
    // The media icons: in use and empty.
    for (const char* pair : {"disk_a.png disk_a_off.png", "disk_d.png disk_d_off.png", "hdd_on.png hdd.png",
                             "edd_on.png edd.png", "edd2_on.png edd2.png"})
        for (const QString& name : QString(pair).split(' '))
            EXPECT_TRUE(names.contains(name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(":/icons/ovrix.png"));
}
