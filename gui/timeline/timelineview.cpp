/*
 * Stacks the TimelineWidget above a control row holding the time label, the player's transport
 * buttons and the zoom, trim and history tool buttons, with a playback rate slider row below that.
 * Trim mode swaps the transport, the rate row and the edit buttons for commit and cancel; the
 * hidden widgets keep their room, so the row does not shift. The slider sets the player's rate
 * through setRateFromSlider and shows the text the player sends back in rateTextChanged. Keyboard
 * zoom goes to the timescale around the cursor, and the time label follows the cursor and the
 * region's length.
 */
#include "timelineview.h"

#include "korrinslider.h"
#include "korrintoolbutton.h"
#include "quorvelfonts.h"
#include "quorvelicons.h"
#include "screenscale.h"
#include "styleclasses.h"
#include "timecursor.h"
#include "timelineplayer.h"
#include "timelinewidget.h"
#include "timescalemodel.h"
#include "timetextconversion.h"
#include "trimhistory.h"
#include "trimregion.h"
#include "trimstate.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// A slider value of 50 is a rate of 1.0 in rateForSliderValue. The slider width and the history
// button size are used unscaled; the bottom margin goes through ScreenScale.
constexpr int kRateDefault = 50;
constexpr int kRateSliderWidth = 303;
constexpr int kHistoryButtonSize = 21;
constexpr int kRateRowBottom = 6;
// One key press zooms as much as two wheel notches: 1.21 times.
constexpr int kKeyZoomSteps = 2;

QHBoxLayout* bareRow(QWidget* parent)
{
    // The row is installed as the parent's layout, so the parent owns it.
    auto* row = new QHBoxLayout(parent);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

// Hidden buttons keep their room, so the transport does not shift when trim mode hides it.
void keepSizeWhenHidden(QWidget* widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

} // namespace

TimelineView::TimelineView(TimeCursor* cursor, TimescaleModel* timescale, TrimState* trimState,
                           TimelinePlayer* player, QWidget* parent)
    : QWidget(parent), m_cursor(cursor), m_timescale(timescale), m_trimState(trimState),
      m_timeline(new TimelineWidget(cursor, timescale, trimState, this)), m_timeLabel(new QLabel(this)),
      m_rateLabel(new QLabel), m_rateValueLabel(new QLabel), m_zoomToFitAction(new QAction(this)),
      m_zoomInAction(new QAction(this)), m_zoomOutAction(new QAction(this)), m_transport(new QWidget(this)),
      m_editButtons(new QWidget), m_trimButtons(new QWidget), m_rateRow(new QWidget(this)),
      m_rateSlider(new KorrinSlider(Qt::Horizontal))
{
    setFont(quorvelFont(FontWeight::Normal, 2));
    m_zoomToFitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    // Ctrl+0 resets the zoom; the action reaches the window through its tool button, because
    // setDefaultAction adds it to the button.
    connect(m_zoomToFitAction, &QAction::triggered, timescale, &TimescaleModel::zoomToFit);
    // Ctrl+= too: on most layouts "+" needs Shift.
    m_zoomInAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    m_zoomOutAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    // A negative step count zooms in and a positive one zooms out.
    connect(m_zoomInAction, &QAction::triggered, this, [this] { zoomByKeyboard(-kKeyZoomSteps); });
    connect(m_zoomOutAction, &QAction::triggered, this, [this] { zoomByKeyboard(kKeyZoomSteps); });
    // Zoom in and zoom out have no buttons, so their shortcuts only work because the actions are
    // added to the view.
    addAction(m_zoomInAction);
    addAction(m_zoomOutAction);

    auto* transportRow = bareRow(m_transport);
    // The transport is used most: larger icons, apart enough to hit the right one.
    transportRow->setSpacing(ScreenScale::scaled(6));
    for (QAction* action : {player->playPauseAction(), player->stopAction(), player->jumpBackAction(),
                            player->jumpForwardsAction()}) {
        KorrinToolButton* button = addToolButton(m_transport, action);
        button->setObjectName(styleClassName(StyleClass::MediumIcon));
        keepSizeWhenHidden(button);
    }
    // The buttons are added to the row in creation order. The row layout is also a child of
    // m_transport, and the qobject_cast leaves it out.
    for (QObject* child : m_transport->children()) {
        if (auto* button = qobject_cast<QWidget*>(child))
            transportRow->addWidget(button);
    }
    keepSizeWhenHidden(m_transport);

    auto* tools = new QWidget(this);
    auto* toolRow = bareRow(tools);
    toolRow->addWidget(addToolButton(tools, m_zoomToFitAction));
    auto* trimRow = bareRow(m_trimButtons);
    trimRow->addWidget(addToolButton(m_trimButtons, trimState->commitAction()));
    trimRow->addWidget(addToolButton(m_trimButtons, trimState->cancelAction()));
    auto* editRow = bareRow(m_editButtons);
    for (QAction* action : {trimState->history()->undoAction(), trimState->history()->redoAction()})
        addToolButton(m_editButtons, action)->setFixedSize(kHistoryButtonSize, kHistoryButtonSize);
    addToolButton(m_editButtons, trimState->trimAction());
    for (QObject* child : m_editButtons->children()) {
        if (auto* button = qobject_cast<QWidget*>(child))
            editRow->addWidget(button);
    }
    toolRow->addWidget(m_trimButtons);
    // The trim and edit groups sit side by side, and showButtonsFor keeps exactly one of them
    // visible.
    toolRow->addWidget(m_editButtons);
    toolRow->addSpacing(10);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    // All three get equal stretch, so the transport stays centred whatever the width of the time
    // label or the tools.
    controls->addWidget(m_timeLabel, 1, Qt::AlignLeft);
    controls->addWidget(m_transport, 1, Qt::AlignHCenter);
    controls->addWidget(tools, 1, Qt::AlignRight);

    // The 0..100 range matches the clamp in rateForSliderValue.
    m_rateSlider->setRange(0, 100);
    m_rateSlider->setDefaultValue(kRateDefault);
    m_rateSlider->setValue(kRateDefault);
    m_rateSlider->setFixedWidth(kRateSliderWidth);
    connect(m_rateSlider, &QSlider::valueChanged, player, &TimelinePlayer::setRateFromSlider);
    m_rateValueLabel->setText(TimelinePlayer::rateText(kRateDefault));
    // The text for 100 is the widest the label ever shows, so the label does not resize as the
    // rate changes.
    m_rateValueLabel->setMinimumWidth(
        m_rateValueLabel->fontMetrics().horizontalAdvance(TimelinePlayer::rateText(100)));
    connect(player, &TimelinePlayer::rateTextChanged, m_rateValueLabel, &QLabel::setText);
    m_rateLabel->setBuddy(m_rateSlider);
    auto* rateRow = bareRow(m_rateRow);
    // Room below the slider, which otherwise sits on the window's bottom edge.
    rateRow->setContentsMargins(0, 0, 0, ScreenScale::scaled(kRateRowBottom));
    rateRow->addStretch(1);
    rateRow->addWidget(m_rateLabel);
    rateRow->addWidget(m_rateSlider);
    rateRow->addWidget(m_rateValueLabel);
    rateRow->addStretch(1);
    keepSizeWhenHidden(m_rateRow);

    // Shift+Left and Shift+Right move the slider one single step, and its valueChanged updates the
    // player's rate.
    const auto stepRate = [this](QAbstractSlider::SliderAction step) { m_rateSlider->triggerAction(step); };
    auto* faster = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Right), m_rateSlider);
    faster->setContext(Qt::WindowShortcut);
    connect(faster, &QShortcut::activated, this,
            [stepRate] { stepRate(QAbstractSlider::SliderSingleStepAdd); });
    auto* slower = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Left), m_rateSlider);
    slower->setContext(Qt::WindowShortcut);
    connect(slower, &QShortcut::activated, this,
            [stepRate] { stepRate(QAbstractSlider::SliderSingleStepSub); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_timeline);
    layout->addLayout(controls);
    layout->addWidget(m_rateRow, 0, Qt::AlignHCenter);

    connect(m_cursor, &TimeCursor::timeChanged, this, &TimelineView::updateTimeLabel);
    connect(trimState->region(), &TrimRegion::lengthChanged, this, &TimelineView::updateTimeLabel);
    connect(trimState, &TrimState::trimModeChanged, this, &TimelineView::showButtonsFor);

    // Applies the current mode before any trimModeChanged arrives.
    showButtonsFor(trimState->isTrimMode());
    retranslate();
    updateIcons();
    updateTimeLabel();
}

