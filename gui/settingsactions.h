#pragma once

class QAction;
class QObject;
class QuorvelPreferences;
class RecentFilesModel;

// Widgets-side pieces of the headless preferences and recent-files model.

// The checkable theme toggle (data: the preference id), registered with the
// preferences; toggling it switches between the light and dark theme.
QAction* createThemeToggleAction(QuorvelPreferences& preferences, QObject* parent);

// Gives the model's browse row its icon.
void setRecentFilesBrowseIcon(RecentFilesModel& model);
