#include <gtest/gtest.h>
#include <ndialwidget.h>
#include <nsplitters.h>

#include <QDial>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "test_support.h"

namespace {

struct ShownDial {
    ShownDial() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(dial);
        layout->addWidget(other);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The user turns the dial to a position.
    void turnTo(int position) { dial->dial()->setValue(position); }
    QWidget window;
    NDialWidget* dial = new NDialWidget;
    QLineEdit* other = new QLineEdit;
};

}  // namespace

TEST(DialWidget, TurnsTakeTheShorterArc) {
    struct Case {
        double from;
        int to;
        double value;
        int shown;
    };
    for (const Case& c :
         {Case{350, 10, 370, 10}, Case{10, 190, 10, 190}, Case{2, 357, 360, 355}, Case{90, 45, 45, 45}}) {
        ShownDial s;
        s.dial->setValue(c.from);
        QSignalSpy changed(s.dial, &NDialWidget::valueChanged);
        s.turnTo(c.to);
        EXPECT_DOUBLE_EQ(s.dial->getValue(), c.value) << c.from << " to " << c.to;
        EXPECT_EQ(s.dial->dial()->value(), c.shown) << c.from << " to " << c.to;
        EXPECT_DOUBLE_EQ(s.dial->spinBox()->value(), c.value);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_DOUBLE_EQ(changed.at(0).at(0).toDouble(), c.value);
    }
}

TEST(DialWidget, SetValueLimits) {
    NDialWidget dial;
    dial.setValue(-5);
    EXPECT_DOUBLE_EQ(dial.getValue(), 0);
    dial.setValue(500);
    EXPECT_DOUBLE_EQ(dial.getValue(), 500);
    EXPECT_EQ(dial.dial()->value(), 140);
    dial.setContinuing(false);
    dial.setValue(500);
    EXPECT_DOUBLE_EQ(dial.getValue(), 360);
    dial.setBackward(true);
    dial.setValue(-30);
    EXPECT_DOUBLE_EQ(dial.getValue(), -30);
    EXPECT_EQ(dial.dial()->value(), 330);
}

TEST(DialWidget, TypedValueEmitsOnceWhenLeaving) {
    ShownDial s;
    QSignalSpy changed(s.dial, &NDialWidget::valueChanged);
    QSignalSpy released(s.dial, &NDialWidget::sliderReleased);
    QDoubleSpinBox* box = s.dial->spinBox();
    for (int round = 0; round < 2; ++round) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("45.5"));
        s.other->setFocus();
    }
    ASSERT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(changed.at(0).at(0).toDouble(), 45.5);
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(box->suffix(), QString(QChar(0x00B0)));
}

TEST(DirectedResizeWidget, DirectedSizeScalesTheHint) {
    NDirectedResizeWidget resize(Qt::Vertical);
    auto* content = new QLabel(QStringLiteral("panel"));
    content->setFixedHeight(
        100 - resize.handle()->sizeHint().expandedTo(resize.handle()->minimumSizeHint()).height() -
        resize.layout()->spacing());
    resize.setWidget(content);
    const int unscaled = resize.sizeHint().height();
    resize.setDirectedSize(3 * unscaled);
    EXPECT_EQ(resize.sizeHint().height(), 3 * unscaled);
    EXPECT_EQ(resize.directedSize(), 3 * unscaled);
    EXPECT_EQ(content->parentWidget(), &resize);
}

TEST(DirectedResizeWidget, NullWidgetIsRefused) {
    NDirectedResizeWidget resize(Qt::Horizontal);
    QWidget* placeholder = resize.layout()->itemAt(0)->widget();
    MessageCapture log;
    resize.setWidget(nullptr);
    ASSERT_EQ(log.all().size(), 1);
    EXPECT_TRUE(log.all().first().contains(QStringLiteral("widget != nullptr")));
    EXPECT_TRUE(log.all().first().contains(QStringLiteral("setWidget")));
    EXPECT_EQ(resize.layout()->itemAt(0)->widget(), placeholder);
}

TEST(DirectedResizeWidget, HandleDragScalesFromTheStart) {
    NDirectedResizeWidget resize(Qt::Vertical);
    auto* content = new QLabel(QStringLiteral("panel"));
    content->setFixedHeight(80);
    resize.setWidget(content);
    const int start = resize.sizeHint().height();
    emit resize.handle()->dragStarted();
    emit resize.handle()->dragged(40);
    EXPECT_NEAR(resize.sizeHint().height(), start + 40, 1);
    emit resize.handle()->dragged(-10 * start);
    EXPECT_EQ(resize.sizeHint().height(), 0);
    emit resize.handle()->dragEnded();
}

TEST(DirValidator, WindowsPathCharacters) {
    DirValidator validator;
    struct Case {
        QString text;
        QValidator::State state;
    };
    for (const Case& c :
         {Case{QStringLiteral("C:/a/b"), QValidator::Acceptable}, Case{QString(), QValidator::Acceptable},
          Case{QStringLiteral("/home/user/projects"), QValidator::Acceptable},
          Case{QStringLiteral("C:/a:b"), QValidator::Invalid},
          Case{QStringLiteral(":a"), QValidator::Invalid}, Case{QStringLiteral("C:/a?"), QValidator::Invalid},
          Case{QStringLiteral("a*b"), QValidator::Invalid}, Case{QStringLiteral("a\"b"), QValidator::Invalid},
          Case{QStringLiteral("a|b"), QValidator::Invalid}, Case{QStringLiteral("a<b"), QValidator::Invalid},
          Case{QStringLiteral("a>b"), QValidator::Invalid}}) {
        QString text = c.text;
        int pos = 0;
        EXPECT_EQ(validator.validate(text, pos), c.state) << c.text.toStdString();
    }
    NDirEdit edit(QStringLiteral("C:/projects"));
    EXPECT_EQ(edit.text(), QStringLiteral("C:/projects"));
    EXPECT_NE(edit.completer(), nullptr);
    EXPECT_NE(dynamic_cast<const DirValidator*>(edit.validator()), nullptr);
}
