// The OpenGL display. One program serves nearest, bilinear and sharp scaling: they differ
// only by the texture filter and the "sharp" uniform. A user shader file holds both stages
// and picks one by testing VERTEX or FRAGMENT.

#include "host/qt/PaintWidget.h"

#include "gui/MainWindow.h"
#include "host/Pal.h"

#include <cmath>
#include <cstring>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLShader>
#include <QOpenGLShaderProgram>
#include <QOffscreenSurface>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>
#include <QPainter>
#include <QResizeEvent>
#include <QVector2D>
#include <QWheelEvent>

namespace {

// x, y, u, v; drawn as a triangle fan. The image's first row (v = 0) is at the top.
const GLfloat vertexData[16] = {
    1.0f, -1.0f, 1.0f, 1.0f,
    -1.0f, -1.0f, 0.0f, 1.0f,
    -1.0f, 1.0f, 0.0f, 0.0f,
    1.0f, 1.0f, 1.0f, 0.0f,
};

// GLSL ES gives fragment shaders no default float precision, so initializeGL puts this in front of
// both built-in stages when the context is OpenGL ES. A user shader file is compiled without it.
const char* const precisionHeader =
    "#ifdef GL_ES\n"
    "precision mediump float;\n"
    "#endif\n";

// The texture coordinate is passed on in texels rather than 0 to 1, so the fragment stage can
// split it into a texel number and a position inside the texel. A 320-texel-wide image shown 800
// wide gives prescale ceil(2.5) = 3. Sharp then has region 0.5 - 0.5 / 3 = 0.333: any position
// within 0.333 of the texel's middle samples its centre (f = 0.5), and the right edge (s = 1)
// gives f = 1.0, an even blend with the neighbour.
const char* const builtinVertexSource =
    "attribute vec2 VertexCoord;\n"
    "attribute vec2 TexCoord;\n"
    "uniform vec2 TextureSize;\n"
    "uniform vec2 OutputSize;\n"
    "varying vec2 vTexCoord;\n"
    "varying vec2 prescale;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = vec4(VertexCoord, 0.0, 1.0);\n"
    "    vTexCoord = TexCoord * TextureSize;\n"
    "    prescale = ceil(OutputSize / TextureSize);\n"
    "}\n";

// Sharp: inside each texel the central part keeps the texel's colour; only a band of
// 0.5 / prescale texel at each boundary blends with the neighbour. Bilinear samples a
// little inside the texel so that exact 1:1 output does not land on texel edges.
// Greyscale takes the luminance in linear light and encodes it back to sRGB.
const char* const builtinFragmentSource =
    "uniform sampler2D texture1;\n"
    "uniform vec2 TextureSize;\n"
    "uniform bool sharp;\n"
    "uniform bool grayscale;\n"
    "varying vec2 vTexCoord;\n"
    "varying vec2 prescale;\n"
    "float toLinear(float c)\n"
    "{\n"
    "    return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);\n"
    "}\n"
    "float toSrgb(float y)\n"
    "{\n"
    "    return y <= 0.0031308 ? 12.92 * y : 1.055 * pow(y, 1.0 / 2.4) - 0.055;\n"
    "}\n"
    "void main()\n"
    "{\n"
    "    vec4 color;\n"
    "    if (sharp) {\n"
    "        vec2 t0 = floor(vTexCoord);\n"
    "        vec2 s = fract(vTexCoord);\n"
    "        vec2 region = 0.5 - 0.5 / prescale;\n"
    "        vec2 c = s - 0.5;\n"
    "        vec2 f = (c - clamp(c, -region, region)) * prescale + 0.5;\n"
    "        color = texture2D(texture1, min(t0 + f, TextureSize - 0.5) / TextureSize);\n"
    "    } else {\n"
    "        color = texture2D(texture1, (vTexCoord + 0.002) / TextureSize);\n"
    "    }\n"
    "    if (grayscale) {\n"
    "        float y = 0.212655 * toLinear(color.r) + 0.715158 * toLinear(color.g)\n"
    "                  + 0.072187 * toLinear(color.b);\n"
    "        float v = toSrgb(y);\n"
    "        color = vec4(v, v, v, color.a);\n"
    "    }\n"
    "    gl_FragColor = color;\n"
    "}\n";

// Desktop OpenGL names; OpenGL ES headers may lack them, and that path does not use them.
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_UNSIGNED_INT_8_8_8_8_REV
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367
#endif

// Null means the built-in source. The pointers are not owned and are read in initializeGL, not
// when they are set, so the strings must outlive the initialization of the surfaces that use them.
const char* replacedVertexSource = nullptr;
const char* replacedFragmentSource = nullptr;

const int hideCursorIntervalMs = 3500;

// The fraction is cut off, not rounded: 10.9 becomes 10, the pixel that contains the point.
QPoint eventPos(QMouseEvent* event)
{
#if OVRIX_QT_MAJOR >= 6
    QPointF pos = event->position();
#else
    QPointF pos = event->localPos();
#endif
    return QPoint(int(pos.x()), int(pos.y()));
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Both drawing paths use it to turn
// logical coordinates into device pixels, so they report the same image rectangle.
int roundAway(double value)
{
    return int(std::lround(value));
}

} // namespace

// The OpenGL surface: fills its display widget and leaves the mouse to it.
class PaintWidget::Surface : public QOpenGLWidget
{
public:
    // The display is also the Qt parent, so Qt deletes the surface in the base class destructor,
    // after the display's own members are gone. The display's destructor has to release its OpenGL
    // objects before that.
    explicit Surface(PaintWidget* display) : QOpenGLWidget(display), m_display(display)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    // Qt makes the context current before it calls either of these, so the display's versions can
    // use OpenGL at once.
    void initializeGL() override { m_display->initializeGL(); }
    void paintGL() override { m_display->paintGL(); }

private:
    PaintWidget* m_display;
};

PaintWidget::PaintWidget(QWidget* parent) : QWidget(parent), m_vertexBuffer(QOpenGLBuffer::VertexBuffer)
{
    setAttribute(Qt::WA_NoSystemBackground);
    // paintEvent fills the whole rectangle itself or leaves it to the surface, so Qt need not
    // erase anything first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Without tracking, Qt sends move events only while a button is down, and a hidden pointer
    // would not come back on plain movement.
    setMouseTracking(true);
    if (isOpenGlAvailable()) {
        m_surface = new Surface(this);
        m_surface->setGeometry(rect());
    }
    // Until the first paint computes the real rectangle, the whole widget counts as the picture.
    m_imageRect = rect();
    m_hideCursorTimer.setInterval(hideCursorIntervalMs);
    connect(&m_hideCursorTimer, &QTimer::timeout, this, &PaintWidget::onHideCursorTimer);
    m_hideCursorTimer.start();
}

// Deleting textures, buffers and programs needs their context current. If the surface was never
// initialized, context() is null and there is nothing to release.
PaintWidget::~PaintWidget()
{
    if (context()) {
        // The context outlives this part of the object: it must not call back into it.
        disconnect(context(), nullptr, this, nullptr);
        makeCurrent();
        cleanupGL();
        doneCurrent();
    }
}

// Creating a context is not enough proof, so it is also made current on an offscreen surface. The
// answer is kept for the life of the process, so the first call must come after the application
// object exists.
bool PaintWidget::isOpenGlAvailable()
{
    static const bool available = [] {
        QOpenGLContext context;
        if (!context.create())
            return false;
        QOffscreenSurface surface;
        surface.create();
        bool current = context.makeCurrent(&surface);
        if (current)
            context.doneCurrent();
        return current;
    }();
    return available;
}

// Null in two cases: there is no surface, or the surface has not been initialized yet. Callers use
// it to tell whether OpenGL objects can exist.
QOpenGLContext* PaintWidget::context() const
{
    return m_surface ? m_surface->context() : nullptr;
}

void PaintWidget::makeCurrent()
{
    if (m_surface)
        m_surface->makeCurrent();
}

void PaintWidget::doneCurrent()
{
    if (m_surface)
        m_surface->doneCurrent();
}

// Only schedules a paint: requests made before the event loop gets to it are merged into one. With
// a surface, updating this widget would draw nothing, since its paintEvent returns at once.
void PaintWidget::repaintPicture()
{
    if (m_surface)
        m_surface->update();
    else
        update();
}

// Both ways render anew instead of returning old contents, so a grab also refreshes m_imageRect
// and can count as a frame in the main window.
QImage PaintWidget::grabFramebuffer()
{
    if (m_surface)
        return m_surface->grabFramebuffer();
    return grab().toImage();
}

void PaintWidget::resizeEvent(QResizeEvent* event)
{
    // The surface is in no layout, so its size has to follow the widget's here.
    if (m_surface)
        m_surface->setGeometry(QRect(QPoint(0, 0), event->size()));
    QWidget::resizeEvent(event);
}

void PaintWidget::paintEvent(QPaintEvent* event)
{
    (void)event;
    if (m_surface)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_fillColor);
    paintWithPainter(painter);
}

