// Settings of the exchange writers that name outside services. They belong to
// the user-interface thread like the exporters that read them.
#pragma once

#include "kyMem.h"

// Scheme and host of the public web map service whose icon images the track
// KML's "wpIcon" and "taIcon" styles refer to; no final '/'.
void expSetKmlIconHost(const kyWChar* host);
const kyWChar* expGetKmlIconHost();

// The outside tracking service named in the creator attribute of the GPX
// variant-4 form: company name and web address.
void expSetGpxV4Creator(const kyWChar* company, const kyWChar* webAddress);
const kyWChar* expGetGpxV4Company();
const kyWChar* expGetGpxV4WebAddress();

// Restores every setting above to its default.
void expResetSettings();
