// The real Qt window on the offscreen platform: menu, frame, first paint, pointer input and the
// commands' dialogs.

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPicture>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QtTest/QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixtures.h"
#include "editor_app.h"
#include "map_file.h"
#include "pixel_convert.h"
#include "qt_fixtures.h"
#include "qt_platform.h"
#include "qt_run.h"
#include "special_files.h"
#include "test_support.h"

// Fontconfig keeps a cache for the life of the process that LeakSanitizer takes for a leak.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

QRgb Rgb(const std::array<uint8_t, 3>& c) {
    return qRgb(c[0], c[1], c[2]);
}

struct QtWindowTest : ::testing::Test {
    TempCurrentDir dir;
    CQtPlatform platform;
    CEditorApp app{platform};
    CQtWindow* pWindow = nullptr;

    static void SetUpTestSuite() { QtApp(); }

    void Start(bool bWithSheet) {
        ASSERT_TRUE(dir.Ok());
        if (bWithSheet) {
            ASSERT_TRUE(WriteTestSheet("sprite.bmp"));
        }
        ASSERT_TRUE(app.InitInstance());
        pWindow = platform.Window();
        ASSERT_NE(pWindow, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pWindow));
    }
    CEditorWnd& Wnd() { return *app.m_pMainWnd; }
    QImage Grab() {
        return pWindow->View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // What the menu bar really shows, taken from its picture to the right of "Файл".
    QRgb MenuColour() {
        QMenuBar* pBar = pWindow->menuBar();
        const QImage bar = pBar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return bar.pixel(bar.width() - 2, bar.height() / 2);
    }
    // Triggers the menu entry with the command id; a failure when the menu has none.
    ::testing::AssertionResult Trigger(int32_t nId) {
        for (QAction* pAction : pWindow->menuBar()->actions().first()->menu()->actions()) {
            if (pAction->data().toInt() == nId) {
                pAction->trigger();
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "no menu entry for command " << nId;
    }
};

TEST_F(QtWindowTest, MenuHasOneDropDownWithTheSixEntriesInOrder) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    const QList<QAction*> bar = pWindow->menuBar()->actions();
    ASSERT_EQ(bar.size(), 1);
    EXPECT_EQ(bar[0]->text().toStdString(), "Файл");
    ASSERT_NE(bar[0]->menu(), nullptr);

    struct Entry {
        const char* szText;  // null: a separator
        int nId;
    };
    const Entry expected[] = {{"Открыть карту", 100}, {"Сохранить карту", 101},
                              {nullptr, 0},           {"Очистить поле", 102},
                              {nullptr, 0},           {"Выход", 103}};
    const QList<QAction*> entries = bar[0]->menu()->actions();
    ASSERT_EQ(entries.size(), 6);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry& e = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i]->isSeparator(), e.szText == nullptr);
        if (e.szText != nullptr) {
            EXPECT_EQ(entries[i]->text().toStdString(), e.szText);
            EXPECT_EQ(entries[i]->data().toInt(), e.nId);
            EXPECT_TRUE(entries[i]->isEnabled());
            EXPECT_FALSE(entries[i]->isCheckable());
        }
        EXPECT_TRUE(entries[i]->shortcuts().isEmpty());
    }
    EXPECT_FALSE(bar[0]->text().contains('&'));
    EXPECT_FALSE(pWindow->menuBar()->isNativeMenuBar());
}

TEST_F(QtWindowTest, WindowHasItsTitleAFixedSizeAndNoMaximiseButton) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    EXPECT_EQ(pWindow->windowTitle().toStdString(), "Редактор карт Korridon");
    const Qt::WindowFlags flags = pWindow->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    const QWidget* pView = pWindow->View();
    EXPECT_EQ(pView->size(), QSize(436, 236));
    EXPECT_EQ(pView->mapTo(pWindow, QPoint(0, 0)),
              QPoint(0, pWindow->menuBar()->geometry().bottom() + 1));
    EXPECT_EQ(pWindow->minimumSize(), pWindow->maximumSize());
    EXPECT_EQ(pWindow->size(), QSize(436, pWindow->menuBar()->height() + 236));
    EXPECT_TRUE(pView->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_TRUE(pView->hasMouseTracking());
}

