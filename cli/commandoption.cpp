/*
 * Derives an option's typed spellings and help synopsis: one-letter names take one dash, longer
 * ones two, and a value name follows.
 */
#include "commandoption.h"

namespace Cli {

QStringList CommandOption::spellings() const
{
    QStringList list;
    for (const QString& name : names)
        list << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    return list;
}

QString CommandOption::synopsis() const
{
    const QString text = spellings().join(QStringLiteral(", "));
    return valueName.isEmpty() ? text : text + QLatin1Char(' ') + valueName;
}

} // namespace Cli
