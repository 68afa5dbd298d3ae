// Pointer positions reach the window's owner as whole client pixels, also from far outside.

#include <gtest/gtest.h>
#include <QApplication>
#include <QMouseEvent>

#include <cmath>
#include <cstdint>

#include "qt_fixtures.h"
#include "qt_window.h"

namespace {

struct LastPointer : MessageTarget {
    WindowMessage last{};
    bool OnWindowMessage(const WindowMessage& message, int32_t&) override {
        if (message.nMessage != WM_PAINT) {
            last = message;
        }
        return true;
    }
};

// Rounding down keeps a point left of or above the area negative; beyond 32 bits a point keeps
// its side instead of wrapping (the conversion alone would be undefined there).
TEST(FarPoint, PositionsFloorAndClampIntoThirtyTwoBits) {
    QtApp();
    const WindowSpec spec{"t", "m", {}, 436, 236};
    CQtWindow window(spec);
    LastPointer target;
    window.SetTarget(&target);
    struct Case {
        double x, y;
        int32_t nX, nY;
    };
    const Case cases[] = {
        {5.75, -0.25, 5, -1},
        {-1e12, 1e12, INT32_MIN, INT32_MAX},
        {2147483647.75, -2147483648.5, INT32_MAX, INT32_MIN},
        {4294967306.0, -4294967296.0, INT32_MAX, INT32_MIN},
        {2147483647.0, -2147483648.0, INT32_MAX, INT32_MIN},
        // A position that is no number lies on neither side; it is taken as left of and above
        // the area, never as a point in it.
        {std::nan(""), std::nan(""), INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseMove}) {
            target.last = {};
            QMouseEvent event(type, QPointF(c.x, c.y), QPointF(c.x, c.y), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            static_cast<void>(QApplication::sendEvent(window.View(), &event));
            EXPECT_EQ(target.last.nMessage,
                      type == QEvent::MouseMove ? WM_MOUSEMOVE : WM_LBUTTONDOWN);
            EXPECT_EQ(target.last.x, c.nX);
            EXPECT_EQ(target.last.y, c.nY);
        }
    }
    window.SetTarget(nullptr);
}

}  // namespace
