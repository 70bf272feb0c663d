#ifndef BLA_BINARY_H
#define BLA_BINARY_H

// Loading and saving documents. The binary form (magic "1ALB") is read and
// written here, record by record, field by field, little-endian; LoadFile hands
// any file whose second word is not the magic to the XML reader.
#include <vector>

#include "BaseFile.h"
#include "MemoryFile.h"
#include "BlaTypes.h"

namespace bla {

// data must be a freshly constructed document.
BOOL LoadFile(boo::IBaseFile* file, BlaData* data);
// asXml 0 writes the binary form, any other value the XML form; 2 (kXmlReadable)
// writes the XML form with names where it allows them (see XmlNames.h).
enum { kXmlReadable = 2 };
BOOL SaveFile(boo::IBaseFile* file, BlaData* data, int asXml);

// One scene block (also the body of a movie clip symbol). Layers read are
// appended after those the scene already has.
BOOL LoadScene(BlaData* data, boo::IBaseFile* file, SceneEntry* scene);
BOOL SaveScene(BlaData* data, boo::IBaseFile* file, SceneEntry* scene);

// Gives every table entry whose guid is 0 a new non-zero guid unique in the table.
void AssignSymbolIds(BlaData* data);
// Symbol references of a scene as guids (for writing) and back to pointers.
// A referenced symbol must be in the document's table.
void SymbolPtrToSymbolId(BlaData* data, SceneEntry* scene);
void SymbolIdToSymbolPtr(BlaData* data, SceneEntry* scene);

// The table searches of the readers and writers: the first symbol whose guid
// is id (or null), and the position of a symbol object in the table (or -1).
ISymbol* FindSymbolById(const BlaData* data, DWORD id);
int IndexOfSymbol(const BlaData* data, const ISymbol* symbol);

BOOL LoadFileImpl(boo::IBaseFile* file, BlaData* data);
BOOL SaveFileImpl(boo::IBaseFile* file, BlaData* data);
// The XML form (BlaXml).
BOOL LoadXMLImpl(boo::IBaseFile* file, BlaData* data);
BOOL SaveXMLImpl(boo::IBaseFile* file, BlaData* data, bool readable = false);

// Movie clips nest at most this deep. After a document is read, an instance
// that would make a clip contain itself, or nest deeper than this, loses its
// symbol reference, so that nothing that walks clips inside clips can recurse
// without end.
enum { kMaxClipNesting = 64 };
void LimitClipNesting(BlaData* data);

// Documents are saved to and read from memory through the foundation's file.
using boo::CMemoryFile;

// --- the file layout of every record, in one place ----------------------------------
// Encode writes exactly FILE_SIZE bytes (a shape: its kind's size) into out;
// Decode reads the record from in. A symbol reference is written as the 32-bit
// value the field holds, which is a guid while the document is being saved.
namespace record {

// A little-endian 32-bit field at p.
DWORD Get32(const BYTE* p);

void Encode(const FILE_HEADER& r, BYTE* out);
void Decode(FILE_HEADER& r, const BYTE* in);
void Encode(const IMPORT_LIBRARY_HEADER& r, BYTE* out);
void Decode(IMPORT_LIBRARY_HEADER& r, const BYTE* in);
void Encode(const SYMBOL_HEADER& r, BYTE* out);
void Decode(SYMBOL_HEADER& r, const BYTE* in);
void Encode(const SCENE& r, BYTE* out);
void Decode(SCENE& r, const BYTE* in);
void Encode(const LAYER& r, BYTE* out);
void Decode(LAYER& r, const BYTE* in);
void Encode(const FRAME& r, BYTE* out);
void Decode(FRAME& r, const BYTE* in);
// The same with the sound reference given or taken as a guid.
void Encode(const FRAME& r, BYTE* out, DWORD soundId);
void Decode(FRAME& r, const BYTE* in, DWORD& soundId);

// The largest shape record.
enum { kMaxShapeSize = 184 };
// Writes the whole record of the shape's kind (ShapeSizeOfType(type) bytes).
void Encode(const SHAPE& r, BYTE* out);
// Reads the first size bytes of the file form over the record (size up to the
// kind's size); fields beyond keep their values.
void Decode(SHAPE& r, const BYTE* in, DWORD size);
// The same with a symbol shape's reference given or taken as a guid.
void Encode(const SHAPE& r, BYTE* out, DWORD symbolId);
void Decode(SHAPE& r, const BYTE* in, DWORD size, DWORD& symbolId);

}  // namespace record

}  // namespace bla

#endif
