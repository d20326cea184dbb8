// The edit menu of the forms.
#pragma once

class QPoint;

namespace morvel::forms {

// The edit menu `short1`: shows the standard editing commands at a point of the screen, and returns when one
// has been chosen or the menu dismissed. A command reaches the focused control as the key beside its prompt,
// so a grid serves the menu by serving those keys.
void showEditMenu(const QPoint& where);

}  // namespace morvel::forms
