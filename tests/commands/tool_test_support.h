#pragma once
// What the korridon-map command tests share: the scratch folder and map bytes of
// scratch_folder.h, and a run of the tool in-process with its output captured.

#include <string>
#include <vector>

#include "map_tool.h"
#include "scratch_folder.h"

// Runs korridon-map with the arguments (the program name is added).
inline ToolRun RunTool(const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"korridon-map"};
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    return RunCaptured([&](std::FILE* out, std::FILE* err) {
        return RunMapTool(static_cast<int>(argv.size()), argv.data(), out, err);
    });
}
