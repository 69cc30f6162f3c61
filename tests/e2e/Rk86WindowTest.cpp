// The program itself on an X display, driven from outside as a person would drive it:
// ovrixqt started with "--platform rk86" in a program folder of its own (a copy of the
// program, the configuration files and the test data's ROM files under the names the
// README gives), keys sent with xdotool, the screen text read through the program's own
// "Copy text screen" (Alt+Shift+Ins) and xclip, and the window's picture grabbed from the
// X server and compared with the frame the core draws headless (ovrix-bench machine --png).
// The screenshots are written to the build's test-output folder for a person to look at.
// Without an X display, xdotool or xclip the test is skipped.

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Why the X tests cannot run here; empty when they can.
QString displayProblem;

// Title line and prompt of the monitor after reset, as the program copies them (UTF-8).
const char* const monitorTitle = "\xD0\xA0\xD0\x90\xD0\x94\xD0\x98\xD0\x9E-86\xD0\xA0\xD0\x9A";
const char* const monitorPrompt = "-->";

// Output of a tool run to its end; empty when it failed or took longer than timeoutMs.
QString runTool(const QString& tool, const QStringList& args, int timeoutMs = 10000)
{
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return QString();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(200);
    }
    return true;
}

bool copyTree(const QString& from, const QString& to)
{
    QDir source(from);
    if (!source.exists())
        return false;
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString file = it.next();
        QString target = to + "/" + source.relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

// The monitor draws grey on black.
bool lit(QRgb pixel)
{
    return qGreen(pixel) > 0x60;
}

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive
    bool empty() const { return right < left || bottom < top; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// Where the text stands in a picture: the box of its lit pixels within `area`, and the top
// rows of its first and last text lines (the cursor, an underline, changes neither the tops
// nor, here, the width).
struct TextLayout {
    Box box;
    int firstLineTop = -1, lastLineTop = -1;
};

TextLayout textLayout(const QImage& image, const Box& area)
{
    TextLayout layout;
    bool previousLit = false;
    for (int y = area.top; y <= area.bottom; y++) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        bool rowLit = false;
        for (int x = area.left; x <= area.right; x++) {
            if (!lit(line[x]))
                continue;
            if (layout.box.empty()) {
                layout.box = Box{x, y, x, y};
            } else {
                layout.box.left = std::min(layout.box.left, x);
                layout.box.right = std::max(layout.box.right, x);
                layout.box.bottom = y;
            }
            rowLit = true;
        }
        if (rowLit && !previousLit) {
            if (layout.firstLineTop < 0)
                layout.firstLineTop = y;
            layout.lastLineTop = y;
        }
        previousLit = rowLit;
    }
    return layout;
}

// The display in a screenshot of the main window: the longest run of rows whose outermost
// pixels are black (menu bar, toolbar and status bar are light), the whole width.
Box displayArea(const QImage& shot)
{
    Box best;
    int runStart = -1;
    for (int y = 0; y <= shot.height(); y++) {
        bool dark = y < shot.height() && qGreen(shot.pixel(0, y)) < 0x20 && qGreen(shot.pixel(shot.width() - 1, y)) < 0x20;
        if (dark && runStart < 0)
            runStart = y;
        if (!dark && runStart >= 0) {
            if (y - runStart > best.height()) {
                best.top = runStart;
                best.bottom = y - 1;
            }
            runStart = -1;
        }
    }
    best.left = 0;
    best.right = shot.width() - 1;
    return best;
}

// Frame pixel to screen pixel: the centre of the frame pixel, scaled and moved.
struct Mapping {
    double scaleX, scaleY, offsetX, offsetY;
    int x(int frameX) const { return int(std::floor(offsetX + (frameX + 0.5) * scaleX)); }
    int y(int frameY) const { return int(std::floor(offsetY + (frameY + 0.5) * scaleY)); }
};

// Frame pixels around the text whose lit state differs on the screen under `mapping`.
int countDiffering(const QImage& shot, const Box& area, const QImage& frame, const Box& around, const Mapping& mapping)
{
    int differing = 0;
    for (int y = around.top; y <= around.bottom; y++) {
        const QRgb* frameLine = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        int shotY = mapping.y(y);
        const QRgb* shotLine = shotY >= area.top && shotY <= area.bottom
                                   ? reinterpret_cast<const QRgb*>(shot.constScanLine(shotY))
                                   : nullptr;
        for (int x = around.left; x <= around.right; x++) {
            int shotX = mapping.x(x);
            bool onScreen = shotLine && shotX >= area.left && shotX <= area.right && lit(shotLine[shotX]);
            differing += lit(frameLine[x]) != onScreen;
        }
    }
    return differing;
}

// Compares the core's frame with the window's display. The scale and place of the picture
// come from where the text stands in both (width of the text, distance of its first and
// last lines), refined by a search that takes the mapping under which the fewest of the
// frame's pixels around its text differ on the screen. The cursor blinks, and smoothing blurs the
// edges, so a few pixels may differ. Empty when the pictures match.
std::string compareWithFrame(const QImage& shot, const QImage& frame)
{
    Box area = displayArea(shot);
    if (area.empty() || area.height() < frame.height() / 2)
        return "no display area found in the screenshot";
    TextLayout inFrame = textLayout(frame, Box{0, 0, frame.width() - 1, frame.height() - 1});
    TextLayout onScreen = textLayout(shot, area);
    if (inFrame.box.empty())
        return "the core's frame shows no text";
    if (onScreen.box.empty())
        return "the window's display shows no text";
    double scaleX = double(onScreen.box.width()) / inFrame.box.width();
    int frameLines = inFrame.lastLineTop - inFrame.firstLineTop;
    double scaleY = frameLines > 0 ? double(onScreen.lastLineTop - onScreen.firstLineTop) / frameLines : scaleX;
    if (scaleX <= 0 || scaleY <= 0)
        return "the text on the screen is laid out unlike the frame's";

    Box around{std::max(0, inFrame.box.left - 2), std::max(0, inFrame.box.top - 2),
               std::min(frame.width() - 1, inFrame.box.right + 2), std::min(frame.height() - 1, inFrame.box.bottom + 2)};
    int litPixels = 0;
    for (int y = around.top; y <= around.bottom; y++)
        for (int x = around.left; x <= around.right; x++)
            litPixels += lit(frame.pixel(x, y));

    int best = -1;
    Mapping bestMapping{};
    auto tryMapping = [&](double sx, double sy, double dx, double dy) {
        Mapping mapping{sx, sy, onScreen.box.left + dx - inFrame.box.left * sx,
                        onScreen.firstLineTop + dy - inFrame.firstLineTop * sy};
        int differing = countDiffering(shot, area, frame, around, mapping);
        if (best < 0 || differing < best) {
            best = differing;
            bestMapping = mapping;
        }
    };
    // Smoothing blurs thin strokes, which moves the text lines by a pixel: with one or two
    // lines that is far from the vertical scale, so that one is searched first, from half to
    // twice the horizontal scale, then everything is refined around the best.
    tryMapping(scaleX, scaleY, 0, 0);
    for (double factor = 0.5; factor <= 2.0; factor *= 1.01)
        tryMapping(scaleX, scaleX * factor, 0, 0);
    const double roughY = bestMapping.scaleY;
    for (int stepX = -2; stepX <= 2; stepX++)
        for (int stepY = -2; stepY <= 2; stepY++)
            for (int dx = -2; dx <= 2; dx++)
                for (int dy = -2; dy <= 2; dy++)
                    tryMapping(scaleX * (1 + 0.01 * stepX), roughY * (1 + 0.005 * stepY), 0.5 * dx, 0.5 * dy);
    const int cursorPixels = 24;
    if (best > cursorPixels + litPixels / 50)
        return std::to_string(best) + " of the frame's pixels around its text differ on the screen (" +
               std::to_string(litPixels) + " lit), scale " + std::to_string(bestMapping.scaleX) + " x " +
               std::to_string(bestMapping.scaleY);
    return std::string();
}

class Rk86Window : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        if (HasFailure())
            std::printf("program output:\n%s\n", program.readAll().constData());
    }

    // A program folder as the README describes it: the program, the data files beside it,
    // the ROM files under the names the platform configuration gives, and a "_settings"
    // folder that keeps the program's settings there instead of in the user's. Those
    // settings turn off the platform help the program shows at start, whose window would
    // cover the screen the tests compare.
    bool makeProgramFolder(const std::string& rom, const std::string& font)
    {
        programDir = dir.path();
        return copyTree(OVRIX_DATA_DIR, programDir) &&
               QFile::copy(QString::fromUtf8(rom.c_str()), programDir + "/rk86/mon32.bin") &&
               QFile::copy(QString::fromUtf8(font.c_str()), programDir + "/rk86/font.bin") &&
               QFile::copy(OVRIX_PROGRAM, programDir + "/ovrixqt") &&
               QFile::copy(QString(OVRIX_DATA_DIR) + "/../resources/dbgfont/dbgfont.bin", programDir + "/dbgfont.bin") &&
               QDir(programDir).mkpath("_settings") && writeNoHelpSettings() &&
               QDir(programDir).mkpath("home");
    }
    bool writeNoHelpSettings()
    {
        QFile file(programDir + "/_settings/ovrix.ini");
        return file.open(QIODevice::WriteOnly) && file.write("[system]\nshowHelp=no\n") > 0;
    }

    void startProgram()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        env.insert("XDG_CONFIG_HOME", programDir + "/home");
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(programDir);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(programDir + "/ovrixqt", {"--platform", "rk86"});
    }

    // The first visible window of the program, or the first whose title holds `name`.
    QString findWindow(const QString& name = QString())
    {
        QString found;
        waitFor(
            [&] {
                if (program.state() == QProcess::NotRunning)
                    return true;
                QStringList args = {"search", "--onlyvisible", "--pid", QString::number(program.processId())};
                if (!name.isEmpty())
                    args << "--all" << "--name" << name; // without --all, either condition would do
                QString ids = runTool("xdotool", args);
                found = ids.split('\n', Qt::SkipEmptyParts).value(0).trimmed();
                return !found.isEmpty();
            },
            20000);
        return found;
    }

    // X input focus on the window: there is no window manager to give it.
    void focus() { runTool("xdotool", {"windowfocus", "--sync", windowId}); }

    // Each key held and released for 80 ms, as a person types: the machine scans its keyboard
    // and would miss a key pressed and released between two scans.
    void typeKeys(const QStringList& keys)
    {
        focus();
        QStringList args;
        for (const QString& key : keys)
            args << "keydown" << key << "sleep" << "0.08" << "keyup" << key << "sleep" << "0.08";
        runTool("xdotool", args);
    }

    // The screen text through the program's own copy to the clipboard.
    QString screenText()
    {
        focus();
        runTool("xdotool", {"key", "--clearmodifiers", "alt+shift+Insert"});
        QThread::msleep(100);
        return runTool("xclip", {"-selection", "clipboard", "-o"}, 5000);
    }

    bool waitForText(const QStringList& parts, int timeoutMs)
    {
        return waitFor(
            [&] {
                if (program.state() == QProcess::NotRunning)
                    return true;
                text = screenText();
                for (const QString& part : parts)
                    if (!text.contains(part))
                        return false;
                return true;
            },
            timeoutMs) &&
               program.state() != QProcess::NotRunning;
    }

    // The window as the X server shows it, written to the test output as `fileName`, once it
    // matches `frame` or when it has not come to match it within a few seconds (the display
    // draws the core's frames at its own pace). Empty when it matched, else why not.
    std::string screenshotMatching(const QImage& frame, const QString& fileName)
    {
        QImage shot;
        std::string difference;
        waitFor(
            [&] {
                shot = QGuiApplication::primaryScreen()->grabWindow(WId(windowId.toULongLong())).toImage();
                shot = shot.convertToFormat(QImage::Format_RGB32);
                difference = shot.isNull() ? "the window could not be grabbed" : compareWithFrame(shot, frame);
                return difference.empty();
            },
            5000);
        QDir().mkpath(OVRIX_TEST_OUTPUT_DIR);
        QString path = QString(OVRIX_TEST_OUTPUT_DIR) + "/" + fileName;
        if (shot.save(path, "PNG"))
            std::printf("screenshot of the RK-86 window: %s\n", path.toUtf8().constData());
        return difference;
    }

    // The core's own frame of the same run, headless: the benchmark's machine mode on the
    // same program folder, typing the same keys.
    QImage coreFrame(const QString& keys, const QString& fileName)
    {
        QDir().mkpath(OVRIX_TEST_OUTPUT_DIR);
        QString path = QString(OVRIX_TEST_OUTPUT_DIR) + "/" + fileName;
        QStringList args = {"machine", "--data", programDir + "/", "--platform", "rk86", "--seconds", "3", "--png", path};
        if (!keys.isEmpty())
            args << "--keys" << keys;
        if (runTool(OVRIX_BENCH, args, 60000).isEmpty())
            return QImage();
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir dir;
    QString programDir;
    QProcess program;
    QString windowId;
    QString text;
};

} // namespace

