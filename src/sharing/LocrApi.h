// The locr client: the account check and the photo upload. The password never
// goes on the wire: each request carries a fresh signature from the service
// and md5(md5(password) + signature). Requests go over the HTTP layer with
// TLS verified; the password and tokens never reach a trace, an error text or
// a plain file.
#pragma once

#include <string>

#include "CFlickrAuth.h"
#include "FlickrApi.h"
#include "UploadItems.h"

class LocrApi_C {
public:
  // The account is borrowed and must outlive the client.
  explicit LocrApi_C(const CLocrAuth_C* account) : m_account(account) {}

  int GetAccount();
  int PostPhoto(const kyWChar* path, const CUploadPhotoProp& prop);

private:
  const CLocrAuth_C* m_account;
};

// The reader of the XML replies: 0 when the root's "status" is "ok", 1
// otherwise, 2 when the reply is not XML.
int locrReadStatus(const std::string& reply);

bool locrGetApiSignature(std::string& signature);
bool locrMakeAuthToken(const CLocrAuth_C& account, const std::string& signature, std::string& token);
