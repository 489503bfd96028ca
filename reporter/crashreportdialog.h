#pragma once

#include "reportersettings.h"

#include <QDialog>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Asks whether to report a crash, for comments and, when the user wants to be
// contacted, an e-mail address. Save and Email only signal; the reporter does the work
// and marks the dialog busy meanwhile. GUI thread.
class CrashReportDialog : public QDialog
{
    Q_OBJECT
public:
    enum class MailDelivery
    {
        Configured,
        NotConfigured
    };

    // productName and makerName may be empty: generic words stand in.
    CrashReportDialog(const QString& productName, const QString& makerName, MailDelivery delivery,
                      const ReporterSettings& settings, QWidget* parent = nullptr);

    QString emailAddress() const;
    QString comments() const;
    bool contactRequested() const;

    // While busy (a send in progress) Email is disabled.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

signals:
    void saveButtonClicked();
    void emailButtonClicked();

protected:
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void retranslate();
    void updateState();

    ReporterSettings m_settings;
    QString m_productName;
    QString m_makerName;
    MailDelivery m_delivery;
    bool m_busy = false;

    QLabel* m_infoLabel;
    QLabel* m_label;
    QGroupBox* m_enableReportGroupBox;
    QLabel* m_info2Label;
    QPlainTextEdit* m_commentEdit;
    QCheckBox* m_saveProjectCheckBox;
    QLabel* m_fileSizeWarningLabel;
    QCheckBox* m_allowContactCheckBox;
    QLabel* m_emailAddressLabel;
    QLineEdit* m_emailAddressEdit;
    QFrame* m_line;
    QPushButton* m_saveButton;
    QPushButton* m_emailButton;
    QPushButton* m_closeButton;
};
