#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

// The icon of a base name from "tvrn:/icons/": for each mode the file with its suffix,
// Normal "_normal.svg", Disabled "_disabled.svg", Active "_hover.svg" (Off state);
// other modes are ignored.
QIcon quorvelIcon(const QString& baseName, const QList<QIcon::Mode>& modes);

// Every base name the recorder builds themed icons from (each theme has their files).
const QStringList& quorvelIconNames();

// The file quorvelIcon uses for baseName in mode; empty for a mode without a file.
QString quorvelIconPath(const QString& baseName, QIcon::Mode mode);
