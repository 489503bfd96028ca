#include "kitaccessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

QAccessibleInterface* kitInterface(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("NumberWidget"))
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    if (className == QLatin1String("PopoverWidget"))
        return new QAccessibleWidget(widget, QAccessible::Pane);
    return nullptr;
}

} // namespace

void installKitAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(&kitInterface);
        return true;
    }();
    Q_UNUSED(installed)
}