// Pixels of the first paint, grabbed from the real view, with and without a sheet.
TEST_F(QtWindowTest, FirstPaintShowsGridStripAndMenuColouredMargins) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    const QImage shot = Grab();
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0), red = qRgb(255, 32, 32);
    const QRgb menu = MenuColour();
    struct Pixel {
        int x, y;
        QRgb expected;
    };
    const Pixel pixels[] = {{10, 0, white},
                            {11, 0, black},
                            {25, 0, black},
                            {11, 15, white},
                            {425, 0, black},
                            {425, 15, white},
                            {425, 207, white},
                            {26, 100, white},
                            // Tool strip: kind 0 framed in red, the others plain.
                            {10, 210, red},
                            {11, 211, red},
                            {18, 218, Rgb(KindColour(0))},
                            {26 + 8, 218, Rgb(KindColour(1))},
                            {26, 210, Rgb(KindColour(1))},
                            {10 + 96 + 15, 225, Rgb(KindColour(6))},
                            // Everything outside the two images.
                            {0, 0, menu},
                            {9, 235, menu},
                            {426, 0, menu},
                            {435, 235, menu},
                            {10, 208, menu},
                            {300, 209, menu},
                            {122, 215, menu},
                            {425, 225, menu},
                            {10, 226, menu}};
    for (const Pixel& p : pixels) {
        EXPECT_EQ(shot.pixel(p.x, p.y) & 0xFFFFFF, p.expected & 0xFFFFFF)
            << "at " << p.x << "," << p.y;
    }
    // The margins would hide a wrong colour if they matched an image colour.
    EXPECT_NE(menu & 0xFFFFFF, black & 0xFFFFFF);
}

// A paint leaves the background where it is and fills it again only where the window's pixels
// may have lost it: the margins still show the menu's colour, on the screen and in a picture
// rendered anew, after plain paints, a new colour of the menu, and the window hidden and shown.
TEST_F(QtWindowTest, MarginsShowTheMenuColourAfterEveryChange) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    CQtClientView* pView = pWindow->View();
    auto margins = [&](const QImage& image) {
        long nWrong = 0;
        const QRgb menu = MenuColour() & 0xFFFFFF;
        for (const QPoint& at : {QPoint(0, 0), QPoint(9, 235), QPoint(435, 235), QPoint(300, 209),
                                 QPoint(122, 215), QPoint(10, 226)}) {
            nWrong += (image.pixel(at) & 0xFFFFFF) != menu;
        }
        return nWrong;
    };
    auto shown = [&] {
        const QPoint at = pView->mapTo(pWindow, QPoint(0, 0));
        return pWindow->screen()
            ->grabWindow(pWindow->winId(), at.x(), at.y(), pView->width(), pView->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const QRgb oldMenu = MenuColour();
    for (int i = 0; i < 3; ++i) {
        pView->repaint();
    }
    EXPECT_EQ(margins(shown()), 0) << "after plain paints";

    pWindow->menuBar()->setPalette(QPalette(QColor(12, 200, 99)));
    pView->repaint();
    ASSERT_NE(MenuColour(), oldMenu);
    EXPECT_EQ(margins(shown()), 0) << "after the menu's colour changed";
    // A picture of the view starts out as no pixels of the window's.
    EXPECT_EQ(margins(Grab()), 0) << "rendered after plain paints";

    pWindow->hide();
    pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pWindow));
    pView->repaint();
    EXPECT_EQ(margins(shown()), 0) << "after the window was shown again";
    EXPECT_EQ(margins(Grab()), 0) << "rendered after the window was shown again";
}

// The window system's copy of the view, which a paint may write straight into, and a rendering
// of the view into a picture: both show each composed image, pixel for pixel, at its place, and
// the same margins; after a change too.
TEST_F(QtWindowTest, PaintShowsBothComposedImagesWhereverItDraws) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    QWidget* pView = pWindow->View();
    auto composed = [](const uint8_t* pBits, int32_t width, int32_t height, int32_t x, int32_t y) {
        const uint8_t* p = pBits + (static_cast<size_t>(height - 1 - y) * width + x) * 3;
        return qRgb(p[2], p[1], p[0]);
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) {
            for (int col = 0; col < FIELD_COLS; ++col) {
                Wnd().m_field[static_cast<size_t>(col % FIELD_ROWS)][static_cast<size_t>(col)] =
                    static_cast<uint8_t>(1 + col % 6);
            }
            Wnd().m_nTool = CELL_HASH;
        }
        pView->repaint();
        const QPoint at = pView->mapTo(pWindow, QPoint(0, 0));
        const QImage shown =
            pWindow->screen()
                ->grabWindow(pWindow->winId(), at.x(), at.y(), pView->width(), pView->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        const QImage rendered = Grab();
        ASSERT_EQ(shown.size(), pView->size());
        ASSERT_EQ(rendered.size(), pView->size());
        long nWrong = 0;
        for (int32_t y = 0; y < pView->height(); ++y) {
            for (int32_t x = 0; x < pView->width(); ++x) {
                const int32_t u = x - VIEW_LEFT;
                QRgb expected = rendered.pixel(x, y);  // the margins: as rendered
                if (u >= 0 && u < MAP_IMAGE_WIDTH && y < MAP_IMAGE_HEIGHT) {
                    expected =
                        composed(Wnd().m_mapImage.data(), MAP_IMAGE_WIDTH, MAP_IMAGE_HEIGHT, u, y);
                    nWrong += rendered.pixel(x, y) != expected;
                } else if (u >= 0 && u < TOOL_IMAGE_WIDTH && y >= STRIP_TOP &&
                           y < STRIP_TOP + TOOL_IMAGE_HEIGHT) {
                    expected = composed(Wnd().m_toolImage.data(), TOOL_IMAGE_WIDTH,
                                        TOOL_IMAGE_HEIGHT, u, y - STRIP_TOP);
                    nWrong += rendered.pixel(x, y) != expected;
                }
                nWrong += shown.pixel(x, y) != expected;
            }
        }
        EXPECT_EQ(nWrong, 0);
    }
}