// Needs the context current. Every pointer is nulled and every texture record reset, so a second
// call does no harm and initializeGL can build it all again for a new context. The pixel copies in
// m_image and m_overlay stay, and are uploaded again because the fresh records are marked stale.
void PaintWidget::cleanupGL()
{
    delete m_program;
    m_program = nullptr;
    for (ImageTexture* texture : {&m_imageTexture, &m_overlayTexture}) {
        if (texture->id)
            glDeleteTextures(1, &texture->id);
        *texture = ImageTexture();
    }
    delete m_vertexArray;
    m_vertexArray = nullptr;
    m_vertexBuffer.destroy();
    delete m_vertexShader;
    m_vertexShader = nullptr;
    delete m_fragmentShader;
    m_fragmentShader = nullptr;
    deleteCustomShaders();
    m_glReady = false;
    m_rebuildPending = true;
}

void PaintWidget::replaceBuiltinShaderSources(const char* vertexSource, const char* fragmentSource)
{
    replacedVertexSource = vertexSource;
    replacedFragmentSource = fragmentSource;
}

// Null when the direct parent is not a MainWindow. Callers must check; without a window no picture
// is drawn, because the window's core window supplies the destination rectangle.
MainWindow* PaintWidget::mainWindow() const
{
    return qobject_cast<MainWindow*>(parentWidget());
}

