#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "neventfilters.h"
#include "nlinklabel.h"
#include "theme_support.h"

namespace {

// Counts the key presses that reach the watched object past the filters installed after it.
class KeySpy : public QObject {
public:
    explicit KeySpy(QObject* watched) { watched->installEventFilter(this); }
    int presses = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Control:
            case Qt::Key_Shift:
            case Qt::Key_Alt:
            case Qt::Key_Meta:
                break;  // the modifier presses QTest sends around a key
            default:
                ++presses;
        }
        return false;
    }
};

TEST(CopyPasteFilter, CopyKeyBecomesASignalAndNeverReachesTheView) {
    QStandardItemModel model(2, 2);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("cell")));
    QTableView view;
    view.setModel(&model);
    KeySpy spy(&view);
    auto* filter = new NCopyPasteEventFilter(&view);
    EXPECT_EQ(filter->parent(), &view);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
    view.setCurrentIndex(model.index(0, 0));
    QApplication::clipboard()->setText(QStringLiteral("before"));

    QSignalSpy copy(filter, &NCopyPasteEventFilter::copyPressed);
    QSignalSpy paste(filter, &NCopyPasteEventFilter::pastePressed);
    QTest::keySequence(&view, QKeySequence(QKeySequence::Copy));
    QTest::keySequence(&view, QKeySequence(QKeySequence::Copy));
    QTest::keySequence(view.viewport(), QKeySequence(QKeySequence::Paste));
    EXPECT_EQ(copy.count(), 2);
    EXPECT_EQ(paste.count(), 1);
    EXPECT_EQ(spy.presses, 0);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(copy.count(), 2);
    EXPECT_EQ(spy.presses, 1);
}

TEST(CopyPasteFilter, ShortcutOverrideIsTaken) {
    QLineEdit edit;
    new NCopyPasteEventFilter(static_cast<QObject*>(&edit));
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_X, Qt::ControlModifier, QStringLiteral("x"));
    override.ignore();
    QApplication::sendEvent(&edit, &override);
    EXPECT_TRUE(override.isAccepted());
}

TEST(KeyToSignal, ReturnEnterAndEscapeAreSignalsOnly) {
    QWidget parent;
    auto* edit = new QLineEdit(&parent);
    KeySpy parentSpy(&parent);
    KeySpy spy(edit);
    auto* filter = new KeyToSignalFilter(edit);
    QSignalSpy enter(filter, &KeyToSignalFilter::enterPressed);
    QSignalSpy escape(filter, &KeyToSignalFilter::escapePressed);
    QSignalSpy returnPressed(edit, &QLineEdit::returnPressed);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(enter.count(), 3);
    EXPECT_EQ(escape.count(), 1);
    EXPECT_EQ(spy.presses, 0);
    EXPECT_EQ(parentSpy.presses, 0);
    EXPECT_EQ(returnPressed.count(), 0);
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(spy.presses, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
}

TEST(LinkLabel, LinksTakeTheLinkColour) {
    NLinkLabel label;
    label.setText(QStringLiteral("<a  href='x'>y</a>"));
    EXPECT_EQ(label.text(), QStringLiteral("<a style='color:#0000ff;' href='x'>y</a>"));
    label.setText(QStringLiteral("<a\nhref='x'>y</a> and <a href='z'>w</a>"));
    EXPECT_EQ(label.text(),
              QStringLiteral("<a style='color:#0000ff;' href='x'>y</a> and <a style='color:#0000ff;' "
                             "href='z'>w</a>"));
    for (const QString& same :
         {QStringLiteral("plain text"), QStringLiteral("<a title='t' href='x'>y</a>")}) {
        label.setText(same);
        EXPECT_EQ(label.text(), same);
    }
    EXPECT_TRUE(label.openExternalLinks());
    EXPECT_EQ(label.focusPolicy(), Qt::NoFocus);
}

TEST(LinkLabel, TextSetPastTheClassIsColouredAtTheNextPaint) {
    NLinkLabel label;
    label.resize(200, 30);
    static_cast<QLabel&>(label).setText(QStringLiteral("<a href='x'>y</a>"));
    label.grab();
    EXPECT_EQ(label.text(), QStringLiteral("<a style='color:#0000ff;' href='x'>y</a>"));
}

TEST(LinkLabel, ColourChangeWaitsForTheNextText) {
    NLinkLabel label;
    label.setText(QStringLiteral("<a href='x'>y</a>"));
    label.setProperty("linkColor", QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(label.text(), QStringLiteral("<a style='color:#0000ff;' href='x'>y</a>"));
    label.setText(QStringLiteral("<a href='x'>y</a>"));
    EXPECT_EQ(label.text(), QStringLiteral("<a style='color:#112233;' href='x'>y</a>"));
}

TEST(LinkLabel, HiddenFixedLabelKeepsItsPlace) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* first = new QPushButton(QStringLiteral("first"));
    auto* fixed = new NFixedLinkedLabel;
    fixed->setText(QStringLiteral("<a href='x'>a link</a>"));
    auto* last = new QPushButton(QStringLiteral("last"));
    layout->addWidget(first);
    layout->addWidget(fixed);
    layout->addWidget(last);
    layout->addStretch();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint before = last->pos();
    saveShot(window, "link_label.png");
    fixed->hide();
    QApplication::processEvents();
    layout->activate();
    EXPECT_EQ(last->pos(), before);
    EXPECT_EQ(fixed->textInteractionFlags(), Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
}

TEST(IconWidget, PaintsTheIconOverItsRectangle) {
    QPixmap red(8, 8);
    red.fill(Qt::red);
    NIconWidget widget(QIcon(red), QIcon::Disabled, QIcon::On);
    widget.resize(8, 8);
    const QImage image = widget.grab().toImage();
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::red));  // always painted normal and off
}

TEST(AuthenticationDialog, CancelKeepsWhatWasTyped) {
    NAuthenticationDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Authentication"));
    QTimer::singleShot(0, &dialog, [&] {
        const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 2);
        QTest::keyClicks(edits[0], QStringLiteral("ana"));
        QTest::keyClicks(edits[1], QStringLiteral("secret"));
        EXPECT_EQ(edits[1]->echoMode(), QLineEdit::Password);
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(dialog.getUser(), QStringLiteral("ana"));
    EXPECT_EQ(dialog.getPassword(), QStringLiteral("secret"));
}

}  // namespace
