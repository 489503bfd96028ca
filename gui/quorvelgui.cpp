#include "quorvelgui.h"

#include "developermode.h"
#include "dmxsource.h"
#include "mainmenubar.h"
#include "quorvelappengine.h"
#include "quorveldocument.h"
#include "quorvelpopoverwidgetdelegate.h"
#include "quorvelproject.h"
#include "recentfiles.h"
#include "recordingpage.h"
#include "recordingsession.h"
#include "timecursor.h"
#include "timelinepage.h"
#include "timescalemodel.h"
#include "trimstate.h"
#include "welcomepage.h"
#include "windowgeometry.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QShortcut>
#include <QStackedWidget>

#include <chrono>

namespace {
const QString kGeometryName = QStringLiteral("QuorvelGui");
}

QuorvelGui::QuorvelGui(QuorvelAppEngine* engine)
    : TranslatableWidget<QWidget>(nullptr), m_engine(engine), m_pages(new QStackedWidget(this)),
      m_popoverDelegate(std::make_unique<QuorvelPopoverWidgetDelegate>())
{
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    if (DeveloperMode::isEnabled()) {
        auto* crash = new QShortcut(
            QKeySequence(Qt::ALT | Qt::Key_K, Qt::ALT | Qt::Key_I, Qt::ALT | Qt::Key_L, Qt::ALT | Qt::Key_L),
            this);
        connect(crash, &QShortcut::activated, this, &QuorvelGui::raiseTestCrash);
    }
    WidgetDelegate::setDefaultDelegate(m_popoverDelegate.get());
}

QuorvelGui::~QuorvelGui()
{
    if (WidgetDelegate::defaultDelegate() == m_popoverDelegate.get())
        WidgetDelegate::setDefaultDelegate(nullptr);
}

void QuorvelGui::retranslate()
{
    updateWindowTitle();
    setAccessibleName(QCoreApplication::applicationName());
}

void QuorvelGui::updateWindowTitle()
{
    const QString program = QCoreApplication::applicationName();
    const QuorvelProject* project = m_engine->project();
    if (!project) {
        setWindowTitle(program + QStringLiteral("[*]"));
        return;
    }
    const QString document =
        project->filePath().isEmpty() ? tr("Untitled recording") : QFileInfo(project->filePath()).fileName();
    setWindowTitle(tr("%1[*] - %2").arg(document, program));
}

void QuorvelGui::buildPages()
{
    using Command = QuorvelAppEngine::Command;
    const auto command = [this](Command c) { return m_engine->action(c); };
    auto* welcome = new WelcomePage(m_engine->settings(), m_engine->recentFiles(),
                                    {command(Command::NewRecording), command(Command::OpenRecording),
                                     m_engine->themeAction(), command(Command::Help)});
    auto* recording = new RecordingPage;
    connect(recording, &RecordingPage::stopRequested, m_engine, &QuorvelAppEngine::stopRecording);
    recording->setStatisticsSource([engine =
                                        m_engine]() -> std::shared_ptr<const NetworkStatistics::Snapshot> {
        const QuorvelProject* project = engine->project();
        const RecordingSession* session = project ? project->session() : nullptr;
        const AbstractDmxSource* source = session && session->chain() ? session->chain()->source() : nullptr;
        return source ? source->statistics() : nullptr;
    });
    auto* timeline = new TimelinePage(m_engine->timeCursor(), m_engine->timescale(), m_engine->trimState(),
                                      m_engine->player());
    timeline->setMenuBar(new MainMenuBar({command(Command::ExitRecording), command(Command::RestartRecording),
                                          command(Command::Metadata), command(Command::SaveRecording)},
                                         {command(Command::Help), m_engine->themeAction()}));
    // Nothing reads the recording's store once it is about to go.
    connect(m_engine->document(), &QuorvelDocument::recordingAboutToClose, timeline, [timeline] {
        timeline->setRecording(nullptr, RecordingMetadata());
        timeline->refreshUniverses();
    });
    for (QWidget* page :
         {static_cast<QWidget*>(welcome), static_cast<QWidget*>(recording), static_cast<QWidget*>(timeline)})
        m_pages->addWidget(page);
    setPage(0);
    WindowGeometry::restore(this, kGeometryName, WindowGeometry::defaultMainWindowRect(),
                            m_engine->settings());
}

void QuorvelGui::setPage(int index)
{
    if (index < 0 || index >= m_pages->count())
        return;
    if (index == int(QuorvelAppEngine::Page::Timeline)) {
        const std::chrono::milliseconds length{m_engine->project() ? m_engine->project()->recordingDuration()
                                                                   : 0};
        m_engine->timescale()->setLength(length);
        m_engine->timescale()->setRange(std::chrono::milliseconds(0), length);
        m_engine->trimState()->reset();
        m_engine->timeCursor()->setTime(std::chrono::milliseconds(0));
        if (auto* timeline = qobject_cast<TimelinePage*>(page(index))) {
            QuorvelProject* project = m_engine->project();
            timeline->setRecording(project ? project->store() : nullptr,
                                   project ? project->metadata() : RecordingMetadata());
            timeline->refreshUniverses();
        }
    }
    m_pages->setCurrentIndex(index);
    if (index == int(QuorvelAppEngine::Page::Timeline))
        emit timelinePageShown();
}

int QuorvelGui::currentPage() const
{
    return m_pages->currentIndex();
}

QWidget* QuorvelGui::page(int index) const
{
    return m_pages->widget(index);
}

void QuorvelGui::setPageWidget(int index, QWidget* widget)
{
    QWidget* old = m_pages->widget(index);
    if (!old || !widget)
        return;
    const bool wasCurrent = m_pages->currentIndex() == index;
    m_pages->insertWidget(index, widget);
    m_pages->removeWidget(old);
    delete old;
    if (wasCurrent)
        m_pages->setCurrentIndex(index);
}

RecordingPage* QuorvelGui::recordingPage() const
{
    return qobject_cast<RecordingPage*>(page(int(QuorvelAppEngine::Page::Recording)));
}

bool QuorvelGui::event(QEvent* event)
{
    // The commands' shortcuts act only while the window is active. A window manager
    // activates it when it appears and again when a modal dialog over it closes; without
    // one (a bare X server) nothing does, and a closed dialog keeps the activation, so
    // the window asks for it itself.
    const bool appearing = event->type() == QEvent::Show && !QApplication::activeWindow();
    if ((appearing || event->type() == QEvent::WindowUnblocked) && isVisible())
        activateWindow();
    return TranslatableWidget<QWidget>::event(event);
}

void QuorvelGui::hideEvent(QHideEvent* event)
{
    WindowGeometry::save(this, kGeometryName, m_engine->settings());
    QWidget::hideEvent(event);
}

void QuorvelGui::raiseTestCrash()
{
    // A real invalid write, so that crash capture and the reporter run end to end.
    volatile int* volatile address = nullptr;
    *address = 0x51;
}
