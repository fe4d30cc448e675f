#pragma once

#include <QDialog>

// The about window, opened modally from the main window.
class TfmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* parent = nullptr);
};
