/*
 * Builds the web map page from the active project, uploads it and sends the host's browser to the
 * hosted copy, then keeps that page in step with the project. Change events come in through the
 * subscription and become page-function calls; text commands from the page go the other way and
 * turn into events, dialogs, new records or a rewritten page. Both directions share the China
 * flag, which decides whether coordinates are shifted on their way out and shifted back on their
 * way in. The written flag decides whether a reload is a script call or a full rewrite. Dialogs
 * can run events, so objects are looked up again by key or handle afterwards.
 */
#include "GMapView.h"

#include <filesystem>
#include <string>
#include <vector>

#include "CEventTrigger.h"
#include "CGeoCoord.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "CMedia.h"
#include "CProjectMgr.h"
#include "GMapPageHost.h"
#include "HttpMethod.h"
#include "IconMgr.h"
#include "MapCoordSys.h"
#include "WebApi.h"
#include "debugLog.h"
#include "fbPageInput.h"
#include "gmapChinaOffset.h"
#include "kyPtrList.h"
#include "kyTextBuf.h"
#include "kyUnicode.h"
#include "objectProps.h"
#include "optStore.h"
#include "projectErrors.h"
#include "platDirs.h"
#include "qelExportDrivers.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "resStrings.h"
#include "resource.h"
#include "shareOptions.h"

namespace {

// A null pointer becomes an empty string, so callers can pass optional text straight through.
std::string Utf8(const kyWChar* s) { return kyWcsToUtf8(s ? s : u""); }

// Asks the project manager afresh on each call and may return null. Callers test the result before
// they touch project data.
qelProj_C* Proj() { return CProjectMgr::g_PrjMgr().GetActiveProj(); }

// Lets a base address be joined to a path that begins with a slash without doubling it: "a//"
// becomes "a". A text of slashes alone ends up empty.
std::string TrimSlash(std::string s)
{
  while (!s.empty() && s.back() == '/')
    s.pop_back();
  return s;
}

// The sharing code takes the upload host from its options; for one upload
// it sees the map page's host instead.
class UploadHostOptions_C : public SharingOptions_I {
public:
  // Keeps a reference to the base options, not a copy, so the base must outlive this object. The
  // address and the secrets are held by value.
  UploadHostOptions_C(const SharingOptions_I& base, std::string url, std::vector<std::string> secrets)
      : m_base(base), m_url(std::move(url)), m_secrets(std::move(secrets))
  {
  }
  std::string GetFlickrApiUrl() const override { return m_base.GetFlickrApiUrl(); }
  std::string GetFlickrWebUrl() const override { return m_base.GetFlickrWebUrl(); }
  std::string GetLocrUrl() const override { return m_base.GetLocrUrl(); }
  std::string GetFacebookGraphUrl() const override { return m_base.GetFacebookGraphUrl(); }
  std::string GetFacebookWebUrl() const override { return m_base.GetFacebookWebUrl(); }
  std::string GetFacebookSdkUrl() const override { return m_base.GetFacebookSdkUrl(); }
  std::string GetWebAppUrl() const override { return m_base.GetWebAppUrl(); }
  // The one address that differs from the base options; the other getters forward, apart from the
  // trace secrets, which are extended.
  std::string GetPartnerUrl() const override { return m_url; }
  std::string GetFirmSiteUrl() const override { return m_base.GetFirmSiteUrl(); }
  std::string GetFlickrApiKey() const override { return m_base.GetFlickrApiKey(); }
  std::string GetFlickrApiSecret() const override { return m_base.GetFlickrApiSecret(); }
  std::string GetFacebookAppId() const override { return m_base.GetFacebookAppId(); }
  std::string GetHttpCaBundle() const override { return m_base.GetHttpCaBundle(); }
  void TraceFailure(const std::string& line) const override { m_base.TraceFailure(line); }
  // The transport's trace of a refusal masks the page's id and the host's
  // secret too.
  std::vector<std::string> GetTraceSecrets() const override
  {
    // Starts from the base's own secrets and adds to them, so masking that was already in force
    // stays in force during the upload.
    std::vector<std::string> all = m_base.GetTraceSecrets();
    all.insert(all.end(), m_secrets.begin(), m_secrets.end());
    return all;
  }

private:
  const SharingOptions_I& m_base;
  std::string m_url;
  std::vector<std::string> m_secrets;
};

// What a trace or a box must never show of a map page upload: the page's id
// and the built-in host's secret.
std::vector<std::string> MapPageSecrets(const std::string& pageId)
{
  std::vector<std::string> secrets = {pageId};
  const std::string& hostSecret = GMapPageHost::g_Host().Secret();
  // The host's secret is added only when there is one, so the list holds one or two entries and no
  // empty host secret.
  if (!hostSecret.empty())
    secrets.push_back(hostSecret);
  return secrets;
}

// The trace of a refused map page upload: the status and the service's
// words, with every secret they could echo blotted out (the page's id, the
// built-in host's secret, the host address's own) and cut short.
void TraceRefusedUpload(const kyWStr_C& said, int status, const std::string& host,
                        const std::vector<std::string>& secrets)
{
  // Masking comes before the cut to 512 bytes. The other way round, a secret lying across the cut
  // would lose its tail, no longer match, and leave its first part in the trace.
  std::string text = httpMaskSecrets(Utf8(said.GetBuffer()), host, secrets).substr(0, 512);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20)
      c = ' ';
  GetSharingOptions().TraceFailure(">>Map page upload refused: status " + std::to_string(status) +
                                   ", the service said: " + text + "\n");
}

std::string BuiltInBase()
{
  // Starts the page host on first need and reuses it afterwards. The address is read again after
  // the start; if it is still empty, that empty text is returned and PublishMapPage then skips the
  // upload.
  GMapPageHost& host = GMapPageHost::g_Host();
  if (host.BaseUrl().empty())
    host.Start(plat::DataDir());
  return host.BaseUrl();
}

