// Puts the sharing windows into the program: the main frame's upload
// commands and their enabling rules (the Facebook upload waits for the web
// map's browser page, see facebookWizard.h).
#pragma once

// Once per process, before the main frame is made; later calls change nothing.
void InstallSharingUi();
