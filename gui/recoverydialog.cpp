#include "recoverydialog.h"

#include "korrintoolbutton.h"
#include "timetextconversion.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>

RecoveryDialog::RecoveryDialog(const QList<RecoverableRecording>& found, QWidget* parent)
    : QuorvelDialog(parent), m_title(new QLabel), m_text(new QLabel), m_list(new QListWidget),
      m_recoverAction(new QAction(this)), m_discardAction(new QAction(this)), m_laterAction(new QAction(this))
{
    m_text->setWordWrap(true);
    for (const RecoverableRecording& r : found) {
        auto* item = new QListWidgetItem(describe(r), m_list);
        item->setData(Qt::UserRole, r.folderPath);
    }
    m_list->setCurrentRow(0);
    m_list->setMinimumWidth(520);
    connect(m_list, &QListWidget::currentRowChanged, this, &RecoveryDialog::updateActions);
    connect(m_list, &QListWidget::itemActivated, this, &RecoveryDialog::recoverSelected);
    connect(m_recoverAction, &QAction::triggered, this, &RecoveryDialog::recoverSelected);
    connect(m_discardAction, &QAction::triggered, this, &RecoveryDialog::discardSelected);
    connect(m_laterAction, &QAction::triggered, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(createActionButton(m_laterAction, QStringLiteral("modalButton")));
    buttons->addStretch(1);
    buttons->addWidget(createActionButton(m_discardAction, QStringLiteral("modalButton")));
    buttons->addWidget(createActionButton(m_recoverAction, QStringLiteral("modalAccentButton")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addLayout(createTitleRow(m_title, true));
    layout->addWidget(m_text);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    updateActions();
}

QString RecoveryDialog::describe(const RecoverableRecording& r)
{
    const RecordingMetadata& m = r.metadata;
    const QString start = m.startTime.isValid() ? m.startTime.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                                : tr("Unknown start");
    const QString source = m.sourceText().isEmpty() ? tr("unknown protocol") : m.sourceText();
    QString line =
        tr("%1, %2, %3").arg(start, formatDuration(std::chrono::milliseconds(m.duration), 1), source);
    if (!m.description.isEmpty())
        line += QStringLiteral(": ") + m.description;
    return line;
}

void RecoveryDialog::retranslate()
{
    QuorvelDialog::retranslate();
    setWindowTitle(tr("Recover Recordings"));
    m_title->setText(tr("Recover Recordings"));
    m_text->setText(tr("Quorvel stopped before these recordings were saved. Recover one to open it on the "
                       "timeline, discard those you do not need, or decide the next time Quorvel starts."));
    m_list->setAccessibleName(tr("Unsaved recordings"));
    m_recoverAction->setText(tr("Recover"));
    m_recoverAction->setToolTip(tr("Open the selected recording to save it"));
    m_discardAction->setText(tr("Discard"));
    m_discardAction->setToolTip(tr("Delete the selected recording"));
    m_laterAction->setText(tr("Later"));
    m_laterAction->setToolTip(tr("Keep the recordings for the next start"));
}

void RecoveryDialog::updateActions()
{
    const bool selected = m_list->currentItem() != nullptr;
    m_recoverAction->setEnabled(selected);
    m_discardAction->setEnabled(selected);
}

void RecoveryDialog::recoverSelected()
{
    if (QListWidgetItem* item = m_list->currentItem()) {
        m_recover = item->data(Qt::UserRole).toString();
        accept();
    }
}

void RecoveryDialog::discardSelected()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const auto answer = QMessageBox::question(
        this, tr("Discard Recording"), tr("Delete this recording for good?\n\n%1").arg(item->text()),
        QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Discard)
        return;
    m_discarded.append(item->data(Qt::UserRole).toString());
    delete item;
    updateActions();
    if (m_list->count() == 0)
        accept();
}
