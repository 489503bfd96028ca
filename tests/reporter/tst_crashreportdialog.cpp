// The reporter's dialog and its Save and Email: the state rules, the settings it keeps,
// one send at a time and what the user is told.

#include "crashreportdialog.h"
#include "crashreporter.h"
#include "localhttpserver.h"
#include "mailsettings.h"
#include "nerritstyle.h"
#include "versionedsettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Fixture
{
    QTemporaryDir folder;
    LocalHttpServer server;
    std::unique_ptr<VersionedSettings> settings; // the reporter's own
    std::unique_ptr<VersionedSettings> program;  // the crashed program's, only read
    CrashReport report;

    // The program's store holds the mail configuration (in an older version's group, which
    // a writable store would copy forward) and whatever else is in programIni.
    explicit Fixture(bool configured = true, const QByteArray& programIni = QByteArray())
    {
        settings = std::make_unique<VersionedSettings>(
            VersionNumber(1, 0, 2), folder.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        QByteArray ini = programIni;
        if (configured) {
            ini += "[1.0.0]\nCrashReport\\MailApiUrl=" + server.baseUrl().toUtf8() +
                   "\nCrashReport\\MailDomain=mg.example.org\nCrashReport\\MailApiKey=key-0123\n"
                   "CrashReport\\Mailbox=crashes@example.org\n";
        }
        QFile file(programFile());
        if (!file.open(QIODevice::WriteOnly) || file.write(ini) != ini.size())
            qWarning("cannot write the program's settings");
        file.close();
        program = std::make_unique<VersionedSettings>(
            VersionNumber(1, 0, 2), std::make_unique<QSettings>(programFile(), QSettings::IniFormat),
            VersionedSettings::Access::ReadOnly);
        report.client.available = true;
        report.client.applicationName = QStringLiteral("Quorvel");
        report.client.productName = QStringLiteral("Tavrin Quorvel");
        report.client.makerName = QStringLiteral("Tavrin");
        report.client.version = VersionNumber(1, 0, 2);
        report.crashTime = QDateTime::currentDateTime();
        report.dumpPath = folder.filePath(QStringLiteral("0f1e.dmp"));
        QFile dump(report.dumpPath);
        if (!dump.open(QIODevice::WriteOnly) || dump.write("MDMP") != 4)
            qWarning("cannot write the dump");
    }

    QString programFile() const { return folder.filePath(QStringLiteral("program.ini")); }
    ReporterSettings reporterSettings() const { return ReporterSettings(*settings, program.get()); }
};

template <typename T> T* child(QWidget* dialog, const char* name)
{
    T* widget = dialog->findChild<T*>(QLatin1String(name));
    if (!widget)
        qWarning("no %s", name);
    return widget;
}

QMessageBox* waitForMessage(QWidget* dialog)
{
    QMessageBox* box = nullptr;
    if (!QTest::qWaitFor([&] { return (box = dialog->findChild<QMessageBox*>()) != nullptr; }, 20000))
        qWarning("no message box");
    return box;
}

} // namespace

class TestCrashReportDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void texts();
    void state_data();
    void state();
    void settingsKeptWhenHidden();
    void programSettingsOnlyRead();
    void mailNotConfigured();
    void emailTwiceSendsOnce();
    void packageFailureSendsNothing();
};

void TestCrashReportDialog::initTestCase()
{
    QDir::setSearchPaths(QStringLiteral("tvrn"), {QStringLiteral(":/light"), QStringLiteral(":/")});
    QApplication::setStyle(new NerritStyle);
}

void TestCrashReportDialog::texts()
{
    Fixture fixture;
    CrashReportDialog named(QStringLiteral("Tavrin Quorvel"), QStringLiteral("Tavrin"),
                            CrashReportDialog::MailDelivery::Configured, fixture.reporterSettings());
    QCOMPARE(child<QLabel>(&named, "infoLabel")->text(),
             QStringLiteral("Tavrin Quorvel had a problem and crashed."));
    QCOMPARE(named.windowTitle(), QStringLiteral("Crash Reporter"));
    CrashReportDialog unknown(QString(), QString(), CrashReportDialog::MailDelivery::Configured,
                              fixture.reporterSettings());
    QCOMPARE(child<QLabel>(&unknown, "infoLabel")->text(),
             QStringLiteral("The application had a problem and crashed."));
    QCOMPARE(child<QGroupBox>(&unknown, "enableReportGroupBox")->title(),
             QStringLiteral("Tell Tavrin about this crash so we can fix it"));
    QCOMPARE(child<QCheckBox>(&unknown, "allowContactCheckBox")->text(),
             QStringLiteral("Request Tavrin contact me about this report"));
    QVERIFY(child<QCheckBox>(&unknown, "saveProjectCheckBox")->isHidden());
    QVERIFY(child<QLabel>(&unknown, "fileSizeWarningLabel")->isHidden());

    // Keyboard order: group box, comments, (project), contact, address, Save, Email, Close.
    QStringList order;
    QWidget* next = child<QWidget>(&named, "enableReportGroupBox");
    for (int i = 0; i < 8; ++i) {
        order << next->objectName();
        do
            next = next->nextInFocusChain();
        while (!(next->focusPolicy() & Qt::TabFocus));
    }
    QCOMPARE(order, (QStringList{"enableReportGroupBox", "commentEdit", "saveProjectCheckBox",
                                 "allowContactCheckBox", "emailAddressEdit", "saveButton", "emailButton",
                                 "closeButton"}));
}

