// The help window's links lead somewhere and back: Back and Forward follow the pages the
// user went through, and a platform's page starts a history of its own.

#include <gtest/gtest.h>

#include "gui/HelpDialog.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>

TEST(HelpWindow, BackAndForwardFollowTheLinksTaken)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"rk86.html", "keys.html", "zx.html"}) {
        QFile page(dir.filePath(name));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(QByteArray("<html><body><h1>") + name + "</h1><a href=\"keys.html\">keys</a></body></html>");
    }
    HelpDialog* help = HelpDialog::execute(dir.filePath("rk86.html"), false);
    ASSERT_NE(help, nullptr);
    QTextBrowser* browser = help->textBrowser();
    auto page = [&] { return browser->source().fileName(); };

    struct Step {
        const char* what;
        std::function<void()> action;
        const char* page;
        bool back, forward; // enabled
    } steps[] = {
        {"the platform's page", [] {}, "rk86.html", false, false},
        {"a link followed", [&] { browser->setSource(QUrl::fromLocalFile(dir.filePath("keys.html"))); },
         "keys.html", true, false},
        {"Back", [&] { help->backButton()->click(); }, "rk86.html", false, true},
        {"Forward", [&] { help->forwardButton()->click(); }, "keys.html", true, false},
        {"Back again", [&] { help->backButton()->click(); }, "rk86.html", false, true},
        {"another platform's page", [&] { HelpDialog::execute(dir.filePath("zx.html"), false); }, "zx.html", false,
         false},
    };
    for (const Step& step : steps) {
        step.action();
        EXPECT_EQ(page(), step.page) << step.what;
        EXPECT_EQ(help->backButton()->isEnabled(), step.back) << step.what;
        EXPECT_EQ(help->forwardButton()->isEnabled(), step.forward) << step.what;
    }
    help->close();
}

// What the help pages tell: every machine's page leads to the shared page, which says where
// the settings file lives; the ZX pages give the Spectrum's shift keys and extended mode.
TEST(HelpPages, TellTheKeyMapsAndWhereTheSettingsAre)
{
    auto read = [](const QString& name) {
        QFile file(QString(OVRIX_DATA_DIR) + "/" + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QString shared = read("keys.html");
    for (const char* text : {"~/.config/Ovrix/ovrix.ini", "_settings/ovrix.ini", "RUS/LAT"})
        EXPECT_TRUE(shared.contains(text)) << text;
    QDir data(OVRIX_DATA_DIR);
    int pages = 0;
    for (const QString& folder : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& page : QDir(data.filePath(folder)).entryList({"*.html"})) {
            ++pages;
            EXPECT_TRUE(read(folder + "/" + page).contains("href=\"../keys.html\"")) << folder.toStdString() << "/"
                                                                                    << page.toStdString();
        }
    EXPECT_GE(pages, 20);
    for (const char* page : {"zx/zx48.html", "zx/zx128.html"})
        for (const char* text : {"CAPS SHIFT", "SYMBOL SHIFT", "Extended mode", "BREAK"})
            EXPECT_TRUE(read(page).contains(text)) << page << ": " << text;
    // The machines whose keyboards differ from the RK-86's tell their own key maps.
    struct Page {
        const char* page;
        const char* texts[2];
    } own[] = {
        {"korvet/korvet.html", {"The Korvet's keys", "reset key"}},
        {"vector/vector.html", {"The Vector-06C's keys", "boot ROM"}},
        {"pk8000/pk8000.html", {"The PK8000's keys", "RUS/LAT"}},
        {"lvov/lvov.html", {"The Lvov's keys", "LAT"}},
        {"bashkiria2m/bashkiria2m.html", {"The Bashkiria-2M's keys", "RUS/LAT"}},
    };
    for (const Page& row : own)
        for (const char* text : row.texts)
            EXPECT_TRUE(read(row.page).contains(text)) << row.page << ": " << text;
}
