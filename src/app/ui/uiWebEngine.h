// What the browser engine needs before the Qt application object exists:
// the page-command scheme "cmd" (pages of http origins may navigate to it;
// its handler on the profile belongs to the browser views) and the private
// scheme of local pictures "mirelta-media", and the sandbox switch that the
// engine needs when it runs as root. The program and the widget tests call
// it once, first thing.
#pragma once

void uiPrepareWebEngine();