// Each call first drops the overlay, so an overlay must be sent again after every new frame. A
// null pointer or an empty size does only that and keeps the frame. Pixels are copied, so the
// caller's buffer may be reused on return. Nothing is repainted here; that takes a call to
// repaintPicture.
void PaintWidget::drawImage(const uint32_t* pixels, int width, int height, double aspectRatio, bool isOverlay,
                            bool useAlpha)
{
    m_overlay = QImage();
    m_overlayPixels.clear();
    if (!pixels || width <= 0 || height <= 0)
        return;
    size_t count = size_t(width) * size_t(height);
    // useAlpha alone also makes the image an overlay. The aspect ratio is then ignored, as an
    // overlay is stretched over the frame's rectangle.
    if (isOverlay || useAlpha) {
        m_overlayPixels.assign(pixels, pixels + count);
        m_overlay = QImage(reinterpret_cast<const uchar*>(m_overlayPixels.data()), width, height, width * 4,
                           useAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        m_overlayUsesAlpha = useAlpha;
        m_overlayTexture.isStale = true;
    } else {
        // The image goes first because assign may reallocate the vector, and the old QImage would
        // point into freed memory.
        m_image = QImage();
        m_imagePixels.assign(pixels, pixels + count);
        m_image = QImage(reinterpret_cast<const uchar*>(m_imagePixels.data()), width, height, width * 4,
                         QImage::Format_RGB32);
        m_aspectRatio = aspectRatio;
        m_imageTexture.isStale = true;
    }
}

// The overlay vanishes from view too, since it is only drawn on top of a frame. The frame's
// texture is kept, so a later frame of the same size reuses its storage.
void PaintWidget::colorFill(QColor color)
{
    m_fillColor = color;
    m_image = QImage();
    m_imagePixels.clear();
}

// The program is rebuilt at once if the context is ready; otherwise the pending flag waits for
// initializeGL. Passing the same pair again requests no rebuild and reports no failure twice.
void PaintWidget::setSmoothingAndShaderFile(SmoothingType smoothing, const QString& shaderFile)
{
    if (smoothing != m_smoothing || shaderFile != m_shaderFileName)
        m_rebuildPending = true;
    bool changed = smoothing != m_smoothing || shaderFile != m_shaderFileName;
    m_smoothing = smoothing;
    m_shaderFileName = shaderFile;
    if (changed && !m_surface && smoothing == SmoothingType::Custom)
        reportShaderFailure(shaderFile + ": shaders need OpenGL, which this display does not have");
    recreateProgramIfNeeded();
}

void PaintWidget::setHideCursor(bool on)
{
    m_hideCursor = on;
    if (on) {
        m_hideCursorTimer.start();
    } else {
        m_hideCursorTimer.stop();
        m_cursorHidden = false;
        setCursor(Qt::ArrowCursor);
    }
}

// The suspended flag matters as much as stopping the timer: without it the next mouse move would
// start the timer again. A pause also ends when the pointer enters the widget, because enterEvent
// clears the same flag. With hiding switched off the call does nothing.
void PaintWidget::pauseCursorTimer(bool paused)
{
    if (!m_hideCursor)
        return;
    if (paused) {
        m_hidingSuspended = true;
        m_hideCursorTimer.stop();
        m_cursorHidden = false;
        setCursor(Qt::ArrowCursor);
    } else {
        m_hidingSuspended = false;
        m_hideCursorTimer.start();
    }
}

void PaintWidget::onHideCursorTimer()
{
    // A QTimer repeats by default; stopping it makes this fire once per idle period. The next
    // mouse move starts it again.
    m_hideCursorTimer.stop();
    m_cursorHidden = true;
    setCursor(Qt::BlankCursor);
}

bool PaintWidget::screenshot(const QString& fileName, QString* error)
{
    // The grab must come before m_imageRect is read, because painting is what updates that
    // rectangle. Both are in device pixels, so the cut needs no scaling.
    QImage frame = grabFramebuffer();
    QImage picture = frame.copy(m_imageRect);
    if (fileName.isEmpty()) {
        QGuiApplication::clipboard()->setImage(picture);
        return true;
    }
    QImageWriter writer(fileName);
    if (writer.write(picture))
        return true;
    if (error)
        *error = writer.errorString();
    return false;
}

void PaintWidget::mouseDrag(int x, int y)
{
    if (MainWindow* window = mainWindow())
        window->mouseDrag(x, y);
}

// Runs once for each new context. The function table must be resolved first, since every gl call
// in this class goes through it.
void PaintWidget::initializeGL()
{
    initializeOpenGLFunctions();
    // A new context (the widget moved to another top-level window) needs everything again.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        cleanupGL();
        doneCurrent();
    });

    m_isBgraUpload = !context()->isOpenGLES();
    m_vertexArray = new QOpenGLVertexArrayObject;
    // Contexts without vertex array objects fail here and that is accepted: later uses test
    // isCreated(), and the attribute layout is set again for each paint.
    if (m_vertexArray->create())
        m_vertexArray->bind();
    m_vertexBuffer.create();
    m_vertexBuffer.bind();
    m_vertexBuffer.allocate(vertexData, int(sizeof(vertexData)));

    QByteArray header = context()->isOpenGLES() ? QByteArray(precisionHeader) : QByteArray();
    m_vertexShader = new QOpenGLShader(QOpenGLShader::Vertex, this);
    // A compile error is only logged here. createProgram tests isCompiled() and returns false,
    // which sends the display to the painter.
    if (!m_vertexShader->compileSourceCode(header +
                                           (replacedVertexSource ? replacedVertexSource : builtinVertexSource)))
        emuLog << "Display: built-in vertex shader does not compile: " << m_vertexShader->log().toStdString()
               << "\n";
    m_fragmentShader = new QOpenGLShader(QOpenGLShader::Fragment, this);
    if (!m_fragmentShader->compileSourceCode(
            header + (replacedFragmentSource ? replacedFragmentSource : builtinFragmentSource)))
        emuLog << "Display: built-in fragment shader does not compile: "
               << m_fragmentShader->log().toStdString() << "\n";

    // The built-in vertex stage does not use the matrix; it is handed over as MVPMatrix for user
    // shaders that declare it.
    m_mvpMatrix.setToIdentity();
    m_rebuildPending = true;
    recreateProgramIfNeeded();
}

