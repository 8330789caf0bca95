#include <gtest/gtest.h>
#include <nsignlabel.h>

#include <QApplication>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <memory>

namespace {

// The texts of the labels of the row, then "|" for the closing spacer.
QStringList row(const NSignLabel& label) {
    QStringList parts;
    QLayout* layout = label.layout();
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (auto* text = qobject_cast<QLabel*>(item->widget()))
            parts << text->text();
        else if (item->spacerItem())
            parts << QStringLiteral("|");
    }
    return parts;
}

QLabel* labelAt(const NSignLabel& label, int i) {
    return qobject_cast<QLabel*>(label.layout()->itemAt(i)->widget());
}

const QString shift = QString(QChar(0x21E7));
const QString wave = QString(QChar(0x219D));

}  // namespace

TEST(SignLabel, SignsGetALabelOfTheirOwn) {
    struct Case {
        QString text;
        QStringList parts;
    } cases[] = {
        {QStringLiteral("Ctrl+") + shift + QStringLiteral("+A"),
         {QStringLiteral("Ctrl+"), shift, QStringLiteral("+A"), "|"}},
        {shift + QStringLiteral("A"), {shift, QStringLiteral("A"), "|"}},
        {wave + shift, {wave, shift, "|"}},
        {QString(), {"|"}},
        {QStringLiteral("Plain"), {QStringLiteral("Plain"), "|"}},
    };
    NSignLabel label;
    for (const Case& c : cases) {
        label.setText(c.text);
        EXPECT_EQ(row(label), c.parts) << c.text.toStdString();
        EXPECT_EQ(label.text(), c.text);
    }
}

TEST(SignLabel, TheArrowsHaveAFontThatDrawsThem) {
    NSignLabel label(QStringLiteral("Ctrl+") + shift + wave, nullptr, {});
    for (int i : {1, 2}) {
        QLabel* sign = labelAt(label, i);
        ASSERT_TRUE(sign);
        EXPECT_TRUE(sign->styleSheet().contains(QStringLiteral("DejaVu Serif")));
        sign->ensurePolished();
        EXPECT_EQ(QFontInfo(sign->font()).family(), QStringLiteral("DejaVu Serif"));
        EXPECT_TRUE(QFontMetrics(sign->font()).inFontUcs4(sign->text().at(0).unicode()));
    }
    EXPECT_TRUE(labelAt(label, 0)->styleSheet().isEmpty());
}

TEST(SignLabel, IndentGoesToTheFirstLabel) {
    NSignLabel label(QStringLiteral("Ctrl+A"), nullptr, {});
    label.setIndent(7);
    EXPECT_EQ(labelAt(label, 0)->indent(), 7);
    label.setText(shift + QStringLiteral("B"));
    EXPECT_EQ(labelAt(label, 0)->indent(), 7);
}

TEST(SignLabel, PartnersTakeTheWiderWidthWithoutRecursion) {
    NSignLabel narrow(QStringLiteral("A"), nullptr, {});
    auto wide = std::make_unique<NSignLabel>(QStringLiteral("Ctrl+Shift+Alt+A"), nullptr, Qt::WindowFlags());
    const int narrowWidth = narrow.sizeHint().width();
    const int wideWidth = wide->sizeHint().width();
    ASSERT_LT(narrowWidth, wideWidth);
    narrow.setSizeHintWidgets({wide.get()});
    wide->setSizeHintWidgets({&narrow});
    EXPECT_EQ(narrow.sizeHint().width(), wideWidth);
    EXPECT_EQ(wide->sizeHint().width(), wideWidth);
    EXPECT_EQ(narrow.sizeHint().height(), narrow.baseSizeHint().height());
    wide.reset();
    EXPECT_EQ(narrow.sizeHint().width(), narrowWidth);
}
