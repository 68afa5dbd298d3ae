#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <sys/stat.h>

#include "command.h"
#include "command_texts.h"
#include "commands.h"
#include "map_bytes.h"
#include "map_file.h"
#include "map_save.h"
#include "output_file.h"
#include "tiled_commands.h"
#include "tiled_map.h"
#include "tiled_texts.h"

namespace {

// Reads a map or tileset file whole, up to nMaxBytes (at most TILED_MAX_FILE_BYTES). Only regular
// files: a path in a map may name anything, and a FIFO or a device must neither block the import
// nor feed it without end (OpenRegularFile refuses them unopened, without waiting for a FIFO's
// writer). The file's identity comes from the descriptor opened; when known says the import has
// read that file already, it is not read again.
bool ReadTiledFile(const std::string& path, size_t nMaxBytes,
                   const std::function<bool(const TiledFileId&)>& known, TilesetFile& file,
                   std::string& error) {
    uint64_t nSize = 0;
    std::FILE* stream = OpenRegularFile(path.c_str(), &nSize);
    if (stream == nullptr) {
        error = errno == EISDIR || errno == EINVAL ? TEXT_NOT_REGULAR : std::strerror(errno);
        return false;
    }
    file.name = path;
    struct stat st {};
    if (fstat(fileno(stream), &st) != 0) {
        error = std::strerror(errno);
        std::fclose(stream);  // opened for reading only: nothing to lose on closing
        return false;
    }
    file.id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    file.bKnown = known && known(file.id);
    if (file.bKnown) {
        std::fclose(stream);
        return true;
    }
    nMaxBytes = std::min(nMaxBytes, TILED_MAX_FILE_BYTES);
    const char* tooLarge =
        nMaxBytes < TILED_MAX_FILE_BYTES ? TEXT_TILED_IMPORT_TOO_LARGE : TEXT_TILED_FILE_TOO_LARGE;
    std::vector<uint8_t>& bytes = file.bytes;
    bool bOk = false;
    if (nSize > nMaxBytes) {
        error = tooLarge;
    } else {
        // The size is only a hint: the file may grow while it is read. The byte past it shows
        // growth, and the buffer then doubles, up to one byte past the bound.
        bytes.resize(static_cast<size_t>(nSize) + 1);
        size_t n = 0;
        for (;;) {
            n += std::fread(bytes.data() + n, 1, bytes.size() - n, stream);
            if (n < bytes.size() || n > nMaxBytes) {
                break;  // the end, a read error, or a byte past the bound
            }
            bytes.resize(std::min(n * 2, nMaxBytes + 1));
        }
        if (std::ferror(stream) != 0) {
            error = std::strerror(errno);
        } else if (n > nMaxBytes) {
            error = tooLarge;
        } else {
            bOk = true;
        }
        bytes.resize(bOk ? n : 0);
    }
    std::fclose(stream);
    return bOk;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A map already at the output whose read is cut short holds cells that no reader shows: saving
// over it would drop them, so it is refused unless bForce says so (the editor warns before it
// saves over such a file, normalize refuses it). Stamped before it is read, so that the save then
// replaces only the file that was judged, still holding those bytes. A file that is not there,
// not regular or not readable is left to the save, as before.
bool KeepsCutShortOutput(const std::string& output, bool bForce, FileOrigin& origin,
                         std::vector<uint8_t>& bytes, std::FILE* err) {
    struct stat st {};
    if (output == "-" || stat(output.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        StampFile(output.c_str(), origin) != 0 || !ReadFileBytes(output.c_str(), bytes).Ok()) {
        origin = FileOrigin{};
        return false;
    }
    origin.bytes = bytes;
    Field field{};
    MapRead read = MapRead::Whole;
    std::vector<MapDiagnostic> diagnostics;
    if (bForce || !CheckMapBytes(bytes, field, read, diagnostics) || read != MapRead::CutShort) {
        return false;
    }
    std::fputs(FormatDiagnostic(output, diagnostics.back()).c_str(), err);
    std::fprintf(err, "%s: ", TOOL_NAME);
    std::fprintf(err, TEXT_IMPORT_REFUSED, output.c_str());
    return true;
}

}  // namespace

TilesetLoader ImportTilesetLoader(const std::string& mapPath) {
    // External tilesets are found as Tiled finds them: relative to the map's folder. The path is
    // handed to the kernel as it stands; which file it is, the descriptor says.
    return [folder = FolderOf(mapPath)](
               const std::string& source, const std::function<bool(const TiledFileId&)>& known,
               size_t nMaxBytes, TilesetFile& tileset, std::string& error) {
        const std::string path = !source.empty() && source[0] == '/' ? source : folder + source;
        return ReadTiledFile(path, nMaxBytes, known, tileset, error);
    };
}

int RunImport(const ImportOptions& options, std::FILE* out, std::FILE* err) {
    const TiledFormat format = TiledFormatOfPath(options.input);
    if (format == TiledFormat::None) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_TILED_UNKNOWN_FORMAT, options.input.c_str(), ".tmj, .json");
        return EXIT_TROUBLE;
    }
    TilesetFile input;
    std::string reason;
    if (!ReadTiledFile(options.input, TILED_MAX_FILE_BYTES, nullptr, input, reason)) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_CANNOT_READ, options.input.c_str(), reason.c_str());
        return EXIT_TROUBLE;
    }
    // The external tilesets are inputs as much as the map: an output that is one of them must be
    // refused like the map itself. Their identities come from the descriptors the loader opened.
    std::vector<FileIdentity> inputs = InputIdentities({options.input});
    const TilesetLoader loader = [&inputs, read = ImportTilesetLoader(options.input)](
                                     const std::string& source,
                                     const std::function<bool(const TiledFileId&)>& known,
                                     size_t nMaxBytes, TilesetFile& tileset, std::string& why) {
        if (!read(source, known, nMaxBytes, tileset, why)) {
            return false;
        }
        inputs.push_back(
            {static_cast<dev_t>(tileset.id.nDevice), static_cast<ino_t>(tileset.id.nInode)});
        return true;
    };
    Field field{};
    TiledError error;
    if (!ReadTiledMap(input.bytes, options.input, format, loader, field, error)) {
        std::fputs(FormatTiledError(error).c_str(), err);
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_IMPORT_NOTHING_WRITTEN, options.input.c_str());
        return EXIT_TROUBLE;
    }
    // An output that is one of the inputs is refused as that first: it is no map to judge.
    if (RefusedAsInput(options.output, inputs, true, err)) {
        return EXIT_TROUBLE;
    }
    FileOrigin origin;
    std::vector<uint8_t> oldBytes;
    if (KeepsCutShortOutput(options.output, options.bForce, origin, oldBytes, err)) {
        return EXIT_TROUBLE;
    }
    return SaveMapOutput(options.output, field, origin.bStamped ? &origin : nullptr, out, err,
                         inputs);
}
