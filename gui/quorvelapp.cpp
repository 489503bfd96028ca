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
#include "recordingpage.h"
#include "sessionrouter.h"
#include "singleinstance.h"
#include "themeresources.h"

#include <QCommandLineParser>
#include <QMessageBox>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

const QString QuorvelApp::kInstanceKey =
    QStringLiteral("QuorvelAppSingleInstance-{3A7C19E4-5B2D-4F86-9C10-7E4B2D8A61F5}");

namespace {
// Registered at program load, before any event is posted.
const QEvent::Type g_startupEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

const int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_terminationPipe[2] = {-1, -1};

// Any thread the kernel picks: only async-signal-safe calls.
extern "C" void onTerminationSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_terminationPipe[1], &byte, 1);
    errno = savedErrno;
}
} // namespace

QuorvelApp::QuorvelApp(int& argc, char** argv, const QString& instanceKey) : QApplication(argc, argv)
{
    m_instance = std::make_unique<SingleInstance>(instanceKey);
    setOrganizationName(QStringLiteral("Tavrin"));
    setApplicationName(QStringLiteral("Quorvel"));
    setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    const StartOptions options = parseArguments(arguments());
    if (!m_instance->isAttached()) {
        // A file opened from the file manager goes to the recorder that runs.
        if (!options.fileToOpen.isEmpty() && SingleInstance::handOver(instanceKey, options.fileToOpen))
            return;
        QMessageBox::warning(nullptr, tr("Error"),
                             tr("An instance of %1 is already running.").arg(applicationName()),
                             QMessageBox::Ok);
        return;
    }
    connect(m_instance.get(), &SingleInstance::fileHandedOver, this, [this](const QString& path) {
        postEvent(this, new FileOpenedEvent(path, FileOpenedEvent::Origin::OtherInstance));
    });
    watchTerminationSignals();
    if (options.developerMode)
        DeveloperMode::setEnabled(true);
    // The start-up event's higher priority puts it before the file, whatever the order here.
    postEvent(this, new QEvent(startupEventType()), Qt::HighEventPriority);
    if (!options.fileToOpen.isEmpty())
        postEvent(this, new FileOpenedEvent(options.fileToOpen), Qt::NormalEventPriority);
}

QuorvelApp::~QuorvelApp()
{
    m_sessionRouter.reset();
    m_engine.reset();
    if (!m_terminationNotifier)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kTerminationSignals)
        ::sigaction(signal, &action, nullptr);
    delete m_terminationNotifier;
    for (int& fd : g_terminationPipe) {
        ::close(fd);
        fd = -1;
    }
}

void QuorvelApp::watchTerminationSignals()
{
    if (::pipe2(g_terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_terminationPipe[0] = g_terminationPipe[1] = -1;
        return;
    }
    m_terminationNotifier = new QSocketNotifier(g_terminationPipe[0], QSocketNotifier::Read, this);
    connect(m_terminationNotifier, &QSocketNotifier::activated, this, &QuorvelApp::terminationRequested);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kTerminationSignals)
        ::sigaction(signal, &action, nullptr);
}

void QuorvelApp::terminationRequested()
{
    char buffer[16];
    while (::read(g_terminationPipe[0], buffer, sizeof buffer) > 0) {
    }
    if (m_engine)
        m_engine->keepUnsavedWork();
    quit();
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

std::unique_ptr<SessionRouter> QuorvelApp::createSessionRouter(QuorvelAppEngine* engine)
{
    return std::make_unique<SessionRouter>(
        std::vector<SessionHandler*>{engine, engine->gui()->recordingPage()});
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
    m_sessionRouter.reset();
    m_engine.reset();
    m_engine = createEngine();
    // A logout must not wait on a question about a running capture: it is kept.
    connect(this, &QGuiApplication::commitDataRequest, m_engine.get(),
            [this](QSessionManager&) { m_engine->keepRunningRecording(); });
    connect(m_engine->preferences(), &Preferences::valueChanged, this, [this](uint id, const QVariant&) {
        if (id == QuorvelPreferences::Theme) {
            setupResourcePaths();
            applyStyle();
        }
    });
    setupResourcePaths();
    ThemeResources::registerFonts();
    m_engine->gui()->buildPages();
    m_sessionRouter = createSessionRouter(m_engine.get());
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
        const auto* opened = static_cast<FileOpenedEvent*>(event);
        if (m_engine && !opened->path.isEmpty()) {
            if (opened->origin == FileOpenedEvent::Origin::OtherInstance)
                m_engine->openHandedFile(opened->path);
            else
                m_engine->openRecording(opened->path);
        }
        return true;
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
