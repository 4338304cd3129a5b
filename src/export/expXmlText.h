// Text put into the XML files the exchange writers produce.
#pragma once

#include "kyWStr.h"

// text with '&', '<' and '>' written as entities, and with the attribute flag
// also '"' and '\''; null counts as "". Replaces out.
void expEscapeXml(const kyWChar* text, bool attribute, kyWStr_C* out);
// text for the inside of a CDATA section: every "]]>" is split as
// "]]]]><![CDATA[>" so that the section cannot end early. Replaces out.
void expEscapeCData(const kyWChar* text, kyWStr_C* out);