void PaintWidget::deleteCustomShaders()
{
    delete m_customVertexShader;
    m_customVertexShader = nullptr;
    delete m_customFragmentShader;
    m_customFragmentShader = nullptr;
}

// Does nothing until initializeGL has compiled the built-in shaders, and leaves the flag set for
// it. The flag is cleared before the work starts, so a broken user shader is tried once and not
// again until the settings or the context change.
void PaintWidget::recreateProgramIfNeeded()
{
    if (!m_rebuildPending || !context() || !context()->isValid() || !m_vertexShader)
        return;
    makeCurrent();
    m_rebuildPending = false;
    deleteCustomShaders();

    if (m_smoothing == SmoothingType::Custom) {
        m_customShader = true;
        m_customVertexShader = new QOpenGLShader(QOpenGLShader::Vertex, this);
        m_customFragmentShader = new QOpenGLShader(QOpenGLShader::Fragment, this);
        bool result = false;
        QFile file(m_shaderFileName);
        if (!m_shaderFileName.isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QByteArray versionLine;
            QByteArray body;
            // GLSL wants #version before everything else but comments and blanks, so that line is
            // lifted out and the stage's #define goes after it. A file of "#version 130", A, B is
            // compiled as "#version 130", "#define VERTEX", A, B, then again with FRAGMENT. Only a
            // line that starts with #version is recognized, and the last one found wins.
            while (!file.atEnd()) {
                QByteArray line = file.readLine();
                if (line.startsWith("#version")) {
                    versionLine = line;
                    // Without this, a #version line ending the file with no newline would run into
                    // the #define.
                    if (!versionLine.endsWith('\n'))
                        versionLine += '\n';
                } else {
                    body += line;
                }
            }
            QString message;
            result = m_customVertexShader->compileSourceCode(versionLine + "#define VERTEX\n" + body);
            if (!result) {
                message = QString("vertex shader does not compile:\n") + m_customVertexShader->log();
            } else {
                result = m_customFragmentShader->compileSourceCode(versionLine + "#define FRAGMENT\n" + body);
                if (!result)
                    message = QString("fragment shader does not compile:\n") + m_customFragmentShader->log();
            }
            if (result) {
                result = createProgram(m_customVertexShader, m_customFragmentShader);
                if (!result)
                    message = "shader program does not link";
            }
            if (!result)
                reportShaderFailure(m_shaderFileName + ": " + message.trimmed());
        } else {
            reportShaderFailure(m_shaderFileName + ": shader file not found");
        }
        // True only while the user's own program is in use; paintImageGL reads it to decide
        // whether to set "sharp".
        m_customShader = result;
        m_glReady = result;
        if (!result) {
            // The picture stays: drawn by the built-in program, as without a shader.
            deleteCustomShaders();
            // m_smoothing is still Custom here, so the built-in program runs with "sharp" off and
            // the linear filter: the fallback looks like bilinear.
            m_glReady = createProgram(m_vertexShader, m_fragmentShader);
        }
    } else {
        m_customShader = false;
        // Without a working program the display draws through the painter instead, and
        // says so once per rebuild.
        m_glReady = createProgram(m_vertexShader, m_fragmentShader);
        if (!m_glReady)
            emuLog << "Display: the built-in shader program failed, drawing without shaders\n";
    }
}

