// The photo code's settings backed by the options store: the exiftool
// program ("ExifToolPath"). Read at start-up.
#pragma once

void photoInstallAppOptions();
