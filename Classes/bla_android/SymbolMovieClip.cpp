/*
 * Holds only the destructor, which adds no cleanup of its own.
 */
#include "SymbolMovieClip.h"

CSymbolMovieClip::~CSymbolMovieClip() { }
