#include "nerritpalette.h"

#include "logging.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

NerritPaletteBase::NerritPaletteBase() : m_palette(QGuiApplication::palette()) {}

NerritPaletteBase::~NerritPaletteBase() = default;

std::optional<QPalette::ColorRole> NerritPaletteBase::qpaletteRoleFromName(const QString& name)
{
    static const QHash<QString, QPalette::ColorRole> roles = {
        {QStringLiteral("Window"), QPalette::Window},
        {QStringLiteral("WindowText"), QPalette::WindowText},
        {QStringLiteral("Base"), QPalette::Base},
        {QStringLiteral("AlternateBase"), QPalette::AlternateBase},
        {QStringLiteral("ToolTipBase"), QPalette::ToolTipBase},
        {QStringLiteral("ToolTipText"), QPalette::ToolTipText},
        {QStringLiteral("Text"), QPalette::Text},
        {QStringLiteral("Button"), QPalette::Button},
        {QStringLiteral("ButtonText"), QPalette::ButtonText},
        {QStringLiteral("BrightText"), QPalette::BrightText},
        {QStringLiteral("Light"), QPalette::Light},
        {QStringLiteral("Midlight"), QPalette::Midlight},
        {QStringLiteral("Dark"), QPalette::Dark},
        {QStringLiteral("Mid"), QPalette::Mid},
        {QStringLiteral("Shadow"), QPalette::Shadow},
        {QStringLiteral("Highlight"), QPalette::Highlight},
        {QStringLiteral("HighlightedText"), QPalette::HighlightedText},
        {QStringLiteral("Link"), QPalette::Link},
        {QStringLiteral("LinkVisited"), QPalette::LinkVisited},
    };
    const auto it = roles.constFind(name);
    if (it == roles.constEnd())
        return std::nullopt;
    return *it;
}

void NerritPaletteBase::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;

    static const QRegularExpression separator(QStringLiteral(",\\s"));
    QHash<QString, QColor> named;
    QStringList unknown;

    // A named colour from an earlier line, else a colour QColor reads ("#0080FF", "red").
    const auto resolve = [&named](const QString& text) {
        const auto it = named.constFind(text);
        return it != named.constEnd() ? *it : QColor(text);
    };
    const auto setRole = [&](const QString& name, QPalette::ColorGroup group, const QColor& colour) {
        if (setOwnRoleColour(name, group, colour))
            return;
        if (const auto role = qpaletteRoleFromName(name)) {
            m_palette.setBrush(group, *role, QBrush(colour));
            return;
        }
        if (!unknown.contains(name))
            unknown.append(name);
    };

    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList parts = line.split(separator, Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('#'))) {
            if (parts.size() < 2)
                continue; // a comment
            const QColor colour(parts.at(0));
            if (colour.isValid() && !named.contains(parts.at(1)))
                named.insert(parts.at(1), colour);
            continue;
        }
        if (parts.size() < 2)
            continue;
        const QColor all = resolve(parts.at(1));
        if (all.isValid())
            setRole(parts.at(0), QPalette::All, all);
        if (parts.size() > 2) {
            const QColor disabled = resolve(parts.at(2));
            if (disabled.isValid())
                setRole(parts.at(0), QPalette::Disabled, disabled);
        }
    }
    if (!unknown.isEmpty())
        qCWarning(lcStyle) << "Unknown role names ignored in" << path << ":"
                           << unknown.join(QStringLiteral(", "));
}
