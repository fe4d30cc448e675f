#pragma once

#include <QDialog>

// The entry editor, opened modally from the book window. Its title is set by the mode it is opened
// in.
class TfmEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfmEdit(QWidget* parent = nullptr);
};
