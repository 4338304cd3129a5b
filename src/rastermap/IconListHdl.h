// IconListHdl_C: every icon of one icon pool at one size, by name, with two
// built-in fallbacks: the default icon (a blue ball) and the default route
// icon (a magenta zig-zag). Names the pool does not hold, and icon files that
// do not read, resolve to a fallback; "DefaultRouteIcon" always names the
// route icon. The map's POI handler and the icon dialogs draw from it.
#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <vector>

#include "kyWStr.h"

// The text as a QString; null gives the empty text.
inline QString rmapQString(const kyWChar* s) { return QString::fromUtf16(s ? s : u""); }

class IconMgr;
class SystemPoolIconMgr;

class IconListHdl_C {
public:
  IconListHdl_C(IconMgr* mgr, int width, int height) : m_mgr(mgr), m_width(width), m_height(height) {}

  // Rebuilds the images and the names from the pool.
  void UpdateListFromIconMgr();
  // The image index of the name, else the route icon for "Route" and the
  // default icon for any other name (names compare case-sensitively).
  int Lookup(const kyWChar* name) const;
  void SetIconSize(int width, int height);

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetCount() const { return int(m_images.size()); }
  // An image of the list (an empty one for an index outside it).
  const QImage& GetImage(int index) const;

  int m_nDefaultIcon = -1;
  int m_nDefaultRouteIcon = -1;

private:
  int Append(const QImage& img);

  IconMgr* m_mgr;
  int m_width;
  int m_height;
  std::vector<QImage> m_images;
  QHash<QString, int> m_names;
};

// The built-in pictures at a size: the default icon and the route icon.
QImage iconDefaultPicture(int width, int height);
QImage iconRoutePicture(int width, int height);

// Renames a pool icon to the typed name (the file keeps its extension: "b"
// on a.png gives b.png). A typed name with a path separator, or "." or "..",
// would leave the pool folder: refused with 9, as a taken name is. 0, 9 or 3.
int iconRenameInPool(SystemPoolIconMgr& pool, const kyWChar* oldName, const kyWChar* typed);

// The application's two lists, both at 16 x 16, read from their pool on
// first use and destroyed at exit: the list over the system icon pool that the
// map and the icon dialogs draw from, and the list over the open project's
// icon folder (the document's project icon list), rebuilt when a project is
// opened or made.
IconListHdl_C& rmapIconPoolList();
IconListHdl_C& rmapProjectIconList();
