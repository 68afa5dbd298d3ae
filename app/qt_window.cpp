#include "qt_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor.h"
#include "pixel_convert.h"
#include "qt_file_dialog.h"

namespace {

// What tells one image or pixmap from another, a new one made at the same address included: the
// serial of its data, without the count of its detaches (a paint may detach). 0 for other devices.
qint64 DeviceSerial(const QPaintDevice* pDevice) {
    if (pDevice == nullptr) {
        return 0;
    }
    if (pDevice->devType() == QInternal::Image) {
        return static_cast<const QImage*>(pDevice)->cacheKey() >> 32;
    }
    if (pDevice->devType() == QInternal::Pixmap) {
        return static_cast<const QPixmap*>(pDevice)->cacheKey() >> 32;
    }
    return 0;
}

// The events after which the window's pixels outside the images may no longer be the background.
bool LosesBackground(QEvent::Type type) {
    switch (type) {
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::ScreenChangeInternal:
            return true;
        default:
            return false;
    }
}

// Floor, not round: a point left of or above the area is negative even within a pixel. A point
// beyond 32 bits keeps its side, where the bare conversion would be undefined.
int32_t ClientPixel(qreal v) {
    const qreal floored = std::floor(v);
    if (!(floored > INT32_MIN)) {
        return INT32_MIN;
    }
    return floored < INT32_MAX ? static_cast<int32_t>(floored) : INT32_MAX;
}

// The image a paint writes into, with the painter's offset into it, when an image put at rect
// may be written there directly: a raster image of 32-bit opaque-compatible pixels that nothing
// else shares, a plain shift with no scaling, no clip but the paint's own, and rect wholly
// inside what the paint may change. Null otherwise; the image is then drawn through the painter.
QImage* DirectTarget(QPainter& painter, const QRect& rect, QPoint& offset) {
    QPaintEngine* pEngine = painter.paintEngine();
    if (pEngine == nullptr || pEngine->type() != QPaintEngine::Raster) {
        return nullptr;
    }
    QPaintDevice* pDevice = pEngine->paintDevice();
    if (pDevice == nullptr || pDevice->devType() != QInternal::Image) {
        return nullptr;
    }
    auto* pImage = static_cast<QImage*>(pDevice);
    const QImage::Format format = pImage->format();
    // Opaque pixels are the same words in all three formats.
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
         format != QImage::Format_ARGB32_Premultiplied) ||
        pImage->devicePixelRatio() != 1.0 || !pImage->isDetached()) {
        return nullptr;
    }
    const QTransform& transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || painter.hasClipping() ||
        painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return nullptr;
    }
    offset = QPoint(static_cast<int>(transform.dx()), static_cast<int>(transform.dy()));
    if (offset.x() != transform.dx() || offset.y() != transform.dy()) {
        return nullptr;
    }
    const QRect onDevice = rect.translated(offset);
    if (!pImage->rect().contains(onDevice)) {
        return nullptr;
    }
    const QRegion clip = pEngine->systemClip();
    if (!clip.isEmpty() && !(QRegion(onDevice) - clip).isEmpty()) {
        return nullptr;
    }
    return pImage;
}

}  // namespace

void CopyBottomUpBgr(int32_t width, int32_t height, const uint8_t* pBits, QImage& image) {
    if (image.width() != width || image.height() != height ||
        image.format() != QImage::Format_RGB32) {
        image = QImage(width, height, QImage::Format_RGB32);
        if (image.isNull()) {
            return;
        }
    }
    // bits() detaches once, not once a row.
    ConvertBottomUpBgr(width, height, pBits, image.bits(), image.bytesPerLine());
}

CQtClientView::CQtClientView(int32_t width, int32_t height, QWidget* pParent) : QWidget(pParent) {
    setFixedSize(width, height);
    // Every paint covers the whole area, images and background alike, so Qt need not erase it
    // first; moves without a button down are part of editing too.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void CQtClientView::Deliver(const WindowMessage& message) {
    int32_t result = 0;
    if (m_pTarget != nullptr) {
        static_cast<void>(m_pTarget->OnWindowMessage(message, result));
    }
}