// The button gets a parent but no layout; the caller places it.
KorrinToolButton* TimelineView::addToolButton(QWidget* parent, QAction* action)
{
    auto* button = new KorrinToolButton(parent);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    return button;
}

void TimelineView::showButtonsFor(bool trimMode)
{
    m_transport->setVisible(!trimMode);
    m_rateRow->setVisible(!trimMode);
    m_editButtons->setVisible(!trimMode);
    m_trimButtons->setVisible(trimMode);
}

void TimelineView::zoomByKeyboard(int steps)
{
    // The cursor time is absolute while the timescale's times are relative to the region's start,
    // so the start is subtracted. For example, with the view at 10 000..20 000 ms and the cursor
    // at 25 000, the zoom is anchored at the centre, 15 000.
    const std::chrono::milliseconds cursor = m_cursor->time() - m_trimState->region()->start();
    const bool cursorInView = cursor >= m_timescale->start() && cursor <= m_timescale->end();
    m_timescale->zoomAt(cursorInView ? cursor : (m_timescale->start() + m_timescale->end()) / 2, steps);
}

void TimelineView::updateTimeLabel()
{
    const TrimRegion* region = m_trimState->region();
    const auto clock = [](std::chrono::milliseconds ms) { return formatClock(ms, 2, false, false); };
    // Both the elapsed time and the length are measured from the region's start.
    m_timeLabel->setText(clock(m_cursor->time() - region->start()) % QStringLiteral(" / ") %
                         clock(region->end() - region->start()));
}

void TimelineView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A style change reloads the icons, so the zoom icon follows the current style.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::StyleChange)
        updateIcons();
}

void TimelineView::retranslate()
{
    m_rateLabel->setText(tr("Rate"));
    m_rateSlider->setHelpText(tr("Adjust playback rate"));
    m_rateSlider->setAccessibleName(tr("Playback rate"));
    m_rateValueLabel->setAccessibleName(tr("Playback rate"));
    m_timeLabel->setAccessibleName(tr("Time"));
    m_zoomToFitAction->setText(tr("Reset zoom"));
    m_zoomToFitAction->setToolTip(tr("Reset zoom"));
    m_zoomInAction->setText(tr("Zoom in"));
    m_zoomOutAction->setText(tr("Zoom out"));
    m_timeline->setAccessibleName(tr("Timeline"));
}

void TimelineView::updateIcons()
{
    m_zoomToFitAction->setIcon(
        quorvelIcon(QStringLiteral("zoom_to_fit"), {QIcon::Normal, QIcon::Disabled, QIcon::Active}));
}
