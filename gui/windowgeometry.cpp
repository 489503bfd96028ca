#include "windowgeometry.h"

#include "screenscale.h"
#include "versionedsettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

QRect primaryArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QRect areaOf(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    return screen ? screen->availableGeometry() : primaryArea();
}

bool onSomeScreen(const QRect& rect)
{
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&rect](const QScreen* s) { return s->availableGeometry().intersects(rect); });
}

QSize scaledDefaultSize()
{
    return QSize(ScreenScale::scaled(1024), ScreenScale::scaled(768));
}

} // namespace

QString WindowGeometry::group(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("Geometry/")
                          : QStringLiteral("Geometry/") + name + QLatin1Char('/');
}

QRect WindowGeometry::defaultMainWindowRect()
{
    const QRect area = primaryArea();
    const QSize size = scaledDefaultSize().boundedTo(area.size());
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, area);
}

void WindowGeometry::restore(QWidget* widget, const QString& name, const QRect& defaultRect,
                             VersionedSettings& settings, QWidget* reference)
{
    const QString prefix = group(name);
    QRect rect = defaultRect;
    if (rect.isEmpty()) {
        QSize size = widget->sizeHint();
        if (!size.isValid())
            size = scaledDefaultSize();
        const QWidget* ref = reference ? reference : widget->parentWidget();
        const QRect area = ref ? areaOf(ref) : primaryArea();
        rect = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size.boundedTo(area.size()), area);
    }
    rect.moveTopLeft(settings.value(prefix + QStringLiteral("Position"), rect.topLeft()).toPoint());
    rect.setSize(settings.value(prefix + QStringLiteral("Size"), rect.size()).toSize());
    const bool maximised = settings.value(prefix + QStringLiteral("Maximised"), false).toBool();

    // A monitor that was removed must not leave the window out of reach.
    if (!onSomeScreen(rect))
        rect.moveCenter(primaryArea().center());
    widget->move(rect.topLeft());
    widget->resize(rect.size());

    if (const QWidget* parent = widget->parentWidget()) {
        const QWidget* parentWindow = parent->window();
        if (!areaOf(parentWindow).intersects(widget->geometry())) {
            QRect centred = widget->geometry();
            centred.moveCenter(parentWindow->geometry().center());
            widget->move(centred.topLeft());
        }
    }
    if (maximised)
        widget->setWindowState(widget->windowState() | Qt::WindowMaximized);
}

void WindowGeometry::save(const QWidget* widget, const QString& name, VersionedSettings& settings)
{
    const QString prefix = group(name);
    // The normal geometry, so that a maximised window comes back to its former size.
    const bool maximised = widget->isMaximized();
    const QRect rect = maximised ? widget->normalGeometry() : widget->geometry();
    settings.setValue(prefix + QStringLiteral("Position"), maximised ? rect.topLeft() : widget->pos());
    settings.setValue(prefix + QStringLiteral("Size"), rect.size());
    settings.setValue(prefix + QStringLiteral("Maximised"), maximised);
}