TEST_F(QtWindowTest, WithoutASheetTheStripIsBlackAndTheGridStays) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    const QImage shot = Grab();
    for (QPoint p : {QPoint(10, 210), QPoint(18, 218), QPoint(121, 225), QPoint(60, 215)}) {
        EXPECT_EQ(shot.pixel(p) & 0xFFFFFF, 0u) << p.x() << "," << p.y();
    }
    EXPECT_EQ(shot.pixel(10, 100) & 0xFFFFFF, 0xFFFFFFu);
}

// A FIFO (no writer will come) named like the sheet is passed over at once: the window starts,
// without pictures.
TEST_F(QtWindowTest, AFifoNamedLikeTheSheetDoesNotHoldUpStartUp) {
    ASSERT_TRUE(dir.Ok());
    ASSERT_EQ(mkfifo("sprite.bmp", 0644), 0);
    const Watchdog watchdog(30);
    Start(false);
    const QImage shot = Grab();
    EXPECT_EQ(shot.pixel(18, 218) & 0xFFFFFF, 0u);
    EXPECT_EQ(Wnd().m_sprites.m_pPixels, nullptr);
}

// Asked for at the screen's top-left corner; a window manager may still place it elsewhere.
TEST_F(QtWindowTest, WindowIsAskedForAtTheTopLeftCorner) {
    Start(false);
    EXPECT_TRUE(pWindow->testAttribute(Qt::WA_Moved));
    EXPECT_EQ(pWindow->pos(), QPoint(0, 0));
    EXPECT_EQ(pWindow->frameGeometry().topLeft(), QPoint(0, 0));
}

TEST_F(QtWindowTest, RepaintRequestsMergeIntoOnePaint) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    QCoreApplication::processEvents();
    struct PaintCounter : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* pEvent) override {
            n += pEvent->type() == QEvent::Paint;
            return false;
        }
    } counter;
    pWindow->View()->installEventFilter(&counter);
    for (int i = 0; i < 5; ++i) {
        pWindow->Invalidate();
    }
    QTest::qWait(50);
    pWindow->View()->removeEventFilter(&counter);
    EXPECT_EQ(counter.n, 1);
}

