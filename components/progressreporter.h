#pragma once

#include <QtGlobal>

// Receives the progress of long file work (packing, unpacking) as steps that begin,
// advance by units and end. Steps do not nest across operations: each operation begins
// and ends its own. Called on the thread that runs the operation.
class ProgressReporter
{
public:
    virtual ~ProgressReporter() = default;

    virtual void stepBegun() = 0;
    virtual void stepAdvanced(int units) = 0;
    virtual void stepEnded() = 0;
    // Asked between units: true stops the operation, which then fails and leaves what it
    // was writing uncommitted. May be asked from the operation's thread while another
    // thread sets it, so an implementation keeps it atomic.
    virtual bool isCancelled() const { return false; }
    // Reading work: its input device has been read up to position (bytes from the
    // device's start), so a caller that knows the input's size can show the share read.
    // Called often, on the operation's thread.
    virtual void inputPositionReached(qint64 position) { Q_UNUSED(position) }
};
