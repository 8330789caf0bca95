#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "nfontmetrics.h"
#include "nwidgets_export.h"

// A widget whose size hints may be given in widths of the letter M and in font line heights.
class NWIDGETS_EXPORT NFontSizedWidget : public QWidget {
    Q_OBJECT

public:
    explicit NFontSizedWidget(QWidget* parent = nullptr);

    // The layout sees the values at its next query.
    void setSizeHint(std::optional<unsigned> widthInM, std::optional<unsigned> heightInLines);
    void setMinimumSizeHint(std::optional<unsigned> widthInM, std::optional<unsigned> heightInLines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSize buildSize(std::optional<unsigned> width, std::optional<unsigned> height, const QSize& base) const;

    std::optional<unsigned> m_sizeHintWidth;
    std::optional<unsigned> m_sizeHintHeight;
    std::optional<unsigned> m_minimumSizeHintWidth;
    std::optional<unsigned> m_minimumSizeHintHeight;
};

// A widget as high as one of the standard heights of the font metrics, optionally holding one
// child widget.
class NWIDGETS_EXPORT NMetricWidget : public QWidget {
    Q_OBJECT

public:
    explicit NMetricWidget(NFontMetrics::HeightType heightType, QWidget* parent = nullptr,
                           Qt::WindowFlags flags = Qt::WindowFlags());

    void setHeightType(NFontMetrics::HeightType heightType);
    void setMinSize(const QSize& size) { m_minSize = size; }
    void setExtraSize(const QSize& size) { m_extraSize = size; }
    // Call once: the widget gets one layout.
    void setChildWidget(QWidget* child, bool centred);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSize metricSize(const QSize& base) const;

    NFontMetrics::HeightType m_heightType;
    QSize m_minSize;
    // Deliberately -1 x -1 by default: the hint then lies one pixel inside the font measure.
    QSize m_extraSize;
};

// A common size hint for a group of widgets: each participant returns szHint() and
// minSzHint() from its own hints.
class NWIDGETS_EXPORT SameSizeController : public QObject {
    Q_OBJECT

public:
    enum SzHintMode { SzHint = 0, MinSzHint = 1 };
    using SizeFunction = std::function<QSize(SzHintMode)>;

    explicit SameSizeController(QObject* parent = nullptr);

    // The function gives the child's own hint, computed without the controller.
    void addChildInf(const SizeFunction& sizeFunction, const QPointer<QWidget>& child);
    // A child that does not consult the controller itself.
    void addUnaffectedChild(QWidget* child);
    void setSameSizeDirection(Qt::Orientations direction) { m_direction = direction; }

    QSize szHint(QSize own) const;
    QSize minSzHint(QSize own) const;

private:
    QSize commonHint(QSize own, SzHintMode mode) const;

    QList<SizeFunction> m_sizeFunctions;
    QList<QPointer<QWidget>> m_children;
    Qt::Orientations m_direction = Qt::Horizontal | Qt::Vertical;
};

// Invisible labels that take exactly the room of a text.
struct NWIDGETS_EXPORT NSpacerCreator {
    static QLabel* createSpacerLabel(const QString& text);
    static QLabel* createExpandingLabel(const QString& text);
};
