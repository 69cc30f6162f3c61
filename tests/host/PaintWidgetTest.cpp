// The OpenGL display checked on its pixels: nearest, bilinear and sharp scaling, greyscale,
// the overlay, and custom shader files. These need a window system with OpenGL (an X
// display with Mesa, for example Xvfb). The test programs run on the offscreen platform,
// which has none for this widget, so ctest has no entries of their own for them: DisplayOnX
// runs them all in a child process on the X display named by DISPLAY, and is skipped
// without one.

#include <gtest/gtest.h>

#include "gui/MainWindow.h"
#include "host/PalWindow.h"
#include "host/qt/PaintWidget.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

bool openGlAvailable()
{
    static const bool available = [] {
        QString platform = QGuiApplication::platformName();
        if (platform == "offscreen" || platform == "minimal")
            return false;
        QOpenGLContext context;
        return context.create();
    }();
    return available;
}

// A debugger-type window: a main window of its own and no emulator menus. The picture is
// scaled by `scale` horizontally and vertically and centred.
struct ScaledWindow : PalWindow {
    explicit ScaledWindow(double scale) : scale(scale)
    {
        m_windowType = PalWindowType::Debugger;
        m_params.style = PalWindowStyle::Fixed;
        m_params.width = 160;
        m_params.height = 80;
        m_params.visible = true;
    }
    void mouseDrag(int, int) override {}
    std::string getPlatformObjectName() override { return std::string(); }
    void calcDstRect(int srcWidth, int srcHeight, double, int wndWidth, int wndHeight, int& dstWidth, int& dstHeight,
                     int& dstX, int& dstY) override
    {
        dstWidth = int(std::lround(srcWidth * scale));
        dstHeight = int(std::lround(srcHeight * scale));
        dstX = (wndWidth - dstWidth) / 2;
        dstY = (wndHeight - dstHeight) / 2;
    }
    void setSmoothing(SmoothingType smoothing) { m_params.smoothing = smoothing; }
    void setDesaturate(bool on) { m_params.desaturate = on; }
    PalWindowParams& params() { return m_params; }

    double scale;
};

class DisplayPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!openGlAvailable())
            GTEST_SKIP() << "needs a window system with OpenGL; DisplayOnX runs these on the X display";
    }

    std::unique_ptr<ScaledWindow> open(double scale, SmoothingType smoothing, bool desaturate = false)
    {
        auto window = std::make_unique<ScaledWindow>(scale);
        window->setSmoothing(smoothing);
        window->setDesaturate(desaturate);
        window->initPalWindow();
        window->applyParams();
        return window;
    }

    static PaintWidget* display(ScaledWindow& window) { return window.getMainWindow()->getPaintWidget(); }

    // The frame as drawn, the whole display widget.
    static QImage frame(ScaledWindow& window)
    {
        window.drawEnd();
        QCoreApplication::processEvents();
        return display(window)->grabFramebuffer();
    }

    // Red channel along the middle row of the picture, from its left edge.
    static std::vector<int> redRow(const QImage& image, int left, int y, int count)
    {
        std::vector<int> row;
        for (int x = left; x < left + count; ++x)
            row.push_back(qRed(image.pixel(x, y)));
        return row;
    }
};

// Two texels, black then white.
const uint32_t blackWhite[2] = {0x000000, 0xFFFFFF};

} // namespace

TEST_F(DisplayPixels, NearestKeepsEveryTexelWhole)
{
    auto window = open(7.5, SmoothingType::Nearest);
    window->drawFill(0x0000FF);
    window->drawImage(blackWhite, 2, 1, 1.0);
    QImage image = frame(*window);
    ASSERT_TRUE(display(*window)->isGlReady());
    // 15 x 8 (7.5 rounds to 8), centred
    QRect rect = display(*window)->getImageRect();
    ASSERT_EQ(rect, QRect(72, 36, 15, 8));
    std::vector<int> row = redRow(image, rect.x(), rect.y() + 4, rect.width());
    for (int x = 0; x < 15; ++x)
        EXPECT_TRUE(row[size_t(x)] == 0 || row[size_t(x)] == 255) << "pixel " << x << " = " << row[size_t(x)];
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[6], 0);
    EXPECT_EQ(row[8], 255);
    EXPECT_EQ(row[14], 255);
    EXPECT_EQ(qBlue(image.pixel(rect.x() - 2, rect.y() + 4)), 255) << "the fill around the picture";
}

