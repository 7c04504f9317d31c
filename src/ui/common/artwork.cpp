/*
 * Renders SVG resources into pixmaps sized for a device pixel ratio, and wraps resource paths as
 * icons. Before either reads a resource, it makes sure the resources compiled into the library are
 * registered.
 */
#include "ui/common/artwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

// The resources live in a static library: referencing them keeps the linker
// from dropping them.
static void initArtworkResources()
{
    // The static local's initialiser runs once, so the resources are registered on the first
    // Picture or IconFrom call and never again.
    static const bool done = [] {
        Q_INIT_RESOURCE(arvento);
        return true;
    }();
    (void)done;
}

namespace arvento::ui {

QPixmap Picture(const QString& resource, QSize size, qreal devicePixelRatio)
{
    initArtworkResources();
    QSvgRenderer renderer(resource);
    if (!size.isValid())
        size = renderer.defaultSize();
    if (devicePixelRatio <= 0)
        devicePixelRatio = qApp ? qApp->devicePixelRatio() : 1.0;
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
    initArtworkResources();
    return QIcon(resource);
}

} // namespace arvento::ui
