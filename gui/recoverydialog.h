#pragma once

#include "quorveldialog.h"
#include "recoverablerecording.h"

class QLabel;
class QListWidget;

// Lists the recordings that a crash left unsaved and lets the user recover one, discard
// any, or decide later. GUI thread only.
class RecoveryDialog : public QuorvelDialog
{
    Q_OBJECT
public:
    explicit RecoveryDialog(const QList<RecoverableRecording>& found, QWidget* parent = nullptr);

    // After exec(): the folder to recover (empty for none) and those to delete.
    QString recoverFolder() const { return m_recover; }
    QStringList discardedFolders() const { return m_discarded; }

    // One line for the list: start, duration, universes and description.
    static QString describe(const RecoverableRecording& r);

protected:
    void retranslate() override;

private:
    void recoverSelected();
    void discardSelected();
    void updateActions();

    QLabel* m_title;
    QLabel* m_text;
    QListWidget* m_list;
    QAction* m_recoverAction;
    QAction* m_discardAction;
    QAction* m_laterAction;
    QString m_recover;
    QStringList m_discarded;
};
