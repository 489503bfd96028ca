#pragma once

#include "translatablewidget.h"

#include <QUrl>
#include <QWidget>

class NotificationsBrowser;
class QAction;
class QLabel;
class QListView;
class QModelIndex;
class QToolButton;
class LicenseDialog;
class RecentFiles;
class RecentFilesModel;
class VersionChecker;
class VersionedSettings;

// Page 0 of the main window: New and Open, the recent recordings, the theme and help
// buttons on the left; a greeting, the notifications from the feed and the build's version
// information on the right. GUI thread only.
class WelcomePage : public TranslatableWidget<QWidget>
{
    Q_OBJECT
public:
    // Settings key of the companion application's download page; without an http or https
    // address there the install action stays hidden.
    static const QString kCompanionDownloadKey;
    // Settings key of the companion application's name; empty when none is named.
    static const QString kCompanionNameKey;

    // The commands the page offers; they stay their owner's.
    struct Commands
    {
        QAction* newRecording = nullptr;
        QAction* openRecording = nullptr;
        QAction* theme = nullptr;
        QAction* help = nullptr;
    };

    // settings and recentFiles must outlive the page.
    WelcomePage(VersionedSettings& settings, RecentFiles* recentFiles, const Commands& commands,
                QWidget* parent = nullptr);

    QAction* licencesAction() const { return m_licencesAction; }
    QAction* companionAction() const { return m_companionAction; }

    // The configured download page when it is http or https; empty otherwise.
    static QUrl companionDownloadUrl(VersionedSettings& settings);
    // The companion application's configured name; empty unless a setting names it.
    static QString companionName(VersionedSettings& settings);

protected:
    bool event(QEvent* event) override;
    void retranslate() override;

private:
    QWidget* createLeftPanel();
    QWidget* createRightColumn();
    void reloadLogo();
    void updateRecentListHeight();
    void openRecent(const QModelIndex& index);
    void showNotifications();
    void showLicences();
    // The configured name, else the download page's host.
    QString shownCompanionName() const;

    VersionedSettings& m_settings;
    Commands m_commands;
    QUrl m_companionUrl;
    QAction* m_licencesAction;
    QAction* m_companionAction;
    RecentFilesModel* m_recentModel;
    VersionChecker* m_versionChecker = nullptr;
    LicenseDialog* m_licenceDialog = nullptr;

    QLabel* m_logo = nullptr;
    QLabel* m_startLabel = nullptr;
    QLabel* m_recentLabel = nullptr;
    QListView* m_recentList = nullptr;
    QLabel* m_welcomeLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLabel* m_notificationsLabel = nullptr;
    NotificationsBrowser* m_notifications = nullptr;
    QLabel* m_revisionLabel = nullptr;
    QLabel* m_builtLabel = nullptr;
    QLabel* m_ownerLabel = nullptr;
};
