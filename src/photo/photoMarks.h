// Marks of placemarks, kept as text values of the "Place Mark" type: an
// "autobind" placemark was made by the time matching and is replaced by the
// next run; a "manualbind" one holds a photo the user placed by hand and
// survives every run. A mark counts only when its text is exactly "1". The
// definitions are made on first use; without an open project nothing is
// marked and every test answers false.
#pragma once

#include "kyWStr.h"

class CPhoto;
class qelPOI_C;

void SetAutoBindMark(qelPOI_C* poi);
void SetManualBindMark(qelPOI_C* poi);
bool IsAutoBindPlacemark(const qelPOI_C* poi);
bool IsManualBindPlacemark(const qelPOI_C* poi);
// The "Description" value; empty when none.
kyWStr_C GetPlacemarkDescription(const qelPOI_C* poi);
void SetPlacemarkDescription(qelPOI_C* poi, const kyWChar* text);
// The placemark's name and description become the photo's kept texts.
void TakePlacemarkText(const qelPOI_C* poi, CPhoto* photo);
