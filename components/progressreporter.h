#pragma once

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
};
