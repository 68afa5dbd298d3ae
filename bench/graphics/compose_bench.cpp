// Composing both editor images for a field with every cell drawn, against the floor of the
// same work done as plain memory writes: the images cleared with memset and every frame row
// copied with memcpy. Prints the ratio of the two.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "compose.h"

namespace {

// A 112 × 16 24-bit sheet written out in memory, each pixel its own colour.
std::vector<uint8_t> SheetFile() {
    std::vector<uint8_t> out(54, 0);
    auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        }
    };
    out[0] = 'B';
    out[1] = 'M';
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, TOOL_IMAGE_WIDTH, 4);
    put(22, TOOL_IMAGE_HEIGHT, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int32_t i = 0; i < TOOL_IMAGE_WIDTH * TOOL_IMAGE_HEIGHT * 3; ++i) {
        out.push_back(static_cast<uint8_t>(i * 31 + 7));
    }
    return out;
}

struct Scene {
    CSpriteSheet sheet;
    Field field{};
    std::unique_ptr<MapImage> map = std::make_unique<MapImage>();
    std::unique_ptr<ToolImage> tools = std::make_unique<ToolImage>();
    bool bLoaded = false;

    Scene() {
        std::vector<uint8_t> bytes = SheetFile();
        std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
        if (stream != nullptr) {
            bLoaded = sheet.LoadFrom(stream) == 0;
            std::fclose(stream);
        }
        sheet.SetFrameSize(CELL_SIZE, CELL_SIZE);
        for (int32_t row = 0; row < FIELD_ROWS; ++row) {
            for (int32_t col = 0; col < FIELD_COLS; ++col) {
                field[static_cast<size_t>(row)][static_cast<size_t>(col)] =
                    static_cast<uint8_t>((row + col) % (KIND_COUNT - 1) + 1);
            }
        }
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_Compose(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.bLoaded) {
        state.SkipWithError("the sheet did not load");
        return;
    }
    for (auto _ : state) {
        ComposeFieldImage(s.field, s.sheet, *s.map);
        ComposeToolImage(CELL_C, s.sheet, *s.tools);
        benchmark::DoNotOptimize(s.map->data());
        benchmark::DoNotOptimize(s.tools->data());
        benchmark::ClobberMemory();
    }
}

// The same bytes written without conversion or clipping: 264,960 cleared, then 16 rows of
// 48 bytes for each of the 338 cells and the 7 tools.
void BM_Floor(benchmark::State& state) {
    Scene& s = TheScene();
    const uint8_t* pixels = s.sheet.m_pPixels.get();
    constexpr size_t FRAME_ROW = CELL_SIZE * 3;
    constexpr size_t SHEET_ROW = TOOL_IMAGE_WIDTH * 3;
    constexpr size_t MAP_ROW = MAP_IMAGE_WIDTH * 3;
    for (auto _ : state) {
        std::memset(s.map->data(), 0, s.map->size());
        std::memset(s.tools->data(), 0, s.tools->size());
        for (size_t row = 0; row < FIELD_ROWS; ++row) {
            for (size_t col = 0; col < FIELD_COLS; ++col) {
                const uint8_t* from = pixels + s.field[row][col] * FRAME_ROW;
                uint8_t* to = s.map->data() + row * CELL_SIZE * MAP_ROW + col * FRAME_ROW;
                for (size_t r = 0; r < CELL_SIZE; ++r) {
                    std::memcpy(to + r * MAP_ROW, from + r * SHEET_ROW, FRAME_ROW);
                }
            }
        }
        for (size_t r = 0; r < CELL_SIZE; ++r) {
            std::memcpy(s.tools->data() + r * SHEET_ROW, pixels + r * SHEET_ROW, SHEET_ROW);
        }
        benchmark::DoNotOptimize(s.map->data());
        benchmark::DoNotOptimize(s.tools->data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Compose);
BENCHMARK(BM_Floor);

// Passes every run on to the console and keeps the two times for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With --benchmark_repetitions the median stands for the family, otherwise the one run.
        for (const Run& run : runs) {
            const bool bMedian =
                run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !bMedian)) {
                continue;
            }
            const std::string name = run.run_name.function_name;
            if (name == "BM_Compose") {
                m_compose = run.GetAdjustedRealTime();
            } else if (name == "BM_Floor") {
                m_floor = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double m_compose = 0;
    double m_floor = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.m_compose > 0 && reporter.m_floor > 0) {
        std::printf("compose / floor: %.2f (goal: at most 3)\n",
                    reporter.m_compose / reporter.m_floor);
    }
    return 0;
}
