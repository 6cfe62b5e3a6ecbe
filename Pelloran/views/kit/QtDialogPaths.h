#pragma once

namespace Pelloran {

// Paths in Qt's own dialogs read left to right in a right-to-left layout,
// as a path does everywhere the application draws one: the folder chooser's
// "Look in" box and its list of folders write "/home/…/Studio", never
// "home/…/Studio/" with the first slash at the far end. Every file chooser
// the application shows is Qt's own (its words come from our catalogs), so
// one watch over the application finds each as it is shown.
namespace QtDialogPaths {

// Starts the watch, once; later calls do nothing.
void install();

} // namespace QtDialogPaths

} // namespace Pelloran
