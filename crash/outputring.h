#pragma once

#include <QString>
#include <QStringList>

// Keeps the last 100 lines of the program's diagnostic output in fixed storage that the
// crash handler hands to the monitor without allocating.
namespace OutputRing {

// Any thread. Splits text into lines; each line is cut to the ring's line size.
void append(const QString& text);
// Any thread. Oldest first; for tests and diagnostics, not used by the crash handler.
QStringList lines();

// Main thread. Routes Qt messages through the ring, then on to the handler that was
// installed before; remove restores that handler.
void installMessageHandler();
void removeMessageHandler();

} // namespace OutputRing
