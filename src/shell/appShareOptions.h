// The online sharing code's settings backed by the options store: service
// URLs, the Flickr key and (sealed) shared secret, the Facebook application
// id and the CA bundle, read on every call; an option that is not stored
// keeps the sharing code's built-in value. Used from the user-interface
// thread, like the options store.
#pragma once

// Fills SharingOptionHooks_S::sharing (the shell's installer).
void shareInstallAppOptions();
// Empties it again (shut-down, before the options store goes).
void shareRemoveAppOptions();
