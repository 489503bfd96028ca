#include "progresstask.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <algorithm>

ProgressTask::ProgressTask(const QString& label, qint64 totalUnits) : m_label(label), m_total(totalUnits) {}

qint64 ProgressTask::doneUnits() const
{
    const qint64 position = m_inputPosition.load(std::memory_order_relaxed);
    return position > 0 ? position : m_done.load(std::memory_order_relaxed);
}

int ProgressTask::percent() const
{
    if (m_total <= 0)
        return 0;
    return static_cast<int>(std::min<qint64>(100, doneUnits() * 100 / m_total));
}

ProgressTask::Outcome ProgressTask::run(QWidget* parent, const std::function<bool()>& work)
{
    QProgressDialog dialog(m_label, QProgressDialog::tr("Cancel"), 0, m_total > 0 ? 100 : 0, parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setAccessibleName(m_label);

    bool ok = false;
    QEventLoop loop;
    QThread* worker = QThread::create([&ok, &work] { ok = work(); });
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer ticker;
    ticker.setInterval(100);
    QObject::connect(&ticker, &QTimer::timeout, &dialog, [this, &dialog] {
        if (m_total > 0)
            dialog.setValue(percent());
    });
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [this, &dialog] {
        // The work stops at its next unit; what it wrote is never committed.
        m_cancelled.store(true, std::memory_order_relaxed);
        dialog.setLabelText(QProgressDialog::tr("Cancelling..."));
    });
    dialog.show();
    ticker.start();
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    ticker.stop();
    const bool cancelled = dialog.wasCanceled();
    dialog.hide();
    // Work that ended before it saw the cancel did what it was asked: a save then wrote its
    // file, and saying otherwise would be false.
    if (cancelled && !ok)
        return Outcome::Cancelled;
    return ok ? Outcome::Succeeded : Outcome::Failed;
}
