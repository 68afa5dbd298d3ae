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
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include "editor.h"
#include "qt_file_dialog.h"

namespace {

// One row of blue, green, red bytes into 0xFFRRGGBB words.
void CopyBgrRow(const uint8_t* pSrc, uint32_t* pDst, int32_t width) {
    for (int32_t x = 0; x < width; ++x, pSrc += 3) {
        pDst[x] = 0xFF000000u | uint32_t{pSrc[2]} << 16 | uint32_t{pSrc[1]} << 8 | pSrc[0];
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same four pixels at a time: one byte shuffle spreads twelve bytes over four words. Every
// paint converts both images whole; this keeps the conversion near a third of a paint.
__attribute__((target("ssse3"), always_inline)) inline void CopyBgrRowShuffled(const uint8_t* pSrc,
                                                                               uint32_t* pDst,
                                                                               int32_t width) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // Up to three pixels one by one, so that every store is aligned and none splits a line.
    const auto nAhead =
        static_cast<int32_t>((16 - (reinterpret_cast<uintptr_t>(pDst) & 15)) & 15) / 4;
    int32_t x = std::min(nAhead, width);
    CopyBgrRow(pSrc, pDst, x);
    pSrc += static_cast<ptrdiff_t>(x) * 3;
    // Sixteen pixels from three loads that read exactly their 48 bytes, the middle pixels
    // joined across the loads.
    for (; x + 16 <= width; x += 16, pSrc += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + 32));
        auto* pOut = reinterpret_cast<__m128i*>(pDst + x);
        _mm_store_si128(pOut, _mm_or_si128(_mm_shuffle_epi8(a, spread), opaque));
        _mm_store_si128(pOut + 1,
                        _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread), opaque));
        _mm_store_si128(pOut + 2,
                        _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), spread), opaque));
        _mm_store_si128(pOut + 3,
                        _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(c, 4), spread), opaque));
    }
    // Each load reads sixteen bytes for twelve; stop while they all lie within the row.
    for (; x + 6 <= width; x += 4, pSrc += 12) {
        const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc));
        _mm_store_si128(reinterpret_cast<__m128i*>(pDst + x),
                        _mm_or_si128(_mm_shuffle_epi8(bgr, spread), opaque));
    }
    CopyBgrRow(pSrc, pDst + x, width - x);
}

// The shuffle loop twice: in SSE's own encoding, and in AVX's (VEX) for processors that have
// it. Legacy SSE instructions run several times slower while the upper halves of the AVX
// registers hold data, which code elsewhere in the process (a library's, the C library's) may
// leave behind; the VEX forms do not depend on those halves.
__attribute__((target("ssse3"))) void CopyBgrRowSsse3(const uint8_t* pSrc, uint32_t* pDst,
                                                      int32_t width) {
    CopyBgrRowShuffled(pSrc, pDst, width);
}
__attribute__((target("avx"))) void CopyBgrRowAvx(const uint8_t* pSrc, uint32_t* pDst,
                                                  int32_t width) {
    CopyBgrRowShuffled(pSrc, pDst, width);
}

using RowConverter = void (*)(const uint8_t*, uint32_t*, int32_t);

// The fastest row converter this processor runs.
RowConverter BestRowConverter() {
    // The processor's features are only known once __builtin_cpu_init has run.
    static const RowConverter pBest = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx") != 0) {
            return &CopyBgrRowAvx;
        }
        return __builtin_cpu_supports("ssse3") != 0 ? &CopyBgrRowSsse3 : &CopyBgrRow;
    }();
    return pBest;
}
#endif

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

void ConvertBottomUpBgr(int32_t width, int32_t height, const uint8_t* pBits, uchar* pOut,
                        qsizetype nStride) {
    const size_t nRowBytes = static_cast<size_t>(width) * 3;
#if defined(__x86_64__) || defined(__i386__)
    const RowConverter pConvertRow = BestRowConverter();
#else
    const auto pConvertRow = &CopyBgrRow;
#endif
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* pSrc = pBits + static_cast<size_t>(height - 1 - y) * nRowBytes;
        pConvertRow(pSrc, reinterpret_cast<uint32_t*>(pOut + y * nStride), width);
    }
}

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
