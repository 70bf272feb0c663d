#ifndef BLATOOL_PACK_H
#define BLATOOL_PACK_H

// "blatool pack DIR OUT.zip [--archive] [--force]": checks DIR as "check"
// does and refuses it when there are problems (--force packs without
// checking), then builds
// a package zip whose entries are DIR's files under "assets/" (dot files and
// editor backups left out) and lists them with their sizes; with --archive
// the package also carries a content archive of the same files and the tool
// prints its offset first.
// argv[0] is the command name ("pack"); returns the process exit status.
int PackCommand(int argc, char** argv);

// The zip entry that holds the content archive.
extern const char* const kPackArchiveEntry;

#endif
