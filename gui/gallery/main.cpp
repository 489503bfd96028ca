#include "gallerywindow.h"
#include "quorvelfonts.h"
#include "quorvelpopoverwidgetdelegate.h"
#include "quorvelstyle.h"
#include "themeresources.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvel-gallery"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows the recorder's style classes and widgets."));
    parser.addHelpOption();
    const QCommandLineOption themeOption(QStringLiteral("theme"), QStringLiteral("Theme: dark or light."),
                                         QStringLiteral("name"), ThemeResources::darkTheme());
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
                                              QStringLiteral("Save the window to a PNG file and quit."),
                                              QStringLiteral("file"));
    parser.addOption(themeOption);
    parser.addOption(screenshotOption);
    parser.process(app);

    const QString theme = parser.value(themeOption);
    if (theme != ThemeResources::darkTheme() && theme != ThemeResources::lightTheme()) {
        std::fprintf(stderr, "Unknown theme \"%s\": use dark or light.\n", qPrintable(theme));
        return 2;
    }

    ThemeResources::initialise();
    ThemeResources::apply(theme);
    ThemeResources::registerFonts();
    auto* style = new QuorvelStyle;
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    QApplication::setFont(quorvelFont(FontWeight::Normal, 2));

    QuorvelPopoverWidgetDelegate popoverDelegate;
    WidgetDelegate::setDefaultDelegate(&popoverDelegate);

    GalleryWindow window(theme);
    window.resize(window.sizeHint());
    window.show();

    if (parser.isSet(screenshotOption)) {
        const QString file = parser.value(screenshotOption);
        QTimer::singleShot(0, &window, [&window, file] {
            window.openPopover();
            QCoreApplication::processEvents();
            const bool saved = window.grab().save(file, "PNG");
            if (!saved)
                std::fprintf(stderr, "Cannot write %s\n", qPrintable(file));
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return QApplication::exec();
}
