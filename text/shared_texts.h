#pragma once
// What every part of korridon-map says alike, from the libraries to the commands: its name (the
// prefix of every message and the reports' producer) and running out of memory.

constexpr const char* TOOL_NAME = "korridon-map";

constexpr const char* TEXT_OUT_OF_MEMORY = "out of memory";
