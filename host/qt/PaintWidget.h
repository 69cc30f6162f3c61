// The display of a main window: shows the machine's picture scaled into the rectangle
// that the attached core window computes, with nearest, bilinear or "sharp" filtering or a
// user shader, an optional overlay blended on top and an optional greyscale conversion. It
// also turns mouse input into the core's mouse actions and hides the pointer after a while
// without movement.
//
// The picture is drawn by an OpenGL surface that fills the widget. Where the window system
// has no OpenGL (Qt's offscreen and minimal platforms, a remote display without GLX) no
// surface is made, since an OpenGL widget there brings down Qt's backing store, and the
// widget draws the picture itself through the painter, without shaders.

#ifndef OVRIX_PAINTWIDGET_H
#define OVRIX_PAINTWIDGET_H

#include <cstdint>
#include <functional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QWidget>
#include <QRect>
#include <QString>
#include <QTimer>

#include "host/PalWindow.h"

class MainWindow;
class QOpenGLContext;
class QOpenGLShader;
class QPainter;
class QOpenGLShaderProgram;
class QOpenGLVertexArrayObject;

class PaintWidget : public QWidget, protected QOpenGLFunctions
{
    Q_OBJECT

public:
    explicit PaintWidget(QWidget* parent = nullptr);
    ~PaintWidget() override;

    void drawImage(const uint32_t* pixels, int width, int height, double aspectRatio, bool isOverlay,
                   bool useAlpha);
    void colorFill(QColor color);
    void setSmoothingAndShaderFile(SmoothingType smoothing, const QString& shaderFile);
    void setGreyscale(bool on) { m_greyscale = on; }
    void setHideCursor(bool on);
    void pauseCursorTimer(bool paused);
    // Saves the picture as shown, cut to the image rectangle; to the clipboard when the name is "".
    // Returns false, with the reason, when the file cannot be written.
    bool screenshot(const QString& fileName, QString* error = nullptr);
    void mouseDrag(int x, int y);

    // Replaces the built-in shader sources for the widgets made afterwards (null: the
    // program's own), so that a test can see the display survive a program that fails.
    static void replaceBuiltinShaderSources(const char* vertexSource, const char* fragmentSource);

    // Whether this process can make an OpenGL context; asked once.
    static bool isOpenGlAvailable();
    // Asks for the picture to be painted again.
    void repaintPicture();
    // The picture as last painted, the whole widget, in device pixels.
    QImage grabFramebuffer();
    // The surface's context made current (for a test that reads the framebuffer itself).
    void makeCurrent();
    void doneCurrent();
    bool hasOpenGlSurface() const { return m_surface != nullptr; }
    // Called with the message of a shader file that failed to build (shown to the user by
    // the main window); the display then draws without the shader.
    void setShaderFailureHandler(std::function<void(const QString&)> handler)
    {
        m_shaderFailureHandler = std::move(handler);
    }

    // Where the picture was last drawn, in device pixels.
    QRect getImageRect() const { return m_imageRect; }
    bool isGlReady() const { return m_glReady; }
    SmoothingType getSmoothing() const { return m_smoothing; }
    bool getGreyscale() const { return m_greyscale; }
    bool isCursorHidden() const { return m_cursorHidden; }
    bool isHideCursorTimerActive() const { return m_hideCursorTimer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
#if OVRIX_QT_MAJOR >= 6
    void enterEvent(QEnterEvent* event) override;
#else
    void enterEvent(QEvent* event) override;
#endif
    void leaveEvent(QEvent* event) override;

private slots:
    void onHideCursorTimer();

private:
    class Surface;
    friend class Surface;
    void initializeGL();
    void paintGL();
    QOpenGLContext* context() const;
    // Draws the picture with the painter: the display without OpenGL, or with OpenGL but
    // without a working built-in program.
    void paintWithPainter(QPainter& painter);
    void reportShaderFailure(const QString& message);
    void recreateProgramIfNeeded();
    bool createProgram(QOpenGLShader* vertexShader, QOpenGLShader* fragmentShader);
    // A texture that keeps its storage from frame to frame; a new image is uploaded once.
    struct ImageTexture {
        GLuint id = 0;
        int width = 0;
        int height = 0;
        bool isStale = true; // the image changed since the last upload
    };
    void paintImageGL(const QImage& image, ImageTexture& texture, bool hasAlpha);
    void uploadTexture(const QImage& image, ImageTexture& texture, bool hasAlpha);
    void deleteCustomShaders();
    void cleanupGL();
    MainWindow* mainWindow() const;

    bool m_customShader = false;
    QString m_shaderFileName;
    bool m_rebuildPending = true;
    bool m_glReady = false;

    QOpenGLShader* m_vertexShader = nullptr;
    QOpenGLShader* m_fragmentShader = nullptr;
    QOpenGLShader* m_customVertexShader = nullptr;
    QOpenGLShader* m_customFragmentShader = nullptr;

    // Each image keeps the copy of the pixels it was made from: QImage does not own them.
    QImage m_image;
    std::vector<uint32_t> m_imagePixels;
    QImage m_overlay;
    std::vector<uint32_t> m_overlayPixels;
    double m_aspectRatio = 1.0;
    bool m_overlayUsesAlpha = false;
    ImageTexture m_imageTexture;
    ImageTexture m_overlayTexture;
    // Desktop OpenGL takes the frame's own byte order as it is; OpenGL ES gets a converted copy.
    bool m_isBgraUpload = true;

    QColor m_fillColor = QColor(0, 0, 0);
    QRect m_imageRect;
    SmoothingType m_smoothing = SmoothingType::Sharp;
    bool m_greyscale = false;

    bool m_hideCursor = true;
    QTimer m_hideCursorTimer;
    bool m_cursorHidden = false;
    bool m_hidingSuspended = false;

    Surface* m_surface = nullptr;
    std::function<void(const QString&)> m_shaderFailureHandler;

    QOpenGLShaderProgram* m_program = nullptr;
    QOpenGLBuffer m_vertexBuffer;
    QOpenGLVertexArrayObject* m_vertexArray = nullptr;
    QMatrix4x4 m_mvpMatrix;
};

#endif // OVRIX_PAINTWIDGET_H