// 32 hex digits from the system's random source; empty when it fails.
std::string RandomPageId() { return gmapRandomHex(16); }

// Owns the colon-separated pieces of a command for as long as it lives. Pointers taken from t,
// such as those handed to the i_UserAdd methods, must not be kept beyond that.
struct Tokens {
  kyWChar** t = nullptr;
  int n = 0;
  explicit Tokens(const kyWChar* text)
  {
    const kyWStr_C s(text);
    n = s.Split(u":", t);
  }
  ~Tokens()
  {
    // With no pieces there is no array to give back.
    if (n > 0)
      kyWStr_C::FreeSplit(t);
  }
};

// Writes the value only on success, so the caller's variable is unchanged after a refusal. The
// limit depends on the kind: 95 is refused as a latitude but accepted as a longitude.
bool ParseCoord(const kyWChar* text, GeoCoordKind kind, double* value)
{
  // A page's number: digits are required, and the value must be a place.
  const std::string narrow = Utf8(text);
  if (narrow.find_first_of("0123456789") == std::string::npos)
    return false;
  CGeoCoord c(narrow.c_str(), kind);
  const double limit = kind == GeoCoordLatitude ? 90.0 : 180.0;
  // The range test is written as a negated "inside" check so that a NaN, which fails both
  // comparisons, is refused as well.
  if (c.GetKind() == GeoCoordInvalid || !(c.GetValue() >= -limit && c.GetValue() <= limit))
    return false;
  *value = c.GetValue();
  return true;
}

// Puts back together a field that itself contained colons and was split with the rest. Pieces "a"
// and "b" from first on give "a:b"; when first is at or beyond n the result is empty.
kyWStr_C JoinFrom(int n, kyWChar** t, int first)
{
  kyWStr_C out;
  for (int i = first; i < n; ++i) {
    if (i > first)
      out.Append(u":");
    out.Append(t[i]);
  }
  return out;
}

kyWStr_C Num(const kyWChar* fmt, double v)
{
  kyWStr_C s;
  s.Format(fmt, v);
  return s;
}

kyWStr_C Int(int v)
{
  kyWStr_C s;
  s.Format(u"%d", v);
  return s;
}

}  // namespace

// ---- Settings ---------------------------------------------------------------

