#include <gtest/gtest.h>

#include <QLocale>

#include "editor_support.h"
#include "ncoordinateedit.h"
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

namespace {

TEST(GermanLocale, CoordinatesUseTheComma) {
    requireGerman();
    EXPECT_EQ(NCoordinateEdit::deg, QString(QChar(0x00B0)));
    EXPECT_EQ(NCoordinateEdit::negative, QRegularExpression::escape(QLocale::system().negativeSign()));
    NCoordinateValidator validator;
    QString comma = QStringLiteral("55,5 N, 12,5 E");
    QString dot = QStringLiteral("55.5 N, 12.5 E");
    int pos = 0;
    EXPECT_EQ(validator.validate(comma, pos), QValidator::Acceptable);
    EXPECT_EQ(validator.validate(dot, pos), QValidator::Invalid);
    float latitude = 0;
    float longitude = 0;
    ASSERT_TRUE(validator.extractCoordinates(comma, latitude, longitude));
    EXPECT_FLOAT_EQ(latitude, 55.5f);
    EXPECT_FLOAT_EQ(longitude, 12.5f);
    NCoordinateEdit edit;
    edit.setCoordinates(55.5f, -12.25f);
    EXPECT_EQ(edit.text(), QStringLiteral("55,5° N, 12,25° W"));
}

}  // namespace
