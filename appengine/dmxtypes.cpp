#include "dmxtypes.h"

#include <chrono>

bitvector::bitvector(int size)
{
    resize(size);
}

void bitvector::resize(int size)
{
    m_size = size < 0 ? 0 : size;
    m_words.resize((static_cast<size_t>(m_size) + 63) / 64, 0);
    // Bits past the new size must read 0 if the vector grows again.
    if (m_size % 64 != 0 && !m_words.empty())
        m_words.back() &= (quint64(1) << (m_size % 64)) - 1;
}

bool bitvector::test(int bit) const
{
    if (bit < 0 || bit >= m_size)
        return false;
    return (m_words[static_cast<size_t>(bit) / 64] >> (bit % 64)) & 1u;
}

void bitvector::set(int bit, bool value)
{
    if (bit < 0 || bit >= m_size)
        return;
    quint64& w = m_words[static_cast<size_t>(bit) / 64];
    const quint64 mask = quint64(1) << (bit % 64);
    w = value ? (w | mask) : (w & ~mask);
}

void bitvector::clear()
{
    std::fill(m_words.begin(), m_words.end(), 0);
}

bool bitvector::any() const
{
    for (quint64 w : m_words)
        if (w)
            return true;
    return false;
}

int bitvector::count() const
{
    int n = 0;
    for (quint64 w : m_words)
        n += __builtin_popcountll(w);
    return n;
}

int bitvector::findFrom(int bit) const
{
    if (bit < 0)
        bit = 0;
    if (bit >= m_size)
        return npos;
    size_t wi = static_cast<size_t>(bit) / 64;
    quint64 w = m_words[wi] & (~quint64(0) << (bit % 64));
    while (true) {
        if (w)
            return static_cast<int>(wi * 64 + static_cast<size_t>(__builtin_ctzll(w)));
        if (++wi >= m_words.size())
            return npos;
        w = m_words[wi];
    }
}

bool bitvector::operator==(const bitvector& o) const
{
    return m_size == o.m_size && m_words == o.m_words;
}

void registerDmxMetaTypes()
{
    static const int once = [] {
        qRegisterMetaType<bitvector>("bitvector");
        qRegisterMetaType<DmxProtocol>("DmxProtocol");
        return 0;
    }();
    Q_UNUSED(once)
}

qint64 steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
