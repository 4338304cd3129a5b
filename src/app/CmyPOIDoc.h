// CmyPOIDoc: the application's document. It holds none of the project's data
// (the open project belongs to CProjectMgr); it turns project operations into
// the steps the user sees: questions, wait cursor, error messages, the
// window title, change events. The windows connect to it through Views_S, so
// the document itself runs headless under tests and replayed scripts (a test
// fills the entries with stand-ins; an empty one stops the process).
#pragma once

#include <functional>
#include <vector>

#include "evSubscription.h"
#include "kyHook.h"
#include "kyWStr.h"
#include "prjServices.h"
#include "qelObj.h"

class qelMap_C;
class qelProj_C;

// The raster map windows, one per map record, as opaque handles: what the
// window side does for the document's table (the raster map's MapView_I is
// what one window offers its handlers).
class MapWindows_I {
public:
  virtual ~MapWindows_I() = default;
  // A new window for the map with the caption, its page not shown yet; null
  // when none can be made.
  virtual void* Create(qelMap_C* map, const kyWChar* caption) = 0;
  // The window takes the "Track Editor" page from the previous one (null at
  // first), which is hidden and kept; the selected page stays.
  virtual void Place(void* view, void* previous) = 0;
  // Resets the window and shows the map on it, without a picture.
  virtual void SetUp(void* view, qelMap_C* map) = 0;
  // The map's picture: the world map fits itself to the project on a blank
  // picture, any other map loads its image file (the path; empty when the
  // project holds none).
  virtual bool Load(void* view, qelMap_C* map, const kyWChar* imagePath) = 0;
  virtual bool HasImage(void* view) = 0;
  // Shows the window laid out on its page and repaints it.
  virtual void Show(void* view) = 0;
  virtual void FitToWindow(void* view) = 0;
  virtual void Update(void* view) = 0;
  // keep, or the window is the frame's active view: it is reset and stays,
  // for the next project's first map. Else its page goes and the window is
  // deleted: no handle of it is used again.
  virtual void Close(void* view, bool keep) = 0;
};

class CmyPOIDoc : public prjDocument_I {
public:
  // What the windows do for the document.
  // titleChanged: the title changed (the main frame shows it).
  // updateContents: reload the panes from the open project.
  // resetFrame: drop what the panes show of the closed project.
  // selectFirstDataPage: select the first page of the data pane.
  #define POI_DOC_VIEWS_ENTRIES(X)              \
    X(titleChanged, void(const kyWChar* title)) \
    X(updateContents, void(bool preload))       \
    X(resetFrame, void())                       \
    X(selectFirstDataPage, void())
  struct Views_S {
    KY_HOOKS("CmyPOIDoc::Views_S", POI_DOC_VIEWS_ENTRIES)
  };

  // What the subsystems above the document do at its steps.
  // projectLoaded: a project was opened, by whichever step (the photo library
  // loads its photos and media from it).
  #define POI_DOC_HOOKS_ENTRIES(X) \
    X(projectLoaded, void())
  struct Hooks_S {
    KY_HOOKS("CmyPOIDoc::Hooks_S", POI_DOC_HOOKS_ENTRIES)
  };

  // The raster map windows, one per map record (MapWindows_I).
  #define POI_DOC_MAP_VIEWS_ENTRIES(X) X(windows, MapWindows_I*)
  struct MapViews_S {
    KY_HOOKS("CmyPOIDoc::MapViews_S", POI_DOC_MAP_VIEWS_ENTRIES)
  };

  CmyPOIDoc();
  ~CmyPOIDoc() override;
  CmyPOIDoc(const CmyPOIDoc&) = delete;
  CmyPOIDoc& operator=(const CmyPOIDoc&) = delete;

  Views_S& Views() { return m_views; }
  Hooks_S& Hooks() { return m_hooks; }
  MapViews_S& MapViews() { return m_mapViewFns; }

  // prjDocument_I. Setting the flag also sets the title: the active project's
  // name with "*" while modified, or "Untitled" without a project.
  bool IsModified() const override { return m_modified; }
  void SetModifiedFlag(bool modified) override;
  void ProjectOpened() override { m_hooks.projectLoaded(); }

  const kyWStr_C& GetTitle() const { return m_title; }
  void SetTitle(const kyWChar* title);
  // The archive the project was opened from or last written to.
  const kyWStr_C& GetArchivePath() const { return m_archivePath; }
  int GetSubscriptionId() const { return m_events.Id(); }

