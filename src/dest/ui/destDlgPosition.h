// Saved places of the resizable destination dialogs: each dialog's geometry
// under its own entry of the user's "CMireltaApp-resizable-dialog-positions:
// 1.5.4" key, restored when it opens and saved when it closes.
#pragma once

class QWidget;

#include "kyWStr.h"

// The geometry stored under the entry, when there is one that fits a screen.
void destRestorePosition(QWidget* dialog, const kyWChar* entry);
void destSavePosition(const QWidget* dialog, const kyWChar* entry);
