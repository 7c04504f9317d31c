/*
 * Renders an SVG resource into a transparent, antialiased pixmap for a given device pixel ratio.
 * When no size or ratio is given, it uses the SVG's own size and the application's ratio, or 1.0
 * when there is no application object.
 */
#include "ui/artwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace arvento::ui {

QPixmap Picture(const QString& resource, QSize size, qreal devicePixelRatio)
{
    QSvgRenderer renderer(resource);
    if (!size.isValid())
        size = renderer.defaultSize();
    if (devicePixelRatio <= 0)
        devicePixelRatio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixmap is allocated in device pixels, so a 16x16 picture at ratio 2 gets 32x32 pixels;
    // setting the ratio afterwards makes it paint at 16x16 again.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon IconFrom(const QString& resource)
{
    return QIcon(resource);
}

} // namespace arvento::ui
