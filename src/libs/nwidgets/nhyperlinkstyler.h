#pragma once

#include <QColor>
#include <QWidget>

#include "nwidgets_export.h"

// A short-lived probe that the application style sheet styles through its class name, so
// the link colours of the sheet can be copied into the application palette.
class NWIDGETS_EXPORT NHyperLinkStyler : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor hyperLinkColor READ getHyperLinkColor WRITE setHyperLinkColor)
    Q_PROPERTY(QColor hyperLinkVisitedColor READ getHyperLinkVisitedColor WRITE setHyperLinkVisitedColor)

public:
    ~NHyperLinkStyler() override;

    QColor getHyperLinkColor() const { return m_link; }
    void setHyperLinkColor(const QColor& c) { m_link = c; }
    QColor getHyperLinkVisitedColor() const { return m_visited; }
    void setHyperLinkVisitedColor(const QColor& c) { m_visited = c; }

    // Copies the sheet's link colours into the Link and LinkVisited roles of the application palette.
    static void updateApplicationPalette();

private:
    NHyperLinkStyler();

    QColor m_link;
    QColor m_visited;
};
