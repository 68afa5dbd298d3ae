#pragma once
// What the Tiled commands share beyond their options: how import finds external tilesets.

#include <string>

#include "tiled_command_options.h"
#include "tiled_map.h"

// How import finds the external tilesets of the map at mapPath: relative to the map's folder, as
// Tiled finds them, read only when regular, and not read again when the descriptor opened is a
// file the import has (by device and inode).
TilesetLoader ImportTilesetLoader(const std::string& mapPath);
