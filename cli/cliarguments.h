#pragma once

#include "dmxtypes.h"
#include "networkinterfaces.h"
#include "recordconditions.h"
#include "recordingsettings.h"
#include "universenumbers.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// Reading the command line of quorvel-cli. Every function here is pure (no I/O, no
// settings, no network), so the rules can be checked as tables; they refuse exactly what
// the new-recording dialog refuses.
namespace Cli {

enum ExitCode
{
    ExitOk = 0,      // saved (or the command did its work)
    ExitFailure = 1, // something the user must fix: no socket, interface down, file errors
    ExitUsage = 2,   // wrong arguments
    ExitNothingRecorded = 3,
};

// "artnet", "sacn" or "random", in any case.
std::optional<DmxProtocol> parseProtocol(const QString& text);

// A list such as "1-4, 8, 10" (numbers and ranges, a range may run downwards), holding 1
// to 16 universes. The set of indexes, or no value with a message in error.
std::optional<bitvector> parseUniverseList(const QString& text, DmxProtocol protocol, QString* error);

struct ChannelCondition
{
    UniverseIndex universe = 0;
    quint16 channel = 0; // 0-based
    ChannelValueOperator op = ChannelValueOperator::EqualTo;
    quint8 value = 0;
};

// "U:C<op>V": universe number, channel 1 to 512, operator =, > or <, value 0 to 255. A
// comparison no value can meet (> 255, < 0) is refused.
std::optional<ChannelCondition> parseChannelCondition(const QString& text, DmxProtocol protocol,
                                                      QString* error);

// "immediately" or a channel condition.
bool parseStartCondition(const QString& text, DmxProtocol protocol, StartRecordCondition* out,
                         QString* error);
// "user", "after:TIME" (more than 0, at most 30 minutes) or a channel condition.
bool parseStopCondition(const QString& text, DmxProtocol protocol, StopRecordCondition* out, QString* error);

// A time as the new-recording dialog's duration field reads it (90, 3m30s, 1:30.5, 13000);
// no value for an empty or unreadable text.
std::optional<std::chrono::milliseconds> parseTime(const QString& text);

// "aa:bb:cc:dd:ee:ff", with ":" or "-" between the bytes, any case.
std::optional<MacAddress> parseMacAddress(const QString& text);

// The interface that text names: an index, a name or a MAC, tried in that order; -1 when
// none matches.
int findInterface(const QString& text, const QList<NetworkInterfaceInfo>& interfaces);
// The interface whose MAC the preferences hold, else the first connected one; -1 when
// neither exists.
int defaultInterface(const QList<NetworkInterfaceInfo>& interfaces, quint64 preferredMac);

struct RecordOptions
{
    DmxProtocol protocol = DmxProtocol::None;
    bitvector universes = bitvector(kUniverseCount);
    QString interfaceText; // empty: the preferred or the first connected interface
    StartRecordCondition start;
    StopRecordCondition stop;
    QString description;
    QString output; // empty: a name made from the start time
    TakeMode takes = TakeMode::Single;
    bool force = false;
    bool quiet = false;
};

struct InfoOptions
{
    QString file;
    bool json = false;
    bool stats = false; // the network statistics as tables
};

struct ValuesOptions
{
    QString file;
    QString universe; // read once the file tells the protocol
    std::chrono::milliseconds at{0};
};

struct TrimOptions
{
    QString file;
    std::chrono::milliseconds from{0};
    std::chrono::milliseconds to{0};
    QString output;
    bool force = false;
};

struct RecoverOptions
{
    bool list = false; // --list: what can be recovered
    bool json = false;
    QString id; // else: the recording to recover
    QString output;
    bool force = false;
    // --protocol: for a recording whose metadata was lost; None when not given.
    DmxProtocol protocol = DmxProtocol::None;
};

struct PlayOptions
{
    QString file;
    DmxProtocol protocol = DmxProtocol::None; // ArtNet or Sacn
    QString interfaceText;
    double rate = 1.0;
    std::optional<std::chrono::milliseconds> from;
    std::optional<std::chrono::milliseconds> to;
    bool loop = false;
    QString map; // read once the file tells its protocol
    int priority = 100;
    bool broadcast = false;
    bool quiet = false;
};

enum class ExportFormat
{
    Csv,
    Ola,
};

struct ExportOptions
{
    QString file;
    ExportFormat format = ExportFormat::Csv;
    QString output;
    std::optional<std::chrono::milliseconds> from;
    std::optional<std::chrono::milliseconds> to;
    bool wide = false;
    bool force = false;
};

// A playback rate: a number from 0.1 to 10, optionally followed by "x".
std::optional<double> parseRate(const QString& text);

enum class ParseStatus
{
    Ok,
    Help,  // --help was given: print the command's help, exit 0
    Error, // wrong arguments: print error, exit 2
};

struct ParseOutcome
{
    ParseStatus status = ParseStatus::Ok;
    QString error;
};

// Each takes the arguments after the command's name; each is defined in its command's
// file in cli/commands/.
ParseOutcome parseRecordArguments(const QStringList& args, RecordOptions* out);
ParseOutcome parseInfoArguments(const QStringList& args, InfoOptions* out);
ParseOutcome parseValuesArguments(const QStringList& args, ValuesOptions* out);
ParseOutcome parseTrimArguments(const QStringList& args, TrimOptions* out);
ParseOutcome parseInterfacesArguments(const QStringList& args);
ParseOutcome parseRecoverArguments(const QStringList& args, RecoverOptions* out);
ParseOutcome parsePlayArguments(const QStringList& args, PlayOptions* out);
ParseOutcome parseExportArguments(const QStringList& args, ExportOptions* out);

} // namespace Cli
