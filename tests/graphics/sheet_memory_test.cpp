// The sheet loader's memory: a header's promise of a large picture gets memory only as its rows
// arrive, and a small sheet never more than its picture. Here, where operator new can be made to
// fail from a given size on.

#include <gtest/gtest.h>

#include <climits>

#include "bmp_builder.h"
#include "failing_new.h"
#include "sprite_sheet.h"

namespace {

SheetRefusal LoadWithAllocationsBelow(const std::vector<uint8_t>& bmp, size_t nLimit) {
    std::FILE* stream = StreamOf(bmp);
    if (stream == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return SheetRefusal::NO_MEMORY;
    }
    CSpriteSheet sheet;
    SheetLoadReport report;
    g_nFailAllocationsFrom = nLimit;
    sheet.LoadFrom(stream, &report);
    g_nFailAllocationsFrom = SIZE_MAX;
    std::fclose(stream);
    return report.refusal;
}

TEST(SheetMemory, NoBlockLargerThanThePictureItHolds) {
    BmpSpec spec;
    spec.width = 112;
    spec.height = 16;
    const size_t picture = 112 * 16 * 3;
    EXPECT_EQ(LoadWithAllocationsBelow(MakeBmp(spec), picture + 1), SheetRefusal::NONE);
    EXPECT_EQ(LoadWithAllocationsBelow(MakeBmp(spec), picture), SheetRefusal::NO_MEMORY);

    // 16384 x 16384 promised (805 MB), three rows held: refused as short with a few rows' memory.
    spec.width = 16384;
    spec.height = 16384;
    spec.cutAt = 54 + 3 * 16384 * 3;
    EXPECT_EQ(LoadWithAllocationsBelow(MakeBmp(spec), size_t{1} << 20), SheetRefusal::SHORT_PIXELS);
}

}  // namespace
