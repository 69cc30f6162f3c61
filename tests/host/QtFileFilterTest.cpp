// The core's file filters as the Qt file dialog's name filters.

#include <gtest/gtest.h>

#include "PalQt.h"

TEST(QtFileFilter, PairsBecomeNameFilters)
{
    struct Case {
        const char* filter;
        const char* expected;
    } cases[] = {
        {"PNG files (*.png)|*.png|BMP files (*.bmp)|*.bmp", "PNG files (*.png);;BMP files (*.bmp)"},
        {"RK files|*.rk;*.rkr,*.gam", "RK files (*.rk *.rkr *.gam)"},
        // The first pair has no patterns: skipped, but the next still gets its separator.
        {"Nothing||All files|*", ";;All files (*)"},
        // An empty piece ends the pattern list.
        {"Two|*.a;;*.b", "Two (*.a)"},
        // The description's own list gives way to the patterns.
        {"Disk image (*.img, *.dsk)|*.img,*.dsk", "Disk image (*.img *.dsk)"},
        // An empty description ends the list.
        {"A|*.a||*.b|B|*.c", "A (*.a)"},
        {"  Spaced  |*.s", "Spaced (*.s)"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(palQtConvertFileFilter(c.filter).toStdString(), c.expected) << c.filter;
}
