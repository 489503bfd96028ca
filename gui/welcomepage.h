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
class QuorvelAppEngine;
class LicenseDialog;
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

    explicit WelcomePage(QuorvelAppEngine* engine, QWidget* parent = nullptr);

    QAction* licencesAction() const { return m_licencesAction; }
    QAction* companionAction() const { return m_companionAction; }

    // The configured download page when it is http or https; empty otherwise.
    static QUrl companionDownloadUrl(VersionedSettings& settings);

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
    QString companionName() const;

    QuorvelAppEngine* m_engine;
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
