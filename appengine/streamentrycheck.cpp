#include "streamentrycheck.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
struct HexDigits
{
    bool is[256] = {};
    HexDigits()
    {
        for (const char* c = "0123456789abcdefABCDEF"; *c; ++c)
            is[static_cast<unsigned char>(*c)] = true;
    }
};
const HexDigits hexDigits;
constexpr int kMaxTimeDigits = 19; // qint64
} // namespace

bool StreamEntryCheck::timeLineEnded()
{
    qint64 t = 0;
    if (!StreamFormat::parseTime(m_time, m_timeLength, &t))
        return false;
    m_timeLength = 0;
    return true;
}

bool StreamEntryCheck::feed(const char* data, qint64 size)
{
    if (m_badOffset >= 0)
        return false;
    // A fault the index finds (a time going back) does not refuse the bytes: the caller
    // reads it from records().
    m_records.feed(data, size);
    for (qint64 i = 0; i < size; ++i) {
        if (m_line == Line::Values) {
            // Value lines are nearly all of a stream: skip over their digits at once.
            const qint64 start = i;
            while (i < size && hexDigits.is[static_cast<unsigned char>(data[i])])
                ++i;
            m_valueLength += int(std::min<qint64>(i - start, StreamFormat::kMaxValueDigits + 1));
            if (m_valueLength > StreamFormat::kMaxValueDigits) {
                m_badOffset = m_offset + i;
                return false;
            }
            if (i == size)
                break;
        }
        const char c = data[i];
        bool ok = true;
        if (m_line == Line::Time) {
            if (c == '\n') {
                ok = timeLineEnded();
                m_line = Line::Values;
                m_valueLength = 0;
            } else {
                ok = c >= '0' && c <= '9' && m_timeLength < kMaxTimeDigits;
                if (ok)
                    m_time[m_timeLength++] = c;
            }
        } else {
            // The digits were skipped above: only the line's end may follow them.
            ok = c == '\n';
            m_line = Line::Time;
        }
        if (!ok) {
            m_badOffset = m_offset + i;
            return false;
        }
    }
    m_offset += size;
    return true;
}

bool StreamEntryCheck::finish()
{
    m_records.finish();
    if (m_badOffset >= 0)
        return false;
    // A time line cut short at the very end is the tail of an interrupted write: the index
    // leaves it out, but its bytes must still be a time.
    if (m_line == Line::Time && m_timeLength > 0 && !timeLineEnded()) {
        m_badOffset = m_offset;
        return false;
    }
    return true;
}

QString StreamEntryCheck::error() const
{
    return QCoreApplication::translate("StreamEntryCheck", "not a universe stream (byte %1)")
        .arg(m_badOffset);
}
