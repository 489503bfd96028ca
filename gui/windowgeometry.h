#pragma once

#include <QRect>
#include <QString>

class QWidget;
class VersionedSettings;

// Remembers where a window was, under "Geometry/<name>/" in the versioned settings.
// GUI thread only.
namespace WindowGeometry {

// The settings group for name ("Geometry/" alone for an empty name).
QString group(const QString& name);

// Places widget where it was saved, else at defaultRect (an empty one: the size hint
// centred on the reference's screen). A place that lies on no screen any more is moved to
// the primary screen's centre; a saved maximised state is restored.
void restore(QWidget* widget, const QString& name, const QRect& defaultRect, VersionedSettings& settings,
             QWidget* reference = nullptr);

void save(const QWidget* widget, const QString& name, VersionedSettings& settings);

// min(available, 1024 x 768 scaled) centred in the primary screen's available area.
QRect defaultMainWindowRect();

} // namespace WindowGeometry
