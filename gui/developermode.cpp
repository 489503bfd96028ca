#include "developermode.h"

namespace {
bool g_enabled = false;
}

bool DeveloperMode::isEnabled()
{
    return g_enabled;
}

void DeveloperMode::setEnabled(bool enabled)
{
    g_enabled = enabled;
}
