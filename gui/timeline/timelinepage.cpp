/*
 * Wires the shared cursor, timescale, trim state and player into a universe tab bar, a channel
 * sheet, a trace band and a timeline view, and routes each recording from setRecording into all of
 * them. The store reaches the sheet through a frame reader that the page owns, reaches the summary
 * loader directly, and reaches the network output as a factory whose every call makes a new
 * RecordingReader over it. The traces stay empty until the loader signals summaryChanged, which
 * then gives them the store and the shared summary. refreshUniverses rebuilds the tabs from the
 * metadata, and each tab change sets the sheet's universe and pushes that universe's activity to
 * the timeline widget.
 */
#include "timelinepage.h"

#include "changenavigator.h"
#include "channelsummaryloader.h"
#include "networkinterfacemodel.h"
#include "networkoutput.h"
#include "networkoutputcontrols.h"
#include "quorvelpreferences.h"
#include "quorveltabbar.h"
#include "recordingreader.h"
#include "recordingstoreframereader.h"
#include "timelineview.h"
#include "timelinewidget.h"
#include "traceband.h"
#include "traceset.h"
#include "trimstate.h"
#include "universechannelsheet.h"
#include "universenumbers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

// Members are built in declaration order, and these initialisers rely on it: the output controls
// take m_output, the navigator takes m_sheet and m_summary, and the band takes m_traces and the
// view's timeline widget, each declared earlier in the header.
TimelinePage::TimelinePage(TimeCursor* cursor, TimescaleModel* timescale, TrimState* trimState,
                           TimelinePlayer* player, QWidget* parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this)), m_tabs(new QuorvelTabBar),
      m_sheet(new UniverseChannelSheet(cursor)),
      m_view(new TimelineView(cursor, timescale, trimState, player)),
      m_output(new NetworkOutput(cursor, player, this)),
      m_outputControls(new NetworkOutputControls(m_output, new NetworkInterfaceModel(this))),
      m_summary(new ChannelSummaryLoader(this)),
      m_navigator(new ChangeNavigator(cursor, m_sheet, m_summary, this)), m_status(new QLabel),
      m_traces(new TraceSet(m_sheet, this)),
      m_band(new TraceBand(m_traces, m_view->timelineWidget(), timescale, trimState->region()))
{
    // The trace commands go on the page, for its context menu, and on the sheet's grid through
    // addGridAction.
    addAction(m_traces->toggleAction());
    addAction(m_traces->pairAction());
    m_sheet->addGridAction(m_traces->toggleAction());
    m_sheet->addGridAction(m_traces->pairAction());
    // The page's commands, the traces' above all, on a right click anywhere on it.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // The traces and the navigator write to one status label, so whichever reports last is shown.
    connect(m_traces, &TraceSet::statusChanged, m_status, &QLabel::setText);
    addAction(m_navigator->nextAction());
    addAction(m_navigator->previousAction());
    connect(m_navigator, &ChangeNavigator::statusChanged, m_status, &QLabel::setText);

    // From top to bottom: the tab row, the sheet (which takes the spare height), the trace band
    // and the view. setMenuBar later inserts the menu bar at index 0 of the horizontal layout,
    // left of this column.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->addWidget(m_tabs, 1);
    tabRow->addWidget(m_status);
    tabRow->addWidget(m_outputControls);
    column->addLayout(tabRow);
    column->addWidget(m_sheet, 1);
    column->addWidget(m_band);
    column->addWidget(m_view);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addLayout(column, 1);

    // The index is -1 only when the bar has no tabs; the tab data holds the universe number that
    // refreshUniverses stored.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_sheet->setUniverse(index < 0 ? UniverseChannelSheet::NoUniverse : m_tabs->tabData(index).toInt());
        showActivity();
    });
    connect(m_summary, &ChannelSummaryLoader::summaryChanged, this, &TimelinePage::summaryChanged);
    // Ctrl+Left and Ctrl+Right step through the tabs anywhere in the window; selectNeighbourTab
    // stops at either end.
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right), this);
    next->setContext(Qt::WindowShortcut);
    connect(next, &QShortcut::activated, this, [this] { selectNeighbourTab(1); });
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left), this);
    previous->setContext(Qt::WindowShortcut);
    connect(previous, &QShortcut::activated, this, [this] { selectNeighbourTab(-1); });

    retranslate();
}

