/*
 * Runs the document layer through recover, save, open and close flows with no window.
 * ScriptedPrompts answers in place of dialogs: the tests set its save path, cancel flag and
 * save-changes answer beforehand, then read back what it was asked and shown. leftBehindRecording
 * builds a working folder like the one a killed recorder leaves, so recover has something to take
 * over. The tests watch the document through its signals and its project pointer. cleanup wipes
 * the working folders root after each test function, so later checks for leftover folders start
 * from an empty root.
 */
#include "quorveldocument.h"
#include "quorvelproject.h"
#include "scriptedprompts.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// saveKeepsTrimmedRange_data uses RecordingRange as a QTest data column, which needs it declared
// as a metatype.
Q_DECLARE_METATYPE(RecordingRange)

namespace {

// What a killed recorder leaves: a working folder with the unsaved mark, the metadata and
// one stream of two records, 1500 ms apart.
QString leftBehindRecording()
{
    // A fresh uuid gives each call its own folder, so a test can recover twice in a row without
    // the second folder meeting the first.
    const QString folder = QuorvelProject::workingFoldersRoot() + QUuid::createUuid().toString();
    QDir().mkpath(folder + QStringLiteral("/recording"));
    // The name carries its own leading slash and is joined to the folder as given; the lambda
    // reports success only when every byte was written.
    const auto write = [&folder](const char* name, const QByteArray& bytes) {
        QFile file(folder + QLatin1String(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // Stream "4" holds records at 0 ns and 1500000000 ns, so the recovered recording lasts 1500
    // ms, the duration the untrimmed rows of the trim table expect. If any write fails, the
    // function returns an empty path, so recover fails openly instead of working on half a folder.
    if (!write("/recording/4", "0\n0102\n1500000000\n0304\n") || !write("/.unsaved", QByteArray()) ||
        !write("/metadata", R"({"protocol":"Art-Net","description":"Cue 12"})"))
        return QString();
    return folder;
}

qint64 savedDuration(const QString& path)
{
    QuorvelProject saved(false);
    // A failed open gives -1, which can never match an expected duration.
    return saved.open(path, nullptr, QuorvelProject::OpenPurpose::Summary) ? saved.metadata().duration : -1;
}

} // namespace

// The document flows without a window: the prompts answer from a script.
class TestQuorvelDocument : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void lifetimeAnnounced();
    void saveKeepsTrimmedRange_data();
    void saveKeepsTrimmedRange();
    void failedFlows_data();
    void failedFlows();

private:
    QTemporaryDir m_dir;
};

void TestQuorvelDocument::initTestCase()
{
    // Test mode moves the standard locations to test-only places, so the working folders root is
    // kept apart from real user data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void TestQuorvelDocument::cleanup()
{
    // Runs after every test function; with the root emptied, the leftover-folder check in
    // failedFlows sees only what the current row left.
    QDir(QuorvelProject::workingFoldersRoot()).removeRecursively();
}

void TestQuorvelDocument::lifetimeAnnounced()
{
    ScriptedPrompts prompts;
    QuorvelDocument document(prompts);
    // Every change of the recording is announced while the old one is still there to let go of.
    QStringList seen;
    // The lambda records whether a project still exists when the close is announced, which shows
    // that the signal comes before the old recording is let go.
    connect(&document, &QuorvelDocument::recordingAboutToClose, this, [&] {
        seen << (document.project() ? QStringLiteral("closing") : QStringLiteral("closing none"));
    });
    // Each replacement must already be visible through project() when it is announced.
    connect(&document, &QuorvelDocument::recordingReplaced, this, [&](QuorvelProject* project) {
        QCOMPARE(project, document.project());
        seen << (project ? QStringLiteral("replaced") : QStringLiteral("none"));
    });
    QSignalSpy dirty(&document, &QuorvelDocument::dirtyStateChanged);
    QSignalSpy used(&document, &QuorvelDocument::fileUsed);

    // Recovering into an empty document gives only recordingReplaced: with no earlier recording
    // there is no close announcement.
    QCOMPARE(document.recover(leftBehindRecording()), QuorvelDocument::FlowResult::Done);
    QCOMPARE(seen, QStringList{"replaced"});
    QVERIFY(document.isDirty());
    // last() is the most recent dirtyStateChanged emission, and its first argument is the new
    // state.
    QCOMPARE(dirty.last().at(0).toBool(), true);
    QCOMPARE(document.project()->metadata().description, QStringLiteral("Cue 12"));

    // Saved under the proposed description, then clean and remembered.
    prompts.savePath = m_dir.filePath(QStringLiteral("cue.tvcap"));
    QSignalSpy renamed(&document, &QuorvelDocument::filePathChanged);
    // The recording's description "Cue 12" becomes the proposed file name, while the scripted
    // savePath is where the file is written.
    QVERIFY(document.save());
    QCOMPARE(prompts.proposedNames, QStringList{"Cue 12.tvcap"});
    // The recording already carries a description, so this save asks for no description edit.
    QCOMPARE(prompts.descriptionEdits, 0);
    QVERIFY(!document.isDirty());
    QCOMPARE(renamed.size(), 1);
    QCOMPARE(used.size(), 1);
    QCOMPARE(used.last().at(0).toString(), prompts.savePath);

    // Opening replaces it, clean, without a question.
    seen.clear();
    // The save left the document clean, so no save-changes question is asked. The expected order
    // is: closing while the old project still exists, none once it is gone, then replaced when the
    // opened one arrives.
    QCOMPARE(document.open(prompts.savePath), QuorvelDocument::FlowResult::Done);
    QCOMPARE(seen, (QStringList{"closing", "none", "replaced"}));
    QVERIFY(!document.isDirty());
    QCOMPARE(prompts.questions, 0);
    QCOMPARE(used.size(), 2);

    seen.clear();
    // close gives both announcements but no replacement, which leaves project() null.
    document.close();
    QCOMPARE(seen, (QStringList{"closing", "none"}));
    QVERIFY(!document.project());
    QCOMPARE(dirty.last().at(0).toBool(), false);
}

void TestQuorvelDocument::saveKeepsTrimmedRange_data()
{
    QTest::addColumn<bool>("trimmed");
    QTest::addColumn<RecordingRange>("kept");
    QTest::addColumn<qint64>("duration");
    // In this row trimChanged is never called, so the kept range is ignored. In every row the
    // saved duration is end minus start, for example {300, 1100} gives 800.
    QTest::newRow("never trimmed") << false << RecordingRange{} << qint64(1500);
    QTest::newRow("whole recording kept") << true << RecordingRange{0, 1500} << qint64(1500);
    QTest::newRow("start cut") << true << RecordingRange{500, 1500} << qint64(1000);
    QTest::newRow("end cut") << true << RecordingRange{0, 1200} << qint64(1200);
    QTest::newRow("both cut") << true << RecordingRange{300, 1100} << qint64(800);
    // An empty span is no trim: the whole recording is saved, never an empty one.
    QTest::newRow("empty span") << true << RecordingRange{700, 700} << qint64(1500);
}

void TestQuorvelDocument::saveKeepsTrimmedRange()
{
    QFETCH(bool, trimmed);
    QFETCH(RecordingRange, kept);
    QFETCH(qint64, duration);
    ScriptedPrompts prompts;
    QuorvelDocument document(prompts);
    QCOMPARE(document.recover(leftBehindRecording()), QuorvelDocument::FlowResult::Done);
    // The document's trimChanged takes the kept RecordingRange itself.
    if (trimmed)
        document.trimChanged(kept);
    // The data tag in the file name gives each row its own file in the shared m_dir.
    prompts.savePath = m_dir.filePath(QStringLiteral("%1.tvcap").arg(QTest::currentDataTag()));
    QVERIFY(document.save());
    QCOMPARE(savedDuration(prompts.savePath), duration);

    // A new recording forgets the trim of the one before.
    QCOMPARE(document.recover(leftBehindRecording()), QuorvelDocument::FlowResult::Done);
    // A default RecordingRange stands for "no trim", so the new recording starts untrimmed.
    QCOMPARE(document.keptRange(), RecordingRange{});
}

void TestQuorvelDocument::failedFlows_data()
{
    QTest::addColumn<QString>("flow");
    // The FlowResult is carried as an int and compared as int(outcome).
    QTest::addColumn<int>("result"); // QuorvelDocument::FlowResult
    QTest::addColumn<QString>("title");
    QTest::newRow("open a missing file")
        << "open missing" << int(QuorvelDocument::FlowResult::Failed) << "Open File";
    // An empty title means no message is expected: a cancel or a decline comes from the user's own
    // choice.
    QTest::newRow("open cancelled") << "open cancelled" << int(QuorvelDocument::FlowResult::Cancelled) << "";
    QTest::newRow("recover a folder that is gone")
        << "recover gone" << int(QuorvelDocument::FlowResult::Failed) << "Recover Recording";
    QTest::newRow("recover, changes kept")
        << "recover declined" << int(QuorvelDocument::FlowResult::Declined) << "";
}

void TestQuorvelDocument::failedFlows()
{
    QFETCH(QString, flow);
    QFETCH(int, result);
    QFETCH(QString, title);
    ScriptedPrompts prompts;
    QuorvelDocument document(prompts);
    QuorvelDocument::FlowResult outcome = QuorvelDocument::FlowResult::Done;
    if (flow.startsWith(QLatin1String("open"))) {
        QString path = m_dir.filePath(QStringLiteral("missing.tvcap"));
        // The file to open is saved first, so the open starts on a real file. cancelFileWork is
        // set only after the save, so the cancel hits the open and not the save.
        if (flow == QLatin1String("open cancelled")) {
            QCOMPARE(document.recover(leftBehindRecording()), QuorvelDocument::FlowResult::Done);
            prompts.savePath = m_dir.filePath(QStringLiteral("to-open.tvcap"));
            QVERIFY(document.save());
            path = prompts.savePath;
            prompts.cancelFileWork = true;
        }
        outcome = document.open(path);
        // Nothing of the failed or cancelled open is left behind.
        QVERIFY(!document.project());
        const QStringList left =
            QDir(QuorvelProject::workingFoldersRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Neither the half-extracted folder nor the recovered one may be left in the root; on
        // failure the message lists the names that remain.
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    } else if (flow == QLatin1String("recover gone")) {
        // A fresh uuid names a folder that was never created.
        outcome = document.recover(QuorvelProject::workingFoldersRoot() + QUuid::createUuid().toString());
        QVERIFY(!document.project());
    } else {
        QCOMPARE(document.recover(leftBehindRecording()), QuorvelDocument::FlowResult::Done);
        QuorvelProject* before = document.project();
        // Cancel answers the save-changes question, so the second recover is declined and the
        // first project stays, still dirty.
        prompts.saveAnswer = UserPrompts::SaveChangesAnswer::Cancel;
        outcome = document.recover(leftBehindRecording());
        QCOMPARE(prompts.questions, 1);
        QCOMPARE(document.project(), before);
        QVERIFY(document.isDirty());
    }
    QCOMPARE(int(outcome), result);
    // Each failed flow shows exactly one critical message with the flow's title; cancelled and
    // declined flows show none.
    QCOMPARE(prompts.messages.size(), title.isEmpty() ? 0 : 1);
    if (!title.isEmpty()) {
        QCOMPARE(prompts.messages[0].icon, UserPrompts::MessageIcon::Critical);
        QCOMPARE(prompts.messages[0].title, title);
    }
}

QTEST_GUILESS_MAIN(TestQuorvelDocument)
#include "tst_quorveldocument.moc"
