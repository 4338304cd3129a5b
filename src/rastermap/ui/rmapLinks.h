// The raster map's links to the web map and the photo commands, set up in
// the running program: the web map follows the raster view and moves it,
// the raster view's info popup is the web map's object balloon, the web
// map's placemark commands open the placemark dialog, and that dialog
// attaches and detaches photos through the photo command object.
#pragma once

#include <memory>

class MapInfoPopup_I;
class QWidget;

// Once per process, before the main frame is made; later calls change
// nothing.
void InstallRasterMapLinks();

// The info popup of a raster map view: the web map's object balloon, placed
// with the view as its parent.
std::unique_ptr<MapInfoPopup_I> rmapMakeInfoPopup(QWidget* view);
