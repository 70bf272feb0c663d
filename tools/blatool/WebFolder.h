#ifndef BLATOOL_WEBFOLDER_H
#define BLATOOL_WEBFOLDER_H

// "blatool web PACKAGE OUTDIR [--runtime DIR]": writes a static folder that
// any web server can serve: the page and the web runtime (index.html,
// velmora-page.js, velmora.js, velmora.wasm) and the game as game.zip, the
// package the page plays when its address names none. PACKAGE is a package
// folder (packed as "blatool pack" does) or a package zip (copied).
// argv[0] is the command name ("web"); returns the process exit status.
int WebCommand(int argc, char** argv);

#endif
