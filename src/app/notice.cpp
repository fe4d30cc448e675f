/*
 * Keeps one process-wide notice sink: showNotice hands the text to it when set, otherwise raises a
 * parentless warning box.
 */
#include "app/notice.h"

#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace {
NoticeSink& sink()
{
    static NoticeSink current;
    return current;
}
} // namespace

void showNotice(const QString& text)
{
    if (sink())
        sink()(text);
    else
        QMessageBox::warning(nullptr, u"Zovrik"_s, text);
}

void setNoticeSink(NoticeSink newSink)
{
    sink() = std::move(newSink);
}
