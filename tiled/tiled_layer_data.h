#pragma once
// A tile layer's data as Tiled stores it: comma-separated numbers, or base64 of the 32-bit ids,
// uncompressed or compressed with zlib, gzip or zstd. Every decoder stops at the level's size.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tiled_map.h"

using LayerGids = std::array<uint32_t, TILED_CELL_COUNT>;

enum class LayerCompression { None, Zlib, Gzip, Zstd };

// Parses CSV text into exactly one id per cell. On failure sets error and nLine to the line of
// the text (from 0) where it went wrong.
bool ParseLayerCsv(std::string_view text, LayerGids& gids, int32_t& nLine, std::string& error);

// Decodes base64 (ASCII white space between characters is skipped).
bool DecodeBase64(std::string_view text, std::vector<uint8_t>& bytes, std::string& error);

// Decompresses into exactly TILED_LAYER_BYTES bytes. Output past that size is refused as soon as
// it appears, so no input makes this allocate more than the bound. None hands the input over as
// it is, whatever its size.
bool DecompressLayer(std::vector<uint8_t> input, LayerCompression compression,
                     std::vector<uint8_t>& output, std::string& error);

// base64 text, then decompression, then the little-endian ids.
bool DecodeLayerBase64(std::string_view text, LayerCompression compression, LayerGids& gids,
                       std::string& error);