TEST_F(DisplayPixels, BilinearBlendsAcrossTheWholeTexel)
{
    auto window = open(7.5, SmoothingType::Bilinear);
    window->drawImage(blackWhite, 2, 1, 1.0);
    QImage image = frame(*window);
    QRect rect = display(*window)->getImageRect();
    std::vector<int> row = redRow(image, rect.x(), rect.y() + 4, rect.width());
    // Pixel 6 samples at 0.867 texel: 37 % of the way from the black texel's centre.
    EXPECT_NEAR(row[6], 94, 4);
    EXPECT_NEAR(row[7], 128, 4);
    EXPECT_NEAR(row[8], 162, 4);
    EXPECT_LE(row[0], 2);   // the black texel's own centre region
    EXPECT_GE(row[14], 253);
}

TEST_F(DisplayPixels, SharpBlendsOnlyAtTheTexelBoundary)
{
    auto window = open(7.5, SmoothingType::Sharp);
    window->drawImage(blackWhite, 2, 1, 1.0);
    QImage image = frame(*window);
    QRect rect = display(*window)->getImageRect();
    std::vector<int> row = redRow(image, rect.x(), rect.y() + 4, rect.width());
    // The pixel centred on the boundary is the half-way mix; its neighbours keep their texels.
    EXPECT_NEAR(row[7], 128, 4);
    for (int x : {0, 3, 5, 6})
        EXPECT_LE(row[size_t(x)], 2) << "pixel " << x;
    for (int x : {8, 9, 11, 14})
        EXPECT_GE(row[size_t(x)], 253) << "pixel " << x;
}

TEST_F(DisplayPixels, SharpAtAnIntegerScaleEqualsNearest)
{
    for (SmoothingType smoothing : {SmoothingType::Sharp, SmoothingType::Nearest}) {
        auto window = open(8.0, smoothing);
        window->drawImage(blackWhite, 2, 1, 1.0);
        QImage image = frame(*window);
        QRect rect = display(*window)->getImageRect();
        std::vector<int> row = redRow(image, rect.x(), rect.y() + 4, rect.width());
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(row[size_t(x)], x < 8 ? 0 : 255) << "smoothing " << int(smoothing) << " pixel " << x;
    }
}

