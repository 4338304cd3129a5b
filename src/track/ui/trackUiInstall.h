// Puts the track editing into the program: the track command object in the
// command table, and into each main frame the track list and speed and
// altitude panes and the Export Track(s) and Merge Tracks commands.
#pragma once

// Once per process, before start-up runs; later calls change nothing.
void InstallTrackUi();
