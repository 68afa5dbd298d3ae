#pragma once
// What the pointer does to the level and the tool, written out on its own from the rules of
// pointer editing rather than taken from the editor, so that the soak can hold the real window
// to it after every event. Positions are the client area's pixels as Qt delivers them, before
// any conversion to whole numbers.

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "field.h"

class PointerModel {
  public:
    enum class Event { LeftPress, RightPress, Move, Release };

    Field m_field{};
    uint8_t m_nTool = 0;  // the empty kind until a kind is picked from the strip

    // Applies one event with the buttons it reports down; returns whether the window must be
    // repainted.
    bool Apply(Event event, bool bLeftDown, bool bRightDown, double x, double y) {
        const std::optional<Cell> cell = FieldCell(x, y);
        const std::optional<uint8_t> kind = StripKind(x, y);
        switch (event) {
            case Event::LeftPress:
                // A press acts on the field whatever the flags say, on the strip only with the
                // left button among them.
                if (cell) {
                    if (m_nTool == 1) {
                        Flood(cell->first, cell->second);
                    }
                    At(*cell) = m_nTool;
                    return true;
                }
                return PickTool(kind, bLeftDown);
            case Event::RightPress:
                if (cell) {
                    At(*cell) = 0;
                    return true;
                }
                return false;  // the strip ignores the right button
            case Event::Move:
                if (cell) {
                    // Both buttons: painted, then erased. No button: nothing, but a repaint.
                    if (bLeftDown) {
                        At(*cell) = m_nTool;
                    }
                    if (bRightDown) {
                        At(*cell) = 0;
                    }
                    return true;
                }
                return PickTool(kind, bLeftDown);
            case Event::Release:
                return false;
        }
        return false;
    }

  private:
    using Cell = std::pair<int, int>;  // column, row

    // The pixel a position lies in, counted from the client area's top-left corner.
    static double Pixel(double v) { return std::floor(v); }

    // The field view: 416 × 208 pixels from client pixel (10, 0), cells of 16.
    static std::optional<Cell> FieldCell(double x, double y) {
        const double u = Pixel(x) - 10;
        const double v = Pixel(y);
        if (!(u >= 0 && u < 416 && v >= 0 && v < 208)) {
            return std::nullopt;
        }
        return Cell{static_cast<int>(u) / 16, static_cast<int>(v) / 16};
    }

    // The tool strip: 112 × 16 pixels from client pixel (10, 210), one kind every 16.
    static std::optional<uint8_t> StripKind(double x, double y) {
        const double u = Pixel(x) - 10;
        const double w = Pixel(y) - 210;
        if (!(u >= 0 && u < 112 && w >= 0 && w < 16)) {
            return std::nullopt;
        }
        return static_cast<uint8_t>(static_cast<int>(u) / 16);
    }

    bool PickTool(std::optional<uint8_t> kind, bool bLeftDown) {
        if (!kind || !bLeftDown) {
            return false;
        }
        m_nTool = *kind;
        return true;
    }

    uint8_t& At(const Cell& cell) {
        return m_field[static_cast<size_t>(cell.second)][static_cast<size_t>(cell.first)];
    }

    // Every empty cell reachable from (col, row) through the four sides of empty cells becomes a
    // dot; a start that is not empty changes nothing.
    void Flood(int col, int row) {
        if (At({col, row}) != 0) {
            return;
        }
        std::vector<Cell> pending{{col, row}};
        At({col, row}) = 1;
        while (!pending.empty()) {
            const Cell c = pending.back();
            pending.pop_back();
            const Cell next[] = {{c.first - 1, c.second},
                                 {c.first + 1, c.second},
                                 {c.first, c.second - 1},
                                 {c.first, c.second + 1}};
            for (const Cell& n : next) {
                if (n.first >= 0 && n.first < FIELD_COLS && n.second >= 0 &&
                    n.second < FIELD_ROWS && At(n) == 0) {
                    At(n) = 1;
                    pending.push_back(n);
                }
            }
        }
    }
};
