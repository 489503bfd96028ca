#pragma once

#include <QMainWindow>

// The recorder's main window. Pages are added as the shell grows.
class QuorvelGui : public QMainWindow
{
    Q_OBJECT
public:
    explicit QuorvelGui(QWidget* parent = nullptr);
};
