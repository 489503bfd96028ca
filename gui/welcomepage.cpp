#include "welcomepage.h"

#include "borderedwidget.h"
#include "buildinfo.h"
#include "fileopenedevent.h"
#include "korrintoolbutton.h"
#include "licensedialog.h"
#include "notificationsbrowser.h"
#include "quorvelfonts.h"
#include "recentfiles.h"
#include "recordingslistdelegate.h"
#include "versionchecker.h"
#include "versionedsettings.h"
#include "versionnumber.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

const QString WelcomePage::kCompanionDownloadKey = QStringLiteral("Preference/System/CompanionDownloadUrl");
const QString WelcomePage::kCompanionNameKey = QStringLiteral("Preference/System/CompanionName");

namespace {
const int kPanelSide = 47;
const int kSectionGap = 44;
const int kBoxMargin = 30;
const QSize kLogoMaximum(260, 120);

using Role = QuorvelStyle::ColourRole;

QLabel* sectionLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("subSectionLabel"));
    label->setFont(quorvelFont(FontWeight::Bold, 2));
    return label;
}

KorrinToolButton* actionButton(QAction* action, QWidget* parent)
{
    auto* button = new KorrinToolButton(parent);
    button->setDefaultAction(action);
    return button;
}

// The left panel's items keep its side margins; only the recent list reaches its edges.
void addPadded(QVBoxLayout* column, QWidget* widget, Qt::Alignment alignment = {})
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(kPanelSide, 0, kPanelSide, 0);
    row->addWidget(widget, 0, alignment);
    column->addLayout(row);
}
} // namespace

