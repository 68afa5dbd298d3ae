#include "map_scan.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>

#include "commands.h"
#include "fifo_writer.h"
#include "map_bytes.h"
#include "map_file.h"
#include "tool_test_support.h"

namespace {

// Written form with some bytes replaced from offset nAt on.
Bytes Patched(Bytes bytes, size_t nAt, const std::string& with) {
    for (size_t i = 0; i < with.size(); ++i) {
        bytes[nAt + i] = static_cast<uint8_t>(with[i]);
    }
    return bytes;
}

Bytes Inserted(Bytes bytes, size_t nAt, const std::string& what) {
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(nAt), what.begin(), what.end());
    return bytes;
}

Bytes Joined(const Bytes& a, const std::string& b) {
    Bytes bytes = a;
    bytes.insert(bytes.end(), b.begin(), b.end());
    return bytes;
}

const Field EMPTY_FIELD{};

// The given first line, then 12 empty rows in the written form.
Bytes WithFirstLine(const std::string& line) {
    std::string text = line + "\r\n";
    for (int32_t row = 1; row < FIELD_ROWS; ++row) {
        text += std::string(FIELD_COLS, '-') + "\r\n";
    }
    return B(text);
}

std::vector<std::string> Lines(const Bytes& bytes) {
    Field field{};
    MapRead read = MapRead::Whole;
    std::vector<MapDiagnostic> diagnostics;
    EXPECT_TRUE(CheckMapBytes(bytes, field, read, diagnostics));
    std::vector<std::string> lines;
    for (const MapDiagnostic& d : diagnostics) {
        std::string line = FormatDiagnostic("m.txt", d);
        // Each line ends with the rule of its kind; the cases below hold the rest.
        const std::string rule =
            " [" + std::string(BuiltinRules()[RuleIndex(d.problem)].name) + "]\n";
        EXPECT_TRUE(line.ends_with(rule)) << line;
        line.resize(line.size() - std::min(line.size(), rule.size()));
        lines.push_back(line);
    }
    return lines;
}

std::string W(const std::string& place, const std::string& message) {
    return "m.txt:" + place + ": warning: " + message;
}

struct DiagnosticCase {
    const char* name;
    Bytes bytes;
    std::vector<std::string> expected;
};

