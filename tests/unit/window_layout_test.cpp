/*
 * Checks the main window's layout against fixed pixel tables. ScaleForDpi turns a DPI into a scale
 * factor, LayoutForScale turns that factor into the window size and each control's rectangle, and
 * FontsForScale gives font heights for a factor. The layout test reaches LayoutForScale only
 * through ScaleForDpi, so a change to either function shows up in the same rows.
 */
#include "ui/window_layout.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print a mismatched LayoutRect as its four edges, in the same order as the table rows.
static std::ostream& operator<<(std::ostream& out, const LayoutRect& r) {
    return out << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom;
}

TEST(WindowLayout, ControlsSitWhereTheLayoutTableSaysAtEachScale) {
    // Each row holds one DPI, the expected window size and nine control rectangles, each written
    // as left, top, right, bottom.
    struct Case {
        int dpi;
        int width, height;
        LayoutRect notice, text, check, update, cancel, about, info, message, progress;
    } cases[] = {
        {96,
         700,
         600,
         {12, 12, 675, 45},
         {20, 65, 675, 137},
         {10, 187, 110, 218},
         {120, 187, 220, 218},
         {465, 187, 565, 218},
         {575, 187, 675, 218},
         {10, 230, 675, 257},
         {10, 267, 675, 514},
         {10, 526, 675, 550}},
        {120,
         875,
         750,
         {12, 12, 843, 52},
         {20, 72, 843, 161},
         {10, 223, 135, 258},
         {145, 223, 270, 258},
         {583, 223, 708, 258},
         {718, 223, 843, 258},
         {10, 270, 843, 303},
         {10, 313, 843, 645},
         {10, 657, 843, 687}},
        // 150 %: sizes grow by half, the fixed offsets and gaps stay in pixels.
        {144,
         1050,
         900,
         {12, 12, 1012, 59},
         {20, 79, 1012, 184},
         {10, 259, 160, 298},
         {170, 259, 320, 298},
         {702, 259, 852, 298},
         {862, 259, 1012, 298},
         {10, 310, 1012, 348},
         {10, 358, 1012, 777},
         {10, 789, 1012, 825}},
    };
    for (const Case& c : cases) {
        // At 120 DPI the factor is 1.25, so the 700 by 600 window of 96 DPI becomes 875 by 750.
        const MainWindowLayout l = LayoutForScale(ScaleForDpi(c.dpi));
        EXPECT_EQ(l.width, c.width) << c.dpi;
        EXPECT_EQ(l.height, c.height) << c.dpi;
        EXPECT_EQ(l.TextNoticeRect, c.notice) << c.dpi;
        EXPECT_EQ(l.TextRect, c.text) << c.dpi;
        EXPECT_EQ(l.CheckRect, c.check) << c.dpi;
        EXPECT_EQ(l.UpdateRect, c.update) << c.dpi;
        EXPECT_EQ(l.CancelRect, c.cancel) << c.dpi;
        EXPECT_EQ(l.AboutRect, c.about) << c.dpi;
        EXPECT_EQ(l.TextInfoRect, c.info) << c.dpi;
        EXPECT_EQ(l.MessageRect, c.message) << c.dpi;
        EXPECT_EQ(l.ProgressRect, c.progress) << c.dpi;
    }
}

TEST(WindowLayout, FontHeightsAndScales) {
    EXPECT_EQ(FontsForScale(1.0f).captionHeight, 28);
    EXPECT_EQ(FontsForScale(1.0f).textHeight, 22);
    EXPECT_EQ(FontsForScale(1.0f).infoHeight, 22);
    // At 1.25 the caption height of 28 becomes exactly 35, and the text height of 22 gives 27.5,
    // which is expected as 28.
    EXPECT_EQ(FontsForScale(1.25f).captionHeight, 35);
    EXPECT_EQ(FontsForScale(1.25f).textHeight, 28);
    const struct {
        int dpi;
        float scale;
    } scales[] = {{96, 1.0f}, {120, 1.25f}, {168, 1.75f}, {336, 3.5f}, {108, 1.125f}, {0, 1.0f}, {-5, 1.0f}};
    for (const auto& c : scales)
        EXPECT_FLOAT_EQ(ScaleForDpi(c.dpi), c.scale) << c.dpi;
}
