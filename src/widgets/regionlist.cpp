/*
 * Fills a region combo box from the catalogue's list for an operator, then shows or hides it
 * together with its label.
 */
#include "widgets/regionlist.h"

#include "rules/catalogue.h"

#include <QComboBox>

void showRegionsOf(int operatorIndex, QComboBox* regions, QWidget* label)
{
    const QStringList items = regionListItems(operatorIndex);
    if (!items.isEmpty()) {
        QStringList shown;
        for (int i = 0; i < regions->count(); ++i)
            shown << regions->itemText(i);
        // Comparing the item texts avoids clearing a list that already holds these regions.
        if (shown != items) {
            regions->clear();
            regions->addItems(items);
        }
    }
    // Index -1 leaves no region chosen, even when the items were kept.
    regions->setCurrentIndex(-1);
    label->setVisible(!items.isEmpty());
    regions->setVisible(!items.isEmpty());
}
