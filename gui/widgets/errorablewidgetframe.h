#pragma once

#include <QFrame>
#include <QList>
#include <QRect>

#include <map>
#include <optional>
#include <set>

// Whether an error is currently shown.
enum class ErrorState
{
    Inactive,
    Active,
};

// A frame that outlines groups of its child widgets in red while the errors they belong
// to are active. Each widget belongs to at most one error; a group is registered once.
// GUI thread only.
class ErrorableWidgetFrame : public QFrame
{
    Q_OBJECT

public:
    explicit ErrorableWidgetFrame(QWidget* parent = nullptr);
    ~ErrorableWidgetFrame() override;

    // Registers every widget under errorId, unless any of them is registered already, in
    // which case nothing changes. Returns whether the widgets were registered.
    bool registerWidgets(int errorId, const QList<QWidget*>& widgets);
    std::optional<int> errorOf(QWidget* widget) const;

    // Does not repaint: callers set several errors and then update the frame once.
    void setError(int errorId, ErrorState state);
    bool isErrorActive(int errorId) const { return m_activeErrors.count(errorId) != 0; }

    // The rectangles outlined, one per active error with registered widgets, in the
    // frame's coordinates.
    QList<QRect> outlineRects() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::set<int> m_activeErrors;
    std::map<QWidget*, int> m_registrations;
};
