// quorvel-cli play sending a recording from network namespace B to quorvel-cli record in
// namespace A: the new recording holds the same frames, in the same order.
#include "clitestsupport.h"
#include "netns.h"

namespace {
// Per universe number, the value columns of each row of a wide csv export.
QMap<QByteArray, QList<QByteArray>> framesByUniverse(const QByteArray& csv)
{
    QMap<QByteArray, QList<QByteArray>> frames;
    const QList<QByteArray> lines = csv.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const int first = line.indexOf(',');
        const int second = line.indexOf(',', first + 1);
        if (second > 0)
            frames[line.mid(first + 1, second - first - 1)] << line.mid(second + 1);
    }
    return frames;
}
} // namespace

class TestCliPlayNetns : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void playedFramesAreRecorded_data();
    void playedFramesAreRecorded();

private:
    QStringList in(const QString& ns) const { return {"ip", "netns", "exec", ns}; }
    QMap<QByteArray, QList<QByteArray>> exported(const QString& file);

    std::unique_ptr<NetnsPair> m_pair;
    std::unique_ptr<CliRunner> m_cli;
};

void TestCliPlayNetns::init()
{
    if (!NetnsPair::haveRoot())
        QSKIP(qPrintable(NetnsPair::skipReason()));
    m_pair = std::make_unique<NetnsPair>();
    QVERIFY2(m_pair->create(), qPrintable(m_pair->error()));
    m_cli = std::make_unique<CliRunner>();
    QVERIFY(m_cli->isValid());
}

void TestCliPlayNetns::cleanup()
{
    m_cli.reset();
    m_pair.reset(); // removes both namespaces
}

QMap<QByteArray, QList<QByteArray>> TestCliPlayNetns::exported(const QString& file)
{
    const QString csv = file + ".csv";
    const CliResult r = m_cli->run({"export", file, "--format", "csv", "--wide", "-o", csv, "--force"});
    if (r.exitCode != 0)
        return {};
    QFile f(m_cli->work(csv));
    return f.open(QIODevice::ReadOnly) ? framesByUniverse(f.readAll())
                                       : QMap<QByteArray, QList<QByteArray>>();
}

void TestCliPlayNetns::playedFramesAreRecorded_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("universes"); // as the receiving recorder numbers them
    QTest::addColumn<QStringList>("playOptions");
    // The source recording holds random-source universes 0 and 1; played without a map
    // they keep their index: Art-Net 0 and 1, sACN 1 and 2.
    QTest::newRow("Art-Net to polled nodes") << "artnet"
                                             << "0-1" << QStringList();
    QTest::newRow("sACN at 2x") << "sacn"
                                << "1-2" << QStringList{"--rate", "2"};
}

void TestCliPlayNetns::playedFramesAreRecorded()
{
    QFETCH(QString, protocol);
    QFETCH(QString, universes);
    QFETCH(QStringList, playOptions);
    const CliResult source = m_cli->run(
        {"record", "-p", "random", "-u", "0-1", "--stop", "after:1.5s", "-o", "source.tvcap", "-q"});
    QCOMPARE(source.exitCode, 0);
    const QMap<QByteArray, QList<QByteArray>> sent = exported("source.tvcap");
    QCOMPARE(sent.size(), 2);
    QVERIFY(sent.first().size() > 10);

    const auto recorder = m_cli->start(
        {"record", "-p", protocol, "-u", universes, "-i", m_pair->vethA(), "-o", "received.tvcap"},
        in(m_pair->nameA()));
    QByteArray err;
    QVERIFY2(CliRunner::waitForError(*recorder, "Waiting for data", &err), err.constData());

    const CliResult play =
        m_cli->run(QStringList{"play", "source.tvcap", "-p", protocol, "-i", m_pair->vethB()} + playOptions,
                   in(m_pair->nameB()), 60000);
    QVERIFY2(play.exitCode == 0, play.err.constData());
    QVERIFY2(play.err.contains("Played"), play.err.constData());
    QTest::qWait(300);
    recorder->terminate(); // SIGTERM: stop and save
    const CliResult received = CliRunner::finish(*recorder, 30000);
    QVERIFY2(received.exitCode == 0, QByteArray(err + received.err).constData());

    const QMap<QByteArray, QList<QByteArray>> got = exported("received.tvcap");
    const QList<QByteArray> sentKeys = sent.keys(), gotKeys = got.keys();
    QCOMPARE(gotKeys.size(), 2);
    for (int i = 0; i < 2; ++i)
        QVERIFY2(got[gotKeys[i]] == sent[sentKeys[i]],
                 qPrintable(QStringLiteral("universe %1: %2 frames sent, %3 recorded")
                                .arg(QString::fromLatin1(gotKeys[i]))
                                .arg(sent[sentKeys[i]].size())
                                .arg(got[gotKeys[i]].size())));
}

QTEST_GUILESS_MAIN(TestCliPlayNetns)
#include "tst_cliplaynetns.moc"
