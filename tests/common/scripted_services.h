#pragma once
// A WindowServices that answers file dialogs and message boxes from queues and records every
// call, so that every command path runs without a window.

#include <deque>
#include <string>
#include <vector>

#include "window_services.h"

struct ScriptedDialog {
    int32_t nResult = IDOK;
    std::string path;  // what the user chose (ignored unless the result is IDOK)
};

struct RecordedDialog {
    FileDialogRequest request;
    std::string initialPath;
};

struct RecordedMessage {
    std::string text;
    std::string caption;
    uint32_t nType = 0;
    int nInvalidatesBefore = 0;  // repaint requests made before the box was shown
};

class ScriptedServices : public WindowServices {
  public:
    void Invalidate() override { ++m_nInvalidates; }
    void PutImage(int32_t x, int32_t y, int32_t width, int32_t height,
                  const uint8_t* pBits) override {
        m_images.push_back({x, y, width, height, pBits});
    }
    int32_t DoFileDialog(const FileDialogRequest& request, std::string& path) override {
        m_dialogs.push_back({request, path});
        if (m_dialogAnswers.empty()) {
            return IDCANCEL;
        }
        const ScriptedDialog answer = m_dialogAnswers.front();
        m_dialogAnswers.pop_front();
        if (answer.nResult == IDOK) {
            path = answer.path;
        }
        return answer.nResult;
    }
    int32_t MessageBox(const char* szText, const char* szCaption, uint32_t nType) override {
        m_messages.push_back({szText, szCaption, nType, m_nInvalidates});
        if (m_messageAnswers.empty()) {
            return (nType & MB_BUTTONS_MASK) == MB_YESNO ? IDNO : IDOK;
        }
        const int32_t answer = m_messageAnswers.front();
        m_messageAnswers.pop_front();
        return answer;
    }
    void DestroyWindow() override { ++m_nDestroys; }

    struct PutCall {
        int32_t x, y, width, height;
        const uint8_t* pBits;
    };

    // Answers, taken in order; an empty queue cancels a dialog and answers a question with No.
    std::deque<ScriptedDialog> m_dialogAnswers;
    std::deque<int32_t> m_messageAnswers;

    int m_nInvalidates = 0;
    int m_nDestroys = 0;
    std::vector<PutCall> m_images;
    std::vector<RecordedDialog> m_dialogs;
    std::vector<RecordedMessage> m_messages;
};
