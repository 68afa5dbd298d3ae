#pragma once
// What the tests of export and import share: both run in-process with their output captured,
// over the Tiled maps of tiled_fixtures.h.

#include <string>

#include "tiled_commands.h"
#include "tiled_fixtures.h"
#include "tool_test_support.h"

inline ToolRun Export(const std::string& map, const std::string& output, const std::string& sprites,
                      const std::string& tileset = "") {
    return RunCaptured([&](std::FILE* out, std::FILE* err) {
        return RunExport({map, output, sprites, tileset}, out, err);
    });
}

inline ToolRun Import(const std::string& input, const std::string& output, bool bForce = false) {
    return RunCaptured([&](std::FILE* out, std::FILE* err) {
        return RunImport({input, output, bForce}, out, err);
    });
}

// A file's bytes as text; the test fails when the file cannot be read.
inline std::string ReadText(const std::string& path) {
    const Bytes bytes = ScratchFolder::Read(path);
    return std::string(bytes.begin(), bytes.end());
}
