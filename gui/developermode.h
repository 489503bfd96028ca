#pragma once

// Set from the command line ("-d", "--developer"); the main window then offers the
// test-crash shortcut. GUI thread only.
namespace DeveloperMode {
bool isEnabled();
void setEnabled(bool enabled);
} // namespace DeveloperMode