// Clicks, drags and right clicks through QTest reach the editor and show in the next paint.
TEST_F(QtWindowTest, MouseInputPaintsPicksAndErases) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    QWidget* pView = pWindow->View();
    auto cell = [](int col, int row) { return QPoint(10 + 16 * col + 8, 16 * row + 8); };

    QTest::mouseClick(pView, Qt::LeftButton, {}, QPoint(10 + 16 * 4 + 5, 214));
    EXPECT_EQ(Wnd().m_nTool, CELL_HASH);
    QTest::mouseClick(pView, Qt::RightButton, {}, QPoint(10 + 16 * 2 + 5, 214));
    EXPECT_EQ(Wnd().m_nTool, CELL_HASH) << "a right click does not pick a tool";

    // A drag: press on one cell, move over two more with the button down, release.
    QTest::mousePress(pView, Qt::LeftButton, {}, cell(1, 1));
    QMouseEvent move1(QEvent::MouseMove, QPointF(cell(2, 1)),
                      pView->mapToGlobal(QPointF(cell(2, 1))), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(pView, &move1);
    QMouseEvent move2(QEvent::MouseMove, QPointF(cell(2, 2)),
                      pView->mapToGlobal(QPointF(cell(2, 2))), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(pView, &move2);
    QTest::mouseRelease(pView, Qt::LeftButton, {}, cell(2, 2));
    // A move without a button changes nothing.
    QMouseEvent hover(QEvent::MouseMove, QPointF(cell(5, 5)),
                      pView->mapToGlobal(QPointF(cell(5, 5))), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(pView, &hover);

    for (auto [col, row] : {std::pair{1, 1}, {2, 1}, {2, 2}}) {
        EXPECT_EQ(Wnd().m_field[row][col], CELL_HASH) << col << "," << row;
    }
    EXPECT_EQ(Wnd().m_field[5][5], CELL_EMPTY);

    QTest::mouseClick(pView, Qt::RightButton, {}, cell(2, 1));
    EXPECT_EQ(Wnd().m_field[1][2], CELL_EMPTY);

    const QImage shot = Grab();
    EXPECT_EQ(shot.pixel(cell(1, 1)) & 0xFFFFFF, Rgb(KindColour(CELL_HASH)) & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(cell(2, 1)) & 0xFFFFFF, 0u);
    EXPECT_EQ(shot.pixel(10 + 16 * 4, 210) & 0xFFFFFF, qRgb(255, 32, 32) & 0xFFFFFF)
        << "the picked tool is framed";
}

// "Выход" asks with No the default; only Yes closes the window.
TEST_F(QtWindowTest, ExitAsksAndClosesOnlyOnYes) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    struct Case {
        const char* szHow;
        std::function<void(QMessageBox*)> answer;
        bool bClosed;
    };
    const Case cases[] = {
        {"No", [](QMessageBox* p) { p->button(QMessageBox::No)->click(); }, false},
        {"Enter", [](QMessageBox* p) { QTest::keyClick(p, Qt::Key_Return); }, false},
        {"Escape", [](QMessageBox* p) { QTest::keyClick(p, Qt::Key_Escape); }, false},
        {"Yes", [](QMessageBox* p) { p->button(QMessageBox::Yes)->click(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szHow);
        std::string text, caption;
        bool bNoIsDefault = false;
        OnNextModal([&](QWidget* pModal) {
            auto* pBox = qobject_cast<QMessageBox*>(pModal);
            if (pBox == nullptr) {
                pModal->close();
                return;
            }
            text = pBox->text().toStdString();
            caption = pBox->windowTitle().toStdString();
            bNoIsDefault = pBox->defaultButton() == pBox->button(QMessageBox::No);
            c.answer(pBox);
        });
        ASSERT_TRUE(Trigger(IDM_EXIT));
        EXPECT_EQ(text, "Вы уверены, что Вы хотите выйти ?");
        EXPECT_EQ(caption, "Подтвержение");
        EXPECT_TRUE(bNoIsDefault);
        EXPECT_EQ(pWindow->isVisible(), !c.bClosed);
    }
}

// The window's message box answers with the button that closed it, however it was closed.
TEST_F(QtWindowTest, MessageBoxAnswersWithTheButtonPressed) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    struct Case {
        const char* szHow;
        uint32_t nType;
        std::function<void(QMessageBox*)> answer;
        int32_t nAnswer;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {"OK clicked", MB_OK, [](QMessageBox* p) { p->button(QMessageBox::Ok)->click(); }, IDOK,
         QMessageBox::NoIcon},
        {"warning, Escape", MB_OK | MB_ICONWARNING,
         [](QMessageBox* p) { QTest::keyClick(p, Qt::Key_Escape); }, IDOK, QMessageBox::Warning},
        {"Yes clicked", MB_YESNO, [](QMessageBox* p) { p->button(QMessageBox::Yes)->click(); },
         IDYES, QMessageBox::NoIcon},
        {"Enter, No the default", MB_YESNO | MB_DEFBUTTON2,
         [](QMessageBox* p) { QTest::keyClick(p, Qt::Key_Return); }, IDNO, QMessageBox::NoIcon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szHow);
        QMessageBox::Icon icon = QMessageBox::Question;
        OnNextModal([&](QWidget* pModal) {
            auto* pBox = qobject_cast<QMessageBox*>(pModal);
            if (pBox == nullptr) {
                pModal->close();
                return;
            }
            icon = pBox->icon();
            c.answer(pBox);
        });
        EXPECT_EQ(pWindow->MessageBox("text", "caption", c.nType), c.nAnswer);
        EXPECT_EQ(icon, c.icon);
    }
}

TEST_F(QtWindowTest, ClosingFromTheFrameAsksNothing) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    bool bAsked = false;
    OnNextModal([&](QWidget* pModal) {
        bAsked = true;
        pModal->close();
    });
    EXPECT_TRUE(pWindow->close());
    QTest::qWait(30);
    EXPECT_FALSE(bAsked);
    EXPECT_FALSE(pWindow->isVisible());
}

// The list of types as the dialog shows it, and the one selected.
QStringList ShownFilters(QFileDialog& dialog) {
    QStringList shown;
    if (auto* pCombo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < pCombo->count(); ++i) {
            shown << pCombo->itemText(i);
        }
    }
    return shown;
}
QString ShownFilter(QFileDialog& dialog) {
    auto* pCombo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    return pCombo != nullptr ? pCombo->currentText() : QString();
}

// The names the dialog lists, once it has read its folder.
QStringList ListedNames(QFileDialog& dialog, int nExpected) {
    QStringList names;
    auto* pView = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (pView == nullptr || pView->model() == nullptr) {
        return names;
    }
    auto read = [&] {
        names.clear();
        const QModelIndex root = pView->rootIndex();
        for (int row = 0; row < pView->model()->rowCount(root); ++row) {
            names << pView->model()->index(row, 0, root).data().toString();
        }
        names.sort();
        return names.size() >= nExpected;
    };
    static_cast<void>(QTest::qWaitFor(read, 3000));
    QTest::qWait(50);  // anything that would still arrive
    read();
    return names;
}

