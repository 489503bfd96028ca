#include "quorvelmainwindow.h"

QuorvelGui::QuorvelGui(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(tr("Quorvel"));
    resize(1024, 680);
}
