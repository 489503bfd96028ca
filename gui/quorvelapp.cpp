#include "quorvelapp.h"

#include "developermode.h"
#include "fileopenedevent.h"
#include "iconlookup.h"
#include "popoverwidget.h"
#include "quorvelappengine.h"
#include "quorvelcrashservices.h"
#include "quorvelfonts.h"
#include "quorvelgui.h"
#include "quorvelicons.h"
#include "quorvelpreferences.h"
#include "quorvelstyle.h"
#include "recordconditions.h"
#include "sessionevents.h"
#include "sessionhandler.h"
#include "singleinstance.h"
#include "themeresources.h"

#include <QCommandLineParser>
#include <QMessageBox>

const QString QuorvelApp::kInstanceKey =
    QStringLiteral("QuorvelAppSingleInstance-{3A7C19E4-5B2D-4F86-9C10-7E4B2D8A61F5}");

namespace {
// Registered at program load, before any event is posted.
const QEvent::Type g_startupEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
} // namespace

QuorvelApp::QuorvelApp(int& argc, char** argv, const QString& instanceKey) : QApplication(argc, argv)
{
    m_instance = std::make_unique<SingleInstance>(instanceKey);
    setOrganizationName(QStringLiteral("Tavrin"));
    setApplicationName(QStringLiteral("Quorvel"));
    setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    if (!m_instance->isAttached()) {
        QMessageBox::warning(nullptr, tr("Error"),
                             tr("An instance of %1 is already running.").arg(applicationName()),
                             QMessageBox::Ok);
        return;
    }
    const StartOptions options = parseArguments(arguments());
    if (options.developerMode)
        DeveloperMode::setEnabled(true);
    // The start-up event's higher priority puts it before the file, whatever the order here.
    postEvent(this, new QEvent(startupEventType()), Qt::HighEventPriority);
    if (!options.fileToOpen.isEmpty())
        postEvent(this, new FileOpenedEvent(options.fileToOpen), Qt::NormalEventPriority);
}

QuorvelApp::~QuorvelApp()
{
    m_engine.reset();
}

bool QuorvelApp::isOnlyInstance() const
{
    return m_instance->isAttached();
}

QEvent::Type QuorvelApp::startupEventType()
{
    return g_startupEventType;
}

QuorvelApp::StartOptions QuorvelApp::parseArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption developer({QStringLiteral("d"), QStringLiteral("developer")},
                                       tr("Enable developer mode"));
    parser.addOption(developer);
    parser.addPositionalArgument(QStringLiteral("file"), tr("A recording to open."),
                                 QStringLiteral("[file]"));
    parser.process(arguments);
    StartOptions options;
    options.developerMode = parser.isSet(developer);
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty())
        options.fileToOpen = positional.first();
    return options;
}

std::unique_ptr<QuorvelAppEngine> QuorvelApp::createEngine()
{
    return std::make_unique<QuorvelAppEngine>();
}

void QuorvelApp::startUp()
{
    QuorvelCrashServices::fillSharedClientInfo();
    registerConditionMetaTypes();
    registerDmxMetaTypes();
    PopoverWidget::setEventRouting(PopoverEventRouting::ApplicationNotify);
    ThemeResources::initialise();
    // The timeline's models take their icons from the theme's drawings, not the platform's.
    setIconLookup([](const QString& name) {
        return quorvelIcon(name, {QIcon::Normal, QIcon::Disabled, QIcon::Active});
    });
    // Icons made while the engine is built need the prefix; the theme's own follows.
    setupResourcePaths();
    m_engine.reset();
    m_engine = createEngine();
    connect(m_engine->preferences(), &Preferences::valueChanged, this, [this](uint id, const QVariant&) {
        if (id == QuorvelPreferences::Theme) {
            setupResourcePaths();
            applyStyle();
        }
    });
    setupResourcePaths();
    ThemeResources::registerFonts();
    m_engine->gui()->buildPages();
    applyStyle();
    m_engine->gui()->show();
    // Once the window is up, and after a file named on the command line has opened.
    QMetaObject::invokeMethod(m_engine.get(), &QuorvelAppEngine::offerRecovery, Qt::QueuedConnection);
}

void QuorvelApp::setupResourcePaths()
{
    ThemeResources::apply(m_engine ? m_engine->preferences()->theme() : ThemeResources::darkTheme());
}

void QuorvelApp::applyStyle()
{
    auto* style = new QuorvelStyle;
    setStyle(style);
    setPalette(style->standardPalette());
    setFont(quorvelFont(FontWeight::Normal, 2));
    if (m_engine)
        m_engine->updateIcons();
}

bool QuorvelApp::event(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == startupEventType()) {
        startUp();
        return true;
    }
    if (type == FileOpenedEvent::eventType()) {
        const QString path = static_cast<FileOpenedEvent*>(event)->path;
        if (m_engine && !path.isEmpty())
            m_engine->openRecording(path);
        return true;
    }
    if (dispatchSessionEvent(event, m_engine.get())) {
        // The failures are the engine's alone; the rest also go to the recording page.
        const bool engineOnly =
            type == FailedToOpenFileEvent::eventType() || type == FailedToStartProtocol::eventType();
        if (!m_engine || engineOnly)
            return true;
        return m_engine->gui()->recordingEvent(event);
    }
    if (type == QEvent::LanguageChange && m_engine)
        m_engine->retranslate();
    return QApplication::event(event);
}

bool QuorvelApp::notify(QObject* receiver, QEvent* event)
{
    if (PopoverWidget::filterApplicationEvent(receiver, event))
        return true;
    return QApplication::notify(receiver, event);
}
