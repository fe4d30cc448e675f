#include "proxy/optionwindow.h"

using namespace Qt::StringLiterals;

TfmOption::TfmOption(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"fmOption"_s);
    setWindowTitle(u"Настройки"_s);
    setFixedSize(333, 244);
}
