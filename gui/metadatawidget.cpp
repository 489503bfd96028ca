#include "metadatawidget.h"

#include "korrintoolbutton.h"
#include "networkdetailspanel.h"
#include "networkreport.h"
#include "quorvelproject.h"
#include "screenscale.h"

#include <QAction>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace {
const int kMargin = 10;
const int kTitleGap = 5;
const int kLineBelowTitle = 10;

QString dateTimeText(const QDateTime& time)
{
    if (!time.isValid())
        return QString();
    const QLocale locale = QLocale::system();
    return locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(time.time(), QLocale::ShortFormat);
}

// The highest mean rate of any universe in the network statistics; none without them.
std::optional<double> meanFrameRate(const QJsonObject& network)
{
    const QJsonArray universes = network.value(QStringLiteral("universes")).toArray();
    if (universes.isEmpty())
        return std::nullopt;
    double best = 0;
    for (const QJsonValue& u : universes)
        best = std::max(best, u.toObject().value(QStringLiteral("mean_rate")).toDouble());
    return best;
}
} // namespace

MetaDataWidget::MetaDataWidget(Mode mode, const RecordingMetadata& metadata, QWidget* parent)
    : QuorvelDialog(parent), m_saveAction(new QAction(this)), m_title(new QLabel(this)),
      m_description(new QTextEdit(this)), m_time(new QLabel(this)), m_source(new QLabel(this)),
      m_frameRate(new QLabel(this)), m_descriptionLabel(new QLabel(this)), m_timeLabel(new QLabel(this)),
      m_sourceLabel(new QLabel(this)), m_frameRateLabel(new QLabel(this)), m_meanRate(new QLabel(this)),
      m_meanRateLabel(new QLabel(this)), m_cancelAction(new QAction(this))
{
    m_saveAction->setShortcut(QKeySequence::Save);
    connect(m_saveAction, &QAction::triggered, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    m_title->setObjectName(QStringLiteral("sectionLabel"));
    m_titleRow = createTitleRow(m_title, true);
    layout->addLayout(m_titleRow);
    auto* gap = new QWidget(this);
    gap->setFixedHeight(kTitleGap);
    layout->addWidget(gap);

    // A grid rather than a form layout: its labels stay centred beside the tall text field.
    auto* form = new QGridLayout;
    form->setColumnStretch(1, 1);
    m_description->setFrameShape(QFrame::Panel);
    m_description->setAcceptRichText(false);
    m_description->setTabChangesFocus(true);
    const std::pair<QLabel*, QWidget*> rows[] = {{m_descriptionLabel, m_description},
                                                 {m_timeLabel, m_time},
                                                 {m_sourceLabel, m_source},
                                                 {m_frameRateLabel, m_frameRate},
                                                 {m_meanRateLabel, m_meanRate}};
    for (int row = 0; row < 5; ++row) {
        form->addWidget(rows[row].first, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        form->addWidget(rows[row].second, row, 1);
        rows[row].first->setBuddy(rows[row].second);
    }
    form->setRowStretch(0, 1);
    for (QLabel* field : {m_time, m_source, m_frameRate, m_meanRate})
        field->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addLayout(form, 1);
    if (!metadata.network.isEmpty()) {
        m_untrimmed = metadata.network.value(QLatin1String(NetworkReport::kUntrimmedKey)).toBool();
        m_networkTitle = new QLabel(this);
        m_networkTitle->setObjectName(QStringLiteral("sectionLabel"));
        m_network = new NetworkDetailsPanel(this);
        m_network->setReport(metadata.network, metadata.protocol);
        m_networkTitle->setBuddy(m_network->universesView());
        layout->addWidget(m_networkTitle);
        layout->addWidget(m_network, 2);
    }

    auto* buttons = new QHBoxLayout;
    connect(m_cancelAction, &QAction::triggered, this, &QDialog::reject);
    auto* cancel = new KorrinToolButton(this);
    cancel->setObjectName(QStringLiteral("modalButton"));
    cancel->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cancel->setDefaultAction(m_cancelAction);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* save = new KorrinToolButton(this);
    save->setObjectName(QStringLiteral("modalAccentButton"));
    save->setToolButtonStyle(Qt::ToolButtonTextOnly);
    save->setDefaultAction(m_saveAction);
    buttons->addWidget(save);
    layout->addLayout(buttons);

    m_description->setPlainText(metadata.description);
    m_time->setText(dateTimeText(metadata.startTime));
    m_source->setText(metadata.sourceText());
    m_frameRate->setText(frameRateText(metadata.maximumFrameRate()));
    const std::optional<double> mean = meanFrameRate(metadata.network);
    m_meanRate->setText(mean ? frameRateText(*mean) : QString());
    m_meanRate->setVisible(bool(mean));
    m_meanRateLabel->setVisible(bool(mean));

    if (mode == Mode::Editing) {
        m_saveAction->setEnabled(false);
        // Any edit counts, even one that ends with the text it started from.
        connect(m_description, &QTextEdit::textChanged, m_saveAction,
                [this] { m_saveAction->setEnabled(true); });
    }
    // The network tables shrink: the dialog never grows past the screen, which would hide its buttons.
    int height = sizeHint().height();
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        height = std::min(height, screen->availableGeometry().height() * 9 / 10);
    resize(ScreenScale::scaled(m_network ? 720 : 480), height);
    m_description->moveCursor(QTextCursor::End);
    m_description->setFocus();
}

QString MetaDataWidget::description() const
{
    return m_description->toPlainText();
}

QString MetaDataWidget::frameRateText(double framesPerSecond)
{
    return QString::number(framesPerSecond, 'f', 2) + QStringLiteral("Hz");
}

void MetaDataWidget::paintEvent(QPaintEvent* event)
{
    QuorvelDialog::paintEvent(event);
    // A fresh painter: its initial pen is the palette's WindowText, one pixel wide.
    QPainter painter(this);
    const int y = m_titleRow->geometry().bottom() + kLineBelowTitle;
    painter.drawLine(0, y, width() - 1, y);
}

void MetaDataWidget::retranslate()
{
    QuorvelDialog::retranslate();
    setWindowTitle(tr("Metadata"));
    m_title->setText(tr("Metadata"));
    m_descriptionLabel->setText(tr("Description"));
    m_description->setAccessibleName(tr("Description"));
    m_timeLabel->setText(tr("Time"));
    m_sourceLabel->setText(tr("Source"));
    // The file's rate is the fastest average over four frames, which reads higher than a
    // steady console sends; the mean beside it is what arrived on average.
    m_frameRateLabel->setText(tr("Peak frame rate"));
    m_frameRateLabel->setToolTip(tr("The fastest average over four frames of any universe"));
    m_frameRate->setAccessibleName(tr("Peak frame rate"));
    m_meanRateLabel->setText(tr("Mean frame rate"));
    m_meanRateLabel->setToolTip(tr("Frames per second of the busiest universe over the whole recording"));
    m_meanRate->setAccessibleName(tr("Mean frame rate"));
    if (m_networkTitle)
        m_networkTitle->setText(m_untrimmed ? tr("Network (of the whole recording before it was trimmed)")
                                            : tr("Network"));
    m_cancelAction->setText(tr("Cancel"));
    m_cancelAction->setToolTip(tr("Close and discard any changes"));
    m_saveAction->setText(tr("Save"));
    m_saveAction->setToolTip(tr("Save and exit"));
}
