#pragma once

#include <QDialog>

// The proxy settings dialog, opened modally from the main window.
class TfmOption : public QDialog
{
    Q_OBJECT
public:
    explicit TfmOption(QWidget* parent = nullptr);
};
