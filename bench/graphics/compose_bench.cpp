// Composing both editor images for a field with every cell drawn, against the floor of the
// same work done as plain memory writes: the images cleared with memset and every frame row
// copied with memcpy. Prints the ratio of the two, and beside it the ratio to each byte copied
// just once. Before anything is timed both images are composed once and checked: every cell and
// every tool must hold its frame's pixels (the selected tool with its red border), or the
// program ends with an error instead of a figure.
//   bench_compose [Google Benchmark flags; 15 repetitions, randomly interleaved, unless given]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_args.h"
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

// The sheet file's byte for colour channel c (0 blue, 1 green, 2 red) of picture pixel (x, y),
// y from the top; the file stores the bottom row first.
uint8_t SheetByte(int32_t x, int32_t y, int32_t c) {
    const int32_t i = ((TOOL_IMAGE_HEIGHT - 1 - y) * TOOL_IMAGE_WIDTH + x) * 3 + c;
    return static_cast<uint8_t>(i * 31 + 7);
}

// Counts the bytes of both composed images that differ from their frames'; prints the first.
long CountWrongBytes(const Scene& s) {
    long nWrong = 0;
    auto check = [&nWrong](const char* szImage, int32_t x, int32_t y, uint8_t got, uint8_t want) {
        if (got != want && nWrong++ == 0) {
            std::fprintf(stderr, "compose bench: %s pixel (%d, %d) holds %d, its frame %d\n",
                         szImage, x, y, got, want);
        }
    };
    for (int32_t y = 0; y < MAP_IMAGE_HEIGHT; ++y) {
        for (int32_t x = 0; x < MAP_IMAGE_WIDTH; ++x) {
            const int32_t kind =
                s.field[static_cast<size_t>(y / CELL_SIZE)][static_cast<size_t>(x / CELL_SIZE)];
            const uint8_t* p =
                s.map->data() + (static_cast<size_t>(MAP_IMAGE_HEIGHT - 1 - y) * MAP_IMAGE_WIDTH +
                                 static_cast<size_t>(x)) *
                                    3;
            for (int32_t c = 0; c < 3; ++c) {
                check("field", x, y, p[c],
                      SheetByte(kind * CELL_SIZE + x % CELL_SIZE, y % CELL_SIZE, c));
            }
        }
    }
    for (int32_t y = 0; y < TOOL_IMAGE_HEIGHT; ++y) {
        for (int32_t x = 0; x < TOOL_IMAGE_WIDTH; ++x) {
            const int32_t c16 = x % CELL_SIZE;
            const bool bBorder =
                x / CELL_SIZE == CELL_C && (c16 <= 1 || c16 >= 14 || y <= 1 || y >= 14);
            const uint8_t* p = s.tools->data() +
                               (static_cast<size_t>(TOOL_IMAGE_HEIGHT - 1 - y) * TOOL_IMAGE_WIDTH +
                                static_cast<size_t>(x)) *
                                   3;
            static constexpr uint8_t RED[3] = {32, 32, 255};
            for (int32_t c = 0; c < 3; ++c) {
                check("strip", x, y, p[c], bBorder ? RED[c] : SheetByte(x, y, c));
            }
        }
    }
    return nWrong;
}

bool ComposesEveryFrame() {
    Scene& s = TheScene();
    if (!s.bLoaded) {
        std::fprintf(stderr, "compose bench: the sheet did not load\n");
        return false;
    }
    s.map->fill(0);
    s.tools->fill(0);
    ComposeFieldImage(s.field, s.sheet, *s.map);
    ComposeToolImage(CELL_C, s.sheet, *s.tools);
    if (const long nWrong = CountWrongBytes(s); nWrong != 0) {
        std::fprintf(stderr, "compose bench: %ld bytes differ from their frames\n", nWrong);
        return false;
    }
    std::printf("checked: all %d cells and %d tools composed from their frames\n",
                FIELD_COLS * FIELD_ROWS, KIND_COUNT);
    return true;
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

// A tighter second comparison, not the goal's floor: each byte of both images written once, as
// the composing does, in 48-byte row copies from the sheet in the images' own order.
void BM_CopyOnce(benchmark::State& state) {
    Scene& s = TheScene();
    const uint8_t* pixels = s.sheet.m_pPixels.get();
    constexpr size_t FRAME_ROW = CELL_SIZE * 3;
    constexpr size_t SHEET_ROW = TOOL_IMAGE_WIDTH * 3;
    for (auto _ : state) {
        uint8_t* to = s.map->data();
        for (size_t band = FIELD_ROWS; band-- > 0;) {
            for (size_t r = CELL_SIZE; r-- > 0;) {
                for (size_t col = 0; col < FIELD_COLS; ++col, to += FRAME_ROW) {
                    std::memcpy(to, pixels + s.field[band][col] * FRAME_ROW + r * SHEET_ROW,
                                FRAME_ROW);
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
BENCHMARK(BM_CopyOnce);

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
            } else if (name == "BM_CopyOnce") {
                m_copyOnce = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double m_compose = 0;
    double m_floor = 0;
    double m_copyOnce = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (!bench_args::InitializeRepeatedInRandomOrder(argc, argv)) {
        return 1;
    }
    if (!ComposesEveryFrame()) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.m_compose > 0 && reporter.m_floor > 0) {
        std::printf("compose / floor: %.2f (goal: at most 1.5)\n",
                    reporter.m_compose / reporter.m_floor);
    }
    if (reporter.m_compose > 0 && reporter.m_copyOnce > 0) {
        std::printf("compose / one copy of every row (a second comparison, no goal): %.2f\n",
                    reporter.m_compose / reporter.m_copyOnce);
    }
    return 0;
}