TEST_F(Rk86Window, ShowsTheMonitorTakesKeysAndCloses)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    if (!displayProblem.isEmpty())
        GTEST_SKIP() << displayProblem.toStdString();
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(makeProgramFolder(rom, font)) << "cannot lay out the program folder in " << dir.path().toStdString();

    startProgram();
    ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    windowId = findWindow();
    ASSERT_FALSE(windowId.isEmpty()) << "no window of the program appeared";

    // The monitor has come up when its title and prompt are on the screen.
    ASSERT_TRUE(waitForText({monitorTitle, monitorPrompt}, 20000)) << "screen text: " << text.toStdString();
    QImage startFrame = coreFrame(QString(), "rk86-core-frame-start.png");
    ASSERT_FALSE(startFrame.isNull()) << "ovrix-bench wrote no frame";
    EXPECT_EQ(screenshotMatching(startFrame, "rk86-window-start.png"), "");

    // A monitor command typed on the host keyboard: its echo and the dump of 0000-000F.
    typeKeys({"d", "0", "comma", "f", "Return"});
    EXPECT_TRUE(waitForText({"-->D0,F\n", "0000 ", "\n-->"}, 15000)) << "screen text: " << text.toStdString();
    QImage typedFrame = coreFrame("D0,F\\n", "rk86-core-frame.png");
    ASSERT_FALSE(typedFrame.isNull()) << "ovrix-bench wrote no frame";
    EXPECT_EQ(screenshotMatching(typedFrame, "rk86-window.png"), "");

    // Exit (Alt+X) closes the last window, and that ends the program.
    focus();
    runTool("xdotool", {"key", "--clearmodifiers", "alt+x"});
    EXPECT_TRUE(program.waitForFinished(10000)) << "the program is still running after Exit";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// Alt+D stops the monitor and opens the debugger in a window of its own, whose picture is
