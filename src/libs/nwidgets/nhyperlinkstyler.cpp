#include "nhyperlinkstyler.h"

#include <QApplication>
#include <QPalette>
#include <memory>

NHyperLinkStyler::NHyperLinkStyler() : QWidget(nullptr) {}

NHyperLinkStyler::~NHyperLinkStyler() = default;

void NHyperLinkStyler::updateApplicationPalette() {
    QPalette palette = QApplication::palette();
    std::unique_ptr<NHyperLinkStyler> probe(new NHyperLinkStyler);
    probe->ensurePolished();
    palette.setBrush(QPalette::All, QPalette::Link, QBrush(probe->getHyperLinkColor()));
    palette.setBrush(QPalette::All, QPalette::LinkVisited, QBrush(probe->getHyperLinkVisitedColor()));
    QApplication::setPalette(palette);
}
