// The OpenGL display of a main window: shows the machine's picture scaled into the
// rectangle that the attached core window computes, with nearest, bilinear or "sharp"
// filtering or a user shader, an optional overlay blended on top and an optional
// greyscale conversion. It also turns mouse input into the core's mouse actions and hides
// the pointer after a while without movement.

#ifndef OVRIX_PAINTWIDGET_H
#define OVRIX_PAINTWIDGET_H

#include <cstdint>
#include <vector>

#include <QColor>
#include <QImage>
#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QRect>
#include <QString>
#include <QTimer>

#include "PalWindow.h"

class MainWindow;
class QOpenGLShader;
class QOpenGLShaderProgram;
class QOpenGLVertexArrayObject;

class PaintWidget : public QOpenGLWidget, protected QOpenGLFunctions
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
    void screenshot(const QString& fileName);
    void mouseDrag(int x, int y);

    // Replaces the built-in shader sources for the widgets made afterwards (null: the
    // program's own), so that a test can see the display survive a program that fails.
    static void replaceBuiltinShaderSources(const char* vertexSource, const char* fragmentSource);

    // Where the picture was last drawn, in device pixels.
    QRect getImageRect() const { return m_imageRect; }
    bool isGlReady() const { return m_glReady; }
    SmoothingType getSmoothing() const { return m_smoothing; }
    bool getGreyscale() const { return m_greyscale; }
    bool isCursorHidden() const { return m_cursorHidden; }
    bool isHideCursorTimerActive() const { return m_hideCursorTimer.isActive(); }

protected:
    void initializeGL() override;
    void paintGL() override;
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

    QOpenGLShaderProgram* m_program = nullptr;
    QOpenGLBuffer m_vertexBuffer;
    QOpenGLVertexArrayObject* m_vertexArray = nullptr;
    QMatrix4x4 m_mvpMatrix;
};

#endif // OVRIX_PAINTWIDGET_H
