#include "nerritcrashreporterapplication.h"

int main(int argc, char** argv)
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    NerritCrashReporterApplication app(argc, argv);
    return app.exec();
}
