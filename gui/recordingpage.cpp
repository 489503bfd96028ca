/*
 * Shows a recording while it waits and while it runs: each notification becomes main, secondary
 * and warning texts, an elapsed counter, an optional stop countdown, a remaining-time note and a
 * grid of per-universe activity tiles. The page is Idle until recordingInitiated sets it to
 * Waiting, and recordingStarted sets it to Recording for the three stop kinds it handles. reset
 * returns it to Idle and is called by both stop and recordingStopped. Tiles are rebuilt on each
 * initiation, laid out again when a viewport resize changes the column count, and given network
 * statistics from m_statisticsSource every kNetworkRefreshMs while the timer runs. stop emits
 * stopRequested and resets at once, without waiting for the recording to end.
 */
#include "recordingpage.h"

#include "countingvalue.h"
#include "korrintoolbutton.h"
#include "networkdetailspanel.h"
#include "networkreport.h"
#include "networkreporttable.h"
#include "quorvelfonts.h"
#include "recordconditions.h"
#include "recordingsession.h"
#include "screenscale.h"
#include "sessionevents.h"
#include "timetextconversion.h"
#include "universeactivitywidget.h"
#include "universenumbers.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The recording limit in whole minutes, for the maximum-length message; integer division drops any
// remainder of a minute.
constexpr int kMaximumMinutes = int(kMaximumRecordingMs / 60000);

// The text placed before a trigger value: "> " or "< ", and nothing for EqualTo, so the page reads
// "Waiting for > 100" but "Waiting for 100".
QString operatorPrefix(ChannelValueOperator op)
{
    switch (op) {
    case ChannelValueOperator::GreaterThan:
        return QStringLiteral("> ");
    case ChannelValueOperator::LessThan:
        return QStringLiteral("< ");
    case ChannelValueOperator::EqualTo:
        break;
    }
    return QString();
}

} // namespace

