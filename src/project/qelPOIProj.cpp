/*
 * Ties a project folder's index file to its database. Open and Create run the same course: close
 * what is open, derive both paths, read or write the index file, then have GenerateDB make the
 * project facade; only a run without an error code reaches stOpen. The paths are strings interned
 * in pool, so they are valid only as long as it is. A failed run ends in i_Fail, which gives up
 * the pool as well; Close renews only a pool that exists, so after a failure a new handle is
 * needed.
 */
#include "qelPOIProj.h"

#include <new>

#include "kyPath.h"
#include "kyStrPool.h"
#include "kyTextBuf.h"
#include "kyXDoc.h"
#include "kyXNode.h"
#include "qelProj.h"

namespace {

constexpr uint32_t kPoolFirstBlock = 1024;

// The position is the language number that callers pass and get back, so the order must stay:
// "Dutch" is 3, and entry 0 is what WriteObx falls back to.
const kyWChar* const kLanguages[qelPOIProjLanguageCount] = {
    u"EN",     u"SimplifiedChinese", u"TraditionalChinese", u"Dutch",   u"French",  u"German",
    u"Italian", u"Japanese",         u"Portuguese",         u"Russian", u"Spanish", u"Korean",
};

}  // namespace

const kyWChar* qelPOIProjLanguageName(int index)
{
  return index >= 0 && index < qelPOIProjLanguageCount ? kLanguages[index] : nullptr;
}

kyXProjectElem_S::kyXProjectElem_S(kyXElem_S* e) : elem(e)
{
  // A failed load arrives here as a null element and leaves valid false.
  if (!e || !kyWcsEqual(e->GetName(), u"obPROJECT")) return;
  bool unknown = false;
  kyXAttr_S* a = nullptr;
  e->GetAttributes(&a);
  for (; a && !unknown; a = a->GetNext()) {
    const kyWChar* n = a->GetName();
    const kyWChar* v = a->GetValue();
    if (!n || !v) continue;
    if (kyWcsEqual(n, u"name")) {
      name = v;
    } else if (kyWcsEqual(n, u"poi")) {
      poi = v;
    } else if (kyWcsEqual(n, u"language")) {
      int found = -1;
      for (int i = 0; i < qelPOIProjLanguageCount && found < 0; ++i)
        if (kyWcsEqual(v, kLanguages[i])) found = i;
      if (found < 0)
        unknown = true;
      else
        language = found;
    } else {
      // One attribute not known here makes the whole element invalid, so WriteObx must write
      // nothing beyond name, language and poi.
      unknown = true;
    }
  }
  // A missing language is accepted and stays 0. poi must be present, but its value does not locate
  // the database: GenerateDB opens poiPath.
  valid = !unknown && name && poi;
}

qelPOIProj_C::qelPOIProj_C()
{
  pool = new (std::nothrow) kyStrPool_C(kPoolFirstBlock);
}

qelPOIProj_C::~qelPOIProj_C()
{
  // The project goes first: it was given the address of log and opened on a path held in pool.
  delete project;
  project = nullptr;
  delete pool;
  pool = nullptr;
  log.Empty();
}

// Needs a pool, which Open and Create test before the call. Both overwrite the error set here with
// their own code, so a null folder in Create ends as qelPOIProjErrCreate.
bool qelPOIProj_C::BuildPaths(const kyWChar* folder)
{
  if (!folder) {
    error = qelPOIProjErrInit;
    return false;
  }
  kyPath_C p(folder);
  p.SetTrailingSlash(0);
  kyPath_C obx(p);
  obx.AddFile(u"obuser.obx");
  kyPath_C poi(p);
  poi.AddFile(u"obuser.poi");
  obxPath = pool->Intern(obx.GetBuffer());
  poiPath = pool->Intern(poi.GetBuffer());
  return true;
}

