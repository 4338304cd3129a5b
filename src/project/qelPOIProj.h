// qelPOIProj_C: the handle on one project folder as the store sees it. The
// folder holds the index file "obuser.obx" (XML, UTF-16LE with byte-order
// mark) and the project database "obuser.poi". Creating the handle on a
// folder writes the index file and creates the database; opening it reads
// and checks the index file, then opens the database. Both give the project
// facade through which everything else works on the project; the facade
// belongs to the handle.
#pragma once

#include <cstdint>

#include "kyWStr.h"

class kyPtrList_C;
class kyStrPool_C;
class qelProj_C;
struct GMapPageOption_S;
struct kyXElem_S;

// Error codes of the last open or create.
enum qelPOIProjError : int32_t {
  qelPOIProjErrInit = 8435,    // open: no string pool or no folder
  qelPOIProjErrCreate = 8436,  // create: no string pool, no folder, index file not written
  qelPOIProjErrParse = 8950,   // open: the index file did not parse or is not valid
  qelPOIProjErrDB = 12531,     // the database could not be opened or created
};

// The language names written into the index file, by index.
constexpr int qelPOIProjLanguageCount = 12;
const kyWChar* qelPOIProjLanguageName(int index);

// The top element of the index file as the project reads it.
struct kyXProjectElem_S {
  explicit kyXProjectElem_S(kyXElem_S* elem);

  bool IsValid() const { return valid; }
  int32_t GetLanguage() const { return language; }
  const kyWChar* GetName() const { return name; }
  const kyWChar* GetPOI() const { return poi; }

  bool valid = false;
  kyXElem_S* elem = nullptr;
  const kyWChar* name = nullptr;
  const kyWChar* poi = nullptr;
  int32_t language = 0;
};

class qelPOIProj_C {
public:
  enum : int32_t { stClosed = 0, stOpen = 1, stFailed = 2 };

  qelPOIProj_C();
  ~qelPOIProj_C();
  qelPOIProj_C(const qelPOIProj_C&) = delete;
  qelPOIProj_C& operator=(const qelPOIProj_C&) = delete;

  // The project, or null (see GetError and GetLog).
  qelProj_C* Open(const kyWChar* folder);
  // Writes the index file, then creates (or opens an existing) database, and
  // commits once so that the new file is complete on disk at once.
  qelProj_C* Create(const kyWChar* folder, int32_t language);
  // Commits and writes the summary counts; false when not open or on failure.
  bool Save();
  // Closes the project (committing what is pending). False when the last
  // changes could not be committed; the handle is closed either way.
  bool Close();

  bool BuildPaths(const kyWChar* folder);
  bool WriteObx();
  // 0, or qelPOIProjErrDB.
  int32_t GenerateDB(kyXProjectElem_S* elem);

  // The project's exports (qelExportDrivers.h), with the arguments passed on
  // unchanged; false when the handle is not open. Built with the export
  // library, which sits above this one: a caller links it.
  bool ExportKML(const kyWChar* path, const kyWChar* photoDir, const kyWChar* iconDir);
  bool ExportGMapHtml(const kyWChar* path, kyPtrList_C* lines, kyPtrList_C* pois, const GMapPageOption_S* options,
                      const kyWChar* mediaBase);
  bool ExportGPX(const kyWChar* path, kyPtrList_C* lines, int variant);
  bool ExportNMEA(const kyWChar* path, kyPtrList_C* lines);
  bool ExportKML2(const kyWChar* path, kyPtrList_C* lines, bool withWayPoints, bool simplified, bool perLineFolders);
  bool ExportPLT(const kyWChar* path, kyPtrList_C* lines);
  bool ExportCSV(const kyWChar* path, kyPtrList_C* lines, int tzMinutes);
  bool ExportCSV2(const kyWChar* path, kyPtrList_C* lines, int tzMinutes);

  int32_t GetState() const { return state; }
  int32_t GetLanguage() const { return language; }
  int32_t GetError() const { return error; }
  qelProj_C* GetProject() const { return project; }
  const kyWChar* GetObxPath() const { return obxPath; }
  const kyWChar* GetPoiPath() const { return poiPath; }
  const kyWStr_C& GetLog() const { return log; }

private:
  void i_Fail();

  int32_t state = stClosed;
  int32_t language = 0;
  int32_t error = 0;
  qelProj_C* project = nullptr;
  kyStrPool_C* pool = nullptr;
  const kyWChar* obxPath = nullptr;
  const kyWChar* poiPath = nullptr;
  kyWStr_C log;
};