// The open dialog takes a typed name of a missing file, which reaches the command's message.
TEST_F(QtWindowTest, OpenDialogPassesAMissingNameToTheCommand) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    const std::string missing = (dir.Path() / "нет такой.txt").string();
    std::string title, boxText;
    QStringList filters;
    QString selectedFilter;
    OnNextModal([&](QWidget* pModal) {
        auto* pDialog = qobject_cast<QFileDialog*>(pModal);
        if (pDialog == nullptr) {
            pModal->close();
            return;
        }
        title = pDialog->windowTitle().toStdString();
        filters = ShownFilters(*pDialog);
        selectedFilter = ShownFilter(*pDialog);
        OnNextModal([&](QWidget* pBox) {
            boxText = qobject_cast<QMessageBox*>(pBox)
                          ? qobject_cast<QMessageBox*>(pBox)->text().toStdString()
                          : "";
            pBox->close();
        });
        pDialog->selectFile(QString::fromStdString(missing));
        static_cast<QDialog*>(pDialog)->accept();  // as if OK were pressed
    });
    ASSERT_TRUE(Trigger(IDM_OPEN_MAP));
    EXPECT_EQ(title, "Загрузка уровня");
    EXPECT_EQ(filters, QStringList({"*.txt", "*.*"}));
    EXPECT_EQ(selectedFilter, "*.txt");
    EXPECT_EQ(boxText, "Не могу открыть файл");
    EXPECT_EQ(std::string(Wnd().m_szPath), missing);
}

// "*.*" lists every file, names without a dot too, as it does where it comes from.
TEST_F(QtWindowTest, OpenDialogsAllFilesFilterListsNamesWithoutADot) {
    Start(false);
    for (const char* szName : {"README", "level.txt", "map.dat"}) {
        ASSERT_TRUE(WriteWholeFile((dir.Path() / szName).string(), "x"));
    }
    QStringList txtOnly, allFiles;
    QString shown;
    OnNextModal([&](QWidget* pModal) {
        auto* pDialog = qobject_cast<QFileDialog*>(pModal);
        if (pDialog == nullptr) {
            pModal->close();
            return;
        }
        pDialog->setDirectory(QString::fromStdString(dir.Path().string()));
        txtOnly = ListedNames(*pDialog, 1);
        auto* pCombo = pDialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (pCombo != nullptr) {
            pCombo->setCurrentIndex(1);
            emit pCombo->activated(1);  // as if the user picked it
        }
        shown = ShownFilter(*pDialog);
        allFiles = ListedNames(*pDialog, 3);
        pDialog->reject();
    });
    ASSERT_TRUE(Trigger(IDM_OPEN_MAP));
    EXPECT_EQ(shown, "*.*");
    EXPECT_EQ(txtOnly, QStringList({"level.txt"}));
    EXPECT_EQ(allFiles, QStringList({"README", "level.txt", "map.dat"}));
}

// The save dialog adds the default extension to a typed name without one; names outside ASCII
// reach the file system as they were typed.
TEST_F(QtWindowTest, SaveDialogAddsTheDefaultExtension) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    struct Case {
        const char* szTyped;
        const char* szSaved;
    };
    const Case cases[] = {
        {"level", "level.txt"}, {"уровень", "уровень.txt"}, {"map.dat", "map.dat"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szTyped);
        Wnd().m_szPath[0] = '\0';
        OnNextModal([&](QWidget* pModal) {
            auto* pDialog = qobject_cast<QFileDialog*>(pModal);
            if (pDialog == nullptr) {
                pModal->close();
                return;
            }
            pDialog->setDirectory(QString::fromStdString(dir.Path().string()));
            pDialog->selectFile(QString::fromUtf8(c.szTyped));
            static_cast<QDialog*>(pDialog)->accept();  // as if OK were pressed
        });
        ASSERT_TRUE(Trigger(IDM_SAVE_MAP));
        const std::filesystem::path saved = dir.Path() / c.szSaved;
        EXPECT_EQ(std::string(Wnd().m_szPath), saved.string());
        std::error_code ec;
        EXPECT_EQ(std::filesystem::file_size(saved, ec), MAP_FILE_BYTES);
    }
}

// The path last chosen is offered again: the dialog opens in its folder with its name typed in,
// so that OK alone saves to the same file.
TEST_F(QtWindowTest, SaveDialogOffersTheLastPath) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    const std::filesystem::path folder = dir.Path() / "maps";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string last = (folder / "уровень.txt").string();
    std::strcpy(Wnd().m_szPath, last.c_str());
    QString shownFolder, shownName;
    OnNextModal([&](QWidget* pModal) {
        auto* pDialog = qobject_cast<QFileDialog*>(pModal);
        if (pDialog == nullptr) {
            pModal->close();
            return;
        }
        shownFolder = pDialog->directory().absolutePath();
        if (auto* pName = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            shownName = pName->text();
        }
        static_cast<QDialog*>(pDialog)->accept();  // as if OK were pressed
        if (pDialog->isVisible()) {
            pDialog->reject();  // it had no name to accept
        }
    });
    ASSERT_TRUE(Trigger(IDM_SAVE_MAP));
    EXPECT_EQ(shownFolder.toStdString(), folder.string());
    EXPECT_EQ(shownName.toStdString(), "уровень.txt");
    EXPECT_EQ(std::string(Wnd().m_szPath), last);
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(last, ec), MAP_FILE_BYTES);
}

