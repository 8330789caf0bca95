#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "ncoordinateedit.h"

namespace {

struct CoordinateCase {
    const char* text;
    bool valid;
    bool extracted;
    float latitude;
    float longitude;
};

class CoordinateText : public ::testing::TestWithParam<CoordinateCase> {};

TEST_P(CoordinateText, ValidatesAndExtracts) {
    const CoordinateCase c = GetParam();
    NCoordinateValidator validator;
    QString text = QString::fromUtf8(c.text);
    int pos = 0;
    EXPECT_EQ(validator.validate(text, pos), c.valid ? QValidator::Acceptable : QValidator::Invalid)
        << c.text;
    float latitude = -1234;
    float longitude = -1234;
    ASSERT_EQ(validator.extractCoordinates(text, latitude, longitude), c.extracted) << c.text;
    if (c.extracted) {
        EXPECT_FLOAT_EQ(latitude, c.latitude);
        EXPECT_FLOAT_EQ(longitude, c.longitude);
    } else {
        EXPECT_EQ(latitude, -1234);
        EXPECT_EQ(longitude, -1234);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoordinateText,
    ::testing::Values(
        CoordinateCase{"55.6761° N, 12.5683° E", true, true, 55.6761f, 12.5683f},
        CoordinateCase{"10 s, 20 w", true, true, -10, -20}, CoordinateCase{"-10 S, 20 E", true, true, 10, 20},
        CoordinateCase{"95, 10 E", true, true, 90, 10}, CoordinateCase{"45, 700 W", true, true, 45, -180},
        CoordinateCase{"55.5, 12.5", true, false, 0, 0}, CoordinateCase{"100, 10 E", false, false, 0, 0},
        CoordinateCase{"  1., -2.5e  ", true, true, 1, -2.5f},
        CoordinateCase{"1.123456789, 2 E", false, false, 0, 0},
        CoordinateCase{"55.5 N 12.5 E", false, false, 0, 0}, CoordinateCase{"", false, false, 0, 0}));

TEST(CoordinateEdit, EditingRewritesFromTheStoredPosition) {
    QWidget window;
    auto* edit = new NCoordinateEdit(&window);
    window.show();
    EXPECT_TRUE(edit->text().isEmpty());
    QSignalSpy updated(edit, &NCoordinateEdit::valueUpdated);
    QTest::keyClicks(edit, QStringLiteral("55.6761° N, 12.5683° E"));
    EXPECT_TRUE(edit->styleSheet().isEmpty());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(updated.count(), 1);
    float latitude = 0;
    float longitude = 0;
    edit->coordinates(latitude, longitude);
    EXPECT_FLOAT_EQ(latitude, 55.6761f);
    EXPECT_FLOAT_EQ(longitude, 12.5683f);
    EXPECT_EQ(edit->text(), QStringLiteral("55.6761° N, 12.5683° E"));

    // Without hemisphere letters the text validates but leaves the position.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("55.5, 12.5"));
    EXPECT_TRUE(edit->styleSheet().isEmpty());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(edit->text(), QStringLiteral("55.6761° N, 12.5683° E"));

    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("100, 10 E"));
    EXPECT_EQ(edit->styleSheet(), QStringLiteral("QLineEdit {background: #f99;}"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(edit->styleSheet().isEmpty());
    EXPECT_EQ(edit->text(), QStringLiteral("55.6761° N, 12.5683° E"));
    EXPECT_EQ(updated.count(), 1);
}

TEST(CoordinateEdit, HemisphereLettersOfTheStoredPosition) {
    NCoordinateEdit edit;
    QSignalSpy updated(&edit, &NCoordinateEdit::valueUpdated);
    edit.setCoordinates(0, 0);
    EXPECT_EQ(edit.text(), QStringLiteral("0° N, 0° E"));
    EXPECT_EQ(updated.count(), 1);
    edit.setCoordinates(-33.8688f, -151.2093f);
    EXPECT_EQ(edit.text(), QStringLiteral("33.8688° S, 151.209° W"));
    EXPECT_EQ(updated.count(), 2);
}

TEST(CoordinateEdit, SharedConstants) {
    EXPECT_EQ(NCoordinateEdit::deg, QString(QChar(0x00B0)));
    EXPECT_EQ(NCoordinateEdit::negative, QStringLiteral("\\-"));
}

}  // namespace
