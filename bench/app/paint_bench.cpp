// One full paint of the editor's window with every cell filled, against the floor of a paint
// that draws two ready images of the same sizes at the same points, and the paint's parts.
// Before anything is timed the window is painted once and checked: every cell of the field image
// and every slot of the strip must hold its frame's pixels, in the composed images and on the
// screen; a failed check ends the program with an error instead of a figure.
//   bench_app_paint [Google Benchmark flags; 15 repetitions, randomly interleaved, unless given]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_args.h"
#include "editor_app.h"
#include "qt_platform.h"

namespace {

// The bench sheet's colour at picture pixel (x, y), y from the top: the blue and red of each
// frame its own, the green counting along the file, so that no two rows of a frame are alike.
QRgb SheetColour(int32_t x, int32_t y) {
    const int32_t k = x / CELL_SIZE;
    const auto i = static_cast<uint32_t>((TOOL_IMAGE_HEIGHT - 1 - y) * TOOL_IMAGE_WIDTH + x);
    return qRgb(200 - 20 * k, static_cast<int>(i & 0xFF), 30 * k);
}

// A 112 × 16 sheet of seven coloured frames, loaded through the real loader, and cut into the
// editor's frames as the window does after its own load.
bool LoadBenchSheet(CSpriteSheet& sheet) {
    std::FILE* f = std::tmpfile();
    if (f == nullptr) {
        return false;
    }
    std::vector<uint8_t> bytes = {'B', 'M'};
    auto put = [&bytes](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    put(54 + 112 * 16 * 3, 4), put(0, 4), put(54, 4), put(40, 4), put(112, 4), put(16, 4);
    put(1, 2), put(24, 2);
    for (int i = 0; i < 6; ++i) {
        put(0, 4);
    }
    // Stored bottom row first.
    for (int32_t y = TOOL_IMAGE_HEIGHT - 1; y >= 0; --y) {
        for (int32_t x = 0; x < TOOL_IMAGE_WIDTH; ++x) {
            const QRgb c = SheetColour(x, y);
            bytes.insert(bytes.end(),
                         {static_cast<uint8_t>(qBlue(c)), static_cast<uint8_t>(qGreen(c)),
                          static_cast<uint8_t>(qRed(c))});
        }
    }
    const bool bOk = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
                     std::fseek(f, 0, SEEK_SET) == 0 && sheet.LoadFrom(f) == 0;
    std::fclose(f);
    // Loading makes the frame the whole sheet.
    sheet.SetFrameSize(CELL_SIZE, CELL_SIZE);
    return bOk;
}

// The floor: the same window shape, painting two prepared images in Qt's fastest format.
class FloorView : public QWidget {
  public:
    FloorView() : m_field(416, 208, QImage::Format_RGB32), m_strip(112, 16, QImage::Format_RGB32) {
        setFixedSize(436, 236);
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_field.fill(Qt::darkGreen);
        m_strip.fill(Qt::darkRed);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(QPoint(10, 0), m_field);
        painter.drawImage(QPoint(10, 210), m_strip);
    }

  private:
    QImage m_field;
    QImage m_strip;
};

constexpr uint8_t BENCH_TOOL = CELL_C;

QRgb ExpectedFieldPixel(const Field& field, int32_t x, int32_t y) {
    const uint8_t kind =
        field[static_cast<size_t>(y / CELL_SIZE)][static_cast<size_t>(x / CELL_SIZE)];
    return SheetColour(kind * CELL_SIZE + x % CELL_SIZE, y % CELL_SIZE);
}

QRgb ExpectedToolPixel(int32_t x, int32_t y) {
    const int32_t c = x % CELL_SIZE;
    const bool bBorder = x / CELL_SIZE == BENCH_TOOL && (c <= 1 || c >= 14 || y <= 1 || y >= 14);
    return bBorder ? qRgb(255, 32, 32) : SheetColour(x, y);
}

template <size_t N>
QRgb ImagePixel(const std::array<uint8_t, N>& image, int32_t width, int32_t height, int32_t x,
                int32_t y) {
    const uint8_t* p = image.data() + (static_cast<size_t>(height - 1 - y) * width + x) * 3;
    return qRgb(p[2], p[1], p[0]);
}

// Counts the pixels that differ from what a real paint must show; prints the first of them.
long CountWrongPixels(CEditorWnd& wnd, const QImage& screen) {
    long nWrong = 0;
    auto check = [&nWrong](const char* szWhere, int32_t x, int32_t y, QRgb got, QRgb want) {
        if (got != want && nWrong++ == 0) {
            std::fprintf(stderr, "paint bench: %s pixel (%d, %d) is #%06x, its frame's is #%06x\n",
                         szWhere, x, y, got & 0xFFFFFFu, want & 0xFFFFFFu);
        }
    };
    for (int32_t y = 0; y < MAP_IMAGE_HEIGHT; ++y) {
        for (int32_t x = 0; x < MAP_IMAGE_WIDTH; ++x) {
            const QRgb want = ExpectedFieldPixel(wnd.m_field, x, y);
            check("field image", x, y,
                  ImagePixel(wnd.m_mapImage, MAP_IMAGE_WIDTH, MAP_IMAGE_HEIGHT, x, y), want);
            check("screen's field", x, y, screen.pixel(VIEW_LEFT + x, y) | 0xFF000000u, want);
        }
    }
    for (int32_t y = 0; y < TOOL_IMAGE_HEIGHT; ++y) {
        for (int32_t x = 0; x < TOOL_IMAGE_WIDTH; ++x) {
            const QRgb want = ExpectedToolPixel(x, y);
            check("strip image", x, y,
                  ImagePixel(wnd.m_toolImage, TOOL_IMAGE_WIDTH, TOOL_IMAGE_HEIGHT, x, y), want);
            check("screen's strip", x, y, screen.pixel(VIEW_LEFT + x, STRIP_TOP + y) | 0xFF000000u,
                  want);
        }
    }
    return nWrong;
}

struct Setup {
    CQtPlatform platform;
    CEditorApp app{platform};
    QMainWindow floorWindow;
    FloorView* pFloor = nullptr;
    bool bReady = false;

    Setup() {
        if (!app.InitInstance() || !LoadBenchSheet(app.m_pMainWnd->m_sprites)) {
            return;
        }
        CEditorWnd& wnd = *app.m_pMainWnd;
        for (int row = 0; row < FIELD_ROWS; ++row) {
            for (int col = 0; col < FIELD_COLS; ++col) {
                wnd.m_field[row][col] = static_cast<uint8_t>(1 + (row * FIELD_COLS + col) % 6);
            }
        }
        wnd.m_nTool = BENCH_TOOL;
        floorWindow.menuBar()->setNativeMenuBar(false);
        floorWindow.menuBar()->addMenu(QStringLiteral("Файл"));
        pFloor = new FloorView;
        floorWindow.setCentralWidget(pFloor);
        floorWindow.show();
        bReady = QTest::qWaitForWindowExposed(platform.Window()) &&
                 QTest::qWaitForWindowExposed(&floorWindow);
    }

    // One paint as timed, then what it left in both images and on the screen.
    bool PaintsEveryFrame() {
        CEditorWnd& wnd = *app.m_pMainWnd;
        wnd.m_mapImage.fill(0);
        wnd.m_toolImage.fill(0);
        QWidget* pView = platform.Window()->View();
        pView->repaint();
        // What the window system was given, not a fresh rendering of the widget.
        QWidget* pWindow = platform.Window();
        const QPoint at = pView->mapTo(pWindow, QPoint(0, 0));
        const QImage screen =
            pWindow->screen()
                ->grabWindow(pWindow->winId(), at.x(), at.y(), pView->width(), pView->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        if (screen.size() != pView->size()) {
            std::fprintf(stderr, "paint bench: the window's pixels could not be read\n");
            return false;
        }
        const long nWrong = CountWrongPixels(wnd, screen);
        if (nWrong != 0) {
            std::fprintf(stderr, "paint bench: %ld pixels differ from their frames\n", nWrong);
            return false;
        }
        std::printf(
            "checked: all %d cells and %d tools drawn from their frames, in the images "
            "and on the screen\n",
            FIELD_COLS * FIELD_ROWS, KIND_COUNT);
        return true;
    }
};

Setup* g_pSetup = nullptr;

void BM_FullPaint(benchmark::State& state) {
    QWidget* pView = g_pSetup->platform.Window()->View();
    for (auto _ : state) {
        pView->repaint();
    }
}
BENCHMARK(BM_FullPaint);

void BM_FloorPaint(benchmark::State& state) {
    for (auto _ : state) {
        g_pSetup->pFloor->repaint();
    }
}
BENCHMARK(BM_FloorPaint);

void BM_ComposeBoth(benchmark::State& state) {
    CEditorWnd& wnd = *g_pSetup->app.m_pMainWnd;
    for (auto _ : state) {
        ComposeFieldImage(wnd.m_field, wnd.m_sprites, wnd.m_mapImage);
        ComposeToolImage(wnd.m_nTool, wnd.m_sprites, wnd.m_toolImage);
        benchmark::DoNotOptimize(wnd.m_mapImage.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComposeBoth);

void BM_ConvertBoth(benchmark::State& state) {
    CEditorWnd& wnd = *g_pSetup->app.m_pMainWnd;
    QImage field, strip;
    for (auto _ : state) {
        CopyBottomUpBgr(MAP_IMAGE_WIDTH, MAP_IMAGE_HEIGHT, wnd.m_mapImage.data(), field);
        CopyBottomUpBgr(TOOL_IMAGE_WIDTH, TOOL_IMAGE_HEIGHT, wnd.m_toolImage.data(), strip);
        benchmark::DoNotOptimize(field.constBits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ConvertBoth);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the family (other work on the machine only
        // ever adds time), otherwise the one run.
        for (const Run& run : runs) {
            const bool bMedian =
                run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || bMedian)) {
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        const auto it = m_times.find(name);
        return it == m_times.end() ? 0.0 : it->second;
    }

  private:
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (!bench_args::InitializeRepeatedInRandomOrder(argc, argv)) {
        return 1;
    }
    int qtArgc = 1;
    QApplication qtApp(qtArgc, argv);
    Setup setup;
    if (!setup.bReady) {
        std::fprintf(stderr, "paint bench: the windows could not be made\n");
        return 1;
    }
    if (!setup.PaintsEveryFrame()) {
        return 1;
    }
    g_pSetup = &setup;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double paint = reporter.Time("BM_FullPaint");
    const double floor = reporter.Time("BM_FloorPaint");
    if (paint > 0 && floor > 0) {
        const double compose = reporter.Time("BM_ComposeBoth");
        const double convert = reporter.Time("BM_ConvertBoth");
        std::printf("full paint / floor paint: %.2f (goal <= 2)\n", paint / floor);
        std::printf(
            "of the full paint: composing %.0f%%, converting %.0f%%, the rest (drawing, "
            "background, Qt's paint cycle) %.0f%%\n",
            100 * compose / paint, 100 * convert / paint,
            100 * (paint - compose - convert) / paint);
    }
    return 0;
}
