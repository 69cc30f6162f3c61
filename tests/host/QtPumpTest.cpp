// The emulation pump: pauses nest, a pause before the start keeps it stopped, and every
// modal dialog of the host (message boxes too) holds it still while it is open. The file
// dialog remembers its folder and filter per platform and per direction.

#include <gtest/gtest.h>

#include "core/PlatformInfo.h"
#include "gui/MainWindow.h"
#include "host/Pal.h"
#include "host/PalWindow.h"
#include "host/qt/HostSettings.h"
#include "host/qt/PaintWidget.h"
#include "host/qt/PalQt.h"
#include "host/qt/RenderHelper.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Runs the check on the modal dialog once its event loop is running, then closes it.
void whenDialogOpens(std::function<void(QDialog*)> check, int triesLeft = 100)
{
    // The timer is armed before the call that opens the dialog and fires inside the dialog's own
    // event loop, since that call blocks. With the default there are up to 101 attempts 10 ms
    // apart, about one second. The check is captured by copy because this function has returned by
    // then.
    QTimer::singleShot(10, [check, triesLeft] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (triesLeft > 0)
                whenDialogOpens(check, triesLeft - 1);
            else
                ADD_FAILURE() << "no modal dialog opened";
            return;
        }
        // The check may close the dialog itself by accepting it. Rejecting it after that would
        // turn the answer into a cancel, hence the visibility test. If an accept was refused and
        // the dialog stayed open, the reject ends it and the blocked caller can return.
        check(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

// The smallest window the dialogs can be given. Its name is what matters: the file dialog uses it
// as the key under which folders and filters are stored.
struct NamedWindow : PalWindow {
    std::string name;
    explicit NamedWindow(std::string platformName) : name(std::move(platformName)) {}
    void mouseDrag(int, int) override {}
    std::string getPlatformObjectName() override { return name; }
    void calcDstRect(int, int, double, int, int, int& dstWidth, int& dstHeight, int& dstX, int& dstY) override
    {
        // All four outputs are set, so a caller gets an empty rectangle and not uninitialised
        // values.
        dstWidth = dstHeight = dstX = dstY = 0;
    }
};

} // namespace

TEST(QtPump, PausesNestAndNothingRunsBeforeTheStart)
{
    RenderHelper pump;
    // A balanced pause and resume must not start the timer by themselves; only start does that.
    pump.pause();
    pump.resume();
    EXPECT_FALSE(pump.isTimerActive()); // not started yet

    pump.start();
    EXPECT_TRUE(pump.isTimerActive());
    // Two pauses need two resumes: after the first resume one pause is still open and the timer
    // stays off, and the second one restarts it.
    pump.pause();
    pump.pause();
    pump.resume();
    EXPECT_TRUE(pump.isPaused());
    EXPECT_FALSE(pump.isTimerActive());
    pump.resume();
    EXPECT_FALSE(pump.isPaused());
    EXPECT_TRUE(pump.isTimerActive());

    // The count must not drop below zero. If it went to -1, the next pause would only bring it
    // back to 0 and the timer would keep running.
    pump.resume(); // one too many changes nothing
    pump.pause();
    EXPECT_FALSE(pump.isTimerActive());
}

TEST(QtPump, AStartDuringAPauseWaitsForItsEnd)
{
    RenderHelper pump;
    pump.pause();
    // The start is remembered, not lost: the timer stays off while the pause is open, and the
    // resume alone sets it going.
    pump.start();
    EXPECT_FALSE(pump.isTimerActive());
    pump.resume();
    EXPECT_TRUE(pump.isTimerActive());
}

TEST(QtPump, AMessageBoxHoldsThePumpStill)
{
    ASSERT_NE(g_renderHelper, nullptr);
    // The pump must be running beforehand, otherwise the final check that its timer is active
    // again would fail for want of a start.
    g_renderHelper->start();
    // Shows that the check really ran. If palMsgBox returned without opening a box, the helper's
    // timer would not have fired yet and the expectations inside would be skipped unnoticed.
    bool checked = false;
    whenDialogOpens([&](QDialog* box) {
        EXPECT_EQ(box->windowTitle(), "Ovrix");
        EXPECT_TRUE(g_renderHelper->isPaused());
        EXPECT_FALSE(g_renderHelper->isTimerActive());
        checked = true;
    });
    palMsgBox("rk86/mon32.bin: file not found", true);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(g_renderHelper->isPaused());
    EXPECT_TRUE(g_renderHelper->isTimerActive());
}

TEST(QtPump, APauseKeepsThePointerOfEveryMainWindowVisible)
{
    // Two main windows exist at once, so a pause that reached just one of them would be caught.
    MainWindow first(nullptr);
    MainWindow second(nullptr);
    RenderHelper* pump = g_renderHelper;
    // During the pause the pointer is shown and the timer that would hide it is off; the resume
    // arms that timer again in both windows.
    pump->pause();
    for (MainWindow* window : {&first, &second}) {
        EXPECT_FALSE(window->getPaintWidget()->isHideCursorTimerActive());
        EXPECT_FALSE(window->getPaintWidget()->isCursorHidden());
    }
    pump->resume();
    for (MainWindow* window : {&first, &second})
        EXPECT_TRUE(window->getPaintWidget()->isHideCursorTimerActive());
}

TEST(QtPump, AWindowThatIsGoneIsNotTouched)
{
    auto* window = new MainWindow(nullptr);
    delete window;
    // There is no value to compare here. The three calls go to the pump after the window has been
    // deleted, and the test passes when they return normally.
    g_renderHelper->pause();
    g_renderHelper->resume();
    g_renderHelper->updateConfig();
    SUCCEED();
}

TEST(QtPump, ThePlatformChooserHoldsThePumpAndOpensOverTheWindow)
{
    g_renderHelper->start();
    std::vector<PlatformInfo> platforms(2);
    platforms[0].platformName = "RK-86";
    platforms[0].objName = "rk86";
    platforms[1].platformName = "Orion-128";
    platforms[1].objName = "orion";
    NamedWindow window("rk86");
    // Attaching comes first because the chooser takes its parent from the window's main window.
    window.initPalWindow();
    ASSERT_NE(window.getMainWindow(), nullptr);

    bool checked = false;
    whenDialogOpens([&](QDialog* dialog) {
        EXPECT_TRUE(g_renderHelper->isPaused());
        EXPECT_EQ(dialog->parentWidget(), static_cast<QWidget*>(window.getMainWindow()));
        checked = true;
    });
    // The starting position is 1 and not 0, so a cancel that fell back to the first entry would
    // show.
    int pos = 1;
    bool newWindow = true;
    EXPECT_FALSE(palChoosePlatform(platforms, pos, newWindow, false, &window)); // cancelled
    EXPECT_TRUE(checked);
    EXPECT_EQ(pos, 1);
    EXPECT_FALSE(g_renderHelper->isPaused());
    EXPECT_TRUE(g_renderHelper->isTimerActive());
}

// Settings and chosen files live in two separate temporary directories, new for each test, so a
// folder remembered by one test cannot influence the next.
struct QtFileDialog : ::testing::Test {
    QTemporaryDir programDir;
    QTemporaryDir files;
    void SetUp() override
    {
        ASSERT_TRUE(programDir.isValid());
        ASSERT_TRUE(files.isValid());
        // The settings folder is created before the location is switched to the temporary program
        // directory.
        ASSERT_TRUE(QDir(programDir.path()).mkdir("_settings"));
        palQtSetSettingsLocation(programDir.path());
        for (const char* folder : {"open", "save", "other"})
            ASSERT_TRUE(QDir(files.path()).mkdir(folder));
    }
    void TearDown() override
    {
        // QSettings::setPath acts on the whole process. The paths are put back here, before the
        // temporary directories are removed with the fixture, so that later tests do not work with
        // settings in a deleted folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        palQtSetSettingsLocation(QCoreApplication::applicationDirPath());
    }

    // Opens the dialog and picks fileName (cancels when it is empty); returns the answer and
    // what the dialog showed when it opened.
    std::string choose(const QString& fileName, bool isSave, PalWindow* window, QString* shownDir = nullptr,
                       QString* shownFilter = nullptr, QStringList* shownFilters = nullptr)
    {
        // The output pointers are captured by copy and stay valid, because palOpenFileDialog does
        // not return until the dialog has closed.
        whenDialogOpens([=](QDialog* dialog) {
            auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
            // A failed ASSERT leaves only this lambda; the helper then rejects the dialog, so the
            // test does not hang.
            ASSERT_NE(fileDialog, nullptr);
            EXPECT_TRUE(g_renderHelper->isPaused());
            if (shownDir)
                *shownDir = fileDialog->directory().absolutePath();
            if (shownFilter)
                *shownFilter = fileDialog->selectedNameFilter();
            if (shownFilters)
                *shownFilters = fileDialog->nameFilters();
            // What the dialog showed has been read by now, before anything is altered. With an
            // empty name nothing more happens here and the helper's reject makes it a cancel.
            if (!fileName.isEmpty()) {
                // The folder is set first, since only the bare file name is entered below.
                fileDialog->setDirectory(QFileInfo(fileName).absolutePath());
                fileDialog->selectNameFilter("BMP files (*.bmp)");
                fileDialog->selectFile(QFileInfo(fileName).fileName());
                // selectFile leaves the name field alone while it has the focus, and the list
                // of the new folder fills in later: the name is typed as a person would.
                if (auto* nameEdit = fileDialog->findChild<QLineEdit*>("fileNameEdit"))
                    nameEdit->setText(QFileInfo(fileName).fileName());
                dialog->accept(); // QDialog::accept: public there, and virtual
            }
        });
        return palOpenFileDialog("Choose", "PNG files|*.png|BMP files|*.bmp", isSave, window);
    }
};

TEST_F(QtFileDialog, FoldersAreRememberedPerPlatformAndDirection)
{
    QString openFile = files.path() + "/open/picture.bmp";
    // The file to open is created up front, while the one to save is left missing: a save may name
    // a new file.
    QFile(openFile).open(QIODevice::WriteOnly);
    QString saveFile = files.path() + "/save/new.bmp";

    NamedWindow rk86("rk86");
    NamedWindow orion("orion");
    EXPECT_EQ(choose(openFile, false, &rk86), openFile.toStdString());
    EXPECT_EQ(choose(saveFile, true, &rk86), saveFile.toStdString());
    EXPECT_EQ(choose(QString(), false, nullptr), ""); // cancelled: nothing stored

    // Inside the group the keys are relative, so "rk86/openDir" stands for "dirs/rk86/openDir".
    HostSettings settings;
    settings.beginGroup("dirs");
    EXPECT_EQ(settings.value("rk86/openDir").toString(), files.path() + "/open");
    EXPECT_EQ(settings.value("rk86/saveDir").toString(), files.path() + "/save");
    EXPECT_EQ(settings.value("rk86/openFilter").toString(), "BMP files (*.bmp)");
    // No dialog was opened for this window, so a key here would mean that folders leak between
    // platforms.
    EXPECT_FALSE(settings.contains("orion/openDir"));
    EXPECT_FALSE(settings.contains("system/openDir"));
    settings.endGroup();

    // The next dialog of the same platform and direction starts where the last one ended.
    QString shownDir, shownFilter;
    QStringList shownFilters;
    // This call is cancelled as well, but the shown values are filled in before that. The filter
    // list also shows how the "name|pattern" pairs become Qt's "name (pattern)" form.
    choose(QString(), false, &rk86, &shownDir, &shownFilter, &shownFilters);
    EXPECT_EQ(shownDir, files.path() + "/open");
    EXPECT_EQ(shownFilter, "BMP files (*.bmp)");
    EXPECT_EQ(shownFilters, (QStringList{"PNG files (*.png)", "BMP files (*.bmp)"}));
    // The previous dialog started in the open folder, yet a save begins in its own.
    choose(QString(), true, &rk86, &shownDir);
    EXPECT_EQ(shownDir, files.path() + "/save");

    // Without a window the "system/" keys are used.
    QString otherFile = files.path() + "/other/x.bmp";
    QFile(otherFile).open(QIODevice::WriteOnly);
    EXPECT_EQ(choose(otherFile, false, nullptr), otherFile.toStdString());
    EXPECT_EQ(HostSettings().value("dirs/system/openDir").toString(), files.path() + "/other");
    EXPECT_FALSE(g_renderHelper->isPaused());
}

// A save dialog proposes a name, gives a name typed without an extension the chosen
// filter's, and remembers the folder of the file chosen, also when the whole path was
// typed in the name field while the dialog showed another folder.
TEST_F(QtFileDialog, ASaveProposesANameAddsTheFiltersExtensionAndRemembersTheTypedFolder)
{
    // An extension counts if it belongs to one of the filters, whatever its case: shot.PNG stays
    // although BMP is chosen. Any other is kept as part of the name and the chosen one is
    // appended, so shot.v1 becomes shot.v1.png.
    struct Case {
        const char* what;
        QString typed;       // into the name field
        const char* filter;  // chosen
        QString expected;
    } cases[] = {
        {"no extension: the chosen filter's", files.path() + "/other/shot", "BMP files (*.bmp)",
         files.path() + "/other/shot.bmp"},
        {"an extension of a filter stays", files.path() + "/other/shot.PNG", "BMP files (*.bmp)",
         files.path() + "/other/shot.PNG"},
        {"another extension gets the chosen one", files.path() + "/save/shot.v1", "PNG files (*.png)",
         files.path() + "/save/shot.v1.png"},
    };
    NamedWindow rk86("rk86");
    for (const Case& c : cases) {
        QString proposed;
        whenDialogOpens([&](QDialog* dialog) {
            auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(fileDialog, nullptr);
            auto* nameEdit = fileDialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(nameEdit, nullptr);
            // Read before the folder, filter and name are changed, so it is the name the dialog
            // opened with.
            proposed = nameEdit->text();
            // The dialog shows the open folder while the typed path leads to another one. The
            // stored folder therefore tells which of the two was remembered.
            fileDialog->setDirectory(files.path() + "/open");
            fileDialog->selectNameFilter(c.filter);
            nameEdit->setText(c.typed);
            dialog->accept();
        });
        std::string chosen = palOpenFileDialog("Save screenshot", "PNG files|*.png|BMP files|*.bmp", true, &rk86,
                                               "rk86_shot.png");
        EXPECT_EQ(proposed, "rk86_shot.png") << c.what;
        EXPECT_EQ(QString::fromStdString(chosen), c.expected) << c.what;
        EXPECT_EQ(HostSettings().value("dirs/rk86/saveDir").toString(), QFileInfo(c.expected).absolutePath())
            << c.what;
    }

    // Screenshots keep a folder of their own, shared by every machine, apart from the
    // machine's folder of programs and tapes.
    HostSettings().setValue("dirs/screenshots/saveDir", files.path() + "/open");
    QString shownDir;
    whenDialogOpens([&](QDialog* dialog) {
        auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(fileDialog, nullptr);
        shownDir = fileDialog->directory().absolutePath();
        fileDialog->findChild<QLineEdit*>("fileNameEdit")->setText(files.path() + "/other/s.png");
        dialog->accept();
    });
    // The last argument replaces the platform name in the settings key, so this save reads and
    // writes "dirs/screenshots/saveDir" even though the rk86 window is passed.
    palOpenFileDialog("Save screenshot", "PNG files|*.png", true, &rk86, "rk86_shot.png", "screenshots");
    EXPECT_EQ(shownDir, files.path() + "/open");
    EXPECT_EQ(HostSettings().value("dirs/screenshots/saveDir").toString(), files.path() + "/other");
    // This is still the folder left by the last case of the loop above; the screenshot saved to
    // the other folder did not move it.
    EXPECT_EQ(HostSettings().value("dirs/rk86/saveDir").toString(), files.path() + "/save");
}

TEST(QtFileFilter, ANameSavedWithoutAnExtensionGetsTheChosenFilters)
{
    const QStringList filters = {"PNG files (*.png)", "BMP files (*.bmp)", "All files (*)"};
    // Only the file name is searched for an extension: the dot in the folder of /a.b/shot does not
    // count, so .bmp is added. "All files (*)" offers no extension, and the name stays as typed.
    struct Case {
        const char* name;
        const char* filter;
        const char* expected;
    } cases[] = {
        {"/a/shot", "PNG files (*.png)", "/a/shot.png"},
        {"/a/shot.bmp", "PNG files (*.png)", "/a/shot.bmp"},
        {"/a/SHOT.PNG", "PNG files (*.png)", "/a/SHOT.PNG"},
        {"/a.b/shot", "BMP files (*.bmp)", "/a.b/shot.bmp"},
        {"/a/shot", "All files (*)", "/a/shot"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(palQtAddFilterExtension(c.name, c.filter, filters).toStdString(), c.expected) << c.name;
}
