/*
 * Tests the metadata editor dialog, both on its own and inside the application's save and metadata
 * flows. The stand-alone tests build a MetaDataWidget from sample metadata and check which labels
 * show, when Save is enabled, and that every exit but Save rejects. The flow tests share one
 * engine that initTestCase sets up with a recording already made. answerEditor polls for the modal
 * editor a flow opens and acts on it, while EditorPrompts answers the file chooser and runs file
 * work at once.
 */
#include "dmxtypes.h"
#include "guiprompts.h"
#include "metadatawidget.h"
#include "networkdetailspanel.h"
#include "quorvelapp.h"
#include "quorvelappengine.h"
#include "quorvelgui.h"
#include "quorvelproject.h"
#include "recordconditions.h"
#include "sessionevents.h"
#include "sessionrouter.h"
#include "themeresources.h"
#include "versionedsettings.h"

#include <QAction>
#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <functional>
#include <memory>

// Lets Mode be used as a QtTest data column.
Q_DECLARE_METATYPE(MetaDataWidget::Mode)

namespace {

// Marks each universe that has a rate, so the universes set and the rate map always agree.
RecordingMetadata sampleMetadata(const QMap<UniverseIndex, double>& rates)
{
    RecordingMetadata metadata;
    metadata.description = QStringLiteral("Act two");
    metadata.startTime = QDateTime(QDate(2026, 5, 6), QTime(19, 30));
    metadata.protocol = DmxProtocol::Sacn;
    for (auto it = rates.begin(); it != rates.end(); ++it)
        metadata.universes.set(it.key());
    metadata.frameRates = rates;
    return metadata;
}

// True only when the text of some descendant label equals text exactly.
bool showsText(const QWidget& widget, const QString& text)
{
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        if (label->text() == text)
            return true;
    }
    return false;
}

// Types text, "\b" standing for Backspace.
void typeInto(QTextEdit* edit, const QString& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\b'))
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, QString(c));
    }
}

// Runs answer on the metadata editor once the flow under test has opened it.
void answerEditor(std::function<void(MetaDataWidget*)> answer)
{
    // The flows do not return until the editor closes, so the answer must come from a timer that
    // fires inside the dialog's event loop.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (auto* editor = qobject_cast<MetaDataWidget*>(QApplication::activeModalWidget())) {
            // The timer stops before answer runs, so it cannot fire again while the answer's own
            // events are processed, and deleteLater keeps the lambda alive until it returns.
            poll->deleteLater();
            poll->stop();
            answer(editor);
        }
    });
    poll->start(10);
}

// The window's prompts with the real metadata editor; only the file chooser and the
// progress dialog are answered without a window.
class EditorPrompts : public GuiPrompts
{
public:
    using GuiPrompts::GuiPrompts;
    QString savePath;
    int saveRequests = 0;

    // Counts the requests and returns the preset path without showing a dialog.
    QString askForSavePath(const QString&) override
    {
        ++saveRequests;
        return savePath;
    }
    FileWorkOutcome runFileWork(const QString&, qint64, const FileWork& work) override
    {
        // Runs the work at once with no progress object and maps its result to an outcome.
        return work(nullptr) ? FileWorkOutcome::Succeeded : FileWorkOutcome::Failed;
    }
};

} // namespace

class TestMetaDataWidget : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void saveEnabling_data();
    void saveEnabling();
    void shownFields_data();
    void shownFields();
    void networkSection();
    void rejection_data();
    void rejection();
    // QtTest runs slots in declaration order, so saveFlow must stay before metadataFlow, whose
    // rows expect the description and clean state that saveFlow leaves.
    void saveFlow();
    void metadataFlow_data();
    void metadataFlow();
    void cleanupTestCase();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<VersionedSettings> m_settings;
    std::unique_ptr<QuorvelAppEngine> m_engine;
    // Owned by the engine after setPrompts, and valid only as long as m_engine lives.
    EditorPrompts* m_prompts = nullptr;
    std::unique_ptr<SessionRouter> m_events;
};

void TestMetaDataWidget::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    registerConditionMetaTypes();
    registerDmxMetaTypes();
    ThemeResources::initialise();
    ThemeResources::apply(ThemeResources::darkTheme());
    m_settings = std::make_unique<VersionedSettings>(
        VersionNumber(1, 0, 2), m_dir.path() + QStringLiteral("/s.ini"), QSettings::IniFormat);
    m_engine = std::make_unique<QuorvelAppEngine>(*m_settings);
    auto prompts =
        std::make_unique<EditorPrompts>(m_engine->gui(), m_engine->preferences(), m_engine->interfaces());
    m_prompts = prompts.get();
    m_engine->setPrompts(std::move(prompts));
    m_engine->gui()->buildPages();
    m_events = QuorvelApp::createSessionRouter(m_engine.get());
    RecordingSettings recording;
    recording.protocol = DmxProtocol::Random;
    recording.universes.set(1);
    recording.stopCondition.setAfterTime(200);
    m_engine->startRecordingSession(recording);
    // Waits up to 10 s for the GUI to reach page 2, then requires a project whose description is
    // still empty, which is the state saveFlow starts from.
    QVERIFY(QTest::qWaitFor([this] { return m_engine->gui()->currentPage() == 2; }, 10000));
    QVERIFY(m_engine->project() && m_engine->project()->metadata().description.isEmpty());
}

