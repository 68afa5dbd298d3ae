#pragma once
// The editor's top-level window on Qt Widgets: the menu bar, the fixed client area that paints
// and takes the pointer, and the window services the editor uses.

#include <QImage>
#include <QMainWindow>
#include <QRegion>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

#include "window_platform.h"
#include "window_services.h"

class QMenuBar;
class QPainter;

// Copies a 24-bit bottom-up BGR image into image, top row first; image is made anew only when
// its size or format differs, so that repeated copies allocate nothing.
void CopyBottomUpBgr(int32_t width, int32_t height, const uint8_t* pBits, QImage& image);

// The area below the menu bar: delivers paints and pointer events as messages.
class CQtClientView : public QWidget {
  public:
    CQtClientView(int32_t width, int32_t height, QWidget* pParent);

    void SetTarget(MessageTarget* pTarget) { m_pTarget = pTarget; }
    // What the system itself erases and what no image covers shows this colour's brush.
    void SetBackgroundSource(const QWidget* pSource);
    void PutImage(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* pBits);

  protected:
    bool event(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;

  private:
    void Deliver(const WindowMessage& message);
    void DeliverPointer(uint32_t nMessage, const QMouseEvent& event);

    MessageTarget* m_pTarget = nullptr;
    const QWidget* m_pBackgroundSource = nullptr;
    QPainter* m_pPainter = nullptr;  // set while a paint runs
    // The images of one paint, kept from paint to paint so that painting allocates nothing.
    std::array<QImage, 2> m_images;
    std::array<QRect, 2> m_imageRects;
    size_t m_nImagesPut = 0;
    std::array<QRect, 2> m_backgroundFor;  // the image rectangles m_background was made for
    QRegion m_background;
    // Whether the background must be filled on the next paint, and where it was filled last.
    bool m_bBackgroundLost = true;
    const QPaintDevice* m_pBackgroundDevice = nullptr;
    qint64 m_nBackgroundDeviceSerial = 0;
};

class CQtWindow : public QMainWindow, public WindowServices {
  public:
    explicit CQtWindow(const WindowSpec& spec);

    // Messages go to target from now on; WM_CREATE is the caller's to send.
    void SetTarget(MessageTarget* pTarget);
    // Sends a message to the target; false when there is none or it has no handler.
    bool Deliver(const WindowMessage& message, int32_t& result);
    CQtClientView* View() const { return m_pView; }

    void Invalidate() override;
    void PutImage(int32_t x, int32_t y, int32_t width, int32_t height,
                  const uint8_t* pBits) override;
    int32_t DoFileDialog(const FileDialogRequest& request, std::string& path) override;
    int32_t MessageBox(const char* szText, const char* szCaption, uint32_t nType) override;
    void DestroyWindow() override;

  protected:
    void closeEvent(QCloseEvent* pEvent) override;

  private:
    MessageTarget* m_pTarget = nullptr;
    CQtClientView* m_pView = nullptr;
    bool m_bDestroyed = false;
};
