#ifndef BLA_XML_FORM_H
#define BLA_XML_FORM_H

// What the XML reader and writer share, inside the forms only: the value
// kinds (numbers and byte lists as attribute text), the per-document symbol
// index, and the field map with which one list of attributes per record
// serves both directions.
#include <tinyxml.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "BlaTypes.h"
#include "BooAssert.h"
#include "BooString.h"
#include "XmlNames.h"

namespace bla {
namespace xmlform {

inline bool StartsWith(const char* p, const char* prefix)
{
    return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
}

// ---------------------------------------------------------------------------------
// Value kinds
// ---------------------------------------------------------------------------------

DWORD ParseU32(const char* s);

// atoi, without its undefined behaviour on overflow.
INT32 ParseInt(const char* s);

// Out-of-range doubles become infinities, as a float conversion in hardware
// would make them, instead of undefined behaviour.
float NarrowToFloat(double d);

float ParseFloat(const char* s);

// Comma-separated floats into out[0..count); pieces that are missing leave
// their values alone.
void ParseFloatList(const char* s, float* out, int count);

// The stream output of a float: six significant digits, shortest form.
int FormatFloat(char* buffer, size_t size, float v);

// Bytes as unsigned decimals joined by ",".
std::string BytesToText(const std::vector<BYTE>& bytes);

// Every piece between commas is one byte (an empty piece is 0), except an empty
// last piece. The byte count is bounded by the text's length.
void TextToBytes(const char* text, std::vector<BYTE>& out);

// ---------------------------------------------------------------------------------
// Symbol references. The XML form refers to symbols by guid. References are
// turned into guids as attributes are written and into symbols as they are
// read, through one index of the table per document, so the records in memory
// hold symbols throughout and a large scene costs no table search per shape.
// ---------------------------------------------------------------------------------

class SymbolIndex : public FormIndex {
public:
    explicit SymbolIndex(const BlaData* data) : FormIndex(XML), data_(data), previous_(data->formIndex_)
    {
        byId_.reserve(data->symbols_.size());
        guidOf_.reserve(data->symbols_.size());
        // The first entry of a guid or of a symbol wins, as in a table search.
        for (const SymbolEntry& entry : data->symbols_) {
            byId_.emplace(entry.first.guid, entry.second.GetPtr());
            guidOf_.emplace(entry.second.GetPtr(), entry.first.guid);
        }
        data->formIndex_ = this;
    }
    ~SymbolIndex() override { data_->formIndex_ = previous_; }
    SymbolIndex(const SymbolIndex&) = delete;
    SymbolIndex& operator=(const SymbolIndex&) = delete;

    // The index in force for data, or null.
    static SymbolIndex* For(const BlaData* data)
    {
        FormIndex* index = data->formIndex_;
        return index && index->kind == XML ? static_cast<SymbolIndex*>(index) : nullptr;
    }

    // An id that names no symbol is no reference. A frame sound must be a
    // sound (the player starts it as one), as in the binary form.
    ISymbol* Find(DWORD id, bool sound) const
    {
        if (id == 0)
            return nullptr;
        auto it = byId_.find(id);
        ISymbol* symbol = it == byId_.end() ? nullptr : it->second;
        if (symbol && sound && symbol->GetType() != SYMBOL_TYPE_SOUND)
            return nullptr;
        return symbol;
    }

    // The first symbol of the table with that name; a frame sound must be a
    // sound here too.
    ISymbol* FindByName(const char* name, bool sound) const
    {
        while (name && std::isspace(static_cast<unsigned char>(*name)))
            ++name;
        for (const SymbolEntry& entry : data_->symbols_) {
            if (name && std::strcmp(entry.first.name, name) == 0) {
                ISymbol* symbol = entry.second.GetPtr();
                return symbol && sound && symbol->GetType() != SYMBOL_TYPE_SOUND ? nullptr : symbol;
            }
        }
        return nullptr;
    }

    // The name that reads back as this symbol, or null: the first entry of
    // its name, and a name that cannot be taken for a number.
    const char* NameOf(const ISymbol* symbol) const
    {
        if (!symbol)
            return nullptr;
        for (const SymbolEntry& entry : data_->symbols_) {
            if (entry.second.GetPtr() != symbol)
                continue;
            if (!xml::IsName(entry.first.name))
                return nullptr;
            return FindByName(entry.first.name, false) == symbol ? entry.first.name : nullptr;
        }
        return nullptr;
    }

