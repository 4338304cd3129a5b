// Puts the sharing windows into the program: the main frame's upload
// commands and their enabling rules.
#pragma once

// Once per process, before the main frame is made; later calls change nothing.
void InstallSharingUi();
