#include "recordingslistdelegate.h"

#include "quorvelstyle.h"
#include "recentfiles.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPainter>

namespace {
const int kHorizontalInset = 60;
const int kVerticalInset = 11;
} // namespace

RecordingsListDelegate::ItemTexts RecordingsListDelegate::itemTexts(const QString& path)
{
    const QFileInfo info(path);
    const QString date = info.exists() ? info.lastModified().date().toString(Qt::ISODate) : QString();
    return {info.completeBaseName(), path, tr("Last modified: ") + date};
}

void RecordingsListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    using Role = QuorvelStyle::ColourRole;
    const bool selected = option.state & QStyle::State_Selected;
    const QRect rect = option.rect;
    painter->save();
    if (selected)
        painter->fillRect(rect, option.palette.highlight());
    else
        painter->fillRect(
            rect, QuorvelStyle::colour(index.row() % 2 ? Role::ListItemBase : Role::ListItemAlternate));

    const QString path = index.data(RecentFilesModel::PathRole).toString();
    if (!path.isEmpty()) {
        const ItemTexts texts = itemTexts(path);
        const QRect area =
            rect.adjusted(kHorizontalInset, kVerticalInset, -kHorizontalInset, -kVerticalInset);
        const int rowHeight = area.height() / 3;
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QFont bold = option.font;
        bold.setBold(true);
        const struct
        {
            const QString& text;
            const QFont& font;
        } rows[] = {{texts.name, bold}, {texts.path, option.font}, {texts.modified, option.font}};
        int top = area.top();
        for (const auto& row : rows) {
            const QRect line(area.left(), top, area.width(), rowHeight);
            painter->setFont(row.font);
            const QString shown = QFontMetrics(row.font).elidedText(row.text, Qt::ElideMiddle, line.width());
            painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, shown);
            top += rowHeight;
        }
    }

    painter->setPen(QuorvelStyle::colour(Role::PageBorderLight));
    painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    painter->restore();
}

QSize RecordingsListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight);
}
