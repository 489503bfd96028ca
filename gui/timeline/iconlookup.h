#pragma once

#include <QIcon>
#include <QString>

#include <functional>

// Icons of the timeline's actions are looked up by name ("play", "pause", "stop",
// "fast_forward", "rewind", "undo", "redo", "commit", "cancel", "trim"). The application
// style installs its own lookup; until then a plain lookup from the icon theme and the
// widget style's standard pixmaps serves. GUI thread only.
using IconLookup = std::function<QIcon(const QString& name)>;

// Installs the lookup; an empty function restores the plain one. The caller refreshes
// the icons afterwards (updateIcons on the player and the trim state).
void setIconLookup(IconLookup lookup);

QIcon lookupIcon(const QString& name);
