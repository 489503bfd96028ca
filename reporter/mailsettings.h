#pragma once

#include <QString>
#include <QUrl>

class ReporterSettings;

// Where crash reports are mailed, from the reporter's or the crashed program's settings. Nothing is
// built in: until the keys are set, reports can only be saved.
//   CrashReport/MailApiUrl   the mail web API's base address (https; http only to loopback)
//   CrashReport/MailDomain   the sending domain of the account
//   CrashReport/MailApiKey   the account's API key
//   CrashReport/Mailbox      the address that receives crash reports
struct MailSettings
{
    QUrl apiUrl;
    QString domain;
    QString apiKey;
    QString mailbox;

    static MailSettings read(const ReporterSettings& settings);
    bool isConfigured() const;

    static const QString apiUrlKey;
    static const QString domainKey;
    static const QString apiKeyKey;
    static const QString mailboxKey;
};
