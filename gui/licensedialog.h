#pragma once

#include "quorveldialog.h"

class QLabel;
class QPushButton;
class QTextBrowser;

// Shows our end-user licence agreement and the notices of the libraries the program uses.
// GUI thread only.
class LicenseDialog : public QuorvelDialog
{
    Q_OBJECT
public:
    explicit LicenseDialog(QWidget* parent = nullptr);

    // The agreement followed by the libraries' notices, as shown.
    static QString licenseText();

protected:
    void retranslate() override;

private:
    QLabel* m_title;
    QTextBrowser* m_text;
    QPushButton* m_close;
};
