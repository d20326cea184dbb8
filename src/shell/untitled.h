// A window whose title bar says nothing.
#pragma once

class QWidget;

namespace morvel::shell {

// Empties the title that the desktop shows for the window, which Qt would fill with the program's name where
// the window's own title is empty. Call it before the window is shown; elsewhere than on an X11 desktop it
// does nothing, for there Qt shows an empty title as it is.
void showNoTitle(QWidget& window);

}  // namespace morvel::shell
