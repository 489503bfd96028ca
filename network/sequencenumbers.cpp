/*
 * Classifies a received sequence number against the last accepted one, under Art-Net or sACN
 * rules. It returns a verdict, the count of numbers skipped, and the value to remember as last.
 */
#include "sequencenumbers.h"

namespace {
// Forward distances of half the range or more read as packets from the past.
constexpr int kArtNetHalfRange = 128;
// Under sACN, a difference of 0 down to -19 is late; -20 or beyond is a restart.
constexpr int kSacnLateWindow = 20;
} // namespace

SequenceStep stepSequence(SequenceRule rule, int last, quint8 received)
{
    if (rule == SequenceRule::ArtNet) {
        if (received == 0)
            return {SequenceVerdict::Unused, 0, -1};
        if (last <= 0 || last > 255)
            return {SequenceVerdict::First, 0, received};
        // 1 to 255 form a ring of 255 numbers.
        const int forward = (int(received) - last + 255) % 255;
        if (forward == 1)
            return {SequenceVerdict::InOrder, 0, received};
        if (forward == 0 || forward >= kArtNetHalfRange)
            return {SequenceVerdict::Late, 0, last};
        return {SequenceVerdict::Jump, forward - 1, received};
    }
    if (last < 0 || last > 255)
        return {SequenceVerdict::First, 0, received};
    // Signed 8-bit difference: last 250 and received 3 give 9, a Jump of 8; last 10 and received 5
    // give -5, late.
    const int diff = int(qint8(quint8(received - quint8(last))));
    if (diff <= 0 && diff > -kSacnLateWindow)
        return {SequenceVerdict::Late, 0, last};
    if (diff <= -kSacnLateWindow)
        return {SequenceVerdict::Restart, 0, received};
    if (diff == 1)
        return {SequenceVerdict::InOrder, 0, received};
    return {SequenceVerdict::Jump, diff - 1, received};
}
