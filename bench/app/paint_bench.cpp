// One full paint of the editor's window with every cell filled, against the floor of a paint
// that draws two ready images of the same sizes at the same points, and the paint's parts.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor_app.h"
#include "qt_platform.h"

namespace {

// A 112 × 16 sheet of seven coloured frames, loaded through the real loader.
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
    for (uint32_t i = 0; i < 112 * 16; ++i) {
        const auto k = static_cast<uint8_t>((i % 112) / 16);
        bytes.insert(bytes.end(), {static_cast<uint8_t>(30 * k), static_cast<uint8_t>(i),
                                   static_cast<uint8_t>(200 - 20 * k)});
    }
    const bool bOk = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
                     std::fseek(f, 0, SEEK_SET) == 0 && sheet.LoadFrom(f) == 0;
    std::fclose(f);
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
        floorWindow.menuBar()->setNativeMenuBar(false);
        floorWindow.menuBar()->addMenu(QStringLiteral("Файл"));
        pFloor = new FloorView;
        floorWindow.setCentralWidget(pFloor);
        floorWindow.show();
        bReady = QTest::qWaitForWindowExposed(platform.Window()) &&
                 QTest::qWaitForWindowExposed(&floorWindow);
    }
};

Setup* g_pSetup = nullptr;

void BM_FullPaint(benchmark::State& state) {
    QWidget* pView = g_pSetup->platform.Window()->View();
    for (auto _ : state) {
        pView->repaint();
    }
}
BENCHMARK(BM_FullPaint)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FloorPaint(benchmark::State& state) {
    for (auto _ : state) {
        g_pSetup->pFloor->repaint();
    }
}
BENCHMARK(BM_FloorPaint)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ComposeBoth(benchmark::State& state) {
    CEditorWnd& wnd = *g_pSetup->app.m_pMainWnd;
    for (auto _ : state) {
        ComposeFieldImage(wnd.m_field, wnd.m_sprites, wnd.m_mapImage);
        ComposeToolImage(wnd.m_nTool, wnd.m_sprites, wnd.m_toolImage);
        benchmark::DoNotOptimize(wnd.m_mapImage.data());
    }
}
BENCHMARK(BM_ComposeBoth)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ConvertBoth(benchmark::State& state) {
    CEditorWnd& wnd = *g_pSetup->app.m_pMainWnd;
    QImage field, strip;
    for (auto _ : state) {
        CopyBottomUpBgr(MAP_IMAGE_WIDTH, MAP_IMAGE_HEIGHT, wnd.m_mapImage.data(), field);
        CopyBottomUpBgr(TOOL_IMAGE_WIDTH, TOOL_IMAGE_HEIGHT, wnd.m_toolImage.data(), strip);
        benchmark::DoNotOptimize(field.constBits());
    }
}
BENCHMARK(BM_ConvertBoth)->Repetitions(5)->ReportAggregatesOnly(true);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The median of the repetitions: other work on the machine only ever adds time.
        for (const Run& run : runs) {
            if (run.aggregate_name == "median") {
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
    benchmark::Initialize(&argc, argv);
    int qtArgc = 1;
    QApplication qtApp(qtArgc, argv);
    Setup setup;
    if (!setup.bReady) {
        std::fprintf(stderr, "paint bench: the windows could not be made\n");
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
        std::printf("full paint / floor paint: %.2f (goal <= 4)\n", paint / floor);
        std::printf(
            "of the full paint: composing %.0f%%, converting %.0f%%, the rest (drawing, "
            "background, Qt's paint cycle) %.0f%%\n",
            100 * compose / paint, 100 * convert / paint,
            100 * (paint - compose - convert) / paint);
    }
    return 0;
}
