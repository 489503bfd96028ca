#include "recordingexport.h"

#include <QByteArray>
#include <QIODevice>

#include <map>

namespace RecordingExport {

namespace {

void appendMilliseconds(QByteArray& line, qint64 ns)
{
    line += QByteArray::number(ns / 1000000);
    line += '.';
    line += QByteArray::number((ns % 1000000) / 1000).rightJustified(3, '0');
}

} // namespace

bool writeCsv(RecordSource& source, qint64 fromNs, qint64 toNs, const UniverseNumber& number,
              CsvLayout layout, QIODevice& out)
{
    QByteArray header("time_ms,universe");
    if (layout == CsvLayout::Changes) {
        header += ",channel,value";
    } else {
        for (int c = 1; c <= kDmxChannels; ++c)
            header += ",ch" + QByteArray::number(c);
    }
    if (out.write(header + '\n') < 0 || !source.rewind(fromNs, toNs))
        return false;
    std::map<UniverseIndex, std::array<quint8, kDmxChannels>> previous;
    StoredRecord r;
    QByteArray rows;
    while (source.next(&r)) {
        QByteArray prefix;
        appendMilliseconds(prefix, r.timeNs);
        prefix += ',' + QByteArray::number(number(r.universe));
        if (layout == CsvLayout::Wide) {
            rows += prefix;
            for (quint8 v : r.values)
                rows += ',' + QByteArray::number(v);
            rows += '\n';
        } else {
            const auto last = previous.find(r.universe);
            for (int c = 0; c < kDmxChannels; ++c) {
                if (last != previous.end() && last->second[size_t(c)] == r.values[size_t(c)])
                    continue;
                rows += prefix + ',' + QByteArray::number(c + 1) + ',' +
                        QByteArray::number(r.values[size_t(c)]) + '\n';
            }
            previous[r.universe] = r.values;
        }
        if (rows.size() > (1 << 16)) {
            if (out.write(rows) != rows.size())
                return false;
            rows.clear();
        }
    }
    return out.write(rows) == rows.size();
}

bool writeOlaShow(RecordSource& source, qint64 fromNs, qint64 toNs, const UniverseNumber& number,
                  QIODevice& out)
{
    if (out.write("OLA Show\n") < 0 || !source.rewind(fromNs, toNs))
        return false;
    StoredRecord r;
    QByteArray text;
    bool first = true;
    qint64 lastMs = 0;
    while (source.next(&r)) {
        const qint64 ms = r.timeNs / 1000000;
        if (!first)
            text += QByteArray::number(ms - lastMs) + '\n';
        first = false;
        lastMs = ms;
        text += QByteArray::number(number(r.universe)) + ' ';
        for (int c = 0; c < r.count; ++c) {
            if (c)
                text += ',';
            text += QByteArray::number(r.values[size_t(c)]);
        }
        text += '\n';
        if (text.size() > (1 << 16)) {
            if (out.write(text) != text.size())
                return false;
            text.clear();
        }
    }
    return out.write(text) == text.size();
}

} // namespace RecordingExport
