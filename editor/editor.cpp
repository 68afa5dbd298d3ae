#include "editor.h"

#include "compose.h"

namespace {

// The hit tests work in 64 bits so that a point far outside cannot wrap into an area.

// The cell under a client point, when the point lies in the field view.
bool HitField(int32_t x, int32_t y, int32_t& col, int32_t& row) {
    const int64_t u = int64_t{x} - VIEW_LEFT;
    const int64_t v = y;
    if (u < 0 || u >= MAP_IMAGE_WIDTH || v < 0 || v >= MAP_IMAGE_HEIGHT) {
        return false;
    }
    col = static_cast<int32_t>(u / CELL_SIZE);
    row = static_cast<int32_t>(v / CELL_SIZE);
    return true;
}

// The kind under a client point, when the point lies in the tool strip.
bool HitStrip(int32_t x, int32_t y, uint8_t& kind) {
    const int64_t u = int64_t{x} - VIEW_LEFT;
    const int64_t w = int64_t{y} - STRIP_TOP;
    if (u < 0 || u >= TOOL_IMAGE_WIDTH || w < 0 || w >= TOOL_IMAGE_HEIGHT) {
        return false;
    }
    kind = static_cast<uint8_t>(u / CELL_SIZE);
    return true;
}

// The strip's rule, the same for a press and a move: with the left button down, the kind under
// the point becomes the tool.
bool PickTool(uint32_t nFlags, int32_t x, int32_t y, uint8_t& nTool) {
    uint8_t kind = 0;
    if ((nFlags & MK_LBUTTON) == 0 || !HitStrip(x, y, kind)) {
        return false;
    }
    nTool = kind;
    return true;
}

uint8_t& CellAt(Field& field, int32_t col, int32_t row) {
    return field[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

}  // namespace

// The two areas never overlap, so each handler tries both; at most one acts.

bool CEditor::OnLButtonDown(uint32_t nFlags, int32_t x, int32_t y) {
    bool bRepaint = false;
    int32_t col = 0;
    int32_t row = 0;
    // A press always means the left button, so the field does not look at the flags.
    if (HitField(x, y, col, row)) {
        if (m_nTool == CELL_DOT) {
            FillFrom(m_field, col, row);
        }
        CellAt(m_field, col, row) = m_nTool;
        bRepaint = true;
    }
    return PickTool(nFlags, x, y, m_nTool) || bRepaint;
}

bool CEditor::OnRButtonDown(uint32_t /*nFlags*/, int32_t x, int32_t y) {
    int32_t col = 0;
    int32_t row = 0;
    if (!HitField(x, y, col, row)) {
        return false;
    }
    CellAt(m_field, col, row) = CELL_EMPTY;
    return true;
}

bool CEditor::OnMouseMove(uint32_t nFlags, int32_t x, int32_t y) {
    bool bRepaint = false;
    int32_t col = 0;
    int32_t row = 0;
    if (HitField(x, y, col, row)) {
        // A drag paints single cells; only a press starts a fill.
        if ((nFlags & MK_LBUTTON) != 0) {
            CellAt(m_field, col, row) = m_nTool;
        }
        if ((nFlags & MK_RBUTTON) != 0) {
            CellAt(m_field, col, row) = CELL_EMPTY;
        }
        bRepaint = true;
    }
    return PickTool(nFlags, x, y, m_nTool) || bRepaint;
}
