#pragma once
// Shared pieces of the curve editor's tests: the soft assertions logged while a capture lives,
// the font every test measures with, and shown editors.

#include <NCurveView2.h>

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <memory>
#include <vector>

#include "animation_curve_model.h"

// The soft assertions logged while it lives: condition, function and source per entry.
class SoftAsserts {
public:
    struct Entry {
        QString condition, function, file;
    };
    SoftAsserts() {
        active() = this;
        previous_ = qInstallMessageHandler(&SoftAsserts::handler);
    }
    ~SoftAsserts() {
        qInstallMessageHandler(previous_);
        active() = nullptr;
    }
    const std::vector<Entry>& entries() const { return entries_; }
    int count(const QString& condition, const QString& function = {}) const {
        int n = 0;
        for (const Entry& e : entries_)
            if (e.condition == condition && (function.isEmpty() || e.function == function)) ++n;
        return n;
    }
    int total() const { return static_cast<int>(entries_.size()); }
    void clear() { entries_.clear(); }

private:
    static SoftAsserts*& active() {
        static SoftAsserts* a = nullptr;
        return a;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message) {
        static const QRegularExpression re(
            QStringLiteral("soft assertion: \" (.*) \" failed in function:  ?(\\S+)\\s+in file:  ?(\\S+)"));
        const auto m = re.match(message);
        if (m.hasMatch() && active())
            active()->entries_.push_back({m.captured(1), m.captured(2), m.captured(3)});
    }
    QtMessageHandler previous_ = nullptr;
    std::vector<Entry> entries_;
};

// An application font whose height is as close to 16 pixels as the installed fonts allow; the
// previous font comes back when it goes.
class SixteenPixelFont {
public:
    SixteenPixelFont() : previous_(QApplication::font()) {
        QFont f = previous_;
        double best = 1e9;
        for (int px = 8; px <= 24; ++px) {
            f.setPixelSize(px);
            const double d = std::abs(QFontMetricsF(f).height() - 16.0);
            if (d < best) best = d, chosen_ = f;
        }
        QApplication::setFont(chosen_);
    }
    ~SixteenPixelFont() { QApplication::setFont(previous_); }
    double height() const { return QFontMetricsF(chosen_).height(); }

private:
    QFont previous_, chosen_;
};

// The style a shown editor gets in the tests: every colour set, so pictures can be read.
inline NCurveView2Style testStyle() {
    NCurveView2Style s;
    s.backgroundColor = QColor(20, 20, 20);
    s.defaultCurveColor = QColor(220, 220, 220);
    s.defaultCurveWidth = 1;
    s.selectionColor = QColor(255, 160, 0);
    s.vertexOutlineColor = QColor(0, 0, 255);
    s.vertexFillColor = QColor(0, 255, 0);
    s.vertexSelectedFillColor = QColor(255, 0, 0);
    s.vertexOutlineWidth = 0.1;
    s.vertexSelectedOutlineWidth = 0.1;
    s.tangentOutlineColor = QColor(0, 0, 255);
    s.tangentFillColor = QColor(0, 200, 200);
    s.tangentSelectedFillColor = QColor(255, 0, 255);
    s.tangentOutlineWidth = 0.1;
    s.tangentSelectedOutlineWidth = 0.1;
    s.tangentDiameter = 0.6;
    s.tangentLineColor = QColor(120, 120, 120);
    s.tangentLineWidth = 0.08;
    s.navigationEnabled = true;
    return s;
}

// An editor of the given size showing one model over the given area.
struct ShownEditor {
    explicit ShownEditor(nsg::AnimationCurve curve, QSize size = QSize(400, 300),
                         const NCurveView2Style& style = testStyle())
        : model(std::move(curve)) {
        editor = std::make_unique<NCurveView2>();
        editor->setStyle(&style);
        editor->addCurve(&model);
        editor->resize(size);
    }
    bool show(const QRectF& area = QRectF()) {
        if (area.isValid()) editor->setVisibleArea(area);
        editor->show();
        return QTest::qWaitForWindowExposed(editor.get());
    }
    NCurveGraphicsView* view() const { return editor->view(); }
    NCurveScene* scene() const { return editor->scene(); }
    QWidget* viewport() const { return editor->view()->viewport(); }
    QPoint pixel(const QPointF& scenePoint) const { return view()->mapFromScene(scenePoint); }
    NCurveScene::Curve* curve() const { return scene()->curve(const_cast<AnimationCurveModel*>(&model)); }
    NCurveVertexItem* item(int key) const { return curve() ? curve()->vertexItemAt(key) : nullptr; }

    AnimationCurveModel model;
    std::unique_ptr<NCurveView2> editor;
};