  // ---- Project operations; each shows its own error message ----------------
  bool NewProject(const kyWChar* name, const kyWChar* templateName, bool allowReplace);
  // archive, when given, is the file the project was unpacked from; the
  // failure message names it while the project has no name.
  bool OpenProject(const kyWChar* name, const kyWChar* archive = nullptr);
  // Saves the working copy only and keeps the modified flag (the archive was
  // not written). Fails silently.
  bool SaveProject();
  bool SaveProjectAs(const kyWChar* name);
  bool DeleteProject(const kyWChar* name);
  bool RenameProject(const kyWChar* oldName, const kyWChar* newName);
  bool SaveAsTemplate(const kyWChar* name);
  // The imported project's name; empty on failure.
  kyWStr_C ImportProjectArchive(const kyWChar* archive, bool askReplace);
  bool ExportProjectArchive(const kyWChar* projectName, const kyWChar* archive);
  void UpdateContents(bool preload);

  // ---- Map windows ------------------------------------------------------------
  // A window for the map record on the "Track Editor" page (with load: its
  // picture loaded, fitted and shown); the window the table already holds for
  // the record is reused. Null without a map or a window.
  void* OpenMapView(qelMap_C* map, bool load);
  // Makes the window the active one on the "Track Editor" page, loads its
  // picture when it has none yet, then shows it.
  void ShowMapView(void* view);
  // The active map window (the one opened or shown last), or null.
  void* GetMapView() const { return m_activeMapView; }
  // The window of the map record, or null.
  void* FindMapView(const qelMap_C* map) const;
  void UpdateMapView();
  // Drops every window but the last one, which is reset and kept.
  void CloseMapViews();
  int GetMapViewCount() const { return static_cast<int>(m_mapViews.size()); }

  // ---- Framework steps ------------------------------------------------------
  bool OnNewDocument();
  void DeleteContents();
  // Closing the main window: allowed when the user does not cancel saving.
  bool CanCloseFrame();
  // Asks "Save changes to ...?" for a modified document: false on Cancel, or
  // when saving was chosen and did not happen.
  bool SaveModified();
  // Saves the active project to its archive (asking for one when it has
  // none); false when the user cancelled or the export failed.
  bool DoFileSave();
  // Writes the project to its archive (reuse) or to one the user chooses;
  // false when cancelled or failed.
  bool SaveFlow(const kyWChar* projectName, bool reuse);

  // ---- File menu --------------------------------------------------------------
  void OnFileNew();
  void OnFileOpen();
  void OnFileSave();
  void OnFileSaveAs();
  // Insert Map: raster map pictures chosen by the user become map records,
  // each opened in its own window; stops at the first that cannot be made.
  void OnInsertMap();

  // Moves the POIs' values of description definitions that an older version
  // made (named descName, in the interface language) to a definition
  // "Description" of kind 12, type by type: the new definition is made once,
  // every POI's value moves, then the old definition goes. A type already
  // converted is left alone. Returns the number of values moved.
  static int ConvertDescriptions(qelProj_C* proj, const kyWChar* descName);

private:
  void i_OnEvent(int32_t eventId, void* data);
  static void i_OnProjectEvent(int32_t eventId, void* data);
  void i_FireProjectChange();
  kyWStr_C i_ActiveName() const;

  void i_LoadMapView(void* view, qelMap_C* map);

  Views_S m_views;
  Hooks_S m_hooks;
  MapViews_S m_mapViewFns;
  // The map record each window shows, in the order they were opened.
  struct MapViewEntry_S {
    qelObjKey_S map;
    void* view;
  };
  std::vector<MapViewEntry_S> m_mapViews;
  void* m_activeMapView = nullptr;
  // The filter last chosen in the Insert Map dialog (0: none yet).
  int m_nLastImageFilter = 0;
  bool m_modified = false;
  kyWStr_C m_title;
  kyWStr_C m_archivePath;
  // The archive last imported and its project name, until that project opens.
  kyWStr_C m_importedArchive;
  kyWStr_C m_importedName;
  evSubscription_C m_events;
  // A second listener, so that the document's own project events reach it.
  evSubscription_C m_projectEvents;
};

// The document the project manager holds, or null.
CmyPOIDoc* GetPOIDoc();
