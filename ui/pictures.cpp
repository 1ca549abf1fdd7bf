/*
 * Loads a named picture from the program's resources and draws it stretched into a rectangle. With
 * PELMORA_PNG_PICTURES defined it reads a PNG image and scales it smoothly; otherwise it parses an
 * SVG document. Both public functions call UsePictures before reading. PictureIcon reads the file
 * once and draws it at each requested size.
 */
#include "ui/pictures.h"

#include "ui/toolkit.h"

#include <QPixmap>
#include <QString>

#ifdef PELMORA_PNG_PICTURES
#include <QImage>
#else
#include <QSvgRenderer>
#endif

namespace pelmora::ui {

namespace {

#ifdef PELMORA_PNG_PICTURES
using Picture = QImage;
Picture ReadPicture(const char* name) {
    return QImage(QStringLiteral(":/pelmora/%1.png").arg(QLatin1String(name)));
}
void Draw(QPainter& painter, const Picture& image, const QRectF& box) {
    // The smoothing hint is set only for this draw; save and restore leave the caller's painter as
    // it was.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, image);
    painter.restore();
}
#else
// The parsed document, drawn as often as the caller needs.
struct Picture {
    explicit Picture(const QString& path) : svg(path) {}
    // It is mutable because QSvgRenderer::render is not const, while Draw receives the picture by
    // const reference.
    mutable QSvgRenderer svg;
};
Picture ReadPicture(const char* name) {
    return Picture(QStringLiteral(":/pelmora/%1.svg").arg(QLatin1String(name)));
}
void Draw(QPainter& painter, const Picture& picture, const QRectF& box) {
    picture.svg.render(&painter, box);
}
#endif

} // namespace

void PaintPicture(QPainter& painter, const char* name, const QRectF& box) {
    UsePictures();
    Draw(painter, ReadPicture(name), box);
}

QIcon PictureIcon(const char* name, std::initializer_list<int> sizes) {
    UsePictures();
    const Picture picture = ReadPicture(name);
    QIcon icon;
    for (int size : sizes) {
        QPixmap pixmap(size, size);
        // A new pixmap's contents are undefined, so it is cleared first; parts the picture leaves
        // undrawn stay transparent.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        Draw(painter, picture, QRectF(0, 0, size, size));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace pelmora::ui
