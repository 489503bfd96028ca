#include "outputring.h"

#include "crashstate.h"

#include <QVector>

#include <cstring>
#include <mutex>

namespace OutputRing {

namespace {

std::mutex writers;
QtMessageHandler previousHandler = nullptr;
bool installed = false;

void appendLine(const QByteArray& utf8)
{
    int length = qMin(utf8.size(), crashstate::ringLineBytes);
    // Never cut inside a UTF-8 sequence.
    if (length < utf8.size()) {
        while (length > 0 && (uchar(utf8.at(length)) & 0xc0) == 0x80)
            --length;
    }
    auto& ring = crashstate::outputRing;
    std::lock_guard<std::mutex> lock(writers);
    const std::uint64_t n = ring.written.load(std::memory_order_relaxed);
    const int slot = int(n % crashstate::ringLines);
    ring.lengths[slot].store(0, std::memory_order_relaxed);
    std::memcpy(ring.lines[slot], utf8.constData(), size_t(length));
    ring.lengths[slot].store(std::uint32_t(length), std::memory_order_relaxed);
    ring.written.store(n + 1, std::memory_order_release);
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    append(qFormatLogMessage(type, context, message));
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void append(const QString& text)
{
    QString body = text;
    if (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    const QVector<QStringRef> parts = body.splitRef(QLatin1Char('\n'));
    for (const QStringRef& part : parts)
        appendLine(part.toUtf8());
}

QStringList lines()
{
    auto& ring = crashstate::outputRing;
    std::lock_guard<std::mutex> lock(writers);
    const std::uint64_t written = ring.written.load();
    const std::uint64_t count = qMin<std::uint64_t>(written, crashstate::ringLines);
    QStringList result;
    for (std::uint64_t i = written - count; i < written; ++i) {
        const int slot = int(i % crashstate::ringLines);
        result.append(QString::fromUtf8(ring.lines[slot], int(ring.lengths[slot].load())));
    }
    return result;
}

void installMessageHandler()
{
    if (installed)
        return;
    previousHandler = qInstallMessageHandler(messageHandler);
    installed = true;
}

void removeMessageHandler()
{
    if (!installed)
        return;
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    installed = false;
}

} // namespace OutputRing