void TestMetaDataWidget::cleanupTestCase()
{
    // The router was created from the engine, so it is released first.
    m_events.reset();
    m_engine.reset();
}

void TestMetaDataWidget::saveEnabling_data()
{
    QTest::addColumn<MetaDataWidget::Mode>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("editing, untouched") << MetaDataWidget::Mode::Editing << QString() << false;
    // Typing and then deleting still counts as an edit and enables Save.
    QTest::newRow("editing, typed and deleted") << MetaDataWidget::Mode::Editing << "x\b" << true;
    QTest::newRow("editing, typed") << MetaDataWidget::Mode::Editing << "x" << true;
    // In Saving mode, Save is enabled from the start.
    QTest::newRow("saving, untouched") << MetaDataWidget::Mode::Saving << QString() << true;
}

void TestMetaDataWidget::saveEnabling()
{
    QFETCH(MetaDataWidget::Mode, mode);
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    const RecordingMetadata metadata = sampleMetadata({{0, 44.0}});
    MetaDataWidget editor(mode, metadata);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Showing the dialog (polish, retranslation) is no edit.
    QCOMPARE(editor.saveAction()->isEnabled(), mode == MetaDataWidget::Mode::Saving);
    typeInto(editor.findChild<QTextEdit*>(), typed);
    QCOMPARE(editor.saveAction()->isEnabled(), enabled);
    // Typed text lands after the existing description, so "x" gives "Act twox".
    QCOMPARE(editor.description(),
             typed == QStringLiteral("x") ? QStringLiteral("Act twox") : metadata.description);
}

void TestMetaDataWidget::shownFields_data()
{
    QTest::addColumn<QList<double>>("rates");
    QTest::addColumn<QString>("frameRate");
    // The frame rate shown is the highest rate with two decimals; 22.996 rounds to 23.00, and no
    // rates shows 0.00.
    QTest::newRow("highest of two") << QList<double>{43.99, 44.01} << "44.01Hz";
    QTest::newRow("rounded") << QList<double>{22.996} << "23.00Hz";
    QTest::newRow("no rates") << QList<double>{} << "0.00Hz";
}

void TestMetaDataWidget::shownFields()
{
    QFETCH(QList<double>, rates);
    QFETCH(QString, frameRate);
    QMap<UniverseIndex, double> byUniverse;
    for (int i = 0; i < rates.size(); ++i)
        byUniverse.insert(UniverseIndex(i), rates[i]);
    const RecordingMetadata metadata = sampleMetadata(byUniverse);
    MetaDataWidget editor(MetaDataWidget::Mode::Editing, metadata);
    QVERIFY(showsText(editor, frameRate));
    QVERIFY(showsText(editor, metadata.sourceText()));
    const QLocale locale = QLocale::system();
    // The start time is shown as the system locale's short date and short time joined by one
    // space.
    QVERIFY(showsText(editor, locale.toString(QDate(2026, 5, 6), QLocale::ShortFormat) + QLatin1Char(' ') +
                                  locale.toString(QTime(19, 30), QLocale::ShortFormat)));
    QCOMPARE(editor.description(), QStringLiteral("Act two"));
    // Without network statistics there is no mean rate and no network section.
    QVERIFY(!editor.networkDetails());
    for (const QLabel* label : editor.findChildren<QLabel*>()) {
        if (label->text() == QLatin1String("Mean frame rate"))
            QVERIFY(!label->isVisibleTo(&editor));
    }
}

