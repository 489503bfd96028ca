#include "buildinfo.h"

#include "buildinfo_generated.h"

namespace BuildInfo {

QString revision()
{
    return QStringLiteral(QUORVEL_BUILD_REVISION);
}

QString date()
{
    return QStringLiteral(QUORVEL_BUILD_DATE);
}

QString time()
{
    return QStringLiteral(QUORVEL_BUILD_TIME);
}

int year()
{
    return QUORVEL_BUILD_YEAR;
}

} // namespace BuildInfo
