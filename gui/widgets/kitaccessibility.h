#pragma once

// Gives the kit's custom-painted widgets an accessible role of their own (a number is
// static text, a popover a pane) instead of the plain widget's "client". Installed once,
// by the first such widget. GUI thread only.
void installKitAccessibility();
