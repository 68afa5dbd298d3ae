// The scanner at the end of its input: a CR as the last byte is a line end without LF, whatever
// lies in memory behind the input.

#include <gtest/gtest.h>

#include "map_scan.h"

namespace {

TEST(MapScanEnd, ALastCrIsALineEndWithoutLf) {
    const uint8_t bytes[] = {'P', '\r', '\n'};  // the input is the first two
    MapScan scan;
    ScanMap(bytes, 2, 100, scan);
    bool bCrOnly = false;
    for (const MapDiagnostic& d : scan.diagnostics) {
        bCrOnly = bCrOnly || (d.problem == MapProblem::CrOnly && d.nOffset == 1);
    }
    EXPECT_TRUE(bCrOnly);
}

}  // namespace