// With no path chosen yet, a dialog opens in the folder the last one was left in.
TEST_F(QtWindowTest, WithoutAPathTheDialogOpensWhereTheLastOneWasLeft) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    const std::filesystem::path folder = dir.Path() / "maps";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    QString shownFolder;
    for (int i = 0; i < 2; ++i) {
        OnNextModal([&](QWidget* pModal) {
            auto* pDialog = qobject_cast<QFileDialog*>(pModal);
            if (pDialog == nullptr) {
                pModal->close();
                return;
            }
            if (i == 0) {
                pDialog->setDirectory(QString::fromStdString(folder.string()));
            }
            shownFolder = pDialog->directory().absolutePath();
            pDialog->reject();
        });
        ASSERT_TRUE(Trigger(IDM_OPEN_MAP));
    }
    EXPECT_EQ(shownFolder.toStdString(), folder.string());
    EXPECT_STREQ(Wnd().m_szPath, "");
}

// A paint that puts more images than the two the editor does: the last one takes the second's
// place, and shows where it was put, not covered by the background.
TEST(QtClientView, AThirdImageOfAPaintShows) {
    QtApp();
    const WindowSpec spec{"t", "m", {}, 48, 16};
    CQtWindow window(spec);
    struct ThreeImages : MessageTarget {
        CQtWindow* pWindow = nullptr;
        std::array<std::vector<uint8_t>, 3> images;
        bool OnWindowMessage(const WindowMessage& message, int32_t&) override {
            if (message.nMessage == WM_PAINT) {
                for (size_t i = 0; i < images.size(); ++i) {
                    pWindow->PutImage(static_cast<int32_t>(16 * i), 0, 8, 8, images[i].data());
                }
            }
            return true;
        }
    } target;
    target.pWindow = &window;
    for (size_t i = 0; i < target.images.size(); ++i) {
        // Blue, green, red: a colour of each image's own.
        target.images[i].resize(8 * 8 * 3);
        for (size_t j = 0; j < target.images[i].size(); j += 3) {
            target.images[i][j] = static_cast<uint8_t>(10 + 40 * i);
            target.images[i][j + 1] = static_cast<uint8_t>(200 - 50 * i);
            target.images[i][j + 2] = static_cast<uint8_t>(30 + 60 * i);
        }
    }
    window.SetTarget(&target);
    const QImage shot = window.View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    window.SetTarget(nullptr);
    ASSERT_EQ(shot.size(), QSize(48, 16));
    for (const int i : {0, 2}) {
        SCOPED_TRACE(i);
        const auto n = static_cast<uint8_t>(i);
        const QRgb colour = qRgb(30 + 60 * n, 200 - 50 * n, 10 + 40 * n);
        EXPECT_EQ(shot.pixel(16 * i, 0), colour);
        EXPECT_EQ(shot.pixel(16 * i + 7, 7), colour);
    }
}

// A view that puts one 8x8 image at the top left of its 48x16 area, and one too large for any
// picture to hold, which shows nothing and leaves its place to the background.
struct OneImageView : ::testing::Test {
    static void SetUpTestSuite() { QtApp(); }
    CQtWindow window{WindowSpec{"t", "m", {}, 48, 16}};
    struct Target : MessageTarget {
        CQtWindow* pWindow = nullptr;
        std::vector<uint8_t> bits = Bits();
        bool OnWindowMessage(const WindowMessage& message, int32_t&) override {
            if (message.nMessage == WM_PAINT) {
                pWindow->PutImage(0, 0, 8, 8, bits.data());
                pWindow->PutImage(0, 8, 1 << 27, 1, bits.data());
            }
            return true;
        }
        // Grey with a lighter right column, so that a shift shows.
        static std::vector<uint8_t> Bits() {
            std::vector<uint8_t> bits(8 * 8 * 3, 0x50);
            for (size_t row = 0; row < 8; ++row) {
                std::fill_n(bits.begin() + static_cast<std::ptrdiff_t>(row * 24 + 21), 3, 0x90);
            }
            return bits;
        }
    } target;
    const QRgb magenta = qRgb(255, 0, 255);
    void SetUp() override {
        target.pWindow = &window;
        window.SetTarget(&target);
    }
    void TearDown() override { window.SetTarget(nullptr); }
    QRgb Background() {
        return window.View()->palette().brush(window.View()->backgroundRole()).color().rgb();
    }
};

