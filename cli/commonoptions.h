#pragma once

#include "argumentvalues.h"
#include "commandoption.h"
#include "dmxtypes.h"

#include <QVector>

#include <chrono>
#include <optional>

// The options that several commands share, each defined and read in one place so that
// their spelling, help and messages agree everywhere.
namespace Cli::CommonOptions {

enum class Presence
{
    Optional,
    Required,
};

enum class Protocols
{
    Receiving, // artnet, sacn and the random test source
    Network,   // artnet and sacn
};

// -p, --protocol.
CommandOption protocol(Protocols protocols, const char* description);
// The protocol where given; an error when it is required and missing or is not one of
// protocols. out is untouched when an optional protocol is not given.
ParseOutcome readProtocol(const ArgumentValues& values, Protocols protocols, Presence presence,
                          DmxProtocol* out);

// -u, --universes LIST (required).
CommandOption universes();
ParseOutcome readUniverses(const ArgumentValues& values, DmxProtocol protocol, bitvector* out);

// -i, --interface IFACE: an index, name or MAC address, matched when the command runs.
CommandOption networkInterface(const char* description);
ParseOutcome readInterface(const ArgumentValues& values, Presence presence, QString* out);

// -o, --output with the value's name the help uses (FILE, OUT).
CommandOption output(const QString& valueName, const char* description);
// An optional output may be left out but not given empty.
ParseOutcome readOutput(const ArgumentValues& values, Presence presence, QString* out);

// -f, --force and -q, --quiet, flags the parse reads with isSet.
CommandOption force(const char* description);
CommandOption quiet();

// --from TIME and --to TIME.
QVector<CommandOption> range(const char* fromDescription, const char* toDescription);
// Both read as times, --from before --to; when required, both must be given.
ParseOutcome readRange(const ArgumentValues& values, Presence presence,
                       std::optional<std::chrono::milliseconds>* from,
                       std::optional<std::chrono::milliseconds>* to);

} // namespace Cli::CommonOptions