WelcomePage::WelcomePage(VersionedSettings& settings, RecentFiles* recentFiles, const Commands& commands,
                         QWidget* parent)
    : TranslatableWidget<QWidget>(parent), m_settings(settings), m_commands(commands),
      m_companionUrl(companionDownloadUrl(settings)), m_licencesAction(new QAction(this)),
      m_companionAction(new QAction(this)), m_recentModel(new RecentFilesModel(recentFiles, this))
{
    m_recentModel->setShowBrowseEntry(false);
    connect(m_licencesAction, &QAction::triggered, this, &WelcomePage::showLicences);
    m_companionAction->setVisible(!m_companionUrl.isEmpty());
    connect(m_companionAction, &QAction::triggered, this,
            [this] { QDesktopServices::openUrl(m_companionUrl); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createLeftPanel());
    layout->addWidget(createRightColumn(), 1);

    reloadLogo();
    updateRecentListHeight();
    connect(recentFiles, &RecentFiles::changed, this, &WelcomePage::updateRecentListHeight);

    m_versionChecker = new VersionChecker(VersionNumber::current(),
                                          VersionChecker::configuredFeedUrl(settings), nullptr, this);
    connect(m_versionChecker, &VersionChecker::releaseDataAvailable, this, &WelcomePage::showNotifications);
}

QUrl WelcomePage::companionDownloadUrl(VersionedSettings& settings)
{
    const QUrl url(settings.value(kCompanionDownloadKey).toString().trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

QString WelcomePage::companionName(VersionedSettings& settings)
{
    return settings.value(kCompanionNameKey).toString();
}

QWidget* WelcomePage::createLeftPanel()
{
    auto* panel = new BorderedWidget(Role::WelcomeBarBackground, Role::PageBorderLight, this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 40, 0, 17);
    column->setSpacing(0);

    m_logo = new QLabel(panel);
    m_logo->setAlignment(Qt::AlignCenter);
    addPadded(column, m_logo, Qt::AlignHCenter);
    column->addSpacing(kSectionGap);

    m_startLabel = sectionLabel(panel);
    addPadded(column, m_startLabel);
    column->addSpacing(8);
    auto* newButton = actionButton(m_commands.newRecording, panel);
    newButton->setObjectName(QStringLiteral("modalAccentButton"));
    newButton->setFont(quorvelFont(FontWeight::Bold, 2));
    auto* openButton = actionButton(m_commands.openRecording, panel);
    openButton->setFont(quorvelFont(FontWeight::Normal, 2));
    for (QToolButton* button :
         {static_cast<QToolButton*>(newButton), static_cast<QToolButton*>(openButton)}) {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        addPadded(column, button);
        column->addSpacing(8);
    }
    column->addSpacing(kSectionGap - 8);

    m_recentLabel = sectionLabel(panel);
    addPadded(column, m_recentLabel);
    column->addSpacing(8);
    m_recentList = new QListView(panel);
    m_recentList->setModel(m_recentModel);
    m_recentList->setItemDelegate(new RecordingsListDelegate(m_recentList));
    m_recentList->setFrameShape(QFrame::NoFrame);
    m_recentList->setBackgroundRole(QPalette::Base);
    m_recentList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_recentList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_recentList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_recentList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_recentList, &QListView::activated, this, &WelcomePage::openRecent);
    // The list reaches the panel's edges but leaves its border line visible.
    auto* listRow = new QHBoxLayout;
    listRow->setContentsMargins(0, 0, 1, 0);
    listRow->addWidget(m_recentList);
    column->addLayout(listRow, 1);
    column->addSpacing(kSectionGap);

    auto* companion = actionButton(m_companionAction, panel);
    companion->setToolButtonStyle(Qt::ToolButtonTextOnly);
    companion->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    addPadded(column, companion);
    // The list grows first, up to its maximum height; the rest stays below.
    column->addStretch(0);

    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(kPanelSide, 0, kPanelSide, 0);
    for (QAction* action : {m_commands.theme, m_commands.help}) {
        auto* button = actionButton(action, panel);
        button->setObjectName(QStringLiteral("largeIcon"));
        button->setAutoRaise(true);
        tools->addWidget(button);
    }
    tools->addStretch(1);
    column->addLayout(tools);
    return panel;
}

QWidget* WelcomePage::createRightColumn()
{
    auto* right = new QWidget(this);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(kBoxMargin, 40, kBoxMargin, 40);
    m_welcomeLabel = new QLabel(right);
    m_welcomeLabel->setFont(quorvelFont(FontWeight::Normal, 4));
    m_versionLabel = new QLabel(right);
    header->addWidget(m_welcomeLabel);
    // Keeps the version clear of the greeting when the window is at its narrowest.
    header->addSpacing(kBoxMargin);
    header->addStretch(1);
    header->addWidget(m_versionLabel, 0, Qt::AlignBottom);
    column->addLayout(header);

    auto* notificationsBox = new BorderedWidget(Role::SecondaryBackground, Role::PageBorderDark, right);
    auto* notifications = new QVBoxLayout(notificationsBox);
    notifications->setContentsMargins(kBoxMargin, kBoxMargin, kBoxMargin, kBoxMargin);
    m_notificationsLabel = sectionLabel(notificationsBox);
    m_notifications = new NotificationsBrowser(notificationsBox);
    m_notifications->setFrameShape(QFrame::NoFrame);
    m_notifications->setObjectName(QStringLiteral("transparentSemiScrollArea"));
    notifications->addWidget(m_notificationsLabel);
    notifications->addWidget(m_notifications, 1);
    column->addWidget(notificationsBox, 1);

    auto* informationBox = new BorderedWidget(Role::SecondaryBackground, Role::PageBorderDark, right);
    auto* information = new QVBoxLayout(informationBox);
    information->setContentsMargins(kBoxMargin, kBoxMargin, kBoxMargin, kBoxMargin);
    information->setSpacing(0);
    m_revisionLabel = new QLabel(informationBox);
    m_builtLabel = new QLabel(informationBox);
    m_ownerLabel = new QLabel(informationBox);
    for (QLabel* label : {m_revisionLabel, m_builtLabel, m_ownerLabel})
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    information->addWidget(m_revisionLabel);
    information->addWidget(m_builtLabel);
    information->addSpacing(10);
    information->addWidget(m_ownerLabel);
    information->addSpacing(10);
    auto* licences = new QHBoxLayout;
    licences->addStretch(1);
    auto* licencesButton = actionButton(m_licencesAction, informationBox);
    licencesButton->setObjectName(QStringLiteral("hyperlinkButton"));
    licencesButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    licences->addWidget(licencesButton);
    information->addLayout(licences);
    column->addWidget(informationBox);
    return right;
}

bool WelcomePage::event(QEvent* event)
{
    // A theme change installs a new style after pointing "tvrn:" at the theme's files.
    if (event->type() == QEvent::StyleChange)
        reloadLogo();
    return TranslatableWidget<QWidget>::event(event);
}

void WelcomePage::retranslate()
{
    const QString application = QCoreApplication::applicationName();
    const VersionNumber version = VersionNumber::current();
    setAccessibleName(tr("Welcome"));
    m_logo->setAccessibleName(application);
    m_startLabel->setText(tr("START"));
    m_recentLabel->setText(tr("RECENT RECORDINGS"));
    m_recentList->setAccessibleName(tr("Recent recordings"));
    m_welcomeLabel->setText(tr("Welcome to %1").arg(application));
    m_versionLabel->setText(tr("Version %1").arg(version.toString(true)));
    m_notificationsLabel->setText(tr("NOTIFICATIONS"));
    m_notifications->setAccessibleName(tr("Notifications"));
    m_revisionLabel->setText(tr("%1 (Revision %2)").arg(version.toString(false), BuildInfo::revision()));
    m_builtLabel->setText(tr("Built on %1 %2").arg(BuildInfo::date(), BuildInfo::time()));
    m_ownerLabel->setText(tr("© %1 Tavrin").arg(BuildInfo::year()));
    // Spelt as the dialog it opens, "Licenses".
    m_licencesAction->setText(tr("View licenses..."));
    m_licencesAction->setToolTip(tr("View licenses..."));
    m_companionAction->setText(tr("Install %1").arg(shownCompanionName()));
    m_companionAction->setToolTip(tr("Download %1 in browser").arg(shownCompanionName()));
}

QString WelcomePage::shownCompanionName() const
{
    const QString name = companionName(m_settings);
    return name.isEmpty() ? m_companionUrl.host() : name;
}

void WelcomePage::reloadLogo()
{
    const QIcon logo(QStringLiteral("tvrn:/icons/logo.svg"));
    m_logo->setPixmap(logo.pixmap(logo.actualSize(kLogoMaximum)));
}

void WelcomePage::updateRecentListHeight()
{
    m_recentList->setMaximumHeight(m_recentModel->rowCount() * RecordingsListDelegate::kItemHeight);
}

void WelcomePage::openRecent(const QModelIndex& index)
{
    const QString path = index.data(RecentFilesModel::PathRole).toString();
    if (!path.isEmpty())
        QCoreApplication::postEvent(QCoreApplication::instance(), new FileOpenedEvent(path));
}

void WelcomePage::showNotifications()
{
    // The checker announces failures too, with nothing read: keep what is shown.
    const QStringList& messages = m_versionChecker->messages();
    if (!messages.isEmpty())
        m_notifications->setMessages(messages);
}

void WelcomePage::showLicences()
{
    if (!m_licenceDialog) {
        m_licenceDialog = new LicenseDialog(this);
        m_licenceDialog->setFixedSize(630, 500);
    }
    m_licenceDialog->show();
    m_licenceDialog->raise();
}