// The handler is called directly, in the middle of a rebuild when there is one, before the
// built-in program takes over.
void PaintWidget::reportShaderFailure(const QString& message)
{
    emuLog << message.toStdString() << "\n";
    if (m_shaderFailureHandler)
        m_shaderFailureHandler(message);
}

// The old program is deleted whatever happens. On false m_program is null, so callers must store
// the result in m_glReady, which paintGL tests before it touches the program. Needs the context
// current.
bool PaintWidget::createProgram(QOpenGLShader* vertexShader, QOpenGLShader* fragmentShader)
{
    delete m_program;
    m_program = new QOpenGLShaderProgram;
    if (!vertexShader->isCompiled() || !fragmentShader->isCompiled()) {
        delete m_program;
        m_program = nullptr;
        return false;
    }
    m_program->addShader(vertexShader);
    m_program->addShader(fragmentShader);
    // Attribute locations only take effect at link time, so they are bound before it. The numbers
    // 0 and 1 must match the attribute calls below and in paintGL.
    m_program->bindAttributeLocation("VertexCoord", 0);
    m_program->bindAttributeLocation("TexCoord", 1);
    if (!m_program->link()) {
        emuLog << "Display: shader program does not link: " << m_program->log().toStdString() << "\n";
        delete m_program;
        m_program = nullptr;
        return false;
    }
    m_program->bind();
    if (m_vertexArray && m_vertexArray->isCreated())
        m_vertexArray->bind();
    m_vertexBuffer.bind();
    m_program->enableAttributeArray(0);
    m_program->enableAttributeArray(1);
    // A vertex is 4 floats, 16 bytes: position at byte 0, texture coordinate at byte 8. The third
    // vertex starts at byte 32 with (-1, 1), and its texture coordinate (0, 0) is at byte 40.
    m_program->setAttributeBuffer(0, GL_FLOAT, 0, 2, 16);
    m_program->setAttributeBuffer(1, GL_FLOAT, 8, 2, 16);
    m_program->setUniformValue("MVPMatrix", m_mvpMatrix);
    return true;
}

