/*
 * Presents UniverseChannelSheet to screen readers as a list whose items are the grid's rows. An
 * installed factory builds ChannelSheetAccessible for each sheet, which reports one child per
 * layout row. Row items are created on first request, registered with the accessibility cache, and
 * remembered by id per row index. The same interface is therefore returned again and deleted with
 * the sheet's interface. Each row reads its name and rectangle from the sheet on demand, through a
 * guarded pointer.
 */
#include "channelsheetaccessible.h"

#include "universechannelsheet.h"

#include <QPointer>

#include <algorithm>

namespace {

// One grid row. It holds no object of its own, so the sheet's interface owns it through
// the accessibility cache and removes it again.
class ChannelRowAccessible : public QAccessibleInterface
{
public:
    ChannelRowAccessible(UniverseChannelSheet* sheet, int row) : m_sheet(sheet), m_row(row) {}

    // The guarded pointer goes null when the sheet is destroyed, and a shrunk layout invalidates
    // rows past its end.
    bool isValid() const override { return m_sheet && m_row < m_sheet->cellLayout().rows; }
    QObject* object() const override { return nullptr; }
    // A row has no window of its own and uses the sheet's.
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_sheet.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && m_sheet ? m_sheet->rowText(m_row) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!m_sheet)
            return QRect();
        const int columns = m_sheet->cellLayout().columns;
        // Row 3 with 8 columns spans cells 24 to 31; their united viewport rectangle is moved to
        // screen coordinates.
        const QRect first = m_sheet->cellRect(m_row * columns);
        const QRect last = m_sheet->cellRect(m_row * columns + columns - 1);
        const QRect local = first.united(last);
        return QRect(m_sheet->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

    int row() const { return m_row; }

private:
    QPointer<UniverseChannelSheet> m_sheet;
    int m_row;
};

QAccessibleInterface* channelSheetFactory(const QString& className, QObject* object)
{
    // Null for any other class leaves it to other factories.
    if (className == QLatin1String("UniverseChannelSheet") && object && object->isWidgetType())
        return new ChannelSheetAccessible(static_cast<UniverseChannelSheet*>(object));
    return nullptr;
}

} // namespace

ChannelSheetAccessible::ChannelSheetAccessible(UniverseChannelSheet* sheet)
    : QAccessibleWidget(sheet, QAccessible::List)
{
}

ChannelSheetAccessible::~ChannelSheetAccessible()
{
    for (QAccessible::Id id : qAsConst(m_rows))
        QAccessible::deleteAccessibleInterface(id);
}

void ChannelSheetAccessible::install()
{
    // The static flag keeps the factory from being installed twice.
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(channelSheetFactory);
        installed = true;
    }
}

UniverseChannelSheet* ChannelSheetAccessible::sheet() const
{
    return static_cast<UniverseChannelSheet*>(widget());
}

QString ChannelSheetAccessible::text(QAccessible::Text t) const
{
    // The current cell is the value only while the sheet shows data; otherwise the widget's own
    // text applies.
    if (t == QAccessible::Value && !sheet()->showsNoData())
        return sheet()->currentCellText();
    return QAccessibleWidget::text(t);
}

int ChannelSheetAccessible::childCount() const
{
    // Without data the sheet's description says so and there are no rows to read.
    return sheet()->showsNoData() ? 0 : sheet()->cellLayout().rows;
}

QAccessibleInterface* ChannelSheetAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // Reusing the stored id keeps one interface per row; the accessibility cache holds the
    // registered object.
    auto found = m_rows.constFind(index);
    if (found != m_rows.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto* row = new ChannelRowAccessible(sheet(), index);
    m_rows.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
}

int ChannelSheetAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Role and parent are checked before the downcast, which trusts a list item under this parent
    // to be a row.
    if (!child || child->role() != QAccessible::ListItem || child->parent() != this)
        return -1;
    return static_cast<const ChannelRowAccessible*>(child)->row();
}

QAccessibleInterface* ChannelSheetAccessible::childAt(int x, int y) const
{
    const QPoint local = sheet()->viewport()->mapFromGlobal(QPoint(x, y));
    const int height = sheet()->cellHeight();
    if (!sheet()->viewport()->rect().contains(local) || height <= 0)
        return nullptr;
    // Adds the first shown row to the row under the point: at scroll row 5, a point at y 25 with
    // cell height 10 gives row 7.
    const int row =
        local.y() / height + sheet()->firstPaintedCell() / std::max(1, sheet()->cellLayout().columns);
    return child(row);
}
