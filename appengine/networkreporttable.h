#pragma once

#include "dmxtypes.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QStringList>
#include <QVector>

// A recording's "network" report (see NetworkReport) as tables of text, the same for the
// command line and the window. Pure; any thread.
class NetworkReportTable
{
    Q_DECLARE_TR_FUNCTIONS(NetworkReportTable)
public:
    enum class Part
    {
        Universes, // frames, mean and fastest rate, largest gap, sources
        Sources,   // every sender heard with its figures
        Events,    // senders joining, terminating and timing out
        Dropped,   // datagrams not recorded, by reason
    };

    QStringList header;
    QVector<QStringList> rows;

    static NetworkReportTable make(const QJsonObject& network, DmxProtocol protocol, Part part);
    // A sender as people tell it apart: its name, else its CID or address.
    static QString senderLabel(const QJsonObject& sender);
    // The reason key as a text ("too_short" -> "too short").
    static QString reasonText(const QString& key);
    // The universe's rate and source count for an indicator ("44 fps, 2 sources").
    static QString universeSummary(const QJsonObject& universe);
    // More than one sender sends now, or sequence numbers were skipped or came late.
    static bool needsAttention(const QJsonObject& universe);
    // The universe entry of an index; empty when the report has none.
    static QJsonObject universe(const QJsonObject& network, int index);
};
