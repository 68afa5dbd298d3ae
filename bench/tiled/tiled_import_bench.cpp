// Importing a large Tiled map, TMX and JSON, against the floor of the libraries alone: pugixml
// and nlohmann-json parsing the same bytes into their trees, nothing more. The maps hold a level
// and a tileset of many tiles, each with properties, and as many map properties: what a designer's
// file may carry in bulk, laid out as Tiled writes it. Each runs at two sizes a factor 8 apart, so
// that work growing faster than the input shows as a ratio growing with the size. Before anything
// is timed every map is imported once and checked: it must give the level it holds, having visited
// every tile, or the program ends with an error instead of a figure.
//   bench_tiled_import [Google Benchmark flags; 15 repetitions, randomly interleaved, unless given]

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_args.h"
#include "tiled_map.h"

namespace {

constexpr int64_t SMALL = 1536;
constexpr int64_t LARGE = SMALL * 8;

// The level: every kind, gid k + 1 for kind k, 0 for an empty cell.
Field Level() {
    Field field{};
    for (size_t row = 0; row < FIELD_ROWS; ++row) {
        for (size_t col = 0; col < FIELD_COLS; ++col) {
            field[row][col] = static_cast<uint8_t>((row * 5 + col * 3) % KIND_COUNT);
        }
    }
    return field;
}

std::string Csv(const Field& field) {
    std::string text;
    for (const auto& row : field) {
        for (const uint8_t kind : row) {
            if (!text.empty()) {
                text += ',';
            }
            text += std::to_string(kind == 0 ? 0 : kind + 1);
        }
    }
    return text;
}

// Laid out as Tiled writes a TMX map: an element a line, each level one space further in.
std::vector<uint8_t> TmxMap(int64_t nTiles) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        R"(<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" )"
        R"(renderorder="right-down" width="26" height="13" tilewidth="16" )"
        R"(tileheight="16" infinite="0" nextlayerid="2" nextobjectid="1">)"
        "\n <properties>\n";
    for (int64_t i = 0; i < nTiles; ++i) {
        text += R"(  <property name="p)" + std::to_string(i) +
                R"(" type="int" value="1"/>)"
                "\n";
    }
    text +=
        " </properties>\n"
        R"( <tileset firstgid="1" name="k" tilewidth="16" tileheight="16" tilecount=")" +
        std::to_string(nTiles) +
        R"(" columns="7">)"
        "\n" +
        R"(  <image source="sprite.bmp" width="112" height="16"/>)"
        "\n";
    for (int64_t i = 0; i < nTiles; ++i) {
        text += R"(  <tile id=")" + std::to_string(i) + "\">\n   <properties>\n" +
                R"(    <property name="kind" value=")" + KIND_CHARS[i % KIND_COUNT] + "\"/>\n" +
                R"(    <property name="note" value="a tile"/>)"
                "\n   </properties>\n  </tile>\n";
    }
    text +=
        " </tileset>\n"
        R"( <layer id="1" name="field" width="26" height="13">)"
        "\n"
        R"(  <data encoding="csv">)"
        "\n" +
        Csv(Level()) + "\n</data>\n </layer>\n</map>\n";
    return {text.begin(), text.end()};
}

// Laid out as Tiled writes a JSON map: a member a line, each level four spaces further in.
std::vector<uint8_t> JsonMap(int64_t nTiles) {
    std::string text =
        "{ \"compressionlevel\":-1,\n \"height\":13,\n \"infinite\":false,\n"
        " \"orientation\":\"orthogonal\",\n \"properties\":[";
    for (int64_t i = 0; i < nTiles; ++i) {
        text += std::string(i > 0 ? "," : "") + "\n        {\n         \"name\":\"p" +
                std::to_string(i) +
                "\",\n         \"type\":\"int\",\n         \"value\":1\n        }";
    }
    text +=
        "],\n \"renderorder\":\"right-down\",\n \"tiledversion\":\"1.8.2\",\n"
        " \"tileheight\":16,\n \"tilesets\":[\n        {\n         \"columns\":7,\n"
        "         \"firstgid\":1,\n         \"image\":\"sprite.bmp\",\n"
        "         \"imageheight\":16,\n         \"imagewidth\":112,\n"
        "         \"name\":\"k\",\n         \"tilecount\":" +
        std::to_string(nTiles) + ",\n         \"tileheight\":16,\n         \"tiles\":[";
    for (int64_t i = 0; i < nTiles; ++i) {
        text += std::string(i > 0 ? "," : "") +
                "\n                {\n                 \"id\":" + std::to_string(i) +
                ",\n                 \"properties\":[\n                        {\n"
                "                         \"name\":\"kind\",\n"
                "                         \"type\":\"string\",\n"
                "                         \"value\":\"" +
                KIND_CHARS[i % KIND_COUNT] +
                "\"\n                        },\n                        {\n"
                "                         \"name\":\"note\",\n"
                "                         \"type\":\"string\",\n"
                "                         \"value\":\"a tile\"\n                        }]\n"
                "                }";
    }
    text +=
        "],\n         \"tilewidth\":16\n        }],\n \"tilewidth\":16,\n"
        " \"type\":\"map\",\n \"version\":\"1.8\",\n \"width\":26,\n \"layers\":[\n"
        "        {\n         \"data\":[" +
        Csv(Level()) +
        "],\n         \"height\":13,\n         \"id\":1,\n         \"name\":\"field\",\n"
        "         \"type\":\"tilelayer\",\n         \"width\":26\n        }]\n}\n";
    return {text.begin(), text.end()};
}

