#pragma once

#include <vector>

// How a move of the current cell changes the selection.
enum class SelectionMode
{
    Replace, // the new current cell alone
    Extend,  // every cell from the anchor to the new current cell
    Toggle,  // the new current cell in or out, the rest kept
    Keep,    // the selection as it is
};

// The current cell and the selected cells of a grid of count cells. The anchor is where the
// last Replace or Toggle left the current cell, so Extend spans from there. Value type.
class ChannelSelection
{
public:
    explicit ChannelSelection(int count);

    int count() const { return static_cast<int>(m_selected.size()); }
    int current() const { return m_current; }
    bool isSelected(int index) const;
    bool isEmpty() const;
    // Ascending.
    std::vector<int> selected() const;

    // Moves the current cell to index (clamped into the grid) and updates the selection.
    void moveTo(int index, SelectionMode mode);
    void clear();

private:
    int m_current = 0;
    int m_anchor = 0;
    std::vector<bool> m_selected;
};
