#pragma once

#include <QDialog>

// The address book window, opened modally from the main window.
class TfmBook : public QDialog
{
    Q_OBJECT
public:
    explicit TfmBook(QWidget* parent = nullptr);
};