    // Whether the writer uses names where the form allows them.
    bool Readable() const { return readable_; }
    void SetReadable(bool readable) { readable_ = readable; }

    DWORD GuidOf(const ISymbol* symbol) const
    {
        if (!symbol)
            return 0;
        auto it = guidOf_.find(symbol);
        if (it != guidOf_.end())
            return it->second;
        // An imported clip's timeline belongs to its library and may use
        // symbols this document does not list; they are written as none.
        if (writingImported_)
            return 0;
        const int idx = -1;
        BOO_ASSERT_IN("Classes/bla/Bla", idx >= 0);
        return 0;
    }

    void SetWritingImported(bool imported) { writingImported_ = imported; }

private:
    const BlaData* data_;
    FormIndex* previous_;
    std::unordered_map<DWORD, ISymbol*> byId_;
    std::unordered_map<const ISymbol*, DWORD> guidOf_;
    bool writingImported_ = false;
    bool readable_ = false;
};

// The index in force for data, or one made for this call.
class IndexFor {
public:
    explicit IndexFor(const BlaData* data) : index_(SymbolIndex::For(data))
    {
        if (!index_) {
            own_.reset(new SymbolIndex(data));
            index_ = own_.get();
        }
    }
    SymbolIndex& operator*() const { return *index_; }

private:
    SymbolIndex* index_;
    std::unique_ptr<SymbolIndex> own_;
};

// ---------------------------------------------------------------------------------
// Attribute mapping: one routine per record serves both directions, so reader
// and writer agree on names, order and formats.
// ---------------------------------------------------------------------------------

class FieldMap {
public:
    FieldMap(TiXmlElement* element, bool saving, const SymbolIndex* symbols = nullptr)
        : element_(element), saving_(saving), symbols_(symbols), next_(saving ? nullptr : element->FirstAttribute())
    { }

    bool Saving() const { return saving_; }
    bool Readable() const { return saving_ && symbols_ && symbols_->Readable(); }

    // A shape kind, by its code or its name.
    void Kind(const char* name, DWORD& v)
    {
        if (Readable() && xml::ShapeKindName(v)) {
            element_->SetAttribute(name, xml::ShapeKindName(v));
        } else if (!saving_ && xml::IsName(Peek(name))) {
            DWORD kind = 0;
            xml::ShapeKindFromName(Lookup(name), kind);
            v = kind;
        } else {
            U32(name, v);
        }
    }

    void TweenType(const char* name, INT32& v)
    {
        if (Readable() && xml::TweenTypeName(v)) {
            element_->SetAttribute(name, xml::TweenTypeName(v));
        } else if (!saving_ && xml::IsName(Peek(name))) {
            INT32 type = 0;
            xml::TweenTypeFromName(Lookup(name), type);
            v = type;
        } else {
            Int(name, v);
        }
    }

    void BlendType(const char* name, BYTE& v)
    {
        if (Readable() && xml::BlendTypeName(v)) {
            element_->SetAttribute(name, xml::BlendTypeName(v));
        } else if (!saving_ && xml::IsName(Peek(name))) {
            DWORD type = 0;
            xml::BlendTypeFromName(Lookup(name), type);
            v = static_cast<BYTE>(type & 0xFFu);
        } else {
            Byte(name, v);
        }
    }

    void Alignment(const char* name, DWORD& v)
    {
        const std::string words = Readable() ? xml::AlignmentName(v) : std::string();
        if (!words.empty()) {
            element_->SetAttribute(name, words.c_str());
        } else if (!saving_ && xml::IsName(Peek(name))) {
            DWORD align = 0;
            xml::AlignmentFromName(Lookup(name), align);
            v = align;
        } else {
            U32(name, v);
        }
    }

    void U32(const char* name, DWORD& v)
    {
        if (saving_) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(v));
            element_->SetAttribute(name, buffer);
        } else if (const char* s = Lookup(name)) {
            v = ParseU32(s);
        }
    }

