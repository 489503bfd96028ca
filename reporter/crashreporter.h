#pragma once

#include "crashreport.h"
#include "mailsettings.h"
#include "reportersettings.h"

#include <QObject>
#include <QPointer>
#include <QString>

class CrashReportDialog;
class Mailgun;

// Saves or mails the report of one crash for the dialog that asks the user about it:
// one send at a time, the result shown in a message box over the dialog. GUI thread.
class CrashReporter : public QObject
{
    Q_OBJECT
public:
    CrashReporter(const CrashReport& report, const ReporterSettings& settings, QObject* parent = nullptr);
    ~CrashReporter() override;

    const CrashReport& report() const { return m_report; }
    const MailSettings& mailSettings() const { return m_mail; }
    // Built on first use, with the texts of the crashed program.
    CrashReportDialog* dialog();

    // Asks where to save the package, then writes it there.
    void save();
    // Writes the package with the dialog's comments and address (none without a dialog).
    CrashReport::PackageResult saveTo(const QString& path) const;
    // Packs and mails the report unless a send is already running.
    void send();
    bool isSending() const { return m_sending; }

    // The client name in the mails' X-User-Agent header.
    static const QString userAgentName;

signals:
    // After the result of a send was shown.
    void sendFinished(bool ok);

private:
    void mailStatus(bool ok);

    CrashReport m_report;
    ReporterSettings m_settings;
    MailSettings m_mail;
    CrashReportDialog* m_dialog = nullptr;
    Mailgun* m_mailer = nullptr;
    bool m_sending = false;
};