void PaintWidget::paintGL()
{
    glClearColor(GLfloat(m_fillColor.red() / 255.0), GLfloat(m_fillColor.green() / 255.0),
                 GLfloat(m_fillColor.blue() / 255.0), 1.0f);
    // Clears the whole surface, whatever viewport the last paint left, so the borders around the
    // picture get the fill colour.
    glClear(GL_COLOR_BUFFER_BIT);

    MainWindow* window = mainWindow();
    if (!m_glReady) {
        // The built-in program is missing: show the picture anyway, scaled by the painter.
        // The painter brings its own vertex data: with our vertex array and buffer still bound,
        // Qt 5's engine would read its client-side arrays as offsets into our buffer.
        if (m_vertexArray && m_vertexArray->isCreated())
            m_vertexArray->release();
        QOpenGLBuffer::release(QOpenGLBuffer::VertexBuffer);
        QPainter painter(m_surface);
        paintWithPainter(painter);
        // paintWithPainter has counted the frame already if it drew one.
        return;
    }

    // Everything is bound again on each paint, because the last one may have ended in other state
    // and, without a vertex array object, nothing else remembers the layout.
    if (m_vertexArray && m_vertexArray->isCreated())
        m_vertexArray->bind();
    m_vertexBuffer.bind();
    m_program->bind();
    m_program->enableAttributeArray(0);
    m_program->enableAttributeArray(1);
    m_program->setAttributeBuffer(0, GL_FLOAT, 0, 2, 16);
    m_program->setAttributeBuffer(1, GL_FLOAT, 8, 2, 16);

    if (!m_image.isNull()) {
        glDisable(GL_BLEND);
        // The texture holds the frame's top byte as alpha, which is not alpha: the frame
        // keeps the clear's opaque alpha.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        paintImageGL(m_image, m_imageTexture, false);
        if (!m_overlay.isNull()) {
            glEnable(GL_BLEND);
            if (m_overlayUsesAlpha) {
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            } else {
                // A constant alpha of 0.5 mixes both evenly: an overlay value of 200 over a frame
                // value of 100 gives 150.
                glBlendColor(0.0f, 0.0f, 0.0f, 0.5f);
                glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
            }
            paintImageGL(m_overlay, m_overlayTexture, m_overlayUsesAlpha);
            glDisable(GL_BLEND);
        }
        // glClear obeys the colour mask, so leaving alpha masked would keep the next paint from
        // writing its opaque alpha.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    m_program->release();

    if (window)
        window->incFrameCount();
}

void PaintWidget::paintWithPainter(QPainter& painter)
{
    MainWindow* window = mainWindow();
    if (m_image.isNull() || !window)
        return;
    PalWindow* palWindow = window->getPalWindow();
    if (!palWindow || window->getWindowType() == 0)
        return;
    // The rectangle is in the widget's logical units, which the painter takes as they are. Only
    // m_imageRect is scaled: at a ratio of 1.5, x = 101 becomes 151.5 and is stored as 152.
    int dstWidth, dstHeight, dstX, dstY;
    palWindow->calcDstRect(m_image.width(), m_image.height(), m_aspectRatio, width(), height(), dstWidth, dstHeight,
                           dstX, dstY);
    // The painter knows only nearest and smooth, so Sharp and Custom are both drawn smooth here.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_smoothing != SmoothingType::Nearest);
    QRect target(dstX, dstY, dstWidth, dstHeight);
    painter.drawImage(target, m_greyscale ? m_image.convertToFormat(QImage::Format_Grayscale8) : m_image);
    if (!m_overlay.isNull()) {
        if (!m_overlayUsesAlpha)
            painter.setOpacity(0.5);
        painter.drawImage(target, m_overlay);
        painter.setOpacity(1.0);
    }
    // Finishes the drawing before the frame is counted. The early returns above leave this to the
    // caller's painter going out of scope.
    painter.end();
    qreal ratio = devicePixelRatioF();
    m_imageRect = QRect(roundAway(dstX * ratio), roundAway(dstY * ratio), roundAway(dstWidth * ratio),
                        roundAway(dstHeight * ratio));
    window->incFrameCount();
}

// Called for the frame and then for the overlay. The rectangle comes from m_image both times, so
// an overlay of another size is stretched to cover the frame exactly, while TextureSize follows
// the image being drawn.
void PaintWidget::paintImageGL(const QImage& image, ImageTexture& texture, bool hasAlpha)
{
    MainWindow* window = mainWindow();
    PalWindow* palWindow = window ? window->getPalWindow() : nullptr;
    if (!palWindow || window->getWindowType() == 0)
        return;

    int dstWidth, dstHeight, dstX, dstY;
    palWindow->calcDstRect(m_image.width(), m_image.height(), m_aspectRatio, width(), height(), dstWidth,
                           dstHeight, dstX, dstY);
    // glViewport wants device pixels: at a ratio of 1.25, a 640 by 400 rectangle at (80, 40)
    // becomes 800 by 500 at (100, 50).
    qreal ratio = devicePixelRatioF();
    m_imageRect = QRect(roundAway(dstX * ratio), roundAway(dstY * ratio), roundAway(dstWidth * ratio),
                        roundAway(dstHeight * ratio));
    // Destination rectangles are centred vertically, so the offset from the top serves as
    // the offset from the bottom too.
    glViewport(m_imageRect.x(), m_imageRect.y(), m_imageRect.width(), m_imageRect.height());

    m_program->setUniformValue("TextureSize", QVector2D(float(image.width()), float(image.height())));
    m_program->setUniformValue("InputSize", QVector2D(float(image.width()), float(image.height())));
    m_program->setUniformValue("OutputSize", QVector2D(float(dstWidth), float(dstHeight)));
    if (!m_customShader)
        m_program->setUniformValue("sharp", GLint(m_smoothing == SmoothingType::Sharp));
    // Qt ignores uniforms that the program does not declare, so a user shader may leave out any of
    // these.
    m_program->setUniformValue("grayscale", GLint(m_greyscale));

    // Leaves the texture bound, which the filter calls below rely on. The filter is set on every
    // draw because smoothing can change while the texture stays the same.
    uploadTexture(image, texture, hasAlpha);
    GLint filter = m_smoothing == SmoothingType::Nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Binds the image's texture to unit 0, uploading the image first when it changed. The
// frame's pixels are 32-bit 0xAARRGGBB words, which desktop OpenGL reads as they stand
// (BGRA in reversed 8-8-8-8 order), so a frame costs one copy and no conversion. The
// texture's format is left to the driver: asked for a sized format, Mesa converts every
// pixel. The top byte lands in the texture's alpha, which only an overlay with alpha uses.
void PaintWidget::uploadTexture(const QImage& image, ImageTexture& texture, bool hasAlpha)
{
    // The program's sampler is never assigned a unit, and samplers start at 0 after linking.
    glActiveTexture(GL_TEXTURE0);
    if (!texture.id) {
        glGenTextures(1, &texture.id);
        glBindTexture(GL_TEXTURE_2D, texture.id);
        // Clamping keeps the linear filter from blending the picture's edge with the opposite one.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        texture.isStale = true;
    } else {
        glBindTexture(GL_TEXTURE_2D, texture.id);
    }
    // Repainting an unchanged image costs only the bind above.
    if (!texture.isStale)
        return;
    texture.isStale = false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Only a change of size allocates storage; frames of a steady size overwrite the existing
    // texture.
    bool isNewStorage = image.width() != texture.width || image.height() != texture.height;
    texture.width = image.width();
    texture.height = image.height();
    if (m_isBgraUpload) {
        if (isNewStorage)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, image.constBits());
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width(), image.height(), GL_BGRA,
                            GL_UNSIGNED_INT_8_8_8_8_REV, image.constBits());
        return;
    }
    // OpenGL ES takes bytes in RGBA order only.
    QImage rgba = image.convertToFormat(hasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    if (isNewStorage)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, rgba.width(), rgba.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.constBits());
    else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, rgba.width(), rgba.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                        rgba.constBits());
}

