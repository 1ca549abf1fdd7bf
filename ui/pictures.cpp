#include "ui/pictures.h"

#include "ui/toolkit.h"

#include <QString>

#ifdef PELMORA_PNG_PICTURES
#include <QImage>
#else
#include <QSvgRenderer>
#endif

namespace pelmora::ui {

void PaintPicture(QPainter& painter, const char* name, const QRectF& box) {
    UsePictures();
#ifdef PELMORA_PNG_PICTURES
    const QImage image(QStringLiteral(":/pelmora/%1.png").arg(QLatin1String(name)));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, image);
    painter.restore();
#else
    QSvgRenderer svg(QStringLiteral(":/pelmora/%1.svg").arg(QLatin1String(name)));
    svg.render(&painter, box);
#endif
}

} // namespace pelmora::ui
