#include "book/bookwindow.h"

using namespace Qt::StringLiterals;

TfmBook::TfmBook(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"fmBook"_s);
    setWindowTitle(u"Телефонная книга"_s);
    setFixedSize(482, 361);
}
