#include "crashreporter.h"

#include "crashreportdialog.h"
#include "filedialogs.h"
#include "logging.h"
#include "mailgun.h"

#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>

const QString CrashReporter::userAgentName = QStringLiteral("TavrinCrashReporter");

CrashReporter::CrashReporter(const CrashReport& report, const ReporterSettings& settings, QObject* parent)
    : QObject(parent), m_report(report), m_settings(settings), m_mail(MailSettings::read(settings))
{
}

CrashReporter::~CrashReporter()
{
    delete m_dialog;
}

CrashReportDialog* CrashReporter::dialog()
{
    if (!m_dialog) {
        const ClientFacts& client = m_report.client;
        m_dialog =
            new CrashReportDialog(client.available ? client.productName : QString(),
                                  client.available ? client.makerName : QString(),
                                  m_mail.isConfigured() ? CrashReportDialog::MailDelivery::Configured
                                                        : CrashReportDialog::MailDelivery::NotConfigured,
                                  m_settings);
        connect(m_dialog, &CrashReportDialog::saveButtonClicked, this, &CrashReporter::save);
        connect(m_dialog, &CrashReportDialog::emailButtonClicked, this, &CrashReporter::send);
    }
    return m_dialog;
}

CrashReport::PackageResult CrashReporter::saveTo(const QString& path) const
{
    return m_dialog ? m_report.writePackage(path, m_dialog->emailAddress(), m_dialog->comments())
                    : m_report.writePackage(path, QString(), QString());
}

void CrashReporter::save()
{
    const FileDialogMemory memory{QStringLiteral("File/LastCrashReport"), QStandardPaths::DocumentsLocation,
                                  QString()};
    const SaveFilePath chosen = getSaveFilePath(
        dialog(), tr("Choose a location for the crash report"), tr("Crash report"), QStringLiteral("cdp"),
        m_report.packageName(), memory, AskBeforeOverwrite | RemoveExistingFirst);
    // A failed save is only logged: the user can try another place.
    if (chosen.status == SavePathChosen)
        saveTo(chosen.path);
}

void CrashReporter::send()
{
    if (m_sending || !m_mail.isConfigured())
        return;
    CrashReportDialog* const view = dialog();
    m_sending = true;
    view->setBusy(true);
    if (!m_mailer) {
        m_mailer = new Mailgun(m_mail.apiUrl, m_mail.domain, m_mail.apiKey, this);
        connect(m_mailer, QOverload<bool>::of(&Mailgun::mailStatus), this, &CrashReporter::mailStatus);
        connect(m_mailer, QOverload<int, const std::string&>::of(&Mailgun::mailStatus), this,
                [](int code, const std::string& message) {
                    if (code != 0)
                        qCWarning(lcCrash, "Crash report not sent: %d %s", code, message.c_str());
                });
    }

    // A folder of our own, so no one else's file can stand in for the package.
    QTemporaryDir folder;
    const QString package = folder.filePath(m_report.packageName());
    if (!folder.isValid() || saveTo(package) != CrashReport::PackageResult::Written) {
        // A report without its package is no use to anyone.
        mailStatus(false);
        return;
    }
    const QString from = view->emailAddress().isEmpty() ? m_mail.mailbox : view->emailAddress();
    const QVector<Mailgun::Header> headers = {
        {QStringLiteral("X-User-Agent"),
         userAgentName + QLatin1Char(' ') + VersionNumber::current().toString(true)},
        {QStringLiteral("X-Tavrin-Support-Notification"),
         view->contactRequested() ? QStringLiteral("contact") : QStringLiteral("none")},
    };
    m_mailer->send(from, m_mail.mailbox, m_report.mailSubject(), m_report.mailText(view->comments()), {},
                   {package}, {}, headers);
    // The folder goes now; the open attachment keeps its data until the upload ends.
}

void CrashReporter::mailStatus(bool ok)
{
    auto* box =
        new QMessageBox(ok ? QMessageBox::Information : QMessageBox::Warning, tr("Crash Reporter"),
                        ok ? tr("Message sent ok") : tr("Message send failed"), QMessageBox::Ok, dialog());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    m_sending = false;
    m_dialog->setBusy(false);
    emit sendFinished(ok);
}
