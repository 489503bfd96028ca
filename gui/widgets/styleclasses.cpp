#include "styleclasses.h"

#include <QHash>

namespace {

struct StyleClassTable
{
    QHash<int, QString> names;
    QHash<QString, StyleClass> classes;

    StyleClassTable()
    {
        const std::pair<StyleClass, const char*> entries[] = {
            {StyleClass::HyperlinkButton, "hyperlinkButton"},
            {StyleClass::ModalButton, "modalButton"},
            {StyleClass::ModalAccentButton, "modalAccentButton"},
            {StyleClass::StopButton, "stopButton"},
            {StyleClass::SmallIcon, "smallIcon"},
            {StyleClass::MediumIcon, "mediumIcon"},
            {StyleClass::LargeIcon, "largeIcon"},
            {StyleClass::SubSectionLabel, "subSectionLabel"},
            {StyleClass::SectionLabel, "sectionLabel"},
            {StyleClass::TransparentSemiScrollArea, "transparentSemiScrollArea"},
        };
        for (const auto& [styleClass, name] : entries) {
            names.insert(static_cast<int>(styleClass), QLatin1String(name));
            classes.insert(QLatin1String(name), styleClass);
        }
    }
};

const StyleClassTable& table()
{
    static const StyleClassTable instance;
    return instance;
}

} // namespace

QString styleClassName(StyleClass styleClass)
{
    return table().names.value(static_cast<int>(styleClass));
}

StyleClass styleClassFromName(const QString& name)
{
    return table().classes.value(name, StyleClass::None);
}
