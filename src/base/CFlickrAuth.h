// The accounts of the two photo services, as the options store keeps them.
// The sharing code owns what is done with them; the records live here, below
// both the options store and the sharing code, so that neither includes the
// other's headers.
#pragma once

#include "kyWStr.h"

// One Flickr account.
class CFlickrAuth_C {
public:
  kyWStr_C nsid;      // the user's id at the service
  kyWStr_C username;  // the account's key in the store
  kyWStr_C fullname;
  kyWStr_C token;     // the authentication token: a secret
  kyWStr_C perms;     // the permission the token grants
};

// One locr account.
class CLocrAuth_C {
public:
  kyWStr_C username;  // the account's key in the store
  kyWStr_C password;  // a secret
};