void CQtClientView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!painter.isActive()) {
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_pPainter = &painter;
    m_nImagesPut = 0;
    Deliver(WindowMessage{WM_PAINT});
    m_pPainter = nullptr;

    std::array<QRect, 2> rects{};
    for (size_t i = 0; i < m_nImagesPut; ++i) {
        rects[i] = m_imageRects[i];
    }
    // The background stays in the window's pixels from paint to paint; it is filled again only
    // where they may have been lost: after a show, a resize, a move, a change of palette, style or
    // screen, when the images move, and on every paint into another device than the last one
    // filled (a grab, a backing store made anew).
    const QPaintEngine* pEngine = painter.paintEngine();
    const QPaintDevice* pDevice = pEngine != nullptr ? pEngine->paintDevice() : nullptr;
    const qint64 nDeviceSerial = DeviceSerial(pDevice);
    if (!m_bBackgroundLost && rects == m_backgroundFor && pDevice == m_pBackgroundDevice &&
        nDeviceSerial == m_nBackgroundDeviceSerial && nDeviceSerial != 0) {
        return;
    }
    if (m_background.isEmpty() || rects != m_backgroundFor) {
        m_background = QRegion(rect());
        for (const QRect& r : rects) {
            m_background -= QRegion(r);
        }
        m_backgroundFor = rects;
    }
    const QWidget* pSource = m_pBackgroundSource != nullptr ? m_pBackgroundSource : this;
    const QBrush& brush = pSource->palette().brush(pSource->backgroundRole());
    for (const QRect& r : m_background) {
        painter.fillRect(r, brush);
    }
    m_bBackgroundLost = false;
    m_pBackgroundDevice = pDevice;
    m_nBackgroundDeviceSerial = nDeviceSerial;
}

bool CQtClientView::event(QEvent* pEvent) {
    if (LosesBackground(pEvent->type())) {
        m_bBackgroundLost = true;
    }
    return QWidget::event(pEvent);
}

bool CQtClientView::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pWatched == m_pBackgroundSource && LosesBackground(pEvent->type())) {
        m_bBackgroundLost = true;
    }
    return QWidget::eventFilter(pWatched, pEvent);
}

void CQtClientView::SetBackgroundSource(const QWidget* pSource) {
    if (m_pBackgroundSource != nullptr) {
        const_cast<QWidget*>(m_pBackgroundSource)->removeEventFilter(this);
    }
    m_pBackgroundSource = pSource;
    if (pSource != nullptr) {
        // Only watched: the filter passes every event on.
        const_cast<QWidget*>(pSource)->installEventFilter(this);
    }
    m_bBackgroundLost = true;
}

void CQtClientView::PutImage(int32_t x, int32_t y, int32_t width, int32_t height,
                             const uint8_t* pBits) {
    if (m_pPainter == nullptr || pBits == nullptr || width <= 0 || height <= 0) {
        return;
    }
    // Two images a paint; a further one reuses the last slot.
    const size_t nSlot = m_nImagesPut < m_images.size() ? m_nImagesPut : m_images.size() - 1;
    const QRect rect(x, y, width, height);
    QPoint offset;
    if (QImage* pTarget = DirectTarget(*m_pPainter, rect, offset); pTarget != nullptr) {
        // Converted straight into the window's own pixels: the same result as drawing a
        // converted copy, without making the copy and copying it again.
        const qsizetype nStride = pTarget->bytesPerLine();
        ConvertBottomUpBgr(width, height, pBits,
                           pTarget->bits() + (y + offset.y()) * nStride +
                               static_cast<qsizetype>(x + offset.x()) * 4,
                           nStride);
    } else {
        QImage& image = m_images[nSlot];
        CopyBottomUpBgr(width, height, pBits, image);
        if (image.isNull()) {
            return;
        }
        m_pPainter->drawImage(QPoint(x, y), image);
    }
    m_imageRects[nSlot] = rect;
    m_nImagesPut = nSlot + 1;
}

void CQtClientView::DeliverPointer(uint32_t nMessage, const QMouseEvent& event) {
    uint32_t nFlags = 0;
    if (event.buttons() & Qt::LeftButton) {
        nFlags |= MK_LBUTTON;
    }
    if (event.buttons() & Qt::RightButton) {
        nFlags |= MK_RBUTTON;
    }
    const QPointF pos = event.position();
    WindowMessage message{nMessage, nFlags};
    message.x = ClientPixel(pos.x());
    message.y = ClientPixel(pos.y());
    Deliver(message);
}

void CQtClientView::mousePressEvent(QMouseEvent* pEvent) {
    if (pEvent->button() == Qt::LeftButton) {
        DeliverPointer(WM_LBUTTONDOWN, *pEvent);
    } else if (pEvent->button() == Qt::RightButton) {
        DeliverPointer(WM_RBUTTONDOWN, *pEvent);
    }
}

void CQtClientView::mouseMoveEvent(QMouseEvent* pEvent) {
    DeliverPointer(WM_MOUSEMOVE, *pEvent);
}

