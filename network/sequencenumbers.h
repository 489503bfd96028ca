#pragma once

#include <QtGlobal>

// How a sender's sequence numbers run.
enum class SequenceRule
{
    // E1.31: 0 to 255 and round again; a number behind the last by 1 to 19 (or equal to
    // it) is out of order, one behind by 20 or more starts the count again.
    Sacn,
    // ArtDmx: 1 to 255 and round again to 1; 0 means the sender does not number its packets.
    ArtNet,
};

enum class SequenceVerdict
{
    First,   // nothing to compare with yet
    InOrder, // the next number
    Jump,    // numbers were skipped: packets lost on the way
    Late,    // behind the last one, or the same again: a sequence error
    Restart, // far behind: the sender began again
    Unused,  // Art-Net 0: not numbered
};

struct SequenceStep
{
    SequenceVerdict verdict = SequenceVerdict::First;
    int skipped = 0; // numbers skipped, for a Jump
    // The number the next one is compared with; -1 for none. A late packet leaves the
    // last number as it was, so one straggler counts once, not twice.
    int last = -1;
};

// Judges a received sequence number against the last one kept (-1: none). Pure.
SequenceStep stepSequence(SequenceRule rule, int last, quint8 received);
