/*
 * Builds the widget-side objects for the preferences and the recent-files model. The theme toggle
 * is a checkable action tagged with the Theme id, wired to toggleTheme and registered with the
 * preferences under that id. The other function gives the model's browse row its icon.
 */
#include "settingsactions.h"

#include "quorvelpreferences.h"
#include "recentfiles.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>

QAction* createThemeToggleAction(QuorvelPreferences& preferences, QObject* parent)
{
    auto* action = new QAction(parent);
    action->setCheckable(true);
    action->setData(uint(QuorvelPreferences::Theme));
    action->setToolTip(QCoreApplication::translate("Preferences", "Toggle theme"));
    action->setIcon(QIcon(QStringLiteral("tvrn:/icons/theme.svg")));
    QObject::connect(action, &QAction::toggled, &preferences, &QuorvelPreferences::toggleTheme);
    preferences.setAction(QuorvelPreferences::Theme, action);
    return action;
}

void setRecentFilesBrowseIcon(RecentFilesModel& model)
{
    model.setBrowseIcon(QIcon(RecentFilesModel::kBrowseIconPath));
}
