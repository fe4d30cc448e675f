#include "widgets/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

const char StatusLineProperty[] = "zovrikStatusLine";

class StatusLineAccessible : public QAccessibleWidget
{
public:
    explicit StatusLineAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StatusBar)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name || kind == QAccessible::Value)
            return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* statusLineFactory(const QString&, QObject* object)
{
    auto* label = qobject_cast<QLabel*>(object);
    if (label && label->property(StatusLineProperty).toBool())
        return new StatusLineAccessible(label);
    return nullptr;
}

} // namespace

void nameAfterLabel(QWidget* control, QLabel* label)
{
    QString name = label->text().trimmed();
    if (name.endsWith(u':'))
        name.chop(1);
    control->setAccessibleName(name);
    label->setBuddy(control);
}

void nameAndDescribe(QWidget* control, const QString& name)
{
    control->setAccessibleName(name);
    if (!control->toolTip().isEmpty() && control->toolTip() != name)
        control->setAccessibleDescription(control->toolTip());
}

QString hintWithKey(const QString& hint, const QKeySequence& key)
{
    return u"%1 (%2)"_s.arg(hint, key.toString(QKeySequence::NativeText));
}

void makeStatusLine(QLabel* label)
{
    QAccessible::installFactory(statusLineFactory); // once: a factory goes in only once
    label->setProperty(StatusLineProperty, true);
}

void showOnStatusLine(QLabel* label, const QString& text)
{
    label->setText(text);
    QAccessibleEvent changed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}
