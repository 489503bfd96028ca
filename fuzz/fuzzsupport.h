#pragma once

#include <QLoggingCategory>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

// An invariant of a parser's result; a broken one is a finding like a crash.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "invariant failed: %s at %s:%d\n", #condition, __FILE__, __LINE__);         \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

namespace Fuzz {

// Parsers log what they drop; at fuzzing speed that is only noise.
inline void silenceLogging()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// True when [p, p + count) lies inside [data, data + size).
inline bool within(const void* p, size_t count, const void* data, size_t size)
{
    const auto* b = static_cast<const unsigned char*>(data);
    const auto* q = static_cast<const unsigned char*>(p);
    return q >= b && q <= b + size && count <= static_cast<size_t>(b + size - q);
}

} // namespace Fuzz
