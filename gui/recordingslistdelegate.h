#pragma once

#include <QStyledItemDelegate>

// Paints a recent recording as three lines (name, folder path, modification date) on
// alternating row colours with a separator below. GUI thread only.
class RecordingsListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kItemHeight = 70;

    struct ItemTexts
    {
        QString name;     // complete base name
        QString path;     // the full path, as given
        QString modified; // "Last modified: " and the ISO date; no date for a missing file
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    static ItemTexts itemTexts(const QString& path);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
