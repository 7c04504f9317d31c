#pragma once
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace arvento::ui {

// A picture from the program's SVG resources, drawn at its natural size (or the
// given one) for the device pixel ratio, so it is crisp at any scale.
QPixmap Picture(const QString& resource, QSize size = QSize(), qreal devicePixelRatio = 0);
// An icon that renders the SVG afresh for every size asked for.
QIcon IconFrom(const QString& resource);

} // namespace arvento::ui
