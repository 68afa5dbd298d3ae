#include "map_save.h"

#include "map_file.h"

WriteOutcome SaveMapFile(const char* path, const Field& field, const FileOrigin* pReadFrom,
                         std::span<const FileIdentity> inputs, std::string* pRefusedLink) {
    char text[MAP_FILE_BYTES];
    FormatMap(field, text);
    WriteRules rules;
    rules.pReadFrom = pReadFrom;
    rules.inputs = inputs;
    rules.pRefusedLink = pRefusedLink;
    return WriteFileSafely(path, std::span(reinterpret_cast<const uint8_t*>(text), sizeof text),
                           rules);
}
