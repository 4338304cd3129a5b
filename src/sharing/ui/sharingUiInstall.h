// Puts the sharing windows into the program: the main frame's upload
// commands and their enabling rules, and the browser pages of the Facebook
// wizard and the uploaded-projects manager.
#pragma once

// Once per process, before the main frame is made; later calls change nothing.
void InstallSharingUi();
