#include <gtest/gtest.h>

#include <QLocale>

#include "editor_support.h"
#include "ndoubleedit.h"

namespace {

// The program runs under LC_ALL=de_DE.UTF-8; without it the cases mean nothing.
void requireGerman() {
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(",")) << "needs LC_ALL=de_DE.UTF-8";
}

TEST(GermanLocale, DoubleEditWritesAndReadsTheComma) {
    requireGerman();
    float value = 2.5f;
    QWidget window;
    auto* edit = new NDoubleEdit(&window, -1e9, 1e9, &value);
    EXPECT_EQ(edit->textFromValue(2.5), QStringLiteral("2,5"));
    EXPECT_EQ(edit->textFromValue(12345.5), QStringLiteral("12345,5"));
    EXPECT_EQ(edit->text(), QStringLiteral("2,5"));
    window.show();
    typeInto(edit, QStringLiteral("1,25"));
    EXPECT_FLOAT_EQ(value, 1.25f);
    NDoubleSpinBox box;
    EXPECT_EQ(box.textFromValue(3.5), QStringLiteral("3,5"));
}

}  // namespace