bool gmapIsWebAddress(const std::string& url)
{
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. It
  // is case-sensitive: the scheme has to be in lower case.
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

GMapSettings_S gmapReadSettings()
{
  // Reads one stored text as UTF-8, with the default handed to the option store.
  auto read = [](const kyWChar* name, const kyWChar* def) {
    return Utf8(optGetSharingText(name, def).GetBuffer());
  };
  GMapSettings_S s;
  s.webAppUrl = read(u"WebMapAppUrl", u"");
  s.uploadUrl = read(u"WebMapUploadUrl", u"");
  s.apiUrl = read(u"GoogleMapApiUrl", u"https://maps.googleapis.com/maps/api/js?v=3&sensor=false&key=");
  s.apiKey = read(u"GoogleMapApiKey", u"");
  // The three addresses are checked in place through pointers. The key is not an address and is
  // left as stored. A cleared web application or upload address has the same effect as an unset
  // one: the built-in host is used.
  for (std::string* url : {&s.webAppUrl, &s.uploadUrl, &s.apiUrl})
    if (!url->empty() && !gmapIsWebAddress(*url))
      url->clear();
  return s;
}

// The key is appended to the very end, so the configured address has to end where the key belongs,
// as the default does with "key=".
std::string gmapApiAddress(const GMapSettings_S& s, int serverId)
{
  std::string url = s.apiUrl;
  if (serverId == 2) {
    // The regional host serves the same API path.
    const std::string from = "maps.googleapis.com";
    const size_t at = url.find(from);
    // An address that does not contain the standard host name, such as a custom one, is left as it
    // is even for server 2.
    if (at != std::string::npos)
      url.replace(at, from.size(), "maps.google.cn");
  }
  return url + s.apiKey;
}

kyWStr_C& gmapLastMapType()
{
  // Starting with "NormalMap" means that a page whose first report is that type does not count as
  // a change and triggers no reload.
  static kyWStr_C last(u"NormalMap");
  return last;
}

int& gmapPageFileCounter()
{
  static int counter = 0;
  return counter;
}

// ---- The view ---------------------------------------------------------------

GMapViewCore::GMapViewCore(GMapViewHost_I* host) : m_host(host)
{
  // The flags are set before the subscription exists, so an event cannot arrive ahead of them.
  InitViewState();
  m_events.Subscribe(this, &GMapViewCore::i_OnEvent);
}

GMapViewCore::~GMapViewCore()
{
  // Nothing reaches the view once it starts going away.
  m_events.Reset();
}

// Resets the two page flags only; the state text and the save-as-destination count keep their
// values.
void GMapViewCore::InitViewState()
{
  m_bPageWritten = false;
  m_bChina = false;
}

bool GMapViewCore::IsChinaOffsetOn() const
{
  // Both conditions are needed: the user's option, and the flag that follows the map type the page
  // reported. Satellite-like types clear the flag in OnPageCommand, so the offset can be off while
  // the option is on.
  return optGetUseChinaGoogleMap() && m_bChina;
}

kyWStr_C GMapViewCore::i_MarkerJS(qelPOI_C* poi) const
{
  kyWStr_C text;
  CPhotoManager& lib = CPhotoManager::g_PhotoMgr();
  // A photo kept while its file is missing has no thumbnail to show.
  kyPtrList_C shown;
  // The list is gathered only when some file is missing. Otherwise a null list is passed on below,
  // which spares the lookup for each marker in the usual case.
  const bool someMissing = lib.GetMissingCount() > 0;
  if (someMissing)
    lib.CollectShownFiles(poi, &shown);
  poi->GetMarkerJS(&text, lib.GetTempFolder().GetBuffer(), IsChinaOffsetOn(), 0, someMissing ? &shown : nullptr);
  return text;
}

kyWStr_C GMapViewCore::i_LineJS(qelLine_C* line) const
{
  kyWStr_C text;
  line->GetLineJS(&text, IsChinaOffsetOn(), false);
  return text;
}

namespace {

// Where a page starts: the saved state's map type, balloon rule, zoom (at
// most 15) and centre, else the coordinate system's zoom and centre.
void PageStart(const kyWChar* state, GMapPageOption_S& o, int& zoom, double& lat, double& lon)
{
  // The coordinate system supplies the defaults first; the saved state then replaces the parts it
  // can deliver.
  MapCoordSys_C& cs = g_MapCoordSys();
  zoom = cs.zoom;
  lat = cs.centreLat;
  lon = cs.centreLon;
  if (state) {
    GMapViewState_S st(state);
    int v = 0;
    bool b = false;
    if (st.GetMapType(&v))
      o.mapType = uint8_t(v);
    if (st.GetBalloonOnFocus(&b))
      o.balloonOnFocus = b;
    if (st.GetZoom(&v))
      zoom = v;
    st.GetCentre(&lat, &lon);
  }
  // Only the upper limit is applied here: 18 becomes 15. A negative zoom passes through, and the
  // callers raise it to 0 before narrowing it to a byte.
  if (zoom > 15)
    zoom = 15;
}

}  // namespace

// Gathers start position, options, markers, lines and addresses into one input structure and lets
// gmapBuildPageText turn it into text. Nothing is saved or shown here, but the built-in host may
// be started and given its API address.
kyWStr_C GMapViewCore::BuildPageText(const kyWChar* state)
{
  int zoom = 0;
  double lat = 0, lon = 0;
  GMapPageOption_S o;
  PageStart(state, o, zoom, lat, lon);
  if (m_host)
    m_host->GetClientSize(&o.width, &o.height);
  const int server = optGetGoogleMapServerID();
  // Server 2 gives mode 4 and the others start at mode 1. Server 0 with the China offset on is
  // then changed to mode 2, so the offset does not alter the mode of server 1 or 2.
  o.mapMode = server == 2 ? 4 : 1;
  if (server == 0 && IsChinaOffsetOn())
    o.mapMode = 2;
  o.language = gmapGetLanguageIndex();
  // A state text marks a page that is rebuilt from an earlier one, as opposed to a fresh start.
  o.callByReload = state != nullptr;
  o.saveAsTargetCommand = 0;

  GMapPageInput_S in;
  qelProj_C* proj = Proj();
  if (proj) {
    kyPtrList_C lines, pois;
    proj->QueryLines(&lines, nullptr, true);
    proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
    in.markers.reserve(pois.GetCount());
    for (kyPtrNode_S* p = pois.GetHeadPosition(); p;)
      in.markers.push_back(i_MarkerJS(static_cast<qelPOI_C*>(pois.GetNext(p))));
    for (kyPtrNode_S* p = lines.GetHeadPosition(); p;)
      in.lines.push_back(i_LineJS(static_cast<qelLine_C*>(lines.GetNext(p))));
  }
  // With nothing to show, the page opens on a wide view at 45, 10 and zoom 2. Lines, markers,
  // photos or a saved state each keep the computed start, but without a project the wide view is
  // used even if a state was given.
  if (!proj || (in.lines.empty() && in.markers.empty() && CPhotoManager::g_PhotoMgr().GetPhotoCount() == 0 && !state)) {
    lat = 45.0;
    lon = 10.0;
    zoom = 2;
  }
  // The lower limit has to come before the cast: -1 as an unsigned byte would be 255.
  o.zoomLevel = uint8_t(zoom < 0 ? 0 : zoom);
  o.startLat = lat;
  o.startLon = lon;
  in.options = o;

  const GMapSettings_S settings = gmapReadSettings();
  const std::string base = settings.webAppUrl.empty() ? BuiltInBase() : TrimSlash(settings.webAppUrl);
  // The API address and the failure text are handed over only when the built-in host serves the
  // scripts; a configured web application address skips this step.
  if (settings.webAppUrl.empty()) {
    GMapPageHost::g_Host().SetApiAddress(gmapApiAddress(settings, server));
    const kyWStr_C fail = LoadResText(IDS_GMAP_API_UNREACHABLE);
    GMapPageHost::g_Host().SetApiFailText(std::u16string(fail.GetBuffer(), size_t(fail.GetLength())));
  }
  in.webAppBase = kyWStrFromUtf8(base + kGMapWebAppPath);
  kyWStr_C product = CProjectMgr::g_PrjMgr().GetAppFolder();
  product.Replace(u"\\", u"/");
  // The length is tested first because the last character is read next. An empty folder becomes
  // "/".
  if (product.GetLength() == 0 || product.GetBuffer()[product.GetLength() - 1] != u'/')
    product.Append(u"/");
  in.productPath = product;
  return gmapBuildPageText(in);
}

// Builds the page, picks a file name and passes both to PublishMapPage. The China flag is
// refreshed before the build because the markers, lines and map mode all depend on it.
void GMapViewCore::WriteMapPage(const kyWChar* state, bool refreshChina)
{
  if (m_host)
    m_host->SetWaitCursor(true);
  if (refreshChina)
    m_bChina = optGetUseChinaGoogleMap();
  const kyWStr_C page = BuildPageText(state);

  // The project's own folder is preferred; without one the page goes to the program's folder.
  kyWStr_C folder = CProjectMgr::g_PrjMgr().GetActivePrjFolder();
  if (folder.GetLength() == 0) {
    folder = CProjectMgr::g_PrjMgr().GetAppFolder();
    folder.Replace(u"\\", u"/");
  }
  if (folder.GetLength() && folder.GetBuffer()[folder.GetLength() - 1] != u'/')
    folder.Append(u"/");
  int& counter = gmapPageFileCounter();
  kyWStr_C name;
  name.Format(u"GMapV3TmpFile%d.htm", counter);
  // Five names are used in turn: 0, 1, 2, 3, 4, then 0 again. The sixth page therefore overwrites
  // the first, and the number of files in a folder stays bounded.
  counter = (counter + 1) % 5;
  kyWStr_C path = folder;
  path.AppendStr(name);
  PublishMapPage(page, path);
  m_bPageWritten = true;
  // The state has been worked into the page by now. A caller whose state pointer leads into this
  // member must pass a copy, as the RefreshStatus command does.
  m_strState = u"";
  if (m_host)
    m_host->SetWaitCursor(false);
}

// Works in stages: save the page, copy it to a temporary folder, upload the copy under a random
// id, clean up, then navigate. Each stage that fails returns false before the browser is moved, so
// the page shown earlier stays.
bool GMapViewCore::PublishMapPage(const kyWStr_C& page, const kyWStr_C& path)
{
  kyTextBuf_C buf;
  buf.Append(page.GetBuffer(), page.GetLength());
  // The page holds the page host's address with its secret: ours alone.
  if (!buf.SaveToFile(path.GetBuffer(), 2, true)) {
    kyWStr_C msg = LoadResText(IDS_ERR_WRITE_HTML);
    FillName(msg, path.GetBuffer());
    if (m_host)
      m_host->ShowMessage(msg);
    return false;
  }
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  kyWStr_C unmade;
  // A failure is reported through an empty result, with the folder that could not be made in the
  // second text for the message.
  const kyWStr_C temp = mgr.MakeTempFolder(&unmade);
  if (temp.GetLength() == 0) {
    // Nothing to upload from: say so rather than stop without a word.
    kyWStr_C msg;
    if (m_host && GetProjectErrorText(PRJ_ERR_CREATE_DIR, unmade.GetBuffer(), msg))
      m_host->ShowMessage(msg);
    return false;
  }
  const std::filesystem::path tempDir(Utf8(temp.GetBuffer()));
  const std::filesystem::path copy = tempDir / "upload.html";
  std::error_code ec;
  // A failed copy does not throw but sets ec. The upload below is then skipped, rc keeps its
  // starting value 2, and the method returns false after the clean-up.
  std::filesystem::copy_file(Utf8(path.GetBuffer()), copy, std::filesystem::copy_options::overwrite_existing, ec);
  // The page's address must not be guessable: 128 random bits.
  const kyWStr_C id = kyWStrFromUtf8(RandomPageId());
  if (id.GetLength() == 0)
    return false;

  const GMapSettings_S settings = gmapReadSettings();
  const std::string host = settings.uploadUrl.empty() ? BuiltInBase() : TrimSlash(settings.uploadUrl);
  int rc = 2;
  int status = 0;
  kyWStr_C answer;
  if (!ec && !host.empty()) {
    const SharingOptions_I& before = GetSharingOptions();
    UploadHostOptions_C options(before, host, MapPageSecrets(Utf8(id.GetBuffer())));
    // The swap is process-wide and points at a local object, so the earlier options must be back
    // in place before this block ends. An early return added between the two calls would leave a
    // dangling pointer.
    SetSharingOptions(&options);
    rc = wapiUploadHtmlFile(id.GetBuffer(), kyWStrFromUtf8(copy.string()).GetBuffer(), answer, &status);
    SetSharingOptions(&before);
  }
  // The copy served its purpose once the upload answered. Only what this
  // call made goes: the copy, then the folder if nothing else is in it.
  std::filesystem::remove(copy, ec);
  // Removing a directory that still has something in it fails, and the error-code form makes that
  // failure silent. This is how a folder holding other files survives.
  std::filesystem::remove(tempDir, ec);
  // A transfer that did not take place ends here. A service that answered but said no is a
  // separate case, handled next.
  if (rc != 0)
    return false;
  // A refused upload hosts no page: say why instead of showing a missing one,
  // in the service's words alone (the reply may echo the request), masked
  // in the box as in the trace.
  if (fbIsRefusal(answer, status)) {
    const std::vector<std::string> secrets = MapPageSecrets(Utf8(id.GetBuffer()));
    const kyWStr_C said = fbRefusalWords(answer, status);
    TraceRefusedUpload(said, status, host, secrets);
    if (m_host)
      m_host->ShowMessage(fbShownRefusal(said, host, secrets));
    return false;
  }
  // Uses the same id that was sent with the upload. The host has lost its trailing slashes by now,
  // so the path joins with a single one.
  const std::string url = host + "/userData/QEL/Mirelta/" + Utf8(id.GetBuffer()) + ".html";
  if (m_host)
    m_host->Navigate(kyWStrFromUtf8(url).GetBuffer());
  return true;
}

// Unlike i_Reload, this forces a full rewrite even when a page is already up, and starts it
// without a saved state.
bool GMapViewCore::ReloadPage()
{
  m_bPageWritten = false;
  WriteMapPage(nullptr, false);
  return true;
}

// With a null state the new page takes its position from the shared coordinate system, and the
// China flag stays as it was.
void GMapViewCore::i_Rewrite() { WriteMapPage(nullptr, false); }

void GMapViewCore::i_Reload()
{
  // A page already written is asked to reload itself, which is cheaper than building and uploading
  // a new one. Before the first page there is nothing to call, so it is written.
  if (m_bPageWritten)
    CallAppReload();
  else
    i_Rewrite();
}

// ---- Program-to-page calls ----------------------------------------------------

void GMapViewCore::i_CallJS(const kyWChar* fn, std::vector<kyWStr_C> args)
{
  // The central point for page calls: without a host they are dropped, so the Call methods need no
  // test of their own for it.
  if (m_host)
    m_host->CallJS(fn, args);
}

void GMapViewCore::CallOnSelectPOI(qelObj_C* obj)
{
  if (!Proj() || !obj)
    return;
  // The page identifies an object by user type and id together, and sends the same pair back in
  // its own onSelectPOI command.
  i_CallJS(u"onSelectPOI", {Int(obj->GetUserType()), Int(obj->GetID())});
}

void GMapViewCore::CallOnSelectLine(qelLine_C* line)
{
  if (!Proj() || !line)
    return;
  i_CallJS(u"onSelectLine", {Int(line->GetUserType()), Int(line->GetID())});
}

void GMapViewCore::CallOnUpdatePoiInfoWindow(qelPOI_C* poi)
{
  if (!Proj() || !poi)
    return;
  i_CallJS(u"OnUpdatePoiInfoWindow", {Int(poi->GetUserType()), Int(poi->GetID())});
}

void GMapViewCore::CallWndZoomTo(double lon, double lat, int zoom)
{
  if (!m_host || !m_host->HasWindow())
    return;
  int w = 0, h = 0;
  m_host->GetClientSize(&w, &h);
  // The view is set in the shared coordinate system first, and the values sent are read back from
  // it, not taken from the arguments. A later rewrite of the page therefore starts from the same
  // position.
  MapCoordSys_C& cs = g_MapCoordSys();
  cs.SetView(lon, lat, zoom, w, h);
  // Centre and zoom all at zero are taken as no view, and the page is left alone.
  if (cs.centreLat == 0 && cs.centreLon == 0 && cs.zoom == 0)
    return;
  i_CallJS(u"wndZoomTo", {Num(u"%.8f", cs.centreLat), Num(u"%.8f", cs.centreLon), Int(cs.zoom)});
}

void GMapViewCore::CallOnPosition(double lon, double lat)
{
  // The parameters come as longitude, latitude, but the page function takes latitude first.
  i_CallJS(u"onPosition", {Num(u"%.8f", lat), Num(u"%.8f", lon)});
}

int GMapViewCore::HeadingSector(double h)
{
  // Upper bounds of 45-degree sectors centred on the eight main directions. A heading of 90 is not
  // below 67.5 but is below 112.5, giving sector 2. From 337.5 up the loop finds no bound and the
  // result wraps to 0, so 350 and 10 share a sector.
  const double limits[8] = {22.5, 67.5, 112.5, 157.5, 202.5, 247.5, 292.5, 337.5};
  for (int i = 0; i < 8; ++i)
    if (h < limits[i])
      return i == 0 && h < 0 ? 0 : i;
  return 0;
}

void GMapViewCore::CallOnTracker(double lat, double lon, double heading)
{
  i_CallJS(u"onTracker", {Num(u"%.8f", lat), Num(u"%.8f", lon), Int(HeadingSector(heading))});
}

void GMapViewCore::CallOnPhotoShow(bool show, CPhoto* photo)
{
  // Closing needs no photo, so the null check comes after this branch.
  if (!show) {
    i_CallJS(u"onPhotoClose", {});
    return;
  }
  if (!photo)
    return;
  // The call makes each argument a script string: the path goes as it is.
  i_CallJS(u"onPhotoShow", {photo->GetOrgPath(), photo->GetFileName()});
}

void GMapViewCore::CallAppReload() { i_CallJS(u"appReload", {}); }

void GMapViewCore::CallAppReloadData() { i_CallJS(u"appReloadData", {}); }

void GMapViewCore::CallOnAddPOI(qelPOI_C* poi)
{
  if (Proj() && poi)
    i_CallJS(u"onAddPOI", {i_MarkerJS(poi)});
}

void GMapViewCore::CallOnEditPOI(qelPOI_C* poi)
{
  if (Proj() && poi)
    i_CallJS(u"onEditPOI", {i_MarkerJS(poi)});
}

void GMapViewCore::CallOnDelPOI(int32_t id)
{
  // A deletion sends the bare id, since the record may no longer be there to describe; adding and
  // editing send the full marker or line text.
  if (Proj())
    i_CallJS(u"onDelPOI", {Int(id)});
}

void GMapViewCore::CallOnAddLine(qelLine_C* line)
{
  if (Proj() && line)
    i_CallJS(u"onAddLine", {i_LineJS(line)});
}

void GMapViewCore::CallOnEditLine(qelLine_C* line)
{
  if (Proj() && line)
    i_CallJS(u"onEditLine", {i_LineJS(line)});
}

void GMapViewCore::CallOnDelLine(int32_t id)
{
  if (Proj())
    i_CallJS(u"onDelLine", {Int(id)});
}

// ---- Events -------------------------------------------------------------------

void GMapViewCore::i_OnEvent(int32_t eventId, void* data)
{
  CPhotoManager& pm = CPhotoManager::g_PhotoMgr();
  switch (eventId) {
    case ProjectChange:
    case LogChange:
    case DestinationFileImport:
      WriteDebugLog(u">>CEventTrigger::ProjectChange/LogChange/DestinationFileImport => CGoogleMapView\n");
      // These events can replace the whole content, so the page is built anew instead of being
      // patched.
      i_Rewrite();
      break;
    case PhotoChange: {
      // An event without data counts as kind 0, the general change, and leads to a reload. Kinds 1
      // and 2 concern the current photo and do nothing when there is none.
      const int kind = data ? *EventData<PhotoChange>(data) : 0;
      if (kind == 0)
        i_Reload();
      else if (kind == 1 && pm.GetCurPhoto())
        CallOnSelectPOI(pm.GetCurPhoto()->GetPlacemark());
      else if (kind == 2 && pm.GetCurPhoto())
        CallOnUpdatePoiInfoWindow(pm.GetCurPhoto()->GetPlacemark());
      break;
    }
    case PhotoSelect: {
      const evPhotoSelect_S* e = EventData<PhotoSelect>(data);
      if (e && e->photo)
        CallOnSelectPOI(e->photo->GetPlacemark());
      break;
    }
    case MediaChange: {
      const int kind = data ? *EventData<MediaChange>(data) : 0;
      if (kind == 0)
        i_Reload();
      else if (kind == 1 && pm.GetCurMedia())
        CallOnSelectPOI(pm.GetCurMedia()->GetPlacemark());
      break;
    }
    case MediaSelect: {
      const evMediaSelect_S* e = EventData<MediaSelect>(data);
      if (e && e->media)
        CallOnSelectPOI(e->media->GetPlacemark());
      break;
    }
    case POISelect: {
      const evPOISelect_S* e = EventData<POISelect>(data);
      // Only flag 1 is passed to the page. The key is resolved to an object at this moment; if
      // that yields null, CallOnSelectPOI returns without a call.
      if (e && e->flag == 1)
        CallOnSelectPOI(qelResolve(e->poi));
      break;
    }
    case LineSelect: {
      const evLineSelect_S* e = EventData<LineSelect>(data);
      if (e && e->flag == 1)
        CallOnSelectLine(qelResolveAs<qelLine_C>(e->line, qelLine_C::kUserType));
      break;
    }
    case DBModified: {
      const evDBModified_S* e = EventData<DBModified>(data);
      if (!e)
        break;
      qelObj_C* rec = qelResolve(e->record);
      switch (e->kind) {
        case DBModRecord:
          // A null key means the change is not tied to one record, so the page reloads. A key that
          // is set but no longer resolves matches none of the branches and is ignored.
          if (e->record.IsNull())
            CallAppReload();
          else if (rec && rec->GetUserType() == qelPOI_C::kUserType)
            CallOnEditPOI(static_cast<qelPOI_C*>(rec));
          else if (rec && rec->GetUserType() == qelLine_C::kUserType)
            CallOnEditLine(static_cast<qelLine_C*>(rec));
          break;
        case DBModLineAdded:
          if (rec && rec->GetUserType() == qelLine_C::kUserType)
            CallOnAddLine(static_cast<qelLine_C*>(rec));
          break;
        case DBModLineDeleted: CallOnDelLine(e->id); break;
        case DBModPOIAdded:
          if (rec && rec->GetUserType() == qelPOI_C::kUserType)
            CallOnAddPOI(static_cast<qelPOI_C*>(rec));
          break;
        case DBModPOIDeleted: CallOnDelPOI(e->id); break;
        // Changes to a line's points are sent as an edit of the whole line, with its text built
        // again.
        case DBModPointsRemoved:
        case DBModPointMoved:
          if (rec && rec->GetUserType() == qelLine_C::kUserType)
            CallOnEditLine(static_cast<qelLine_C*>(rec));
          break;
        case DBModPhotoTimes: CallAppReload(); break;
        default: break;
      }
      break;
    }
    case PositionSelect: {
      const evPositionSelect_S* e = EventData<PositionSelect>(data);
      if (!e)
        break;
      kyGeoPoint_S p(e->longitude, e->latitude, kyGeoUnset);
      // The event carries true coordinates, so they are shifted to match the displaced map. The
      // mapMouseMove command does the reverse.
      if (IsChinaOffsetOn())
        p = gmapChinaOffset(p);
      CallOnPosition(p.lon, p.lat);
      break;
    }
    case PlaybackMove: {
      const evPlaybackMove_S* e = EventData<PlaybackMove>(data);
      if (e)
        CallOnPhotoShow(e->show != 0, e->photo);
      break;
    }
    case LiveGpsUpdate: {
      const evLiveGpsUpdate_S* e = EventData<LiveGpsUpdate>(data);
      if (e)
        CallOnTracker(e->latitude, e->longitude, e->heading);
      break;
    }
    default: break;
  }
}

// ---- Page commands ------------------------------------------------------------

kyWStr_C GMapViewCore::LocationText(double lat, double lon, int unit)
{
  // Unit 0 is passed to the formatter as true, other units as false.
  auto text = [unit](double v, GeoCoordKind kind) {
    return kyWStrFromUtf8(CGeoCoord::DisplayText(v, kind, unit == 0).GetBuffer());
  };
  kyWStr_C latLabel, lonLabel;
  LoadResString(241, latLabel);
  LoadResString(242, lonLabel);
  const kyWStr_C a = text(lat, GeoCoordLatitude), b = text(lon, GeoCoordLongitude);
  kyWStr_C out;
  out.Format(u"%s %s \t %s %s            ", latLabel.GetBuffer(), a.GetBuffer(), lonLabel.GetBuffer(), b.GetBuffer());
  return out;
}

// Splits the text at colons and tries the commands in turn by name and piece count. A known name
// with the wrong count falls through to the final false, while handled is already true because the
// text did start with "cmd".
bool GMapViewCore::OnPageCommand(const kyWChar* text, bool* handled)
{
  Tokens tk(text);
  const int n = tk.n;
  kyWChar** t = tk.t;
  if (n == 0 || kyWStr_C(t[0]) != u"cmd")
    return false;
  if (handled)
    *handled = true;
  if (n < 2)
    return false;
  const kyWStr_C name(t[1]);
  qelProj_C* proj = Proj();

  if (name == u"mapMouseMove" && n == 4) {
    double lat = 0, lon = 0;
    // Coordinates that cannot be read leave the pane as it was, yet the command still counts as
    // done.
    if (ParseCoord(t[2], GeoCoordLatitude, &lat) && ParseCoord(t[3], GeoCoordLongitude, &lon)) {
      kyGeoPoint_S p(lon, lat, kyGeoUnset);
      if (IsChinaOffsetOn())
        p = gmapChinaOffsetInverse(p);
      if (m_host)
        m_host->SetLocationText(LocationText(p.lat, p.lon, optGetLatLongUnit()));
    }
    return true;
  }
  if (name == u"mapTypeChanged" && n == 3) {
    kyWStr_C& last = gmapLastMapType();
    // The flag and the reload follow only a real change of type while the China option is on. From
    // "NormalMap" to "PhysicalMap" the flag stays on; a type other than these two turns it off. It
    // is set before the reload so that markers and lines built afterwards use the new setting.
    if (optGetUseChinaGoogleMap() && !(last == t[2])) {
      m_bChina = kyWStr_C(t[2]) == u"NormalMap" || kyWStr_C(t[2]) == u"PhysicalMap";
      CallAppReload();
    }
    last = t[2];
    return true;
  }
  if (name == u"onSelectPOI" && n == 4 && proj) {
    const int type = kyWStr_C(t[2]).ToInt();
    const int id = kyWStr_C(t[3]).ToInt();
    // The type is compared with the two known values before it is narrowed to a byte; otherwise a
    // larger number from the page could wrap round to a valid type.
    qelObj_C* obj = (type == qelPOI_C::kUserType || type == qelLine_C::kUserType) ? proj->GetObject(uint8_t(type), id) : nullptr;
    if (obj && type == qelPOI_C::kUserType) {
      // The selection is announced as an event with flag 1 so that other subscribers learn of it
      // too.
      evPOISelect_S e{obj->GetKey(), 1};
      m_events.Fire<POISelect>(e);
    } else if (obj) {
      evLineSelect_S e{obj->GetKey(), 1};
      m_events.Fire<LineSelect>(e);
    }
    return true;
  }
  if (name == u"wndZoomTo" && n == 5 && m_host) {
    double lat = 0, lon = 0;
    if (ParseCoord(t[2], GeoCoordLatitude, &lat) && ParseCoord(t[3], GeoCoordLongitude, &lon)) {
      // When the host cannot move the raster map, control falls through the remaining names and
      // the method returns false. Unreadable coordinates, by contrast, end the command as done.
      if (m_host->MoveRasterMap(lon, lat, kyWStr_C(t[4]).ToInt()))
        return true;
    } else {
      return true;
    }
  }
  if (name == u"RefreshStatus" && n == 8) {
    // The state itself contains colons, so the six pieces from index 2 on are joined again. For
    // eight pieces in total these are t[2] to t[7].
    m_strState = JoinFrom(n, t, 2);
    // A copy is needed because WriteMapPage empties m_strState while the caller's pointer is still
    // in scope.
    const kyWStr_C state = m_strState;
    WriteMapPage(state.GetBuffer(), false);
    return true;
  }
  if (name == u"ReloadGoogleMapPage" && n == 2) {
    i_Rewrite();
    return true;
  }
  if ((name == u"POIProperyEdit" || name == u"DestProperyEdit") && n == 3 && proj) {
    qelPOI_C* poi = static_cast<qelPOI_C*>(proj->GetObject(qelPOI_C::kUserType, kyWStr_C(t[2]).ToInt()));
    // The id comes from the page and may name a POI that has since gone; then no dialog opens and
    // the command is still done.
    if (poi && m_host) {
      if (name == u"POIProperyEdit")
        m_host->RunPlacemarkDialog(poi);
      else
        m_host->RunDestinationDialog(poi, false);
    }
    return true;
  }
  // A false result means the command was malformed or could not be tried, and falls through to the
  // final false. Once the arguments are accepted the helper returns true, even if the user
  // cancels.
  if (name == u"UserAddPOI" && i_UserAddPOI(n, t))
    return true;
  if ((name == u"UserAddDest" || name == u"UserAddDestCar" || name == u"UserAddDestHouse" ||
       name == u"UserAddDestStar") &&
      i_UserAddDest(n, t))
    return true;
  if (name == u"POISaveAsTarget" && n == 3 && proj) {
    if (proj->GetObject(qelPOI_C::kUserType, kyWStr_C(t[2]).ToInt()))
      ++m_nSaveAsDest;
    return true;
  }
  if (name == u"onInitLayout" && n == 2) {
    i_CallJS(u"enableDestinationNormal", {});
    return true;
  }
  if (name == u"onInitGMap" && n == 2)
    return true;
  return false;
}

void GMapViewCore::i_SetUserCreateIcon(qelVStyle_C* style)
{
  ProjectIconMgr& icons = ProjectIconMgr::g_IconMgr();
  kyWStr_C name(u"user_create");
  // The icon is imported into the project the first time it is needed. If the import gives no
  // name, the style keeps the icon it had.
  if (icons.GetIconPath(u"user_create").IsEmpty())
    name = icons.ImportIcon(u"user_create");
  if (!name.IsEmpty() && style)
    style->SetIconName(u"user_create.png");
}

// Reads latitude, longitude, then optionally name, the save flag and the description. For
// "cmd:UserAddPOI:47.1:8.5:Hut:true:a:b" the name is "Hut", the flag is set and the description is
// "a:b".
bool GMapViewCore::i_UserAddPOI(int n, kyWChar** t)
{
  qelProj_C* proj = Proj();
  // The page always sends the position; a shorter command is not one.
  if (!proj || n < 4)
    return false;
  double lat = 0, lon = 0;
  if (!ParseCoord(t[2], GeoCoordLatitude, &lat) || !ParseCoord(t[3], GeoCoordLongitude, &lon))
    return false;
  kyWStr_C name(u"My PlaceMark");
  bool saveAsDest = false;
  kyWStr_C desc;
  if (n > 4) {
    name = t[4];
    saveAsDest = n > 5 && kyWStr_C(t[5]) == u"true";
    desc = JoinFrom(n, t, 6);
  }
  // The page reports a position on the displaced map, so the shift is undone before the POI is
  // stored. The project holds true coordinates; i_MarkerJS is told to apply the offset again for
  // display.
  kyGeoPoint_S p(lon, lat, kyGeoUnset);
  if (IsChinaOffsetOn())
    p = gmapChinaOffsetInverse(p);
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  qelPOI_C* poi = proj->CreatePOI(name.GetBuffer(), mgr.GetPlaceMarkType(), kyIntPoint_S{0, 0},
                                  kyGeoPoint_S(p.lon, p.lat, kyGeoUnset), proj->GetWorldMap(), 0);
  if (!poi)
    return true;
  i_SetUserCreateIcon(proj->CreateObjStyle(poi));
  if (!desc.IsEmpty()) {
    // The text comes from the page, so tags are stripped before it becomes the POI's description.
    desc.StripTags();
    i_SetObjDescription(poi, desc.GetBuffer());
  }
  // The key is taken while the pointer is known to be good; after the dialog it is the only way
  // back to the POI.
  const qelObjKey_S key = poi->GetKey();
  const bool ok = m_host && m_host->RunPlacemarkDialog(poi);
  // The dialog pumps events: take the POI again by its key.
  poi = qelResolveAs<qelPOI_C>(key, qelPOI_C::kUserType);
  // The POI exists before the dialog opens, so cancelling has to delete it again. If it vanished
  // meanwhile there is nothing to delete, and CallOnAddPOI accepts a null pointer.
  if (ok) {
    if (saveAsDest)
      ++m_nSaveAsDest;
    CallOnAddPOI(poi);
  } else if (poi) {
    poi->Delete();
  }
  return true;
}

// Needs the destination manager as well as a project. The name is fixed here, so the description
// starts at piece 4, two places earlier than in i_UserAddPOI.
bool GMapViewCore::i_UserAddDest(int n, kyWChar** t)
{
  qelProj_C* proj = Proj();
  if (!proj || n < 4 || !m_destMgr)
    return false;
  double lat = 0, lon = 0;
  if (!ParseCoord(t[2], GeoCoordLatitude, &lat) || !ParseCoord(t[3], GeoCoordLongitude, &lon))
    return false;
  kyWStr_C desc;
  if (n > 4)
    desc = JoinFrom(n, t, 4);
  kyGeoPoint_S p(lon, lat, kyGeoUnset);
  if (IsChinaOffsetOn())
    p = gmapChinaOffsetInverse(p);
  desc.StripTags();
  void* item = m_destMgr->CreateDest(u"My Destination", m_destMgr->GetCategoryName(0).GetBuffer(), u"", 0, u"",
                                     desc.GetBuffer(), p.lat, p.lon);
  if (!item)
    return true;
  // The handle, not the POI pointer, is kept across the dialog: the POI is fetched again after OK,
  // and on cancel the handle is what DeleteDest needs to undo the creation.
  qelPOI_C* poi = m_destMgr->GetPOI(item);
  const bool ok = m_host && m_host->RunDestinationDialog(poi, true);
  if (ok) {
    poi = m_destMgr->GetPOI(item);
    if (poi && Proj())
      i_CallJS(u"onAddDest", {i_MarkerJS(poi)});
  } else {
    m_destMgr->DeleteDest(item);
  }
  return true;
}

// ---- The older page ------------------------------------------------------------

int& gmapLocalPageFileCounter()
{
  static int counter = 0;
  return counter;
}

// Shares PageStart and the empty-project view with BuildPageText, but the project's export writes
// the file and the browser opens it straight from disk, with no upload. It needs an active project
// with a folder and does not fall back to the program's folder.
bool GMapViewCore::WriteLocalMapPage(const kyWChar* state)
{
  qelProj_C* proj = Proj();
  kyWStr_C folder = CProjectMgr::g_PrjMgr().GetActivePrjFolder();
  if (!proj || folder.GetLength() == 0)
    return false;
  int zoom = 0;
  double lat = 0, lon = 0;
  GMapPageOption_S o;
  PageStart(state, o, zoom, lat, lon);
  if (m_host)
    m_host->GetClientSize(&o.width, &o.height);
  const int server = optGetGoogleMapServerID();
  // Differs from BuildPageText in that server 1 has a mode of its own, 3.
  o.mapMode = server == 1 ? 3 : server == 2 ? 4 : 1;
  if (server == 0 && IsChinaOffsetOn())
    o.mapMode = 2;
  o.language = gmapGetLanguageIndex();
  o.callByReload = state != nullptr;
  o.saveAsTargetCommand = 0;
  // The key goes into the script address as it stands: only a key of the
  // characters such keys are made of is passed on.
  const std::string key = gmapReadSettings().apiKey;
  // An empty key passes this test too and leaves the option empty. One foreign character, such as
  // "&", causes the whole key to be dropped.
  if (key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") == std::string::npos)
    o.apiKey = kyWStrFromUtf8(key);

  kyPtrList_C lines, pois;
  proj->QueryLines(&lines, nullptr, true);
  proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
  if (lines.IsEmpty() && pois.IsEmpty() && CPhotoManager::g_PhotoMgr().GetPhotoCount() == 0 && !state) {
    lat = 45.0;
    lon = 10.0;
    zoom = 2;
  }
  o.zoomLevel = uint8_t(zoom < 0 ? 0 : zoom);
  o.startLat = lat;
  o.startLon = lon;

  if (folder.GetBuffer()[folder.GetLength() - 1] != u'/')
    folder.Append(u"/");
  // A separate counter, so writing one kind of page does not move the other's file number on.
  int& counter = gmapLocalPageFileCounter();
  kyWStr_C path;
  path.Format(u"%sGoogleMapViewTempFile%d.htm", folder.GetBuffer(), counter);
  counter = (counter + 1) % 5;
  // The lists gathered above are handed to the export, so the emptiness test and the written page
  // rest on the same records. If the export fails, the browser is not moved.
  if (!qelProj_ExportGMapHtml(proj, path.GetBuffer(), &lines, &pois, &o,
                              CPhotoManager::g_PhotoMgr().GetTempFolder().GetBuffer()))
    return false;
  kyWStr_C url(u"file://");
  url.AppendStr(path);
  if (m_host)
    m_host->Navigate(url.GetBuffer());
  return true;
}
