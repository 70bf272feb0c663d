#ifndef BLATOOL_FONTBAKE_H
#define BLATOOL_FONTBAKE_H

// "blatool font TTF SIZE OUT.fnt [--chars FILE | --range A-B] [--xml]":
// renders a TrueType or OpenType font into a bitmap font (the text or the
// XML form of the .fnt description) and its page images; argv[0] is the
// command name.
int FontCommand(int argc, char** argv);

#endif
