// Readers of what the Facebook pages and services hand the program: the
// "cmd" texts of the browser pages, members of JSON answers, the address the
// sign-in redirects to, and the service answers as the publishing run reads
// them. No user interface here; the windows show what these report.
#pragma once

#include <string>
#include <vector>

#include "kyWStr.h"

class kyJson_C;

// A "cmd" text split at ":" (runs of ":" give no empty parts): the command
// name and the argument (the later parts joined by single ":"); false when
// the text is not a "cmd" text.
bool fbSplitPageCommand(const kyWStr_C& text, kyWStr_C& name, kyWStr_C& argument);
// A member of a JSON object as raw text (a number its digits); empty when
// missing or when the value is not an object.
kyWStr_C fbJsonMemberText(const kyJson_C* value, const kyWChar* name);

// An absolute URL's parts; false when the text is not one.
struct FbUrl_S {
  std::u16string scheme;  // lower case
  std::u16string host;    // lower case
  int port = 0;           // the scheme's default when none is written
  std::u16string path;
};
bool fbParseUrl(const kyWStr_C& url, FbUrl_S& out);
// Exactly the page: scheme, host, port and path, no user information.
bool fbIsSamePage(const kyWStr_C& url, const kyWStr_C& page);

// The token of a redirect: the characters after "access_token=" up to the
// next "&" (with skipAmpersands, "&"s right after the key are passed over
// first). false when the URL has no "access_token="; token empty when the
// run is.
bool fbTokenOfUrl(const kyWStr_C& url, kyWStr_C& token, bool skipAmpersands = true);
// The URL with every access token's value left out.
kyWStr_C fbUrlWithoutToken(const kyWStr_C& url);
// What the trace keeps of a page's address: scheme, host (no user
// information) and path (no parameters, query or fragment), where sign-in
// pages carry codes, tickets and sessions in every other part.
kyWStr_C fbUrlForTrace(const kyWStr_C& url);

// How a service answer reads: a transport failure, a refusal (see
// fbIsRefusal; to be shown as fbRefusalText words it), an answer that is not
// a JSON object text (to be shown as it came), or the named members as text.
// status is the reply's HTTP status.
enum class FbAnswer { Transport, Refused, NotJson, Read };
FbAnswer fbReadMembers(int result, const kyWStr_C& answer, const std::vector<const kyWChar*>& names,
                       std::vector<kyWStr_C>& values, int status = 200);
// A completed exchange that the service refused: a status outside 2xx
// (Graph and the web application send their refusals so), or a JSON object
// with an "error" member (Graph's refusal with any status).
bool fbIsRefusal(const kyWStr_C& answer, int status);
// A refusal as the user is shown it: the service's text as fbShownAnswer
// cuts it, or the status when the text is blank.
kyWStr_C fbRefusalText(const kyWStr_C& answer, int status);
// A refusal's own words, where a reply may echo the request: Graph's
// error.message (or an "error" that is text), Flickr's err msg, or the first
// line of a reply of plain text; the status when it has none (a blank reply,
// an error page, an error object without a message). Never the rest of a
// JSON or markup reply, nor a plain reply's further lines.
kyWStr_C fbRefusalWords(const kyWStr_C& answer, int status);
// Refusal words as a box shows them: masked as the trace masks a reply to the
// URL with the given secrets (httpMaskSecrets), on one line, cut to about a
// line of the screen.
kyWStr_C fbShownRefusal(const kyWStr_C& words, const std::string& url, const std::vector<std::string>& secrets);
// An outside answer as the user is shown it: cut after a few thousand
// characters.
kyWStr_C fbShownAnswer(const kyWStr_C& answer);
