// The core's file filters turned into the file dialog's name filters.

#include <gtest/gtest.h>

#include "host/qt/PalQt.h"

// Runs a table of core filter strings, written as description|patterns pairs, through
// palQtConvertFileFilter and compares each result with the dialog's form, where ;; separates the
// pairs and spaces separate the patterns.
TEST(QtFileFilter, CoreFiltersBecomeDialogNameFilters)
{
    // In "A|*.a||*.b|C|*.c" the second pair has an empty description, which ends the list, so C is
    // lost too. In "A|*.a|B||C|*.c" only the patterns of B are empty, so B alone is skipped.
    struct Case {
        const char* name;
        const char* filter;
        const char* converted;
    } cases[] = {
        {"two pairs", "PNG files (*.png)|*.png|BMP files (*.bmp)|*.bmp", "PNG files (*.png);;BMP files (*.bmp)"},
        {"patterns split at ; and ,", "RK files|*.rk;*.rkr,*.gam", "RK files (*.rk *.rkr *.gam)"},
        {"own list in the description is replaced", "Disk image (*.img, *.dsk)|*.img,*.dsk",
         "Disk image (*.img *.dsk)"},
        {"description trimmed", "  Tape  (*.wav) |*.wav", "Tape (*.wav)"},
        {"an empty piece ends the patterns", "Any|*.a;;*.b", "Any (*.a)"},
        {"a first pair without patterns still leaves the separator", "Nothing||Tapes|*.tap",
         ";;Tapes (*.tap)"},
        {"a later pair without patterns is skipped", "A|*.a|B||C|*.c", "A (*.a);;C (*.c)"},
        {"an empty description ends the list", "A|*.a||*.b|C|*.c", "A (*.a)"},
        {"a description without patterns at the end", "A|*.a|B", "A (*.a)"},
        {"a single field", "A", ""},
        {"nothing", "", ""},
        {"Cyrillic description", "Образ диска|*.odi", "Образ диска (*.odi)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(palQtConvertFileFilter(c.filter).toStdString(), c.converted) << c.name;
}