TEST(CheckDiagnostics, EachProblemIsReportedOnceAtItsPlace) {
    const Bytes written = WrittenBytes(EMPTY_FIELD);
    const std::string lfOnly =
        "line end without CR: the row does not end here "
        "(likely git's line-end conversion, text=auto or core.autocrlf: 'korridon-map "
        "setup-git' marks levels -text, and 'normalize --lf-line-ends' repairs a file "
        "without CR)";
    const std::string noLf = "line end without LF (written as CR LF)";
    const std::string noEnd = "no line end after the last line (written as CR LF)";
    const std::string cut =
        "read cut short: a cell byte outside the 26x13 grid ends the read; it and the ";
    auto shortLine = [](int n) {
        return "short line: " + std::to_string(n) + " of 26 cells (the rest written as '-')";
    };
    auto missing = [](int n) {
        return "missing lines: the file holds " + std::to_string(n) +
               " of 13 rows (the rest written as '-')";
    };
    std::vector<std::string> crOnly;
    for (int line = 1; line <= FIELD_ROWS; ++line) {
        crOnly.push_back(W(std::to_string(line) + ":27", noLf));
    }
    const std::vector<DiagnosticCase> cases = {
        {"written form", WrittenBytes(SampleField()), {}},
        {"CR-only line ends", WrittenBytes(SampleField(), "\r"), crOnly},
        {"LF-only line ends",
         WrittenBytes(SampleField(), "\n"),
         {W("1:27", lfOnly), W("2:1", cut + "323 bytes after it are dropped")}},
        {"a line of 27 cells",
         Inserted(written, 2 * 28 + 26, "."),
         {W("3:27", cut + "282 bytes after it are dropped")}},
        {"lower case and spaces",
         Patched(written, 4 * 28, "pp c"),
         {W("5:1", "lower-case 'p' (written as 'P'), 2 in a row"),
          W("5:3", "space (written as '-')"), W("5:4", "lower-case 'c' (written as 'C')")}},
        {"control bytes and a two-byte character",
         WithFirstLine(std::string("P\t\0C", 4) + std::string(22, '-') + "\xC3\xA9"),
         {W("1:2", "ignored control bytes 0x09 0x00 (dropped on saving)"),
          W("1:27", "unknown cell bytes 0xC3 0xA9 (written as '-')")}},
        {"a run of one unknown byte",
         Patched(written, 28, "AAAAAAAAAA"),
         {W("2:1", "unknown cell byte 0x41 (written as '-'), 10 in a row")}},
        {"a run of many unknown bytes",
         Patched(written, 28, "0123456789"),
         {W("2:1",
            "unknown cell bytes 0x30 0x31 0x32 0x33 0x34 0x35 0x36 0x37 and 2 more (written as "
            "'-')")}},
        {"short lines, missing lines, no line end",
         B("PP\r\n.."),
         {W("1:3", shortLine(2)), W("2:3", shortLine(2)), W("2:3", noEnd), W("2:3", missing(2))}},
        {"empty file", B(""), {W("1:1", missing(0))}},
        {"twelve lines", Bytes(written.begin(), written.end() - 28), {W("13:1", missing(12))}},
        {"CR CR LF",
         B("P\r\r\nC"),
         {W("1:2", shortLine(1)), W("1:2", noLf), W("2:1", shortLine(0)), W("3:2", shortLine(1)),
          W("3:2", noEnd), W("3:2", missing(3))}},
        {"byte-order mark",
         Joined(B("\xEF\xBB\xBF"), std::string(written.begin(), written.end())),
         {W("1:1", "byte-order mark (read as three empty cells)"),
          W("1:27", cut + "340 bytes after it are dropped")}},
        {"a byte-order mark alone",
         B("\xEF\xBB\xBF"),
         {W("1:1", "byte-order mark (read as three empty cells)"), W("1:4", shortLine(3)),
          W("1:4", noEnd), W("1:4", missing(1))}},
        {"extra lines and an end-of-file byte",
         Joined(written, "\r\n\n\x1A"),
         {W("14:1", "line end after the 13th row (dropped on saving), 2 in all"),
          W("16:1", "ignored control byte 0x1A (dropped on saving)")}},
        {"LF-only after the last line",
         Joined(Bytes(written.begin(), written.end() - 2), "\n"),
         {W("13:27", lfOnly), W("14:1", noEnd)}},
    };
    for (const DiagnosticCase& c : cases) {
        EXPECT_EQ(Lines(c.bytes), c.expected) << c.name;
    }
}

// What the editor gets: fopen(path, "rb"), ReadMap, and the offset of the byte that cut it.
struct EditorRead {
    Field field;
    MapRead read;
    long nCutOffset;
};

EditorRead ReadAsEditor(const std::string& path) {
    EditorRead r{{}, MapRead::Whole, -1};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
        r.read = ReadMap(f, r.field);
        if (r.read == MapRead::CutShort) {
            r.nCutOffset = std::ftell(f) - 1;
        }
        std::fclose(f);
    }
    return r;
}

// Inputs around the written form: one byte changed, inserted or dropped, and bytes from the
// reader's interesting set.
std::vector<Bytes> MixedInputs() {
    const Bytes base = WrittenBytes(SampleField());
    const std::string alphabet =
        std::string("-.PC#!$pc A\x7F\xC3\xEF\xBB\xBF\r\n\t\x1A", 20) + '\0';
    std::mt19937 random(5);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    std::vector<Bytes> inputs;
    for (int i = 0; i < 600; ++i) {
        Bytes bytes = base;
        const uint8_t byte = static_cast<uint8_t>(alphabet[pick(alphabet.size())]);
        switch (i % 3) {
            case 0:
                bytes[pick(bytes.size())] = byte;
                break;
            case 1:
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(pick(bytes.size() + 1)),
                             byte);
                break;
            default:
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(pick(bytes.size())));
                break;
        }
        inputs.push_back(bytes);
    }
    for (int i = 0; i < 300; ++i) {
        Bytes bytes(pick(420));
        for (uint8_t& b : bytes) {
            b = static_cast<uint8_t>(alphabet[pick(alphabet.size())]);
        }
        inputs.push_back(bytes);
    }
    inputs.push_back(base);
    inputs.push_back(Bytes{});
    inputs.push_back(B(std::string(5000, '\r')));
    return inputs;
}

