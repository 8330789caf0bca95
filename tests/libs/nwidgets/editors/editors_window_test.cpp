// The editors in real windows: the extract-frames dialog over a clip the real ffmpeg makes, and
// one window with an accordion holding a tree view with locks, a thumb wheel and a classic curve
// view; both driven by QTest, their pictures saved.

#include <extractframesfromvideodlg.h>
#include <gtest/gtest.h>
#include <naccordion.h>
#include <ncurveview.h>
#include <ntreeview.h>
#include <qtthumbwheel.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "animation_curve_model.h"

namespace {

QString savePicture(QWidget* widget, const QString& name) {
    const QString path = QDir(QDir::tempPath()).filePath(name);
    widget->grab().save(path);
    std::printf("picture: %s\n", qPrintable(path));
    return path;
}

constexpr int lockRole = Qt::UserRole + 3;

class LockDelegate : public NTreeItemDelegate {
public:
    explicit LockDelegate(QAbstractItemView* view) : NTreeItemDelegate(view) { addLockIcon(lockRole); }
    void iconClicked(std::size_t, const QModelIndex& index) override {
        const_cast<QAbstractItemModel*>(index.model())
            ->setData(index, !index.data(lockRole).toBool(), lockRole);
    }
};

}  // namespace

TEST(EditorsWindow, ExtractFramesFromARealClip) {
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("walk.mp4"));
    QProcess make;
    make.start(QStringLiteral("ffmpeg"),
               {"-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=2:size=80x60:rate=5", "-pix_fmt",
                "yuv420p", clip});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    const QString out = dir.filePath(QStringLiteral("frames"));
    QDir().mkpath(out);

    // The dialog comes after ffmpeg has read the clip: answer it once it is there.
    QString information;
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<ExtractFramesFromVideoDlg*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        answer.stop();
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("Video Resolution"))) information = label->text();
        dialog->findChild<QLineEdit*>()->setText(out);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        savePicture(dialog, QStringLiteral("extract_frames_dialog.png"));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    answer.start();
    const VideoInformation result = ExtractFramesFromVideoDlg::getExtractedFiles(clip, nullptr);
    EXPECT_EQ(information, QStringLiteral("Video Resolution: 80x60 / Duration: 00:02.00 / Frames: 10"));
    EXPECT_EQ(result.frameCount, 10);
    EXPECT_DOUBLE_EQ(result.duration, 2.0);
    ASSERT_EQ(result.extractedFiles.size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(result.extractedFiles[i], out + QString("/walk%1.png").arg(i + 1));
        const QImage image(result.extractedFiles[i]);
        EXPECT_EQ(image.size(), QSize(80, 60)) << i;
    }
}

TEST(EditorsWindow, AccordionTreeWheelAndClassicCurve) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Editors"));
    auto* layout = new QVBoxLayout(&window);
    auto* accordion = new NAccordionWidget(QStringLiteral("Layers"), QString(), Accordion::Closed);
    QStandardItemModel model(3, 1);
    for (int r = 0; r < 3; ++r) model.setItem(r, 0, new QStandardItem(QString("Layer %1").arg(r + 1)));
    model.setData(model.index(0, 0), true, lockRole);
    auto* tree = new NTreeView;
    tree->setModel(&model);
    tree->setHeaderHidden(true);
    auto* delegate = new LockDelegate(tree);
    tree->setItemDelegate(delegate);
    tree->setMinimumHeight(90);
    accordion->addWidget(tree);
    layout->addWidget(accordion);
    layout->addWidget(new NAccordionSeparator);
    auto* wheel = new QtThumbWheel(0, 100, 10, 20, Qt::Horizontal);
    layout->addWidget(wheel);
    AnimationCurveModel curve(smoothCurve({{0.1, 0.2}, {0.4, 0.8}, {0.7, 0.3}, {0.9, 0.6}}));
    auto* view = new NCurveView;
    view->setMinimumSize(300, 160);
    view->addCurve(&curve);
    view->setCurvePen(&curve, QPen(QColor(40, 90, 200), 2));
    NGridDecorator grid(0.1, 0.1);
    grid.setPen(QPen(QColor(210, 210, 210)));
    NLineDecorator line;
    line.setPen(QPen(QColor(220, 60, 60)));
    line.setPosition(0.55);
    NFrameDecorator frame;
    view->addDecorator(&grid);
    view->addDecorator(&line);
    view->addDecorator(&frame);
    layout->addWidget(view);
    window.resize(340, 420);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(accordion->content()->isVisible());

    QTest::mouseClick(accordion->button(), Qt::LeftButton);
    EXPECT_TRUE(accordion->content()->isVisible());
    QTest::qWait(50);

    const int before = wheel->value();
    const QRect r = wheel->contentsRect();
    QTest::mousePress(wheel, Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
    QTest::mouseMove(wheel, QPoint(r.center().x(), r.center().y()));
    QTest::mouseRelease(wheel, Qt::LeftButton, {}, QPoint(r.center().x(), r.center().y()));
    EXPECT_GT(wheel->value(), before);

    const QRect row = tree->visualRect(model.index(1, 0));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, delegate->iconRect(0, row).center());
    EXPECT_TRUE(model.data(model.index(1, 0), lockRole).toBool());

    view->repaint();
    const QPoint vertex = view->viewToWidgetTransform().map(QPointF(0.4, 0.8)).toPoint();
    QTest::mousePress(view, Qt::LeftButton, {}, vertex);
    QTest::mouseMove(view, vertex + QPoint(0, 30));
    QTest::mouseRelease(view, Qt::LeftButton, {}, vertex + QPoint(0, 30));
    EXPECT_LT(curve.curve().keyAt(1).position.y, 0.8f);
    QTest::qWait(50);
    savePicture(&window, QStringLiteral("editors_window.png"));
}