RecordingPage::RecordingPage(QWidget* parent)
    : TranslatableWidget<QWidget>(parent), m_stopAction(new QAction(this)), m_elapsedLabel(new QLabel),
      m_remainingLabel(new QLabel), m_mainLabel(new QLabel), m_secondaryLabel(new QLabel),
      m_warningLabel(new QLabel), m_scrollArea(new QScrollArea), m_gridWidget(new QWidget),
      m_grid(new QGridLayout(m_gridWidget)), m_elapsed(new CountingValue(CountingValue::Up, this)),
      m_countdown(new CountingValue(CountingValue::Down, this)), m_detailsAction(new QAction(this)),
      m_details(new NetworkDetailsPanel), m_networkTimer(new QTimer(this))
{
    // The Cancel key sequence triggers stop anywhere on the page, because the action is added to
    // the page itself rather than only to the button.
    m_stopAction->setShortcut(QKeySequence::Cancel);
    addAction(m_stopAction);
    connect(m_stopAction, &QAction::triggered, this, &RecordingPage::stop);

    auto* stopButton = new KorrinToolButton;
    stopButton->setObjectName(QStringLiteral("stopButton"));
    stopButton->setDefaultAction(m_stopAction);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(ScreenScale::scaled(30), ScreenScale::scaled(30), ScreenScale::scaled(30), 0);
    top->addWidget(m_elapsedLabel);
    top->addSpacing(ScreenScale::scaled(20));
    top->addWidget(m_remainingLabel);
    // Hidden from the start; only showRemaining shows it, while recording and near the limit.
    m_remainingLabel->hide();
    top->addStretch(1);
    // The checked state of the Network action is the details panel's visibility, through the
    // toggled connection.
    m_detailsAction->setCheckable(true);
    m_detailsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    addAction(m_detailsAction);
    connect(m_detailsAction, &QAction::toggled, m_details, &QWidget::setVisible);
    auto* detailsButton = new KorrinToolButton;
    detailsButton->setObjectName(QStringLiteral("modalButton"));
    detailsButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    detailsButton->setDefaultAction(m_detailsAction);
    top->addWidget(detailsButton);
    top->addSpacing(ScreenScale::scaled(20));
    top->addWidget(stopButton);

    m_mainLabel->setFont(quorvelFont(FontWeight::Light, 5));
    m_mainLabel->setAlignment(Qt::AlignCenter);
    m_mainLabel->setWordWrap(true);
    m_secondaryLabel->setFont(quorvelFont(FontWeight::Light, 4));
    m_secondaryLabel->setAlignment(Qt::AlignCenter);
    m_secondaryLabel->setWordWrap(true);
    m_warningLabel->setAlignment(Qt::AlignCenter);
    m_warningLabel->setWordWrap(true);
    m_warningLabel->setContentsMargins(ScreenScale::scaled(30), ScreenScale::scaled(8),
                                       ScreenScale::scaled(30), 0);

    const int side = ScreenScale::scaled(43);
    m_grid->setContentsMargins(side, 0, side, 0);
    m_grid->setSpacing(ScreenScale::scaled(12));
    m_gridWidget->setAutoFillBackground(false);
    m_scrollArea->setObjectName(QStringLiteral("transparentSemiScrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setWidget(m_gridWidget);
    // eventFilter watches the viewport's resizes to recompute how many activity columns fit.
    m_scrollArea->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(m_mainLabel);
    layout->addWidget(m_secondaryLabel);
    layout->addWidget(m_warningLabel);
    layout->addSpacing(ScreenScale::scaled(35));
    // The scroll area and the details panel get equal stretch, so they share the spare height
    // while the panel is visible.
    layout->addWidget(m_scrollArea, 1);
    m_details->setContentsMargins(side, 0, side, ScreenScale::scaled(20));
    m_details->hide();
    layout->addWidget(m_details, 1);
    // The timer is started by recordingInitiated and stopped by clearActivity, so it only polls
    // while a recording is set up.
    m_networkTimer->setInterval(kNetworkRefreshMs);
    connect(m_networkTimer, &QTimer::timeout, this, &RecordingPage::refreshNetwork);

    connect(m_elapsed, &CountingValue::valueChanged, this, &RecordingPage::showElapsed);
    connect(m_countdown, &CountingValue::valueChanged, this, &RecordingPage::showCountdown);
    // Starts idle: idle texts, no warnings, stopped counters and no tiles.
    reset();
}

void RecordingPage::retranslate()
{
    m_stopAction->setText(tr("Stop"));
    m_stopAction->setToolTip(tr("Stop recording"));
    m_detailsAction->setText(tr("Network"));
    m_detailsAction->setToolTip(tr("Show the sources, rates and losses heard on each universe (%1)")
                                    .arg(m_detailsAction->shortcut().toString(QKeySequence::NativeText)));
    setAccessibleName(tr("Recording"));
    m_elapsedLabel->setAccessibleName(tr("Elapsed time"));
    m_remainingLabel->setAccessibleName(tr("Remaining time"));
    // Redraws the remaining-time note, so a language change also reaches its text.
    showRemaining(m_elapsed->value());
}

// Only universes with a tile are checked; bits for universes not being recorded are ignored.
void RecordingPage::universeDataReceived(const bitvector& universes)
{
    for (auto it = m_activity.cbegin(); it != m_activity.cend(); ++it) {
        if (universes.test(it.key()))
            it.value()->dataReceived();
    }
}

// Ignored while waiting or idle; m_limitMs is the limit that recordingStarted computed.
void RecordingPage::takeFinished(const TakeFinishedEvent&)
{
    // The recording goes on in a new one: its time counts from 0 again.
    if (m_state == State::Recording)
        m_elapsed->start(std::chrono::milliseconds(m_limitMs));
}

void RecordingPage::recordingStopped(const StoppedRecordingEvent& event)
{
    // An AfterTime stop that hits the maximum gets no message; for any other stop kind, the modal
    // box is shown before the page resets.
    if (event.maxLengthReached && m_settings.stopCondition.kind() != ConditionType::AfterTime)
        showMaximumLengthMessage();
    reset();
}

void RecordingPage::protocolWarning(const QString& warning)
{
    // Warnings that arrive while idle are dropped, so none are left over after a reset.
    if (m_state != State::Idle)
        addWarning(warning);
}

void RecordingPage::crashRecoveryWriteFailed(const QString&, const QString& error)
{
    // Without the path: every take has a working folder of its own, and one line is enough.
    if (m_state != State::Idle)
        addWarning(tr("The recording goes on, but it could not be recovered after a crash: its working "
                      "files cannot be written (%1).")
                       .arg(error));
}

// Each distinct warning is listed once, on its own line, until reset clears the list.
void RecordingPage::addWarning(const QString& text)
{
    if (m_warnings.contains(text))
        return;
    m_warnings.append(text);
    m_warningLabel->setText(m_warnings.join(QLatin1Char('\n')));
    m_warningLabel->show();
}

QString RecordingPage::universeName(int universe) const
{
    return UniverseNumbers::universeText(universe, m_settings.protocol);
}

// The counters are redrawn before the settings are replaced; the state is no longer Recording, so
// the remaining note hides, and the stopping text from showCountdown is overwritten below.
void RecordingPage::recordingInitiated(const RecordingSettings& settings)
{
    m_state = State::Waiting;
    showElapsed(m_elapsed->value());
    showCountdown(m_countdown->value());
    m_settings = settings;

    clearActivity();
    // More than kLargeTileUniverses universes get compact tiles; activityColumns uses the same
    // threshold to switch from two fixed columns to columns fitted to the width.
    const auto size = settings.universes.count() > kLargeTileUniverses ? UniverseActivityWidget::Size::Compact
                                                                       : UniverseActivityWidget::Size::Large;
    // Walks the set bits of the universe selection from the first to the last, creating one tile
    // per recorded universe.
    for (int u = settings.universes.findFirst(); u != bitvector::npos; u = settings.universes.findNext(u)) {
        auto* widget = new UniverseActivityWidget(settings.protocol, u, size, m_gridWidget);
        widget->ensurePolished(); // its name is set now, and with it the width it needs
        m_activity.insert(u, widget);
    }
    layoutActivity();
    // An empty report clears a previous recording's figures from the details panel until the first
    // refresh.
    m_details->setReport(QJsonObject(), settings.protocol);
    m_networkTimer->start();

    const StartRecordCondition& start = settings.startCondition;
    if (start.kind() == ConditionType::ChannelValue) {
        const QString universe = universeName(start.triggerUniverse());
        // The channel is shown one-based: triggerChannel 0 reads as "channel 1".
        m_mainLabel->setText(tr("Waiting for %1%2 on channel %3 of universe %4")
                                 .arg(operatorPrefix(start.valueOperator()))
                                 .arg(start.triggerValue())
                                 .arg(start.triggerChannel() + 1)
                                 .arg(universe));
        m_secondaryLabel->setText(tr("No data is being received on universe %1").arg(universe));
    } else {
        // An immediate start still waits for the first frame: say so rather than keep
        // the idle texts (and an empty countdown) on screen meanwhile.
        m_mainLabel->setText(tr("Waiting for data..."));
        m_secondaryLabel->setText(tr("No data is being received on any universes"));
    }
}

void RecordingPage::recordingStarted(const QDateTime&)
{
    // Stop kinds other than these three leave the page in Waiting, with its texts and counters
    // unchanged.
    const StopRecordCondition& stop = m_settings.stopCondition;
    const ConditionType kind = stop.kind();
    if (kind != ConditionType::WaitingUserStop && kind != ConditionType::ChannelValue &&
        kind != ConditionType::AfterTime)
        return;
    m_state = State::Recording;
    // The limit is read once per start and kept for takeFinished and showRemaining.
    m_limitMs = recordingLimitMs();
    m_elapsed->start(std::chrono::milliseconds(m_limitMs));
    switch (kind) {
    case ConditionType::WaitingUserStop:
        m_mainLabel->setText(tr("Recording..."));
        m_secondaryLabel->setText(tr("Press Stop to finish recording"));
        break;
    case ConditionType::ChannelValue: {
        const QString universe = universeName(stop.triggerUniverse());
        m_mainLabel->setText(tr("Recording until channel %1 of universe %2 is %3%4")
                                 .arg(stop.triggerChannel() + 1)
                                 .arg(universe)
                                 .arg(operatorPrefix(stop.valueOperator()))
                                 .arg(stop.triggerValue()));
        // When the stop watches the start's universe, the secondary text is left as it is rather
        // than set back to the no-data message.
        if (stop.triggerUniverse() != m_settings.startCondition.triggerUniverse())
            m_secondaryLabel->setText(tr("No data is being received on universe %1").arg(universe));
        break;
    }
    // Only AfterTime reaches here; each change of the countdown rewrites the secondary label
    // through showCountdown.
    default:
        m_mainLabel->setText(tr("Recording..."));
        m_countdown->start(std::chrono::milliseconds(stop.duration()));
        break;
    }
}

void RecordingPage::triggerValueReceived(quint32 universe, quint32 value)
{
    if (m_state == State::Idle)
        return;
    // While waiting, the start condition's universe is watched; while recording, the stop
    // condition's; values from any other universe leave the label alone.
    const UniverseIndex watched = m_state == State::Waiting ? m_settings.startCondition.triggerUniverse()
                                                            : m_settings.stopCondition.triggerUniverse();
    if (universe == watched)
        m_secondaryLabel->setText(tr("The current value is %1").arg(value));
}

void RecordingPage::showElapsed(std::chrono::milliseconds time)
{
    m_elapsedLabel->setText(formatElapsed(time));
    showRemaining(time);
}

void RecordingPage::showRemaining(std::chrono::milliseconds elapsed)
{
    // A chosen stop time has its own countdown; the limit is announced only near its end.
    const std::optional<std::chrono::milliseconds> left = shownRemainingTime(m_limitMs, elapsed.count());
    // The note is hidden while idle or waiting, for an AfterTime stop, and whenever
    // shownRemainingTime returns no value.
    if (m_state != State::Recording || m_settings.stopCondition.kind() == ConditionType::AfterTime || !left) {
        m_remainingLabel->hide();
        return;
    }
    const QString time = formatElapsed(*left);
    // The wording follows what happens at the limit: a new recording begins, or the recording
    // ends.
    m_remainingLabel->setText(m_settings.continuesInTakes() ? tr("New recording in %1").arg(time)
                                                            : tr("Recording stops in %1").arg(time));
    m_remainingLabel->show();
}

void RecordingPage::showCountdown(std::chrono::milliseconds time)
{
    // Rounds up to whole seconds: 1001 ms shows 2, 1000 ms shows 1, and 0 ms shows 0.
    const int seconds = int((time.count() + 999) / 1000);
    // No translator is installed, so the source texts themselves must be in the right number.
    m_secondaryLabel->setText(seconds == 1 ? tr("Stopping in %n second", nullptr, seconds)
                                           : tr("Stopping in %n seconds", nullptr, seconds));
}

void RecordingPage::showMaximumLengthMessage()
{
    // Modal and parented to the active window; exec blocks until the user presses OK.
    QMessageBox box(
        QMessageBox::Information, QString(),
        tr("Maximum length reached. Recording stopped automatically after %1 minutes.").arg(kMaximumMinutes),
        QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void RecordingPage::stop()
{
    emit stopRequested();
    // The page becomes idle at once; if recordingStopped follows, reset runs a second time.
    reset();
}

void RecordingPage::reset()
{
    m_state = State::Idle;
    // Default settings mean that later universe names and remaining-time checks read an empty
    // recording.
    m_settings = RecordingSettings();
    m_mainLabel->setText(tr("Not recording"));
    m_secondaryLabel->setText(tr("No data is being received on any universes"));
    m_warnings.clear();
    m_warningLabel->clear();
    m_warningLabel->hide();
    m_elapsed->stop();
    m_countdown->stop();
    m_remainingLabel->hide();
    clearActivity();
}

bool RecordingPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only a resize that changes the column count lays the tiles out again; other resizes change
    // nothing here.
    if (watched == m_scrollArea->viewport() && event->type() == QEvent::Resize && !m_activity.isEmpty() &&
        activityColumns() != m_activityColumns)
        layoutActivity();
    return TranslatableWidget<QWidget>::eventFilter(watched, event);
}

int RecordingPage::activityColumns() const
{
    // Up to kLargeTileUniverses tiles always use two columns, whatever the width.
    if (m_activity.size() <= kLargeTileUniverses)
        return 2;
    int tileWidth = 0;
    for (const UniverseActivityWidget* widget : m_activity)
        tileWidth = std::max(tileWidth, widget->minimumSizeHint().width());
    const QMargins margins = m_grid->contentsMargins();
    const int room = m_scrollArea->viewport()->width() - margins.left() - margins.right();
    const int spacing = m_grid->horizontalSpacing();
    // With room 1000, spacing 12 and tiles 200 wide, (1000 + 12) / 212 gives 4 columns; std::max
    // avoids division by zero, and the result is kept between 1 and kMaximumColumns.
    return std::clamp((room + spacing) / std::max(1, tileWidth + spacing), 1, kMaximumColumns);
}

void RecordingPage::layoutActivity()
{
    while (QLayoutItem* item = m_grid->takeAt(0))
        delete item; // the indicators stay, owned by the grid's widget
    // Old stretches are zeroed, so a shorter grid keeps no stretched rows or columns from its
    // previous layout.
    for (int row = 0; row < m_grid->rowCount(); ++row)
        m_grid->setRowStretch(row, 0);
    for (int column = 0; column < m_grid->columnCount(); ++column)
        m_grid->setColumnStretch(column, 0);
    m_activityColumns = m_activity.isEmpty() ? 0 : activityColumns();
    if (m_activityColumns == 0)
        return;
    int i = 0;
    for (UniverseActivityWidget* widget : qAsConst(m_activity)) {
        // Tiles are placed row by row: with 3 columns, the fifth tile (i 4) goes to row 1, column
        // 1.
        m_grid->addWidget(widget, i / m_activityColumns, i % m_activityColumns);
        ++i;
    }
    // A single indicator keeps to its column's width.
    if (i == 1)
        m_grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    for (int column = 0; column < m_activityColumns; ++column)
        m_grid->setColumnStretch(column, 1);
    // The row after the last tile takes the spare height and keeps the tiles at the top: 5 tiles
    // in 2 columns stretch row 3.
    m_grid->setRowStretch((i + m_activityColumns - 1) / m_activityColumns, 1);
}

void RecordingPage::refreshNetwork()
{
    // The statistics are a copy the capture publishes for other threads (at most four a
    // second), never the counters it works on.
    const auto statistics = m_statisticsSource ? m_statisticsSource() : nullptr;
    // With no source set, or no statistics published yet, the tiles and the panel keep their last
    // figures.
    if (!statistics)
        return;
    const QJsonObject report = NetworkReport::fromStatistics(*statistics, NetworkReport::Use::Live);
    for (auto it = m_activity.cbegin(); it != m_activity.cend(); ++it) {
        const QJsonObject universe = NetworkReportTable::universe(report, it.key());
        // Each tile gets its universe's summary text and a flag for whether that universe needs
        // attention.
        it.value()->setNetworkSummary(NetworkReportTable::universeSummary(universe),
                                      NetworkReportTable::needsAttention(universe));
    }
    m_details->setReport(report, m_settings.protocol);
}

void RecordingPage::clearActivity()
{
    m_networkTimer->stop();
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        // Unlike layoutActivity, this deletes the tiles along with their layout items.
        delete item->widget();
        delete item;
    }
    // Column stretches are left alone here; the next layoutActivity zeroes them.
    for (int row = 0; row < m_grid->rowCount(); ++row)
        m_grid->setRowStretch(row, 0);
    m_activity.clear();
    m_activityColumns = 0;
    // Both scroll bars go back to the start, so the next recording's tiles begin at the top left.
    m_scrollArea->verticalScrollBar()->setValue(0);
    m_scrollArea->horizontalScrollBar()->setValue(0);
}