    void Int(const char* name, INT32& v)
    {
        if (saving_) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(v));
            element_->SetAttribute(name, buffer);
        } else if (const char* s = Lookup(name)) {
            v = ParseInt(s);
        }
    }

    void Byte(const char* name, BYTE& v)
    {
        DWORD wide = v;
        U32(name, wide);
        v = static_cast<BYTE>(wide & 0xFFu);
    }

    void Float(const char* name, float& v)
    {
        if (saving_) {
            char buffer[32];
            FormatFloat(buffer, sizeof buffer, v);
            element_->SetAttribute(name, buffer);
        } else if (const char* s = Lookup(name)) {
            v = ParseFloat(s);
        }
    }

    void Rect(const char* name, boo::TSRECT<float>& r)
    {
        float v[4] = {r.x, r.y, r.width, r.height};
        FloatList(name, v, 4);
        r = boo::TSRECT<float>(v[0], v[1], v[2], v[3]);
    }

    void Point(const char* name, boo::TPOINT<float>& pt)
    {
        float v[2] = {pt.x, pt.y};
        FloatList(name, v, 2);
        pt = boo::TPOINT<float>(v[0], v[1]);
    }

    // A fixed array of size characters: at most size - 1 are kept.
    void Text(const char* name, char* s, size_t size)
    {
        if (saving_) {
            element_->SetAttribute(name, s);
        } else if (const char* value = Lookup(name)) {
            std::memset(s, 0, size);
            boo::StringCopy(s, value, static_cast<unsigned long>(size));
        }
    }

    // A symbol reference, as the referenced symbol's guid written signed.
    void SymbolRef(const char* name, ISymbol*& ref, bool sound)
    {
        BOO_ASSERT(symbols_);
        if (saving_) {
            if (const char* symbolName = Readable() ? symbols_->NameOf(ref) : nullptr) {
                element_->SetAttribute(name, symbolName);
                return;
            }
            INT32 id = static_cast<INT32>(symbols_->GuidOf(ref));
            Int(name, id);
        } else if (xml::IsName(Peek(name))) {
            ref = symbols_->FindByName(Lookup(name), sound);
        } else {
            INT32 id = 0;
            Int(name, id);
            ref = symbols_->Find(static_cast<DWORD>(id), sound);
        }
    }

private:
    void FloatList(const char* name, float* v, int count)
    {
        if (saving_) {
            char buffer[4 * 32];
            int n = 0;
            for (int i = 0; i < count; ++i) {
                if (i)
                    buffer[n++] = ',';
                n += FormatFloat(buffer + n, sizeof buffer - n, v[i]);
            }
            element_->SetAttribute(name, buffer);
        } else if (const char* s = Lookup(name)) {
            ParseFloatList(s, v, count);
        }
    }

    // The attribute's value without consuming it, or null.
    const char* Peek(const char* name) const
    {
        if (next_ && std::strcmp(next_->Name(), name) == 0)
            return next_->Value();
        return element_->Attribute(name);
    }

    // The attribute's value, or null. Files written here list the attributes in
    // mapping order, so the one after the last match is tried first.
    const char* Lookup(const char* name)
    {
        const TiXmlAttribute* a = next_;
        if (!a || std::strcmp(a->Name(), name) != 0) {
            for (a = element_->FirstAttribute(); a; a = a->Next())
                if (std::strcmp(a->Name(), name) == 0)
                    break;
            if (!a)
                return nullptr;
        }
        next_ = a->Next();
        return a->Value();
    }

    TiXmlElement* element_;
    bool saving_;
    const SymbolIndex* symbols_;
    const TiXmlAttribute* next_;
};

// ---------------------------------------------------------------------------------
// The records' attribute lists
// ---------------------------------------------------------------------------------

void MapHeader(FieldMap& f, FILE_HEADER& r);

void MapImportLibrary(FieldMap& f, IMPORT_LIBRARY_HEADER& r);

void MapSymbol(FieldMap& f, SYMBOL_HEADER& r);

void MapScene(FieldMap& f, SCENE& r);

void MapLayer(FieldMap& f, LAYER& r);

void MapFrame(FieldMap& f, FRAME& r);

// The reserved word is not part of the XML form.
void MapSound(FieldMap& f, SOUND_DATA& r);

void MapDrawingTool(FieldMap& f, SHAPE_DRAWINGTOOL& r);

// The record must be of the kind its type names (CreateShape made it). A
// circle's radius follows the attributes every drawing tool has.
void MapShape(FieldMap& f, SHAPE& r);

// ---------------------------------------------------------------------------------
// Tree helpers
// ---------------------------------------------------------------------------------

TiXmlElement* AddChild(TiXmlNode* parent, const char* name);

// The first element inside the named section; a missing section is empty.
TiXmlElement* FirstInSection(TiXmlElement* parent, const char* section);

// The text of the named child, or null when it has none.
const char* ChildText(TiXmlElement* parent, const char* name);

}  // namespace xmlform
}  // namespace bla

#endif
