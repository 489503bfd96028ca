#include "licensedialog.h"

#include "screenscale.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

// The licence texts are compiled into this static library; make sure they are linked in.
static void initialiseLicenseResources()
{
    Q_INIT_RESOURCE(quorvel_licenses);
}

namespace {
QString readResource(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

LicenseDialog::LicenseDialog(QWidget* parent)
    : QuorvelDialog(parent), m_title(new QLabel(this)), m_text(new QTextBrowser(this)),
      m_close(new QPushButton(this))
{
    initialiseLicenseResources();
    auto* layout = new QVBoxLayout(this);
    const int margin = ScreenScale::scaled(16);
    layout->setContentsMargins(margin, margin, margin, margin);
    m_title->setObjectName(QStringLiteral("sectionLabel"));
    layout->addLayout(createTitleRow(m_title, true));
    m_text->setPlainText(licenseText());
    m_text->setOpenExternalLinks(false);
    layout->addWidget(m_text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close->setObjectName(QStringLiteral("modalButton"));
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    resize(ScreenScale::scaled(640), ScreenScale::scaled(520));
}

QString LicenseDialog::licenseText()
{
    initialiseLicenseResources();
    return readResource(QStringLiteral(":/eula.txt")) + QStringLiteral("\n\n") + tr("Other licenses") +
           QStringLiteral("\n\n") +
           tr("Portions of the software are covered under the following licenses : ") +
           QStringLiteral("\n\n") + readResource(QStringLiteral(":/source_licenses.txt"));
}

void LicenseDialog::retranslate()
{
    QuorvelDialog::retranslate();
    setWindowTitle(tr("Licenses"));
    m_title->setText(tr("Licenses"));
    m_text->setAccessibleName(tr("Licenses"));
    m_close->setText(tr("Close"));
}
