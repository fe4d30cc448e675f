#pragma once

class QComboBox;
class QWidget;

// Shows the region list with its label for an operator that has regions, holding that operator's
// regions and none chosen, and hides both for any other. The items are replaced only when they
// are another operator's, so a list that already holds them is left as the user knows it.
void showRegionsOf(int operatorIndex, QComboBox* regions, QWidget* label);
