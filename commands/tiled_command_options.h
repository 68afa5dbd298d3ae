#pragma once
// korridon-map export and import: a level to a Tiled map and back, on parsed arguments; they
// print to the given streams and return the exit status. Only the program linked with the Tiled
// libraries runs them itself (tiled_export.cpp, tiled_import.cpp); korridon-map hands them to that
// program (tiled_helper.cpp), so that its other commands never load those libraries.

#include <cstdio>
#include <string>

struct ExportOptions {
    std::string map;
    std::string output;   // OUT.tmx, or OUT.tmj (OUT.json) for Tiled's JSON
    std::string sprites;  // empty: ./sprite.bmp, else the sheet installed with the tool
    std::string tileset;  // FILE.tsx or FILE.tsj to write the tileset to; empty: embedded
};
int RunExport(const ExportOptions& options, std::FILE* out, std::FILE* err);

struct ImportOptions {
    std::string input;    // IN.tmx, IN.tmj or IN.json
    std::string output;   // the map file to save; "-" for the out stream
    bool bForce = false;  // replace a map at output even when its read is cut short
};
int RunImport(const ImportOptions& options, std::FILE* out, std::FILE* err);
