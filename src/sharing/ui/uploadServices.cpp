/*
 * Supplies the service-specific steps that the account page and the upload wizard call through
 * their Service parameter. Account loading and storing go straight to the options store. In a run
 * the wizard makes one client, gives it to Upload with each photo's copy, and passes a nonzero
 * result to ShowError together with the same client, from which the Flickr variant still reads the
 * service's message.
 */
#include "uploadServices.h"

#include "CPhoto.h"
#include "FlickrApi.h"
#include "LocrApi.h"
#include "appUi.h"
#include "optStore.h"
#include "qelRecords.h"
#include "uiStrings.h"

// ---- Flickr --------------------------------------------------------------------

std::vector<CFlickrAuth_C>& FlickrUpload_S::LoadAccounts(kyWStr_C& active)
{
  return optGetFlickrAccounts(active);
}

void FlickrUpload_S::StoreAccounts(const std::vector<CFlickrAuth_C>& accounts, const kyWChar* active)
{
  optSetFlickrAccounts(accounts, active);
}

QString FlickrUpload_S::DeleteQuestion(const QString& name)
{
  // The order of the values must match the placeholders of the text: product name first, then
  // account name.
  return uiSubst(uiLoadString(IDS_ASK_REMOVE_FLICKR_ACCOUNT), {uiProductName(), name});
}

std::unique_ptr<FlickrApi_C> FlickrUpload_S::MakeClient(const CFlickrAuth_C& account)
{
  return std::make_unique<FlickrApi_C>(account);
}

int FlickrUpload_S::Upload(FlickrApi_C& client, const kyWChar* path, CUploadPhotoItem& item)
{
  // Both start empty, so an id or URL the client did not fill in counts as unknown and the file
  // record is left as it was.
  kyWStr_C photoId, mediumUrl;
  const int status = client.UploadPhoto(path, item.m_Prop, photoId, mediumUrl);
  // Known ids are written back even when only the location failed.
  if (!photoId.IsEmpty() && !mediumUrl.IsEmpty())
    if (qelMedia_C* record = item.m_pPhoto->GetFileRecord())
      record->SetFlickrIds(photoId.GetBuffer(), mediumUrl.GetBuffer());
  return status;
}

void FlickrUpload_S::ShowError(int code, const FlickrApi_C& client)
{
  uploadShowFlickrError(code, client.GetServiceMessage());
}

void uploadShowFlickrError(int code, const kyWStr_C& said)
{
  unsigned id = 0;
  // Codes 1 and 4 share a text. Zero and unlisted codes return here, before a box could open.
  switch (code) {
  case 1: id = IDS_ERR_FLICKR_UPLOAD; break;
  case 2: id = IDS_ERR_SERVER_NO_RESPONSE; break;
  case 3: id = IDS_ERR_OPEN_IMAGE; break;
  case 4: id = IDS_ERR_FLICKR_UPLOAD; break;
  case 5: id = IDS_ERR_FLICKR_SIZES; break;
  case 6: id = IDS_ERR_FLICKR_LOCATION; break;
  default: return;
  }
  QString text = uiLoadString(id);
  // With code 6 and a service message, the box shows the location text, an empty line, then the
  // message.
  if (!said.IsEmpty())
    text += QStringLiteral("\n\n") + QString::fromUtf16(said.GetBuffer(), said.GetLength());
  uiMessage(text, MB_OK | MB_ICONERROR);
}

// ---- locr ----------------------------------------------------------------------

std::vector<CLocrAuth_C>& LocrUpload_S::LoadAccounts(kyWStr_C& active)
{
  return optGetLocrAccounts(active);
}

void LocrUpload_S::StoreAccounts(const std::vector<CLocrAuth_C>& accounts, const kyWChar* active)
{
  optSetLocrAccounts(accounts, active);
}

QString LocrUpload_S::DeleteQuestion(const QString& name)
{
  return uiSubst(uiLoadString(IDS_ASK_REMOVE_LOCR_ACCOUNT), {name});
}

std::unique_ptr<LocrApi_C> LocrUpload_S::MakeClient(const CLocrAuth_C& account)
{
  // The client gets the address of the account, not a copy, so the account must stay in place
  // until the client is destroyed.
  return std::make_unique<LocrApi_C>(&account);
}

int LocrUpload_S::Upload(LocrApi_C& client, const kyWChar* path, CUploadLocrItem& item)
{
  return client.PostPhoto(path, item.m_Prop);
}

void LocrUpload_S::ShowError(int code, const LocrApi_C&)
{
  uploadShowLocrError(code);
}

void uploadShowLocrError(int code)
{
  QString text;
  // Code 7, the invalid account, has a text only here; the Flickr switch stops at 6.
  switch (code) {
  case 1: text = uiLoadString(IDS_LOCR_ERROR); break;
  case 2: text = uiLoadString(IDS_LOCR_NO_RESPONSE); break;
  case 3: text = uiLoadString(IDS_LOCR_OPEN_FILE_FAILED); break;
  case 4: text = uiLoadString(IDS_LOCR_UPLOAD_FAILED); break;
  case 5: text = uiLoadString(IDS_LOCR_GETSIZE_FAILED); break;
  case 6: text = uiLoadString(IDS_LOCR_LOCATION_FAILED); break;
  case 7: text = uiLoadString(IDS_INVALID_ACCOUNT); break;
  default: return;
  }
  uiMessage(text, MB_OK | MB_ICONERROR);
}
