#ifndef BLA_XMLNAMES_H
#define BLA_XMLNAMES_H

// Names that a hand-written XML document may use instead of numbers: shape
// kinds, motion tween types, blend types and label alignments, and label
// text in UTF-8. The readable form of the writer uses the same names, and
// every name reads back as the number it stands for; numbers stay valid
// everywhere a name is.
#include <string>
#include <vector>

#include "BlaTypes.h"

namespace bla {
namespace xml {

// True when the attribute value is a name rather than a number: its first
// character after blanks is a letter or '_'.
bool IsName(const char* value);

// Each returns false for a name it does not know.
bool ShapeKindFromName(const char* name, DWORD& kind);
bool TweenTypeFromName(const char* name, INT32& type);
bool BlendTypeFromName(const char* name, DWORD& type);
// Words joined by '|', ',', '+' or blanks: left, center (centre), right,
// top, middle, bottom.
bool AlignmentFromName(const char* name, DWORD& align);

// The alignment word at position i of the words AlignmentFromName knows, with
// the bits it stands for (left and top are 0); null past the last.
const char* AlignmentWord(size_t i, DWORD& bits);

// The name of a value, or null when it has none (the number is written).
const char* ShapeKindName(DWORD kind);
const char* TweenTypeName(INT32 type);
const char* BlendTypeName(DWORD type);
// Only values that read back unchanged have a name: at most one horizontal
// and one vertical bit, no others.
std::string AlignmentName(DWORD align);

// Label text: bytes (each an 8-bit character, as labels draw them) to
// UTF-8, and back. Characters above 255 cannot be drawn and read as '?';
// bytes that are no UTF-8 sequence are taken as they are.
std::string BytesToUtf8(const std::vector<BYTE>& bytes);
std::vector<BYTE> Utf8ToBytes(const char* text);

}  // namespace xml
}  // namespace bla

#endif
