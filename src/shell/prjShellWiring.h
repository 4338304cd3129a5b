// Puts the document and the project commands into the shell: the shell's
// hooks (first project, opening an archive, closing, shut-down), the Project
// Manager dialog's backend, the File menu's project commands and the project
// command object in the command table.
#pragma once

class CmyPOIDoc;

// Once per process, before start-up runs; later calls change nothing.
void InstallProjectShell();
// The program's document (made by the project manager's start-up step);
// null before it.
CmyPOIDoc* GetShellDocument();
