// Parts the destination dialogs build alike.
#pragma once

class QDialog;
class QFrame;
class QHBoxLayout;
class QPushButton;
class QWidget;

// OK (the default button, accepts) and Cancel (rejects) at the right of a
// row; *ok, when asked for, gets the OK button.
QHBoxLayout* destMakeOkCancel(QDialog* dlg, QPushButton** ok = nullptr);
// The etched line above a dialog's buttons.
QFrame* destMakeSeparator(QWidget* parent);
