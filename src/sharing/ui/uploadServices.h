// The Flickr and the locr photo upload as two configurations of one design:
// what differs between the services (their account records and store, the
// sign-in, the texts, the client and its upload call) and nothing else. The
// account page and the upload wizard are written once over these.
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "CFlickrAuth.h"
#include "UploadItems.h"
#include "sharingUiResource.h"
#include "sharingUiUtil.h"

class FlickrApi_C;
class LocrApi_C;

struct FlickrUpload_S {
  using List = CUploadPhotoList;
  using Item = CUploadPhotoItem;
  using Account = CFlickrAuth_C;
  using Client = FlickrApi_C;

  static constexpr int kAccountPage = IDD_UPLOAD_FLICKR_ACCOUNT;
  // Friends and family are share boxes that count for private photos only.
  static constexpr bool kExclusivePrivacy = false;
  static constexpr unsigned kProgressText = IDS_UPLOADING_FLICKR;

  static std::vector<Account>& LoadAccounts(kyWStr_C& active);
  static void StoreAccounts(const std::vector<Account>& accounts, const kyWChar* active);
  static QString DeleteQuestion(const QString& name);
  static SignInRunner_T& SignIn() { return uploadFlickrSignIn(); }
  // The client holds its own copy of the account.
  static std::unique_ptr<Client> MakeClient(const Account& account);
  // One item's upload from the copy at path; the client's result. The
  // photo's ids at the service are written back to its file record.
  static int Upload(Client& client, const kyWChar* path, Item& item);
  // The message of a failed photo, with what the service said of it.
  static void ShowError(int code, const Client& client);
};

struct LocrUpload_S {
  using List = CUploadLocrList;
  using Item = CUploadLocrItem;
  using Account = CLocrAuth_C;
  using Client = LocrApi_C;

  static constexpr int kAccountPage = IDD_UPLOAD_LOCR_ACCOUNT;
  // Public, private, friends and family exclude each other.
  static constexpr bool kExclusivePrivacy = true;
  static constexpr unsigned kProgressText = IDS_UPLOADING_LOCR;

  static std::vector<Account>& LoadAccounts(kyWStr_C& active);
  static void StoreAccounts(const std::vector<Account>& accounts, const kyWChar* active);
  static QString DeleteQuestion(const QString& name);
  static SignInRunner_T& SignIn() { return uploadLocrSignIn(); }
  // The client uses the wizard's account, which outlives it.
  static std::unique_ptr<Client> MakeClient(const Account& account);
  static int Upload(Client& client, const kyWChar* path, Item& item);
  static void ShowError(int code, const Client& client);
};

// The error messages of a failed photo; codes without a text show nothing.
// The service's own message, when there is one, follows the text.
void uploadShowFlickrError(int code, const kyWStr_C& said = kyWStr_C());
void uploadShowLocrError(int code);
