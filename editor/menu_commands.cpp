#include <cstdio>
#include <cstring>
#include <string>

#include "editor.h"
#include "editor_texts.h"
#include "map_file.h"
#include "map_save.h"

namespace {

constexpr uint32_t MB_CONFIRM = MB_YESNO | MB_DEFBUTTON2;

FileDialogRequest OpenRequest() {
    FileDialogRequest request;
    request.bOpen = true;
    request.title = TEXT_OPEN_TITLE;
    request.filters = {{"*.txt", "*.txt"}, {"*.*", "*.*"}};
    request.nFilterIndex = 1;
    request.bOverwritePrompt = true;
    request.bHideReadOnly = true;
    return request;
}

FileDialogRequest SaveRequest() {
    FileDialogRequest request;
    request.bOpen = false;
    request.title = TEXT_SAVE_TITLE;
    request.filters = {{"*.txt", "*.txt"}};
    request.nFilterIndex = 1;
    request.defExt = "txt";
    request.bOverwritePrompt = true;
    request.bHideReadOnly = true;
    return request;
}

}  // namespace

// Runs the dialog with m_szPath as its initial name and keeps the chosen path there, also when
// the file then fails. A path that does not fit is refused whole rather than cut short, since a
// shortened path names another file.
bool CEditor::ChoosePath(const FileDialogRequest& request, const char* szError) {
    std::string path = m_szPath;
    if (m_services.DoFileDialog(request, path) != IDOK) {
        return false;
    }
    if (path.size() >= PATH_CAPACITY || path.find('\0') != std::string::npos) {
        m_services.MessageBox(szError, TEXT_CAPTION_ERROR, MB_OK);
        return false;
    }
    std::memcpy(m_szPath, path.c_str(), path.size() + 1);
    return true;
}

void CEditor::OnOpenMap() {
    if (!ChoosePath(OpenRequest(), TEXT_CANNOT_OPEN)) {
        return;
    }
    uint64_t nSize = 0;
    std::FILE* stream = OpenRegularFile(m_szPath, &nSize);
    if (stream == nullptr) {
        m_services.MessageBox(TEXT_CANNOT_OPEN, TEXT_CAPTION_ERROR, MB_OK);
        return;
    }
    // A file of a mebibyte or more is no map, and korridon-map refuses it: so does the editor,
    // unread when its size says so, else where the read reaches the bound (the file grew), with
    // the field kept, so that the window never waits on a huge file and no work is lost to it.
    MapRead read = MapRead::Whole;
    const bool bRead =
        nSize < MAX_MAP_INPUT_BYTES && ReadMapWithin(stream, MAX_MAP_INPUT_BYTES, m_field, read);
    static_cast<void>(std::fclose(stream));  // only read from: nothing to lose
    if (!bRead) {
        m_services.MessageBox(TEXT_CANNOT_OPEN, TEXT_CAPTION_ERROR, MB_OK);
        return;
    }
    m_services.Invalidate();
    // Said at once, before the user can save the shortened level over the file.
    if (read == MapRead::CutShort) {
        m_services.MessageBox(TEXT_READ_CUT_SHORT, TEXT_CAPTION_WARNING, MB_OK | MB_ICONWARNING);
    }
}

void CEditor::OnSaveMap() {
    if (!ChoosePath(SaveRequest(), TEXT_CANNOT_WRITE)) {
        return;
    }
    if (!SaveMapFile(m_szPath, m_field).Ok()) {
        m_services.MessageBox(TEXT_CANNOT_WRITE, TEXT_CAPTION_ERROR, MB_OK);
    }
}

void CEditor::OnClearField() {
    if (m_services.MessageBox(TEXT_CONFIRM_CLEAR, TEXT_CAPTION_CONFIRM, MB_CONFIRM) == IDYES) {
        ClearField(m_field);
        m_services.Invalidate();
    }
}

void CEditor::OnExit() {
    if (m_services.MessageBox(TEXT_CONFIRM_EXIT, TEXT_CAPTION_CONFIRM, MB_CONFIRM) == IDYES) {
        m_services.DestroyWindow();
    }
}
