#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "nmessagebox.h"
#include "test_support.h"
#include "theme_support.h"

namespace {

class SilentMessageBox : public ::testing::Test {
protected:
    void SetUp() override {
        NMessageBox::setMode(NMessageBox::NoGui);
        NMessageBox::getMessages(NMessageBox::Information | NMessageBox::Warning | NMessageBox::Critical);
    }
    void TearDown() override { NMessageBox::setMode(NMessageBox::Gui); }
};

TEST_F(SilentMessageBox, AnswersTheDefaultButtonWithoutShowing) {
    EXPECT_EQ(NMessageBox::question(nullptr, QStringLiteral("T"), QStringLiteral("x")),
              QMessageBox::NoButton);
    EXPECT_EQ(NMessageBox::question(nullptr, QStringLiteral("T"), QStringLiteral("go?"),
                                    QMessageBox::Apply | QMessageBox::Cancel, QMessageBox::Apply),
              QMessageBox::Apply);
    EXPECT_EQ(QApplication::topLevelWidgets().count(), QApplication::topLevelWidgets().count());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox*>(w) && w->isVisible());
    EXPECT_TRUE(NMessageBox::noGui());
}

TEST_F(SilentMessageBox, CollectsTextsPerKindAndEmptiesAllLists) {
    NMessageBox::question(nullptr, QStringLiteral("T"), QStringLiteral("q1"));
    NMessageBox::critical(nullptr, QStringLiteral("T"), QStringLiteral("c1"));
    NMessageBox::information(nullptr, QStringLiteral("T"), QStringLiteral("i1"));
    NMessageBox::warning(nullptr, QStringLiteral("T"), QStringLiteral("w1"));
    EXPECT_EQ(
        NMessageBox::getMessages(NMessageBox::Information | NMessageBox::Warning | NMessageBox::Critical),
        (QList<QString>{"q1", "i1", "w1", "c1"}));

    NMessageBox::question(nullptr, QStringLiteral("T"), QStringLiteral("q2"));
    NMessageBox::information(nullptr, QStringLiteral("T"), QStringLiteral("i2"));
    EXPECT_EQ(NMessageBox::getMessages(NMessageBox::Information), (QList<QString>{"q2", "i2"}));

    NMessageBox::warning(nullptr, QStringLiteral("T"), QStringLiteral("w2"));
    NMessageBox::critical(nullptr, QStringLiteral("T"), QStringLiteral("c2"));
    EXPECT_EQ(NMessageBox::getMessages(NMessageBox::Warning), (QList<QString>{"w2"}));
    EXPECT_TRUE(NMessageBox::getMessages(NMessageBox::Critical).isEmpty());
}

TEST_F(SilentMessageBox, LogsTitleAndTextAtTheLevelOfTheCall) {
    struct Case {
        QMessageBox::StandardButton (*call)(QWidget*, const QString&, const QString&,
                                            QMessageBox::StandardButtons, QMessageBox::StandardButton, int,
                                            const QString&);
        QtMsgType level;
    };
    const Case cases[] = {{&NMessageBox::information, QtInfoMsg},
                          {&NMessageBox::warning, QtWarningMsg},
                          {&NMessageBox::critical, QtCriticalMsg},
                          {&NMessageBox::question, QtDebugMsg}};
    for (const Case& c : cases) {
        MessageCapture log;
        c.call(nullptr, QStringLiteral("Saving"), QStringLiteral("Disk full"), QMessageBox::Ok,
               QMessageBox::NoButton, 0, QString());
        ASSERT_EQ(log.all().size(), 1);
        EXPECT_EQ(log.all().first(), QStringLiteral("\"Saving\" \"Disk full\""));
        EXPECT_EQ(log.count(c.level), 1);
    }
}

