// The texts that pass between the program and its hosted pages: the "cmd:"
// bridge (a page sends a command by navigating to "cmd:<name>:<args>"), the
// script text of a page-function call, the data address of the load error
// page, and the decoding of a command address as the browser reports it.
// Pure functions; both browser engines of the user interface use them.
#pragma once

#include <string>
#include <vector>

#include "kyWStr.h"

// Longest command text a page may send; longer ones are dropped.
constexpr int kWebMaxCommandChars = 64 * 1024;

// True when the first ":"-token of the text (runs of ":" count as one, so
// leading colons are skipped) is exactly "cmd"; letter case counts.
bool webIsPageCommand(const kyWChar* text);

// What the Internet Explorer rules do with a navigation: the command text
// to hand on, or nothing. A "cmd" navigation takes the page's appData text
// when that is not empty, else the address; a text that is then not a
// command is not handed on (and the navigation is not cancelled).
struct WebCmdPick_S {
  bool isCommandUrl = false;  // the address is a "cmd" navigation
  bool deliver = false;       // text goes to OnPageCommand
  kyWStr_C text;
};
WebCmdPick_S webPickIeCommand(const kyWChar* url, const kyWChar* appData);

// The address as the engine reports it, made into the command text: every
// %XX decoded once, the bytes read as UTF-8 (a bad sequence becomes U+FFFD).
kyWStr_C webDecodeCommandUrl(const std::string& encoded);

// "{ var arg0 = '...'; \n... F(arg0, ...); }": the script that calls the page
// function with each argument as a script string (EscapeJs applied).
kyWStr_C webBuildCallScript(const kyWChar* function, const std::vector<kyWStr_C>& args);

// "data:<mime>;base64,<data>" with the Base64 text percent-encoded (all but
// letters, digits and - _ . ! ~ * ' ( )).
std::string webMakeDataUri(const std::string& data, const char* mime);

// The text with & < > " ' written as character references.
std::string webHtmlEscape(const std::string& text);

// The load error page of a failed load (UTF-8), the address and the error
// text escaped; empty for the "aborted" code -3, which shows nothing.
std::string webLoadErrorHtml(const std::string& url, const std::string& error, int code);