void PaintWidget::mousePressEvent(QMouseEvent* event)
{
    QPoint pos = eventPos(event);
    MainWindow* window = mainWindow();
    if (!window)
        return;
    // Only the left button clicks, but a press of any button reports its position as a drag.
    if (event->button() == Qt::LeftButton)
        window->mouseClick(pos.x(), pos.y(), PalMouseKey::LeftClick);
    window->mouseDrag(pos.x(), pos.y());
}

// Qt sends this in place of the second press, so the window gets LeftClick first and then
// LeftDoubleClick.
void PaintWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPoint pos = eventPos(event);
    MainWindow* window = mainWindow();
    if (window && event->button() == Qt::LeftButton)
        window->mouseClick(pos.x(), pos.y(), PalMouseKey::LeftDoubleClick);
}

void PaintWidget::mouseMoveEvent(QMouseEvent* event)
{
    QPoint pos = eventPos(event);
    MainWindow* window = mainWindow();
    // A move event carries no button of its own; buttons() holds those currently down.
    if (window && (event->buttons() & Qt::LeftButton))
        window->mouseDrag(pos.x(), pos.y());
    if (m_hideCursor && !m_hidingSuspended) {
        if (m_cursorHidden) {
            m_cursorHidden = false;
            setCursor(Qt::ArrowCursor);
        }
        // Starting a running timer restarts it, so the wait counts from the last movement.
        m_hideCursorTimer.start();
    }
}

