#pragma once

#include <QEvent>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

// Base of the recorder's widgets and dialogs: every visible text is set in retranslate()
// and by the translation items, again on each language change. GUI thread only.
template <class Base> class TranslatableWidget : public Base
{
public:
    using Base::Base;

    // Re-applies one translated text; run in the order added, after retranslate().
    void addTranslation(std::function<void()> item)
    {
        item();
        m_items.push_back(std::move(item));
    }

protected:
    virtual void retranslate() {}

    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Polish || event->type() == QEvent::LanguageChange) {
            // Setting texts must not look like user edits to whoever listens.
            const bool wasBlocked = this->blockSignals(true);
            retranslate();
            for (const auto& item : m_items)
                item();
            this->blockSignals(wasBlocked);
        }
        return Base::event(event);
    }

private:
    std::vector<std::function<void()>> m_items;
};