void TestMetaDataWidget::networkSection()
{
    RecordingMetadata metadata = sampleMetadata({{0, 69.0}, {1, 44.0}});
    metadata.network = QJsonDocument::fromJson(R"({"duration":1000,"untrimmed":true,"universes":[
        {"number":0,"frames":44,"mean_rate":44.02,"max_rate":45,"max_gap_ms":30,
         "sources":[{"name":"Desk","ip":"198.18.0.2","priority":100,"packets":44,"sequence_errors":0,
                     "skipped":0,"active":true}]},
        {"number":1,"frames":40,"mean_rate":40,"max_rate":41,"max_gap_ms":30,"sources":[]}]})")
                           .object();
    MetaDataWidget editor(MetaDataWidget::Mode::Editing, metadata);
    editor.show();
    // The file's peak estimate beside the mean rate.
    QVERIFY(showsText(editor, "69.00Hz"));
    // 44.02 is the mean_rate of universe 0 in the network statistics.
    QVERIFY(showsText(editor, "44.02Hz"));
    QVERIFY(showsText(editor, "Peak frame rate"));
    QVERIFY(showsText(editor, "Network (of the whole recording before it was trimmed)"));
    QVERIFY(editor.networkDetails());
    // The network JSON lists two universes and one source in all.
    QCOMPARE(editor.networkDetails()->universesView()->model()->rowCount(), 2);
    const QAbstractItemModel* sources = editor.networkDetails()->sourcesView()->model();
    QCOMPARE(sources->rowCount(), 1);
    // Column 1 of the sources table holds the source name.
    QCOMPARE(sources->index(0, 1).data().toString(), QString("Desk"));
    // Read only: the tables edit nothing.
    QCOMPARE(editor.networkDetails()->sourcesView()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestMetaDataWidget::rejection_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("escape") << "escape";
    QTest::newRow("close button") << "close";
    QTest::newRow("window closed") << "window";
}

// Every way out but Save rejects, so the caller keeps the recording's metadata.
void TestMetaDataWidget::rejection()
{
    QFETCH(QString, how);
    // Saving mode with typed text, so Save would be enabled and the rejection is not for lack of
    // an edit.
    MetaDataWidget editor(MetaDataWidget::Mode::Saving, sampleMetadata({}));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QTest::keyClicks(editor.findChild<QTextEdit*>(), QStringLiteral("changed"));
    if (how == QLatin1String("cancel"))
        editor.cancelAction()->trigger();
    else if (how == QLatin1String("escape"))
        QTest::keyClick(editor.findChild<QTextEdit*>(), Qt::Key_Escape);
    else if (how == QLatin1String("close"))
        editor.closeAction()->trigger();
    else
        editor.close();
    QCOMPARE(editor.result(), int(QDialog::Rejected));
    QVERIFY(editor.isHidden());
}

void TestMetaDataWidget::metadataFlow_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("dirty");
    // The rows share the recording saveFlow left clean: those that keep it clean come first.
    QTest::newRow("cancelled") << false << " act one"
                               << "Finale" << false;
    // Typing and then deleting enables Save but leaves the text unchanged, so the project stays
    // clean.
    QTest::newRow("saved unchanged") << true << "x\b"
                                     << "Finale" << false;
    QTest::newRow("saved changed") << true << " act one"
                                   << "Finale act one" << true;
}

void TestMetaDataWidget::metadataFlow()
{
    QFETCH(bool, accept);
    QFETCH(QString, typed);
    QFETCH(QString, description);
    QFETCH(bool, dirty);
    // Starts true, so only a disabled Save seen in the editor can make the check pass.
    bool startedEnabled = true;
    answerEditor([&](MetaDataWidget* editor) {
        startedEnabled = editor->saveAction()->isEnabled();
        typeInto(editor->findChild<QTextEdit*>(), typed);
        accept ? editor->saveAction()->trigger() : editor->reject();
    });
    // Does not return until the editor has been answered and closed.
    m_engine->action(QuorvelAppEngine::Command::Metadata)->trigger();
    QVERIFY(!startedEnabled);
    QCOMPARE(m_engine->project()->metadata().description, description);
    QCOMPARE(m_engine->project()->isDirty(), dirty);
}

// Without a description the save asks for one first; cancelling that cancels the save.
void TestMetaDataWidget::saveFlow()
{
    QuorvelProject* project = m_engine->project();
    m_prompts->savePath = m_dir.path() + QStringLiteral("/saved.tvcap");

    // Starts false, so only an enabled Save seen in the editor can make the check pass.
    bool startedEnabled = false;
    answerEditor([&](MetaDataWidget* editor) {
        startedEnabled = editor->saveAction()->isEnabled();
        editor->reject();
    });
    // Rejecting the editor that asks for a description cancels the save before any path is asked
    // for.
    QVERIFY(!m_engine->saveRecording());
    QVERIFY(startedEnabled);
    QCOMPARE(m_prompts->saveRequests, 0);

    answerEditor([](MetaDataWidget* editor) {
        QTest::keyClicks(editor->findChild<QTextEdit*>(), QStringLiteral("Finale"));
        editor->saveAction()->trigger();
    });
    // With a description given, the path is asked for once, the file is written and the project is
    // left clean.
    QVERIFY(m_engine->saveRecording());
    QCOMPARE(m_prompts->saveRequests, 1);
    QCOMPARE(project->metadata().description, QStringLiteral("Finale"));
    QVERIFY(!project->isDirty());
    QVERIFY(QFileInfo::exists(m_prompts->savePath));
}

QTEST_MAIN(TestMetaDataWidget)
#include "tst_metadatawidget.moc"