const std::vector<uint8_t>& MapOf(TiledFormat format, int64_t nTiles) {
    static std::map<std::pair<TiledFormat, int64_t>, std::vector<uint8_t>> maps;
    auto& bytes = maps[{format, nTiles}];
    if (bytes.empty()) {
        bytes = format == TiledFormat::Json ? JsonMap(nTiles) : TmxMap(nTiles);
    }
    return bytes;
}

bool ImportsTheLevel() {
    for (const TiledFormat format : {TiledFormat::Tmx, TiledFormat::Json}) {
        for (const int64_t nTiles : {SMALL, LARGE}) {
            const char* name = format == TiledFormat::Json ? "JSON" : "TMX";
            Field field{};
            TiledError error;
            uint64_t nSteps = 0;
            if (!ReadTiledMap(MapOf(format, nTiles), "bench", format, nullptr, field, error,
                              &nSteps)) {
                std::fprintf(stderr, "tiled import bench: %s", FormatTiledError(error).c_str());
                return false;
            }
            if (field != Level()) {
                std::fprintf(stderr,
                             "tiled import bench: the %s map of %lld tiles read another "
                             "level\n",
                             name, static_cast<long long>(nTiles));
                return false;
            }
            if (nSteps < static_cast<uint64_t>(nTiles) * 2) {
                std::fprintf(stderr,
                             "tiled import bench: the %s map of %lld tiles was read in "
                             "%llu steps, fewer than its tiles' properties\n",
                             name, static_cast<long long>(nTiles),
                             static_cast<unsigned long long>(nSteps));
                return false;
            }
            std::printf(
                "checked: the %s map of %lld tiles (%zu bytes) gives its level, in %llu "
                "steps\n",
                name, static_cast<long long>(nTiles), MapOf(format, nTiles).size(),
                static_cast<unsigned long long>(nSteps));
        }
    }
    return true;
}

void BM_ImportTmx(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = MapOf(TiledFormat::Tmx, state.range(0));
    for (auto _ : state) {
        Field field{};
        TiledError error;
        benchmark::DoNotOptimize(
            ReadTiledMap(bytes, "bench", TiledFormat::Tmx, nullptr, field, error));
        benchmark::DoNotOptimize(field);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

// pugixml alone, with the options the import passes.
void BM_ParseTmx(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = MapOf(TiledFormat::Tmx, state.range(0));
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(bytes.data(), bytes.size(),
                                                      pugi::parse_default, pugi::encoding_utf8));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_ImportJson(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = MapOf(TiledFormat::Json, state.range(0));
    for (auto _ : state) {
        Field field{};
        TiledError error;
        benchmark::DoNotOptimize(
            ReadTiledMap(bytes, "bench", TiledFormat::Json, nullptr, field, error));
        benchmark::DoNotOptimize(field);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

// nlohmann-json alone: its plain parse into its own tree.
void BM_ParseJson(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = MapOf(TiledFormat::Json, state.range(0));
    for (auto _ : state) {
        nlohmann::json document = nlohmann::json::parse(bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

BENCHMARK(BM_ImportTmx)->Arg(SMALL)->Arg(LARGE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTmx)->Arg(SMALL)->Arg(LARGE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportJson)->Arg(SMALL)->Arg(LARGE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseJson)->Arg(SMALL)->Arg(LARGE)->Unit(benchmark::kMillisecond);

// Passes every run on to the console and keeps each family's time at each size: CPU time, which
// on a shared machine moves less than the time on the clock, and is all either side spends.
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
            m_times[run.run_name.function_name + "/" + run.run_name.args] =
                run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name, int64_t n) const {
        const auto it = m_times.find(name + "/" + std::to_string(n));
        return it == m_times.end() ? 0 : it->second;
    }

  private:
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    if (!bench_args::InitializeRepeatedInRandomOrder(argc, argv)) {
        return 1;
    }
    if (!ImportsTheLevel()) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* format : {"Tmx", "Json"}) {
        const std::string import = std::string("BM_Import") + format;
        const std::string parse = std::string("BM_Parse") + format;
        for (const int64_t n : {SMALL, LARGE}) {
            const double tImport = reporter.Time(import, n);
            const double tParse = reporter.Time(parse, n);
            if (tImport > 0 && tParse > 0) {
                std::printf("%s import / parse alone, %lld tiles: %.2f (goal: at most 2)\n", format,
                            static_cast<long long>(n), tImport / tParse);
            }
        }
        const double tSmall = reporter.Time(import, SMALL);
        const double tLarge = reporter.Time(import, LARGE);
        if (tSmall > 0 && tLarge > 0) {
            std::printf("%s import, 8 times the tiles: %.2f times the time (8 is linear)\n", format,
                        tLarge / tSmall);
        }
    }
    return 0;
}