// left in the test output for a person to look at.
TEST_F(Rk86Window, DebuggerOpensWithAltDAndRunsOnWithF5)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    if (!displayProblem.isEmpty())
        GTEST_SKIP() << displayProblem.toStdString();
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(makeProgramFolder(rom, font)) << "cannot lay out the program folder in " << dir.path().toStdString();
    startProgram();
    ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    windowId = findWindow();
    ASSERT_FALSE(windowId.isEmpty()) << "no window of the program appeared";
    ASSERT_TRUE(waitForText({monitorTitle, monitorPrompt}, 20000)) << "screen text: " << text.toStdString();

    focus();
    runTool("xdotool", {"key", "--clearmodifiers", "alt+d"});
    QString debuggerId = findWindow("Debug: RK-86");
    ASSERT_FALSE(debuggerId.isEmpty()) << "no debugger window appeared";

    // The hint bar's key names stand on magenta, the debugger's screen on navy.
    QImage shot;
    int magenta = 0, navy = 0;
    waitFor(
        [&] {
            shot = QGuiApplication::primaryScreen()->grabWindow(WId(debuggerId.toULongLong())).toImage();
            shot = shot.convertToFormat(QImage::Format_RGB32);
            magenta = navy = 0;
            for (int y = 0; y < shot.height(); y++)
                for (int x = 0; x < shot.width(); x++) {
                    QRgb p = shot.pixel(x, y) & 0xFFFFFF;
                    magenta += p == 0x800080;
                    navy += p == 0x000080;
                }
            return magenta > 1000 && navy > 200000;
        },
        10000);
    QDir().mkpath(OVRIX_TEST_OUTPUT_DIR);
    QString path = QString(OVRIX_TEST_OUTPUT_DIR) + "/rk86-debugger-window.png";
    if (shot.save(path, "PNG"))
        std::printf("screenshot of the debugger window: %s\n", path.toUtf8().constData());
    EXPECT_GE(shot.width(), 768);
    EXPECT_GE(shot.height(), 576);
    EXPECT_GT(magenta, 1000);
    EXPECT_GT(navy, 200000);

    // F5 lets the machine run on (Run and Add breakpoint swapped, as by default), which
    // hides the debugger; the monitor then takes keys again.
    runTool("xdotool", {"windowfocus", "--sync", debuggerId});
    runTool("xdotool", {"key", "--clearmodifiers", "F5"});
    EXPECT_TRUE(waitFor(
        [&] { return runTool("xdotool", {"search", "--onlyvisible", "--name", "Debug: RK-86"}).trimmed().isEmpty(); },
        10000))
        << "the debugger window is still shown";
    typeKeys({"d", "0", "comma", "f", "Return"});
    EXPECT_TRUE(waitForText({"-->D0,F\n", "0000 "}, 15000)) << "screen text: " << text.toStdString();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The probes come before the application object: the toolkit ends the process when it
    // cannot open the display.
    std::unique_ptr<QGuiApplication> application;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        displayProblem = "no X display (DISPLAY is not set; scripts/test.sh starts Xvfb for these tests)";
    else if (std::system("xdotool version >/dev/null 2>&1") != 0)
        displayProblem = "xdotool is not installed (scripts/deps.sh installs it)";
    else if (std::system("xclip -version >/dev/null 2>&1") != 0)
        displayProblem = "xclip is not installed (scripts/deps.sh installs it)";
    else if (std::system("xdotool getdisplaygeometry >/dev/null 2>&1") != 0)
        displayProblem = "the X display " + qEnvironmentVariable("DISPLAY") + " cannot be opened";
    if (displayProblem.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int qtArgc = 1;
        application = std::make_unique<QGuiApplication>(qtArgc, argv);
    }
    return RUN_ALL_TESTS();
}

// The headless runner loads a program through the platform's loader and types every sign a
// BASIC line needs ('*', ':', '+' are shifted keys on the host), each key released with its
// character, so that none stays held.
TEST_F(Rk86Window, HeadlessRunnerLoadsAProgramAndTypesShiftedSigns)
{
    OVRIX_REQUIRE_TESTDATA(rom, "rk86/mon32.bin");
    OVRIX_REQUIRE_TESTDATA(font, "rk86/rk_font.bin");
    OVRIX_REQUIRE_TESTDATA(basic, "rk86/BASIC.RK");
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(makeProgramFolder(rom, font)) << "cannot lay out the program folder in " << dir.path().toStdString();
    QString output = runTool(OVRIX_BENCH,
                             {"machine", "--data", programDir + "/", "--platform", "rk86", "--seconds", "5", "--file",
                              QString::fromStdString(basic), "--keys", "PRINT 7*6:PRINT 2+3\\n", "--text"},
                             60000);
    EXPECT_TRUE(output.contains("PRINT 7*6:PRINT 2+3\n 42\n 5\n")) << output.toStdString();
}
