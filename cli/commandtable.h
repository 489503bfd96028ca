#pragma once

#include "command.h"

#include <QVector>

namespace Cli {

// Every command of quorvel-cli, in the order the overview lists them.
const QVector<Command>& commandTable();
// The command of that name; null for none.
const Command* findCommand(const QString& name);

} // namespace Cli