TEST_F(DisplayPixels, GreyscaleIsTheLuminanceInLinearLight)
{
    // sRGB primaries: Y = 0.2127 (red), 0.7152 (green), 0.0722 (blue), encoded back to sRGB.
    const uint32_t primaries[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
    const int expectedGrey[4] = {127, 220, 76, 128};
    auto window = open(10.0, SmoothingType::Nearest, true);
    window->drawImage(primaries, 4, 1, 1.0);
    QImage image = frame(*window);
    QRect rect = display(*window)->getImageRect();
    for (int k = 0; k < 4; ++k) {
        QRgb pixel = image.pixel(rect.x() + 10 * k + 5, rect.y() + 5);
        EXPECT_NEAR(qRed(pixel), expectedGrey[k], 2) << "texel " << k;
        EXPECT_EQ(qRed(pixel), qGreen(pixel)) << "texel " << k;
        EXPECT_EQ(qRed(pixel), qBlue(pixel)) << "texel " << k;
    }
}

// The texture keeps its storage between frames: each new frame replaces the picture, a
// repaint without one shows the last, and a frame of another size gets storage of its own.
// The top byte of a frame's pixels is not alpha: the picture stays opaque.
TEST_F(DisplayPixels, EachNewFrameReplacesThePicture)
{
    auto window = open(4.0, SmoothingType::Nearest);
    window->drawFill(0x0000FF);
    struct Step {
        std::vector<uint32_t> pixels;
        int width;
        uint32_t expected; // at the centre
    } steps[] = {
        {{0x00FF0000, 0x00FF0000}, 2, 0xFF0000},
        {{0x0000FF00, 0x0000FF00}, 2, 0x00FF00},
        {{}, 2, 0x00FF00}, // a repaint without a new frame
        {{0x80FFFFFF, 0x80FFFFFF, 0x80FFFFFF, 0x80FFFFFF}, 4, 0xFFFFFF},
        {{0xFF101010, 0xFF101010}, 2, 0x101010},
    };
    for (const Step& step : steps) {
        if (!step.pixels.empty())
            window->drawImage(step.pixels.data(), step.width, 1, 1.0);
        QImage image = frame(*window);
        QRect rect = display(*window)->getImageRect();
        EXPECT_EQ(rect.width(), step.width * 4);
        QRgb pixel = image.pixel(rect.center());
        EXPECT_EQ(pixel & 0xFFFFFF, step.expected) << std::hex << step.expected;
        // The framebuffer itself, which the window is composed from.
        PaintWidget* widget = display(*window);
        widget->makeCurrent();
        uchar rgba[4] = {};
        QOpenGLContext::currentContext()->functions()->glReadPixels(
            rect.center().x(), widget->height() - 1 - rect.center().y(), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        widget->doneCurrent();
        EXPECT_EQ(int(rgba[3]), 255) << std::hex << step.expected;
    }
}

TEST_F(DisplayPixels, FillWithoutANewImageShowsOnlyTheFill)
{
    auto window = open(4.0, SmoothingType::Nearest);
    const uint32_t white = 0xFFFFFF;
    window->drawImage(&white, 1, 1, 1.0);
    window->drawImage(&white, 1, 1, 1.0, true, false); // an overlay over it
    window->drawFill(0x00FF00);
    QImage image = frame(*window);
    EXPECT_EQ(image.pixel(80, 40) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(DisplayPixels, OverlayBlendsByAlphaOrAtHalf)
{
    const uint32_t black = 0x000000;
    const uint32_t halfWhite = 0x40FFFFFF; // alpha 64
    {
        auto window = open(4.0, SmoothingType::Nearest);
        window->drawImage(&black, 1, 1, 1.0);
        window->drawImage(&halfWhite, 1, 1, 1.0, true, true);
        QImage image = frame(*window);
        EXPECT_NEAR(qRed(image.pixel(80, 40)), 64, 2) << "the overlay's own alpha";
    }
    {
        auto window = open(4.0, SmoothingType::Nearest);
        window->drawImage(&black, 1, 1, 1.0);
        window->drawImage(&halfWhite, 1, 1, 1.0, true, false);
        QImage image = frame(*window);
        EXPECT_NEAR(qRed(image.pixel(80, 40)), 128, 2) << "an opaque overlay at half strength";
    }
}

TEST_F(DisplayPixels, CustomShaderFileDrawsAndAFailingOneIsNamedAndDrawsWithoutIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto writeFile = [&](const char* name, const char* text) {
        QFile file(dir.path() + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    // No #version line: each stage starts with its define.
    QString invert = writeFile("invert.glsl",
                               "#ifdef VERTEX\n"
                               "attribute vec2 VertexCoord;\n"
                               "attribute vec2 TexCoord;\n"
                               "uniform mat4 MVPMatrix;\n"
                               "varying vec2 uv;\n"
                               "void main() { gl_Position = MVPMatrix * vec4(VertexCoord, 0.0, 1.0); uv = TexCoord; }\n"
                               "#endif\n"
                               "#ifdef FRAGMENT\n"
                               "uniform sampler2D tex;\n"
                               "varying vec2 uv;\n"
                               "void main() { gl_FragColor = vec4(1.0) - texture2D(tex, uv); }\n"
                               "#endif\n");
    QString broken = writeFile("broken.glsl", "#ifdef FRAGMENT\nvoid main() { gl_FragColor = nonsense; }\n#endif\n"
                                              "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n");
    struct Case {
        const char* what;
        SmoothingType smoothing;
        QString file;
        uint32_t expected;       // at the picture's centre: black, inverted or not
        const char* message;     // in the failure shown to the user, "" for none
    } cases[] = {
        {"a shader that compiles draws", SmoothingType::Custom, invert, 0xFFFFFF, ""},
        {"a missing file is named, the picture stays", SmoothingType::Custom, dir.path() + "/missing.glsl", 0x000000,
         "missing.glsl: shader file not found"},
        {"a file that does not compile is named, the picture stays", SmoothingType::Custom, broken, 0x000000,
         "broken.glsl: fragment shader does not compile"},
        {"no shader", SmoothingType::Nearest, QString(), 0x000000, ""},
    };
    auto window = open(4.0, SmoothingType::Nearest);
    QStringList shown;
    display(*window)->setShaderFailureHandler([&](const QString& message) { shown << message; });
    const uint32_t black = 0x000000;
    window->drawFill(0x0000FF);
    window->drawImage(&black, 1, 1, 1.0);
    for (const Case& c : cases) {
        shown.clear();
        display(*window)->setSmoothingAndShaderFile(c.smoothing, c.file);
        QImage image = frame(*window);
        EXPECT_TRUE(display(*window)->isGlReady()) << c.what;
        EXPECT_EQ(image.pixel(80, 40) & 0xFFFFFF, c.expected) << c.what;
        EXPECT_EQ(image.pixel(10, 10) & 0xFFFFFF, 0x0000FFu) << c.what << ": the fill around it";
        if (*c.message) {
            ASSERT_EQ(shown.size(), 1) << c.what;
            EXPECT_TRUE(shown[0].contains(c.message)) << c.what << ": " << shown[0].toStdString();
        } else {
            EXPECT_TRUE(shown.isEmpty()) << c.what << ": " << shown.join("; ").toStdString();
        }
    }
}

// The shaders the program ships: each compiles under this OpenGL and draws the picture in
// its own way. The picture is two lines of two pixels (white, black), shown 8 times larger.
TEST_F(DisplayPixels, ShippedShadersCompileAndDraw)
{
    struct Case {
        const char* file;
        int middleRed; // at least, in the middle of the white pixel
        int gapRed;    // at most, just above the border between the two lines there
    } cases[] = {
        {"crt-scanlines.glsl", 240, 160}, // the beam is bright in the middle, dark between the lines
        {"sharp-pixels.glsl", 255, 255},  // a flat block
    };
    const uint32_t picture[4] = {0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000};
    for (const Case& c : cases) {
        QString file = QString(OVRIX_DATA_DIR) + "/shaders/" + c.file;
        ASSERT_TRUE(QFile::exists(file)) << c.file;
        auto window = open(8.0, SmoothingType::Nearest);
        QStringList shown;
        display(*window)->setShaderFailureHandler([&](const QString& message) { shown << message; });
        window->drawFill(0x0000FF);
        window->drawImage(picture, 2, 2, 1.0);
        display(*window)->setSmoothingAndShaderFile(SmoothingType::Custom, file);
        QImage image = frame(*window);
        EXPECT_TRUE(shown.isEmpty()) << c.file << ": " << shown.join("; ").toStdString();
        QRect rect = display(*window)->getImageRect();
        ASSERT_EQ(rect.size(), QSize(16, 16)) << c.file;
        int left = rect.left(), top = rect.top();
        EXPECT_GE(qRed(image.pixel(left + 3, top + 4)), c.middleRed) << c.file << ": the middle of the white pixel";
        EXPECT_LE(qRed(image.pixel(left + 12, top + 4)), 2) << c.file << ": the middle of the black pixel";
        EXPECT_LE(qRed(image.pixel(left + 3, top + 7)), c.gapRed) << c.file << ": between the lines";
        EXPECT_GE(qRed(image.pixel(left + 3, top + 7)), c.gapRed * 2 / 3) << c.file << ": between the lines";
        EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, 0x0000FFu) << c.file << ": the fill around it";
    }
}

TEST_F(DisplayPixels, ScreenshotIsCutToThePicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto window = open(2.0, SmoothingType::Nearest);
    std::vector<uint32_t> pixels(10 * 5, 0xFF0000);
    window->drawFill(0x0000FF);
    window->drawImage(pixels.data(), 10, 5, 1.0);
    frame(*window);
    std::string fileName = dir.path().toStdString() + "/shot.png";
    window->screenshotRequest(fileName);
    QImage shot(QString::fromStdString(fileName));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(20, 10));
    EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.pixel(19, 9) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(DisplayPixels, FixedSizeIsTheDisplaySizeAndResizableFollowsTheWindow)
{
    auto window = open(1.0, SmoothingType::Nearest);
    MainWindow* mainWindow = window->getMainWindow();
    window->params().width = 320;
    window->params().height = 240;
    window->applyParams();
    QCoreApplication::processEvents();
    int width = 0, height = 0;
    window->getSize(width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    EXPECT_EQ(mainWindow->minimumSize(), mainWindow->maximumSize()) << "a fixed window cannot be resized";

    window->params().style = PalWindowStyle::Resizable;
    window->applyParams();
    QCoreApplication::processEvents();
    window->getSize(width, height);
    EXPECT_EQ(width, 320) << "the resizable window keeps its size";
    EXPECT_EQ(height, 240);
    EXPECT_NE(mainWindow->minimumSize(), mainWindow->maximumSize());
    mainWindow->resize(mainWindow->width() + 100, mainWindow->height() + 50);
    QCoreApplication::processEvents();
    window->getSize(width, height);
    EXPECT_EQ(width, 420);
    EXPECT_EQ(height, 290);
}

TEST_F(DisplayPixels, FailedBuiltinProgramIsNotReadyAndDrawsThePictureAnyway)
{
    struct Case {
        const char* what;
        const char* vertex;
        const char* fragment;
    } cases[] = {
        {"fragment stage does not compile", nullptr, "void main() { this is not GLSL; }\n"},
        // Both compile, but the fragment stage reads a varying the vertex stage never writes.
        {"program does not link",
         "attribute vec2 VertexCoord;\n"
         "void main() { gl_Position = vec4(VertexCoord, 0.0, 1.0); }\n",
         "varying vec2 neverWritten;\n"
         "void main() { gl_FragColor = vec4(neverWritten, 0.0, 1.0); }\n"},
    };
    for (const Case& c : cases) {
        PaintWidget::replaceBuiltinShaderSources(c.vertex, c.fragment);
        auto window = open(4.0, SmoothingType::Nearest);
        const uint32_t red = 0xFF0000;
        window->drawFill(0x0000FF);
        window->drawImage(&red, 1, 1, 1.0);
        QImage image = frame(*window);
        PaintWidget::replaceBuiltinShaderSources(nullptr, nullptr);
        EXPECT_FALSE(display(*window)->isGlReady()) << c.what;
        EXPECT_EQ(image.pixel(80, 40) & 0xFFFFFF, 0xFF0000u) << c.what << ": the picture, drawn without shaders";
        EXPECT_EQ(image.pixel(10, 10) & 0xFFFFFF, 0x0000FFu) << c.what << ": the fill around it";
    }
}

// Where the window system has no OpenGL (the offscreen platform here) the display is a plain
// widget: the window is shown, and the picture is painted, scaled and cut for screenshots.
TEST(DisplayWithoutOpenGL, WindowIsShownAndThePictureIsPainted)
{
    if (openGlAvailable())
        GTEST_SKIP() << "this process has OpenGL";
    ScaledWindow window(4.0);
    window.setSmoothing(SmoothingType::Nearest);
    window.initPalWindow();
    window.applyParams();
    PaintWidget* display = window.getMainWindow()->getPaintWidget();
    EXPECT_FALSE(display->hasOpenGlSurface());
    QStringList shown;
    display->setShaderFailureHandler([&](const QString& message) { shown << message; });
    const uint32_t picture[2] = {0xFF0000, 0x00FF00};
    window.drawFill(0x0000FF);
    window.drawImage(picture, 2, 1, 1.0);
    window.drawEnd();
    QCoreApplication::processEvents();
    QImage image = display->grabFramebuffer();
    QRect rect = display->getImageRect();
    EXPECT_EQ(rect, QRect(76, 38, 8, 4));
    EXPECT_EQ(image.pixel(78, 40) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.pixel(82, 40) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(image.pixel(10, 10) & 0xFFFFFF, 0x0000FFu);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(display->screenshot(dir.path() + "/shot.png"));
    EXPECT_EQ(QImage(dir.path() + "/shot.png").size(), QSize(8, 4));
    QString error;
    EXPECT_FALSE(display->screenshot(dir.path() + "/no such folder/shot.png", &error));
    EXPECT_FALSE(error.isEmpty());

    display->setSmoothingAndShaderFile(SmoothingType::Custom, dir.path() + "/any.glsl");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("need OpenGL")) << shown[0].toStdString();
}

// Runs every DisplayPixels test in a child process on the X display and passes only when
// each of them ran and passed there.
TEST(DisplayOnX, PixelTestsPassOnTheXDisplay)
{
    if (openGlAvailable())
        GTEST_SKIP() << "this process has OpenGL: the pixel tests ran here";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.value("DISPLAY").isEmpty())
        GTEST_SKIP() << "no X display (DISPLAY is not set): start Xvfb to check the display's pixels";
    QStringList expected;
    const ::testing::UnitTest& unitTest = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unitTest.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unitTest.GetTestSuite(i);
        if (QString(suite.name()) == "DisplayPixels")
            for (int k = 0; k < suite.total_test_count(); ++k)
                expected << QString("DisplayPixels.") + suite.GetTestInfo(k)->name();
    }
    ASSERT_FALSE(expected.isEmpty());

    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.remove("QT_QPA_OFFSCREEN_NO_GLX");
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=DisplayPixels.*"});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(120000));
    QByteArray output = child.readAll();
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    if (output.contains("[  SKIPPED ]"))
        GTEST_SKIP() << "no OpenGL on the X display:\n" << output.constData();
    for (const QString& name : expected)
        EXPECT_TRUE(output.contains(("[       OK ] " + name + " ").toUtf8())) << name.toStdString() << " did not pass";
    // What ran, for the test log.
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("[       OK ]"))
            std::printf("%s\n", line.constData());
}
