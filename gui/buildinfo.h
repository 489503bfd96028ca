#pragma once

#include <QString>

// Facts fixed when the program was built: the source revision and the build's date and
// time (UTC; SOURCE_DATE_EPOCH when the build set it).
namespace BuildInfo {

// The commit the program was built from; "unknown" outside a checkout.
QString revision();
// yyyy-MM-dd
QString date();
// HH:mm:ss
QString time();
int year();

} // namespace BuildInfo