void TestCrashReportDialog::state_data()
{
    QTest::addColumn<bool>("reporting");
    QTest::addColumn<bool>("contact");
    QTest::addColumn<QString>("comments");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("canReport");
    QTest::addColumn<bool>("commentsMarked");
    QTest::addColumn<bool>("addressMarked");
    QTest::newRow("reporting off") << false << true << "text"
                                   << "me@example.org" << false << false << false;
    QTest::newRow("no contact: comments not needed") << true << false << ""
                                                     << "" << true << false << false;
    QTest::newRow("contact, blank comments") << true << true << " \n\t "
                                             << "me@example.org" << false << true << false;
    QTest::newRow("contact, one-letter top-level domain") << true << true << "It froze"
                                                          << "me@example.c" << false << false << true;
    QTest::newRow("contact, good address and comments") << true << true << "It froze"
                                                        << "Me.Too@Example.ORG" << true << false << false;
    QTest::newRow("contact, five-letter top-level domain") << true << true << "It froze"
                                                           << "me@example.abcde" << false << false << true;
}

void TestCrashReportDialog::state()
{
    QFETCH(bool, reporting);
    QFETCH(bool, contact);
    QFETCH(QString, comments);
    QFETCH(QString, address);
    QFETCH(bool, canReport);
    QFETCH(bool, commentsMarked);
    QFETCH(bool, addressMarked);
    Fixture fixture;
    CrashReportDialog dialog(QString(), QString(), CrashReportDialog::MailDelivery::Configured,
                             fixture.reporterSettings());
    child<QGroupBox>(&dialog, "enableReportGroupBox")->setChecked(reporting);
    child<QCheckBox>(&dialog, "allowContactCheckBox")->setChecked(contact);
    child<QPlainTextEdit>(&dialog, "commentEdit")->setPlainText(comments);
    auto* addressEdit = child<QLineEdit>(&dialog, "emailAddressEdit");
    addressEdit->setText(address);

    QCOMPARE(child<QPushButton>(&dialog, "saveButton")->isEnabled(), canReport);
    QCOMPARE(child<QPushButton>(&dialog, "emailButton")->isEnabled(), canReport);
    QCOMPARE(addressEdit->isEnabled(), reporting && contact);
    QCOMPARE(child<QWidget>(&dialog, "commentEdit")->property(NerritStyle::invalidProperty).toBool(),
             commentsMarked);
    QCOMPARE(addressEdit->property(NerritStyle::invalidProperty).toBool(), addressMarked);
    // Busy: Email waits, Save does not.
    dialog.setBusy(true);
    QVERIFY(!child<QPushButton>(&dialog, "emailButton")->isEnabled());
    QCOMPARE(child<QPushButton>(&dialog, "saveButton")->isEnabled(), canReport);
}

void TestCrashReportDialog::settingsKeptWhenHidden()
{
    Fixture fixture;
    {
        CrashReportDialog dialog(QString(), QString(), CrashReportDialog::MailDelivery::Configured,
                                 fixture.reporterSettings());
        QVERIFY(child<QGroupBox>(&dialog, "enableReportGroupBox")->isChecked()); // default on
        dialog.show();
        child<QGroupBox>(&dialog, "enableReportGroupBox")->setChecked(false);
        child<QCheckBox>(&dialog, "allowContactCheckBox")->setChecked(true);
        child<QLineEdit>(&dialog, "emailAddressEdit")->setText(QStringLiteral("me@example.org"));
        dialog.hide();
    }
    QCOMPARE(fixture.settings->value(QStringLiteral("EnableReports")).toBool(), false);
    QCOMPARE(fixture.settings->value(QStringLiteral("CrashReportEmailAddress")).toString(),
             QStringLiteral("me@example.org"));
    QCOMPARE(fixture.settings->value(QStringLiteral("SupportContact")).toBool(), true);
    CrashReportDialog again(QString(), QString(), CrashReportDialog::MailDelivery::Configured,
                            fixture.reporterSettings());
    QVERIFY(!child<QGroupBox>(&again, "enableReportGroupBox")->isChecked());
    QCOMPARE(child<QLineEdit>(&again, "emailAddressEdit")->text(), QStringLiteral("me@example.org"));
    QVERIFY(!child<QCheckBox>(&again, "allowContactCheckBox")->isChecked());
}

