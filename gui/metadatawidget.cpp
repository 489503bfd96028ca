#include "metadatawidget.h"

#include "korrintoolbutton.h"
#include "quorvelproject.h"
#include "screenscale.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTextEdit>
#include <QVBoxLayout>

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
} // namespace

MetaDataWidget::MetaDataWidget(Mode mode, const RecordingMetadata& metadata, QWidget* parent)
    : QuorvelDialog(parent), m_saveAction(new QAction(this)), m_title(new QLabel(this)),
      m_description(new QTextEdit(this)), m_time(new QLabel(this)), m_source(new QLabel(this)),
      m_frameRate(new QLabel(this)), m_descriptionLabel(new QLabel(this)), m_timeLabel(new QLabel(this)),
      m_sourceLabel(new QLabel(this)), m_frameRateLabel(new QLabel(this)), m_cancelAction(new QAction(this))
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
                                                 {m_frameRateLabel, m_frameRate}};
    for (int row = 0; row < 4; ++row) {
        form->addWidget(rows[row].first, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        form->addWidget(rows[row].second, row, 1);
        rows[row].first->setBuddy(rows[row].second);
    }
    form->setRowStretch(0, 1);
    for (QLabel* field : {m_time, m_source, m_frameRate})
        field->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addLayout(form, 1);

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

    if (mode == Mode::Editing) {
        m_saveAction->setEnabled(false);
        // Any edit counts, even one that ends with the text it started from.
        connect(m_description, &QTextEdit::textChanged, m_saveAction,
                [this] { m_saveAction->setEnabled(true); });
    }
    resize(ScreenScale::scaled(480), sizeHint().height());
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
    m_frameRateLabel->setText(tr("Frame rate"));
    m_cancelAction->setText(tr("Cancel"));
    m_cancelAction->setToolTip(tr("Close and discard any changes"));
    m_saveAction->setText(tr("Save"));
    m_saveAction->setToolTip(tr("Save and exit"));
}