void PaintWidget::wheelEvent(QWheelEvent* event)
{
    // Each event makes one wheel action, however large its delta; only the sign is used.
    QPointF pos = event->position();
    MainWindow* window = mainWindow();
    if (window)
        window->mouseClick(int(pos.x()), int(pos.y()),
                           event->angleDelta().y() > 0 ? PalMouseKey::WheelUp : PalMouseKey::WheelDown);
}

#if OVRIX_QT_MAJOR >= 6
// Undoes what leaveEvent did: hiding is allowed again and the wait starts from zero.
void PaintWidget::enterEvent(QEnterEvent* event)
#else
void PaintWidget::enterEvent(QEvent* event)
#endif
{
    (void)event;
    if (m_hidingSuspended && m_hideCursor) {
        m_hidingSuspended = false;
        m_hideCursorTimer.start();
    }
}

// Outside the widget no moves arrive to bring the pointer back, so it is shown and the timer is
// stopped until enterEvent. If hiding is already suspended, nothing is left to do.
void PaintWidget::leaveEvent(QEvent* event)
{
    (void)event;
    if (m_hideCursor && !m_hidingSuspended) {
        m_hidingSuspended = true;
        m_hideCursorTimer.stop();
        m_cursorHidden = false;
        setCursor(Qt::ArrowCursor);
    }
}
