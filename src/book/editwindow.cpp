#include "book/editwindow.h"

using namespace Qt::StringLiterals;

TfmEdit::TfmEdit(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"fmEdit"_s);
    setFixedSize(477, 233);
}
