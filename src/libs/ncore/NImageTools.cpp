#include "NImageTools.h"

#include <QDebug>
#include <QPainter>

namespace NImageTools {

void centerPixmapOnPixmap(QPixmap& target, const QPixmap& source) {
    if (target.width() < source.width() || target.height() < source.height())
        qWarning() << "NImageTools::centerPixmapOnPixmap - trying to center larger image on smaller.";
    if (target.size() == source.size()) {
        target = source;
        return;
    }
    QPainter painter(&target);
    painter.drawPixmap((target.width() - source.width()) / 2, (target.height() - source.height()) / 2,
                       source);
    painter.end();
}

QPixmap transparantScalePixmap(const QPixmap& pixmap, const QSize& size) {
    if (pixmap.size() == size) return pixmap;
    QPixmap fitted = pixmap;
    if (pixmap.width() > size.width() || pixmap.height() > size.height())
        fitted = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap result(size);
    result.fill(Qt::transparent);
    centerPixmapOnPixmap(result, fitted);
    return result;
}

}  // namespace NImageTools
