// The device code's settings backed by the options store.
//
// The device library reads its options through small interfaces whose
// built-in values apply until a source is installed: the auto-scan switch
// and COM port (DeviceOptions_I), the AGPS servers and FTP account
// (AgpsOptions_I), and the port map text of plat's port map. Installing hands
// the device code sources that read the options store on every call; the port
// map text is read once, when installing.
//
// Used from the user-interface thread, like the options store.
#pragma once

// Installs the three sources; calling it again re-reads the port map option.
void devInstallAppOptions();
// Restores the device code's built-in values (shut-down, before the options
// store goes).
void devRemoveAppOptions();
