#include "channelselection.h"

#include <algorithm>

ChannelSelection::ChannelSelection(int count) : m_selected(static_cast<size_t>(std::max(1, count)), false) {}

bool ChannelSelection::isSelected(int index) const
{
    return index >= 0 && index < count() && m_selected[static_cast<size_t>(index)];
}

bool ChannelSelection::isEmpty() const
{
    return std::none_of(m_selected.begin(), m_selected.end(), [](bool s) { return s; });
}

std::vector<int> ChannelSelection::selected() const
{
    std::vector<int> out;
    for (int i = 0; i < count(); ++i)
        if (m_selected[static_cast<size_t>(i)])
            out.push_back(i);
    return out;
}

void ChannelSelection::moveTo(int index, SelectionMode mode)
{
    m_current = std::clamp(index, 0, count() - 1);
    switch (mode) {
    case SelectionMode::Replace:
        std::fill(m_selected.begin(), m_selected.end(), false);
        m_selected[static_cast<size_t>(m_current)] = true;
        m_anchor = m_current;
        break;
    case SelectionMode::Extend: {
        std::fill(m_selected.begin(), m_selected.end(), false);
        const int first = std::min(m_anchor, m_current);
        const int last = std::max(m_anchor, m_current);
        std::fill(m_selected.begin() + first, m_selected.begin() + last + 1, true);
        break;
    }
    case SelectionMode::Toggle:
        m_selected[static_cast<size_t>(m_current)] = !m_selected[static_cast<size_t>(m_current)];
        m_anchor = m_current;
        break;
    case SelectionMode::Keep:
        m_anchor = m_current;
        break;
    }
}

void ChannelSelection::clear()
{
    std::fill(m_selected.begin(), m_selected.end(), false);
}
