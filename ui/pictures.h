// The program's pictures (the window icon, the logo) drawn into a box: from the SVG files where
// the toolkit draws SVG, from PNG files made of them at build time where it does not (Windows).
#pragma once

#include <QIcon>
#include <QPainter>
#include <QRectF>

#include <initializer_list>

namespace pelmora::ui {

// `name` is "icon" or "logo"; the picture is stretched to the box.
void PaintPicture(QPainter& painter, const char* name, const QRectF& box);

// An icon of the picture drawn at each of the sizes (square), from one reading of its file.
QIcon PictureIcon(const char* name, std::initializer_list<int> sizes);

} // namespace pelmora::ui
