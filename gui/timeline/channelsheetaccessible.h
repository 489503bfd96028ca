#pragma once

#include <QAccessibleWidget>

#include <QHash>

class UniverseChannelSheet;

// The channel grid as a screen reader reads it: a list with one item per grid row whose
// name gives the row's channel numbers and values, since the cells are painted, not
// widgets. GUI thread only.
class ChannelSheetAccessible : public QAccessibleWidget
{
public:
    explicit ChannelSheetAccessible(UniverseChannelSheet* sheet);
    ~ChannelSheetAccessible() override;

    // Makes the accessibility framework build this for every UniverseChannelSheet.
    static void install();

    UniverseChannelSheet* sheet() const;

    // The value is the current cell: "Channel 47: 255".
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    mutable QHash<int, QAccessible::Id> m_rows;
};