TEST(MessageBoxMode, ScopedModeRestoresWhatItFound) {
    ASSERT_EQ(NMessageBox::getMode(), NMessageBox::Gui);
    {
        NScopedMessageBoxMode silent(NMessageBox::NoGui);
        EXPECT_TRUE(NMessageBox::noGui());
        {
            NScopedMessageBoxMode inner(NMessageBox::Gui);
            EXPECT_FALSE(NMessageBox::noGui());
        }
        EXPECT_TRUE(NMessageBox::noGui());
        NMessageBox::setMode(NMessageBox::Gui);
        NMessageBox::setMode(NMessageBox::NoGui);
    }
    EXPECT_EQ(NMessageBox::getMode(), NMessageBox::Gui);
    NMessageBox::msgs.clear();
}

// The one message box on screen, or null.
QMessageBox* shownBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

// Runs `check` on the shown box every 50 ms until it returns true or the poll ends.
class BoxPoll {
public:
    explicit BoxPoll(std::function<bool(QMessageBox*)> check) : m_check(std::move(check)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QMessageBox* box = shownBox();
            if (box && m_check(box)) m_timer.stop();
        });
        m_timer.start(50);
    }

private:
    std::function<bool(QMessageBox*)> m_check;
    QTimer m_timer;
};

TEST(ShownMessageBox, CountsDownAndAnswersItself) {
    QStringList texts;
    BoxPoll poll([&](QMessageBox* box) {
        const QString text = box->defaultButton()->text();
        if (texts.isEmpty() || texts.last() != text) texts << text;
        return false;
    });
    QElapsedTimer clock;
    clock.start();
    const auto answer =
        NMessageBox::information(nullptr, QStringLiteral("Render"), QStringLiteral("Done"),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, 2500);
    EXPECT_EQ(answer, QMessageBox::Ok);
    EXPECT_GE(clock.elapsed(), 2490);
    EXPECT_EQ(texts, (QStringList{"OK", "OK (1s)", "OK (0s)"}));
}

TEST(ShownMessageBox, NoDefaultButtonMeansNoCountdown) {
    QElapsedTimer clock;
    clock.start();
    QStringList texts;
    BoxPoll poll([&](QMessageBox* box) {
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (!texts.contains(ok->text())) texts << ok->text();
        if (clock.elapsed() < 1300) return false;
        ok->click();
        return true;
    });
    EXPECT_EQ(NMessageBox::warning(nullptr, QStringLiteral("T"), QStringLiteral("x"), QMessageBox::Ok,
                                   QMessageBox::NoButton, 500),
              QMessageBox::Ok);
    EXPECT_GE(clock.elapsed(), 1300);
    EXPECT_EQ(texts, QStringList{"OK"});
}

TEST(ShownMessageBox, DetailsButtonOnlyWithDetailText) {
    for (const QString& details : {QString(), QStringLiteral("stack")}) {
        bool hasDetails = false;
        BoxPoll poll([&](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::ActionRole) hasDetails = true;
            box->button(QMessageBox::Ok)->click();
            return true;
        });
        NMessageBox::critical(nullptr, QStringLiteral("T"), QStringLiteral("x"), QMessageBox::Ok,
                              QMessageBox::Ok, 0, details);
        EXPECT_EQ(hasDetails, !details.isEmpty());
    }
}

TEST(ShownMessageBox, LongTitleFitsInBold) {
    const QString title = QStringLiteral("A title that is very much longer than the message it belongs to");
    int width = 0;
    int needed = 0;
    BoxPoll poll([&](QMessageBox* box) {
        QFont bold = box->font();
        bold.setBold(true);
        needed = QFontMetrics(bold).horizontalAdvance(title);
        width = box->width();
        saveShot(*box, "message_box_long_title.png");
        box->button(QMessageBox::Ok)->click();
        return true;
    });
    NMessageBox::information(nullptr, title, QStringLiteral("x"));
    EXPECT_GE(width, needed);
    EXPECT_GT(needed, 0);
}

}  // namespace