// The scanner's own read of the bytes against the editor's: the same field, the same end, and
// the cut diagnostic at the byte ftell puts just behind.
void ExpectScanReadsAsEditor(const Bytes& bytes, const EditorRead& editor) {
    const std::string text = testing::PrintToString(std::string(bytes.begin(), bytes.end()));
    MapScan scan;
    ScanMap(bytes.data(), bytes.size(), MAX_DIAGNOSTICS_KEPT, scan);
    ASSERT_EQ(scan.field, editor.field) << text;
    ASSERT_EQ(scan.read, editor.read) << text;
    const bool bCutLast =
        !scan.diagnostics.empty() && scan.diagnostics.back().problem == MapProblem::CutShort;
    ASSERT_EQ(bCutLast, editor.read == MapRead::CutShort) << text;
    if (bCutLast) {
        ASSERT_EQ(static_cast<long>(scan.nCutOffset), editor.nCutOffset) << text;
        ASSERT_EQ(static_cast<long>(scan.diagnostics.back().nOffset), editor.nCutOffset) << text;
    }
}

// check reads from memory what the editor reads from the file, and so does the reader that
// normalize and render use.
TEST(MapScan, ReadsEveryInputAsTheEditorDoes) {
    ScratchFolder folder;
    for (const Bytes& bytes : MixedInputs()) {
        const std::string path = folder.Write("m.txt", bytes);
        const EditorRead editor = ReadAsEditor(path);
        ExpectScanReadsAsEditor(bytes, editor);

        Field field{};
        MapRead read = MapRead::Whole;
        std::vector<MapDiagnostic> diagnostics;
        ASSERT_TRUE(CheckMapBytes(bytes, field, read, diagnostics));
        ASSERT_EQ(field, editor.field);
        ASSERT_EQ(read, editor.read);
    }
}

// The same table through the tool's own file reading, from a regular file and from a FIFO that
// gives at most a page a read, each input behind more padding than one read takes (NUL bytes,
// which the reader ignores), so that a read that stops early shows.
TEST(MapScan, ReadsEveryFileAndPipeAsTheEditorDoes) {
    ScratchFolder folder;
    const Bytes padding(5000, 0);
    std::vector<uint8_t> got;
    for (const Bytes& input : MixedInputs()) {
        Bytes bytes = padding;
        bytes.insert(bytes.end(), input.begin(), input.end());
        const std::string path = folder.Write("m.txt", bytes);
        const EditorRead editor = ReadAsEditor(path);
        const std::string fifo = folder.Path("fifo");
        for (const std::string& source : {path, fifo}) {
            std::unique_ptr<FifoWriter> writer;
            if (source == fifo) {
                writer = std::make_unique<FifoWriter>(fifo, bytes);
                ASSERT_TRUE(writer->Made());
            }
            ASSERT_TRUE(ReadInputFile(source, got, stderr)) << source;
            ASSERT_EQ(got.size(), bytes.size()) << source;
            ExpectScanReadsAsEditor(got, editor);

            // CheckMapFile: the path of render, through the editor's reader.
            if (writer) {
                writer.reset();
                ASSERT_EQ(unlink(fifo.c_str()), 0);
                writer = std::make_unique<FifoWriter>(fifo, bytes);
            }
            Field field{};
            MapRead read = MapRead::Whole;
            std::vector<MapDiagnostic> diagnostics;
            ASSERT_TRUE(CheckMapFile(source, got, field, read, diagnostics, stderr));
            ASSERT_EQ(field, editor.field) << source;
            ASSERT_EQ(read, editor.read) << source;
            if (writer) {
                writer.reset();
                ASSERT_EQ(unlink(fifo.c_str()), 0);
            }
        }
    }
}

// A file gives no diagnostic exactly when opening and saving would give back its very bytes.
TEST(MapScan, NoDiagnosticExactlyForTheWrittenForm) {
    for (const Bytes& bytes : MixedInputs()) {
        Field field{};
        MapRead read = MapRead::Whole;
        std::vector<MapDiagnostic> diagnostics;
        ASSERT_TRUE(CheckMapBytes(bytes, field, read, diagnostics));
        const std::string text(bytes.begin(), bytes.end());
        ASSERT_EQ(diagnostics.empty(), bytes == WrittenBytes(field))
            << testing::PrintToString(text);
    }
}

}  // namespace
