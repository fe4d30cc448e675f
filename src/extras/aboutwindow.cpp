#include "extras/aboutwindow.h"

using namespace Qt::StringLiterals;

TfmAbout::TfmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"fmAbout"_s);
    setWindowTitle(u"О программе"_s);
    setFixedSize(299, 130);
}
