#include "mailsettings.h"

#include "mailgun.h"
#include "reportersettings.h"

const QString MailSettings::apiUrlKey = QStringLiteral("CrashReport/MailApiUrl");
const QString MailSettings::domainKey = QStringLiteral("CrashReport/MailDomain");
const QString MailSettings::apiKeyKey = QStringLiteral("CrashReport/MailApiKey");
const QString MailSettings::mailboxKey = QStringLiteral("CrashReport/Mailbox");

MailSettings MailSettings::read(const ReporterSettings& settings)
{
    MailSettings mail;
    mail.apiUrl = QUrl(settings.value(apiUrlKey).toString().trimmed());
    mail.domain = settings.value(domainKey).toString().trimmed();
    mail.apiKey = settings.value(apiKeyKey).toString().trimmed();
    mail.mailbox = settings.value(mailboxKey).toString().trimmed();
    return mail;
}

bool MailSettings::isConfigured() const
{
    return Mailgun::isAllowedApiUrl(apiUrl) && !domain.isEmpty() && !apiKey.isEmpty() && !mailbox.isEmpty();
}
