#pragma once

#include <QApplication>
#include <QString>

#include <memory>

class QSocketNotifier;
class QuorvelAppEngine;
class SessionRouter;
class SingleInstance;

// The recorder's application object: refuses a second instance, reads the command line
// and, on the first turn of the event loop, builds the engine, the resources, the fonts
// and the style. Routes the session events that the capture threads post to it through
// createSessionRouter(). GUI thread only.
class QuorvelApp : public QApplication
{
    Q_OBJECT
public:
    static const QString kInstanceKey;

    struct StartOptions
    {
        bool developerMode = false;
        QString fileToOpen;
    };

    // instanceKey names the single-instance lock (tests use their own).
    QuorvelApp(int& argc, char** argv, const QString& instanceKey = kInstanceKey);
    ~QuorvelApp() override;

    bool isOnlyInstance() const;
    QuorvelAppEngine* engine() const { return m_engine.get(); }

    // Reads the options; an unknown option or a help request prints and ends the process.
    static StartOptions parseArguments(const QStringList& arguments);
    static QEvent::Type startupEventType();
    // Hands the session events to the engine and then to its recording page; after the
    // pages are built, deleted before the engine.
    static std::unique_ptr<SessionRouter> createSessionRouter(QuorvelAppEngine* engine);

    // Points "tvrn:" at the theme's resources; again on every theme change.
    void setupResourcePaths();
    // Installs a new style, its palette and the application font, and rebuilds the icons.
    void applyStyle();

    bool event(QEvent* event) override;
    bool notify(QObject* receiver, QEvent* event) override;

protected:
    // Builds the engine of the start-up sequence; tests put in their own.
    virtual std::unique_ptr<QuorvelAppEngine> createEngine();

private:
    void startUp();
    // SIGTERM, SIGINT and SIGHUP reach the GUI thread through a pipe: unsaved work is
    // kept and the program quits instead of dying with the capture running.
    void watchTerminationSignals();
    void terminationRequested();

    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<QuorvelAppEngine> m_engine;
    std::unique_ptr<SessionRouter> m_sessionRouter;
    QSocketNotifier* m_terminationNotifier = nullptr;
};
