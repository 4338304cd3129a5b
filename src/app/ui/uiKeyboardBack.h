// The keyboard goes back to the window that had it when a dialog goes.
//
// Without a window manager nobody else gives it back: X leaves it with no
// window once the dialog's window is taken off the screen, and the main
// window's keys (Alt+F) do nothing until it is clicked. So every dialog of
// the program, however it was opened (a dialog runner, exec from a command
// or a menu, a message box, a file chooser, a progress window) and however
// it closes (OK, Cancel, Escape, the close box, taken down by its code),
// hands the keyboard back through one filter on the application: on its
// way it notes the window that had the keyboard, and once it is gone that
// window gets it, unless another modal window is up by then (which will
// give it back in turn). With a window manager the same is asked of it.
#pragma once

class QWidget;

// Installs the filter on the application; once, later calls change nothing.
// User-interface thread, once the application object exists.
void uiInstallKeyboardBack();

// The modal dialog or window that is active, else the main window; never a
// progress window (it steps aside for a box); nullptr when none is on the
// screen.
QWidget* uiActiveOrMain();