// Every new picture the view is rendered into gets the background, a new one made in the place
// of the last one too.
TEST_F(OneImageView, EachNewPictureGetsTheBackground) {
    ASSERT_NE(Background(), magenta);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        QPixmap picture(48, 16);
        picture.fill(magenta);
        window.View()->render(&picture);
        const QImage shot = picture.toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shot.pixel(0, 0), qRgb(0x50, 0x50, 0x50));
        EXPECT_EQ(shot.pixel(30, 4), Background());
        EXPECT_EQ(shot.pixel(4, 8), Background()) << "where the too large image was put";
    }
    // A recording of the paint, as for a printer, holds the background every time as well.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        QPicture recording;
        window.View()->render(&recording);
        QImage played(48, 16, QImage::Format_RGB32);
        played.fill(magenta);
        QPainter painter(&played);
        painter.drawPicture(0, 0, recording);
        painter.end();
        EXPECT_EQ(played.pixel(30, 4), Background());
        EXPECT_EQ(played.pixel(4, 4), qRgb(0x50, 0x50, 0x50));
    }
}

// Rendered through a painter that composes under what is there, or shifted by part of a pixel:
// the images are drawn as the painter draws, not copied in.
TEST_F(OneImageView, APaintersModeAndOffsetAreKept) {
    {
        QImage picture(48, 16, QImage::Format_ARGB32_Premultiplied);
        picture.fill(magenta);
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        window.View()->render(&painter);
        painter.end();
        EXPECT_EQ(picture.pixel(4, 4), magenta) << "drawn under an opaque picture";
    }
    // A part of a pixel is rounded as the painter rounds it: the image lands where a whole pixel
    // offset would put it.
    auto rendered = [&](qreal dx) {
        QImage picture(48, 16, QImage::Format_ARGB32_Premultiplied);
        picture.fill(magenta);
        QPainter painter(&picture);
        painter.translate(dx, 0);
        window.View()->render(&painter);
        painter.end();
        return picture;
    };
    for (const qreal dx : {8.25, 8.75, -0.25, -0.75, 2.4}) {
        SCOPED_TRACE(dx);
        EXPECT_EQ(rendered(dx), rendered(std::round(dx)));
    }
}

// Without a window made, there is none to show: the target hears nothing.
TEST(QtPlatform, ShowsNoWindowWhenNoneWasMade) {
    QtApp();
    struct NoWindow : CQtPlatform {
        std::unique_ptr<CQtWindow> MakeWindow(const WindowSpec&) override { return nullptr; }
    } platform;
    struct Counting : MessageTarget {
        int nMessages = 0;
        bool OnWindowMessage(const WindowMessage&, int32_t&) override {
            ++nMessages;
            return true;
        }
    } target;
    const WindowSpec spec{"t", "m", {}, 48, 16};
    EXPECT_EQ(platform.CreateMainWindow(spec), nullptr);
    EXPECT_FALSE(platform.ShowMainWindow(target));
    EXPECT_EQ(target.nMessages, 0);
}

TEST(QtTexts, QtsOwnButtonsSpeakRussian) {
    QtApp();
    QTranslator translator;
    ASSERT_TRUE(InstallRussianTexts(translator));
    QMessageBox box(QMessageBox::NoIcon, "t", "t", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&').toStdString(), "Да");
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&').toStdString(), "Нет");
    EXPECT_TRUE(QCoreApplication::removeTranslator(&translator));
    QLocale::setDefault(QLocale::c());
}

}  // namespace

// Every width, so that each of the fast path's steps and its scalar tail run; the
// source is an exact-size heap block, so a read past its end shows under AddressSanitizer.
TEST(CopyBottomUpBgr, FlipsRowsAndSwapsToRgbForEveryWidth) {
    QImage image;
    for (int32_t width = 1; width <= 48; ++width) {
        const int32_t height = 3;
        std::vector<uint8_t> bits(static_cast<size_t>(width * height * 3));
        for (size_t i = 0; i < bits.size(); ++i) {
            bits[i] = static_cast<uint8_t>(i * 37 + 11);
        }
        CopyBottomUpBgr(width, height, bits.data(), image);
        ASSERT_EQ(image.size(), QSize(width, height));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = &bits[static_cast<size_t>(((height - 1 - y) * width + x) * 3)];
                EXPECT_EQ(image.pixel(x, y), qRgb(p[2], p[1], p[0]))
                    << "width " << width << " at " << x << "," << y;
            }
        }
    }
}

namespace {

// The processor features the kernel lists, as its first "flags" line names them.
std::set<std::string> KernelCpuFlags() {
    std::ifstream in("/proc/cpuinfo");
    std::set<std::string> flags;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("flags", 0) == 0 && line.find(':') != std::string::npos) {
            std::istringstream words(line.substr(line.find(':') + 1));
            for (std::string word; words >> word;) {
                flags.insert(word);
            }
            break;
        }
    }
    return flags;
}

}  // namespace

