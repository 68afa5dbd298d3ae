#include <gtest/gtest.h>

#include "editor.h"
#include "scripted_services.h"
#include "test_support.h"

namespace {

enum class Op { LeftPress, RightPress, Move };

constexpr uint32_t NONE = 0;
constexpr uint32_t L = MK_LBUTTON;
constexpr uint32_t R = MK_RBUTTON;
constexpr uint32_t LR = MK_LBUTTON | MK_RBUTTON;
constexpr uint32_t SHIFT_CTRL_MIDDLE = 0x04 | 0x08 | 0x10;

struct PointerCase {
    Op op;
    uint32_t nFlags;
    int32_t x, y;
    bool bRepaint;
    int32_t col, row;  // the cell expected to change, or -1
    uint8_t cellAfter;
    uint8_t toolAfter;
};

// Every cell starts as CELL_BANG and the tool as CELL_HASH, so painting, erasing and picking can
// each be told apart.
constexpr uint8_t START_CELL = CELL_BANG;
constexpr uint8_t START_TOOL = CELL_HASH;
constexpr int32_t NO_CELL = -1;

bool Apply(CEditor& editor, const PointerCase& c) {
    switch (c.op) {
        case Op::LeftPress:
            return editor.OnLButtonDown(c.nFlags, c.x, c.y);
        case Op::RightPress:
            return editor.OnRButtonDown(c.nFlags, c.x, c.y);
        case Op::Move:
            return editor.OnMouseMove(c.nFlags, c.x, c.y);
    }
    return false;
}

TEST(PointerEditing, AreasBoundariesAndFlags) {
    const PointerCase cases[] = {
        // The field view's corners and the points just outside it.
        {Op::LeftPress, L, 10, 0, true, 0, 0, START_TOOL, START_TOOL},
        {Op::LeftPress, NONE, 425, 207, true, 25, 12, START_TOOL, START_TOOL},
        {Op::LeftPress, L, 25, 15, true, 0, 0, START_TOOL, START_TOOL},
        {Op::LeftPress, L, 26, 16, true, 1, 1, START_TOOL, START_TOOL},
        {Op::LeftPress, L, 9, 0, false, NO_CELL, 0, 0, START_TOOL},
        {Op::LeftPress, L, 426, 0, false, NO_CELL, 0, 0, START_TOOL},
        {Op::LeftPress, L, 10, 208, false, NO_CELL, 0, 0, START_TOOL},
        {Op::LeftPress, L, 10, 209, false, NO_CELL, 0, 0, START_TOOL},
        {Op::LeftPress, L, -1, -1, false, NO_CELL, 0, 0, START_TOOL},
        {Op::LeftPress, L, INT32_MIN, INT32_MAX, false, NO_CELL, 0, 0, START_TOOL},
        // The tool strip: slot boundaries at x = 10 + 16k, and the strip row beyond it.
        {Op::LeftPress, L, 10, 210, true, NO_CELL, 0, 0, CELL_EMPTY},
        {Op::LeftPress, L, 25, 225, true, NO_CELL, 0, 0, CELL_EMPTY},
        {Op::LeftPress, L, 26, 210, true, NO_CELL, 0, 0, CELL_DOT},
        {Op::LeftPress, L, 106, 210, true, NO_CELL, 0, 0, CELL_DOLLAR},
        {Op::LeftPress, L | SHIFT_CTRL_MIDDLE, 121, 225, true, NO_CELL, 0, 0, CELL_DOLLAR},
        {Op::LeftPress, L, 122, 210, false, NO_CELL, 0, 0, START_TOOL},
        {Op::LeftPress, L, 10, 226, false, NO_CELL, 0, 0, START_TOOL},
        {Op::LeftPress, NONE, 10, 210, false, NO_CELL, 0, 0, START_TOOL},
        {Op::LeftPress, R, 10, 210, false, NO_CELL, 0, 0, START_TOOL},
        // Right presses erase in the field whatever the flags, and never pick a tool.
        {Op::RightPress, NONE, 10, 0, true, 0, 0, CELL_EMPTY, START_TOOL},
        {Op::RightPress, L, 425, 207, true, 25, 12, CELL_EMPTY, START_TOOL},
        {Op::RightPress, R, 10, 210, false, NO_CELL, 0, 0, START_TOOL},
        {Op::RightPress, R, 9, 100, false, NO_CELL, 0, 0, START_TOOL},
        // Moves: every move over the field repaints; the buttons decide what is stored.
        {Op::Move, NONE, 100, 100, true, NO_CELL, 0, 0, START_TOOL},
        {Op::Move, SHIFT_CTRL_MIDDLE, 100, 100, true, NO_CELL, 0, 0, START_TOOL},
        {Op::Move, L, 100, 100, true, 5, 6, START_TOOL, START_TOOL},
        {Op::Move, R, 100, 100, true, 5, 6, CELL_EMPTY, START_TOOL},
        {Op::Move, LR, 100, 100, true, 5, 6, CELL_EMPTY, START_TOOL},
        {Op::Move, L, 60, 215, true, NO_CELL, 0, 0, CELL_C},
        {Op::Move, LR, 60, 215, true, NO_CELL, 0, 0, CELL_C},
        {Op::Move, R, 60, 215, false, NO_CELL, 0, 0, START_TOOL},
        {Op::Move, NONE, 60, 215, false, NO_CELL, 0, 0, START_TOOL},
        {Op::Move, L, 60, 208, false, NO_CELL, 0, 0, START_TOOL},
    };
    for (const PointerCase& c : cases) {
        ScriptedServices services;
        CEditor editor(services);
        for (auto& row : editor.m_field) {
            row.fill(START_CELL);
        }
        editor.m_nTool = START_TOOL;
        Field expected = editor.m_field;
        if (c.col != NO_CELL) {
            expected[c.row][c.col] = c.cellAfter;
        }
        const std::string where = "op " + std::to_string(static_cast<int>(c.op)) + " flags " +
                                  std::to_string(c.nFlags) + " at (" + std::to_string(c.x) + ", " +
                                  std::to_string(c.y) + ")";
        EXPECT_EQ(Apply(editor, c), c.bRepaint) << where;
        EXPECT_EQ(editor.m_field, expected) << where;
        EXPECT_EQ(editor.m_nTool, c.toolAfter) << where;
        EXPECT_EQ(services.m_nInvalidates, 0) << "the caller repaints, not the operation";
    }
}

class DotTool : public ::testing::Test {
  protected:
    void SetUp() override {
        // A wall across row 3 splits the field into a top of 78 cells and a bottom of 234.
        m_editor.m_field[3].fill(CELL_HASH);
        m_editor.m_nTool = CELL_DOT;
    }
    ScriptedServices m_services;
    CEditor m_editor{m_services};
};

TEST_F(DotTool, PressOnAnEmptyCellFloodsItsRegion) {
    EXPECT_TRUE(m_editor.OnLButtonDown(0, 10 + 16 * 4, 16 * 1));
    EXPECT_EQ(CountKind(m_editor.m_field, CELL_DOT), 3 * 26);
    EXPECT_EQ(m_editor.m_field[4][0], CELL_EMPTY);
}

TEST_F(DotTool, PressOnAFilledCellOnlyOverwritesIt) {
    EXPECT_TRUE(m_editor.OnLButtonDown(L, 10, 16 * 3));
    EXPECT_EQ(m_editor.m_field[3][0], CELL_DOT);
    EXPECT_EQ(CountKind(m_editor.m_field, CELL_DOT), 1);
}

TEST_F(DotTool, DragPaintsSingleCellsAndNeverFills) {
    EXPECT_TRUE(m_editor.OnMouseMove(L, 10, 0));
    EXPECT_TRUE(m_editor.OnMouseMove(L, 10 + 16 * 3, 0));
    EXPECT_EQ(CountKind(m_editor.m_field, CELL_DOT), 2);
    EXPECT_EQ(m_editor.m_field[0][1], CELL_EMPTY) << "cells between two moves stay as they were";
}

TEST(PointerEditing, PickingNeverChangesTheFieldAndPaintingNeverTheTool) {
    ScriptedServices services;
    CEditor editor(services);
    for (int32_t x = 0; x < 140; ++x) {
        editor.OnMouseMove(L, x, 217);
    }
    EXPECT_EQ(editor.m_nTool, CELL_DOLLAR);
    EXPECT_EQ(CountKind(editor.m_field, CELL_EMPTY), 338);
    for (int32_t x = 10; x < 426; x += 16) {
        editor.OnMouseMove(L, x, 100);
    }
    EXPECT_EQ(CountKind(editor.m_field, CELL_DOLLAR), 26);
    EXPECT_EQ(editor.m_nTool, CELL_DOLLAR);
}

}  // namespace
