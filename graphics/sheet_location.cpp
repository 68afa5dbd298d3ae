#include "sheet_location.h"

#include <unistd.h>

#include <vector>

std::string ProgramFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            return {};
        }
        if (static_cast<size_t>(n) < buffer.size()) {
            std::string exe(buffer.data(), static_cast<size_t>(n));
            const size_t slash = exe.rfind('/');
            if (slash == std::string::npos) {
                return {};
            }
            exe.resize(slash + 1);  // the program's folder, with its slash
            return exe;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string InstalledSheetPath() {
    const std::string folder = ProgramFolder();
    return folder.empty() ? folder : folder + KORRIDON_DATA_FROM_BIN + "/" + SHEET_FILE_NAME;
}

int32_t LoadSheetWithFallback(CSpriteSheet& sheet, const std::string& installed,
                              std::string* pLoadedFrom) {
    for (const std::string& path : {std::string(SHEET_FILE_NAME), installed}) {
        if (!path.empty() && sheet.Load(path.c_str()) == 0) {
            if (pLoadedFrom != nullptr) {
                *pLoadedFrom = path;
            }
            return 0;
        }
    }
    return 1;
}

std::string DefaultSheetPlaces() {
    std::string places = std::string("./") + SHEET_FILE_NAME;
    if (const std::string installed = InstalledSheetPath(); !installed.empty()) {
        places += ", " + installed;
    }
    return places;
}