// Every converter the dispatcher can pick, the plain one included, on images that end exactly
// where a page no one may read begins, and that start right after one: a row read past its end
// (or before its start) stops the process, in every build and not only under a sanitizer. Each
// runs in a child so that such a fault is reported as a failure of that converter alone; one the
// processor lacks cannot run and is named as skipped.
TEST(ConvertBottomUpBgr, EveryConverterWritesTheSamePixelsAndReadsOnlyTheImage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto convertAll = [](BgrRowConverter convert) {
        const auto nPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t nMost = size_t{MAP_IMAGE_WIDTH} * MAP_IMAGE_HEIGHT * 3;
        const size_t nPages = (nMost + nPage - 1) / nPage;
        const size_t nMapped = (nPages + 2) * nPage;
        void* pMapped =
            mmap(nullptr, nMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pMapped == MAP_FAILED) {
            std::_Exit(2);
        }
        auto* pBase = static_cast<uint8_t*>(pMapped);
        uint8_t* pFirst = pBase + nPage;               // the first readable byte
        uint8_t* pEnd = pBase + (nPages + 1) * nPage;  // the first byte of the guard after
        if (mprotect(pBase, nPage, PROT_NONE) != 0 || mprotect(pEnd, nPage, PROT_NONE) != 0) {
            std::_Exit(2);
        }
        // Every width up to three times the widest step and every word alignment of the output
        // within the widest store, so that each step starts and ends a row somewhere; the words
        // around each row must stay as they were.
        constexpr uint32_t UNTOUCHED = 0x5A5A5A5Au;
        const size_t nOutWords = size_t{MAP_IMAGE_WIDTH + 4} * MAP_IMAGE_HEIGHT;
        std::unique_ptr<uint32_t[]> out(new uint32_t[nOutWords + 32]);
        std::vector<QSize> sizes = {{112, 16}, {416, 208}};
        for (int32_t width = 1; width <= 100; ++width) {
            sizes.emplace_back(width, 2);
        }
        for (const QSize& size : sizes) {
            const int32_t width = size.width();
            const int32_t height = size.height();
            const auto nBytes = static_cast<size_t>(width * height * 3);
            for (uint8_t* pBits : {pEnd - nBytes, pFirst}) {
                for (size_t i = 0; i < nBytes; ++i) {
                    pBits[i] = static_cast<uint8_t>(i * 37 + 11);
                }
                for (uintptr_t shift = 0; shift < 16; ++shift) {
                    std::fill(out.get(), out.get() + nOutWords + 32, UNTOUCHED);
                    // Words from a 64-byte boundary on, then shifted by 0 to 15 words.
                    auto* pOut = reinterpret_cast<uint32_t*>(
                        (reinterpret_cast<uintptr_t>(out.get()) + 63) / 64 * 64 + shift * 4);
                    const ptrdiff_t nStride = (width + 4) * 4;
                    ConvertBottomUpBgr(width, height, pBits, reinterpret_cast<uint8_t*>(pOut),
                                       nStride, convert);
                    for (int32_t y = 0; y < height; ++y) {
                        const uint8_t* pRow = pBits + (height - 1 - y) * width * 3;
                        for (int32_t x = 0; x < width + 4; ++x) {
                            const uint32_t want =
                                x < width ? qRgb(pRow[x * 3 + 2], pRow[x * 3 + 1], pRow[x * 3])
                                          : UNTOUCHED;
                            if (pOut[y * (width + 4) + x] != want) {
                                std::_Exit(1);
                            }
                        }
                    }
                }
            }
        }
        std::_Exit(0);
    };
    // Each is offered exactly where the kernel lists what it needs: one offered beyond that would
    // stop the editor at its first paint, one held back would leave a faster form unused and
    // untested here.
    const std::map<std::string, std::vector<std::string>> needs = {
        {"avx512vbmi", {"avx512f", "avx512bw", "avx512vbmi"}},
        {"avx2", {"avx2"}},
        {"avx", {"avx"}},
        {"ssse3", {"ssse3"}},
        {"scalar", {}}};
    const std::set<std::string> flags = KernelCpuFlags();
    std::string skipped;
    for (const PixelConverter& converter : PixelConverters()) {
        SCOPED_TRACE(converter.name);
        ASSERT_EQ(needs.count(converter.name), 1u);
        const std::vector<std::string>& need = needs.at(converter.name);
        EXPECT_EQ(converter.Supported(), std::all_of(need.begin(), need.end(), [&](const auto& f) {
                      return flags.count(f) == 1;
                  }));
        if (!converter.Supported()) {
            skipped += std::string(skipped.empty() ? "" : ", ") + converter.name;
            continue;
        }
        EXPECT_EXIT(convertAll(converter.ConvertRow), ::testing::ExitedWithCode(0), "")
            << converter.name;
    }
    ASSERT_TRUE(PixelConverters().back().Supported()) << "the plain converter runs anywhere";
    if (!skipped.empty()) {
        std::printf("skipped, as this processor lacks them: %s\n", skipped.c_str());
        RecordProperty("skipped_converters", skipped);
    }
}
