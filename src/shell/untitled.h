// A window whose title bar says nothing; the frame that the desktop gives a window.
#pragma once

#include <QMargins>

class QWidget;

namespace morvel::shell {

// Empties the title that the desktop shows for the window, which Qt would fill with the program's name where
// the window's own title is empty. Call it before the window is shown; elsewhere than on an X11 desktop it
// does nothing, for there Qt shows an empty title as it is.
void showNoTitle(QWidget& window);

// The frame around a shown window, in the window's pixels, as the window manager of an X11 desktop has last
// said it, which holds when Qt reckoned the frame while the manager was still framing the window; elsewhere
// as Qt knows it. Nothing where no frame is known.
QMargins frameAround(const QWidget& window);

}  // namespace morvel::shell