CQtWindow::CQtWindow(const WindowSpec& spec)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint) {
    setWindowTitle(QString::fromUtf8(spec.szTitle));

    QMenuBar* pBar = menuBar();
    // Inside the window on every desktop, so the client area stays where it is.
    pBar->setNativeMenuBar(false);
    QMenu* pMenu = pBar->addMenu(QString::fromUtf8(spec.szMenuTitle));
    for (const MenuItem& item : spec.menuItems) {
        if (item.nId == 0) {
            pMenu->addSeparator();
            continue;
        }
        QAction* pAction = pMenu->addAction(QString::fromUtf8(item.szText));
        pAction->setData(item.nId);
        const int32_t nId = item.nId;
        connect(pAction, &QAction::triggered, this, [this, nId] {
            int32_t result = 0;
            static_cast<void>(Deliver(WindowMessage{WM_COMMAND, 0, nId}, result));
        });
    }

    m_pView = new CQtClientView(spec.nClientWidth, spec.nClientHeight, this);
    m_pView->setObjectName(QStringLiteral("clientView"));
    m_pView->SetBackgroundSource(pBar);
    setCentralWidget(m_pView);
    // The window takes the size of the menu bar and the client area, and keeps it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Asked for with its frame at the screen's top-left corner, so that the title bar is on the
    // screen. The fixed size is settled first: were it applied while the window is shown, Qt
    // would take the position for the client area's instead (static gravity on X11), and a
    // window manager would put the frame above and left of the screen.
    ensurePolished();
    layout()->activate();
    move(0, 0);
}

void CQtWindow::SetTarget(MessageTarget* pTarget) {
    m_pTarget = pTarget;
    m_pView->SetTarget(pTarget);
}

bool CQtWindow::Deliver(const WindowMessage& message, int32_t& result) {
    return m_pTarget != nullptr && m_pTarget->OnWindowMessage(message, result);
}

void CQtWindow::Invalidate() {
    m_pView->update();
}

void CQtWindow::PutImage(int32_t x, int32_t y, int32_t width, int32_t height,
                         const uint8_t* pBits) {
    m_pView->PutImage(x, y, width, height, pBits);
}

int32_t CQtWindow::DoFileDialog(const FileDialogRequest& request, std::string& path) {
    QFileDialog dialog(this, QString::fromUtf8(request.title));
    // Qt's own dialog everywhere: the same behaviour on every desktop and without a display.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // A typed name of a missing file is accepted also when opening; the command reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.bOverwritePrompt);
    // Before the dialog reads its first folder, so that every folder it shows gets both.
    auto* pDetails = new CFileDetailsModel(&dialog);
    dialog.setProxyModel(pDetails);  // the dialog owns it
    if (const auto* pFiles = qobject_cast<const QFileSystemModel*>(pDetails->sourceModel())) {
        FitDetailColumns(dialog, *pFiles);
    }

    // The list of types shows each filter's text alone; "*.*" means every file, as where the
    // pattern comes from, names without a dot included, where Qt would read it literally.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList filters;
    for (const FileFilter& filter : request.filters) {
        const QString text = QString::fromUtf8(filter.text);
        const QString pattern =
            filter.pattern == "*.*" ? QStringLiteral("*") : QString::fromUtf8(filter.pattern);
        // Qt shows the text before the parentheses, and nothing for a filter without them.
        filters << text + QStringLiteral(" (") + pattern + ')';
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const qsizetype nIndex = request.nFilterIndex - 1;
        dialog.selectNameFilter(filters.value(nIndex >= 0 && nIndex < filters.size() ? nIndex : 0));
    }
    if (!request.defExt.empty()) {
        dialog.setDefaultSuffix(QString::fromUtf8(request.defExt));
    }
    if (!path.empty()) {
        const QFileInfo initial(QFile::decodeName(QByteArray::fromStdString(path)));
        dialog.setDirectory(initial.absolutePath());
        dialog.selectFile(initial.fileName());
    }

    if (dialog.exec() != QDialog::Accepted) {
        return IDCANCEL;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) {
        return IDCANCEL;
    }
    path = QFile::encodeName(chosen.first()).toStdString();
    return IDOK;
}

int32_t CQtWindow::MessageBox(const char* szText, const char* szCaption, uint32_t nType) {
    const bool bYesNo = (nType & MB_BUTTONS_MASK) == MB_YESNO;
    const QMessageBox::Icon icon =
        (nType & MB_ICON_MASK) == MB_ICONWARNING ? QMessageBox::Warning : QMessageBox::NoIcon;
    QMessageBox box(icon, QString::fromUtf8(szCaption), QString::fromUtf8(szText),
                    bYesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    if (bYesNo) {
        const bool bSecond = (nType & MB_DEFBUTTON_MASK) == MB_DEFBUTTON2;
        box.setDefaultButton(bSecond ? QMessageBox::No : QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    }
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Ok:
            return IDOK;
        default:
            return bYesNo ? IDNO : IDCANCEL;
    }
}

void CQtWindow::DestroyWindow() {
    close();
}

void CQtWindow::closeEvent(QCloseEvent* pEvent) {
    // Closing from the frame asks nothing: the window goes at once, and with it the program.
    pEvent->accept();
    if (!m_bDestroyed) {
        m_bDestroyed = true;
        int32_t result = 0;
        static_cast<void>(Deliver(WindowMessage{WM_DESTROY}, result));
    }
    QCoreApplication::quit();
}