bool qelPOIProj_C::WriteObx()
{
  if (!obxPath) return false;
  const kyWChar* lang = qelPOIProjLanguageName(language);
  // An index outside 0 to 11 is written as EN, while language keeps the number it was given.
  if (!lang) lang = kLanguages[0];
  kyTextBuf_C buf;
  kyWStr_C line;
  buf.Append(u"<obPROJECT\n");
  buf.Append(u"    name=\"obuser\"\n");
  line.Format(u"    language=\"%s\"\n", lang);
  buf.Append(line.GetBuffer());
  buf.Append(u"    poi=\"obuser.poi\"\n");
  buf.Append(u"    >\n");
  buf.Append(u"\n");
  buf.Append(u"</obPROJECT>\n");
  return buf.SaveToFile(obxPath, 3);
}

int32_t qelPOIProj_C::GenerateDB(kyXProjectElem_S*)
{
  // The index file's element has no child items (its tag table allows none),
  // so there is nothing to import from it.
  if (!poiPath) return qelPOIProjErrDB;
  project = new (std::nothrow) qelProj_C(&log);
  if (!project) return qelPOIProjErrDB;
  // On failure the project object stays in place for the caller's i_Fail to delete.
  if (!project->Open(poiPath)) return qelPOIProjErrDB;
  return 0;
}

void qelPOIProj_C::i_Fail()
{
  delete project;
  project = nullptr;
  delete pool;
  pool = nullptr;
  obxPath = nullptr;
  poiPath = nullptr;
  state = stFailed;
}

qelProj_C* qelPOIProj_C::Open(const kyWChar* folder)
{
  if (state == stOpen) Close();
  int32_t code = 0;
  if (!pool || !BuildPaths(folder)) {
    log = u"Error: init project failed. \n";
    code = qelPOIProjErrInit;
  } else {
    kyXDoc_C doc(&log, pool);
    // elem points into doc, so only the language number is carried out of this block.
    kyXProjectElem_S elem(doc.Load(obxPath) ? doc.GetRoot() : nullptr);
    if (!elem.IsValid()) {
      log.Append(u"Error: failed to parse. \n");
      code = qelPOIProjErrParse;
    } else {
      language = elem.GetLanguage();
      log.Append(u" Generate DB ... \n");
      code = GenerateDB(&elem);
      if (code != 0) log.Append(u"Error: failed to generate DB. \n");
    }
  }
  if (code != 0) {
    i_Fail();
  } else {
    log.Append(u"Open successfully. \n");
    state = stOpen;
  }
  error = code;
  return project;
}

qelProj_C* qelPOIProj_C::Create(const kyWChar* folder, int32_t lang)
{
  if (state == stOpen) Close();
  // Set after Close, which resets language to 0; WriteObx reads it from here.
  language = lang;
  int32_t code = 0;
  if (!pool || !BuildPaths(folder) || !WriteObx()) {
    code = qelPOIProjErrCreate;
  } else {
    log.Append(u" Create DB ... \n");
    code = GenerateDB(nullptr);
    // A new database holds its tables only once committed: commit at once,
    // so that a process ended before the first save leaves an openable file.
    if (code == 0 && !project->SaveSummary()) code = qelPOIProjErrDB;
    if (code != 0) log.Append(u"Error: failed to create DB. \n");
  }
  if (code != 0) {
    i_Fail();
  } else {
    log.Append(u"Create successfully. \n");
    state = stOpen;
  }
  error = code;
  return project;
}

bool qelPOIProj_C::Save()
{
  return state == stOpen && project && project->SaveSummary();
}

bool qelPOIProj_C::Close()
{
  // Emptied before the project closes, so that anything logged while closing can still be read.
  log.Empty();
  state = stClosed;
  language = 0;
  error = 0;
  obxPath = nullptr;
  poiPath = nullptr;
  bool ok = true;
  if (project) {
    ok = project->Close();
    delete project;
    project = nullptr;
  }
  if (pool) {
    // Replacing the pool frees the old path strings and leaves the handle ready for the next Open.
    delete pool;
    pool = new (std::nothrow) kyStrPool_C(kPoolFirstBlock);
  }
  return ok;
}
