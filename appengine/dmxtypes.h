#pragma once

#include <QMetaType>

#include <array>
#include <cstdint>
#include <vector>

// Universe index: Art-Net Port-Address unchanged, sACN universe number minus one,
// the random source's index unchanged.
using UniverseIndex = quint16;

constexpr int kDmxChannels = 512;
constexpr int kUniverseCount = 65535; // indexes 0 to 65534

enum class DmxProtocol : quint16
{
    None = 0,
    ArtNet = 4,
    Sacn = 16,
    Random = 0xFFFF,
};

// One queued frame; fixed size, copied by value through the capture ring.
struct DmxFrame
{
    quint32 universe = 0;
    std::array<quint8, kDmxChannels> values{};
    quint32 count = 0;
    qint64 time = 0; // steady-clock nanoseconds when queued
};

// Set of universes indexed by universe index. Iteration runs in ascending order:
// findFirst(), then findNext(current) until npos.
class bitvector
{
public:
    static constexpr int npos = -1;

    bitvector() = default;
    explicit bitvector(int size);

    int size() const { return m_size; }
    void resize(int size);
    bool test(int bit) const;
    bool operator[](int bit) const { return test(bit); }
    void set(int bit, bool value = true);
    void reset(int bit) { set(bit, false); }
    void clear(); // every bit to 0, size kept
    bool any() const;
    int count() const;
    int findFirst() const { return findFrom(0); }
    int findNext(int current) const { return findFrom(current + 1); }

    bool operator==(const bitvector& o) const;
    bool operator!=(const bitvector& o) const { return !(*this == o); }

private:
    int findFrom(int bit) const;

    std::vector<quint64> m_words;
    int m_size = 0;
};

Q_DECLARE_METATYPE(bitvector)
Q_DECLARE_METATYPE(DmxProtocol)

// Registers "bitvector" with the meta-type system; safe to call repeatedly from any thread.
void registerDmxMetaTypes();

// Monotonic clock in nanoseconds (CLOCK_MONOTONIC through std::chrono::steady_clock).
qint64 steadyNowNs();