void TestCrashReportDialog::programSettingsOnlyRead()
{
    // Values of types only the program can load, and an earlier reporter's choice.
    const QByteArray programIni =
        "[1.0.2]\nEnableReports=false\n"
        "Preference\\Configuration\\StartCondition=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\0"
        "\\x15StartRecordCondition\\0\\0\\0\\0\\x2{})\n";
    Fixture fixture(true, programIni);
    QFile file(fixture.programFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    {
        CrashReporter reporter(fixture.report, fixture.reporterSettings());
        QVERIFY(reporter.mailSettings().isConfigured());
        CrashReportDialog* dialog = reporter.dialog();
        QVERIFY(!child<QGroupBox>(dialog, "enableReportGroupBox")->isChecked());
        dialog->show();
        child<QGroupBox>(dialog, "enableReportGroupBox")->setChecked(true);
        dialog->hide();
    }
    QVERIFY(fixture.settings->value(QStringLiteral("EnableReports")).toBool());
    fixture.settings.reset();
    fixture.program.reset();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestCrashReportDialog::mailNotConfigured()
{
    Fixture fixture(false);
    fixture.settings->setValue(MailSettings::apiUrlKey, QStringLiteral("http://mail.example.net"));
    fixture.settings->setValue(MailSettings::domainKey, QStringLiteral("d"));
    fixture.settings->setValue(MailSettings::apiKeyKey, QStringLiteral("k"));
    fixture.settings->setValue(MailSettings::mailboxKey, QStringLiteral("m@example.org"));
    CrashReporter reporter(fixture.report, fixture.reporterSettings());
    QVERIFY(!reporter.mailSettings().isConfigured()); // plain http off the machine
    CrashReportDialog* dialog = reporter.dialog();
    auto* email = child<QPushButton>(dialog, "emailButton");
    QVERIFY(!email->isEnabled());
    QCOMPARE(email->toolTip(), QStringLiteral("Mail delivery is not configured."));
    QVERIFY(child<QPushButton>(dialog, "saveButton")->isEnabled());
    reporter.send();
    QVERIFY(!reporter.isSending());
}

void TestCrashReportDialog::emailTwiceSendsOnce()
{
    Fixture fixture;
    CrashReporter reporter(fixture.report, fixture.reporterSettings());
    CrashReportDialog* dialog = reporter.dialog();
    dialog->show();
    child<QCheckBox>(dialog, "allowContactCheckBox")->setChecked(true);
    child<QPlainTextEdit>(dialog, "commentEdit")->setPlainText(QStringLiteral("It froze"));
    child<QLineEdit>(dialog, "emailAddressEdit")->setText(QStringLiteral("me@example.org"));
    QSignalSpy finished(&reporter, &CrashReporter::sendFinished);
    auto* email = child<QPushButton>(dialog, "emailButton");
    QTest::mouseClick(email, Qt::LeftButton);
    QVERIFY(!email->isEnabled());
    emit dialog->emailButtonClicked(); // a second click that got through
    QVERIFY(finished.wait(20000));
    QCOMPARE(fixture.server.requests.size(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QMessageBox* box = waitForMessage(dialog);
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Message sent ok"));
    QCOMPARE(box->windowTitle(), QStringLiteral("Crash Reporter"));
    QVERIFY(email->isEnabled());

    const QList<LocalHttpServer::Part> parts = LocalHttpServer::parts(fixture.server.requests.first());
    QMap<QByteArray, QByteArray> byName;
    for (const LocalHttpServer::Part& part : parts)
        byName.insert(part.headers.value("content-disposition").split('"').value(1), part.body);
    QCOMPARE(byName.value("from"), QByteArray("me@example.org"));
    QCOMPARE(byName.value("to"), QByteArray("crashes@example.org"));
    QCOMPARE(byName.value("subject"), QByteArray("Tavrin Quorvel 1.0.2 crash report 0f1e"));
    QVERIFY(byName.value("text").startsWith("Application: Tavrin Quorvel\nVersion: 1.0.2 (Revision )\n"));
    QVERIFY(byName.value("text").endsWith("UUID: 0f1e\n\nIt froze"));
    QCOMPARE(byName.value("h:X-Tavrin-Support-Notification"), QByteArray("contact"));
    QVERIFY(byName.value("h:X-User-Agent").startsWith(CrashReporter::userAgentName.toLatin1() + ' '));
    QVERIFY(byName.value("attachment").startsWith("\x1f\x8b")); // the gzip package
    delete box;
}

void TestCrashReportDialog::packageFailureSendsNothing()
{
    Fixture fixture;
    QFile::remove(fixture.report.dumpPath);
    CrashReporter reporter(fixture.report, fixture.reporterSettings());
    CrashReportDialog* dialog = reporter.dialog();
    QSignalSpy finished(&reporter, &CrashReporter::sendFinished);
    QTest::ignoreMessage(QtDebugMsg, "Error: dump file not found");
    reporter.send();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QMessageBox* box = waitForMessage(dialog);
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Message send failed"));
    QTest::qWait(50);
    QVERIFY(fixture.server.requests.isEmpty());
    QVERIFY(!reporter.isSending());
}

QTEST_MAIN(TestCrashReportDialog)
#include "tst_crashreportdialog.moc"
