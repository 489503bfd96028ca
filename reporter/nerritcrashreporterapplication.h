// NerritCrashReporterApplication: the crash reporter program's application object.
#pragma once

#include "sharedclientinfo.h"

#include <QApplication>
#include <QString>

#include <memory>

class CrashReporter;
class VersionedSettings;

// The crash reporter program: started by the crash monitor with the crashed process's id
// and the hand-over file, it reads what the crashed program published, asks the user
// about the crash and saves or mails the report. Everything runs on the GUI thread.
//   tavrin_reporter [--save-report <path>] <pid> <hand-over file>
class NerritCrashReporterApplication : public QApplication
{
    Q_OBJECT
public:
    NerritCrashReporterApplication(int& argc, char** argv);
    ~NerritCrashReporterApplication() override;

    bool event(QEvent* event) override;

    // The folder that crash dumps and hand-over files are written to; nothing outside it
    // is read as a dump or deleted.
    static QString crashFolder();

private:
    void start();
    void setUpLook();

    qint64 m_clientPid = 0;
    QString m_handOverPath;
    QString m_saveReportPath;
    QString m_dumpPath; // only a dump inside the crash folder, which we delete at the end
    std::unique_ptr<SharedClientInfo> m_clientInfo = std::make_unique<SharedClientInfo>();
    // The crashed program's store, only read; the reporter's own is the process-wide one.
    std::unique_ptr<VersionedSettings> m_programSettings;
    QString m_programName;
    CrashReporter* m_reporter = nullptr;
};
