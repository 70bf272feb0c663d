#ifndef BLATOOL_NEWPACKAGE_H
#define BLATOOL_NEWPACKAGE_H

// "blatool new DIR": a package folder that plays at once, for a game
// developer to edit; argv[0] is the command name.
int NewCommand(int argc, char** argv);

#endif
