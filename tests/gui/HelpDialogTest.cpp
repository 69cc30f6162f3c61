// The help window's links lead somewhere and back: Back and Forward follow the pages the
// user went through, and a platform's page starts a history of its own.

#include <gtest/gtest.h>

#include "HelpDialog.h"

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