TimelinePage::~TimelinePage()
{
    // The sheet holds the reader; let go of it before the reader goes.
    m_sheet->setFrameReader(nullptr);
    // The traces, the summary loader and the output are also set to no recording, with an empty
    // universe set for the output.
    m_traces->setRecording(nullptr, nullptr, DmxProtocol::None);
    m_summary->load(nullptr);
    m_output->setRecording(nullptr, bitvector(), DmxProtocol::None);
}

void TimelinePage::setMenuBar(QWidget* menuBar)
{
    // The previous menu bar is deleted first; passing nullptr only removes it.
    delete m_menuBar;
    m_menuBar = menuBar;
    if (!menuBar)
        return;
    m_layout->insertWidget(0, menuBar);
    // A tool bar keeps its buttons out of the Tab chain; Help and the theme toggle have no
    // shortcut, so the keyboard could not reach them otherwise.
    for (QToolButton* button : menuBar->findChildren<QToolButton*>())
        button->setFocusPolicy(Qt::TabFocus);
}

void TimelinePage::setRecording(RecordingStore* store, const RecordingMetadata& metadata)
{
    m_metadata = metadata;
    std::unique_ptr<UniverseFrameReader> reader;
    if (store)
        reader = std::make_unique<RecordingStoreFrameReader>(store);
    // The new reader goes to the sheet before m_reader is replaced at the end, so the old reader
    // outlives the sheet's switch away from it.
    m_sheet->setFrameReader(reader.get());
    m_store = store;
    // The traces are cleared here and only get the new store once the loader emits summaryChanged.
    m_traces->setRecording(nullptr, nullptr, DmxProtocol::None);
    m_summary->load(store);
    NetworkOutput::SourceFactory source;
    if (store)
        source = [store] { return std::make_unique<RecordingReader>(*store); };
    m_output->setRecording(source, metadata.universes, metadata.protocol);
    // The output controls are reset only for a real store, using the interface address saved in
    // the preferences.
    if (store)
        m_outputControls->resetFor(metadata.protocol, metadata.universes,
                                   QuorvelPreferences().interfaceMac());
    m_reader = std::move(reader);
}

void TimelinePage::refreshUniverses()
{
    m_view->updateTimeLabel();
    // Signals are blocked while the tabs are rebuilt, so currentChanged does not fire once per
    // removal or addition; for that reason the universe and the activity are set explicitly below.
    const QSignalBlocker blocker(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(m_tabs->count() - 1);
    const bitvector& universes = m_metadata.universes;
    // One tab per set bit, in findFirst/findNext order. The text is left empty and filled in by
    // retranslate.
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u)) {
        const int index = m_tabs->addTab(QString());
        m_tabs->setTabData(index, u);
    }
    retranslate();
    m_tabs->setCurrentIndex(m_tabs->count() > 0 ? 0 : -1);
    // Tab 0 holds universes.findFirst(), so the sheet shows the same universe as the selected tab.
    m_sheet->setUniverse(m_tabs->count() > 0 ? universes.findFirst() : UniverseChannelSheet::NoUniverse);
    showActivity();
}

void TimelinePage::summaryChanged()
{
    m_traces->setRecording(m_store, m_summary->sharedSummary(), m_metadata.protocol);
    showActivity();
}

void TimelinePage::showActivity()
{
    m_view->timelineWidget()->setActivity(m_summary->summary(), m_sheet->universe());
}

// For example, with no tabs the current index is -1, so a step of 1 gives 0, which is not below a
// count of 0, and nothing happens.
void TimelinePage::selectNeighbourTab(int step)
{
    const int index = m_tabs->currentIndex() + step;
    if (index >= 0 && index < m_tabs->count())
        m_tabs->setCurrentIndex(index);
}

void TimelinePage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void TimelinePage::retranslate()
{
    m_output->retranslate();
    m_navigator->retranslate();
    m_traces->retranslate();
    m_tabs->setAccessibleName(tr("Universes"));
    // Each tab is named from its stored universe number in the notation of the recording's
    // protocol.
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->setTabText(
            i, tr("Universe %1")
                   .arg(UniverseNumbers::universeText(m_tabs->tabData(i).toInt(), m_metadata.protocol)));
}
